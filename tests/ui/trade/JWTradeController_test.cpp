/*
 * Drives the order ticket as a user would, through buttons, keypad keys and taps, and checks the
 * form, the order behind it and the price line. The order type decides the layout and which fields
 * can be edited, while the chosen stock feeds the name and price labels. Many steps finish in
 * animations or delayed work, so the tests advance the clock before they look. Server time and the
 * record of shown tips outlive a single screen, and tests that depend on them set them first.
 */
#include "ui/trade/JWTradeController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/support/UiTest.h"
#include "tests/ui/trade/TicketScreenFixture.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWTipsView.h"
#include "ui/kit/SidePanelNotifications.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

namespace {

class TradeControllerTest : public tickettest::TicketScreenFixture<JWTradeController> {
 protected:
  // Most tests here are not about the order type tip, so it is kept as already shown; a tip still
  // waiting changes where the focus goes.
  void SetUp() override {
    TicketScreenFixture::SetUp();
    keepTypeTipShown();
  }
};

TEST_F(TradeControllerTest, OrderTypesLayTheFormOut) {
  open();
  auto& list = market().typeSelectView();
  // The buttons stand in the order normal, conditional, auction, and the tests pick them by index.
  list.buttons()[2]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);  // auction
  advance(0.5);
  EXPECT_EQ(ticket_->order()->price(), JQFiveZero(0));
  EXPECT_FALSE(ticket_->textFieldWithTag(JWTradeFieldPrice)->isEnabled());
  EXPECT_EQ(ticket_->orderTypeButton().titleForState(uikit::ControlStateNormal), "港股-竞价交易");
  list.buttons()[1]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);  // conditional
  advance(0.5);
  EXPECT_FALSE(market().triggerView().isHidden());
  // The lower part moves from 80 down to 225, which leaves 145 points for the trigger fields.
  EXPECT_EQ(ticket_->bottomTradeView().frame().y(), 225);
  EXPECT_TRUE(std::dynamic_pointer_cast<JQHOrder>(ticket_->order())->triggerExpired().has_value());
  list.buttons()[0]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);  // normal again
  advance(0.5);
  EXPECT_EQ(ticket_->bottomTradeView().frame().y(), 80);
  // Going back to a normal order also removes the expiry from the order itself, not just the field
  // from the form.
  EXPECT_FALSE(std::dynamic_pointer_cast<JQHOrder>(ticket_->order())->triggerExpired().has_value());
  EXPECT_TRUE(ticket_->textFieldWithTag(JWTradeFieldPrice)->isEnabled());
}

TEST_F(TradeControllerTest, AStockChosenFromTheDropDownListGoesIntoTheOrder) {
  open();
  auto* code = ticket_->textFieldWithTag(JWTradeFieldCode);
  ASSERT_TRUE(code->isEditing());
  for (const char* key : {"0", "0", "7"}) ticket_->onKeyBoardTouched(key, 0);
  // The matches do not come with the key press, so the test waits for them.
  ASSERT_TRUE(waitFor([&] { return !ticket_->form().matchedStocks().empty(); }));
  advance(0.1);
  ASSERT_FALSE(ticket_->symbolsView().isHidden());
  const auto first = ticket_->form().matchedStocks().front();
  // A tap on the first row: the form's own tap must not close the list first.
  const auto row = ticket_->symbolsView().convertPointToView({100, 15}, nullptr);
  // Sent as a touch on the window and not as a call to the list, so the form's own tap recognition
  // takes part too.
  touches().tap(row);
  advance(0.5);
  EXPECT_EQ(ticket_->order()->stock(), first);
  EXPECT_TRUE(ticket_->symbolsView().isHidden());
  EXPECT_EQ(code->text(), first->symbol());
}

}  // namespace

namespace {

// The price is in thousandths: 380000 is shown as 380.00 and 60500 as 60.500. A price of 0 stands
// for a stock that has no quote yet.
std::shared_ptr<JQStock> tradeControllerStock(const char* code, const char* name, uint32_t price) {
  auto stock = std::make_shared<JQStock>();
  stock->setCode(code);
  stock->setName(name);
  stock->setUnit(100);
  stock->setPrice(price);
  return stock;
}

}  // namespace

TEST_F(TradeControllerTest, AnAuctionOrdersPriceLineBelongsToItsOwnStock) {
  open();
  market().typeSelectView().buttons()[2]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  auto tencent = tradeControllerStock("00700", "腾讯控股", 380000);
  auto hsbc = tradeControllerStock("00005", "汇丰控股", 60500);
  ticket_->form().chooseStock(tencent);
  advance(0.1);
  EXPECT_EQ(ticket_->currentPriceLabel().text(), "380.00");
  // The line of an auction order stays while the price moves...
  tencent->setPrice(381000);
  EXPECT_EQ(ticket_->currentPriceLabel().text(), "380.00");
  // ...but never shows another stock's price.
  ticket_->form().chooseStock(hsbc);
  advance(0.1);
  EXPECT_EQ(ticket_->stockNameLabel().text(), "汇丰控股:");
  // Choosing another stock takes a new price for the line, which then stays at 60.500 when that
  // stock moves to 61.000.
  EXPECT_EQ(ticket_->currentPriceLabel().text(), "60.500");
  hsbc->setPrice(61000);
  EXPECT_EQ(ticket_->currentPriceLabel().text(), "60.500");
  // A stock chosen before its first quote shows the quote when it comes.
  auto fresh = tradeControllerStock("00388", "香港交易所", 0);
  ticket_->form().chooseStock(fresh);
  fresh->setPrice(250200);
  // The line was still without a price, so the first quote of 250200 fills it although this is an
  // auction order.
  EXPECT_EQ(ticket_->currentPriceLabel().text(), "250.20");
}

TEST_F(TradeControllerTest, AStockThatGoesLeavesTheKeypadOffAWaitingTypeTip) {
  open();
  auto* code = ticket_->textFieldWithTag(JWTradeFieldCode);
  auto* price = ticket_->textFieldWithTag(JWTradeFieldPrice);
  ticket_->form().chooseStock(tradeControllerStock("00700", "腾讯控股", 380000));
  advance(0.3);
  ASSERT_TRUE(price->isEditing());
  // The type tip was shown: the code field takes the focus.
  market().form().order()->setStock(nullptr);
  advance(0.3);
  EXPECT_TRUE(code->isEditing());

  ticket_->form().chooseStock(tradeControllerStock("00700", "腾讯控股", 380000));
  advance(0.3);
  ASSERT_TRUE(price->isEditing());
  // Not shown yet: it may come now, and the keypad must not cover it.
  keptTip_.reset();
  // Makes the type tip due again. Together with letting go of the kept tip above, this sets up the
  // second half, where the code field must not take the focus.
  JWTipsView::resetKeyToShowTipsAgain();
  market().form().order()->setStock(nullptr);
  advance(0.3);
  EXPECT_FALSE(code->isEditing());
  // The tip is still due, so the focus stayed away for a tip to come and not for one already used
  // up.
  EXPECT_TRUE(JWTipsView::shouldShowTipsWithTipsID(15));
}

TEST_F(TradeControllerTest, AnExpiryOutsideThePickersDaysMovesWithANotice) {
  // 2014-03-18 in Hong Kong; a modified conditional order expiring 2014-04-07.
  JQAppData::shareInstance()->setServerTime(1395115200.0);
  open();
  auto trigger = std::make_shared<JQHOrder>();
  trigger->setOrderType(JQHOrderType::Conditional);
  trigger->setOrderID("31");
  trigger->setStock(tradeControllerStock("00700", "腾讯控股", 380000));
  trigger->setPrice(JQFiveZero(38000000));
  trigger->setTriggerPrice(JQFiveZero(37000000));
  trigger->setQuantity(100);
  // This is 23:59:59 on 7 April 2014 in Hong Kong, the last second of the expiry day and a week
  // past the last day offered.
  trigger->setTriggerExpired(1396886399.0);
  trigger->setDirectionLock(true);
  ticket_->setOrder(trigger);
  advance(0.3);
  JWStatusBarWindow::hide();
  // Opening the field brings up the picker, and this is where the expiry is moved to a day it
  // offers.
  ticket_->textFieldWithTag(JWTradeFieldExpiry)->becomeFirstResponder();
  advance(0.1);
  // The last offered day, 2014-03-31, and the user is told.
  EXPECT_EQ(ticket_->textFieldWithTag(JWTradeFieldExpiry)->text(), "2014/03/31");
  const auto& bar = JWStatusBarWindow::sharedOverlay();
  std::vector<std::string> shown;
  for (const auto& m : bar->waitingMessages()) shown.push_back(m.message());
  // The notice may still be waiting or may already be on one of the bar's two labels, so both
  // places are searched.
  for (int i = 0; i < 2; ++i)
    if (bar->messageLabel(i)->tag() == 1) shown.push_back(bar->messageLabel(i)->text());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "到期日2014/04/07不在可选日期内，已改为2014/03/31"), shown.end());
  JWStatusBarWindow::hide();
  // The server time is shared, so the fixed day in 2014 is taken back before other tests run.
  JQAppData::shareInstance()->setServerTime(std::nullopt);
}
