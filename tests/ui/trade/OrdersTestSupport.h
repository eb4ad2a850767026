/*
 * Builds orders and fills with fixed values, and a fixture that shows one screen and works it by
 * touch. A test passes managers() to the screen it creates, calls show(), taps, and reads what the
 * screen asked for in hk_ and us_. Order requests that are posted as notifications gather in
 * requested_ instead. SetUp() puts the user, the application window and the confirmation setting
 * into process-wide places, and TearDown() takes them out again, so a subclass that overrides
 * either must call the one here. Time moves only through the advance() calls, which the helpers
 * make after each action.
 */
#pragma once

// Shared set-up of the order screens' tests: a logged-in user whose trade
// password is known, managers that record what the screens ask of them (each
// test hands them to the screen it builds), a window to show a screen in,
// taps where a user makes them, and pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQTradeManager.h"
#include "engine/core/JQUserData.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestHome.h"
#include "tests/support/RecordingPasswordGate.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

namespace orderstest {

// What a screen asked of a manager.
struct SettingCall {
  std::shared_ptr<JQOrder> order;
  JQOrderSettingAction action;
};
struct HistoryCall {
  int32_t type;
  double from, to;
  int32_t page;
  platform::Value context;
};

// The overrides store their arguments and never call the base class, so a request ends here and no
// answer follows it. Each list keeps the order of the calls.
class RecordingManager final : public JQTradeManager {
 public:
  // The entry shares the order with the screen: a change the screen makes after the call shows in
  // the entry too.
  void orderMake(const std::shared_ptr<JQOrder>& order) override { made.push_back(order); }
  void orderSetting(const std::shared_ptr<JQOrder>& order, JQOrderSettingAction action) override {
    settings.push_back({order, action});
  }
  // Only the year is kept here; the context is dropped, whereas historyType() keeps its context
  // for the test to look at.
  void requestHistoryDatesInYear(uint16_t year, platform::Value) override { years.push_back(year); }
  void historyType(int32_t type, double from, double to, int32_t page, platform::Value context) override {
    history.push_back({type, from, to, page, std::move(context)});
  }
  std::vector<std::shared_ptr<JQOrder>> made;
  std::vector<SettingCall> settings;
  std::vector<uint16_t> years;
  std::vector<HistoryCall> history;
};

// The price is in units of 1/100000, so 350'00000 is 350.00000. The old price and old quantity
// equal the current ones, which makes the order look unamended; a test of an amended order sets
// them apart afterwards.
inline std::shared_ptr<JQHOrder> hkOrder(const std::string& id, int status, int64_t quantity, int64_t filled,
                                         int side = 1) {
  auto o = std::make_shared<JQHOrder>();
  o->setOrderID(id);
  o->setName("腾讯控股");
  o->setSymbol("00700");
  o->setCode("00700");
  o->setSide(side);
  o->setStatus(status);
  o->setQuantity(quantity);
  o->setOldQuantity(quantity);
  o->setSuccessQuantity(filled);
  o->setPrice(JQFiveZero(350'00000));
  o->setOldPrice(JQFiveZero(350'00000));
  o->setEnabled(true);
  o->setCreatedDate(1'780'000'000);
  return o;
}

// Side and enabled are not set, unlike in hkOrder(), so they keep the defaults of JQUOrder. The
// price 190'50000 is 190.50000.
inline std::shared_ptr<JQUOrder> usOrder(const std::string& id, int status, int64_t quantity, int64_t filled) {
  auto o = std::make_shared<JQUOrder>();
  o->setOrderID(id);
  o->setName("Apple");
  o->setSymbol("AAPL");
  o->setCode("AAPL");
  o->setStatus(status);
  o->setQuantity(quantity);
  o->setOldQuantity(quantity);
  o->setSuccessQuantity(filled);
  o->setPrice(JQFiveZero(190'50000));
  o->setOldPrice(JQFiveZero(190'50000));
  o->setCreatedDate(1'780'000'000);
  return o;
}

// The fill belongs to an order through orderID alone, so pass the same id as to hkOrder(). Name,
// symbol and price match that order's.
inline std::shared_ptr<JQTrade> fill(const std::string& orderID, const std::string& tradeID, int64_t quantity,
                                     double date, bool sell = false) {
  auto t = std::make_shared<JQTrade>();
  t->setOrderID(orderID);
  t->setTradeID(tradeID);
  t->setName("腾讯控股");
  t->setSymbol("00700");
  t->setQuantity(quantity);
  t->setPrice(JQFiveZero(350'00000));
  t->setDate(date);
  t->setIsSell(sell);
  t->setBrokerID("1234");
  t->setBrokerName("岚衡证券");
  return t;
}

class OrdersTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    user_ = std::make_shared<JQUserData>();
    user_->hkAccount()->setAccountState(3);
    user_->usAccount()->setAccountState(3);
    user_->setOrderPassword(JQUserData::PasswordDigest{1, 2, 3});
    JQAppData::shareInstance()->setUser(user_);
    // Written explicitly so that a test starts without the order confirmation, whatever the
    // defaults held before; a test that needs it calls setFirmOrder(true).
    setFirmOrder(false);
    registerTradeScreens();
    window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
    window_->setBackgroundColor(uikit::Color::black());
    uikit::Window::setApplicationWindow(window_.get());
    // The block captures this, so the token must be reset while the fixture is alive. TearDown()
    // does that first, before anything there can post another request.
    requests_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderMakeRequest, nullptr, [this](const platform::Notification& n) {
          requested_.push_back(n.userInfo.getObject<JQOrder>("JQOrder"));
        });
  }
  void TearDown() override {
    requests_.reset();
    JWAlertView::clearSharedQueue();
    // Lets the time of closing animations pass while the window and the navigation controller
    // still exist.
    advance(0.5);
    nav_.reset();
    // The application window was registered as a raw pointer, so it is cleared before window_
    // gives up its reference.
    uikit::Window::setApplicationWindow(nullptr);
    window_.reset();
    JQAppData::shareInstance()->setUser(nullptr);
    platform::UserDefaults::standardUserDefaults().removeObjectForKey(kJWFirmOrder);
    EngineUiTest::TearDown();
  }

  // The recording managers and a gate that shows no prompt, as a screen is
  // handed them.
  orderactions::Managers managers() {
    // The block reads hk_ and us_ through this at each call, so a screen holding these managers
    // must not use them after the fixture is gone.
    return orderactions::Managers([this](bool us) -> std::shared_ptr<JQTradeManager> { return us ? us_ : hk_; }, gate_);
  }

  static void setFirmOrder(bool firm) { platform::UserDefaults::standardUserDefaults().setBool(firm, kJWFirmOrder); }

  // Shows `screen` as the first screen of a navigation controller.
  void show(const std::shared_ptr<uikit::ViewController>& screen) {
    nav_ = JWBaseNavController::initWithCoder(screen);
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    // Moves the clock on so that the screen has finished appearing before the first tap.
    advance(0.6);
  }
  void tap(const uikit::View& view) {
    touches().tap(uitest::centreOnScreen(view));
    advance(0.05);
  }
  void tapAt(const uikit::View& view, uikit::Point point) {
    // The point is in the view's own coordinates; converting to a null view gives window
    // coordinates, which the touch driver takes.
    touches().tap(view.convertPointToView(point, nullptr));
    advance(0.05);
  }
  // The shown alert's title, or "(none)".
  static std::string alertTitle() {
    auto alert = JWAlertView::currentAlertView();
    return alert ? alert->title() : std::string("(none)");
  }
  void tapAlertButton(size_t index) {
    auto alert = JWAlertView::currentAlertView();
    // A failed assertion leaves only this helper, and the calling test runs on unless it checks
    // HasFatalFailure().
    ASSERT_TRUE(alert);
    ASSERT_LT(index, alert->buttons().size());
    tap(*alert->buttons()[index]);
    advance(0.6);
  }
  uikit::Image picture(const std::string& name) {
    window_->layoutIfNeeded();
    const uikit::Image shot = uikit::Window::screenImage(2);
    // Below the case's own data root, which ends with the case.
    const std::filesystem::path folder = testsupport::testHome() / "orders";
    std::filesystem::create_directories(folder);
    // An EXPECT, because the function returns a value and a fatal assertion needs a void function.
    // The image is returned even when writing it fails.
    EXPECT_TRUE(shot.writePng((folder / (name + ".png")).string()));
    return shot;
  }

  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<RecordingManager> hk_ = std::make_shared<RecordingManager>();
  std::shared_ptr<RecordingManager> us_ = std::make_shared<RecordingManager>();
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<JWBaseNavController> nav_;
  platform::ObserverToken requests_;
  std::vector<std::shared_ptr<JQOrder>> requested_;
  // The block looks user_ up when it is called. It has to, since the gate is built with the
  // fixture, before SetUp() creates the user.
  std::shared_ptr<testsupport::RecordingPasswordGate> gate_ =
      std::make_shared<testsupport::RecordingPasswordGate>([this] { return user_; });
};

}  // namespace orderstest
