/*
 * Checks how the navigation controller moves between watched stocks by a sideways pan on the quote
 * screen. A pan slides the navigation view while a shared veil with the neighbour's name comes in;
 * past the threshold the screen takes the new stock under the veil, and about a second later the
 * veil goes. The tests send touches, advance the clock by parts of that sequence and look at the
 * stock, the view's x and the veil in between. The veil is shared by all screens, so its state
 * outlives a single one.
 */
#include "ui/quote/JWQuoteNavController.h"

#include <gtest/gtest.h>

#include "tests/ui/quote/QuoteScreenTestSupport.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using namespace quotescreentest;

namespace {

class StockSwitchingTest : public QuoteScreenTest {
 protected:
  // The base set-up runs first, since the user whose watch list is filled here belongs to the base
  // fixture.
  void SetUp() override {
    QuoteScreenTest::SetUp();
    for (uint64_t i = 0; i < 3; ++i) list_.push_back(makeStock(200 + i, "QS00" + std::to_string(i)));
    user_->setWatchStocks(list_);
  }
  // A pan from x 40 that begins at x 51 (past the pan's threshold), moves by
  // `by` and lifts there.
  void pan(double by) {
    // No time passes between the touches, so a test decides by its own advance() how much of the
    // slide is over. With by = -100 the finger goes from 51 to 1 and lifts at -49.
    touches().touchBegan(1, {40, 250});
    touches().touchMoved(1, {51, 250});
    touches().touchMoved(1, {51 + by / 2, 250});
    touches().touchMoved(1, {51 + by, 250});
    touches().touchEnded(1, {51 + by, 250});
  }
  double navX() const { return nav_->view()->frame().x(); }
  std::vector<std::shared_ptr<JQStock>> list_;
};

// 99 points slide back and 100 switch, so the threshold itself counts as a switch. The stock
// changes in the first stage, when the navigation view stands a full width away at -320; the view
// returns to 0 only in the second, when the veil goes.
TEST_F(StockSwitchingTest, APanOf100SwitchesAndOneOf99SlidesBack) {
  auto quote = push(list_[1], JWQuoteController::kFromWatchList);
  EXPECT_FALSE(nav_->hadNoPrevious());
  EXPECT_FALSE(nav_->hadNoNext());

  pan(-99);
  advance(0.35);
  EXPECT_EQ(navX(), 0);
  EXPECT_EQ(quote->stock(), list_[1]);
  EXPECT_FALSE(nav_->hadVeil());

  pan(-100);
  advance(0.35);
  EXPECT_EQ(quote->stock(), list_[2]) << "the screen loads the neighbour under the veil";
  EXPECT_EQ(navX(), -320);
  auto veil = JWQuoteNavController::sharedVeil();
  EXPECT_EQ(veil->view()->frame().x(), 0) << "the veil covers the screen";
  EXPECT_EQ(veil->nameLabel()->text(), list_[2]->name());
  advance(1.05);
  EXPECT_EQ(navX(), 0);
  EXPECT_TRUE(veil->view()->isHidden());
  EXPECT_EQ(nav_->currentStock(), list_[2]);
  EXPECT_TRUE(nav_->hadNoNext());
  EXPECT_FALSE(quote->backButton()->isHidden());

  pan(150);  // rightward: the previous stock
  advance(1.5);
  EXPECT_EQ(quote->stock(), list_[1]);
}

// While it covers the screen the veil shows a still quote screen: the bar at
// the top with the neighbour's name over it, the tool bar at the bottom.
TEST_F(StockSwitchingTest, TheVeilIsAPictureOfAQuoteScreen) {
  push(list_[0], JWQuoteController::kFromWatchList);
  pan(-100);
  advance(0.35);
  auto veil = JWQuoteNavController::sharedVeil();
  ASSERT_FALSE(veil->view()->isHidden());
  ASSERT_NE(veil->backgroundImageView(), nullptr);
  const Image picture = veil->backgroundImageView()->image();
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size().width, 320);
  EXPECT_EQ(veil->backgroundImageView()->frame(), veil->view()->bounds()) << "the picture fills the veil";
  // On screen, below the status bar, the veil shows its picture: the bar,
  // then the price block's placeholders.
  const Image screen = Window::screenImage(2);
  const Rect shown = veil->view()->convertRectToView(veil->view()->bounds(), nullptr);
  // The picture and the veil may differ in height, so a y on the veil is scaled to the picture.
  // Their widths are both 320, and x needs no scaling.
  const double fromPicture = picture.size().height / shown.height();
  // One point lies in the bar, which is 44 high, and one 26 points below it.
  for (const double y : {30.0, 44.0 + 26}) {
    const Point onScreen{shown.minX() + 60, shown.minY() + y};
    const auto seen = uitest::rgbAt(screen, int(onScreen.x * 2), int(onScreen.y * 2));
    const auto drawn = uitest::rgbAt(picture, int(60 * picture.scale()), int(y * fromPicture * picture.scale()));
    EXPECT_TRUE(uitest::near(seen, drawn, 6)) << y << ": " << seen << " " << drawn;
  }
  // Lets the shared veil finish, so that it is not left covering the screen.
  advance(1.05);
}

TEST_F(StockSwitchingTest, TheVeilFadesInWithTheSquareOfTheOffset) {
  auto quote = push(list_[1], JWQuoteController::kFromWatchList);
  touches().touchBegan(1, {40, 250});
  touches().touchMoved(1, {51, 250});
  touches().touchMoved(1, {51 - 160, 250});
  auto veil = JWQuoteNavController::sharedVeil();
  EXPECT_TRUE(nav_->hadVeil());
  // The offset is 160 of 320 points, and 0.5 squared is 0.25. The veil's left edge is at 320 - 160
  // = 160, right beside the sliding screen.
  EXPECT_DOUBLE_EQ(veil->alpha(), 0.25);
  EXPECT_DOUBLE_EQ(veil->nameLabel()->alpha(), 0.25);
  EXPECT_EQ(veil->view()->frame().x(), 160) << "entering from the right";
  EXPECT_EQ(veil->codeLabel()->text(), list_[2]->symbol());
  EXPECT_TRUE(quote->backButton()->isHidden());
  ASSERT_NE(nav_->barCopy(), nullptr);
  // The copy of the bar is a sibling of the navigation view, so it stays in place while that view
  // slides.
  EXPECT_EQ(nav_->barCopy()->superview(), nav_->view()->superview());
  touches().touchEnded(1, {51 - 160, 250});
  advance(1.5);
  EXPECT_EQ(quote->stock(), list_[2]);
  EXPECT_EQ(nav_->barCopy(), nullptr);
}

TEST_F(StockSwitchingTest, TheLastStockBouncesWithoutAVeil) {
  auto quote = push(list_[2], JWQuoteController::kFromWatchList);
  touches().touchBegan(1, {40, 250});
  touches().touchMoved(1, {51, 250});
  touches().touchMoved(1, {51 - 200, 250});
  // The view still follows the finger one to one, though there is no next stock; only the veil and
  // the switch are left out.
  EXPECT_EQ(navX(), -200);
  EXPECT_TRUE(JWQuoteNavController::sharedVeil()->view()->isHidden());
  touches().touchEnded(1, {51 - 200, 250});
  advance(0.35);
  EXPECT_EQ(navX(), 0);
  EXPECT_EQ(quote->stock(), list_[2]);
}

// With no previous stock, the same pan that would switch elsewhere pops the screen.
TEST_F(StockSwitchingTest, ARightwardPanOnTheFirstStockGoesBack) {
  push(list_[0], JWQuoteController::kFromWatchList);
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  pan(150);
  advance(0.5);
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(StockSwitchingTest, AScreenOpenedFromSearchHasNoListToWalk) {
  // Any source other than the watch list gives no list here. A pan past the threshold then slides
  // back and neither switches nor pops.
  auto quote = push(list_[1], 11);
  EXPECT_TRUE(nav_->allStocks().empty());
  EXPECT_TRUE(nav_->hadNoPrevious());
  EXPECT_TRUE(nav_->hadNoNext());
  pan(-150);
  advance(1.5);
  EXPECT_EQ(quote->stock(), list_[1]);
  EXPECT_EQ(navX(), 0);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
}

TEST_F(StockSwitchingTest, TheListIsTheOneHandedOverAtTheLastChange) {
  auto quote = push(list_[1], JWQuoteController::kFromWatchList);
  // The controller keeps the three stocks it was given, so the shown stock still has its place and
  // the next is list_[2].
  user_->setWatchStocks({list_[0], list_[2]});  // the shown stock removed elsewhere
  EXPECT_EQ(nav_->allStocks().size(), 3u);
  EXPECT_FALSE(nav_->hadNoNext());
  pan(-150);
  advance(1.5);
  EXPECT_EQ(quote->stock(), list_[2]);
}

TEST_F(StockSwitchingTest, AQuoteScreenOpenedAboveAndLeftAgainLeavesSwitchingToTheOneBelow) {
  auto quote = push(list_[0], JWQuoteController::kFromWatchList);
  // Another quote screen on the same navigation controller (an index, with no list).
  std::weak_ptr<JWQuoteController> above;
  {
    auto index = makeStock(210, "QS.IDX", 6);
    auto second = push(index);
    above = second;
    EXPECT_TRUE(nav_->enabledSwitchStock());
    EXPECT_TRUE(nav_->allStocks().empty());
  }
  advance(0.5);
  ASSERT_FALSE(above.expired());
  touches().tap(uitest::centreOnScreen(*above.lock()->backButton()));
  advance(0.6);
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_TRUE(above.expired()) << "let go once popped";
  EXPECT_TRUE(nav_->enabledSwitchStock());
  EXPECT_EQ(nav_->allStocks().size(), 3u);
  // The list and the current stock must be those of the lower screen again, not the empty list of
  // the index.
  EXPECT_EQ(nav_->currentStock(), list_[0]);
  pan(-150);
  advance(1.5);
  EXPECT_EQ(quote->stock(), list_[1]) << "a swipe moves to the next watched stock";
}

TEST_F(StockSwitchingTest, ASwipeBackWhileTheVeilCoversIsNotIgnored) {
  auto quote = push(list_[1], JWQuoteController::kFromWatchList);
  pan(-150);
  advance(0.35);
  ASSERT_EQ(quote->stock(), list_[2]);
  ASSERT_EQ(navX(), -320) << "the veil still covers the screen";
  advance(0.2);
  // Comes 0.55 s after the first pan, while the veil still covers the screen, so the touch lands
  // on the veil and not on the screen below.
  pan(150);  // on the veil
  advance(0.35);
  EXPECT_EQ(quote->stock(), list_[1]) << "back to the stock before";
  advance(1.5);
  EXPECT_EQ(navX(), 0);
  EXPECT_EQ(nav_->currentStock(), list_[1]);
  EXPECT_TRUE(JWQuoteNavController::sharedVeil()->view()->isHidden());
}

TEST_F(StockSwitchingTest, APanBegunWhileTheScreenSlidesOutIsLetGoWhole) {
  auto quote = push(list_[0], JWQuoteController::kFromWatchList);
  pan(-150);
  advance(0.1);  // still sliding
  // A second finger goes down 0.1 s into the slide and is held past its end. Its later move of 200
  // points would be enough to switch, yet the stock must stay list_[1], because a pan begun during
  // the slide is dropped as a whole.
  touches().touchBegan(2, {40, 250});
  touches().touchMoved(2, {51, 250});
  advance(0.3);
  ASSERT_EQ(quote->stock(), list_[1]);
  advance(1.1);  // the veil is gone; the old pan goes on
  touches().touchMoved(2, {51 - 200, 250});
  touches().touchEnded(2, {51 - 200, 250});
  advance(1.5);
  EXPECT_EQ(quote->stock(), list_[1]);
  EXPECT_EQ(navX(), 0);
}

}  // namespace
