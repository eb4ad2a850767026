/*
 * Drives the warrant list without a network: the fixture's requester records what the list asks
 * for, and the tests post the finish notification themselves as the answer. The context handed
 * over with each request ties the two together, since the list takes an answer only for its
 * current request and underlying. Around that loop the tests check the filters sent, the rows and
 * columns shown, the reuse of cells with their observations, and the sideways offset the rows and
 * header share.
 */
#include "ui/quote/JWWarrantsTableView.h"

#include <gtest/gtest.h>

#include "engine/core/JQStock.h"
#include "engine/core/JQWarrantSimple.h"
#include "engine/quote/JQQuoteHandler.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "tests/ui/support/CellCensus.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

struct WarrantRequest {
  std::shared_ptr<JQStock> stock;
  int filter;
  int sort;
  bool asc;
  // Held here so that an earlier request's context stays alive and its address cannot be reused
  // while a test compares it with a later one.
  std::shared_ptr<platform::Object> context;
};

// Puts the list in a key window, so that rows are really laid out, with a requester that only
// records. No answer comes until a test calls answer(), which leaves the tests free to choose its
// order, its underlying and its context.
class WarrantListTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    underlying_ = quoteviewtest::makeStock(700, "00700");
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    list_ = std::make_shared<JWWarrantsTableView>(Rect{0, 70, 320, 346});
    list_->setWarrantRequester([this](const std::shared_ptr<JQStock>& stock, int filter, int sort, bool asc,
                                      std::shared_ptr<platform::Object> context) {
      requests_.push_back({stock, filter, sort, asc, std::move(context)});
    });
    window_->addSubview(list_);
  }
  void TearDown() override {
    // A test may already have released the list to watch what its going away does. Otherwise it
    // goes here, before the window and the base fixture.
    if (list_) list_->removeFromSuperview();
    list_.reset();
    window_.reset();
    EngineUiTest::TearDown();
  }
  // Makes stocks with consecutive IDs from `from`, each pointing at the fixture's underlying:
  // warrants(2, 820) gives IDs 820 and 821 with codes 10000 and 10001. The codes repeat from batch
  // to batch, so only the IDs tell batches apart.
  std::vector<std::shared_ptr<JQStock>> warrants(int count, uint64_t from = 800) {
    std::vector<std::shared_ptr<JQStock>> out;
    for (int i = 0; i < count; ++i) {
      auto w = quoteviewtest::makeStock(from + uint64_t(i), std::to_string(10000 + i), 5);
      w->setUnderlineID(underlying_->ID());
      out.push_back(w);
    }
    return out;
  }
  // Stands in for the quote handler's finished request. The context is the notification's object,
  // and the layout pass afterwards lets a test read rows and observations straight away.
  void answer(const std::shared_ptr<JQStock>& underlying, const std::vector<std::shared_ptr<JQStock>>& stocks,
              const platform::Object* context) {
    platform::List list;
    for (const auto& s : stocks) list.emplace_back(s);
    platform::Dictionary info;
    info.set("Stocks", platform::Value(std::move(list)));
    if (underlying) info.set("Underlying", platform::Value(underlying));
    platform::NotificationCenter::defaultCenter().post(kJQNotifyShortHandlerFinish, context, std::move(info));
    list_->layoutIfNeeded();
  }
  // Needs at least one recorded request, as back() on an empty vector is undefined.
  const platform::Object* lastContext() const { return requests_.back().context.get(); }

  std::vector<WarrantRequest> requests_;
  std::shared_ptr<JQStock> underlying_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<JWWarrantsTableView> list_;
};

}  // namespace

TEST_F(WarrantListTest, AsksForTheUnderlyingsWarrantsAndAgainOnlyWhenAFilterChanges) {
  EXPECT_TRUE(requests_.empty()) << "nothing is asked before there is an underlying";
  list_->setUnderylingStock(underlying_, false);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].stock, underlying_);
  // The month and type filters travel in one number on separate bits: 48 | 15 is 63, and after the
  // changes below 48 | 4 is 52 and 32 | 4 is 36.
  EXPECT_EQ(requests_[0].filter, 48 | 15);
  EXPECT_EQ(requests_[0].sort, 1005);
  EXPECT_FALSE(requests_[0].asc);
  // These repeat the values already in force, as the first request shows.
  list_->setTypeFilterType(15);
  list_->setMonthFilterType(48);
  EXPECT_EQ(requests_.size(), 1u) << "an unchanged filter sends nothing";
  list_->setTypeFilterType(4);
  ASSERT_EQ(requests_.size(), 2u);
  EXPECT_EQ(requests_[1].filter, 48 | 4);
  list_->setMonthFilterType(32);
  ASSERT_EQ(requests_.size(), 3u);
  EXPECT_EQ(requests_[2].filter, 32 | 4);
}

TEST_F(WarrantListTest, AWarrantGivenAsUnderlyingAsksForItsUnderlyingAndTypeSevenIsIgnored) {
  auto sector = quoteviewtest::makeStock(701, "BK9999", 7);
  list_->setUnderylingStock(sector, false);
  EXPECT_TRUE(requests_.empty());
  // The ignored stock is not kept either, so the list is still without an underlying when the
  // warrant comes.
  EXPECT_EQ(list_->underylingStock(), nullptr);
  // The warrant carries only its underlying's ID, 700; the list has to find the stock itself and
  // then ask for that, not for the warrant.
  list_->setUnderylingStock(warrants(1).front(), false);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(requests_[0].stock, underlying_);
  EXPECT_EQ(list_->underylingStock(), underlying_);
}

TEST_F(WarrantListTest, AnswersForOtherUnderlyingsOrEarlierRequestsAreDropped) {
  list_->setUnderylingStock(underlying_, false);
  const auto first = requests_.back().context;
  list_->setTypeFilterType(1);
  const auto current = requests_.back().context;
  ASSERT_NE(first, current);
  auto other = quoteviewtest::makeStock(702, "00005");
  // Each rejected answer is wrong in one respect only: this one has the current context but
  // another underlying, the next the right underlying but the earlier context. The third matches
  // on both and is taken.
  answer(other, warrants(3), current.get());
  EXPECT_TRUE(list_->warrants().empty()) << "another underlying's answer";
  answer(underlying_, warrants(5, 810), first.get());
  EXPECT_TRUE(list_->warrants().empty()) << "the answer to the earlier filter";
  answer(underlying_, warrants(2, 820), current.get());
  EXPECT_EQ(list_->warrants().size(), 2u);
  EXPECT_EQ(list_->numberOfRowsInSection(0), 2);
}

TEST_F(WarrantListTest, AnEmptyAnswerShowsTheNoDataRow) {
  list_->setUnderylingStock(underlying_, false);
  answer(underlying_, {}, lastContext());
  // The row count is 1 although there are no warrants, so code indexing warrants by row must allow
  // for the message row.
  ASSERT_EQ(list_->numberOfRowsInSection(0), 1);
  auto* row = list_->cellForRowAtIndexPath(IndexPath{0, 0});
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->textLabel()->text(), "暂无相关数据");
}

TEST_F(WarrantListTest, AnswersReuseTheRowsAndOnlyRowsOnTheTableObserveTheirWarrants) {
  list_->setUnderylingStock(underlying_, false);
  uitest::CellCensus census;
  const auto first = warrants(30, 800);
  answer(underlying_, first, lastContext());
  std::vector<std::shared_ptr<JQStock>> last;
  // Batches start 100 IDs apart and hold 30, so no two share a warrant: 900 to 929, then 1000 to
  // 1029, up to 4800 to 4829.
  for (uint64_t i = 1; i <= 40; ++i) {
    last = warrants(30, 800 + 100 * i);
    answer(underlying_, last, lastContext());
    census.take(*list_);
  }
  const std::size_t shown = list_->indexPathsForVisibleRows().size();
  ASSERT_GT(shown, 5u);
  // Over 40 answers the table may use no more different cells than fit on screen at once; making
  // new cells for each answer would exceed this.
  EXPECT_LE(census.distinct(), shown);
  for (std::size_t r = 0; r < last.size(); ++r) {
    // A row on screen observes its warrant exactly once; more would mean a reused cell had added
    // an observation without dropping the old one. The first batch was replaced long ago and must
    // have no observers left.
    EXPECT_EQ(last[r]->observationCount("simple"), r < shown ? 1u : 0u) << r;
    EXPECT_EQ(first[r]->observationCount("simple"), 0u) << r;
  }
  // Scrolled down and back: the rows that left let go of their warrants.
  list_->setContentOffset({0, list_->maximumOffset().y});
  list_->layoutIfNeeded();
  EXPECT_EQ(last[0]->observationCount("simple"), 0u);
  EXPECT_EQ(last[29]->observationCount("simple"), 1u);
  list_->setContentOffset({0, 0});
  list_->layoutIfNeeded();
  EXPECT_EQ(last[0]->observationCount("simple"), 1u);
  EXPECT_EQ(last[29]->observationCount("simple"), 0u);
}

TEST_F(WarrantListTest, CompactModeShowsElevenRowsOfThreeColumnsWithinThreeMonths) {
  list_->setUnderylingStock(underlying_, true);
  ASSERT_EQ(requests_.size(), 1u);
  // Compact mode narrows the month bits from 48 to 16 and keeps all the type bits, giving 31.
  EXPECT_EQ(requests_[0].filter, 16 | 15);
  auto all = warrants(30);
  auto simple = std::make_shared<JQWarrantSimple>();
  // Columns come only from a warrant snapshot, so the first warrant needs one for the counts of 3
  // and 8 below.
  simple->setCurrentPrice(1'000);
  simple->setMaturityDate(1.8e9);
  all[0]->setSimple(simple);
  answer(underlying_, all, lastContext());
  // The full answer is kept; the cut to 11 applies only to the filtered list that the rows are
  // counted from.
  EXPECT_EQ(list_->warrants().size(), 30u);
  EXPECT_EQ(list_->filtedWarrants().size(), 11u);
  EXPECT_EQ(list_->numberOfRowsInSection(0), 11);
  EXPECT_EQ(JWWarrantScrollContentView::columnsFor(*all[0], false).size(), 3u);
  EXPECT_EQ(JWWarrantScrollContentView::columnsFor(*all[0], true).size(), 8u);
  auto* row = dynamic_cast<JWWarrantScrollCell*>(list_->cellForRowAtIndexPath(IndexPath{0, 0}));
  ASSERT_NE(row, nullptr);
  EXPECT_FALSE(row->scrollView()->isScrollEnabled());
}

TEST_F(WarrantListTest, ColumnTextsAndTheirThresholds) {
  auto w = warrants(1).front();
  EXPECT_TRUE(JWWarrantScrollContentView::columnsFor(*w, true).empty()) << "no warrant snapshot: name and code only";
  // A plain stock snapshot is not enough: the columns need the warrant kind.
  w->setSimple(std::make_shared<JQStockSimple>());
  EXPECT_TRUE(JWWarrantScrollContentView::columnsFor(*w, true).empty());
  auto simple = std::make_shared<JQWarrantSimple>();
  simple->setCurrentPrice(1'000'001);
  simple->setVolume(2'500'000);
  simple->setPriceStrike(1'000'000);
  // Ratios are in thousandths of a percent: 12,345 is 12.345% and shows as 12.35%, and -2,500
  // shows as -2.50%.
  simple->setStreetRatio(12'345);
  simple->setPremium(-2'500);
  simple->setPriceRecovery(1'500);
  w->setSimple(simple);
  const auto columns = JWWarrantScrollContentView::columnsFor(*w, true);
  ASSERT_EQ(columns.size(), 8u);
  EXPECT_EQ(columns[0].text, "1000.0");   // above 1,000,000 thousandths: one decimal
  EXPECT_EQ(columns[1].text, "2.5M");
  EXPECT_EQ(columns[3].text, "");         // no maturity known
  EXPECT_EQ(columns[4].text, "1000.000");  // exactly 1,000,000: three
  EXPECT_EQ(columns[5].text, "12.35%");
  EXPECT_EQ(columns[6].text, "-2.50%");
  EXPECT_EQ(columns[7].text, "1.500");
}

TEST_F(WarrantListTest, SidewaysScrollingMovesEveryRowAndTheHeaderTogether) {
  list_->setUnderylingStock(underlying_, false);
  answer(underlying_, warrants(6), lastContext());
  list_->layoutIfNeeded();
  auto* first = dynamic_cast<JWWarrantScrollCell*>(list_->cellForRowAtIndexPath(IndexPath{0, 0}));
  ASSERT_NE(first, nullptr);
  first->scrollView()->setContentOffset({130, 0});  // a drag on one row's band
  for (const auto& path : list_->indexPathsForVisibleRows()) {
    auto* row = dynamic_cast<JWWarrantScrollCell*>(list_->cellForRowAtIndexPath(path));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->contentOffSetX(), 130) << path.row;
    // Both the offset a row reports and its band's real position are checked, since the two can
    // differ, as the bounce below shows.
    EXPECT_EQ(row->scrollView()->contentOffset().x, 130) << path.row;
  }
  ASSERT_NE(list_->headerCell(), nullptr);
  EXPECT_EQ(list_->headerCell()->contentOffSetX(), 130);
  // This cell was never in the table, so its starting position can only come from the offset the
  // cells share.
  JWWarrantScrollCell later;
  EXPECT_EQ(later.scrollView()->contentOffset().x, 130) << "a row made later starts there";

  first->scrollView()->setContentOffset({400, 0});  // bouncing past the end
  EXPECT_EQ(first->contentOffSetX(), 325);          // held at the band's end
  // The header follows the raw 400, so it bounces along with the row, while the reported offset
  // stops at 325.
  EXPECT_EQ(list_->headerCell()->scrollView()->contentOffset().x, 400);

  list_->removeFromSuperview();
  // Dropping the last reference destroys the list. The shared offset must go back to 0 even though
  // the cell `later` is still alive, or the next list would open already scrolled.
  list_.reset();
  EXPECT_EQ(JWWarrantScrollCell::sharedLastOffset(), 0) << "the list going away resets the shared offset";
}
