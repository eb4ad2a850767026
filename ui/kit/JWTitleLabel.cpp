#include "ui/kit/JWTitleLabel.h"

using namespace uikit;

namespace jwtitle {

std::shared_ptr<Label> makeTitleLabel(bool centred) {
  auto label = std::make_shared<Label>(Rect{});
  label->setBackgroundColor(Color::clear());
  label->setFont(Font::boldSystemFont(20));
  label->setShadowColor(Color::white(0, 0.5));
  if (centred) label->setTextAlignment(TextAlignment::Center);
  label->setTextColor(Color::whiteColor());
  return label;
}

}  // namespace jwtitle
