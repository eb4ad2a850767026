#pragma once

// The older image-and-colour theme kit: a theme table (theme name -> folder
// of the application's resources) and, per theme, a colour table (colour
// name -> "r,g,b" with components already on the 0 to 1 scale). Both tables
// are JSON objects of strings: "theme.plist" in the resources and
// "fontColor.plist" in the theme's folder. One shared instance.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ui/uikit/Color.h"
#include "ui/uikit/Image.h"

class ThemeManager {
 public:
  static ThemeManager* shareInstance();
  // A manager over the theme table at `themeTable` (none: no resources). The
  // shared one reads the resource "theme".
  explicit ThemeManager(const std::optional<std::filesystem::path>& themeTable);

  const std::map<std::string, std::string>& themesPlist() const { return themesPlist_; }
  const std::optional<std::string>& themeName() const { return themeName_; }
  // Stores the name when it differs, then always reloads the colour table.
  void setThemeName(std::optional<std::string> name);
  const std::map<std::string, std::string>& fontColorPlist() const { return fontColorPlist_; }

  // The resource folder, joined with the theme's folder when a theme is set.
  std::filesystem::path getThemePath() const;
  // The image in that file of the theme's folder (not cached); null for an
  // empty name or a missing file.
  uikit::Image getThemeImage(const std::string& fileName) const;
  // Exactly three comma-separated numbers make a colour; anything else none.
  std::optional<uikit::Color> getColorWithName(const std::string& colorName) const;

  bool redIncrease() const { return redIncrease_; }
  void setRedIncrease(bool redIncrease);
  const std::optional<uikit::Color>& increaseColor() const { return increaseColor_; }
  const std::optional<uikit::Color>& decreaseColor() const { return decreaseColor_; }
  const std::optional<uikit::Color>& chartIncreaseColor() const { return chartIncreaseColor_; }
  const std::optional<uikit::Color>& chartDecreaseColor() const { return chartDecreaseColor_; }
  // Rise or fall colour of the shared manager outside ±0.001, white inside.
  static std::optional<uikit::Color> colorForValue(float value);

  ThemeManager(const ThemeManager&) = delete;
  ThemeManager& operator=(const ThemeManager&) = delete;

 private:
  std::filesystem::path resourceFolder_;
  std::map<std::string, std::string> themesPlist_;
  std::optional<std::string> themeName_;
  std::map<std::string, std::string> fontColorPlist_;
  bool redIncrease_ = false;
  std::optional<uikit::Color> increaseColor_, decreaseColor_, chartIncreaseColor_, chartDecreaseColor_;
};
