// A US order through the screens against the development broker's paper
// account: placed from the US ticket's form, changed from today's orders
// (the edit hands a locked copy; the engine's order keeps its price until the
// broker answers), then cancelled from its row.

#include "tests/integration/SessionFixture.h"

#include <QApplication>

#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/USTradeService.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQEngineAssembly.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/UserDefaults.h"
#include "tests/ui/support/UiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWUTradeForm.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/TouchDispatcher.h"
#include "ui/uikit/Window.h"

namespace sessiontest {
namespace {

constexpr uint64_t kUsOrderApple = 10000000001;

class UsOrderBrokerTest : public SessionFixture {
 protected:
  static void SetUpTestSuite() { installEngineParts(); }

  void SetUp() override {
    uitest::application();
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    uikit::Screen::setBounds({320, 480});
    uikit::Screen::setScale(2);
    quote_ = std::make_unique<devbroker::QuoteSessionService>(*broker_);
    const std::vector<devbroker::MarketInstrument> universe = {{kUsOrderApple, "AAPL", 1, 11, 4, 190000}};
    market_ = std::make_unique<devbroker::SyntheticMarket>(*quote_, universe);
    us_ = std::make_unique<devbroker::USTradeService>(*broker_, *trade_, *market_, universe);
    registerTradeScreens();
    platform::UserDefaults::standardUserDefaults().setBool(true, kJWFirmOrder);
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    uikit::Window::setApplicationWindow(window_.get());
    requests_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderMakeRequest, nullptr,
        [this](const platform::Notification& n) { handedOver_ = n.userInfo.getObject<JQOrder>("JQOrder"); });
  }

  void TearDown() override {
    requests_.reset();
    form_.reset();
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
    us_.reset();
    market_.reset();
    quote_.reset();
    SessionFixture::TearDown();
  }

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
  void typePrice(const char* text) {
    form_->onKeyBoardTouched(JWUTradeFieldPrice, "", 0);  // entering the field
    for (const char* p = text; *p; ++p) form_->onKeyBoardTouched(JWUTradeFieldPrice, std::string(1, *p), 0);
  }
  // The form's send with the confirmation a user accepts.
  void sendConfirmed() {
    bool confirmed = false;
    ASSERT_EQ(form_->send(false,
                          [&](const std::shared_ptr<JQUOrder>&, std::function<void()> send) {
                            confirmed = true;
                            send();
                          }),
              JWUTradeForm::SendRefusal::None);
    EXPECT_TRUE(confirmed);
  }
  std::shared_ptr<JQUOrder> engineOrder(const std::string& id) {
    for (const auto& o : user_->usAccount()->orders())
      if (o->orderID() == id) return std::dynamic_pointer_cast<JQUOrder>(o);
    return nullptr;
  }

  std::unique_ptr<devbroker::QuoteSessionService> quote_;
  std::unique_ptr<devbroker::SyntheticMarket> market_;
  std::unique_ptr<devbroker::USTradeService> us_;
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<JWBaseNavController> nav_;
  std::unique_ptr<JWUTradeForm> form_;
  platform::ObserverToken requests_;
  std::shared_ptr<JQOrder> handedOver_;
};

TEST_F(UsOrderBrokerTest, AnOrderIsPlacedChangedAndCancelledFromTheScreens) {
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  user_ = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user_ && user_->usAccount());
  user_->setOrderPassword(JQUserData::PasswordDigest{7});
  auto account = user_->usAccount();
  ASSERT_TRUE(waitFor([&] { return account->puchasingPower() > 0; }));

  // Placed from the ticket's form, far below the market so it stays open.
  form_ = std::make_unique<JWUTradeForm>();
  form_->setSubAccount(account);
  form_->start();
  auto apple = JQAppData::shareInstance()->stockByCode("AAPL");
  ASSERT_TRUE(apple);
  form_->chooseStock(apple);
  typePrice("100");
  ASSERT_TRUE(form_->buyEnabled());
  sendConfirmed();
  ASSERT_TRUE(waitFor([&] { return account->orders().size() == 1u; }));
  const std::string id = account->orders().front()->orderID();
  ASSERT_FALSE(id.empty());
  const int64_t placedPrice = engineOrder(id)->price();

  // Today's orders: the row's edit hands the ticket a locked copy.
  auto screen = std::dynamic_pointer_cast<JWOrderController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWUOrderController"));
  ASSERT_TRUE(screen);
  nav_ = JWBaseNavController::initWithCoder(screen);
  window_->setRootViewController(nav_);
  window_->makeKeyAndVisible();
  window_->layoutIfNeeded();
  uiAdvance(0.6);
  ASSERT_EQ(screen->todayOrders().size(), 1u);
  auto* table = screen->tableView();
  auto row = [&] { return dynamic_cast<JWOrderCell*>(table->cellForRowAtIndexPath({0, 0})); };
  auto openRow = [&] {
    if (row() && row()->showControls()) return;
    const uikit::Rect r = table->rectForRowAtIndexPath({0, 0});
    uikit::TouchDispatcher::instance().tap(table->convertPointToView({r.midX(), r.y() + 10}, nullptr));
    uiAdvance(0.1);
  };
  openRow();
  ASSERT_TRUE(row() && row()->showControls());
  ASSERT_TRUE(row()->editButton()->isEnabled());
  tap(*row()->editButton());
  uiAdvance(0.6);
  auto copy = std::dynamic_pointer_cast<JQUOrder>(handedOver_);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy.get(), engineOrder(id).get());
  EXPECT_TRUE(copy->directionLock());

  form_->setOrder(copy);
  form_->stepPrice(true);
  ASSERT_NE(copy->price(), placedPrice);
  EXPECT_EQ(engineOrder(id)->price(), placedPrice);  // unchanged until the broker answers
  sendConfirmed();
  ASSERT_TRUE(waitFor([&] {
    auto o = engineOrder(id);
    return o && o->price() == copy->price();
  }));

  // Cancelled from its row.
  uiAdvance(0.2);
  openRow();
  ASSERT_TRUE(row() && row()->showControls());
  ASSERT_TRUE(row()->cancelButton()->isEnabled());
  tap(*row()->cancelButton());
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->buttons().size(), 2u);
  tap(*alert->buttons()[1]);
  uiAdvance(0.6);
  ASSERT_TRUE(waitFor([&] {
    auto o = engineOrder(id);
    return !o || o->status() == 3;  // cancelled, or gone from the list
  }));
}

}  // namespace
}  // namespace sessiontest
