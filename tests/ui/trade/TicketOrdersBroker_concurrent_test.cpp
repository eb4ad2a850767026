// Orders typed into both tickets and sent to the development broker: the
// price and quantity the broker records equal, digit for digit, those of the
// confirmation the user accepted, for normal and conditional Hong Kong orders
// and normal and market US orders. An order the wire cannot carry is refused
// before the password is asked for, nothing reaches the broker, and the
// input view's fold button brings the input back at the first tap. An order
// the broker refuses comes back to the ticket.

#include "tests/ui/trade/TradeScreensBrokerFixture.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/trade/TicketTestSupport.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWAlertViewOrder.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/trade/JWTradeController.h"
#include "ui/trade/JWUTradeController.h"
#include "ui/uikit/ScreenRegistry.h"

namespace sessiontest {
namespace {

// Drives the Hong Kong and US order tickets by keypad and button taps against an in-process
// broker, then compares three views of one order: field text, confirmation labels and the broker's
// record. A test logs in, opens a ticket with open(), fills it through keyIn(), accepts through
// confirm(), then polls the broker with waitFor() until the order arrives. The steps depend on
// that order, and on the uiAdvance() pauses that let animations finish before the next tap. Prices
// meet in different units: thousandths in the Hong Kong record, hundred-thousandths in the US
// record and in jwFiveZeroNumber().
constexpr uint64_t kTicketTencent = 1000000700;
constexpr uint64_t kTicketApple = 10000000001;
constexpr uint64_t kTicketDemoUser = 880001;

// Reduces a label to its bare digits without leading zeros, for comparison with std::to_string of
// a recorded integer: "300.200" gives "300200" and "0.500" gives "500". Text with no digit but
// zero gives an empty string, not "0".
std::string ticketDigits(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  // find_first_not_of returns npos when nothing but zeros is left; std::min turns that into the
  // full length, so the whole string is erased.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
  return digits;
}

// Adds ticket helpers to the broker fixture. Assertions inside void helpers such as logIn() and
// keyIn() leave only the helper, so the calling test runs on after a fatal failure there.
class TicketOrdersBrokerTest : public TradeScreensBrokerTest {
 protected:
  TicketOrdersBrokerTest()
      : TradeScreensBrokerTest({{kTicketTencent, "00700", 1, 1, 1, 380000}, {kTicketApple, "AAPL", 1, 11, 4, 190000}},
                               static_cast<Trading>(kHongKongTrading | kUsTrading)) {}

  void TearDown() override {
    // The base tears down its screens first, while the tips state is still in place; only then is
    // that state released.
    TradeScreensBrokerTest::TearDown();
    tips_.reset();
  }

  void logIn(bool withPassword = true) {
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    user_ = JQAppData::shareInstance()->user();
    ASSERT_TRUE(user_ && user_->hkAccount() && user_->usAccount());
    // With a digest already set, an order goes from the ticket to its confirmation without a
    // password prompt. Passing false leaves the prompt due.
    if (withPassword) user_->setOrderPassword(JQUserData::PasswordDigest{7});
  }
  template <class Market>
  std::shared_ptr<JWTicketController> open(const char* identifier) {
    auto ticket = std::dynamic_pointer_cast<JWTicketController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(identifier));
    EXPECT_TRUE(ticket && tickettest::marketOf<Market>(*ticket));
    if (!ticket || !tickettest::marketOf<Market>(*ticket)) return nullptr;
    show(ticket);
    return ticket;
  }
  // Keys of the keypad into a field, after the clear key.
  template <class Ticket>
  void keyIn(Ticket& ticket, int tag, const std::string& keys) {
    auto* field = ticket.textFieldWithTag(tag);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Clearing first removes what an earlier case or the form itself put into the field.
    ticket.onKeyBoardTouched("清空", kJWKeyClear);
    for (char c : keys) {
      if (c == '.') ticket.onKeyBoardTouched(".", kJWKeyPoint);
      else ticket.onKeyBoardTouched(std::string(1, c), c >= '0' && c <= '9' ? c - '0' : 0);
    }
    // A refused key holds the field, and no order goes, until the delete key
    // takes it back; what the field shows then is what goes.
    if (ticket.form().refusing(tag)) {
      EXPECT_FALSE(ticket.buyButton().isEnabled());
      EXPECT_FALSE(ticket.sellButton().isEnabled());
      ticket.onKeyBoardTouched("", kJWKeyDelete);
      EXPECT_FALSE(ticket.form().refusing(tag));
    }
    // Done: the input view slides away and uncovers the buttons.
    ticket.onKeyBoardTouched("完成", kJWKeyClose);
    uiAdvance(0.4);
  }
  // Taps the button and reads the confirmation; accepts it.
  struct Confirmed {
    std::string price;
    std::string quantity;
  };
  // Returns the label texts as the user saw them, or two empty strings when no order confirmation
  // is up. The cast makes any other kind of alert count as none.
  Confirmed confirm(uikit::Button& button) {
    tap(button);
    uiAdvance(0.6);
    auto alert = std::dynamic_pointer_cast<JWAlertViewOrder>(JWAlertView::currentAlertView());
    EXPECT_TRUE(alert);
    if (!alert) return {};
    EXPECT_EQ(alert->title(), "订单明细");
    // Copied before the tap below, which accepts the order and closes the alert.
    Confirmed shown{alert->priceLabel()->text(), alert->quantityLabel()->text()};
    EXPECT_EQ(alert->buttons().size(), 2u);
    // The second button accepts. The size check keeps a changed alert from being indexed out of
    // range.
    if (alert->buttons().size() == 2u) tap(*alert->buttons()[1]);
    uiAdvance(0.6);
    return shown;
  }
  std::vector<devbroker::HKPaperOrder> hkOrders() {
    auto account = hk_->account(kTicketDemoUser);
    // A missing account reads as no orders, so waitFor() can poll this without a special case.
    return account ? account->orders() : std::vector<devbroker::HKPaperOrder>{};
  }
  std::vector<devbroker::HKPaperTrigger> hkTriggers() {
    auto account = hk_->account(kTicketDemoUser);
    return account ? account->triggers() : std::vector<devbroker::HKPaperTrigger>{};
  }
  std::vector<devbroker::USPaperAccount::Order> usOrders() {
    // The lambda's deduced return type is a value, so the order list is copied inside
    // withAccount() and no reference to the account's own list gets out.
    return us_->withAccount(kTicketDemoUser, [](devbroker::USPaperAccount& a) { return a.orders(); });
  }
  // Counts requests by command number rather than booked orders, so zero means that none of these
  // commands arrived, not merely that nothing was booked.
  size_t hkPlacements() {
    const auto requests = hk_->requests();
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), [](const devbroker::TradeRequest& r) {
      return r.command == 2211 || r.command == 2241 || r.command == 2212 || r.command == 2242;
    }));
  }

  // Dereferences without a check: use it only on a ticket that open() has returned for the same
  // market.
  static JWTradeController& hkMarket(const JWTicketController& ticket) {
    return *tickettest::marketOf<JWTradeController>(ticket);
  }
  static JWUTradeController& usMarket(const JWTicketController& ticket) {
    return *tickettest::marketOf<JWUTradeController>(ticket);
  }

  // Whether a field of the ticket has the input view.
  static bool inputShown(JWTicketController& ticket) {
    for (int tag : {JWTicketFieldCode, JWTicketFieldPrice, JWTicketFieldQuantity})
      if (ticket.textFieldWithTag(tag)->isEditing()) return true;
    return false;
  }

  // Built together with the fixture, hence before SetUp() runs; the optional lets TearDown() end
  // it at a chosen moment.
  std::optional<tickettest::ShownTips> tips_{std::in_place};
  std::shared_ptr<JQUserData> user_;
};

TEST_F(TicketOrdersBrokerTest, HongKongOrdersGoOutAsConfirmed) {
  logIn();
  auto ticket = open<JWTradeController>("JWTradeController");
  ASSERT_TRUE(ticket);
  ticket->form().chooseStock(JQAppData::shareInstance()->stockByCode("00700"));
  uiAdvance(0.3);

  struct Case {
    const char* price;
    const char* quantity;
    bool conditional;
    const char* trigger;
  };
  // Typed keys, some refused on the way (letters, a fourth decimal, a second
  // point) and taken back with the delete key.
  const Case cases[] = {{"300.2", "1000", false, ""},
                        {"299.8004", "500", false, ""},
                        {"1E9", "200", false, ""},
                        {"301.4.0", "1300", true, "3A10"},
                        {"12.3406", "100", true, "20.0007"}};
  size_t placed = 0, triggers = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    // Button 0 is the normal type and button 1 the conditional one. The type is pressed only when
    // the form's current order is of the other kind, so the check works whether or not sending an
    // order resets the type.
    if (c.conditional != (hkMarket(*ticket).form().order()->orderType() == JQHOrderType::Conditional)) {
      hkMarket(*ticket).typeSelectView().buttons()[c.conditional ? 1 : 0]->sendActionsForControlEvents(
          uikit::ControlEventTouchUpInside);
      uiAdvance(0.5);
    }
    if (!hkMarket(*ticket).form().order()->stock())
      ticket->form().chooseStock(JQAppData::shareInstance()->stockByCode("00700"));
    uiAdvance(0.2);
    keyIn(*ticket, JWTradeFieldPrice, c.price);
    keyIn(*ticket, JWTradeFieldQuantity, c.quantity);
    if (c.conditional) keyIn(*ticket, JWTradeFieldTriggerPrice, c.trigger);
    // Read before confirming, because sending the order may change what the fields show.
    const std::string shownPrice = ticket->textFieldWithTag(JWTradeFieldPrice)->text();
    const std::string shownTrigger = ticket->textFieldWithTag(JWTradeFieldTriggerPrice)->text();
    ASSERT_TRUE(ticket->buyButton().isEnabled());
    const auto shown = confirm(ticket->buyButton());
    // The confirmation shows the price the field showed.
    EXPECT_EQ(jwFiveZeroNumber(shown.price), jwFiveZeroNumber(shownPrice));
    if (c.conditional) {
      // Waiting for exactly one more trigger than before ensures that back() is this case's record
      // and not the previous one's.
      ASSERT_TRUE(waitFor([&] { return hkTriggers().size() == triggers + 1; }));
      const auto recorded = hkTriggers().back();
      ++triggers;
      // This holds only if the label writes three decimals: 12.340 gives 12340, the recorded
      // thousandths, while 12.34 would give 1234.
      EXPECT_EQ(ticketDigits(shown.price), std::to_string(recorded.price));
      EXPECT_EQ(ticketDigits(shown.quantity), std::to_string(recorded.quantity));
      // Thousandths times 100 are hundred-thousandths: a trigger of 20.000 is recorded as 20000
      // and compared as 2000000. Widening first makes the multiplication 64-bit.
      EXPECT_EQ(jwFiveZeroNumber(shownTrigger), int64_t{recorded.triggerPrice} * 100);
    } else {
      ASSERT_TRUE(waitFor([&] { return hkOrders().size() == placed + 1; }));
      const auto recorded = hkOrders().back();
      ++placed;
      EXPECT_EQ(ticketDigits(shown.price), std::to_string(recorded.price));
      EXPECT_EQ(ticketDigits(shown.quantity), std::to_string(recorded.quantity));
    }
  }
}

TEST_F(TicketOrdersBrokerTest, UsOrdersGoOutAsConfirmed) {
  logIn();
  auto ticket = open<JWUTradeController>("JWUTradeController");
  ASSERT_TRUE(ticket);
  struct Case {
    const char* price;
    const char* quantity;
    bool market;
  };
  const Case cases[] = {{"100.25", "10", false}, {"99.123456", "25", false}, {"1E3.5", "7", false}, {"", "3", true}};
  size_t placed = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.price);
    // Here button 0 is the market type and button 1 the priced one. It is pressed in every case,
    // before the stock is chosen and the fields are filled.
    usMarket(*ticket).typeSelectView().buttons()[c.market ? 0 : 1]->sendActionsForControlEvents(
        uikit::ControlEventTouchUpInside);
    uiAdvance(0.5);
    ticket->form().chooseStock(JQAppData::shareInstance()->stockByCode("AAPL"));
    uiAdvance(0.2);
    if (!c.market) keyIn(*ticket, JWUTradeFieldPrice, c.price);
    keyIn(*ticket, JWUTradeFieldQuantity, c.quantity);
    const std::string shownPrice = ticket->textFieldWithTag(JWUTradeFieldPrice)->text();
    ASSERT_TRUE(ticket->buyButton().isEnabled());
    const auto shown = confirm(ticket->buyButton());
    ASSERT_TRUE(waitFor([&] { return usOrders().size() == placed + 1; }));
    const auto recorded = usOrders().back();
    ++placed;
    EXPECT_EQ(ticketDigits(shown.quantity), std::to_string(recorded.quantity));
    EXPECT_EQ(recorded.symbol, "AAPL");
    if (c.market) {
      EXPECT_EQ(shown.price, "市价");
      // A market order is recorded with price 0, while its confirmation shows a word instead of a
      // number.
      EXPECT_EQ(recorded.price, 0);
    } else {
      // The US record is already in hundred-thousandths, so no factor is needed: 100.25 is
      // 10025000 on both sides.
      EXPECT_EQ(jwFiveZeroNumber(shown.price), recorded.price);
      EXPECT_EQ(jwFiveZeroNumber(shownPrice), recorded.price);
    }
  }
}

TEST_F(TicketOrdersBrokerTest, AnOrderTheWireCannotCarryIsRefusedBeforeThePassword) {
  logIn(false);  // the gate would ask for the trade password
  auto hkTicket = open<JWTradeController>("JWTradeController");
  ASSERT_TRUE(hkTicket);
  // A changed order handed over with a price past the u32 of thousandths.
  auto huge = std::make_shared<JQHOrder>();
  huge->setStock(JQAppData::shareInstance()->stockByCode("00700"));
  // 10^14 hundred-thousandths are 10^12 thousandths, far above the u32 limit of 4294967295.
  // Setting the price on the order avoids depending on what the keypad accepts.
  huge->setPrice(JQFiveZero(int64_t{1'000'000'000} * 100'000));
  huge->setQuantity(100);
  huge->setSide(1);
  // The lock ties the ticket to the order's side; side 1 leaves the buy button as the one to tap.
  huge->setDirectionLock(true);
  huge->setOrderID("1");
  hkTicket->setOrder(huge);
  uiAdvance(0.3);
  ASSERT_TRUE(hkTicket->buyButton().isEnabled());
  tap(hkTicket->buyButton());
  uiAdvance(0.6);
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "委托无法发送");
  EXPECT_EQ(alert->message(), "委托价格超出可委托范围");
  tap(*alert->buttons()[0]);
  uiAdvance(0.6);
  EXPECT_FALSE(JWAlertView::currentAlertView());
  EXPECT_EQ(hkPlacements(), 0u);
  // The strip's fold button brings the input back at once.
  ASSERT_FALSE(inputShown(*hkTicket));
  tap(*hkTicket->keyboard()->foldButton());
  uiAdvance(0.4);
  EXPECT_TRUE(inputShown(*hkTicket));

  // US: a symbol-less order with a price and a quantity.
  auto usTicket = open<JWUTradeController>("JWUTradeController");
  ASSERT_TRUE(usTicket);
  keyIn(*usTicket, JWUTradeFieldPrice, "10");
  keyIn(*usTicket, JWUTradeFieldQuantity, "5");
  ASSERT_TRUE(usTicket->buyButton().isEnabled());
  tap(usTicket->buyButton());
  uiAdvance(0.6);
  alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "委托无法发送");
  EXPECT_EQ(alert->message(), "股票代码不能为空");
  tap(*alert->buttons()[0]);
  uiAdvance(0.6);
  ASSERT_FALSE(inputShown(*usTicket));
  tap(*usTicket->keyboard()->foldButton());
  uiAdvance(0.4);
  EXPECT_TRUE(inputShown(*usTicket));
  const auto requests = us_->requests();
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const devbroker::USTradeRequest& r) {
              return r.command == 2535 || r.command == 2537;
            }),
            0);
}

TEST_F(TicketOrdersBrokerTest, TheUsTicketSendsTheSymbolItShows) {
  logIn();
  auto ticket = open<JWUTradeController>("JWUTradeController");
  ASSERT_TRUE(ticket);
  ticket->form().chooseStock(JQAppData::shareInstance()->stockByCode("AAPL"));
  uiAdvance(0.3);
  ASSERT_TRUE(usMarket(*ticket).form().order()->stock());
  // One more letter: the code is no longer Apple's, so Apple goes.
  auto* code = ticket->textFieldWithTag(JWUTradeFieldCode);
  ASSERT_TRUE(code->becomeFirstResponder());
  // Sent directly rather than through keyIn(), which would clear the code before typing.
  ticket->onKeyBoardTouched("X", 0);
  uiAdvance(0.3);
  EXPECT_EQ(code->text(), "AAPLX");
  EXPECT_FALSE(usMarket(*ticket).form().order()->stock());
  EXPECT_EQ(ticket->currentPriceLabel().text(), "");
  EXPECT_EQ(ticket->maxSellButton().titleForState(uikit::ControlStateNormal), "0");
  // Sent as typed, the broker records the symbol the screen shows.
  keyIn(*ticket, JWUTradeFieldPrice, "12");
  keyIn(*ticket, JWUTradeFieldQuantity, "1");
  const std::string shownCode = code->text();
  confirm(ticket->buyButton());
  // Waits for the request instead of a booked order, since the check concerns the symbol sent,
  // whatever the broker then makes of it.
  ASSERT_TRUE(waitFor([&] {
    const auto requests = us_->requests();
    return std::any_of(requests.begin(), requests.end(), [](const devbroker::USTradeRequest& r) { return r.command == 2535; });
  }));
  for (const auto& r : us_->requests())
    if (r.command == 2535 && r.body) {
      EXPECT_EQ((*r.body)["Symbol"], shownCode);
    }
}

// trader2 has no US account: the broker refuses every US order.
class TicketRefusalBrokerTest : public TicketOrdersBrokerTest {
 protected:
  devbroker::AccountBook brokerAccounts() const override {
    return devbroker::AccountBook({{"demo", "demo1234", kTicketDemoUser, {}, {}},
                                   {"trader2", "p@ss-word 2", 880002, {{"HK", "HK880002", "HKD"}}, {}}});
  }
};

TEST_F(TicketRefusalBrokerTest, ARefusedUsOrderComesBackToTheTicket) {
  // logIn() does not serve here, as it signs in as demo.
  service().sessionLoginWithUsername("trader2", "p@ss-word 2");
  ASSERT_TRUE(waitForLogin(0));
  user_ = JQAppData::shareInstance()->user();
  // The client's user object has a US account even though the broker's book lists none for
  // trader2, so the ticket can send and the refusal has to come from the broker.
  ASSERT_TRUE(user_ && user_->usAccount());
  user_->setOrderPassword(JQUserData::PasswordDigest{7});
  std::vector<platform::Dictionary> answers;
  // Registered before the ticket opens, so no answer is missed. The token is declared after the
  // vector its callback fills, and is therefore destroyed first.
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderMakeResponse, nullptr, [&](const platform::Notification& n) { answers.push_back(n.userInfo); });
  auto ticket = open<JWUTradeController>("JWUTradeController");
  ASSERT_TRUE(ticket);
  ticket->form().chooseStock(JQAppData::shareInstance()->stockByCode("AAPL"));
  uiAdvance(0.3);
  keyIn(*ticket, JWUTradeFieldPrice, "190.50");
  keyIn(*ticket, JWUTradeFieldQuantity, "1");
  confirm(ticket->buyButton());
  ASSERT_TRUE(waitFor([&] { return !answers.empty(); }));
  uiAdvance(0.3);
  // An answer without a result code reads as 0 and fails the check too.
  EXPECT_NE(answers[0].getInt64(kJQResponseResultCode).value_or(0), 0);
  const std::string* told = answers[0].getString(kJQResponseErrorMessage);
  ASSERT_TRUE(told);
  EXPECT_EQ(*told, "未开通美股账户");
  // The order the user sent is on the ticket again, to correct or send later.
  const auto order = usMarket(*ticket).form().order();
  ASSERT_TRUE(order->stock());
  EXPECT_EQ(order->stock()->code(), "AAPL");
  EXPECT_EQ(ticket->textFieldWithTag(JWUTradeFieldCode)->text(), "AAPL");
  // Typed as "190.50" but back as "190.5": the field is written again from the order's price, not
  // from the keys.
  EXPECT_EQ(ticket->textFieldWithTag(JWUTradeFieldPrice)->text(), "190.5");
  EXPECT_EQ(ticket->textFieldWithTag(JWUTradeFieldQuantity)->text(), "1");
  EXPECT_EQ(order->lastError(), "未开通美股账户");
  EXPECT_TRUE(ticket->buyButton().isEnabled());
  // The order helpers above look up the demo user, so this test reads the broker's log. Exactly
  // one entry shows that the returned order was not sent a second time.
  const auto requests = us_->orderLog();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].code, "AAPL");
  EXPECT_EQ(requests[0].price, 19050000);
  EXPECT_EQ(requests[0].quantity, 1u);
}

}  // namespace
}  // namespace sessiontest
