/*
 * Checks the small panel that shows the holding of one stock, first on its own and then inside a
 * quote screen. Given a stock, the panel takes the account of that stock's market and looks for
 * the position in its list; later changes to the price, the quantities or the list reach its
 * labels without another call. Observation counts show that a position which is sold out or
 * replaced is let go, as is the one held when the panel ends. In the quote screen the trade button
 * asks for an order and closes the panel about a second later.
 */
#include "ui/trade/JWQMiniPositionController.h"

#include <gtest/gtest.h>

#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQUserDefaults.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/quote/QuoteScreenTestSupport.h"
#include "tests/ui/trade/PositionTestSupport.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWThemeFollower.h"
#include "ui/uikit/ScreenRegistry.h"

namespace {

using positiontest::kOne;

class MiniPositionTest : public positiontest::PositionScreenTest {
 protected:
  std::shared_ptr<JWQMiniPositionController> makePanel() {
    auto panel = std::dynamic_pointer_cast<JWQMiniPositionController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWQMiniPositionController"));
    EXPECT_NE(panel, nullptr);
    // The result is not used: asking for the view loads it, so the labels exist before a case
    // reads them.
    panel->view();
    return panel;
  }
  // The eight figures that fall to "0" together when there is no holding. The account and currency
  // labels are left out because they stay filled after a sale.
  static std::vector<std::string> values(const JWQMiniPositionController& p) {
    return {p.myQuantityLabel()->text(),  p.maxCouldSellLabel()->text(),   p.profitLabel()->text(),
            p.todayProfitLabel()->text(), p.referenceValueLabel()->text(), p.costLabel()->text(),
            p.profitRatioLabel()->text(), p.todayValueLabel()->text()};
  }
  static std::vector<std::string> zeros() { return std::vector<std::string>(8, "0"); }
};

TEST_F(MiniPositionTest, ShowsTheLiveHoldingAndClearsToZeroOnceSoldOut) {
  auto stock = positiontest::hkStock(1, "00700", 300'000);  // 300.000
  auto other = positiontest::hkStock(2, "00005", 50'000);
  auto held = positiontest::hkPosition(stock, 1'200, 240'000 * kOne, 800);
  // The holding is second in the list, so the panel has to search by stock and cannot take the
  // first entry.
  hk_->setPositions({positiontest::hkPosition(other, 400, 18'000 * kOne), held});
  auto panel = makePanel();
  EXPECT_EQ(values(*panel), zeros()) << "no stock yet";
  panel->setStock(stock);
  EXPECT_EQ(panel->position(), held);
  EXPECT_EQ(panel->accountLabel()->text(), "港股账户");
  EXPECT_EQ(panel->currencyLabel()->text(), "HKD");
  EXPECT_EQ(panel->myQuantityLabel()->text(), "1,200");
  EXPECT_EQ(panel->maxCouldSellLabel()->text(), "800");
  // 1,200 shares at 300.000 are worth 360,000. Less the cost of 240,000 that leaves 120,000, which
  // is 50% of the cost, and the cost per share is 240,000 / 1,200 = 200.
  EXPECT_EQ(panel->referenceValueLabel()->text(), "360,000.0");
  EXPECT_EQ(panel->profitLabel()->text(), "120,000.0");
  EXPECT_EQ(panel->profitRatioLabel()->text(), "+50.00%");
  EXPECT_EQ(panel->costLabel()->text(), "200");

  // A price push revalues the holding and the panel with it.
  stock->setPrice(150'000);
  // At 150.000 the holding is worth 180,000, a loss of 60,000 or 25% of the cost.
  EXPECT_EQ(panel->referenceValueLabel()->text(), "180,000.0");
  EXPECT_EQ(panel->profitLabel()->text(), "-60,000.0");
  EXPECT_EQ(panel->profitRatioLabel()->text(), "-25.00%");
  EXPECT_TRUE(uitest::near(quoteviewtest::rgbOf(panel->profitLabel()->textColor()),
                           quoteviewtest::rgbOf(JWPhoneTheme::colorForValue(-1))));
  held->setQuantityTradeable(300);
  EXPECT_EQ(panel->maxCouldSellLabel()->text(), "300");

  // Sold out: the list no longer holds the stock.
  hk_->setPositions({hk_->positions().front()});
  EXPECT_EQ(panel->position(), nullptr);
  EXPECT_EQ(values(*panel), zeros());
  // The panel must also stop observing the position it dropped. The change to held just below
  // would otherwise bring a figure back.
  EXPECT_EQ(held->observationCount("quantity"), 0u);
  EXPECT_EQ(held->observationCount("quantityTradeable"), 0u);
  held->setQuantityTradeable(100);
  EXPECT_EQ(values(*panel), zeros());
  EXPECT_EQ(panel->accountLabel()->text(), "港股账户") << "account and currency still shown";

  // A holding sold down to nothing that stays in the list counts as none.
  auto again = positiontest::hkPosition(stock, 500, 100'000 * kOne);
  hk_->setPositions({again});
  ASSERT_EQ(panel->position(), again);
  // The list itself does not change here, so the panel can learn of the sale only by observing the
  // quantity.
  again->setQuantity(0);
  EXPECT_EQ(panel->position(), nullptr);
  EXPECT_EQ(values(*panel), zeros());
  EXPECT_EQ(again->observationCount("quantity"), 0u);
  // A position that arrives with a quantity of zero is not taken up either.
  hk_->setPositions({positiontest::hkPosition(stock, 0, 0)});
  EXPECT_EQ(panel->position(), nullptr);
}

TEST_F(MiniPositionTest, FollowsANewPositionObjectAndLeavesTheOldOne) {
  auto stock = positiontest::hkStock(3, "00388", 100'000);
  auto first = positiontest::hkPosition(stock, 100, 5'000 * kOne);
  hk_->setPositions({first});
  auto panel = makePanel();
  panel->setStock(stock);
  ASSERT_EQ(panel->position(), first);
  auto second = positiontest::hkPosition(stock, 300, 15'000 * kOne);
  // A list update may bring a new object for the same stock. The panel has to move over to it, or
  // it would go on showing the old quantity of 100.
  hk_->setPositions({second});
  EXPECT_EQ(panel->position(), second);
  EXPECT_EQ(panel->myQuantityLabel()->text(), "300");
  EXPECT_EQ(first->observationCount("quantity"), 0u);
  EXPECT_EQ(second->observationCount("quantity"), 1u);

  // The same stock again changes nothing; the panel holds one price observation.
  const std::size_t withPanel = stock->observationCount("price");
  panel->setStock(stock);
  EXPECT_EQ(panel->position(), second);
  EXPECT_EQ(stock->observationCount("price"), withPanel);
  panel.reset();
  // The drop by exactly one shows that the panel held a single price observation and ended it with
  // itself.
  EXPECT_EQ(stock->observationCount("price"), withPanel - 1) << "the panel's went with it";
  EXPECT_EQ(second->observationCount("quantity"), 0u);
}

TEST_F(MiniPositionTest, AUSStockShowsTheUSAccount) {
  // The program's follower of the user's colours, made before any screen.
  JWThemeFollower themeFollower(JQAppData::shareInstance()->shared_from_this(), *JWPhoneTheme::currentTheme());
  auto stock = std::make_shared<JQSubscribeStock>();
  stock->setID(positiontest::kPositionTestIDs + 9);
  stock->setCode("AAPL");
  stock->setStockMarketType(JQStockMarketTypeUS);
  // Both the position and the panel are given the object that the cache returns, so they share one
  // stock.
  auto cached = JQAppData::shareInstance()->cacheStock(stock, false);
  auto position = std::make_shared<JQPosition>();
  position->setStock(cached);
  position->setQuantity(10);
  // 1,234,560 in five-zero units is 12.3456, which the panel shows with one decimal as 12.3.
  position->setProfit(1'234'560);  // 12.3456
  us_->setPositions({position});
  auto panel = makePanel();
  panel->setStock(cached);
  EXPECT_EQ(panel->subAccount(), us_);
  EXPECT_EQ(panel->accountLabel()->text(), "美股账户");
  EXPECT_EQ(panel->currencyLabel()->text(), "USD");
  EXPECT_EQ(panel->myQuantityLabel()->text(), "10");
  EXPECT_EQ(panel->profitLabel()->text(), "12.3");
  // The rise colour follows the user's setting at once.
  const auto before = quoteviewtest::rgbOf(panel->profitLabel()->textColor());
  auto& center = platform::NotificationCenter::defaultCenter();
  // Storing the setting is followed by the notification, which is what sets the recolouring off.
  JQUserDefaults::setBoolForUserKey(true, JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                    JWPhoneTheme::kGreenIncreaseUserKey);
  center.post(kJQNotifyGreenIncreaseChange);
  const auto after = quoteviewtest::rgbOf(panel->profitLabel()->textColor());
  // Read while the setting is still on; after it is turned back, the same call would give the
  // other colour.
  const auto greenRise = quoteviewtest::rgbOf(JWPhoneTheme::colorForValue(1));
  JQUserDefaults::setBoolForUserKey(false, JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                    JWPhoneTheme::kGreenIncreaseUserKey);
  center.post(kJQNotifyGreenIncreaseChange);
  EXPECT_NE(before, after);
  EXPECT_EQ(after, greenRise);
  EXPECT_EQ(quoteviewtest::rgbOf(panel->profitLabel()->textColor()), before);
}

// The panel inside a real quote screen.
class MiniPositionInQuoteTest : public quotescreentest::QuoteScreenTest {
 protected:
  // The quote screen makes its panel through the registry, so the trade screens are registered
  // before a case opens one.
  void SetUp() override {
    QuoteScreenTest::SetUp();
    registerTradeScreens();
    user_->hkAccount()->setCurrency("HKD");
  }
  // The pointer returned is not an owner: the quote screen keeps the panel, and the pointer must
  // not be used after the panel closes. The wait gives the opening time to finish.
  JWQMiniPositionController* openPanel(JWQuoteController& quote) {
    quote.onPositionButton();
    advance(0.4);
    auto* panel = dynamic_cast<JWQMiniPositionController*>(quote.positionPanel());
    EXPECT_NE(panel, nullptr);
    return panel;
  }
};

TEST_F(MiniPositionInQuoteTest, TheTradeButtonOpensTheTicketAndThePanelClosesASecondLater) {
  auto stock = positiontest::hkStock(20, "00700", 300'000);
  user_->hkAccount()->setPositions({positiontest::hkPosition(stock, 100, 100 * kOne)});
  auto quote = push(stock);
  auto* panel = openPanel(*quote);
  ASSERT_NE(panel, nullptr);
  EXPECT_DOUBLE_EQ(panel->view()->frame().y(), 216);
  EXPECT_EQ(panel->myQuantityLabel()->text(), "100");
  // The order request is checked at once, while the panel is still open. Only the closing is
  // delayed.
  panel->tradeButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  ASSERT_EQ(root_->orders.size(), 1u);
  EXPECT_EQ(root_->orders[0]->stock(), stock);
  advance(0.9);
  EXPECT_EQ(quote->positionPanel(), panel) << "still there before the second is up";
  // 1.4 seconds have now passed since the tap. The panel must be gone both as the position panel
  // and from the child controllers.
  advance(0.5);
  EXPECT_EQ(quote->positionPanel(), nullptr);
  EXPECT_TRUE(quote->childViewControllers().empty() ||
              std::none_of(quote->childViewControllers().begin(), quote->childViewControllers().end(),
                           [](auto& c) { return dynamic_cast<JWQMiniPositionController*>(c.get()); }));
}

TEST_F(MiniPositionInQuoteTest, LargeFiguresShowEveryDigit) {
  // 2,286.09 a share: 50 shares are worth 114,304.5; 4,374 shares 9,999,357.7,
  // the longest a money figure grows before its compact form.
  auto stock = positiontest::hkStock(22, "00388", 2'286'090);
  for (const int64_t shares : {50, 4'374}) {
    // Bought at 1,000.00 a share.
    user_->hkAccount()->setPositions({positiontest::hkPosition(stock, shares, shares * 1'000 * kOne)});
    auto quote = push(stock);
    auto* panel = openPanel(*quote);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->referenceValueLabel()->text(), shares == 50 ? "114,304.5" : "9,999,357.7");
    // The profit is the value less 1,000.00 a share: 114,304.5 - 50,000 = 64,304.5, and
    // 9,999,357.66 - 4,374,000 = 5,625,357.66, shown as 5,625,357.7.
    EXPECT_EQ(panel->profitLabel()->text(), shares == 50 ? "64,304.5" : "5,625,357.7");
    for (uikit::Label* value :
         {panel->myQuantityLabel(), panel->maxCouldSellLabel(), panel->profitLabel(), panel->todayProfitLabel(),
          panel->referenceValueLabel(), panel->costLabel(), panel->profitRatioLabel(), panel->todayValueLabel()}) {
      const double drawn = value->effectiveFont().sizeOfText(value->text()).width;
      EXPECT_LE(drawn, value->bounds().width()) << value->text() << " is cut";
      // A label may be wide enough for its text and still run past the panel. Its right edge is
      // therefore converted to the panel's coordinates and compared with the panel's width.
      const uikit::Point end = value->convertPointToView({value->bounds().width(), 0}, panel->view().get());
      EXPECT_LE(end.x, panel->view()->bounds().width()) << value->text();
    }
    // Goes back before the next round, so that each quantity gets a quote screen and a panel of
    // its own.
    nav_->popViewControllerAnimated(false);
    advance(0.5);
  }
}

TEST_F(MiniPositionInQuoteTest, TheDelayedCloseDoesNothingOnceTheQuoteScreenHasGone) {
  auto stock = positiontest::hkStock(21, "00941", 80'000);
  auto quote = push(stock);
  auto* panel = openPanel(*quote);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->myQuantityLabel()->text(), "0");
  // A weak pointer can tell that the panel has ended without keeping it alive.
  std::weak_ptr<uikit::ViewController> weakPanel = panel->shared_from_this();
  panel->tradeButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  // The screen goes while the delayed close is still pending. The case's own reference to the
  // quote screen has to be dropped as well, or the panel would live on with it.
  nav_->popViewControllerAnimated(false);
  quote.reset();
  advance(0.5);
  EXPECT_TRUE(weakPanel.expired()) << "the panel went with its quote screen";
  advance(1.5);  // the close falls due on nothing
  // No position was made for this stock, so once the panel and the quote screen are gone nothing
  // is left observing its price.
  EXPECT_EQ(stock->observationCount("price"), 0u);
}

}  // namespace
