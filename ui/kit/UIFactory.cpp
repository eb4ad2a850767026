/*
 * Forwards each request to the view class that does the work: buttons go through ThemeButton's two
 * named factories, while image views and labels are constructed here. Nothing is cached, and the
 * caller shares ownership of what it gets.
 */
#include "ui/kit/UIFactory.h"

std::shared_ptr<ThemeButton> UIFactory::createButton(const std::string& image, const std::string& highlighted) {
  return ThemeButton::initWithImage(image, highlighted);
}

std::shared_ptr<ThemeButton> UIFactory::createButtonWithBackground(const std::string& background,
                                                                   const std::string& backgroundHighlighted) {
  return ThemeButton::initWithBackground(background, backgroundHighlighted);
}

std::shared_ptr<ThemeImageView> UIFactory::createImageView(const std::string& imageName) {
  return std::make_shared<ThemeImageView>(imageName);
}

std::shared_ptr<ThemeLabel> UIFactory::createLabel(const std::string& colorName) {
  return std::make_shared<ThemeLabel>(colorName);
}
