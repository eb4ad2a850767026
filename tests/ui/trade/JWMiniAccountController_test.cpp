/*
 * Checks that the small account panel follows the cash, stock value and state of the Hong Kong and
 * US accounts, and that it stops watching when it should. The panel observes the shared
 * application data for its user and that user's accounts, so a test changes an account or swaps
 * the user and reads the labels at once. Observation begins when the view loads and ends when the
 * user changes or the panel is destroyed. The last test covers sliding the panel away.
 */
#include "ui/trade/JWMiniAccountController.h"

#include <gtest/gtest.h>

#include "tests/ui/trade/PositionTestSupport.h"
#include "ui/uikit/ScreenRegistry.h"

namespace {

using positiontest::kOne;

class MiniAccountTest : public positiontest::PositionScreenTest {
 protected:
  // Asking for the view loads it, and without that the panel would observe nothing. The check is
  // an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
  std::shared_ptr<JWMiniAccountController> makePanel() {
    auto panel = std::dynamic_pointer_cast<JWMiniAccountController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWMiniAccountController"));
    EXPECT_NE(panel, nullptr);
    panel->view();
    return panel;
  }
};

TEST_F(MiniAccountTest, FollowsCashStockValueAndStateOfBothAccounts) {
  // Amounts are whole numbers counted in units of kOne. Multiplying before dividing by 10 keeps
  // the fraction.
  hk_->setCash(123456 * kOne / 10);  // 12,345.6
  // The same number means different things in the two markets: state 5 is a forbidden login for
  // Hong Kong but normal for the US. Hong Kong's normal state is 6, as set further down.
  hk_->setAccountState(5);
  us_->setAccountState(5);
  auto panel = makePanel();
  EXPECT_EQ(panel->hkCashLabel()->text(), "12,345.60HKD");
  EXPECT_EQ(panel->hkAccountStateLabel()->text(), "(禁止登录)");
  EXPECT_EQ(panel->usAccountStateLabel()->text(), "(正常)");
  EXPECT_EQ(panel->usPositionValueLabel()->text(), "0.00USD");

  // A change of the US cash changes that label only.
  const std::string hkCash = panel->hkCashLabel()->text();
  const std::string usValue = panel->usPositionValueLabel()->text();
  us_->setCash(-250 * kOne);
  EXPECT_EQ(panel->usCashLabel()->text(), "-250.00USD");
  EXPECT_EQ(panel->hkCashLabel()->text(), hkCash);
  EXPECT_EQ(panel->usPositionValueLabel()->text(), usValue);
  hk_->setPositionValue(5000 * kOne);
  EXPECT_EQ(panel->hkPositionValueLabel()->text(), "5,000.00HKD");
  hk_->setAccountState(6);
  EXPECT_EQ(panel->hkAccountStateLabel()->text(), "(正常)");
  hk_->setAccountState(1);
  EXPECT_EQ(panel->hkAccountStateLabel()->text(), "(开户受理中)");
}

TEST_F(MiniAccountTest, KeepsItsTextsWithoutAUserAndFollowsTheNextUser) {
  hk_->setCash(10 * kOne);
  auto panel = makePanel();
  EXPECT_EQ(panel->hkCashLabel()->text(), "10.00HKD");

  // Logged out: the last texts stay, and the old accounts reach nothing.
  JQAppData::shareInstance()->setUser(nullptr);
  EXPECT_EQ(panel->hkCashLabel()->text(), "10.00HKD");
  // The panel must ignore this account now, so the label keeps 10.00 and does not show 99.00.
  hk_->setCash(99 * kOne);
  EXPECT_EQ(panel->hkCashLabel()->text(), "10.00HKD");
  EXPECT_EQ(hk_->observationCount("cash"), 0u) << "no observation stays on a left account";

  // Another login: the panel follows the new user's accounts.
  auto other = std::make_shared<JQUserData>();
  other->hkAccount()->setCurrency("HKD");
  other->hkAccount()->setCash(7 * kOne);
  JQAppData::shareInstance()->setUser(other);
  EXPECT_EQ(panel->hkCashLabel()->text(), "7.00HKD");
  other->usAccount()->setCurrency("");
  other->usAccount()->setPositionValue(3 * kOne);
  // No currency from the server reads as one blank.
  EXPECT_EQ(panel->usPositionValueLabel()->text(), "3.00 ");
  // The first text came from switching users; this later change shows that the new account is
  // being observed too.
  other->hkAccount()->setCash(8 * kOne);
  EXPECT_EQ(panel->hkCashLabel()->text(), "8.00HKD");
  // The application data is shared by the process, so the fixture's user is put back before the
  // test ends.
  JQAppData::shareInstance()->setUser(user_);
}

TEST_F(MiniAccountTest, GoingAwayEndsEveryObservation) {
  // The application data is the process's: others may watch its user too.
  const auto watchingTheUser = JQAppData::shareInstance()->observationCount("user");
  {
    // The block holds the only reference to the panel, so leaving it destroys the panel and should
    // end its observations.
    auto panel = makePanel();
    EXPECT_EQ(hk_->observationCount("cash"), 1u);
    EXPECT_EQ(us_->observationCount("accountState"), 1u);
  }
  EXPECT_EQ(hk_->observationCount("cash"), 0u);
  EXPECT_EQ(us_->observationCount("accountState"), 0u);
  // A panel whose view never loaded observed nothing and goes quietly.
  { auto unloaded = std::make_shared<JWMiniAccountController>(); }
  EXPECT_EQ(JQAppData::shareInstance()->observationCount("user"), watchingTheUser);
}

TEST_F(MiniAccountTest, TheHideButtonSlidesAwayLeavesAndTellsTheMenu) {
  auto parent = std::make_shared<uikit::ViewController>();
  parent->view();
  auto panel = makePanel();
  // The y is 44 - 135 = -91, so the hidden panel's lower edge rests at 44, where its upper edge is
  // while shown.
  const uikit::Rect hidden{0, 44 - 135, 320, 135};
  panel->setHideFrame(hidden);
  panel->view()->setFrame({0, 44, 320, 135});
  parent->addChildViewController(panel);
  parent->view()->addSubview(panel->view());
  int closings = 0;
  panel->setClosingHandler([&] { ++closings; });
  panel->hideButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  // Caught part way through the slide: the panel is still in its parent and the handler has not
  // run.
  advance(0.1);
  EXPECT_EQ(closings, 0) << "told only once it has gone";
  EXPECT_NE(panel->view()->superview(), nullptr);
  // At 0.4 seconds in all the slide is over. The handler has run exactly once, and view and
  // controller have both left their parents.
  advance(0.3);
  EXPECT_EQ(closings, 1);
  EXPECT_EQ(panel->view()->frame(), hidden);
  EXPECT_EQ(panel->view()->superview(), nullptr);
  EXPECT_EQ(panel->parentViewController(), nullptr);
  EXPECT_TRUE(parent->childViewControllers().empty());
}

}  // namespace
