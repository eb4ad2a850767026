/*
 * Drives a pull-to-refresh header with simulated touches and stepped time, and checks its states,
 * its labels and the table's inset and offset. ListScreen is data source, table delegate and
 * header delegate at once: it forwards the table's scroll callbacks to the header, and the header
 * calls back when a refresh should start. Loading lasts until finish() reports its end, either
 * from a one-second timer or called by a test. The fixture wires these objects together and takes
 * them apart again around each test.
 */
#include "ui/uikit/RefreshTableHeaderView.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/MainQueue.h"
#include "platform/Timer.h"
#include "tests/support/TestHome.h"
#include "tests/ui/support/UiTest.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// A list screen as the mail box builds it: a pull sets `reloading`, and a
// second later loading finishes.
struct ListScreen : TableViewDataSource, TableViewDelegate, RefreshTableHeaderDelegate {
  RefreshTableHeaderView* header = nullptr;
  TableView* table = nullptr;
  bool reloading = false;
  int pulls = 0;
  // When false, no timer is armed and loading goes on until a test calls finish() itself.
  bool finishesItself = true;
  platform::Clock::WallTime updated;
  // The callback captures `this`, so the timer must not outlive the screen; TearDown cancels it.
  platform::Timer done;

  int numberOfRowsInSection(TableView&, int) override { return 30; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& t, IndexPath) override {
    auto cell = t.dequeueReusableCellWithIdentifier("row");
    return cell ? cell : std::make_shared<TableViewCell>("row");
  }
  void scrollViewDidScroll(ScrollView& s) override { header->refreshScrollViewDidScroll(s); }
  void scrollViewDidEndDragging(ScrollView& s, bool) override { header->refreshScrollViewDidEndDragging(s); }

  void refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) override {
    ++pulls;
    reloading = true;
    if (!finishesItself) return;
    done = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(1.0), [this] { finish(); });
  }
  bool refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) override { return reloading; }
  std::optional<platform::Clock::WallTime> refreshTableHeaderDataSourceLastUpdated(RefreshTableHeaderView&) override {
    return updated;
  }
  // The flag and the time are set before the header is told, because it gets both by asking this
  // delegate and would otherwise see the old values.
  void finish() {
    reloading = false;
    updated = platform::clock()->wallNow();
    header->refreshScrollViewDataSourceDidFinishedLoading(*table);
  }
};

// Uses the local time zone, as the header's label is expected to, so the comparison holds wherever
// the tests run. The text is 19 characters for a four-digit year, well within the buffer.
std::string localText(platform::Clock::WallTime t) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

class RefreshHeaderTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    table_ = std::make_shared<TableView>(Rect{0, 0, 320, 480});
    // From y = -200 with height 200, the header ends exactly at the first row and shows only when
    // the list is pulled down.
    header_ = std::make_shared<RefreshTableHeaderView>(Rect{0, -200, 320, 200});
    // The screen's pointers and time are filled in before it becomes a delegate, since its
    // callbacks use them without a null check.
    screen_.header = header_.get();
    screen_.table = table_.get();
    screen_.updated = platform::clock()->wallNow();
    header_->setDelegate(&screen_);
    header_->refreshLastUpdatedDate();
    table_->addSubview(header_);
    table_->setDataSource(&screen_);
    table_->setTableDelegate(&screen_);
    window_->addSubview(table_);
    table_->reloadData();
    window_->layoutIfNeeded();
  }
  void TearDown() override {
    // screen_ is declared last and so destroyed first, while the table and header still exist;
    // they must drop their pointers to it beforehand.
    table_->setDataSource(nullptr);
    table_->setTableDelegate(nullptr);
    header_->setDelegate(nullptr);
    screen_.done.cancel();
    UiTest::TearDown();
  }
  // Pulls the list down by `travel` points of finger, holds still and lets go.
  // The states the header went through while the finger moved.
  std::vector<RefreshTableHeaderView::State> pull(double travel, double backBy = 0) {
    // Only changes are recorded, so the result does not depend on how many of the twelve steps
    // each state lasts.
    std::vector<RefreshTableHeaderView::State> seen;
    touches().touchBegan(1, {160, 100});
    double y = 100;
    for (int i = 1; i <= 12; ++i) {
      advance(1.0 / 60);
      y = 100 + travel * i / 12;
      touches().touchMoved(1, {160, y});
      if (seen.empty() || seen.back() != header_->state()) seen.push_back(header_->state());
    }
    if (backBy > 0) {
      y -= backBy;
      advance(1.0 / 60);
      touches().touchMoved(1, {160, y});
      if (seen.back() != header_->state()) seen.push_back(header_->state());
    }
    // The pause and a repeated touch at the same y leave the finger without recent speed, so
    // letting go should not fling the list.
    advance(0.3);
    touches().touchMoved(1, {160, y});
    touches().touchEnded(1, {160, y});
    return seen;
  }

  using State = RefreshTableHeaderView::State;
  std::shared_ptr<Window> window_;
  std::shared_ptr<TableView> table_;
  std::shared_ptr<RefreshTableHeaderView> header_;
  ListScreen screen_;
};

TEST_F(RefreshHeaderTest, APullPastTheThresholdReportsOnceAndLoadsUntilTold) {
  EXPECT_EQ(header_->state(), State::Normal);
  // The list moves half as far as the finger beyond its top, so 160 gives 80. As 110 gives 55 and
  // stays Normal in the next test, the threshold lies between those two.
  EXPECT_EQ(pull(160), (std::vector<State>{State::Normal, State::Pulling}));  // 80 points past the top
  EXPECT_EQ(screen_.pulls, 1);
  EXPECT_EQ(header_->state(), State::Loading);
  EXPECT_EQ(header_->statusLabel()->text(), "加载中...");
  // The inset keeps room for the loading row, so the list comes to rest there instead of at offset
  // 0.
  EXPECT_EQ(table_->contentInset().top, RefreshTableHeaderView::kLoadingHeight);
  advance(0.5);
  EXPECT_EQ(header_->state(), State::Loading);
  EXPECT_EQ(table_->contentOffset().y, -RefreshTableHeaderView::kLoadingHeight);  // the loading row shows
  advance(0.6);  // the screen's second is up
  EXPECT_EQ(header_->state(), State::Normal);
  EXPECT_EQ(header_->statusLabel()->text(), "下拉可以刷新");
  EXPECT_EQ(table_->contentInset().top, 0);
  // The inset is already 0 at this point, but the offset gets another second to settle.
  advance(1);
  EXPECT_EQ(table_->contentOffset().y, 0);
  EXPECT_EQ(screen_.pulls, 1);
}

TEST_F(RefreshHeaderTest, NoPullBelowTheThresholdOrWhileLoading) {
  EXPECT_EQ(pull(110), (std::vector<State>{State::Normal}));  // 55 points
  EXPECT_EQ(screen_.pulls, 0);
  advance(1);
  // Past it and back again before letting go.
  EXPECT_EQ(pull(160, 60), (std::vector<State>{State::Normal, State::Pulling, State::Normal}));
  EXPECT_EQ(screen_.pulls, 0);
  advance(1);

  screen_.finishesItself = false;
  pull(160);
  EXPECT_EQ(screen_.pulls, 1);
  advance(1);
  pull(200);  // the delegate says it loads
  EXPECT_EQ(screen_.pulls, 1);
  EXPECT_EQ(header_->state(), State::Loading);
  // Ending the load by hand clears `reloading`, after which the next pull counts again and brings
  // the total to 2.
  screen_.finish();
  EXPECT_EQ(header_->state(), State::Normal);
  advance(1);
  pull(160);
  EXPECT_EQ(screen_.pulls, 2);
}

TEST_F(RefreshHeaderTest, ShowsTheLastUpdateItAsksFor) {
  EXPECT_EQ(header_->lastUpdatedLabel()->text(), "最后更新: " + localText(screen_.updated));
  const auto first = screen_.updated;
  // 90000 seconds are 25 hours, so the local date changes too, which the comparison of the first
  // ten characters (the date) needs.
  advance(90000, 100);  // a day and a bit later
  pull(160);
  advance(1.1);
  EXPECT_GT(screen_.updated, first);
  EXPECT_EQ(header_->lastUpdatedLabel()->text(), "最后更新: " + localText(screen_.updated));
  EXPECT_NE(localText(first).substr(0, 10), localText(screen_.updated).substr(0, 10));
}

TEST_F(RefreshHeaderTest, RendersForReview) {
  const auto folder = testsupport::freshFolder("refresh");
  // The touch is driven directly instead of through pull(), which would let go before the picture
  // of the Pulling state could be taken.
  touches().touchBegan(1, {160, 100});
  for (int i = 1; i <= 12; ++i) {
    advance(1.0 / 60);
    touches().touchMoved(1, {160, 100 + 200.0 * i / 12});
  }
  EXPECT_EQ(header_->state(), State::Pulling);
  window_->layoutIfNeeded();
  const Image pulled = Window::screenImage(2);
  ASSERT_TRUE(pulled.writePng((folder / "pulling.png").string()));
  // The header's own colour shows above the first row.
  EXPECT_EQ(uitest::rgbAt(pulled, 2 * 300, 2 * 40), (uitest::Rgb{30, 33, 39}));
  touches().touchEnded(1, {160, 300});
  // Half of the screen's one-second load has passed, so this picture is taken while it still runs.
  advance(0.5);
  window_->layoutIfNeeded();
  ASSERT_TRUE(Window::screenImage(2).writePng((folder / "loading.png").string()));
  // Lets the load finish and the list settle before TearDown.
  advance(2);
}

}  // namespace
