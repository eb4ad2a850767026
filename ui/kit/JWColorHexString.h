#pragma once

// Colours from hexadecimal text. The kit's colours are all named in the
// palette (ui/uikit/Palette.h); this conversion answers no colour for any
// text, so a caller falls back to its own.

#include <optional>
#include <string_view>

#include "ui/uikit/Color.h"

namespace jwcolor {

std::optional<uikit::Color> colorWithHexString(std::string_view text);

}  // namespace jwcolor
