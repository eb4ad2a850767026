/*
 * Drives the US order ticket as a whole screen: the registry creates it, the fixture's open()
 * shows it, and button events and account changes are then sent in from outside. The tests read
 * the result from the ticket's fields and buttons, so they cover the path from the order and the
 * account to what the user sees. The half-second advances let the screen settle after an order
 * type is chosen.
 */
#include "ui/trade/JWUTradeController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/support/UiTest.h"
#include "tests/ui/trade/TicketScreenFixture.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWUTradeScreens.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

namespace {

using UTradeControllerTest = tickettest::TicketScreenFixture<JWUTradeController>;

TEST_F(UTradeControllerTest, TheRegisteredTicketOpensItsCodeFieldOnLetters) {
  registerUSTicketScreens();
  auto screen = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWUTradeController");
  auto ticket = std::dynamic_pointer_cast<JWTicketController>(screen);
  // The registry must return a ticket carrying the US market part. A failed cast gives null here,
  // so the test reports a failure instead of dereferencing it.
  EXPECT_NE(ticket ? tickettest::marketOf<JWUTradeController>(*ticket) : nullptr, nullptr);
  open();
  auto* code = ticket_->textFieldWithTag(JWUTradeFieldCode);
  EXPECT_TRUE(code->isEditing());
  EXPECT_EQ(code->placeholder(), "请输入股票代码");
  EXPECT_EQ(code->inputView(), ticket_->keyboard()->bottomView());
  // The code field opened the keypad on letters.
  EXPECT_EQ(ticket_->keyboard()->selectedIndex(), 1);
  EXPECT_EQ(market().keyboard()->keypadPage()->alphabetKeyboard()->superview(),
            market().keyboard()->keypadPage().get());
}

TEST_F(UTradeControllerTest, AMarketOrderClosesThePriceField) {
  open();
  auto& list = market().typeSelectView();
  // Button 0 of the type list is the market order and button 1 the normal one.
  list.buttons()[0]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  EXPECT_EQ(std::dynamic_pointer_cast<JQUOrder>(ticket_->order())->type(), JQUOrderType::Market);
  EXPECT_FALSE(ticket_->textFieldWithTag(JWUTradeFieldPrice)->isEnabled());
  EXPECT_FALSE(ticket_->priceDisableImgView().isHidden());
  EXPECT_EQ(ticket_->orderTypeButton().titleForState(uikit::ControlStateNormal), "美股-市价交易");
  // A quantity alone enables buying for a market order. The step button shows the largest power of
  // ten within the quantity, so 12345 gives 10K.
  ticket_->order()->setQuantity(12345);
  EXPECT_TRUE(ticket_->buyButton().isEnabled());
  EXPECT_EQ(ticket_->quantAddButton().titleForState(uikit::ControlStateNormal), "10K");
  list.buttons()[1]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  EXPECT_TRUE(ticket_->textFieldWithTag(JWUTradeFieldPrice)->isEnabled());
  EXPECT_TRUE(ticket_->priceDisableImgView().isHidden());
  EXPECT_FALSE(ticket_->buyButton().isEnabled());  // a normal order needs its price
}

TEST_F(UTradeControllerTest, TheCountOfTodaysOrdersShrinksItsFontPastTwoDigits) {
  open();
  std::vector<std::shared_ptr<JQOrder>> orders;
  for (int i = 0; i < 100; ++i) orders.push_back(std::make_shared<JQUOrder>());
  // Only the account is changed; the ticket has to pick up the new count without being called.
  user_->usAccount()->setOrders(orders);
  EXPECT_EQ(ticket_->todayOrderButton().titleForState(uikit::ControlStateNormal), "100");
  EXPECT_EQ(ticket_->todayOrderButton().titleLabel()->font().pointSize, 15);
}

}  // namespace
