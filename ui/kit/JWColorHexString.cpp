/*
 * Ignores its argument and returns an empty optional, so callers must handle having no colour.
 */
#include "ui/kit/JWColorHexString.h"

namespace jwcolor {

std::optional<uikit::Color> colorWithHexString(std::string_view) { return std::nullopt; }

}  // namespace jwcolor
