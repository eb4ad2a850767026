// Today's orders: rows and filter, the newest order first however the
// day's list came, a US market order's price, opening and closing rows, the
// buttons by order state, and every row action as a user makes it, on the
// order the row showed when its button was touched.

#include "ui/trade/JWOrderController.h"

#include <gtest/gtest.h>

#include "engine/trade/JQTradeNotifications.h"
#include "tests/ui/support/CellCensus.h"
#include "tests/ui/trade/OrdersTestSupport.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrdersMetrics.h"

namespace orderstest {
namespace {

// Shows one today's orders screen at a time and addresses its rows by number in the single section
// 0.
class TodayOrdersTest : public OrdersTest {
 protected:
  // Both screens are held as the base type, so row() and the tap helpers work for either market.
  // Calling it again replaces the screen under test.
  void open(bool us = false) {
    screen_ = us ? std::make_shared<JWUOrderController>(JWSubAccountViewController::FromStoryboard{})
                 : std::make_shared<JWOrderController>(JWSubAccountViewController::FromStoryboard{});
    screen_->setManagers(managers());
    show(screen_);
  }
  // Gives null when the cell is of another kind, such as the no-data row.
  JWOrderCell* row(int r) { return dynamic_cast<JWOrderCell*>(screen_->tableView()->cellForRowAtIndexPath({0, r})); }
  // Touches 10 points below the row's top. An open row is taller and has its buttons in the added
  // part, so the tap toggles the row instead of pressing one.
  void tapRow(int r) {
    auto* table = screen_->tableView();
    const uikit::Rect rect = table->rectForRowAtIndexPath({0, r});
    tapAt(*table, {rect.midX(), rect.y() + 10});
  }
  double rowHeight(int r) { return screen_->tableView()->rectForRowAtIndexPath({0, r}).height(); }

  std::shared_ptr<JWOrderController> screen_;
};

TEST_F(TodayOrdersTest, NoOrdersShowOneNoDataRowAndTheFilterKeepsOnlyFills) {
  open();
  auto* table = screen_->tableView();
  EXPECT_EQ(screen_->titleLabel()->text(), "港股今日委托");
  ASSERT_EQ(table->numberOfRowsInSection(0), 1);
  EXPECT_EQ(rowHeight(0), 44);
  auto* empty = dynamic_cast<JWTableViewCell*>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->textLabel()->text(), "暂无相关数据");
  // The no-data row cannot be opened; -1 stands for no open row.
  tapRow(0);
  EXPECT_EQ(screen_->orderSelectedRow(), -1);

  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{hkOrder("1", 0, 1000, 0),
                                                                      hkOrder("2", 1, 1000, 400),
                                                                      hkOrder("3", 0, 2000, 0)});
  ASSERT_EQ(table->numberOfRowsInSection(0), 3);
  EXPECT_EQ(row(1)->order()->orderID(), "2") << "orders of one time keep the engine's order";
  screen_->filterOrdersWithType(1);
  ASSERT_EQ(screen_->todayOrders().size(), 1u);
  EXPECT_EQ(screen_->todayOrders()[0]->orderID(), "2");
  // The only order left has no fill, so the kept filter hides it and the no-data row takes its
  // place.
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{hkOrder("1", 0, 1000, 0)});
  EXPECT_EQ(screen_->type(), 1) << "a change filters with the kept filter";
  EXPECT_EQ(table->numberOfRowsInSection(0), 1);
  EXPECT_TRUE(dynamic_cast<JWTableViewCell*>(table->cellForRowAtIndexPath({0, 0})));
  // The hidden order returns without a new list, since the filter works from the account's full
  // orders and not from those last shown.
  screen_->filterOrdersWithType(0);
  EXPECT_EQ(screen_->todayOrders().size(), 1u);
}

TEST_F(TodayOrdersTest, TheNewestOrderComesFirstWhicheverWayTheDaysListCame) {
  // The day's download keeps the server's order and a push sorts the newest
  // first: the rows read the same either way, in both markets and filters.
  const auto placed = [](std::shared_ptr<JQOrder> o, double minute) {
    // Dates count in seconds, so each minute adds 60 and gives the orders distinct times to sort
    // by.
    o->setCreatedDate(1'780'000'000 + 60 * minute);
    return o;
  };
  for (const bool us : {false, true}) {
    const auto make = [&](const std::string& id, double minute, int64_t filled) {
      // The two helpers return different order types, so both are cast to the base type that the
      // conditional expression needs.
      return placed(us ? std::static_pointer_cast<JQOrder>(usOrder(id, 2, 100, filled))
                       : std::static_pointer_cast<JQOrder>(hkOrder(id, 1, 100, filled)),
                    minute);
    };
    // 9:31 has no fill while the other two have 100 and 40, so the filter test below must drop the
    // middle order and keep the rest in sequence.
    std::vector<std::shared_ptr<JQOrder>> oldestFirst{make("9:30", 0, 100), make("9:31", 1, 0), make("9:32", 2, 40)};
    auto account = us ? user_->usAccount() : std::static_pointer_cast<JQSubAccount>(user_->hkAccount());
    account->setOrders(oldestFirst);
    open(us);
    // Reads the ids from the cells themselves, so it checks what the table displays and not just
    // the controller's list.
    const auto shown = [&] {
      std::vector<std::string> ids;
      for (int r = 0; r < screen_->tableView()->numberOfRowsInSection(0); ++r)
        ids.push_back(row(r)->order()->orderID());
      return ids;
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"9:32", "9:31", "9:30"})) << us;
    // The same orders back to front, already newest first: sorting must leave them so and not
    // simply reverse what it is given.
    account->setOrders(std::vector<std::shared_ptr<JQOrder>>(oldestFirst.rbegin(), oldestFirst.rend()));
    EXPECT_EQ(shown(), (std::vector<std::string>{"9:32", "9:31", "9:30"})) << us;
    screen_->filterOrdersWithType(1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"9:32", "9:30"})) << us;
    // With the filter still on, the sort must hold for the filtered rows too.
    account->setOrders(oldestFirst);
    EXPECT_EQ(shown(), (std::vector<std::string>{"9:32", "9:30"})) << us;
  }
}

TEST_F(TodayOrdersTest, AUSMarketOrderShowsMarketInPlaceOfAPrice) {
  auto market = usOrder("1", 2, 100, 100);
  // The type alone decides the text here: both prices are zero, and the row must not print that
  // zero.
  market->setType(JQUOrderType::Market);
  market->setPrice(JQFiveZero());
  market->setOldPrice(JQFiveZero());
  auto limit = usOrder("2", 2, 100, 0);
  user_->usAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{market, limit});
  open(true);
  ASSERT_EQ(row(0)->order(), market);
  EXPECT_EQ(row(0)->priceLabel()->text(), "市价");
  // US prices drop their trailing zeros, unlike the Hong Kong row below.
  EXPECT_EQ(row(1)->priceLabel()->text(), "190.5");
  // A Hong Kong row keeps its three decimals.
  JWOrderCell hk;
  hk.setOrder(hkOrder("3", 0, 100, 0));
  EXPECT_EQ(hk.priceLabel()->text(), "350.000");
}

// A Hong Kong auction order has no price: its row names it as its details
// and its confirmation do, never "0.000"; an auction limit order keeps its price.
TEST_F(TodayOrdersTest, AHongKongAuctionOrderShowsAuctionInPlaceOfAPrice) {
  auto auction = hkOrder("1", 5, 2'000, 0);
  auction->setOrderType(JQHOrderType::Auction);
  auction->setPrice(JQFiveZero());
  auction->setOldPrice(JQFiveZero());
  auto auctionLimit = hkOrder("2", 5, 2'000, 0);
  auctionLimit->setOrderType(JQHOrderType::AuctionLimit);
  // A minute earlier than the auction order, so it takes the second row.
  auctionLimit->setCreatedDate(1'780'000'000 - 60);
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{auction, auctionLimit});
  open();
  ASSERT_EQ(row(0)->order(), auction);
  EXPECT_EQ(row(0)->priceLabel()->text(), "竞价");
  ASSERT_EQ(row(1)->order(), auctionLimit);
  EXPECT_EQ(row(1)->priceLabel()->text(), "350.000");
  // The row reused for another order shows that order's price again.
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{auctionLimit});
  EXPECT_EQ(row(0)->priceLabel()->text(), "350.000");
}

TEST_F(TodayOrdersTest, OrderUpdatesReuseTheRowsAndTheNoDataRow) {
  open();
  auto* table = screen_->tableView();
  // Counts the different cells seen over all rounds, so rows that are created anew on each update
  // would show up as a growing number.
  uitest::CellCensus census;
  for (int i = 0; i < 60; ++i) {
    // The day's orders come and go: an empty list, then three orders.
    if (i % 2) {
      user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{
          // The first quantity changes with each round, so the reused row has new content to show.
          hkOrder("1", 0, 1000 + i, 0), hkOrder("2", 1, 1000, 400), hkOrder("3", 0, 2000, 0)});
    } else {
      user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{});
    }
    // The census looks at the cells in the table, so the reload has to be laid out first.
    table->layoutIfNeeded();
    census.take(*table);
  }
  EXPECT_LE(census.distinct(), 4u);  // three order rows and the no-data row
  // The cells once seen are all still there: none was thrown away while the list was empty.
  EXPECT_EQ(census.alive(), census.distinct());
}

TEST_F(TodayOrdersTest, TapsOpenAndCloseRowsAndAnyChangeOfTheOrdersClosesThem) {
  user_->hkAccount()->setOrders(
      std::vector<std::shared_ptr<JQOrder>>{hkOrder("1", 0, 1000, 0), hkOrder("2", 0, 1000, 0)});
  open();
  tapRow(0);
  EXPECT_EQ(screen_->orderSelectedRow(), 0);
  EXPECT_EQ(rowHeight(0), 90);
  ASSERT_TRUE(row(0)->showControls());
  EXPECT_FALSE(row(0)->cancelButton()->isHidden());
  picture("open_row");
  // At most one row is open. Opening the second closes the first, which drops from 90 points back
  // to 44.
  tapRow(1);
  EXPECT_EQ(screen_->orderSelectedRow(), 1);
  EXPECT_EQ(rowHeight(0), 44);
  EXPECT_FALSE(row(0)->showControls());
  // A second tap on the open row closes it.
  tapRow(1);
  EXPECT_EQ(screen_->orderSelectedRow(), -1);
  EXPECT_EQ(rowHeight(1), 44);
  // Below the rows.
  tapRow(0);
  // One row of 90 points and one of 44 end at 134, so y = 300 touches the empty part of the table,
  // which closes the open row as well.
  tapAt(*screen_->tableView(), {100, 300});
  EXPECT_EQ(screen_->orderSelectedRow(), -1);
  tapRow(0);
  for (const char* name : {kJQNotifyOrderTodayResponsed, kJQNotifyOrderEditResponse}) {
    // A tap toggles, so this opens row 1 only if it is closed: the first time row 0 is open, the
    // second time the last notification has closed everything.
    tapRow(1);
    ASSERT_EQ(screen_->orderSelectedRow(), 1);
    platform::NotificationCenter::defaultCenter().post(name);
    EXPECT_EQ(screen_->orderSelectedRow(), -1) << name;
  }
  tapRow(1);
  // The list is changed in place here instead of being replaced, and the screen has to react in
  // the same way.
  user_->hkAccount()->editOrders([](JQSubAccount::Orders& orders) {
    orders.push_back(hkOrder("3", 0, 10, 0));
    return true;
  });
  EXPECT_EQ(screen_->orderSelectedRow(), -1);
  EXPECT_EQ(screen_->tableView()->numberOfRowsInSection(0), 3);
}

TEST_F(TodayOrdersTest, ButtonsFollowTheOrderState) {
  struct Case {
    int status;
    int64_t filled;
    bool enabled;
    bool edit;
    const char* cancelTitle;
    bool cancel;
    const char* activeTitle;
  };
  // Each case gives the status, the filled part of 1000, whether the order is enabled, and then
  // what the buttons must show. Status 1 with 400 filled can still be edited and withdrawn, but
  // with all 1000 filled it offers only a deletion that is switched off. A fill blocks deletion
  // for status 2 as well: allowed at 0, refused at 300. Only the disabled order, status 5, offers
  // 生效.
  const Case cases[] = {
      {-1, 0, true, false, "删除", true, "失效"},  {0, 0, true, true, "撤单", true, "失效"},
      {1, 400, true, true, "撤单", true, "失效"},  {1, 1000, true, false, "删除", false, "失效"},
      {2, 0, true, false, "删除", true, "失效"},   {2, 300, true, false, "删除", false, "失效"},
      {3, 0, true, false, "删除", true, "失效"},   {4, 0, true, false, "删除", true, "失效"},
      {5, 0, false, true, "撤单", true, "生效"},
  };
  for (const Case& c : cases) {
    auto order = hkOrder("7", c.status, 1000, c.filled);
    order->setEnabled(c.enabled);
    JWOrderCell cell;
    cell.setOrder(order);
    EXPECT_EQ(cell.editButton()->isEnabled(), c.edit) << c.status << "/" << c.filled;
    // The activation button is enabled in exactly the cases where editing is.
    EXPECT_EQ(cell.activeButton()->isEnabled(), c.edit) << c.status;
    EXPECT_EQ(cell.cancelButton()->currentTitle(), c.cancelTitle) << c.status << "/" << c.filled;
    EXPECT_EQ(cell.cancelButton()->isEnabled(), c.cancel) << c.status << "/" << c.filled;
    EXPECT_EQ(cell.activeButton()->titleForState(uikit::ControlStateNormal), c.activeTitle) << c.status;
  }
  auto failed = hkOrder("8", 4, 1000, 0);
  JWOrderCell cell;
  cell.setOrder(failed);
  EXPECT_EQ(cell.statusLabel()->textColor(), jworders::failedColor());
}

TEST_F(TodayOrdersTest, CancelOrDeleteIsDecidedByTheStatusWhenSent) {
  auto submitting = hkOrder("1", -1, 1000, 0);
  auto cancelled = hkOrder("2", 2, 1000, 0);
  auto live = hkOrder("3", 0, 1000, 0, 2);
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{submitting, cancelled, live});
  open();
  setFirmOrder(true);

  tapRow(0);
  // The button of a status -1 order is titled as a deletion, yet the alert and the action sent are
  // a withdrawal: the title is not what decides.
  ASSERT_EQ(row(0)->cancelButton()->currentTitle(), "删除");
  tap(*row(0)->cancelButton());
  EXPECT_EQ(alertTitle(), "确认操作: 撤销订单");
  // Button 1 confirms and button 0 backs out. Only a confirmed action reaches the recorded
  // settings.
  tapAlertButton(1);
  ASSERT_EQ(hk_->settings.size(), 1u);
  EXPECT_EQ(hk_->settings[0].order, submitting);
  EXPECT_EQ(hk_->settings[0].action, JQOrderSettingActionCancel);

  tapRow(1);
  tap(*row(1)->cancelButton());
  EXPECT_EQ(alertTitle(), "确认操作: 删除订单");
  tapAlertButton(0);  // 取消
  EXPECT_EQ(hk_->settings.size(), 1u) << "取消 sends nothing";
  // Backing out left the row open, so its button can be pressed again without tapping the row.
  tap(*row(1)->cancelButton());
  tapAlertButton(1);
  ASSERT_EQ(hk_->settings.size(), 2u);
  EXPECT_EQ(hk_->settings[1].action, JQOrderSettingActionDelete);

  // The order was cancelled while the alert was up: the deletion goes out.
  tapRow(2);
  tap(*row(2)->cancelButton());
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "确认操作: 撤销订单");
  EXPECT_EQ(alert->buttons()[1]->currentTitle(), "确定");
  // The alert still speaks of withdrawing, but the status is read again on confirming. With status
  // 2 the action becomes a deletion.
  live->setStatus(2);
  tapAlertButton(1);
  ASSERT_EQ(hk_->settings.size(), 3u);
  EXPECT_EQ(hk_->settings[2].action, JQOrderSettingActionDelete);

  // Without confirmations the action goes out at once, still behind the password.
  setFirmOrder(false);
  // Without a stored password the action has to wait, even though no alert asks for confirmation.
  user_->setOrderPassword(std::nullopt);
  tapRow(0);
  tap(*row(0)->cancelButton());
  EXPECT_EQ(alertTitle(), "(none)");
  EXPECT_EQ(hk_->settings.size(), 3u) << "nothing before the trade password";
  // Result code 0 releases the waiting action, and it goes out for the order whose button was
  // pressed earlier.
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderPasswordResponse, nullptr,
                                                     platform::Dictionary{{kJQResponseResultCode, 0}});
  ASSERT_EQ(hk_->settings.size(), 4u);
  EXPECT_EQ(hk_->settings[3].order, submitting);
  EXPECT_EQ(hk_->settings[3].action, JQOrderSettingActionCancel);
}

TEST_F(TodayOrdersTest, ARowActionActsOnTheOrderTappedWhenTheListReloadsMeanwhile) {
  auto first = hkOrder("1", 0, 1000, 0);
  auto other = hkOrder("2", 0, 500, 0);
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{first});
  open();
  setFirmOrder(true);
  tapRow(0);
  tap(*row(0)->activeButton());
  EXPECT_EQ(alertTitle(), "操作确认: 失效订单");
  // A push puts another order where the tapped one was.
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{other, first});
  ASSERT_EQ(row(0)->order(), other);
  tapAlertButton(1);
  ASSERT_EQ(hk_->settings.size(), 1u);
  EXPECT_EQ(hk_->settings[0].order, first);
  EXPECT_EQ(hk_->settings[0].action, JQOrderSettingActionDisable);

  // The new list moved this order to row 1 and closed the open row. Now that it is disabled, the
  // same button offers to enable it.
  first->setEnabled(false);
  tapRow(1);
  tap(*row(1)->activeButton());
  EXPECT_EQ(alertTitle(), "操作确认: 生效订单");
  tapAlertButton(1);
  ASSERT_EQ(hk_->settings.size(), 2u);
  EXPECT_EQ(hk_->settings[1].action, JQOrderSettingActionEnable);
}

TEST_F(TodayOrdersTest, ModifyHandsALockedCopyAndLeavesTheEnginesOrderAlone) {
  auto order = hkOrder("1", 1, 1000, 200);
  // Prices count in hundred-thousandths: 351'00000 is 351. The order now holds 351 and 800, while
  // the price and quantity it was placed with are 350 and 1000.
  order->setPrice(JQFiveZero(351'00000));  // the ticket's last edit, not the order's
  order->setQuantity(800);
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{order});
  open();
  tapRow(0);
  tap(*row(0)->editButton());
  EXPECT_EQ(alertTitle(), "(none)") << "no password or confirmation for a modification";
  ASSERT_EQ(requested_.size(), 1u);
  auto copy = std::dynamic_pointer_cast<JQHOrder>(requested_[0]);
  ASSERT_TRUE(copy);
  // The ticket edits what it is given, so it must get an object of its own and not the one held in
  // the account's list.
  EXPECT_NE(copy, order);
  EXPECT_EQ(copy->orderID(), "1");
  // The copy starts from the placed values, 350 and 1000, and not from the unsent edit.
  EXPECT_EQ(copy->price(), JQFiveZero(350'00000));
  EXPECT_EQ(copy->quantity(), 1000);
  // A modification may change neither the stock nor the direction, so both are locked, on the copy
  // alone.
  EXPECT_TRUE(copy->codeLock() && copy->directionLock());
  EXPECT_EQ(order->price(), JQFiveZero(351'00000));
  EXPECT_EQ(order->quantity(), 800);
  EXPECT_FALSE(order->codeLock() || order->directionLock());
}

TEST_F(TodayOrdersTest, QuantitiesSwitchToTheCompactFormAt999999) {
  JWOrderCell cell;
  cell.setOrder(hkOrder("1", 0, 999'998, 0));
  EXPECT_EQ(cell.quantityLabel()->text(), "999,998");
  cell.setOrder(hkOrder("2", 0, 999'999, 0));
  // Only the unit letter is checked, so the exact digits and rounding of the compact form are left
  // open.
  EXPECT_NE(cell.quantityLabel()->text().find_first_of("KMB"), std::string::npos) << cell.quantityLabel()->text();
}

TEST_F(TodayOrdersTest, TheQuoteButtonNeedsANavigationController) {
  user_->hkAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{hkOrder("1", 0, 1000, 0)});
  open();
  tapRow(0);
  tap(*row(0)->priceButton());
  EXPECT_EQ(nav_->viewControllers().size(), 1u) << "the side panel has no navigation controller";
  screen_->setNavController(nav_);
  // Refreshing the list closes the row left open above; without it the next tap would close the
  // row instead of opening it, and hide the quote button.
  screen_->filterOrdersWithType(0);
  tapRow(0);
  tap(*row(0)->priceButton());
  // Gives the push time to finish before the stack is counted.
  advance(0.6);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
}

TEST_F(TodayOrdersTest, USRowsCancelOnlyWorkingOrders) {
  // For US orders status 2 is working, 3 cancelled and 4 failed. The numbers differ from Hong
  // Kong's, where 2 is the cancelled state.
  auto working = usOrder("1", 2, 100, 0);
  auto cancelled = usOrder("2", 3, 100, 0);
  auto failed = usOrder("3", 4, 100, 0);
  user_->usAccount()->setOrders(std::vector<std::shared_ptr<JQOrder>>{working, cancelled, failed});
  open(true);
  EXPECT_EQ(screen_->titleLabel()->text(), "美股今日委托");
  EXPECT_EQ(screen_->subAccount(), user_->usAccount());
  for (int r : {1, 2}) {
    auto* cell = row(r);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->cancelButton()->isEnabled()) << r;
    // US orders have no deletion: the title stays 撤单 and the button is only switched off.
    EXPECT_EQ(cell->cancelButton()->currentTitle(), "撤单");
  }
  EXPECT_TRUE(row(0)->cancelButton()->isEnabled());
  EXPECT_TRUE(row(0)->activeButton()->isHidden());
  setFirmOrder(true);
  tapRow(0);
  tap(*row(0)->cancelButton());
  EXPECT_EQ(alertTitle(), "确认操作: 撤销订单");
  // The status is checked again on confirming. A cancelled Hong Kong order would turn this into a
  // deletion, but here nothing is sent at all.
  working->setStatus(3);  // cancelled by the server meanwhile
  tapAlertButton(1);
  EXPECT_TRUE(us_->settings.empty());
  EXPECT_FALSE(row(0)->cancelButton()->isEnabled()) << "refreshed once the action went";
  working->setStatus(2);
  // Setting the status does not redraw the row. This notification carries the order and refreshes
  // its row in place, and unlike the list notifications it does not close it.
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderInfoUpdated, nullptr,
                                                     platform::Dictionary{{kJQKeyOrder, working}});
  ASSERT_TRUE(row(0)->showControls()) << "the row stays open";
  ASSERT_TRUE(row(0)->cancelButton()->isEnabled());
  tap(*row(0)->cancelButton());
  tapAlertButton(1);
  ASSERT_EQ(us_->settings.size(), 1u);
  EXPECT_EQ(us_->settings[0].order, working);
  EXPECT_EQ(us_->settings[0].action, JQOrderSettingActionCancel);
  // The action went to the US manager alone; the Hong Kong one received nothing.
  EXPECT_TRUE(hk_->settings.empty());
}

}  // namespace
}  // namespace orderstest
