// The positions screens with the real engine against the development
// broker's Hong Kong paper account: a buy placed through the trade manager
// fills, the holding shows in the positions screen, the quote screen's
// position panel and the capital account; a new price revalues them; a sell
// of everything clears the panel to its "0" texts and leaves no observer on
// the old position.

#include "tests/support/HongKongTradeParts.h"
#include "tests/ui/support/SessionUiTest.h"

#include "devbroker/HKTradeService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/trade/JQTradeNotifications.h"
#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWTipsView.h"
#include "ui/trade/JWCapitalAccountController.h"
#include "ui/trade/JWPositionCell.h"
#include "ui/trade/JWPositionController.h"
#include "ui/trade/JWQMiniPositionController.h"
#include "ui/trade/TradeScreens.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

namespace {

using sessiontest::SessionFixture;

// 380000 is 380.000. Orders and values use units of 1/100000, so a price in thousandths is
// multiplied by 100 on the way: 380000 becomes 38,000,000.
constexpr uint32_t kBrokerTencentPrice = 380000;  // thousandths

class PositionBrokerTest : public uitest::SessionUiTest {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return sessiontest::hongKongTradeParts(); }

  void SetUp() override {
    SessionUiTest::SetUp();
    // A fatal failure in the base set-up leaves only that function, so without this check the
    // lines below would run on a half-built session.
    if (HasFatalFailure()) return;
    uikit::Screen::setScale(2);
    uikit::Animator::setAnimationsEnabled(true);
    registerTradeScreens();
    openMarket({{1000000700, "00700", 1, 1, 1, kBrokerTencentPrice}}, kHongKongTrading);
    // Both observers are in place before logIn(), so the first account answer is counted and
    // cannot slip by unseen.
    infos_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyAccountInfoResponsed, nullptr, [this](const platform::Notification&) { ++accountInfos_; });
    makes_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifyOrderMakeResponse, nullptr, [this](const platform::Notification&) { ++orderMakes_; });
  }

  void TearDown() override {
    JWTipsView::removeAllTips();
    JWAlertView::clearSharedQueue();
    // The window is made by the test body, not by SetUp(), so it is still null when a test stops
    // early.
    if (window_) {
      uikit::Window::setApplicationWindow(nullptr);
      window_->setRootViewController(nullptr);
    }
    window_.reset();
    nav_.reset();
    // The blocks count into members of this fixture, so they are removed before the base class
    // takes the session down.
    infos_.reset();
    makes_.reset();
    SessionUiTest::TearDown();
  }

  // Reads the account from the current user at each call. It needs a logged-in user, so call it
  // only after logIn().
  std::shared_ptr<JQHSubAccount> account() { return JQAppData::shareInstance()->user()->hkAccount(); }

  void logIn() {
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    // The login answer alone does not bring the account's figures; the wait goes on until the
    // first account information has arrived, so the cash read next is the broker's.
    ASSERT_TRUE(waitFor([&] { return accountInfos_ >= 1; }));
  }

  // Side 1 buys and 2 sells. The function returns once the broker has answered the order, which is
  // not yet the fill: the caller waits for the holding to change.
  void place(int side, int64_t quantity) {
    auto order = std::make_shared<JQHOrder>();
    order->setStock(JQAppData::shareInstance()->stockByCode("00700"));
    // When the stock is not cached yet the order has no stock, and the code is what names it to
    // the broker.
    if (!order->stock()) order->setCode("00700");
    order->setOrderType(JQHOrderType::Normal);
    order->setSide(side);
    // Takes the market's present price, or the opening price when the market reports 0, and turns
    // thousandths into five-zero units.
    order->setPrice(
        JQFiveZero(int64_t(market_->priceOf(1000000700) ? market_->priceOf(1000000700) : kBrokerTencentPrice) * 100));
    order->setQuantity(quantity);
    // The count is taken before sending, so an answer to an earlier order cannot end the wait.
    const int before = orderMakes_;
    std::dynamic_pointer_cast<JQHTradeMananger>(service().hkTradeMananger())->orderMake(order);
    ASSERT_TRUE(waitFor([&] { return orderMakes_ > before; }));
  }

  // A position sold down to zero may still be in the list, so it counts as held only with a
  // quantity above 0. Null entries are passed over.
  std::shared_ptr<JQPosition> heldTencent() {
    for (const auto& p : account()->positions())
      if (p && p->code() == "00700" && p->quantity() > 0) return p;
    return nullptr;
  }

  // Goes forward in steps of 1/60 second rather than one jump, so animations run through their
  // intermediate frames; half a second takes about thirty steps.
  void frames(double seconds) {
    for (double done = 0; done < seconds; done += 1.0 / 60) advance(1.0 / 60);
  }

  platform::ObserverToken infos_, makes_;
  int accountInfos_ = 0;
  int orderMakes_ = 0;
  std::shared_ptr<uikit::Window> window_;
  std::shared_ptr<uikit::NavigationController> nav_;
};

TEST_F(PositionBrokerTest, AFilledBuyShowsEverywhereRevaluesAndASellOutClearsThePanel) {
  logIn();
  // Kept from before the buy, because the wait after it needs a changed cash figure as well as a
  // holding: the two need not arrive together, and the cash label is compared next.
  const int64_t startCash = account()->cash();
  nav_ = std::dynamic_pointer_cast<uikit::NavigationController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWAccountController_nav"));
  ASSERT_TRUE(nav_);
  auto positions = std::dynamic_pointer_cast<JWPositionController>(nav_->viewControllers().front());
  positions->setSubAccount(account());
  window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
  window_->setRootViewController(nav_);
  window_->makeKeyAndVisible();
  uikit::Window::setApplicationWindow(window_.get());
  main_->runUntilIdle();
  EXPECT_EQ(positions->tableView()->numberOfRowsInSection(0), 1);

  // Buy 100 at the market: it fills, and the screens follow the account.
  place(1, 100);
  ASSERT_TRUE(waitFor([&] { return heldTencent() != nullptr && account()->cash() != startCash; }));
  auto held = heldTencent();
  // The holding can exist before its stock is attached, and both the panel and the new price below
  // need that stock.
  ASSERT_TRUE(waitFor([&] { return held->stock() != nullptr; }));
  // Lays the table out so that the cell for the new holding exists when it is asked for.
  positions->tableView()->layoutIfNeeded();
  auto* row = dynamic_cast<JWPositionCell*>(positions->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->codeLabel()->text(), held->symbol());
  EXPECT_EQ(row->quantityLabel()->text(), "100");
  EXPECT_EQ(positions->userCashLabel()->text(), jwFiveZeroMoneyString(account()->cash()));

  auto panel = std::dynamic_pointer_cast<JWQMiniPositionController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWQMiniPositionController"));
  // Loads the panel's view first, so its labels are there when the stock is set. The panel is
  // given only the stock and finds the position itself.
  panel->view();
  panel->setStock(held->stock());
  EXPECT_EQ(panel->position(), held);
  EXPECT_EQ(panel->myQuantityLabel()->text(), "100");

  // A new price revalues the holding, the row, the panel and the figures.
  auto stock = held->stock();
  // Without a quote session here the stock may hold no price yet: move it
  // from the fill price, as a push would.
  const uint32_t moved = (stock->price() ? stock->price() : kBrokerTencentPrice) + 2000;
  // From 380000 the price moves to 382000, which is 382.000 or 38,200,000 in five-zero units. For
  // 100 shares the value is 3,820,000,000, which is 38,200.00000. The row and the panel are not
  // told; they must follow the stock.
  stock->setPrice(moved);
  EXPECT_EQ(row->priceLabel()->text(), "@" + jwFiveZeroMiniTwoFractionString(int64_t(moved) * 100));
  EXPECT_EQ(panel->referenceValueLabel()->text(), JWQMiniPositionController::stringJudgeValue(int64_t(moved) * 100 * 100));
  EXPECT_EQ(positions->userPositionValueLabel()->text(), jwFiveZeroMoneyString(account()->positionValue()));
  // The account's whole position value equals this one holding's, so this also shows that nothing
  // else is held.
  EXPECT_EQ(account()->positionValue(), int64_t(moved) * 100 * 100);

  // For review (QUELMO_KEEP_TEST_HOME keeps them).
  const auto folder = testsupport::freshFolder("positions_walk");
  window_->layoutIfNeeded();
  ASSERT_TRUE(uikit::Window::screenImage(2).writePng((folder / "positions.png").string()));

  // The capital account of the same account.
  positions->onDetailButton();
  // Gives the push of the capital screen time to run before its controller is looked up on top of
  // the stack.
  frames(0.5);
  auto* capital = dynamic_cast<JWCapitalAccountController*>(nav_->topViewController());
  ASSERT_NE(capital, nullptr);
  window_->layoutIfNeeded();
  ASSERT_TRUE(uikit::Window::screenImage(2).writePng((folder / "capital.png").string()));
  EXPECT_EQ(capital->valueLabel("cashLabel")->text(), jwFiveZeroMoneyString(account()->cash()));
  // Component 1 of the ring is the cash; changing the order of the components breaks this line.
  EXPECT_EQ(capital->ringView()->components()[1].value, account()->cash());

  // Sell everything: the panel drops the position and its observations.
  place(2, 100);
  ASSERT_TRUE(waitFor([&] { return heldTencent() == nullptr; }));
  EXPECT_EQ(panel->position(), nullptr);
  EXPECT_EQ(panel->myQuantityLabel()->text(), "0");
  EXPECT_EQ(panel->referenceValueLabel()->text(), "0");
  // held keeps the position alive after the account has dropped it, so its observers can still be
  // counted. Zero covers the table row as well as the panel: an observer left by either would fail
  // here.
  EXPECT_EQ(held->observationCount("quantity"), 0u);
  EXPECT_EQ(held->observationCount("quantityTradeable"), 0u);
}

}  // namespace
