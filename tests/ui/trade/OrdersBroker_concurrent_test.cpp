// Today's orders and the records against the development broker, through
// the assembled engine: a cancel and a delete from the list with their
// confirmations, and the records of a day fetched in one-record pages, also
// when the user changes the date before the first fetch has finished.

#include "tests/integration/SessionFixture.h"

#include <QApplication>

#include <set>

#include "devbroker/HKTradeService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQEngineAssembly.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/UserDefaults.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWRecordsController.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/Window.h"

namespace sessiontest {
namespace {

constexpr uint64_t kOrdersTencent = 1000000700;

class OrdersBrokerTest : public SessionFixture {
 protected:
  static void SetUpTestSuite() { installEngineParts(); }

  void SetUp() override {
    uitest::application();
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    uikit::Screen::setBounds({320, 480});
    uikit::Screen::setScale(2);
    quote_ = std::make_unique<devbroker::QuoteSessionService>(*broker_);
    const std::vector<devbroker::MarketInstrument> universe = {{kOrdersTencent, "00700", 1, 1, 1, 380000}};
    market_ = std::make_unique<devbroker::SyntheticMarket>(*quote_, universe);
    hk_ = std::make_unique<devbroker::HKTradeService>(*broker_, *trade_, *market_, universe);
    registerTradeScreens();
    platform::UserDefaults::standardUserDefaults().setBool(true, kJWFirmOrder);
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    uikit::Window::setApplicationWindow(window_.get());
    settings_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderSettingResponse, nullptr, [this](const platform::Notification& n) {
          results_.push_back(n.userInfo.getInt64(kJQResponseResultCode).value_or(-99));
        });
  }

  void TearDown() override {
    settings_.reset();
    uikit::TouchDispatcher::instance().cancelAll();
    JWAlertView::clearSharedQueue();
    uiAdvance(0.5);
    nav_.reset();
    uikit::Window::setApplicationWindow(nullptr);
    window_.reset();
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kJWFirmOrder);
    service().logout();
    service().netConnectionManager()->syncForTesting();
    main_->runUntilIdle();
    broker_->stop();
    hk_.reset();
    market_.reset();
    quote_.reset();
    SessionFixture::TearDown();
  }

  // Logs in and places `count` buy orders far below the market, so none fills.
  void loginWithOrders(int count) {
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    user_ = JQAppData::shareInstance()->user();
    ASSERT_TRUE(user_);
    user_->setOrderPassword(JQUserData::PasswordDigest{7});
    for (int i = 0; i < count; ++i) {
      auto order = std::make_shared<JQHOrder>();
      order->setStock(JQAppData::shareInstance()->stockByCode("00700"));
      order->setOrderType(0);
      order->setSide(1);
      order->setPrice(300'00000 + i * 10'000);
      order->setQuantity(100);
      service().hkTradeMananger()->orderMake(order);
    }
    ASSERT_TRUE(waitFor([&] { return user_->hkAccount()->orders().size() == size_t(count); }));
  }

  void show(const std::shared_ptr<uikit::ViewController>& screen) {
    nav_ = JWBaseNavController::initWithCoder(screen);
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    uiAdvance(0.6);
  }
  // Frame-sized steps of the manual clock, so animations run their course.
  void uiAdvance(double seconds) {
    for (double done = 0; done < seconds; done += 1.0 / 60) {
      clock_->advance(platform::Seconds(1.0 / 60));
      main_->runUntilIdle();
    }
  }
  void tap(const uikit::View& view) {
    const uikit::Rect b = view.bounds();
    uikit::TouchDispatcher::instance().tap(view.convertPointToView({b.midX(), b.midY()}, nullptr));
    uiAdvance(0.05);
  }
  void confirm() {
    auto alert = JWAlertView::currentAlertView();
    ASSERT_TRUE(alert);
    ASSERT_EQ(alert->buttons().size(), 2u);
    tap(*alert->buttons()[1]);
    uiAdvance(0.6);
  }

  std::unique_ptr<devbroker::QuoteSessionService> quote_;
  std::unique_ptr<devbroker::SyntheticMarket> market_;
  std::unique_ptr<devbroker::HKTradeService> hk_;
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<JWBaseNavController> nav_;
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
  auto row = [&] { return dynamic_cast<JWOrderCell*>(table->cellForRowAtIndexPath({0, 0})); };
  const uikit::Rect first = table->rectForRowAtIndexPath({0, 0});
  uikit::TouchDispatcher::instance().tap(table->convertPointToView({first.midX(), first.y() + 10}, nullptr));
  uiAdvance(0.1);
  ASSERT_TRUE(row() && row()->showControls());
  ASSERT_EQ(row()->cancelButton()->currentTitle(), "撤单");

  tap(*row()->cancelButton());
  EXPECT_EQ(JWAlertView::currentAlertView()->title(), "确认操作: 撤销订单");
  confirm();
  ASSERT_TRUE(waitFor([&] { return !results_.empty(); }));
  EXPECT_EQ(results_[0], 0);
  ASSERT_TRUE(waitFor([&] {
    for (const auto& o : user_->hkAccount()->orders())
      if (o->orderID() == order->orderID())
        if (auto h = std::dynamic_pointer_cast<JQHOrder>(o); h && h->status() == 2) return true;
    return false;
  }));

  uiAdvance(0.1);
  if (!row() || !row()->showControls()) {
    const uikit::Rect r = table->rectForRowAtIndexPath({0, 0});
    uikit::TouchDispatcher::instance().tap(table->convertPointToView({r.midX(), r.y() + 10}, nullptr));
    uiAdvance(0.1);
  }
  ASSERT_TRUE(row() && row()->showControls());
  ASSERT_EQ(row()->cancelButton()->currentTitle(), "删除");
  ASSERT_TRUE(row()->cancelButton()->isEnabled());
  tap(*row()->cancelButton());
  EXPECT_EQ(JWAlertView::currentAlertView()->title(), "确认操作: 删除订单");
  confirm();
  ASSERT_TRUE(waitFor([&] { return results_.size() >= 2; }));
  EXPECT_EQ(results_[1], 0);
  ASSERT_TRUE(waitFor([&] {
    for (const auto& o : user_->hkAccount()->orders())
      if (auto h = std::dynamic_pointer_cast<JQHOrder>(o); h && h->orderID() == order->orderID()) return h->status() == 3;
    return true;  // gone from the list
  }));
}

TEST_F(OrdersBrokerTest, RecordsOfADayComeInPagesAndAnEarlierFetchNeverMixesIn) {
  hk_->setPageSize(1);
  loginWithOrders(3);
  auto records = std::make_shared<JWRecordsController>();
  records->setSubAccount(user_->hkAccount());
  show(records);
  ASSERT_TRUE(waitFor([&] { return !records->enableYears().empty(); }));
  const auto created = user_->hkAccount()->orders().front()->createdDate();
  ASSERT_TRUE(created);
  const JQDateComponents day = JQCalendar::defaultHongKongCalendar().components(int64_t(*created));
  records->handleDateSelectedButton();
  ASSERT_TRUE(records->calendarView());
  EXPECT_TRUE(records->enabledDateComponents(*records->calendarView(), {day.year, day.month, day.day}));

  // The day, then at once its whole month: the day's pages are dropped.
  records->didPickDateComponents(*records->calendarView(), day, false);
  ASSERT_TRUE(records->fetching());
  records->onMonth();
  ASSERT_EQ(records->mode(), 2);
  ASSERT_TRUE(waitFor([&] { return !records->fetching(); }));
  EXPECT_EQ(records->orders().size(), 3u) << "three one-record pages of this fetch only";
  // Whatever of the first fetch was still on its way.
  uiAdvance(0.2);
  EXPECT_EQ(records->orders().size(), 3u);
  std::set<std::string> ids;
  for (const auto& o : records->orders()) ids.insert(o->orderID());
  EXPECT_EQ(ids.size(), 3u);
}

}  // namespace
}  // namespace sessiontest
