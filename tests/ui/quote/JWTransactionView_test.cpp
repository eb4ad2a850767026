#include "ui/quote/JWTransactionView.h"

#include <gtest/gtest.h>

#include <QImage>

#include "engine/core/JQStock.h"
#include "engine/core/JQTicker.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "tests/ui/support/CellCensus.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;

namespace {

constexpr uint32_t kMorningTime = 1'700'012'400;  // 09:40 in Hong Kong

std::shared_ptr<JQTicker> tickAt(uint32_t n, int8_t flag) {
  auto t = std::make_shared<JQTicker>();
  t->setKey(n + 1);
  t->setTime(kMorningTime + 7 * n);
  t->setPrice(380'000 + 200 * (n % 5));
  t->setChange(static_cast<int>(200 * (n % 5)) - 400);
  t->setVolume(1000 * (n + 1));
  t->setFlag(flag);
  return t;
}

JQStock::Tickers ticks(uint32_t from, uint32_t count) {
  JQStock::Tickers out;
  for (uint32_t i = 0; i < count; ++i) out.push_back(tickAt(from + i, static_cast<int8_t>(int(i % 3) - 1)));
  return out;
}

class TransactionViewTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    panel_ = std::make_shared<JWTransactionView>(Rect{0, 100, 130, 150});
    panel_->setOlderTicksRequester([this](const std::shared_ptr<JQStock>& s) { asked_.push_back(s); });
    window_->addSubview(panel_);
    stock_ = makeStock(1, "00001", 1, 380'400);
    stock_->setTickers(JQStock::Tickers{});
    counted_ = panel_->observeTickerCount([this](int n) { counts_.push_back(n); });
  }
  void TearDown() override {
    counted_.reset();
    panel_->removeFromSuperview();
    panel_.reset();
    setRisesGreen(false);
    EngineUiTest::TearDown();
  }
  // A pushed tickAt: appended in place, reported once.
  void push(uint32_t from, uint32_t count) {
    stock_->willChangeValueForKey("tickers");
    for (auto& t : ticks(from, count)) stock_->tickers()->push_back(std::move(t));
    stock_->didChangeValueForKey("tickers");
  }
  // A page of older ticks: the list replaced with the page in front.
  void prependPage(uint32_t from, uint32_t count) {
    JQStock::Tickers list = ticks(from, count);
    list.insert(list.end(), stock_->tickers()->begin(), stock_->tickers()->end());
    stock_->setTickers(std::move(list));
  }
  double offset() const { return panel_->tableView()->contentOffset().y; }
  double bottom() const { return panel_->tableView()->contentSize().height - 150; }

  std::shared_ptr<Window> window_;
  std::shared_ptr<JWTransactionView> panel_;
  std::shared_ptr<JQStock> stock_;
  std::vector<std::shared_ptr<JQStock>> asked_;
  std::vector<int> counts_;
  platform::ObserverToken counted_;
};

TEST_F(TransactionViewTest, ObservingTheStockSubscribesItsTicksAndCountsThem) {
  EXPECT_EQ(panel_->backgroundColor(), quotestyle::transaction::kBackground);
  EXPECT_EQ(panel_->tableView()->frame(), (Rect{0, 0, 130, 150}));
  push(0, 3);
  panel_->setStock(stock_);
  EXPECT_EQ(stock_->observationCount("tickers"), 1u);
  EXPECT_EQ(panel_->tickerCount(), 3);
  push(3, 2);
  EXPECT_EQ(panel_->tickerCount(), 5);
  EXPECT_EQ(counts_, (std::vector<int>{3, 5}));
  // A short list is not scrolled at all.
  EXPECT_EQ(offset(), 0);
  // The same stock again changes nothing; none ends the subscription.
  panel_->setStock(stock_);
  EXPECT_EQ(stock_->observationCount("tickers"), 1u);
  panel_->setStock(nullptr);
  EXPECT_EQ(stock_->observationCount("tickers"), 0u);
}

TEST_F(TransactionViewTest, PushedTicksReuseTheRowsCells) {
  panel_->setStock(stock_);
  push(0, 20);
  advance(0.5);
  uitest::CellCensus census;
  census.take(*panel_->tableView());
  const std::size_t shown = panel_->tableView()->indexPathsForVisibleRows().size();
  ASSERT_GE(shown, 7u);  // 150 points of 22-point rows
  for (uint32_t n = 20; n < 320; ++n) {
    push(n, 1);  // every push reloads the table and scrolls to the newest tick
    advance(0.4);
    census.take(*panel_->tableView());
  }
  // The same few cells take every new tick; none is made per push.
  EXPECT_LE(census.distinct(), 3 * shown);
  EXPECT_LE(census.alive(), shown + panel_->tableView()->reuseLimit());
  EXPECT_EQ(panel_->tableView()->numberOfRowsInSection(0), 320);
}

TEST_F(TransactionViewTest, KeepsTheNewestTickInViewExceptAtWholePages) {
  panel_->setStock(stock_);
  push(0, 4);
  EXPECT_EQ(offset(), 0);
  // The first change that fills the list jumps to the bottom at once.
  push(4, 6);
  EXPECT_EQ(offset(), bottom());
  EXPECT_EQ(offset(), 10 * 22 - 150);
  // Later ticks scroll there with animation.
  push(10, 2);
  EXPECT_LT(offset(), bottom());
  advance(1);
  EXPECT_EQ(offset(), bottom());
  // A tickAt that makes the list exactly 100 long does not scroll.
  push(12, 87);
  advance(1);
  EXPECT_EQ(offset(), bottom());
  const double before = offset();
  push(99, 1);
  advance(1);
  EXPECT_EQ(panel_->tickerCount(), 100);
  EXPECT_EQ(offset(), before);
  EXPECT_LT(offset(), bottom());
}

TEST_F(TransactionViewTest, APageOfOlderTicksLeavesTheOffsetAlone) {
  panel_->setStock(stock_);
  push(200, 100);
  panel_->tableView()->setContentOffset({0, 0});
  prependPage(100, 100);
  advance(1);
  EXPECT_EQ(panel_->tickerCount(), 200);
  EXPECT_EQ(offset(), 0);
  EXPECT_EQ(panel_->ticks().front()->key(), 101u);
  // After a page in front of an uneven list, the list is not a whole page: it scrolls.
  push(300, 1);
  advance(1);
  EXPECT_EQ(offset(), bottom());
}

TEST_F(TransactionViewTest, EveryScrollPastTheTopAsksForOlderTicks) {
  panel_->setStock(stock_);
  push(0, 20);
  TableView& table = *panel_->tableView();
  table.setContentOffset({0, 10});
  table.setContentOffset({0, 0});
  EXPECT_TRUE(asked_.empty());
  for (double y : {-5.0, -12.0, -30.0}) table.setContentOffset({0, y});
  ASSERT_EQ(asked_.size(), 3u);  // the quote handler merges them into one request
  EXPECT_EQ(asked_[0], stock_);
  // Without a stock there is nothing to ask for.
  panel_->setStock(nullptr);
  table.setContentOffset({0, -40});
  EXPECT_EQ(asked_.size(), 3u);
}

TEST_F(TransactionViewTest, RowsShowTimePriceVolumeAndDirection) {
  panel_->setStock(stock_);
  push(0, 6);
  TableView& table = *panel_->tableView();
  EXPECT_EQ(table.numberOfRowsInSection(0), 6);
  EXPECT_EQ(table.rectForRowAtIndexPath({0, 1}).height(), 22);
  auto* cell = dynamic_cast<JWTransactionCell*>(table.cellForRowAtIndexPath({0, 2}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->reuseIdentifier(), "TickerCell");
  EXPECT_EQ(cell->ticker(), stock_->tickers()->at(2));
  // A row past the ticks is an empty plain cell.
  auto empty = panel_->cellForRowAtIndexPath(table, {0, 6});
  EXPECT_EQ(dynamic_cast<JWTransactionCell*>(empty.get()), nullptr);

  const Image image = panel_->snapshotImage(2, true);
  ASSERT_TRUE(image.writePng((reviewFolder("transactions") / "ticks.png").string()));
  // Row 0 falls (flag -1): its volume is in the fall colour; row 2 rises.
  const auto inked = [&](int row, const Color& colour) {
    int n = 0;
    for (int x = 2 * 72; x < 2 * 107; ++x)
      for (int y = 2 * (22 * row + 3); y < 2 * (22 * row + 20); ++y)
        n += uitest::near(rgbAt(image, x, y), rgbOf(colour), 30);
    return n;
  };
  EXPECT_GT(inked(0, JWPhoneTheme::colorForValue(-1)), 10);
  EXPECT_EQ(inked(0, JWPhoneTheme::colorForValue(1)), 0);
  EXPECT_GT(inked(2, JWPhoneTheme::colorForValue(1)), 10);
}

// A pushed tick scrolls the list to it: every frame of the scroll redraws a
// part of the list and nothing else of the screen around it, and the picture
// kept is the whole redraw's.
TEST_F(TransactionViewTest, TheScrollToAPushedTickRedrawsOnlyTheList) {
  auto beside = std::make_shared<View>(Rect{130, 0, 190, 480});
  beside->setBackgroundColor(Color::rgb(60, 20, 20));
  window_->addSubview(beside);
  panel_->setStock(stock_);
  push(0, 20);
  ScreenCompositor compositor(2);
  advance(1.0);
  compositor.update();
  const Rect list = panel_->convertRectToView(panel_->tableView()->frame(), nullptr).insetBy(-1, -1);
  push(20, 1);
  int frames = 0;
  for (int i = 0; i < 90; ++i) {
    advance(1.0 / 60);
    for (const Rect& part : compositor.update()) {
      ++frames;
      EXPECT_EQ(list.unionWith(part), list)
          << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
    }
  }
  EXPECT_EQ(offset(), bottom());
  EXPECT_GT(frames, 5);
  EXPECT_EQ(compositor.frame(), *Window::screenImage(2).qimage());
}

}  // namespace
