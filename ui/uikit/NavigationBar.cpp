/*
 * Draws the bar and places a title, a left and a right view in it, chosen from the navigation item
 * of the controller's top screen. refresh takes out the previous views, picks the new ones, adds
 * them and has them laid out; layoutSubviews only positions what refresh chose. The item is read
 * only in refresh, so a later change to it shows after the next call. The title label and the back
 * button are made once and reused.
 */
#include "ui/uikit/NavigationBar.h"

#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"

#include <algorithm>
#include <initializer_list>

namespace uikit {

namespace {
constexpr double kSideMargin = 5;
}

// The owner is a plain pointer that the bar does not keep alive, so it must stay valid while the
// bar is used. With a null owner the bar stays empty and the back button does nothing.
NavigationBar::NavigationBar(NavigationController* owner) : View(Rect{0, 0, 320, kHeight}), owner_(owner) {
  setAutoresizingMask(AutoresizingFlexibleWidth);
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::boldSystemFont(20));
  titleLabel_->setTextColor(Color::whiteColor());
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setShadowColor(palette::kBlack50);
  backButton_ = std::make_shared<Button>(Rect{kSideMargin, 7, 50, 30});
  backButton_->setTitle("返回", ControlStateNormal);
  backButton_->setBackgroundColor(palette::kControlGrey);
  backButton_->setCornerRadius(5);
  backButton_->titleLabel()->setFont(Font::boldSystemFont(12));
  backButton_->addTarget(
      [this](Control&) {
        if (owner_) owner_->popViewControllerAnimated(true);
      },
      ControlEventTouchUpInside);
}

void NavigationBar::setTintColor(const Color& color) {
  tint_ = color;
  setNeedsDisplay();
}

void NavigationBar::setBackgroundImage(const Image& image) {
  background_ = image;
  setNeedsDisplay();
}

namespace {
Image& barAppearanceImage() {
  static auto* image = new Image();  // main thread only; lives for the process
  return *image;
}
}  // namespace

Image NavigationBar::appearanceBackgroundImage() { return barAppearanceImage(); }
void NavigationBar::setAppearanceBackgroundImage(const Image& image) {
  barAppearanceImage() = image;
  requestRedraw();
}

void NavigationBar::refresh() {
  for (View* v : std::initializer_list<View*>{titleLabel_.get(), backButton_.get(), titleView_.get(), left_.get(), right_.get()}) {
    // A custom view may have been given to another parent meanwhile; only views still in this bar
    // are taken out.
    if (v && v->superview() == this) v->removeFromSuperview();
  }
  // Without this, a side that has no view now would keep its old one, and layoutSubviews would go
  // on placing it.
  titleView_.reset(), left_.reset(), right_.reset();
  ViewController* top = owner_ ? owner_->topViewController() : nullptr;
  if (!top) return;
  NavigationItem& item = top->navigationItem();
  if (item.titleView) {
    titleView_ = item.titleView;
  } else {
    titleLabel_->setText(item.title);
    titleView_ = titleLabel_;
  }
  addSubview(titleView_);
  // A left item without a custom view falls through to the back button, which needs a second
  // screen on the stack and an item that does not hide it.
  if (item.leftBarButtonItem && item.leftBarButtonItem->customView) {
    left_ = item.leftBarButtonItem->customView;
  } else if (owner_->viewControllers().size() > 1 && !item.hidesBackButton) {
    left_ = backButton_;
  }
  if (left_) addSubview(left_);
  if (item.rightBarButtonItem && item.rightBarButtonItem->customView) {
    right_ = item.rightBarButtonItem->customView;
    addSubview(right_);
  }
  setNeedsLayout();
  // Laid out at once, so the new views have their places before refresh returns.
  layoutIfNeeded();
}

// Items keep their size; left and right sit at the margins, centred
// vertically; the title is centred in the bar.
void NavigationBar::layoutSubviews() {
  const Rect b = bounds();
  if (left_) {
    Rect f = left_->frame();
    left_->setFrame({kSideMargin, (b.height() - f.height()) / 2, f.width(), f.height()});
  }
  if (right_) {
    Rect f = right_->frame();
    right_->setFrame({b.width() - kSideMargin - f.width(), (b.height() - f.height()) / 2, f.width(), f.height()});
  }
  if (titleView_) {
    // Only the bar's own label is fitted to its text; a title view from a screen comes with its
    // own size.
    if (titleView_ == titleLabel_) titleLabel_->sizeToFit();
    Rect f = titleView_->frame();
    // Keeps 60 points free on each side for the left and right views: in a bar 320 wide the title
    // gets at most 200.
    f.size.width = std::min(f.width(), b.width() - 2 * 60);
    titleView_->setFrame({(b.width() - f.width()) / 2, (b.height() - f.height()) / 2, f.width(), f.height()});
  }
}

void NavigationBar::drawRect(GraphicsContext& context, const Rect& rect) {
  // The bar's own image goes before the shared one, and either replaces the gradient and the
  // bottom line.
  const Image& image = background_.isNull() ? barAppearanceImage() : background_;
  if (!image.isNull()) {
    // The whole bar, also when only part of it is redrawn.
    context.drawImage(image, bounds());
    return;
  }
  context.save();
  context.clipToRect(rect);
  // The gradient starts a quarter brighter than the tint, so a component of 0.4 becomes 0.5, and
  // runs down to the tint itself.
  const Color top{tint_.red * 1.25, tint_.green * 1.25, tint_.blue * 1.25, 1};
  context.drawLinearGradient({{0, top}, {1, tint_}}, {0, rect.minY()}, {0, rect.maxY()});
  context.restore();
  context.setFillColor(Color::black());
  context.fillRect({rect.minX(), rect.maxY() - 1, rect.width(), 1});
}

}  // namespace uikit
