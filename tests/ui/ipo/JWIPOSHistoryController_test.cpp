// The records screen as a user walks it, against the broker: rows by the
// records' states, the progress bar, withdrawal and deletion, records
// replaced while shown, and pull-to-refresh.

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include "tests/ui/ipo/IpoScreenSupport.h"
#include "tests/ui/support/CellCensus.h"
#include "ui/ipo/JWIPOMetrics.h"
#include "ui/ipo/JWIPOOrderCell.h"
#include "ui/ipo/JWIPOOrderStateView.h"
#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/kit/JWTableViewCell.h"

namespace {

using devbroker::IpoService;
using ipotest::Op;
using uikit::Rect;

// The fixture keeps the screen in screen_ and fills it through the shared store: loadRecords()
// asks the broker, and the table follows whether the records arrive before or after open(). Tests
// reach cells through row() or, when the row may be out of view, visibleRow().
class RecordsScreenTest : public ipotest::IpoScreenTest {
 protected:
  void open(bool container = true) {
    screen_ = std::make_shared<JWIPOSHistoryController>(manager_);
    show(screen_, container);
  }
  void loadRecords() {
    // Waiting for one call more than before, instead of a fixed number, lets a test load the
    // records repeatedly.
    const size_t before = ipo_.callCount(Op::kRecords);
    manager_->requestSubscribedListWithPage(1);
    ASSERT_TRUE(settle(Op::kRecords, before + 1));
  }
  JWIPOOrderCell* row(int r) {
    // The cast gives null for the no-data row, which is another kind of cell. The logout check
    // relies on that.
    return dynamic_cast<JWIPOOrderCell*>(screen_->tableView()->cellForRowAtIndexPath({0, r}));
  }
  // Scrolls row `r` to the top, as far as the list goes, and returns it.
  JWIPOOrderCell* visibleRow(int r) {
    auto* table = screen_->tableView();
    // The furthest the list can scroll, or 0 when the content is shorter than the view. Rows of
    // 177, 177, 177 and 130 make 661; in a view 416 high the limit is 245, so asking for the third
    // row at 354 stops at 245.
    const double most = std::max(0.0, table->contentSize().height - table->bounds().height());
    table->setContentOffset({0, std::min(most, table->rectForRowAtIndexPath({0, r}).y())});
    // Cells for the new offset are laid out here, so the lookup has to come after it.
    window_->layoutIfNeeded();
    return row(r);
  }

  std::shared_ptr<JWIPOSHistoryController> screen_;
};

TEST_F(RecordsScreenTest, NoRecordsShowOneNoDataRow) {
  open();
  EXPECT_EQ(screen_->title(), "认购记录");
  auto* table = screen_->tableView();
  // An empty list still counts one row, the placeholder, so a row count of 1 alone does not tell
  // an empty list from a single record.
  ASSERT_EQ(table->numberOfRowsInSection(0), 1);
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), 44);
  auto* cell = dynamic_cast<JWTableViewCell*>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "暂无相关数据");
  // The refresh view ends at y 0, right above the first row, and therefore comes into sight when
  // the list is pulled down.
  EXPECT_EQ(screen_->refreshView()->frame(), (Rect{0, -200, 320, 200}));
}

TEST_F(RecordsScreenTest, EachRecordShowsItsTextsButtonsAndProgressByState) {
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 1000));
  loadRecords();
  open();
  // Newest first: the new subscription, one whose issue is still open, one allotted, one withdrawn.
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 4);
  struct Case {
    const char* code;
    double height;
    bool cancel, remove, progress;
    int step;
  };
  // Rows with a progress bar are 177 high, the withdrawn one without it 130. The bar of the
  // withdrawn record still holds step 6 although it is hidden, so the step is checked for all
  // four.
  const Case cases[] = {{"02618", 177, true, false, true, 1},
                        {"02160", 177, true, false, true, 1},
                        {"03690", 177, false, false, true, 5},
                        {"09618", 130, false, true, false, 6}};
  for (int r = 0; r < 4; ++r) {
    const Case& c = cases[r];
    auto* cell = visibleRow(r);
    ASSERT_TRUE(cell) << r;
    const auto& order = *cell->order();
    EXPECT_EQ(order.stockCodeStr(), c.code);
    EXPECT_EQ(screen_->tableView()->rectForRowAtIndexPath({0, r}).height(), c.height) << c.code;
    EXPECT_EQ(!cell->cancelButton()->isHidden(), c.cancel) << c.code;
    EXPECT_EQ(!cell->deleteButton()->isHidden(), c.remove) << c.code;
    EXPECT_EQ(!cell->ipoProcessView()->isHidden(), c.progress) << c.code;
    EXPECT_EQ(cell->ipoProcessView()->orderState(), c.step) << c.code;
    EXPECT_EQ(cell->nameLabel()->text(), order.stockName() + " (" + c.code + ")");
    EXPECT_EQ(cell->quantCostLabel()->text(), order.buyCountStr() + "股 (金额" + order.buyAmountStr() + "港币)");
    EXPECT_EQ(cell->stateLabel()->text(), order.stateStr());
    EXPECT_FALSE(order.stateStr().empty());
    // The label names mislead: noticeDateLabel carries the date the record was created, while the
    // notice date itself goes to noticeDateLabel2. The board date appears in two labels, and both
    // must be filled.
    EXPECT_EQ(cell->noticeDateLabel()->text(), order.createdStr());
    EXPECT_EQ(cell->boardDateLabel()->text(), order.boardDateStr());
    EXPECT_EQ(cell->boardDateLabel2()->text(), order.boardDateStr());
    EXPECT_EQ(cell->endDateLabel()->text(), order.endDateStr());
    EXPECT_EQ(cell->noticeDateLabel2()->text(), order.noticeDateStr());
    EXPECT_EQ(cell->noticeTimeLabel()->text(), order.noticeTimeStr());
    EXPECT_EQ(cell->publishDateLabel()->text(), order.publicDateStr());
  }
  EXPECT_EQ(visibleRow(3)->deleteButton()->currentTitle(), "删除");
  EXPECT_EQ(visibleRow(0)->cancelButton()->currentTitle(), "撤回");
  picture("records");
}

TEST_F(RecordsScreenTest, AmountAndQuantityTexts) {
  auto order = std::make_shared<JWIPOOrder>();
  order->setStockName("测试");
  order->setStockCodeStr("01234");
  order->setBuyCount(12000);
  // The amount is in thousandths: 3525250 reads 3525.25, without a thousands separator. The
  // quantity does get one, so 12000 reads 12,000.
  order->setBuyAmount(3525250);
  order->setState(0);
  JWIPOOrderCell cell(manager_);
  cell.setOrder(order);
  EXPECT_EQ(cell.quantCostLabel()->text(), "12,000股 (金额3525.25港币)");
  EXPECT_EQ(cell.nameLabel()->text(), "测试 (01234)");
  // A record the user withdrew whose state the server has not moved yet.
  order->setUserOrderState(JWIPOOrder::kWithdrawnState);
  // The order object is the same, so it has to be set again for the cell to read the changed
  // state. The user's own state wins here over the server's, which is still 0.
  cell.setOrder(order);
  EXPECT_FALSE(cell.deleteButton()->isHidden());
  EXPECT_TRUE(cell.cancelButton()->isHidden());
  EXPECT_TRUE(cell.ipoProcessView()->isHidden());
}

TEST_F(RecordsScreenTest, TheProgressBarColoursTheStepsReached) {
  auto order = std::make_shared<JWIPOOrder>();
  order->setState(30);  // the third step
  auto& store = *JWIPOData::sharedInstance();
  // The record goes straight into the store, with no broker involved, so the step under test is
  // fixed by the state set above.
  auto records = std::make_shared<JWUserIposData>();
  records->setSubscribeOrders({order});
  store.setUserData(records);
  open();
  auto* cell = row(0);
  ASSERT_TRUE(cell);
  auto* bar = cell->ipoProcessView();
  ASSERT_EQ(bar->orderState(), 3);
  const auto shot = picture("progress_step_3");
  const uitest::Rgb reached{23, 87, 161}, pending{112, 120, 139};
  for (int i = 0; i < 4; ++i) {
    // Low in each box, below its caption and days.
    const Rect box = JWIPOOrderStateView::boxRect(i);
    // With three steps reached, boxes 0 to 2 take the reached colour and box 3 stays pending.
    EXPECT_TRUE(uitest::near(uitest::colourAt(shot, *bar, {box.x() + 3, box.maxY() - 2}), i < 3 ? reached : pending, 4))
        << i;
  }
  for (int i = 0; i < 3; ++i) {
    const Rect line = JWIPOOrderStateView::connectorRect(i);
    // Connector i leads from box i to the next, so it is coloured once the box after it is
    // reached: at step 3 that holds for 0 and 1, one fewer than the boxes.
    EXPECT_TRUE(uitest::near(uitest::colourAt(shot, *bar, {line.midX(), line.midY()}), i < 2 ? reached : pending, 4))
        << i;
  }
}

TEST_F(RecordsScreenTest, DeletingAsksNothingAndTheRowGoesOnlyOnSuccess) {
  loadRecords();
  open();
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 3);
  auto* withdrawn = visibleRow(2);
  ASSERT_TRUE(withdrawn && withdrawn->order()->removeable());

  // The failed attempt comes first, because the record must survive it for the second, successful
  // one.
  ipo_.failNext(Op::kDelete, 1);
  tap(*withdrawn->deleteButton());
  EXPECT_FALSE(JWAlertView::currentAlertView());
  ASSERT_TRUE(settle(Op::kDelete, 1));
  advance(0.1);
  EXPECT_EQ(screen_->tableView()->numberOfRowsInSection(0), 3);
  EXPECT_THAT(notices(), ::testing::Contains("删除认购记录失败"));

  ipo_.holdNext(Op::kDelete, 1);
  // The cell is looked up afresh, since the table may have handed the earlier one to another row
  // in the meantime.
  tap(*visibleRow(2)->deleteButton());
  ASSERT_TRUE(ipo_.waitForHeld(1, std::chrono::seconds(5)));
  advance(0.1);
  EXPECT_EQ(screen_->tableView()->numberOfRowsInSection(0), 3) << "still there while the server thinks";
  ipo_.releaseHeld();
  // Releasing the answer does not mean it has been handled. The row goes once the client has dealt
  // with the reply, so the test waits for the client to have nothing under way.
  ASSERT_TRUE(waitFor([&] { return client_->requestsUnderWay() == 0; }));
  advance(0.1);
  EXPECT_EQ(screen_->tableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(screen_->recoredOrders().size(), 2u);
  EXPECT_THAT(notices(), ::testing::Contains("删除认购记录成功"));
  // The table, the screen's own list and the broker must agree on two records; a row removed from
  // the display alone would fail here.
  EXPECT_EQ(ipo_.recordCount(42), 2u);
}

TEST_F(RecordsScreenTest, WithdrawingARecordMarksItAndAsksAgain) {
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 1000));
  loadRecords();
  open();
  tap(*row(0)->cancelButton());
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "撤回认购");
  // Holding the next records reply opens a gap between the withdrawal and the refreshed list.
  // Whatever changes in that gap was done by the client itself, not by new data. The hold has to
  // be in place before the button is tapped.
  ipo_.holdNext(Op::kRecords, 1);
  tapAlertButton(0);
  ASSERT_TRUE(settle(Op::kCancel, 1));
  ASSERT_TRUE(waitFor([&] { return ipo_.heldCount() == 1; }));
  advance(0.1);
  // Marked withdrawn at once, before the records come back.
  ASSERT_TRUE(row(0)->order()->removeable());
  // The row shrinks from 177 to 130 because a withdrawn record shows no progress bar, so marking
  // it must also make the table measure its rows again.
  EXPECT_EQ(screen_->tableView()->rectForRowAtIndexPath({0, 0}).height(), 130);
  EXPECT_FALSE(row(0)->deleteButton()->isHidden());
  EXPECT_THAT(notices(), ::testing::Contains("撤回认购成功"));
  ipo_.releaseHeld();
  // The second records request is the one that follows the withdrawal; the first came from
  // loadRecords().
  ASSERT_TRUE(settle(Op::kRecords, 2));
  advance(0.1);
  EXPECT_TRUE(row(0)->order()->removeable());
}

TEST_F(RecordsScreenTest, RecordsReplacedWhileShownShowAtOnce) {
  loadRecords();
  open();
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 3);
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 500));
  loadRecords();
  EXPECT_EQ(screen_->tableView()->numberOfRowsInSection(0), 4);
  EXPECT_EQ(row(0)->order()->stockCodeStr(), "02618");
  // And gone at logout.
  logout();
  advance(0.1);
  EXPECT_EQ(screen_->tableView()->numberOfRowsInSection(0), 1);
  // One row remains and it is the placeholder, hence null from the cast.
  EXPECT_FALSE(row(0));
}

TEST_F(RecordsScreenTest, RecordsAnsweredAgainAndTheEmptyListReuseTheirRows) {
  loadRecords();
  open();
  uitest::CellCensus records, empty;
  for (int i = 0; i < 6; ++i) {
    loadRecords();
    screen_->tableView()->layoutIfNeeded();
    records.take(*screen_->tableView());
  }
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 3);
  // Six loads of three records would show up to 18 different cell objects if they were made anew;
  // with reuse the same three come back.
  EXPECT_LE(records.distinct(), 3u);
  logout();
  advance(0.1);
  for (int i = 0; i < 10; ++i) {
    screen_->tableView()->reloadData();
    empty.take(*screen_->tableView());
  }
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(empty.distinct(), 1u);  // the one no-data row throughout
}

TEST_F(RecordsScreenTest, PullToRefreshAsksForPageOneASecondLater) {
  loadRecords();
  open();
  const size_t before = ipo_.callCount(Op::kRecords);
  pull(*screen_->tableView());
  ASSERT_TRUE(screen_->reloading());
  // 0.9 and then 0.2 seconds straddle the one-second delay: nothing may be sent at 0.9, and at 1.1
  // the request must have gone out and the reloading flag must be down.
  advance(0.9);
  EXPECT_EQ(ipo_.callCount(Op::kRecords), before);
  advance(0.2);
  EXPECT_FALSE(screen_->reloading());
  ASSERT_TRUE(settle(Op::kRecords, before + 1));
  EXPECT_EQ(http_.received().back().queryPairs.back(), (std::pair<std::string, std::string>{"page", "1"}));
}

TEST_F(RecordsScreenTest, AScreenClosedDuringItsRefreshRunsNothingAfterwards) {
  loadRecords();
  open();
  const size_t before = ipo_.callCount(Op::kRecords);
  pull(*screen_->tableView());
  ASSERT_TRUE(screen_->reloading());
  // A weak pointer watches the screen without keeping it alive. The window's root, nav_ and
  // screen_ are released next, and a pending refresh that held the screen strongly would keep it
  // from expiring.
  std::weak_ptr<JWIPOSHistoryController> gone = screen_;
  window_->setRootViewController(std::make_shared<ipotest::PlainRoot>());
  nav_.reset();
  screen_.reset();
  // Half a second is less than the refresh delay, so the screen is gone before its refresh falls
  // due. The three seconds below then carry the clock well past that moment.
  advance(0.5);
  ASSERT_TRUE(gone.expired());
  advance(3);
  EXPECT_EQ(ipo_.callCount(Op::kRecords), before);
  // Its observations went with it.
  loadRecords();
  // No expectation follows the post: the point is that a notification reaching a destroyed screen
  // would have to show itself here.
  platform::NotificationCenter::defaultCenter().post(kNotifySubscribeHistoryUpdateSuccess);
  advance(0.1);
}

}  // namespace
