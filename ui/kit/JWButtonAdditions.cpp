/*
 * Sets titles, colours and background images on a button for its normal and highlighted states.
 * The functions change the button passed in and return that same reference, so calls can be
 * nested. The images are looked up by name at the time of the call.
 */
#include "ui/kit/JWButtonAdditions.h"

using namespace uikit;

namespace jwbutton {

namespace {
// The caps keep the 5 units at the left and top edges unstretched, so corners hold their shape at
// different button sizes.
Image capped(const std::string& name) { return Image::named(name).stretchableImage(5, 5); }
}  // namespace

Button& setTitleAndBackgroundImage(Button& b, const std::string& title, const std::string& image) {
  b.setTitle(title, ControlStateNormal);
  b.setBackgroundImage(capped(image), ControlStateNormal);
  return b;
}

Button& setTitleColorAndBackgroundImage(Button& b, const Color& color, const std::string& image) {
  b.setTitleColor(color, ControlStateNormal);
  b.setBackgroundImage(capped(image), ControlStateNormal);
  return b;
}

Button& setTitleColorAndHighlightedColor(Button& b, const Color& normal, const Color& highlighted) {
  b.setTitleColor(normal, ControlStateNormal);
  b.setTitleColor(highlighted, ControlStateHighlighted);
  return b;
}

Button& setImageAndHighlightedImage(Button& b, const std::string& image, const std::string& highlighted) {
  b.setBackgroundImage(capped(image), ControlStateNormal);
  b.setBackgroundImage(capped(highlighted), ControlStateHighlighted);
  return b;
}

}  // namespace jwbutton
