/*
 * Gathers the creation of themed buttons, image views and labels behind static functions that
 * return shared pointers. The deleted constructor means there is no factory object to hold state
 * between calls.
 */
#pragma once

// Makes the themed views.

#include <memory>
#include <string>

#include "ui/kit/ThemeViews.h"

class UIFactory {
 public:
  UIFactory() = delete;
  static std::shared_ptr<ThemeButton> createButton(const std::string& image, const std::string& highlighted);
  static std::shared_ptr<ThemeButton> createButtonWithBackground(const std::string& background,
                                                                 const std::string& backgroundHighlighted);
  static std::shared_ptr<ThemeImageView> createImageView(const std::string& imageName);
  static std::shared_ptr<ThemeLabel> createLabel(const std::string& colorName);
};
