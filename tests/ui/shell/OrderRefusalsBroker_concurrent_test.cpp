// The broker's refusals as a user meets them in the running shell, with the
// shipped accounts: a wrong trade password shakes the prompt and the right
// one opens the ticket; an odd lot and a price between two steps come back
// as the broker's refusal in the alert; an order placed before the opening
// is taken and waits (等待开盘) until the market opens, and an auction order
// can no longer be cancelled from 9:15.

#include "tests/support/KeychainSettle.h"
#include "tests/ui/support/SessionUiTest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "devbroker/BrokerCodes.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/Keychain.h"
#include "platform/UserDefaults.h"
#include "tests/support/TestHome.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWAlertViewPassword.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWTipsView.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWLoginViewController.h"
#include "ui/shell/JWMenuController.h"
#include "ui/shell/XPSidePanelController.h"
#include "ui/trade/JWTradeController.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Responder.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TouchDispatcher.h"

namespace sessiontest {
namespace {

using namespace uikit;

constexpr int64_t kRefusalsWednesday0800 = 1797379200;  // 16 December 2026, 08:00 in Hong Kong

class OrderRefusalsTest : public uitest::SessionUiTest {
 protected:
  // The whole program's engine, as the shell builds it.
  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }
  devbroker::AccountBook brokerAccounts() const override {
    auto book = devbroker::AccountBook::loadFile(testsupport::sourceFile("devbroker/fixtures/accounts.json"));
    EXPECT_TRUE(book);
    return book.value_or(devbroker::AccountBook());
  }

  void SetUp() override {
    uitest::application();
    SessionUiTest::SetUp();
    if (HasFatalFailure()) return;
    Screen::setStatusBarHidden(false);
    Animator::setAnimationsEnabled(true);
    JQAccount::saveAccounts({});
    JQAccount::setCurrentAccount(nullptr);
    platform::UserDefaults::standardUserDefaults().setInteger(1, kGuideHadShowForOBVersion);
    trade_->setClock([this] { return brokerClock_.load(); });
    repliesToken_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderPasswordResponse, nullptr, [this](const platform::Notification& n) {
          const std::string* text = n.userInfo.getString(kJQResponseErrorMessage);
          passwordTexts_.push_back(
              text ? *text : std::to_string(n.userInfo.getInteger<int>(kJQResponseResultCode).value_or(-1)));
        });
  }

  void TearDown() override {
    JWAlertView::clearSharedQueue();
    repliesToken_.reset();
    frames(0.5);
    // A notice on the bar ends on this case's clock, or it would keep its
    // label from the next case's notices.
    JWStatusBarWindow::hide();
    frames(JWStatusBarWindow::kSlideDuration + JWStatusBarWindow::kShowDuration + JWStatusBarWindow::kFadeDuration);
    if (delegate_) delegate_->applicationWillTerminate();
    delegate_.reset();
    EXPECT_TRUE(testsupport::settleKeychain(*main_));
    main_->runUntilIdle();
    SessionUiTest::TearDown();
  }

  // Hong Kong trading over two stocks of their real lots, on the broker's
  // clock; `calendar`: the market keeps its sessions.
  void openTrading(bool calendar) {
    openQuotes();
    const std::vector<devbroker::MarketInstrument> universe = {{1000000700, "00700", 1, 1, 1, 380000, 100},
                                                               {1000000005, "00005", 1, 1, 1, 62000, 400}};
    market_ = std::make_unique<devbroker::SyntheticMarket>(
        *quote_, universe, 1, devbroker::MarketOptions{calendar, [this] { return brokerClock_.load(); }});
    hk_ = std::make_unique<devbroker::HKTradeService>(*broker_, *trade_, *market_, universe);
  }

  void launchAndLogIn() {
    JWAppDelegate::Services services;
    services.engine =
        makeEngineSingletons(std::make_shared<platform::Keychain>(std::make_shared<shelltest::MemoryKeychain>()));
    services.vendorIdentifier = [] { return std::optional<std::string>("VENDOR-TEST"); };
    delegate_ = JWAppDelegate::create(std::move(services));
    delegate_->didFinishLaunchingWithOptions();
    ASSERT_TRUE(waitFor([&] { return delegate_->isLaunchFinished(); }));
    // Every coach mark counts as seen (the launch offers them anew): the
    // watch list's and the ticket's would take the taps.
    for (unsigned tip = 1; tip <= JWTipsView::kLastTipsID; ++tip)
      platform::UserDefaults::standardUserDefaults().setBool(true, std::string(kTipsKeyPrefix) + std::to_string(tip));
    JWTipsView::removeAllTips();
    // The application is the connection's delegate now: its notice tells the login.
    std::vector<int> statuses;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kNotifyLoginResponse, nullptr, [&](const platform::Notification& n) {
          statuses.push_back(int(n.userInfo.getInteger<uint32_t>(kKeyLoginResult).value_or(1000)));
        });
    // The user's state (whether a trade password is set) comes in its own
    // reply after the login's: the prompt reads it.
    bool userState = false;
    auto userStateToken = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyUserStatePullSuccessed, nullptr, [&](const platform::Notification&) { userState = true; });
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitFor([&] { return std::find(statuses.begin(), statuses.end(), 0) != statuses.end(); }));
    ASSERT_TRUE(waitFor([&] { return userState; }));
    ASSERT_TRUE(waitFor([&] { return menu() != nullptr; }));
    frames(1.0);
    // What a first login shows over the menu (coach marks) is not in the way.
    JWAlertView::clearSharedQueue();
  }

  JWMenuController* menu() { return dynamic_cast<JWMenuController*>(delegate_->window()->rootViewController().get()); }

  JWTicketController* ticket() {
    const auto& pan = menu()->panController();
    if (!pan) return nullptr;
    auto* nav = dynamic_cast<NavigationController*>(pan->centerPanel().get());
    auto* ticket = nav && !nav->viewControllers().empty()
                       ? dynamic_cast<JWTicketController*>(nav->viewControllers().front().get())
                       : nullptr;
    return ticket && dynamic_cast<JWTradeController*>(&ticket->market()) ? ticket : nullptr;
  }

  static void type(const std::string& text) {
    for (char c : text) {
      Responder* first = Responder::firstResponder();
      ASSERT_NE(first, nullptr);
      first->keyPressed({Key::Character, std::string(1, c)});
    }
  }
  void tap(const View& view) {
    TouchDispatcher::instance().tap(uitest::centreOnScreen(view));
    frames(0.1);
  }
  // Taps an alert's button by its place; false (a failure) when the alert
  // has no such button, as an alert other than the one expected may have.
  bool tapButton(const JWAlertView& alert, std::size_t index) {
    const auto& buttons = alert.buttons();
    EXPECT_LT(index, buttons.size()) << "alert \"" << alert.title() << "\": " << alert.message();
    if (index >= buttons.size()) return false;
    tap(*buttons[index]);
    return true;
  }
  // Keys of the ticket's keypad into a field.
  void keyIn(JWTicketController& t, int tag, const std::string& keys) {
    ASSERT_TRUE(t.textFieldWithTag(tag)->becomeFirstResponder());
    t.onKeyBoardTouched("清空", kJWKeyClear);
    for (char c : keys) {
      if (c == '.')
        t.onKeyBoardTouched(".", kJWKeyPoint);
      else
        t.onKeyBoardTouched(std::string(1, c), c - '0');
    }
    t.onKeyBoardTouched("完成", kJWKeyClose);
    frames(0.4);
  }

  // The ticket of a stock, through the trade-password prompt the menu asks.
  JWTicketController* openTicketUnlocked(const std::string& code) {
    auto order = std::make_shared<JQHOrder>();
    order->setStock(JQAppData::shareInstance()->stockByCode(code));
    menu()->showTradeViewWithOrder(order);
    frames(0.5);
    auto prompt = JWAlertView::currentAlertView();
    EXPECT_TRUE(prompt);
    if (!prompt) return nullptr;
    EXPECT_EQ(prompt->title(), "请输入交易密码");
    type("135790");
    if (!tapButton(*prompt, 1)) return nullptr;
    EXPECT_TRUE(waitFor([&] { return ticket() != nullptr; }));
    frames(1.0);
    JWTipsView::removeAllTips();
    return ticket();
  }

  // Buys on the ticket and accepts the confirmation; the alert that follows.
  std::shared_ptr<JWAlertView> buyAndConfirm(JWTicketController& t, const std::string& price,
                                             const std::string& quantity) {
    keyIn(t, JWTradeFieldPrice, price);
    keyIn(t, JWTradeFieldQuantity, quantity);
    EXPECT_TRUE(t.buyButton().isEnabled());
    tap(t.buyButton());
    frames(0.6);
    auto confirmation = JWAlertView::currentAlertView();
    EXPECT_TRUE(confirmation);
    if (!confirmation) return nullptr;
    EXPECT_EQ(confirmation->title(), "订单明细") << confirmation->message();
    if (!tapButton(*confirmation, 1)) return nullptr;
    return nextAlert(confirmation);
  }

  // The alert that follows `previous`, once its animations have run (the
  // frames move them on while the reply comes over the socket).
  std::shared_ptr<JWAlertView> nextAlert(const std::shared_ptr<JWAlertView>& previous) {
    for (int i = 0; i < 400; ++i) {
      auto a = JWAlertView::currentAlertView();
      if (a && a != previous && a->isVisible()) return a;
      frames(0.05);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
  }

  std::atomic<int64_t> brokerClock_{kRefusalsWednesday0800 + 2 * 3600};  // 10:00
  std::shared_ptr<JWAppDelegate> delegate_;
  platform::ObserverToken repliesToken_;
  std::vector<std::string> passwordTexts_;
};

TEST_F(OrderRefusalsTest, AWrongTradePasswordShakesThePromptAndTheRightOneOpensTheTicket) {
  openTrading(false);
  launchAndLogIn();
  if (HasFatalFailure()) return;
  auto order = std::make_shared<JQHOrder>();
  menu()->showTradeViewWithOrder(order);
  frames(0.5);
  auto prompt = std::dynamic_pointer_cast<JWAlertViewPassword>(JWAlertView::currentAlertView());
  ASSERT_TRUE(prompt);
  ASSERT_EQ(prompt->title(), "请输入交易密码");
  type("000000");
  ASSERT_TRUE(tapButton(*prompt, 1));
  ASSERT_TRUE(waitFor([&] { return passwordTexts_.size() == 1; }));
  EXPECT_EQ(passwordTexts_[0], "交易密码错误") << "the broker's refusal, in the error table's words";
  frames(0.6);
  EXPECT_EQ(JWAlertView::currentAlertView(), prompt) << "still asking";
  EXPECT_EQ(prompt->textField()->text(), "");
  EXPECT_EQ(ticket(), nullptr);
  type("135790");
  ASSERT_TRUE(tapButton(*prompt, 1));
  ASSERT_TRUE(waitFor([&] { return ticket() != nullptr; }));
  EXPECT_EQ(passwordTexts_.back(), "0");
}

TEST_F(OrderRefusalsTest, AnOddLotAndAPriceBetweenTwoStepsComeBackAsTheBrokersRefusal) {
  openTrading(false);
  launchAndLogIn();
  if (HasFatalFailure()) return;
  auto* t = openTicketUnlocked("00005");
  ASSERT_TRUE(t);
  auto refusal = buyAndConfirm(*t, "62", "150");  // lot 400
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->title(), "下单操作失败") << "a refused order comes back without its order";
  EXPECT_EQ(refusal->message(), "买卖数量须为每手股数的整数倍");
  ASSERT_TRUE(tapButton(*refusal, 0));
  frames(0.6);

  t->form().chooseStock(JQAppData::shareInstance()->stockByCode("00700"));
  frames(0.3);
  refusal = buyAndConfirm(*t, "381.1", "100");  // steps of 0.200 at 381
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->title(), "下单操作失败");
  EXPECT_EQ(refusal->message(), "价格不符合价位表");
  const auto log = hk_->orderLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].result, devbroker::BrokerCode::kOddLot);
  EXPECT_EQ(log[1].result, devbroker::BrokerCode::kOffTick);
  EXPECT_TRUE(hk_->account(880001)->orders().empty());
}

TEST_F(OrderRefusalsTest, BeforeTheOpeningAnOrderWaitsAndFrom0915AnAuctionOrderCannotBeCancelled) {
  brokerClock_ = kRefusalsWednesday0800;  // 08:00
  openTrading(true);
  launchAndLogIn();
  if (HasFatalFailure()) return;
  auto* t = openTicketUnlocked("00700");
  ASSERT_TRUE(t);
  keyIn(*t, JWTradeFieldPrice, "400");
  keyIn(*t, JWTradeFieldQuantity, "100");
  tap(t->buyButton());
  frames(0.6);
  auto confirmation = JWAlertView::currentAlertView();
  ASSERT_TRUE(confirmation);
  ASSERT_TRUE(tapButton(*confirmation, 1));
  auto account = JQAppData::shareInstance()->user()->hkAccount();
  ASSERT_TRUE(waitFor([&] { return account->orders().size() == 1; }));
  frames(0.6);
  EXPECT_EQ(JWAlertView::currentAlertView(), nullptr) << "taken, not refused";
  EXPECT_EQ(account->orders()[0]->statusText(), std::optional<std::string>("等待开盘"));
  EXPECT_EQ(account->orders()[0]->successQuantity(), 0);

  // An auction order, then 09:16: its cancel is refused.
  auto auction = std::make_shared<JQHOrder>();
  auction->setStock(JQAppData::shareInstance()->stockByCode("00700"));
  auction->setOrderType(JQHOrderType::Auction);
  auction->setQuantity(100);
  const auto manager = service().tradeManangerForSubAccount(account);
  manager->orderMake(auction);
  ASSERT_TRUE(waitFor([&] { return account->orders().size() == 2; }));
  brokerClock_ = kRefusalsWednesday0800 + 76 * 60;
  std::shared_ptr<JQOrder> waiting;
  for (const auto& o : account->orders())
    if (std::dynamic_pointer_cast<JQHOrder>(o)->orderType() == JQHOrderType::Auction) waiting = o;
  ASSERT_TRUE(waiting);
  manager->orderSetting(waiting, JQOrderSettingActionCancel);
  auto refusal = nextAlert(nullptr);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->title(), "00700.HK操作失败");
  EXPECT_EQ(refusal->message(), "9:15后竞价订单不能改单或撤单");
  ASSERT_TRUE(tapButton(*refusal, 0));
  frames(0.6);

  // 09:31: the market has opened; both fill.
  brokerClock_ = kRefusalsWednesday0800 + 91 * 60;
  hk_->matchNow();
  ASSERT_TRUE(waitFor([&] {
    const auto orders = account->orders();
    return orders.size() == 2 &&
           std::all_of(orders.begin(), orders.end(), [](const auto& o) { return o->successQuantity() == 100; });
  }));
}

}  // namespace
}  // namespace sessiontest
