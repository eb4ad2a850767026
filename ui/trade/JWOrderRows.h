#pragma once

// Pieces the order and execution rows share.

#include <memory>
#include <vector>

#include "ui/uikit/Color.h"
#include "ui/uikit/Label.h"

class JQDateFormatter;
class JQOrder;
class JQTrade;

namespace jworders {

// A clear label of the given font size, colour and alignment, added to `parent`.
std::shared_ptr<uikit::Label> rowLabel(uikit::View* parent, double size, const uikit::Color& color,
                                       uikit::TextAlignment alignment);
// The rows' day ("MM/dd") or time ("HH:mm") in the market's own zone; main thread.
const JQDateFormatter& rowDateFormatter(bool us, bool time);
// Every order and execution list shows the newest first, however the list
// came (a day's download, a push, a history page); equal times keep their order.
void sortNewestFirst(std::vector<std::shared_ptr<JQOrder>>& orders);
void sortNewestFirst(std::vector<std::shared_ptr<JQTrade>>& trades);

}  // namespace jworders
