#pragma once

// The title label of the screen bases: clear, bold system 20, white, with a
// black shadow at half alpha.

#include <memory>

#include "ui/uikit/Label.h"

namespace jwtitle {

std::shared_ptr<uikit::Label> makeTitleLabel(bool centred);

}  // namespace jwtitle
