// Today's orders and the records against the development broker, through
// the assembled engine: a cancel and a delete from the list with their
// confirmations, and the records of a day fetched in one-record pages, also
// when the user changes the date before the first fetch has finished.

#include "tests/ui/trade/TradeScreensBrokerFixture.h"

#include <set>

#include "engine/core/JQCalendar.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWRecordsController.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/TouchDispatcher.h"

namespace sessiontest {
namespace {

constexpr uint64_t kOrdersTencent = 1000000700;

// Runs the order screens against a broker that offers one stock. Replies arrive later than the
// calls that cause them, so tests wait on a condition with waitFor instead of checking at once.
class OrdersBrokerTest : public TradeScreensBrokerTest {
 protected:
  OrdersBrokerTest() : TradeScreensBrokerTest({{kOrdersTencent, "00700", 1, 1, 1, 380000}}, kHongKongTrading) {}

  void SetUp() override {
    TradeScreensBrokerTest::SetUp();
    // A failed ASSERT in the base class only leaves the base SetUp, so the failure has to be
    // looked for here before going on.
    if (HasFatalFailure()) return;
    settings_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderSettingResponse, nullptr, [this](const platform::Notification& n) {
          // A response without a result code is stored as -99, so it cannot pass for the success
          // value 0.
          results_.push_back(n.userInfo.getInt64(kJQResponseResultCode).value_or(-99));
        });
  }

  void TearDown() override {
    // The observer writes into results_, so it is released before the base class shuts the engine
    // down.
    settings_.reset();
    TradeScreensBrokerTest::TearDown();
  }

  // Logs in and places `count` buy orders far below the market, so none fills.
  void loginWithOrders(int count) {
    service().sessionLoginWithUsername("demo", "demo1234");
    // An ASSERT in a helper ends the helper alone, and the test that called it continues.
    ASSERT_TRUE(waitForLogin(0));
    user_ = JQAppData::shareInstance()->user();
    ASSERT_TRUE(user_);
    user_->setOrderPassword(JQUserData::PasswordDigest{7});
    for (int i = 0; i < count; ++i) {
      auto order = std::make_shared<JQHOrder>();
      order->setStock(JQAppData::shareInstance()->stockByCode("00700"));
      order->setOrderType(JQHOrderType::Normal);
      order->setSide(1);
      // Three orders are priced 300.0, 300.2 and 300.4, counted in hundred-thousandths.
      order->setPrice(JQFiveZero(300'00000 + i * 20'000));  // steps of 0.200 at 300
      order->setQuantity(100);
      service().hkTradeMananger()->orderMake(order);
    }
    // Placing an order returns before the broker has answered, so the helper waits until all of
    // them are listed in the account.
    ASSERT_TRUE(waitFor([&] { return user_->hkAccount()->orders().size() == size_t(count); }));
  }

  // Presses the second button of the open alert, the one that goes ahead, and gives the alert time
  // to disappear before the next touch.
  void confirm() {
    auto alert = JWAlertView::currentAlertView();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->buttons().size(), 2u);
    tap(*alert->buttons()[1]);
    uiAdvance(0.6);
  }

  std::shared_ptr<JQUserData> user_;
  // Holds the registration of the observer; resetting it ends the notifications.
  platform::ObserverToken settings_;
  std::vector<int64_t> results_;
};

TEST_F(OrdersBrokerTest, ARowIsCancelledAndThenDeletedThroughTheBroker) {
  loginWithOrders(1);
  auto screen = std::dynamic_pointer_cast<JWOrderController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWOrderController"));
  ASSERT_TRUE(screen);
  show(screen);
  ASSERT_EQ(screen->todayOrders().size(), 1u);
  auto order = std::dynamic_pointer_cast<JQHOrder>(screen->todayOrders()[0]);
  ASSERT_TRUE(order);
  auto* table = screen->tableView();
  // The cell is looked up afresh each time, because updates from the broker can reload the table
  // and leave an old pointer behind.
  auto row = [&] { return dynamic_cast<JWOrderCell*>(table->cellForRowAtIndexPath({0, 0})); };
  tapRow(*table, {0, 0});
  ASSERT_TRUE(row() && row()->showControls());
  ASSERT_EQ(row()->cancelButton()->currentTitle(), "撤单");

  tap(*row()->cancelButton());
  EXPECT_EQ(JWAlertView::currentAlertView()->title(), "确认操作: 撤销订单");
  confirm();
  ASSERT_TRUE(waitFor([&] { return !results_.empty(); }));
  EXPECT_EQ(results_[0], 0);
  // The response only says that the request was accepted, and the order's new state is waited for
  // separately. Orders are compared by id, as the account may hold a new object by now. Status 2
  // is a cancelled order and 3 a deleted one.
  ASSERT_TRUE(waitFor([&] {
    for (const auto& o : user_->hkAccount()->orders())
      if (o->orderID() == order->orderID())
        if (auto h = std::dynamic_pointer_cast<JQHOrder>(o); h && h->status() == 2) return true;
    return false;
  }));

  uiAdvance(0.1);
  // An update may have closed the row, so it is tapped only when its buttons are not showing. The
  // same button now offers to delete, since the order is cancelled.
  if (!row() || !row()->showControls()) tapRow(*table, {0, 0});
  ASSERT_TRUE(row() && row()->showControls());
  ASSERT_EQ(row()->cancelButton()->currentTitle(), "删除");
  ASSERT_TRUE(row()->cancelButton()->isEnabled());
  tap(*row()->cancelButton());
  EXPECT_EQ(JWAlertView::currentAlertView()->title(), "确认操作: 删除订单");
  confirm();
  ASSERT_TRUE(waitFor([&] { return results_.size() >= 2; }));
  EXPECT_EQ(results_[1], 0);
  // The deleted order may stay listed with status 3 or vanish from the list; either ends the wait.
  ASSERT_TRUE(waitFor([&] {
    for (const auto& o : user_->hkAccount()->orders())
      if (auto h = std::dynamic_pointer_cast<JQHOrder>(o); h && h->orderID() == order->orderID()) return h->status() == 3;
    return true;  // gone from the list
  }));
}

TEST_F(OrdersBrokerTest, RecordsOfADayComeInPagesAndAnEarlierFetchNeverMixesIn) {
  // One record per page makes three orders need three pages, which leaves room for a second fetch
  // to start between them.
  hk_->setPageSize(1);
  loginWithOrders(3);
  auto records = std::make_shared<JWRecordsController>();
  records->setSubAccount(user_->hkAccount());
  show(records);
  ASSERT_TRUE(waitFor([&] { return !records->enableYears().empty(); }));
  // The day comes from the broker's own order, read in the Hong Kong calendar, so the test does
  // not depend on the local clock or time zone.
  const auto created = user_->hkAccount()->orders().front()->createdDate();
  ASSERT_TRUE(created);
  const JQDateComponents day = JQCalendar::defaultHongKongCalendar().components(int64_t(*created));
  records->handleDateSelectedButton();
  ASSERT_TRUE(records->calendarView());
  EXPECT_TRUE(records->enabledDateComponents(*records->calendarView(), {day.year, day.month, day.day}));

  // The day, then at once its whole month: the day's pages are dropped.
  records->didPickDateComponents(*records->calendarView(), day, false);
  ASSERT_TRUE(records->fetching());
  // No time passes between the two choices, so the fetch for the day is still running when the
  // month replaces it.
  records->onMonth();
  ASSERT_EQ(records->mode(), 2);
  ASSERT_TRUE(waitFor([&] { return !records->fetching(); }));
  EXPECT_EQ(records->orders().size(), 3u) << "three one-record pages of this fetch only";
  // Whatever of the first fetch was still on its way.
  uiAdvance(0.2);
  // The count is checked again after a pause, because a late page of the first fetch would raise
  // it above three.
  EXPECT_EQ(records->orders().size(), 3u);
  std::set<std::string> ids;
  for (const auto& o : records->orders()) ids.insert(o->orderID());
  // Three records could still be one order twice and another missing; distinct ids rule that out.
  EXPECT_EQ(ids.size(), 3u);
}

}  // namespace
}  // namespace sessiontest
