/*
 * Makes a new label on each call, with an empty frame for the caller to size; an uncentred one
 * keeps the label's default alignment.
 */
#include "ui/kit/JWTitleLabel.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace jwtitle {

std::shared_ptr<Label> makeTitleLabel(bool centred) {
  auto label = std::make_shared<Label>(Rect{});
  label->setBackgroundColor(Color::clear());
  label->setFont(Font::boldSystemFont(20));
  label->setShadowColor(palette::kBlack50);
  if (centred) label->setTextAlignment(TextAlignment::Center);
  label->setTextColor(Color::whiteColor());
  return label;
}

}  // namespace jwtitle
