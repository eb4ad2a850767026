// The first-run guide: the page indicator's arithmetic, the pictures and
// the start button by screen height, scrolling switched on after appearing,
// the start button reporting to its delegate only, and how it looks.

#include "ui/shell/JWGuideViewController.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/Window.h"

namespace {

using namespace uikit;

class GuideDelegate final : public JWGuideControllerDelegate {
 public:
  void guideControllerDidFinishGuiding(JWGuideViewController& guide) override { finished.push_back(&guide); }
  std::vector<JWGuideViewController*> finished;
};

class GuideTest : public uitest::UiTest {
 protected:
  // The guide in a window of its own, appeared as the delegate lays it out.
  std::shared_ptr<JWGuideViewController> showGuide() {
    window_ = std::make_shared<Window>(Screen::bounds());
    auto guide = std::make_shared<JWGuideViewController>();
    delegate_ = std::make_shared<GuideDelegate>();
    guide->setDelegate(delegate_);
    auto holder = std::make_shared<ViewController>();
    window_->setRootViewController(holder);
    window_->makeKeyAndVisible();
    guide->beginAppearanceTransition(true);
    holder->view()->addSubview(guide->view());
    guide->view()->setFrame({0, 0, 320, Screen::isTall() ? 568.0 : 480.0});
    guide->endAppearanceTransition();
    return guide;
  }
  void TearDown() override {
    window_.reset();
    UiTest::TearDown();
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<GuideDelegate> delegate_;
};

TEST_F(GuideTest, TheIndicatorMovesPastTheMiddleBetweenPages) {
  struct Case {
    double offset;
    int page;
  };
  const Case cases[] = {{-80, 0}, {0, 0}, {159, 0}, {160, 1}, {479, 1}, {480, 2}, {799, 2}, {800, 3}, {960, 3},
                        {2000, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(JWGuideViewController::pageForOffset(c.offset, 320, 4), c.page) << "offset " << c.offset;
  }
  EXPECT_EQ(JWGuideViewController::pageForOffset(500, 0, 4), 0) << "no width: the first page";
}

TEST_F(GuideTest, PicturesAndStartButtonFollowTheScreenHeight) {
  for (double height : {480.0, 568.0}) {
    SCOPED_TRACE(height);
    Screen::setBounds({320, height});
    auto guide = showGuide();
    const bool tall = height > 480;
    EXPECT_EQ(std::string(JWGuideViewController::pictureSuffix()), tall ? "_long" : "");
    EXPECT_EQ(guide->doneButton()->frame(), (Rect{990, tall ? 488.0 : 400.0, 260, 40}));
    EXPECT_EQ(guide->doneButton()->superview(), guide->scrollView()) << "it moves with the last page";
    EXPECT_EQ(guide->doneButton()->currentTitle(), "开始使用岚衡鸥鸥");
    EXPECT_EQ(guide->scrollView()->contentSize(), (Size{1280, 0}));
    std::vector<ImageView*> pages;
    for (const auto& v : guide->scrollView()->subviews()) {
      if (auto* image = dynamic_cast<ImageView*>(v.get())) pages.push_back(image);
    }
    ASSERT_EQ(pages.size(), 4u);
    for (std::size_t i = 0; i < pages.size(); ++i)
      EXPECT_EQ(pages[i]->frame(), (Rect{320.0 * double(i), 0, 320, height})) << i;
    EXPECT_EQ(guide->bgImageView()->image().size(), (Size{320, height}));
    // Only the page in sight is painted at first; each other one as the
    // scroll brings it into sight, even a point of it.
    const auto painted = [&] {
      std::vector<bool> shown;
      for (auto* page : pages) shown.push_back(!page->image().isNull());
      return shown;
    };
    EXPECT_EQ(painted(), (std::vector<bool>{true, false, false, false}));
    guide->scrollView()->setContentOffset({1, 0});
    EXPECT_EQ(painted(), (std::vector<bool>{true, true, false, false}));
    guide->scrollView()->setContentOffset({960, 0});
    EXPECT_EQ(painted(), (std::vector<bool>{true, true, false, true}));
    for (std::size_t i = 0; i < pages.size(); ++i) {
      if (pages[i]->image().isNull()) continue;
      EXPECT_EQ(pages[i]->image().size(), (Size{320, height})) << i;
    }
  }
}

TEST_F(GuideTest, ScrollingComesOnAfterAppearingAndTheIndicatorFollows) {
  auto guide = showGuide();
  EXPECT_FALSE(guide->scrollView()->isScrollEnabled());
  advance(0.6);
  EXPECT_FALSE(guide->scrollView()->isScrollEnabled());
  advance(0.2);
  EXPECT_TRUE(guide->scrollView()->isScrollEnabled());

  guide->scrollView()->setContentOffset({479, 0});
  EXPECT_EQ(guide->pageControl()->currentPage(), 1);
  guide->scrollView()->setContentOffset({480, 0});
  EXPECT_EQ(guide->pageControl()->currentPage(), 2);

  // A tap right of the current dot pages on, animated.
  const Rect dot = guide->pageControl()->dotRect(2);
  const Point right = guide->pageControl()->convertPointToView({dot.maxX() + 20, dot.midY()}, nullptr);
  advance(0.5);  // well after any earlier tap: not a double tap
  touches().tap(right);
  advance(0.4);
  EXPECT_EQ(guide->scrollView()->contentOffset(), (Point{960, 0}));
  EXPECT_EQ(guide->pageControl()->currentPage(), 3);
}

TEST_F(GuideTest, TheStartButtonOnlyTellsTheDelegate) {
  auto guide = showGuide();
  advance(0.8);
  guide->scrollView()->setContentOffset({960, 0});
  const auto& button = *guide->doneButton();
  advance(0.5);
  touches().tap(uitest::centreOnScreen(button));
  ASSERT_EQ(delegate_->finished.size(), 1u);
  EXPECT_EQ(delegate_->finished[0], guide.get());
  EXPECT_NE(guide->view()->superview(), nullptr) << "the guide does not remove itself";
}

TEST_F(GuideTest, TheLastPageShowsTheStartButtonInItsColours) {
  auto guide = showGuide();
  advance(0.8);
  guide->scrollView()->setContentOffset({960, 0});
  const Image screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng(testing::TempDir() + "guide_last_page.png"));
  // The button's light face at its left end, inside the cap (screen x 35, y 20 + 400 + 20).
  EXPECT_TRUE(uitest::near(uitest::rgbAt(screen, 2 * 36, 2 * 440), {250, 246, 240}, 6))
      << uitest::rgbAt(screen, 2 * 36, 2 * 440);
  // Somewhere along the title the orange text colour shows.
  bool orange = false;
  for (int x = 2 * 60; x < 2 * 260 && !orange; ++x) {
    for (int y = 2 * 430; y < 2 * 450 && !orange; ++y) {
      orange = uitest::near(uitest::rgbAt(screen, x, y), {227, 78, 6}, 30);
    }
  }
  EXPECT_TRUE(orange) << "the start button's title";
  // The dark backdrop away from the emblem.
  EXPECT_TRUE(uitest::near(uitest::rgbAt(screen, 2 * 10, 2 * 470), {30, 33, 39}, 10))
      << uitest::rgbAt(screen, 2 * 10, 2 * 470);
}

}  // namespace
