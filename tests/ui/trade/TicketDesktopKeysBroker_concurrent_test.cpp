// The Hong Kong ticket driven from the desktop keyboard alone, as real Qt key
// events through the host widget, against the development broker: Enter
// takes the drop-down's only stock, Tab and Shift+Tab go between the fields,
// a paste goes through the field's rule whole, Ctrl+A and a digit replace the
// quantity, and Escape on the order confirmation sends nothing and keeps the
// ticket; the order then confirmed carries what was pasted and typed.

#include "tests/ui/trade/TradeScreensBrokerFixture.h"

#include <algorithm>
#include <optional>
#include <string>

#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/support/HostDriver.h"
#include "tests/ui/trade/TicketTestSupport.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWTradeController.h"
#include "ui/uikit/ScreenRegistry.h"

namespace sessiontest {
namespace {

constexpr uint64_t kKeysTencent = 1000000700;
constexpr uint64_t kKeysDemoUser = 880001;

class TicketDesktopKeysBrokerTest : public TradeScreensBrokerTest {
 protected:
  TicketDesktopKeysBrokerTest()
      : TradeScreensBrokerTest({{kKeysTencent, "00700", 1, 1, 1, 380000}}, kHongKongTrading) {}

  void TearDown() override {
    driver_.reset();
    TradeScreensBrokerTest::TearDown();
    tips_.reset();
  }

  size_t placements() {
    const auto requests = hk_->requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](const devbroker::TradeRequest& r) {
      return r.command == 2211 || r.command == 2212;
    }));
  }

  std::optional<tickettest::ShownTips> tips_{std::in_place};
  std::optional<uitest::HostDriver> driver_;
};

TEST_F(TicketDesktopKeysBrokerTest, TheTicketFromTheKeyboardAlone) {
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user && user->hkAccount());
  user->setOrderPassword(JQUserData::PasswordDigest{7});
  auto ticket = std::dynamic_pointer_cast<JWTradeController>(
      uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWTradeController"));
  ASSERT_TRUE(ticket);
  show(ticket);
  driver_.emplace();
  auto& keys = *driver_;
  auto* code = ticket->textFieldWithTag(JWTradeFieldCode);
  auto* price = ticket->textFieldWithTag(JWTradeFieldPrice);
  auto* quantity = ticket->textFieldWithTag(JWTradeFieldQuantity);

  // Initials typed and Enter on the one stock the list offers.
  ASSERT_TRUE(code->becomeFirstResponder());
  keys.type("txkg");
  ASSERT_TRUE(waitFor([&] { return ticket->form().matchedStocks().size() == 1; }));
  uiAdvance(0.1);
  ASSERT_FALSE(ticket->symbolsView().isHidden());
  keys.key(Qt::Key_Return);
  uiAdvance(0.3);
  ASSERT_TRUE(ticket->form().order()->stock());
  EXPECT_EQ(ticket->form().order()->stock()->code(), "00700");
  EXPECT_TRUE(ticket->symbolsView().isHidden());

  // The chosen stock puts the keys in the price, as a tap on the row does;
  // a paste the rule refuses changes nothing, one it takes is taken whole.
  ASSERT_TRUE(price->isFirstResponder());
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.paste("301.4567");  // a fourth decimal the wire cannot carry
  uiAdvance(0.1);
  const std::string before = price->text();
  EXPECT_NE(before, "301.4567");
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.paste("301.4\n");
  uiAdvance(0.1);
  EXPECT_EQ(price->text(), "301.4");
  EXPECT_EQ(ticket->form().order()->price(), JQFiveZero(30140000));

  // Tab to the quantity; Shift+Tab back and Tab again; Ctrl+A then digits replace.
  keys.key(Qt::Key_Tab);
  EXPECT_TRUE(quantity->isFirstResponder());
  keys.key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(price->isFirstResponder());
  keys.key(Qt::Key_Tab);
  keys.type("5");
  keys.key(Qt::Key_A, Qt::ControlModifier);
  keys.type("300");
  uiAdvance(0.1);
  EXPECT_EQ(quantity->text(), "300");
  EXPECT_EQ(ticket->form().order()->quantity(), 300);

  // Escape on the confirmation: nothing goes, the ticket keeps its values.
  keys.key(Qt::Key_Escape);
  uiAdvance(0.4);
  ASSERT_TRUE(ticket->buyButton().isEnabled());
  tap(ticket->buyButton());
  uiAdvance(0.6);
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->title(), "订单明细");
  keys.type("9");  // typing reaches no field under the confirmation
  EXPECT_EQ(quantity->text(), "300");
  keys.key(Qt::Key_Escape);
  uiAdvance(0.6);
  EXPECT_FALSE(alert->isVisible());
  EXPECT_FALSE(JWAlertView::currentAlertView());
  EXPECT_EQ(price->text(), "301.4");
  EXPECT_EQ(quantity->text(), "300");

  // Confirmed, the order carries what was pasted and typed.
  tap(ticket->buyButton());
  uiAdvance(0.6);
  alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->buttons().size(), 2u);
  tap(*alert->buttons()[1]);
  uiAdvance(0.6);
  ASSERT_TRUE(waitFor([&] {
    auto account = hk_->account(kKeysDemoUser);
    return account && account->orders().size() == 1;
  }));
  const auto recorded = hk_->account(kKeysDemoUser)->orders().back();
  EXPECT_EQ(int64_t(recorded.price), 301400);
  EXPECT_EQ(int64_t(recorded.quantity), 300);
  EXPECT_EQ(placements(), 1u) << "the order Escape turned down never went";
}

}  // namespace
}  // namespace sessiontest
