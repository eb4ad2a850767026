#pragma once

// Button styling shortcuts; images by name, stretchable with caps 5 and 5.
// Each returns the button.

#include <string>

#include "ui/uikit/Button.h"

namespace jwbutton {

uikit::Button& setTitleAndBackgroundImage(uikit::Button& b, const std::string& title, const std::string& image);
uikit::Button& setTitleColorAndBackgroundImage(uikit::Button& b, const uikit::Color& color, const std::string& image);
uikit::Button& setTitleColorAndHighlightedColor(uikit::Button& b, const uikit::Color& normal,
                                                const uikit::Color& highlighted);
// Background images (not foreground images) of the normal and highlighted states.
uikit::Button& setImageAndHighlightedImage(uikit::Button& b, const std::string& image, const std::string& highlighted);

}  // namespace jwbutton
