#pragma once

// The bar at the top of a navigation controller: the top screen's title view
// (or its title), its left item (or a back button when there is a screen
// below) and its right item.

#include <memory>

#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Palette.h"

namespace uikit {

class NavigationController;

class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;

  explicit NavigationBar(NavigationController* owner);

  // Shows the navigation item of the current top screen.
  void refresh();
  Color tintColor() const { return tint_; }
  void setTintColor(const Color& color);
  Image backgroundImage() const { return background_; }
  void setBackgroundImage(const Image& image);
  // The class-wide look (the toolkit's appearance proxy): bars without an
  // image of their own draw this one; none by default.
  static Image appearanceBackgroundImage();
  static void setAppearanceBackgroundImage(const Image& image);

  void layoutSubviews() override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;

 private:
  NavigationController* owner_;
  Color tint_ = palette::kDarkCard;
  Image background_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<Button> backButton_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<View> left_;
  std::shared_ptr<View> right_;
};

}  // namespace uikit
