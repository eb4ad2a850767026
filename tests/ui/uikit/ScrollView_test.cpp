#include "ui/uikit/ScrollView.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

struct Events : ScrollViewDelegate {
  std::vector<std::string> log;
  int scrolls = 0;
  void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
  void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("willBeginDragging"); }
  void scrollViewDidEndDragging(ScrollView&, bool decelerate) override {
    log.push_back(decelerate ? "didEndDragging+decelerate" : "didEndDragging");
  }
  void scrollViewWillBeginDecelerating(ScrollView&) override { log.push_back("willBeginDecelerating"); }
  void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("didEndDecelerating"); }
  void scrollViewDidEndScrollingAnimation(ScrollView&) override { log.push_back("didEndScrollingAnimation"); }
};

class ScrollViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    scroll_ = std::make_shared<ScrollView>(Rect{0, 0, 320, 480});
    scroll_->setContentSize({320, 2000});
    scroll_->setDelegate(&events_);
    window_->addSubview(scroll_);
  }
  void TearDown() override {
    scroll_->setDelegate(nullptr);
    UiTest::TearDown();
  }
  // Moves a finger up by `step` points every frame, `frames` times, then lifts it.
  void flick(double step, int frames, bool lift = true) {
    double y = 400;
    touches().touchBegan(1, {160, y});
    for (int i = 0; i < frames; ++i) {
      advance(1.0 / 60);
      y -= step;
      touches().touchMoved(1, {160, y});
    }
    if (lift) touches().touchEnded(1, {160, y});
  }
  // Offsets at each frame until the motion stops (bounded).
  std::vector<double> settle() {
    std::vector<double> ys;
    for (int i = 0; i < 60 * 20 && scroll_->isDecelerating(); ++i) {
      advance(1.0 / 60);
      ys.push_back(scroll_->contentOffset().y);
    }
    return ys;
  }

  Events events_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<ScrollView> scroll_;
};

TEST_F(ScrollViewTest, DragMovesTheContentAndRubberBandsPastTheTop) {
  touches().touchBegan(1, {160, 300});
  touches().touchMoved(1, {160, 250});
  EXPECT_EQ(scroll_->contentOffset().y, 50);
  EXPECT_TRUE(scroll_->isDragging());
  touches().touchMoved(1, {160, 400});  // 100 points past the top: half of it shows
  EXPECT_EQ(scroll_->contentOffset().y, -50);
  advance(0.1);
  touches().touchEnded(1, {160, 400});
  EXPECT_TRUE(scroll_->isDecelerating());
  advance(ScrollView::kScrollAnimationDuration);
  EXPECT_EQ(scroll_->contentOffset().y, 0);
  EXPECT_FALSE(scroll_->isDecelerating());
  EXPECT_EQ(events_.log, (std::vector<std::string>{"willBeginDragging", "didEndDragging+decelerate",
                                                   "willBeginDecelerating", "didEndDecelerating"}));
}

TEST_F(ScrollViewTest, FlickDeceleratesToTheSameOffsetsEveryRun) {
  flick(10, 5);  // 600 points a second upwards: content moves down the page
  const double released = scroll_->contentOffset().y;
  const double expectedRest = scroll_->restingOffset({0, released}, {0, 600}).y;
  const auto first = settle();
  ASSERT_FALSE(first.empty());
  EXPECT_NEAR(first.back(), expectedRest, 1e-3);
  EXPECT_GT(first.back(), released + 200);  // a 600 point/s flick travels about 300 points
  EXPECT_EQ(events_.log.back(), "didEndDecelerating");

  scroll_->setContentOffset({0, 0});
  flick(10, 5);
  const auto second = settle();
  ASSERT_EQ(first.size(), second.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_NEAR(first[i], second[i], 1e-6) << i;
}

TEST_F(ScrollViewTest, FlickPastTheEndBouncesAndRestsOnTheEdge) {
  scroll_->setContentOffset({0, 1400});
  flick(30, 5);  // 1800 points a second towards the end (max offset 1520)
  double furthest = 0;
  for (int i = 0; i < 60 * 20 && scroll_->isDecelerating(); ++i) {
    advance(1.0 / 60);
    furthest = std::max(furthest, scroll_->contentOffset().y);
  }
  EXPECT_GT(furthest, 1520);  // it went past
  EXPECT_EQ(scroll_->contentOffset().y, 1520);

  scroll_->setBounces(false);
  scroll_->setContentOffset({0, 1400});
  flick(30, 5);
  furthest = 0;
  for (int i = 0; i < 60 * 20 && scroll_->isDecelerating(); ++i) {
    advance(1.0 / 60);
    furthest = std::max(furthest, scroll_->contentOffset().y);
  }
  EXPECT_EQ(furthest, 1520);
}

TEST_F(ScrollViewTest, PagingStopsOnWholePages) {
  scroll_->setPagingEnabled(true);
  flick(1, 20);  // slow and short: back to the page it started on
  settle();
  EXPECT_EQ(scroll_->contentOffset().y, 0);
  flick(20, 5);  // quick: the next page
  settle();
  EXPECT_EQ(scroll_->contentOffset().y, 480);
  flick(20, 5);
  settle();
  EXPECT_EQ(scroll_->contentOffset().y, 960);
}

TEST_F(ScrollViewTest, AnimatedOffsetEndsOnTarget) {
  scroll_->setContentOffset({0, 300}, true);
  advance(0.15);
  const double mid = scroll_->contentOffset().y;
  EXPECT_GT(mid, 0);
  EXPECT_LT(mid, 300);
  advance(0.15);
  EXPECT_EQ(scroll_->contentOffset().y, 300);
  EXPECT_EQ(events_.log.back(), "didEndScrollingAnimation");
  EXPECT_GT(events_.scrolls, 2);
}

TEST_F(ScrollViewTest, IndicatorShowsWhileTheContentMovesThenGoes) {
  scroll_->setContentSize({320, 1920});  // four screens: the bar is a quarter of the track
  EXPECT_FALSE(scroll_->verticalScrollIndicatorFrame().has_value());

  flick(10, 6, false);  // held 60 points down the content
  const auto bar = scroll_->verticalScrollIndicatorFrame();
  ASSERT_TRUE(bar.has_value());
  EXPECT_FALSE(scroll_->horizontalScrollIndicatorFrame().has_value());  // the content is not wider
  const double track = 480 - 2;
  const double length = track * 480 / 1920;
  EXPECT_NEAR(bar->width(), 2.5, 1e-9);
  EXPECT_NEAR(bar->maxX(), 319, 1e-9);
  EXPECT_NEAR(bar->height(), length, 1e-9);
  EXPECT_NEAR(bar->y(), 60 + 1 + 60.0 / 1440 * (track - length), 1e-9);

  // Drawn over the content, in the screen's place of the bar.
  auto content = std::make_shared<View>(Rect{0, 0, 320, 1920});
  content->setBackgroundColor(Color::whiteColor());
  scroll_->addSubview(content);
  const double screenY = bar->midY() - 60;
  const Image shot = window_->snapshotImage(2, true);
  EXPECT_TRUE(uitest::near(uitest::rgbAt(shot, 2 * 318, int(2 * screenY)), uitest::Rgb{166, 166, 166}))
      << uitest::rgbAt(shot, 2 * 318, int(2 * screenY));
  EXPECT_EQ(uitest::rgbAt(shot, 2 * 310, int(2 * screenY)), (uitest::Rgb{255, 255, 255}));

  // Held still, then lifted without speed: the bar lingers, then goes.
  advance(0.1);
  touches().touchMoved(1, {160, 340});
  touches().touchEnded(1, {160, 340});
  EXPECT_FALSE(scroll_->isDecelerating());
  EXPECT_TRUE(scroll_->verticalScrollIndicatorFrame().has_value());
  advance(0.4);
  EXPECT_TRUE(scroll_->verticalScrollIndicatorFrame().has_value());
  advance(0.2);
  EXPECT_FALSE(scroll_->verticalScrollIndicatorFrame().has_value());
  const Image after = window_->snapshotImage(2, true);
  EXPECT_EQ(uitest::rgbAt(after, 2 * 318, int(2 * screenY)), (uitest::Rgb{255, 255, 255}));

  // A flick keeps it until the content rests; switched off, it never shows.
  flick(30, 4);
  settle();
  EXPECT_TRUE(scroll_->verticalScrollIndicatorFrame().has_value());
  advance(0.6);
  EXPECT_FALSE(scroll_->verticalScrollIndicatorFrame().has_value());
  scroll_->setShowsVerticalScrollIndicator(false);
  flick(10, 3, false);
  EXPECT_FALSE(scroll_->verticalScrollIndicatorFrame().has_value());
  touches().touchEnded(1, {160, 370});
}

}  // namespace

namespace {

// A scroll view inside another, both vertical: the outer one 2000 points
// long, scrolled to 500; the inner one 200 high at y 100 on the screen.
class NestedScrollViewTest : public ScrollViewTest {
 protected:
  void SetUp() override {
    ScrollViewTest::SetUp();
    scroll_->setContentOffset({0, 500});
    inner_ = std::make_shared<ScrollView>(Rect{0, 600, 320, 200});
    inner_->setDelegate(&innerEvents_);
    scroll_->addSubview(inner_);
  }
  void TearDown() override {
    inner_->setDelegate(nullptr);
    ScrollViewTest::TearDown();
  }
  // A drag from (160, 200) by `dx`, `dy` points, lifted there without a flick.
  void drag(double dx, double dy) {
    touches().touchBegan(1, {160, 200});
    touches().touchMoved(1, {160 + dx / 2, 200 + dy / 2});
    touches().touchMoved(1, {160 + dx, 200 + dy});
    advance(0.5);
    touches().touchMoved(1, {160 + dx, 200 + dy});
    touches().touchEnded(1, {160 + dx, 200 + dy});
    advance(1.0);
  }

  Events innerEvents_;
  std::shared_ptr<ScrollView> inner_;
};

TEST_F(NestedScrollViewTest, AnInnerViewWhoseContentFitsLeavesTheDragToTheOuterOne) {
  inner_->setContentSize({320, 150});
  drag(0, 60);
  EXPECT_EQ(scroll_->contentOffset().y, 440);
  EXPECT_TRUE(innerEvents_.log.empty());
  drag(0, -60);
  EXPECT_EQ(scroll_->contentOffset().y, 500);
}

TEST_F(NestedScrollViewTest, AnInnerViewScrollsUntilItsEdgeThenTheOuterOneTakesTheNextDrag) {
  inner_->setContentSize({320, 1000});
  // At its top, dragged down: the outer view moves.
  drag(0, 60);
  EXPECT_EQ(scroll_->contentOffset().y, 440);
  EXPECT_EQ(inner_->contentOffset().y, 0);
  // Dragged up: the inner view scrolls, the outer one stays.
  drag(0, -60);
  EXPECT_EQ(inner_->contentOffset().y, 60);
  EXPECT_EQ(scroll_->contentOffset().y, 440);
  // Away from its top, dragged down: still the inner view.
  drag(0, 30);
  EXPECT_EQ(inner_->contentOffset().y, 30);
  EXPECT_EQ(scroll_->contentOffset().y, 440);
}

TEST_F(NestedScrollViewTest, ADragAlongAnAxisTheInnerViewCannotScrollIsNotItsOwn) {
  inner_->setContentSize({320, 1000});
  scroll_->setContentSize({2000, 2000});
  drag(-60, 5);
  EXPECT_EQ(scroll_->contentOffset().x, 60) << "the outer view scrolls sideways";
  EXPECT_EQ(inner_->contentOffset().x, 0);
}

TEST_F(ScrollViewTest, AViewOnItsOwnStillTakesADragItCannotScroll) {
  scroll_->setContentSize({320, 100});
  touches().touchBegan(1, {160, 300});
  touches().touchMoved(1, {160, 250});
  touches().touchEnded(1, {160, 250});
  advance(1.0);
  ASSERT_FALSE(events_.log.empty());
  EXPECT_EQ(events_.log.front(), "willBeginDragging");
  EXPECT_EQ(scroll_->contentOffset().y, 0);
}

}  // namespace

// What a delegate learns as the finger leaves, and what it may change.
struct EndOfDrag : Events {
  std::vector<Point> velocities;
  std::vector<Point> targets;
  std::optional<Point> redirect;
  void scrollViewWillEndDragging(ScrollView&, Point velocity, Point* target) override {
    log.push_back("willEndDragging");
    velocities.push_back(velocity);
    targets.push_back(*target);
    if (redirect) *target = *redirect;
  }
};

TEST_F(ScrollViewTest, TheEndOfADragTellsTheReleaseVelocityAndTheRestingPlace) {
  EndOfDrag end;
  scroll_->setDelegate(&end);
  scroll_->setContentOffset({0, 500});
  flick(10, 5);  // the finger moves up: the offset grows
  ASSERT_EQ(end.velocities.size(), 1u);
  EXPECT_GT(end.velocities[0].y, 0);
  const double rest = scroll_->restingOffset(scroll_->contentOffset(), end.velocities[0]).y;
  EXPECT_NEAR(end.targets[0].y, rest, 1e-6);
  EXPECT_EQ(end.log, (std::vector<std::string>{"willBeginDragging", "willEndDragging", "didEndDragging+decelerate",
                                               "willBeginDecelerating"}));
  settle();
  EXPECT_NEAR(scroll_->contentOffset().y, rest, 1e-3);

  // Down, and the delegate sends the content elsewhere.
  end.redirect = Point{0, 100};
  flick(-10, 5);
  ASSERT_EQ(end.velocities.size(), 2u);
  EXPECT_LT(end.velocities[1].y, 0);
  settle();
  EXPECT_EQ(scroll_->contentOffset().y, 100);

  // A pull past the top rests on the top unless the delegate says otherwise.
  end.redirect.reset();
  scroll_->setContentOffset({0, 0});
  flick(-20, 6);
  ASSERT_EQ(end.velocities.size(), 3u);
  EXPECT_LT(end.velocities[2].y, 0);
  EXPECT_EQ(end.targets[2].y, 0);
  settle();
  EXPECT_EQ(scroll_->contentOffset().y, 0);
  scroll_->setDelegate(&events_);
}
