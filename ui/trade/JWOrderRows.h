#pragma once

// Pieces the order and execution rows share.

#include <memory>

#include "ui/uikit/Color.h"
#include "ui/uikit/Label.h"

class JQDateFormatter;

namespace jworders {

// A clear label of the given font size, colour and alignment, added to `parent`.
std::shared_ptr<uikit::Label> rowLabel(uikit::View* parent, double size, const uikit::Color& color,
                                       uikit::TextAlignment alignment);
// The rows' day ("MM/dd") or time ("HH:mm") in the market's own zone; main thread.
const JQDateFormatter& rowDateFormatter(bool us, bool time);

}  // namespace jworders
