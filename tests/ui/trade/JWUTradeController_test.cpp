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
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWUTradeScreens.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

namespace {

class UTradeControllerTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    user_ = std::make_shared<JQUserData>();
    user_->setOrderPassword(JQUserData::PasswordDigest{1, 2, 3});
    JQAppData::shareInstance()->setUser(user_);
  }
  void TearDown() override {
    if (auto alert = JWAlertView::currentAlertView()) alert->dismissAnimated(false);
    advance(0.6);
    JWAlertView::clearSharedQueue();
    if (window_) window_->setRootViewController(nullptr);
    ticket_.reset();
    window_.reset();
    JQAppData::shareInstance()->setUser(nullptr);
    uikit::Screen::setBounds({320, 480});
    UiTest::TearDown();
  }
  void open(double height = 480) {
    uikit::Screen::setBounds({320, height});
    ticket_ = JWSubAccountViewController::initWithCoder<JWUTradeController>();
    window_ = std::make_shared<uikit::Window>(uikit::Rect{0, 0, 320, height});
    window_->setRootViewController(std::make_shared<uikit::NavigationController>(ticket_));
    window_->makeKeyAndVisible();
    advance(0.5);
  }
  uikit::Rect strip() const { return ticket_->keyboard()->topView()->frame(); }
  std::shared_ptr<JQUOrder> lockedOrder(int64_t quantity, int64_t filled) {
    auto working = std::make_shared<JQUOrder>();
    auto stock = std::make_shared<JQStock>();
    stock->setCode("AAPL");
    stock->setStockMarketType(JQStockMarketTypeUS);
    working->setStock(stock);
    working->setPrice(JQFiveZero(15000000));
    working->setQuantity(quantity);
    working->setSuccessQuantity(filled);
    working->setSide(2);
    working->setDirectionLock(true);
    return working;
  }

  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<JWUTradeController> ticket_;
  std::shared_ptr<uikit::Window> window_;
};

TEST_F(UTradeControllerTest, TheRegisteredTicketStartsEmptyOnTheUSAccount) {
  registerUSTicketScreens();
  auto screen = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWUTradeController");
  EXPECT_NE(std::dynamic_pointer_cast<JWUTradeController>(screen), nullptr);
  open();
  EXPECT_EQ(ticket_->subAccount(), std::static_pointer_cast<JQSubAccount>(user_->usAccount()));
  auto* code = ticket_->textFieldWithTag(JWUTradeFieldCode);
  EXPECT_TRUE(code->isEditing());
  EXPECT_EQ(code->placeholder(), "请输入股票代码");
  EXPECT_EQ(code->inputView(), ticket_->keyboard()->bottomView());
  // The code field opened the keypad on letters.
  EXPECT_EQ(ticket_->keyboard()->selectedIndex(), 1);
  EXPECT_EQ(ticket_->keyboard()->keypadPage()->alphabetKeyboard()->superview(), ticket_->keyboard()->keypadPage().get());
  EXPECT_FALSE(ticket_->buyButton().isEnabled());
  EXPECT_FALSE(ticket_->sellButton().isEnabled());
  EXPECT_EQ(ticket_->maxBuyButton().titleForState(uikit::ControlStateNormal), "0");
  EXPECT_EQ(ticket_->orderTypeButton().titleForState(uikit::ControlStateNormal), "美股-普通交易");
}

TEST_F(UTradeControllerTest, TheInputStripRidesWithTheInputViewOnBothScreens) {
  struct Case { double height; double up; double down; };
  for (const Case c : {Case{480, 246, 386}, Case{568, 334, 474}}) {
    SCOPED_TRACE(c.height);
    open(c.height);
    ASSERT_TRUE(ticket_->textFieldWithTag(JWUTradeFieldCode)->isEditing());
    EXPECT_EQ(strip(), (uikit::Rect{0, c.up, 320, 30}));
    ticket_->textFieldWithTag(JWUTradeFieldCode)->resignFirstResponder();
    advance(0.1);
    EXPECT_GT(ticket_->keyboard()->topView()->presentationState().center.y, c.up + 15);
    advance(0.2);
    EXPECT_EQ(strip(), (uikit::Rect{0, c.down, 320, 30}));
    ticket_->textFieldWithTag(JWUTradeFieldQuantity)->becomeFirstResponder();
    advance(0.3);
    EXPECT_EQ(strip(), (uikit::Rect{0, c.up, 320, 30}));
    window_->setRootViewController(nullptr);
    ticket_.reset();
  }
}

TEST_F(UTradeControllerTest, AMarketOrderClosesThePriceField) {
  open();
  auto& list = ticket_->typeSelectView();
  list.buttons()[0]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  EXPECT_EQ(std::dynamic_pointer_cast<JQUOrder>(ticket_->order())->type(), JQUOrderType::Market);
  EXPECT_FALSE(ticket_->textFieldWithTag(JWUTradeFieldPrice)->isEnabled());
  EXPECT_FALSE(ticket_->priceDisableImgView().isHidden());
  EXPECT_EQ(ticket_->orderTypeButton().titleForState(uikit::ControlStateNormal), "美股-市价交易");
  ticket_->order()->setQuantity(12345);
  EXPECT_TRUE(ticket_->buyButton().isEnabled());
  EXPECT_EQ(ticket_->quantAddButton().titleForState(uikit::ControlStateNormal), "10K");
  list.buttons()[1]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.5);
  EXPECT_TRUE(ticket_->textFieldWithTag(JWUTradeFieldPrice)->isEnabled());
  EXPECT_TRUE(ticket_->priceDisableImgView().isHidden());
  EXPECT_FALSE(ticket_->buyButton().isEnabled());  // a normal order needs its price
}

TEST_F(UTradeControllerTest, AModificationBelowTheFilledQuantityGetsTheAlertAndOnlyItsSide) {
  open();
  auto working = lockedOrder(500, 300);
  ticket_->setOrder(working);
  EXPECT_TRUE(ticket_->sellButton().isEnabled());
  EXPECT_FALSE(ticket_->buyButton().isEnabled());
  EXPECT_FALSE(ticket_->orderTypeButton().isEnabled());
  EXPECT_EQ(working->quantity(), 500);
  working->setQuantity(200);
  ticket_->sellButton().sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  advance(0.6);
  auto alert = JWAlertView::currentAlertView();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "股数不合法");
  EXPECT_EQ(alert->message(), "改单股数不能低于委托已成交量 300 股");
}

TEST_F(UTradeControllerTest, TheCountOfTodaysOrdersShrinksItsFontPastTwoDigits) {
  open();
  std::vector<std::shared_ptr<JQOrder>> orders;
  for (int i = 0; i < 100; ++i) orders.push_back(std::make_shared<JQUOrder>());
  user_->usAccount()->setOrders(orders);
  EXPECT_EQ(ticket_->todayOrderButton().titleForState(uikit::ControlStateNormal), "100");
  EXPECT_EQ(ticket_->todayOrderButton().titleLabel()->font().pointSize, 15);
}

TEST_F(UTradeControllerTest, DrawsTheFormOnItsDarkBackground) {
  open();
  const auto picture = uikit::Window::screenImage(1);
  EXPECT_EQ(uitest::rgbAt(picture, 3, 150), (uitest::Rgb{30, 33, 39}));
  picture.writePng("/tmp/us-ticket-test.png");
}

}  // namespace
