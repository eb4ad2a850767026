// The root container: the order ticket behind the trade-password gate, the
// engine's notices it answers, the market-state ticker and the telephone
// sheet. Headless, on the manual clock, with a recording engine.

#include "ui/shell/JWMenuController.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "devbroker/HttpServer.h"
#include "devbroker/OpenPlatformService.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/shell/JWTodaySharedController.h"
#include "ui/trade/JWCapitalAccountController.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/shell/JWWebPages.h"
#include "ui/kit/JWHUDWindow.h"
#include "ui/quote/JWIndexController.h"
#include "ui/shell/JWLeftMenuController.h"
#include "ui/quote/JWSymbolsController.h"
#include "ui/shell/XPSidePanelController.h"
#include "ui/trade/JWOrderController.h"
#include "ui/uikit/ActionSheet.h"
#include "ui/uikit/NavigationController.h"

namespace shelltest {
namespace {

using uikit::ActionSheet;

// Fixture for the root menu controller. A case calls the controller or posts an engine
// notification, then reads what became visible: an alert, the presented container, the ticker or
// the recorded engine calls. Alerts, the status bar, the HUD and JQAppData are process-wide, so a
// case that leaves one of them changed affects the cases after it.
class MenuTest : public ShellTest {
 protected:
  // The user goes into JQAppData before launch(), and the engine's login is set before
  // showMainController(), so the root is built with its accounts already in place. A failed
  // assertion here makes gtest skip the case's body, and menu_ is therefore non-null wherever a
  // body uses it.
  void SetUp() override {
    ShellTest::SetUp();
    user_ = std::make_shared<JQUserData>();
    user_->setIdentifier("A880001");
    user_->setNickName("演示用户");
    // State 3 is one of the states that lead to the password prompt rather than to a notice about
    // the account, as the table of gate cases shows. With a held password the ticket then opens
    // without any alert.
    user_->hkAccount()->setAccountState(3);
    user_->usAccount()->setAccountState(3);
    JQAppData::shareInstance()->setUser(user_);
    launch();
    engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
    delegate_->showMainController();
    advance(0.1);
    // A borrowed pointer to the root of this moment. It is not refreshed when a case makes the
    // delegate build another root, so such a case has to look at root() again.
    menu_ = dynamic_cast<JWMenuController*>(root());
    ASSERT_NE(menu_, nullptr);
    auto& center = platform::NotificationCenter::defaultCenter();
    // Registered only after the root exists, so posts made while it was being built are not
    // counted.
    appear_ = center.addObserver(kNotifyTradeViewAppear, nullptr, [this](const platform::Notification&) { ++appears_; });
    disappear_ = center.addObserver(kNotifyTradeViewDisappear, nullptr,
                                    [this](const platform::Notification&) { ++disappears_; });
  }
  // The observer tokens go first because their callbacks capture this fixture. The sheet and the
  // overlay are shared objects that would outlive the case, so they are closed next, and the user
  // is taken out of the shared data before the base class tears down.
  void TearDown() override {
    appear_.reset();
    disappear_.reset();
    if (auto sheet = ActionSheet::visibleSheet()) sheet->dismissWithClickedButtonIndex(-1, false);
    if (JWHUDWindow::existHUD()) JWHUDWindow::sharedOverlay()->dismiss();
    JQAppData::shareInstance()->setUser(nullptr);
    ShellTest::TearDown();
  }

  // The cases depend only on a digest being held, not on its content. Without one, a Hong Kong
  // order on an account in state 3 stops at the password prompt.
  void holdPassword() { user_->setOrderPassword(JQUserData::PasswordDigest{1, 2, 3}); }

  // The ticket in the trade container's centre (a stand-in or the real
  // one), or nullptr.
  JWOrderTicket* ticket() const { return dynamic_cast<JWOrderTicket*>(ticketScreen()); }
  // Walks from the trade container to its centre navigation controller and takes the front of the
  // stack, not the top, so a screen pushed over the ticket does not hide it. Gives nullptr when
  // there is no container, when the centre is no navigation controller or when the stack is empty.
  uikit::ViewController* ticketScreen() const {
    auto container = menu_->panController();
    if (!container) return nullptr;
    auto* nav = dynamic_cast<uikit::NavigationController*>(container->centerPanel().get());
    if (!nav || nav->viewControllers().empty()) return nullptr;
    return nav->viewControllers().front().get();
  }
  // A missing alert becomes a plain text, so the comparison fails with a readable message instead
  // of dereferencing null.
  std::string alertTitle() {
    auto alert = shownAlert();
    return alert ? alert->title() : std::string("(none)");
  }
  // What the status-bar ticker shows or waits to show.
  std::vector<std::string> ticker() const {
    // Labels in use, marked by tag 1, come first and the waiting messages follow. back() is
    // therefore the last waiting message, or the last label in use when nothing waits.
    std::vector<std::string> out;
    const auto& bar = JWStatusBarWindow::sharedOverlay();
    for (int i = 0; i < 2; ++i)
      if (bar->messageLabel(i)->tag() == 1) out.push_back(bar->messageLabel(i)->text());
    for (const auto& m : bar->waitingMessages()) out.push_back(m.message());
    return out;
  }
  // Alerts are cleared before the container is dismissed, and the second of clock time lets the
  // dismissal finish, so that the next round of a loop finds panController() empty.
  void closeEverything() {
    JWAlertView::clearSharedQueue();
    menu_->dismissTradeController();
    advance(1.0);
  }

  std::shared_ptr<JQUserData> user_;
  JWMenuController* menu_ = nullptr;
  platform::ObserverToken appear_, disappear_;
  // Both counters run from the end of SetUp(). Cases with several steps save a value and compare
  // against it plus one.
  int appears_ = 0;
  int disappears_ = 0;
};

TEST_F(MenuTest, TheRootHoldsTheMenuAndTheWatchListAndKeepsTheIndexPanel) {
  auto container = menu_->mainMenuSidePanelController();
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->leftPanel(), menu_->leftMenuController());
  EXPECT_FLOAT_EQ(container->leftFixedWidth, 250);
  EXPECT_EQ(container->centerPanel(), menu_->defaultCenterController());
  EXPECT_EQ(menu_->leftMenuController()->defaultCenterController(), menu_->defaultCenterController());
  auto* nav = dynamic_cast<uikit::NavigationController*>(menu_->defaultCenterController().get());
  ASSERT_TRUE(nav && !nav->viewControllers().empty());
  auto* symbols = dynamic_cast<JWSymbolsController*>(nav->viewControllers().front().get());
  ASSERT_NE(symbols, nullptr);
  ASSERT_NE(symbols->indexController(), nullptr);
  // The panel's bounds are converted to window coordinates, because its frame within its parent
  // could not be compared with the height of the screen.
  const auto panel =
      symbols->indexController()->view()->convertRectToView(symbols->indexController()->view()->bounds(), nullptr);
  EXPECT_NEAR(panel.maxY(), uikit::Screen::bounds().height(), 1) << "the index panel sits at the bottom";
}

// One way of opening the ticket and what must come of it. The order is passed to the opener by
// reference, so an opener that makes one hands it back for the identity check.
struct TicketCase {
  const char* name;
  std::function<void(JWMenuController&, std::shared_ptr<JQOrder>&)> open;
  // Decides the expected title, sub-account, order class and order list together.
  bool us;
  bool sameOrder;  // the ticket holds the order handed in
  // True also for the buttons, whose order the menu makes itself. False means only that the caller
  // gave none: a Hong Kong ticket still ends up with one.
  bool hasOrder;
};

// Runs the five ways one after another on the same menu. Each round opens the ticket, checks it
// and closes it completely, so the next round presents a new container instead of reusing the old
// one.
TEST_F(MenuTest, ShowTradeViewTurnsEachArgumentIntoATicketAndItsAccount) {
  holdPassword();
  const TicketCase cases[] = {
      {"a button with tag 2", [](JWMenuController& m, std::shared_ptr<JQOrder>&) {
         uikit::Button b; b.setTag(2); m.showTradeViewWithOrder(b); }, true, false, true},
      {"a button with another tag", [](JWMenuController& m, std::shared_ptr<JQOrder>&) {
         uikit::Button b; b.setTag(1); m.showTradeViewWithOrder(b); }, false, false, true},
      {"a Hong Kong order", [](JWMenuController& m, std::shared_ptr<JQOrder>& o) {
         o = std::make_shared<JQHOrder>(); m.showTradeViewWithOrder(o); }, false, true, true},
      {"a US order", [](JWMenuController& m, std::shared_ptr<JQOrder>& o) {
         o = std::make_shared<JQUOrder>(); m.showTradeViewWithOrder(o); }, true, true, true},
      {"none", [](JWMenuController& m, std::shared_ptr<JQOrder>&) {
         // The null has to be a typed shared pointer so that the call picks the overload for
         // orders and not the one for buttons.
         m.showTradeViewWithOrder(std::shared_ptr<JQOrder>()); }, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<JQOrder> order;
    const int before = appears_;
    c.open(*menu_, order);
    // Time for the presentation to complete; the appear notice counted below is posted at its end.
    advance(0.6);
    ASSERT_NE(ticket(), nullptr);
    EXPECT_EQ(menu_->presentedViewController(), menu_->panController().get());
    EXPECT_EQ(appears_, before + 1) << "posted when the presentation completes";
    EXPECT_EQ(ticketScreen()->title(), c.us ? "美股交易" : "港股交易");
    // The screen is cross-cast to the interface that carries the sub-account. The Hong Kong
    // account is cast to the base pointer so that both arms of the conditional have one type.
    EXPECT_EQ(dynamic_cast<JQSubAccountBased*>(ticketScreen())->subAccount(),
              c.us ? user_->usAccount() : std::static_pointer_cast<JQSubAccount>(user_->hkAccount()));
    if (c.sameOrder) {
      // Compares pointers: the ticket must edit the very order it was given, not a copy of it.
      EXPECT_EQ(ticket()->order(), order);
    }
    // The Hong Kong ticket starts a new order of its own when given none.
    EXPECT_EQ(ticket()->order() != nullptr, c.hasOrder || !c.us);
    if (c.hasOrder) {
      // For a Hong Kong case the cast has to fail, so a US order in a Hong Kong ticket is caught
      // as well as the reverse.
      EXPECT_EQ(std::dynamic_pointer_cast<JQUOrder>(ticket()->order()) != nullptr, c.us);
    }
    auto* orders = dynamic_cast<JWOrderController*>(menu_->panController()->rightPanel().get());
    ASSERT_NE(orders, nullptr);
    // The US list derives from the common order list, so the earlier cast succeeds for both
    // markets and only this one tells them apart.
    EXPECT_EQ(dynamic_cast<JWUOrderController*>(orders) != nullptr, c.us);
    EXPECT_FLOAT_EQ(menu_->panController()->rightFixedWidth, 267);
    // Open beside the ticket, the list lies wholly in the part that shows.
    menu_->panController()->showRightPanelAnimated(false);
    advance(0.6);
    const uikit::Rect shown = orders->view()->convertRectToView(orders->view()->bounds(), nullptr);
    // On the 320-point screen a list 267 wide starts at 53. A list laid out at full width under
    // the panel would fail here or at the width below.
    EXPECT_DOUBLE_EQ(shown.x(), 320 - 267);
    EXPECT_DOUBLE_EQ(shown.width(), 267);
    // The disappear notice is posted by the call itself, before any clock time passes, whereas the
    // container is let go only after the closing animation.
    const int gone = disappears_;
    menu_->dismissTradeController();
    EXPECT_EQ(disappears_, gone + 1);
    advance(1.0);
    EXPECT_EQ(menu_->panController(), nullptr);
  }
  // The sixth call: five rounds dismissed a container each, and this one has none left but still
  // posts, which brings the count to 6.
  menu_->dismissTradeController();
  EXPECT_EQ(disappears_, 6) << "without a container it only posts";
}

TEST_F(MenuTest, ASecondTicketReusesTheContainerAndPopsToTheTicket) {
  holdPassword();
  auto first = std::make_shared<JQHOrder>();
  menu_->showTradeViewWithOrder(first);
  advance(0.6);
  auto container = menu_->panController();
  ASSERT_NE(container, nullptr);
  auto* nav = dynamic_cast<uikit::NavigationController*>(container->centerPanel().get());
  // A pushed screen and an open right panel put the container in a state that the second ticket
  // has to undo.
  nav->pushViewController(std::make_shared<uikit::ViewController>(), false);
  container->showRightPanelAnimated(false);
  const int before = appears_;
  auto second = std::make_shared<JQHOrder>();
  menu_->showTradeViewWithOrder(second);
  // Checked before the clock moves. The container is already presented, so there is no completion
  // to wait for as with the first ticket.
  EXPECT_EQ(appears_, before + 1) << "posted again at once";
  advance(0.6);
  EXPECT_EQ(menu_->panController(), container);
  EXPECT_EQ(ticket()->order(), second);
  // One controller left means the pushed screen was popped, and ticket() then shows that the
  // remaining one holds the second order.
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(container->state(), XPSidePanelController::StateCenterVisible);
  closeEverything();
}

// An account state with the alert it leads to. In the table, notices about the account leave the
// ticket open behind them, while the two password prompts hold it back.
struct GateCase {
  int state;
  // Matters in state 3: true asks the user to enter the password, false asks to set one.
  bool hasTradePassword;
  std::string title;  // of the alert shown
  bool ticketOpens;
};

// No password is held here, unlike in the other ticket cases, so each call has to pass the gate.
TEST_F(MenuTest, ThePasswordRequestDependsOnTheAccountState) {
  const GateCase cases[] = {
      {0, true, "您暂无港股交易权限", true},
      {1, true, "资料审核中", true},
      {2, true, "港股账户即将开通", true},
      {4, true, "港股账户被禁止交易", true},
      {3, true, "请输入交易密码", false},
      {5, true, "请输入交易密码", false},
      {3, false, "请设置交易密码", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    user_->hkAccount()->setAccountState(c.state);
    user_->setHasTradePassword(c.hasTradePassword);
    menu_->showTradeViewWithOrder(std::make_shared<JQHOrder>());
    EXPECT_EQ(alertTitle(), c.title);
    advance(0.6);
    EXPECT_EQ(ticket() != nullptr, c.ticketOpens);
    if (c.state == 0) {
      auto alert = JWAlertView::currentAlertView();
      EXPECT_EQ(buttonTitles(*alert), (std::vector<std::string>{"致电客服", "我知道了"}));
      EXPECT_NE(alert->message().find("了解相关开户业务"), std::string::npos);
    }
    if (c.title == "请输入交易密码") {
      EXPECT_EQ(buttonTitles(*JWAlertView::currentAlertView()), (std::vector<std::string>{"取消", "确认"}));
    }
    // The prompt is a shared object that keeps the action waiting for a password. Left there, the
    // action of this round would still be waiting when the next round opens its own prompt.
    JWTradePasswordPrompt::shared()->dropKeptOrderAction();
    closeEverything();
  }
}

// The request arrives although a digest is held. The menu answers it with a single engine command
// and must not bother the user with an alert.
TEST_F(MenuTest, AHeldPasswordShowsNothingAndSendsTheCommandWithoutAPassword) {
  holdPassword();
  platform::Dictionary info;
  // The dictionary value carries the account as a platform::Object pointer, hence the upcast
  // before it is wrapped.
  info.set(kJQSubAccount, platform::Value(std::static_pointer_cast<platform::Object>(user_->hkAccount())));
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderPasswordRequest, nullptr, info);
  EXPECT_EQ(engine_->count("forgetOrderPassword"), 1);
  EXPECT_EQ(shownAlert(), nullptr);
}

TEST_F(MenuTest, CancelOnThePromptClosesTheTicketASecondLaterAndDropsTheKeptAction) {
  // The ticket is open; the engine then asks for the password.
  holdPassword();
  menu_->showTradeViewWithOrder(std::make_shared<JQHOrder>());
  advance(0.6);
  ASSERT_NE(ticket(), nullptr);
  // Dropping the digest while the account still has a trade password gives the prompt to enter it,
  // not the one to set it.
  user_->setOrderPassword(std::nullopt);
  user_->setHasTradePassword(true);
  int ran = 0;
  // The kept action only counts its runs. It refers to a local variable, so it must have been run
  // or dropped before the case ends.
  JWTradePasswordPrompt::shared()->checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ++ran; });
  auto alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  ASSERT_EQ(alert->title(), "请输入交易密码");
  tapAlertButton(*alert, 0);  // "取消"
  advance(0.3);
  EXPECT_NE(menu_->panController(), nullptr) << "not yet";
  // Saved when 0.3 s have been advanced since the tap, with the container still there. The notice
  // has to come within the next 0.2 s, and the container goes once the animation is over.
  const int gone = disappears_;
  advance(0.2);
  EXPECT_EQ(disappears_, gone + 1);
  advance(1.0);
  EXPECT_EQ(menu_->panController(), nullptr);

  // A password accepted on a later prompt does not run the cancelled action.
  platform::Dictionary ok;
  ok.set(kJQResponseResultCode, platform::Value(int64_t(0)));
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderPasswordResponse, nullptr, ok);
  pump();
  // Result code 0 reports an accepted password. Had the cancel not dropped the kept action, this
  // answer would have run it and made the count 1.
  EXPECT_EQ(ran, 0);
  // Whereas an action kept for a prompt not cancelled runs.
  JWTradePasswordPrompt::shared()->checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ++ran; });
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderPasswordResponse, nullptr, ok);
  pump();
  EXPECT_EQ(ran, 1);
}

// A response as the engine posts it. When an error is given only the title is checked, otherwise
// only the ticker line.
struct ResultCase {
  const char* notification;
  // Changes the wording for failures: a failed new order is titled 下单失败 when the order comes along
  // and 下单操作失败 when it does not.
  bool withOrder;
  std::optional<std::string> error;
  std::string title;   // alert, when an error comes
  std::string ticker;  // otherwise
};

TEST_F(MenuTest, OrderResultsGiveAFailureAlertOrATickerLine) {
  const ResultCase cases[] = {
      {kJQNotifyOrderMakeResponse, true, "资金不足", "下单失败", ""},
      {kJQNotifyOrderMakeResponse, false, "资金不足", "下单操作失败", ""},
      {kJQNotifyOrderSettingResponse, false, "不可撤单", "操作失败", ""},
      {kJQNotifyOrderEditResponse, true, "价格无效", "改单失败", ""},
      {kJQNotifyOrderEditResponse, false, "价格无效", "改单操作失败", ""},
      {kJQNotifyOrderMakeResponse, true, std::nullopt, "", "下单已发送"},
      {kJQNotifyOrderSettingResponse, true, std::nullopt, "", "操作已发送"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.notification) + " " + c.title + c.ticker);
    // Empties the ticker, so that its last line can only come from the response of this round.
    JWStatusBarWindow::hide();
    platform::Dictionary info;
    if (c.withOrder) info.set("JQOrder", platform::Value(std::static_pointer_cast<platform::Object>(std::make_shared<JQHOrder>())));
    if (c.error) info.set(kJQResponseErrorMessage, platform::Value(*c.error));
    platform::NotificationCenter::defaultCenter().post(c.notification, nullptr, info);
    if (c.error) {
      auto alert = shownAlert();
      ASSERT_NE(alert, nullptr);
      EXPECT_EQ(alert->title(), c.title);
      EXPECT_EQ(alert->message(), *c.error);
      EXPECT_EQ(buttonTitles(*alert), std::vector<std::string>{"我知道了"});
      // Without this the next failing case would find the alert of this one still at the front of
      // the queue.
      JWAlertView::clearSharedQueue();
    } else {
      // The ticker line is read only after the main loop has had a turn.
      pump();
      ASSERT_FALSE(ticker().empty());
      EXPECT_EQ(ticker().back(), c.ticker);
      EXPECT_EQ(shownAlert(), nullptr);
    }
  }
  // A failed order update.
  auto order = std::make_shared<JQHOrder>();
  platform::Dictionary info;
  info.set("JQOrder", platform::Value(std::static_pointer_cast<platform::Object>(order)));
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderInfoUpdated, nullptr, info);
  EXPECT_EQ(shownAlert(), nullptr) << "an order without an error shows nothing";
  // The dictionary holds a pointer to this same order, so setting the error here changes what the
  // second post carries without building it again.
  order->setLastError("改单被拒");
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderInfoUpdated, nullptr, info);
  auto alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "订单  未能成功生效");
  EXPECT_EQ(alert->message(), "改单被拒");
}

TEST_F(MenuTest, QuoteServerNoticesAndTheSwitchOverlay) {
  platform::Dictionary info;
  info.set(kJQResponseErrorMessage, platform::Value(std::string("实时行情已在另一台设备使用")));
  platform::NotificationCenter::defaultCenter().post(kJQNotifyQuoteServerWillSwitch, nullptr, info);
  auto alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "港股行情状态提示");
  EXPECT_EQ(alert->message(), "实时行情已在另一台设备使用");
  EXPECT_EQ(buttonTitles(*alert), (std::vector<std::string>{"启用实时行情", "继续使用延时"}));
  // Button 0 enables real-time quotes. The recorder writes the argument after the colon, so the
  // count matches only a switch with the value 1.
  tapAlertButton(*alert, 0);
  EXPECT_EQ(engine_->count("quoteServerSwitch:1"), 1);
  ASSERT_TRUE(JWHUDWindow::existHUD());
  auto hud = JWHUDWindow::sharedOverlay();
  EXPECT_EQ(hud->title(), "港股行情状态");
  EXPECT_EQ(hud->tipsMessage(), "正在切换");
  // Lets go of the case's own reference, so that it cannot keep the overlay in existence when the
  // next notice is expected to end it.
  hud.reset();

  // The mainland-card notice closes the overlay.
  platform::NotificationCenter::defaultCenter().post(kJQNotifyQuoteMainlandCardUsedOverseas);
  EXPECT_FALSE(JWHUDWindow::existHUD());
  alert = shownAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->message(), "您购买的港股实时行情仅限在中国大陆使用，本机已切换至延时行情");
  JWAlertView::clearSharedQueue();

  // The overlay's own close button ends it too.
  menu_->exchangeQuoteToRealtime();
  ASSERT_TRUE(JWHUDWindow::existHUD());
  // The touch event is sent straight to the control. The clock then advances, because this way of
  // closing takes time, while the notice above closed the overlay at once.
  JWHUDWindow::sharedOverlay()->closeButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  EXPECT_FALSE(JWHUDWindow::existHUD());
}

TEST_F(MenuTest, TheMarketStateGoesToTheTickerOnlyWhileLoggedIn) {
  auto* data = JQAppData::shareInstance();
  // Switches one market between not open and one other state, so each call is a real change
  // whatever state an earlier case left behind.
  auto flipState = [&](bool us) {
    if (us)
      data->setUsMarketState(data->usMarketState() == JQMarketStateNotOpen ? JQMarketState(3) : JQMarketStateNotOpen);
    else
      data->setMarketState(data->marketState() == JQMarketStateNotOpen ? JQMarketState(2) : JQMarketStateNotOpen);
    pump();
  };
  engine_->tradeLoggedIn = false;
  // The ticker may already hold lines, so the logged-out part compares it with this copy rather
  // than with an empty list.
  const auto before = ticker();
  flipState(false);
  flipState(true);
  EXPECT_EQ(ticker(), before) << "nothing while the trade session is not logged in";
  engine_->tradeLoggedIn = true;
  flipState(false);
  ASSERT_FALSE(ticker().empty());
  EXPECT_EQ(ticker().back(), "港股" + data->marketStateString().value_or(""));
  flipState(true);
  EXPECT_EQ(ticker().back(), "美股" + data->usMarketStateString().value_or(""));
}

// At login the states are not known yet (未开盘 until the server speaks); the
// server's states come a moment later. Notices wait newest first, so the
// first word of a market must not come back after the server's.
TEST_F(MenuTest, TheTickerNeverShowsAMarketStateAfterTheOneThatReplacedIt) {
  auto* data = JQAppData::shareInstance();
  // The states a start has (the data's, which an earlier case may have moved).
  data->setMarketState(JQMarketStateNotOpen);
  data->setUsMarketState(JQMarketStateNotOpen);
  pump();
  // Going through the login screen makes the delegate build a new root, whose first ticker lines
  // are what this case is about.
  delegate_->showLoginController();
  advance(0.5);
  // Has to be set before the root is built, since the market state is not announced while the
  // trade session is logged out.
  engine_->tradeLoggedIn = true;
  delegate_->showMainController();  // a new root, as after a login
  advance(0.1);
  ASSERT_NE(dynamic_cast<JWMenuController*>(root()), nullptr);
  ASSERT_FALSE(ticker().empty()) << "the states at the root's start";
  data->setMarketState(JQMarketState(6));
  data->setUsMarketState(JQMarketState(6));
  pump();
  std::vector<std::string> shown;
  std::string onLabel[2];
  const auto& bar = JWStatusBarWindow::sharedOverlay();
  // Samples the two labels 300 times at 0.1 s, which is 30 s of clock time. The last check of the
  // case confirms that the queue ran empty within it.
  for (int step = 0; step < 300; ++step) {
    advance(0.1, 0.05);
    for (int i = 0; i < 2; ++i) {
      const std::string text = bar->messageLabel(i)->tag() == 1 ? bar->messageLabel(i)->text() : std::string();
      // A text is recorded when it changes on its label, so one that stays for ten samples counts
      // once. A blank in between resets the memory, and the same text coming back is recorded
      // again.
      if (!text.empty() && text != onLabel[i]) shown.push_back(text);
      onLabel[i] = text;
    }
  }
  ASSERT_FALSE(shown.empty());
  std::string lastUS, lastHK;
  // Lines starting with 美股 go to the US variable, the others to the Hong Kong one, and later lines
  // overwrite earlier ones. An older state may be shown first, but the final text of each market
  // must be the closed state.
  for (const auto& text : shown) (text.rfind("美股", 0) == 0 ? lastUS : lastHK) = text;
  EXPECT_EQ(lastUS, "美股已收盘");
  EXPECT_EQ(lastHK, "港股已收盘");
  // A message still waiting could appear after the sampling ended and would make the two checks
  // above worthless.
  EXPECT_TRUE(bar->waitingMessages().empty());
}

// Here the order comes in through the engine's notification rather than a direct call. The held
// password lets it pass the gate without a prompt.
TEST_F(MenuTest, AnOrderRequestOpensTheTicketWithThatOrder) {
  holdPassword();
  auto order = std::make_shared<JQHOrder>();
  order->setSide(2);
  platform::Dictionary info;
  info.set("JQOrder", platform::Value(std::static_pointer_cast<platform::Object>(order)));
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderMakeRequest, nullptr, info);
  advance(0.6);
  ASSERT_NE(ticket(), nullptr);
  EXPECT_EQ(ticket()->order(), order);
  closeEverything();
}

TEST_F(MenuTest, TheFreeQuotePageReplacesWhatIsPresentedAndIsDroppedWhenClosed) {
  holdPassword();
  menu_->showTradeViewWithOrder(std::make_shared<JQHOrder>());
  advance(0.6);
  ASSERT_NE(ticket(), nullptr);
  platform::NotificationCenter::defaultCenter().post(kJQNotifyShouldShowFreeQuoteTips);
  // Long enough for the ticket to leave the screen and the page to be presented in its place.
  advance(1.5);
  auto page = menu_->adNavController();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->pageID(), 18006);
  EXPECT_EQ(menu_->presentedViewController(), page.get());
  platform::NotificationCenter::defaultCenter().post(kJQNotifyShouldShowFreeQuoteTips);
  advance(0.6);
  EXPECT_EQ(menu_->adNavController(), page) << "one page at a time";
  // Closing the ticket that is no longer on screen leaves the page alone.
  menu_->dismissTradeController();
  advance(0.6);
  // The trade dismissal must act only on its own container. Dismissing whatever is presented would
  // take this page down.
  EXPECT_EQ(menu_->presentedViewController(), page.get());
  page->close();
  advance(1.0);
  // The menu has to forget a closed page, because a page it still held would count as the one page
  // allowed at a time.
  EXPECT_EQ(menu_->adNavController(), nullptr);
  EXPECT_EQ(menu_->presentedViewController(), nullptr);
}

// The third index is the cancel button, which closes the sheet without opening a URL.
TEST_F(MenuTest, TheTelephoneSheetDialsTheChosenRegion) {
  struct Case {
    int index;
    std::optional<std::string> url;
  };
  // The expected URLs are written out here, while the button titles below are compared with what
  // JWServiceContacts returns.
  const std::string hk = "tel:" + std::string("+85238965500");
  const std::string sz = "tel:" + std::string("4008206600");
  for (const Case& c : {Case{0, hk}, Case{1, sz}, Case{2, std::nullopt}}) {
    // Each round compares the whole list of opened URLs, so those of the round before have to go.
    opened_.clear();
    menu_->showTelSheet();
    auto sheet = ActionSheet::visibleSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "请选择地区");
    ASSERT_EQ(sheet->numberOfButtons(), 3);
    EXPECT_EQ(sheet->buttonTitleAtIndex(0), "香港 " + JWServiceContacts::hongKongTelephone());
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "深圳 " + JWServiceContacts::mainlandTelephone());
    EXPECT_EQ(sheet->cancelButtonIndex(), 2);
    // Lets the sheet finish sliding in before the tap, which is aimed at the button's view.
    advance(0.4);
    tap(*sheet->buttons()[std::size_t(c.index)]);
    advance(0.4);
    EXPECT_EQ(ActionSheet::visibleSheet(), nullptr);
    EXPECT_EQ(opened_, c.url ? std::vector<std::string>{*c.url} : std::vector<std::string>{});
  }
}

// The capital account in the centre, as the left menu puts it there, with
// the open-platform manager asking the development broker.
class MenuShareTest : public MenuTest {
 protected:
  // The server has to run before its URL can be put into the settings. The shared manager is
  // released last, so that the next sharedInstance() call builds one with these settings.
  void SetUp() override {
    MenuTest::SetUp();
    ASSERT_TRUE(http_.start());
    JWOpenPlatformsManager::Settings settings = JWOpenPlatformsManager::defaultSettings();
    settings.apiBaseURL = http_.url("/mobile/");
    settings.session = [] { return JWOpenPlatformsManager::Session{880001, "web-key"}; };
    JWOpenPlatformsManager::setSettings(settings);
    JWOpenPlatformsManager::releaseSharedInstance();
  }
  // Undoes SetUp() from the inside out: the manager goes before the settings it was built with and
  // before the server it talks to.
  void TearDown() override {
    JWOpenPlatformsManager::releaseSharedInstance();
    JWOpenPlatformsManager::setSettings(std::nullopt);
    http_.stop();
    MenuTest::TearDown();
  }
  // Counts received requests whose path holds the binding query; each comparison adds 0 or 1.
  size_t bindingRequests() const {
    size_t n = 0;
    for (const auto& r : http_.received()) n += r.path.find("get-binded-platform") != std::string::npos;
    return n;
  }

  // Declared before the service, which is constructed with a reference to it. Members are
  // destroyed in reverse order, so the server also outlives the service.
  devbroker::HttpServer http_;
  devbroker::OpenPlatformService service_{http_};
};

TEST_F(MenuShareTest, TheCapitalAccountAsksForTheBindingsBeforeItsShareCard) {
  service_.setBound(true, false);
  // Long enough that the card is on screen before the answer.
  service_.setReplyDelay(std::chrono::milliseconds(600));
  auto capital = std::dynamic_pointer_cast<JWCapitalAccountController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWCapitalAccountController"));
  ASSERT_NE(capital, nullptr);
  // The account is set before the controller is put on screen, so its view comes up with it.
  capital->setSubAccount(user_->hkAccount());
  menu_->setCenterPanelController(JWBaseNavController::initWithCoder(capital));
  advance(0.6);
  ASSERT_TRUE(capital->todaySharedButton()->window());
  auto* scroll = capital->scrollView();
  // The offset that would put the button's top in the middle of the view, so that the tap can
  // reach it. With the button at 700 and a view 400 high it is 500, and the clamp keeps it within
  // what can be scrolled.
  const double middle = capital->todaySharedButton()->frame().y() - scroll->bounds().height() / 2;
  scroll->setContentOffset({0, std::clamp(middle, 0.0, scroll->maximumOffset().y)});
  advance(0.2);

  tap(*capital->todaySharedButton());
  auto manager = JWOpenPlatformsManager::sharedInstance();
  EXPECT_EQ(manager->requestsInFlight(), 1u) << "the question is out as the card starts to show";
  EXPECT_FALSE(manager->hadBindedQQ());
  advance(0.6);
  auto* card = dynamic_cast<JWTodaySharedController*>(capital->presentedViewController());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->subAccount(), user_->hkAccount());
  EXPECT_FALSE(manager->hadBindedQQ()) << "the card shows before the broker answers";

  // The answer comes from a real server with a delay, so the loop runs until it arrives or five
  // seconds have passed.
  ASSERT_TRUE(main_->runUntil([&] { return manager->hadBindedQQ(); }, std::chrono::seconds(5)));
  EXPECT_FALSE(manager->hadBindedSina());
  EXPECT_EQ(bindingRequests(), 1u);
  EXPECT_EQ(capital->presentedViewController(), card) << "the answer leaves the card up";
  // Bound to QQ now: a share to QQ zone from the card asks for no authorisation.
  int asks = 0;
  auto ask = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyShowSharedBindRequst, nullptr, [&](const platform::Notification&) { ++asks; });
  int runs = 0;
  // The action must run within this call, since the binding is already known and nothing needs to
  // be asked.
  manager->sendSharedType(JWSharedTypeQZone, [&] { ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(asks, 0);
  // The card is taken down inside the case, so that nothing is left presented when the fixture
  // closes the root.
  capital->dismissViewController(false);
  advance(0.6);
}

}  // namespace
}  // namespace shelltest
