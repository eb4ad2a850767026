/*
 * Tests the factory's view snapshots, back button and trade button, together with the small frame,
 * subview and path helpers. Snapshots are checked by sampling pixels of a view painted in four
 * colours, so a wrong crop or scale shows up as a wrong colour. The two buttons are checked by
 * sending their touch action and watching what the navigation stack or the root screen does.
 */
#include "ui/kit/JWFactory.h"

#include <gtest/gtest.h>

#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWBezierPathAdditions.h"
#include "ui/kit/JWFrameAdditions.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

class FactoryTest : public uitest::EngineUiTest {};

// A view of four coloured quarters: red, green / blue, white.
std::shared_ptr<View> quarters(double w, double h) {
  auto v = std::make_shared<View>(Rect{0, 0, w, h});
  const Color colours[] = {Color::rgb(255, 0, 0), Color::rgb(0, 255, 0), Color::rgb(0, 0, 255), Color::rgb(255, 255, 255)};
  for (int i = 0; i < 4; ++i) {
    // i % 2 picks the column and the integer division i / 2 the row, so i = 2 is the lower left
    // quarter and i = 3 the lower right.
    auto q = std::make_shared<View>(Rect{(i % 2) * w / 2, (i / 2) * h / 2, w / 2, h / 2});
    q->setBackgroundColor(colours[i]);
    v->addSubview(q);
  }
  return v;
}

TEST_F(FactoryTest, ScreenshotCropCountsPixelsAtScaleTwo) {
  Screen::setScale(2);
  auto view = quarters(320, 480);
  // At scale 2 the view covers 640 by 960 pixels, so a request for 320 by 480 crops and does not
  // shrink.
  const Image shot = JWFactory::screenShotWithSize({320, 480}, *view);
  EXPECT_EQ(shot.scale(), 1);
  EXPECT_EQ(shot.size(), (Size{320, 480}));
  // The top-left 160 × 240 points at full resolution: all red.
  EXPECT_EQ(rgbAt(shot, 0, 0), (Rgb{255, 0, 0}));
  // The last pixel of the crop; the red quarter ends exactly there, so any scaling down would
  // bring in another colour.
  EXPECT_EQ(rgbAt(shot, 319, 479), (Rgb{255, 0, 0}));
  const Image whole = JWFactory::screenShotWithSize({640, 960}, *view);
  EXPECT_EQ(rgbAt(whole, 639, 959), (Rgb{255, 255, 255}));
}

TEST_F(FactoryTest, ThumbnailIsTheWholeViewAtHalfSize) {
  auto view = quarters(320, 480);
  const Image big = JWFactory::getThumbImageWithSize({640, 960}, *view);
  // One pixel per point here: x 100 is left of 160 and y 400 is below 240, which is the blue
  // quarter. At two pixels per point it would be red.
  EXPECT_EQ(rgbAt(big, 100, 400), (Rgb{0, 0, 255}));
  EXPECT_EQ(big.pixelColor(400, 100).alpha, 0);  // outside the view: transparent
  const Image thumb = JWFactory::scaleFromImage(big, {160, 240});
  EXPECT_EQ(thumb.size(), (Size{160, 240}));
  // Each quarter of the thumbnail is 80 by 120, so the four samples sit at the quarters' centres,
  // away from blended edges.
  EXPECT_EQ(rgbAt(thumb, 40, 60), (Rgb{255, 0, 0}));
  EXPECT_EQ(rgbAt(thumb, 120, 60), (Rgb{0, 255, 0}));
  EXPECT_EQ(rgbAt(thumb, 40, 180), (Rgb{0, 0, 255}));
  EXPECT_EQ(rgbAt(thumb, 120, 180), (Rgb{255, 255, 255}));
  EXPECT_FALSE(JWFactory::getColorAtPoint({1, 1}, *view).has_value());
}

TEST_F(FactoryTest, BackButtonSendsTheBackActionOnlyWithANavigationController) {
  auto alone = std::make_shared<JWBaseViewController>();
  auto item = JWFactory::backButtonAddTo(alone.get());
  auto* button = dynamic_cast<Button*>(item->customView.get());
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->frame(), (Rect{5, 8, 40, 28}));
  EXPECT_EQ(button->titleColorForState(ControlStateNormal), Color::rgb(179, 184, 196));
  EXPECT_EQ(button->titleEdgeInsets(), (EdgeInsets{0, 11, 0, 0}));
  EXPECT_EQ(button->currentBackgroundImage().leftCapWidth(), 20);
  EXPECT_FALSE(button->hasActionsFor(ControlEventTouchUpInside));

  Window window(Screen::bounds());
  auto nav = std::make_shared<JWBaseNavController>(std::make_shared<JWBaseViewController>());
  window.setRootViewController(nav);
  window.makeKeyAndVisible();
  auto second = std::make_shared<JWBaseViewController>();
  // Pushed before its back button is made: as the first half shows, a button made for a screen
  // without a navigation controller gets no action.
  nav->pushViewController(second, false);
  auto back = JWFactory::backButtonAddTo(second.get());
  auto* backButton = static_cast<Button*>(back->customView.get());
  ASSERT_TRUE(backButton->hasActionsFor(ControlEventTouchUpInside));
  backButton->sendActionsForControlEvents(ControlEventTouchUpInside);
  // Gives the pop time to finish before the stack is counted; it goes from two screens to one.
  advance(0.4);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

// A root screen that can show the trade view. shownTag starts at -1, so a request that never
// arrives can't be mistaken for the tag 2 sent below.
struct Root : JWBaseViewController, JWTradeViewPresenting {
  std::int64_t shownTag = -1;
  void showTradeViewWithOrder(Button& sender) override { shownTag = sender.tag(); }
};

TEST_F(FactoryTest, TradeButtonAsksTheRootScreen) {
  Window window(Screen::bounds());
  auto root = std::make_shared<Root>();
  window.setRootViewController(root);
  auto button = JWFactory::setButtonToBeTradeButton(JWFactory::creatTradeButton());
  EXPECT_EQ(button->titleForState(ControlStateNormal), "交易");
  EXPECT_EQ(button->titleColorForState(ControlStateNormal), Color::rgb(217, 217, 217));
  EXPECT_EQ(button->currentBackgroundImage().topCapHeight(), 10);
  button->setTag(2);
  // The button was never added to a view, so the request can't travel up a view hierarchy; it
  // reaches root as the window's root controller, with the button as sender.
  button->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(root->shownTag, 2);
}

TEST_F(FactoryTest, FrameAdditions) {
  View v(Rect{0, 10, 100, 50});
  // Setting the right or bottom edge moves the view and keeps its size: x becomes 300 - 100 = 200,
  // then y becomes 100 - 50 = 50. Setting the width keeps the left edge, so the right one lands at
  // 200 + 10 = 210.
  jwframe::setFrameRight(v, 300);
  EXPECT_EQ(v.frame(), (Rect{200, 10, 100, 50}));
  jwframe::setFrameBottom(v, 100);
  EXPECT_EQ(v.frame(), (Rect{200, 50, 100, 50}));
  jwframe::setFrameWidth(v, 10);
  EXPECT_EQ(jwframe::frameRight(v), 210);
  jwframe::setFrameOrigin(v, {1, 2});
  EXPECT_EQ(v.frame(), (Rect{1, 2, 10, 50}));

  auto parent = std::make_shared<View>();
  auto label = std::make_shared<Label>();
  parent->addSubview(label);
  EXPECT_TRUE(jwframe::containsSubView(*parent, label.get()));
  EXPECT_TRUE(jwframe::containsSubViewOfClassType(*parent, typeid(Label)));
  EXPECT_FALSE(jwframe::containsSubViewOfClassType(*parent, typeid(View)));  // a superclass is not enough

  Path p;
  const Point triangle[] = {{0, 0}, {10, 0}, {0, 10}};
  jwpath::appendBezierPathWithPoints(p, triangle, 3);
  // Three points make four elements, because closing the path adds one of its own.
  ASSERT_EQ(p.elements().size(), 4u);
  EXPECT_EQ(p.elements().back().kind, Path::Kind::Close);
}

}  // namespace
