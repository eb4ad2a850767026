/*
 * Opens the account funds screen from the screen registry, gives it a Hong Kong or US account and
 * checks its labels, ring, buttons and scrolling. Most tests change the account or the user while
 * the screen is up and read the labels again at once, so they also cover the path from a model
 * change to the display. Labels are looked up by outlet name. Amounts are integers scaled by kOne,
 * and the root object counts the requests the buttons send on.
 */
#include "ui/trade/JWCapitalAccountController.h"

#include <gtest/gtest.h>

#include "tests/ui/trade/PositionTestSupport.h"
#include "ui/kit/JQSubAccountBased.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/trade/PositionStyle.h"
#include "ui/uikit/NavigationController.h"

namespace {

using positiontest::kOne;

// The share card's place: keeps the account it is given.
class CapitalShareCard : public JWBaseViewController, public JQSubAccountBased {
 public:
  std::shared_ptr<JQSubAccount> subAccount() const override { return account; }
  // Keeps the same pointer, so the test can check that the card got the very account the screen
  // shows.
  void setSubAccount(std::shared_ptr<JQSubAccount> a) override { account = std::move(a); }
  std::shared_ptr<JQSubAccount> account;
};

class CapitalAccountTest : public positiontest::PositionScreenTest {
 protected:
  JWCapitalAccountController& open(const std::shared_ptr<JQSubAccount>& account) {
    auto nav = std::dynamic_pointer_cast<uikit::NavigationController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWCapitalAccountController_nav"));
    EXPECT_NE(nav, nullptr);
    screen_ = std::dynamic_pointer_cast<JWCapitalAccountController>(nav->viewControllers().front());
    EXPECT_NE(screen_, nullptr);
    // The account is set before the screen is shown, so its first appearance already has figures
    // to draw.
    screen_->setSubAccount(account);
    show(nav);
    JWTipsView::removeAllTips();
    return *screen_;
  }
  std::string text(const char* outlet) const {
    auto* label = screen_->valueLabel(outlet);
    EXPECT_NE(label, nullptr) << outlet;
    // A missing outlet is recorded as a failure and reads as empty text, so the test goes on to
    // its other labels.
    return label ? label->text() : std::string();
  }
  std::shared_ptr<JWCapitalAccountController> screen_;
};

TEST_F(CapitalAccountTest, FiguresAndRingFollowTheAccountAndANegativeCashStaysNegative) {
  hk_->setBalance(130'000 * kOne);
  hk_->setCash(10'000 * kOne);
  hk_->setPositionValue(120'000 * kOne);
  hk_->setPuchasingPower(50'000 * kOne);
  // A raw amount, not a multiple of kOne: 1,234,500 reads as 12.345, which is 100,000 to the unit.
  // The third decimal is kept here, while whole amounts show two.
  hk_->setFreezeCash(1'234'500);
  auto& screen = open(hk_);
  EXPECT_EQ(text("balanceLabel"), "130,000.00");
  EXPECT_EQ(text("cashLabel"), "10,000.00");
  EXPECT_EQ(text("positionValueLabel"), "120,000.00");
  EXPECT_EQ(text("pushasingPowerLabel"), "50,000.00");
  EXPECT_EQ(text("freezeCashLabel"), "12.345");
  EXPECT_EQ(text("unitLabel"), "HKD");
  ASSERT_EQ(screen.ringView()->components().size(), 2u);
  EXPECT_EQ(screen.ringView()->components()[0].value, 120'000 * kOne);
  EXPECT_EQ(screen.ringView()->components()[1].value, 10'000 * kOne);

  // The ring draws from twelve o'clock counter-clockwise, stock value first:
  // the cash's twelfth-odd ends at twelve o'clock, just right of the top.
  auto ringPixel = [&](uikit::Point p) {
    // Layout is brought up to date first, so that the position converted below and the captured
    // image agree. The image has 2 pixels to the point.
    window_->layoutIfNeeded();
    const auto image = uikit::Window::screenImage(2);
    const auto at = screen.ringView()->convertPointToView(p, nullptr);
    return uitest::rgbAt(image, int(2 * at.x), int(2 * at.y));
  };
  // Cash is 10,000 of 130,000, about 28 degrees of the ring, and upperRight lies within that
  // slice. The stock value takes the other 332 degrees, lowerLeft among them.
  const uikit::Point upperRight{60, 9}, lowerLeft{20, 80};
  EXPECT_TRUE(uitest::near(ringPixel(upperRight), uitest::rgbOf(positionstyle::kCash))) << ringPixel(upperRight);
  EXPECT_TRUE(uitest::near(ringPixel(lowerLeft), uitest::rgbOf(positionstyle::kStockValue)));

  // A margin account owing money: the figures keep the sign, the ring clamps it.
  hk_->setCash(-20'000 * kOne);
  // With cash counted as 0 in the total, the stock value fills the whole ring and its colour
  // reaches the former cash slice. The component itself still holds -20,000.
  EXPECT_TRUE(uitest::near(ringPixel(upperRight), uitest::rgbOf(positionstyle::kStockValue))) << ringPixel(upperRight);
  EXPECT_EQ(text("cashLabel"), "-20,000.00");
  EXPECT_EQ(screen.ringView()->components()[1].value, -20'000 * kOne);
  EXPECT_EQ(screen.ringView()->total(), uint64_t(120'000 * kOne));
  hk_->setPositionValue(90'000 * kOne);
  EXPECT_EQ(text("positionValueLabel"), "90,000.00");
  EXPECT_EQ(screen.ringView()->components()[0].value, 90'000 * kOne);
}

TEST_F(CapitalAccountTest, TodaysStatistics) {
  hk_->setOpenCash(60'000 * kOne);
  hk_->setOpenMarketVal(40'000 * kOne);
  hk_->setProfit(1'500 * kOne);
  hk_->setTradesCount(5);
  hk_->setTurnover(88'000 * kOne);
  open(hk_);
  EXPECT_EQ(text("todayProfitLabel"), "1,500.00");
  // Profit over opening cash plus opening market value: 1,500 / (60,000 + 40,000) is 1.50%.
  EXPECT_EQ(text("profitLabel"), "1.50%");
  EXPECT_EQ(text("tradeTimesLabel"), "5 笔");
  EXPECT_EQ(text("tradeValueLabel"), "88,000.00");
  hk_->setProfit(-1'500 * kOne);
  EXPECT_EQ(text("profitLabel"), "-1.50%");
  hk_->setTradesCount(0);
  EXPECT_EQ(text("tradeTimesLabel"), "0 笔");
  // With both opening amounts at 0 there is nothing to divide by; the rate reads 0.00% although
  // the profit is still -1,500.
  hk_->setOpenCash(0);
  hk_->setOpenMarketVal(0);
  EXPECT_EQ(text("profitLabel"), "0.00%");
}

TEST_F(CapitalAccountTest, EachMarketHasItsTitleTagAndDate) {
  // The test clock reads 2021-01-01 00:00 UTC: still New Year's Eve in New York.
  auto& screen = open(us_);
  EXPECT_EQ(screen.title(), "美股账户资金");
  EXPECT_EQ(screen.tradeButton()->tag(), 2);
  // The date follows the account's market: the same instant is 19:00 on 31 December in New York
  // and 08:00 on 1 January in Hong Kong. Switching the account on the open screen has to redo it.
  EXPECT_EQ(screen.dateLabel()->text(), "2020/12/31 资产净值");
  EXPECT_EQ(screen.todayProfitLocLabel()->text(), "2020/12/31 总盈亏");
  EXPECT_EQ(text("nickNameLabel"), "陈大文");
  EXPECT_EQ(text("IDLabel"), "A880001");
  EXPECT_EQ(text("accountTypeLabel"), "美股现金账户");
  screen.setSubAccount(hk_);
  EXPECT_EQ(screen.title(), "港股账户资金");
  EXPECT_EQ(screen.tradeButton()->tag(), 1);
  EXPECT_EQ(screen.dateLabel()->text(), "2021/01/01 资产净值");
  EXPECT_EQ(text("accountTypeLabel"), "港股现金账户");
  hk_->setAccountState(4);
  EXPECT_EQ(text("accountStatusLabel"), "禁止交易");
}

TEST_F(CapitalAccountTest, QuoteRightsAndTheRealtimeButton) {
  user_->setQuoteServerState(JQQuoteServerStateDelayed);
  user_->setQuoteState(JQUserData::kQuoteStateRealTime);  // display state 1
  auto& screen = open(hk_);
  EXPECT_EQ(text("quoteStateLabel"), "当前行情延时15分钟");
  ASSERT_NE(screen.useRealtimeButton(), nullptr);
  auto* button = screen.useRealtimeButton();
  EXPECT_FALSE(button->isHidden());
  EXPECT_DOUBLE_EQ(button->frame().x(), 0);
  EXPECT_DOUBLE_EQ(button->frame().width(), 320);
  button->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(root_->realtimeAsked, 1);

  // The text and the button depend on two settings together. The button shows when the user's
  // state is real time but the server's is delayed; with both real time, or both delayed, it is
  // hidden.
  user_->setQuoteServerState(JQQuoteServerStateRealTime);  // display state 2
  EXPECT_EQ(text("quoteStateLabel"), "实时行情");
  EXPECT_TRUE(button->isHidden());
  user_->setQuoteServerState(JQQuoteServerStateDelayed);
  // Hiding keeps the button alive, so the pointer taken earlier still refers to it when it shows
  // again.
  EXPECT_EQ(screen.useRealtimeButton(), button) << "made once";
  EXPECT_FALSE(button->isHidden());
  user_->setQuoteState(JQUserData::kQuoteStateDelayed);  // display state 0
  EXPECT_EQ(text("quoteStateLabel"), "延时15分钟");
  EXPECT_TRUE(button->isHidden());
}

TEST_F(CapitalAccountTest, TheShareButtonPresentsTheShareCardWithThisAccount) {
  std::shared_ptr<CapitalShareCard> card;
  uikit::ScreenRegistry::registerScreen("JWTodaySharedController", [&card] {
    card = std::make_shared<CapitalShareCard>();
    return card;
  });
  auto& screen = open(us_);
  // The bindings are asked for before the card is made or shown.
  bool cardBeforeAsking = true;
  // Samples the state at the moment of asking; looked at after the tap, the order of the two steps
  // could no longer be told.
  root_->onBindingsAsked = [&] { cardBeforeAsking = card != nullptr || screen.presentedViewController() != nullptr; };
  screen.todaySharedButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(root_->bindingsAsked, 1);
  EXPECT_FALSE(cardBeforeAsking);
  advance(0.5);
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->account, us_);
  EXPECT_EQ(card->presentingViewController(), &screen);
  screen.dismissViewController(false);
  pump();
}

TEST_F(CapitalAccountTest, AFreePeriodShowsItsRowAndNoneHidesIt) {
  auto& screen = open(hk_);
  EXPECT_TRUE(screen.freeTimeLocalizedLabel()->isHidden());
  EXPECT_TRUE(screen.valueLabel("freeDateLabel")->isHidden());
  // This is 01:00 UTC on 15 December 2026: the 15th in Hong Kong, but still the 14th in New York.
  user_->setFreeExpiredTime(1797296400.0);
  // The row is read after this account change too, so the test does not show that the user's new
  // expiry alone refreshes it.
  hk_->setRecoverCash(1);
  EXPECT_FALSE(screen.freeTimeLocalizedLabel()->isHidden());
  EXPECT_EQ(text("freeDateLabel"), "2026/12/15");
}

}  // namespace

TEST_F(CapitalAccountTest, TheRingScrollsWithTheFiguresItDraws) {
  auto& screen = open(hk_);
  // Converts a view's own origin to window coordinates, which take in the scroll offset; a frame
  // relative to the parent would not change.
  auto onScreen = [](const uikit::View& v) { return v.convertPointToView({0, 0}, nullptr); };
  const auto ring = onScreen(*screen.ringView());
  const auto cash = onScreen(*screen.valueLabel("cashLabel"));
  screen.scrollView()->setContentOffset({0, 70}, false);
  window_->layoutIfNeeded();
  // Kept beside the cash and stock figures: a ring fixed on the screen would
  // float over the day's statistics once the 550-point content scrolls.
  EXPECT_EQ(onScreen(*screen.ringView()).y, ring.y - 70);
  EXPECT_EQ(onScreen(*screen.valueLabel("cashLabel")).y, cash.y - 70);
}
