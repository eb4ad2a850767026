/*
 * Keeps asset or colour names inside the views, so that a picture or text colour can be looked up
 * again when the theme changes. A name goes in through a constructor, factory or setter, and
 * loadThemeImage() or setColor() is the public call for applying it. The image view, button and
 * label also own an observer token, which ties their theme subscription to their lifetime. The
 * last two classes add no state and inherit their base's constructors.
 */
#pragma once

// Views that take their images or text colour from the theme manager by
// name, and two plain bases. Each reloads on "kThemeDidChangeNofication".

#include <string>

#include "platform/ObserverToken.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/View.h"

// Poster and observers meet through this text, so its spelling can't be changed on one side alone.
inline constexpr const char* kThemeDidChangeNofication = "kThemeDidChangeNofication";

class ThemeImageView : public uikit::ImageView {
 public:
  ThemeImageView();
  explicit ThemeImageView(const std::string& imageName);  // initWithImageName:

  const std::string& imageName() const { return imageName_; }
  void setImageName(const std::string& name);
  int leftCapWidth() const { return leftCapWidth_; }
  // This setter just stores the number and reloads nothing by itself.
  void setLeftCapWidth(int width) { leftCapWidth_ = width; }
  int topCapHeight() const { return topCapHeight_; }
  void setTopCapHeight(int height) { topCapHeight_ = height; }
  void loadThemeImage();

 private:
  std::string imageName_;
  int leftCapWidth_ = 0;
  int topCapHeight_ = 0;
  platform::ObserverToken observer_;
};

class ThemeButton : public uikit::Button {
 public:
  ThemeButton();
  // Both factories take two strings, which two constructors could not tell apart; the function
  // name carries the difference.
  static std::shared_ptr<ThemeButton> initWithImage(const std::string& image, const std::string& highlighted);
  static std::shared_ptr<ThemeButton> initWithBackground(const std::string& background,
                                                         const std::string& highlightedBackground);

  const std::string& imageName() const { return imageName_; }
  void setImageName(const std::string& name);
  const std::string& highligtImageName() const { return highligtImageName_; }
  void setHighligtImageName(const std::string& name);
  const std::string& backgroundImageName() const { return backgroundImageName_; }
  void setBackgroundImageName(const std::string& name);
  const std::string& backgroundHighligtImageName() const { return backgroundHighligtImageName_; }
  void setBackgroundHighligtImageName(const std::string& name);
  void loadThemeImage();

 private:
  void changeName(std::string& field, const std::string& name);

  std::string imageName_, highligtImageName_, backgroundImageName_, backgroundHighligtImageName_;
  // Declared last, so it is destroyed first, while the names still exist.
  platform::ObserverToken observer_;
};

class ThemeLabel : public uikit::Label {
 public:
  ThemeLabel();
  explicit ThemeLabel(const std::string& colorName);  // initWithColorName:

  const std::string& colorName() const { return colorName_; }
  void setColorName(const std::string& name);
  void setColor();

 private:
  std::string colorName_;
  platform::ObserverToken observer_;
};

class ThemeView : public uikit::View {
 public:
  using uikit::View::View;
};

class ThemeTextField : public uikit::TextField {
 public:
  using uikit::TextField::TextField;
};
