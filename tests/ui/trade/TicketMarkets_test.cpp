// What the Hong Kong and the US tickets do alike, through the form, the screen
// and the input view they share, run once for each market. The cases only
// one market has stay in that market's files.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManager.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JWFiles.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "tests/support/RecordingPasswordGate.h"
#include "tests/ui/support/EngineUiTest.h"
#include "tests/ui/trade/TicketScreenFixture.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTipsView.h"
#include "ui/kit/SidePanelNotifications.h"
#include "ui/quote/JWMiniQuoteView.h"
#include "ui/trade/JWMarketKeyboards.h"
#include "ui/trade/JWTradeController.h"
#include "ui/trade/JWTradeForm.h"
#include "ui/trade/JWUTradeController.h"
#include "ui/trade/JWUTradeForm.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TableViewCell.h"
#include "ui/uikit/Window.h"

namespace {

// What tells the two markets apart in the cases below.
struct HongKongTicket {
  using Form = JWTradeForm;
  using Order = JQHOrder;
  using Controller = JWTradeController;
  using Keyboard = JWTradeKeyboard;
  using KeyboardTicket = JWTradeKeyboardTicket;

  static constexpr int kFields = 5;     // code, price, quantity, trigger price, expiry
  static constexpr int kQuotePage = 1;  // the stock summary among the input view's pages
  static constexpr int64_t kLot = 100;  // a lot of stock(n)
  // A stock's quote counts thousandths and an order's price hundred-thousandths, so this 300000
  // and the 30000000 below are both 300.00. The cases multiply a quote by 100 to get the order
  // price they expect.
  static constexpr uint32_t kQuote = 300000;
  static constexpr int64_t kWorkingPrice = 30000000;
  static constexpr bool kTypeTipShown = true;            // the screen goes straight to the keypad
  static constexpr bool kFieldsSwitchTheKeypad = false;  // the code field has a keypad of its own
  // The tabs case: the field made current first (none: -1), and the page
  // tapped while folded.
  static constexpr int kTabsField = 1, kTabsOtherPage = 2;
  static constexpr const char* kNormalTitle = "港股-普通交易";
  static constexpr const char* kPicture = "/tmp/hk-ticket-test.png";

  static std::shared_ptr<JQSubAccount> account(const JQUserData& user) { return user.hkAccount(); }
  // Each call makes a new object, so two calls with the same n give equal codes but different
  // pointers. The index n must be 0, 1 or 2, since it reads the array unchecked.
  static std::shared_ptr<JQStock> stock(int n = 0) {
    static const char* const codes[] = {"00700", "00005", "00388"};
    auto stock = std::make_shared<JQStock>();
    stock->setID(static_cast<uint64_t>(700 + n));
    stock->setCode(codes[n]);
    stock->setUnit(static_cast<uint32_t>(kLot));
    stock->setStockType(3);
    return stock;
  }
  static void addServices(JWTicketForm::Services& services) {
    // A fixed time in place of the clock, so nothing the form derives from the end of the day
    // changes between runs.
    services.endOfToday = [] { return std::optional<double>(1394467199); };
  }
  static bool isNormal(const Order& order) { return order.orderType() == JQHOrderType::Normal; }
  // A type other than the normal one, which a new order after a send keeps.
  static void takeOtherType(Form& form) {
    // This replaces the form's order with another object, where the US version changes the type
    // through the form. A case that wants to follow the order must therefore read form.order()
    // after this call, not before.
    auto limit = std::make_shared<JQHOrder>();
    limit->setOrderType(JQHOrderType::AuctionLimit);
    form.setOrder(limit);
  }
  static bool hasOtherType(const Order& order) { return order.orderType() == JQHOrderType::AuctionLimit; }
  // Run on the order the trade manager received. The US ticket has no counterpart to check, so its
  // version is empty.
  static void checkSent(const Order& order) { EXPECT_EQ(order.triggerType(), 2); }
};

struct USTicket {
  using Form = JWUTradeForm;
  using Order = JQUOrder;
  using Controller = JWUTradeController;
  using Keyboard = JWUTradeKeyboard;
  using KeyboardTicket = JWUTradeKeyboardTicket;

  static constexpr int kFields = 3;
  static constexpr int kQuotePage = 0;
  static constexpr int64_t kLot = 1;
  // 150.00 in the units of a quote. The 15000000 below is the same amount in the units of an
  // order's price.
  static constexpr uint32_t kQuote = 150000;
  static constexpr int64_t kWorkingPrice = 15000000;
  static constexpr bool kTypeTipShown = false;
  static constexpr bool kFieldsSwitchTheKeypad = true;  // letters for the code, digits for the rest
  // With -1 the tabs case makes no field current and starts from whatever page a fresh keypad
  // shows. The other page must differ from that one, or tapping it would not count as a change.
  static constexpr int kTabsField = -1, kTabsOtherPage = 1;
  static constexpr const char* kNormalTitle = "美股-普通交易";
  static constexpr const char* kPicture = "/tmp/us-ticket-test.png";

  static std::shared_ptr<JQSubAccount> account(const JQUserData& user) { return user.usAccount(); }
  static std::shared_ptr<JQStock> stock(int n = 0) {
    static const char* const codes[] = {"AAPL", "MSFT", "AMD"};
    auto stock = std::make_shared<JQStock>();
    stock->setID(static_cast<uint64_t>(9001 + n));
    stock->setCode(codes[n]);
    stock->setUnit(static_cast<uint32_t>(kLot));
    stock->setStockType(1);
    stock->setStockMarketType(JQStockMarketTypeUS);
    return stock;
  }
  static void addServices(JWTicketForm::Services&) {}
  static bool isNormal(const Order& order) { return order.type() == JQUOrderType::Normal; }
  static void takeOtherType(Form& form) { form.setOrderType(JQUOrderType::Market); }
  static bool hasOtherType(const Order& order) { return order.type() == JQUOrderType::Market; }
  static void checkSent(const Order&) {}
};

using TicketMarkets = ::testing::Types<HongKongTicket, USTicket>;

// Gives each instance of a typed suite a readable suffix in place of a bare index, so a failure
// names its market.
struct TicketMarketName {
  template <class Market>
  static std::string GetName(int) {
    return std::is_same_v<Market, HongKongTicket> ? "HongKong" : "US";
  }
};

// --- The form ---

struct TicketMarketSentOrders : JQTradeManager {
  std::vector<std::shared_ptr<JQOrder>> made;
  // Keeps the pointer itself, so a case can check that the very object it built was sent. No
  // answer is posted from here: a case that needs one posts the response notification itself.
  void orderMake(const std::shared_ptr<JQOrder>& order) override { made.push_back(order); }
  void orderSetting(const std::shared_ptr<JQOrder>&, JQOrderSettingAction) override {}
  void requestHistoryDatesInYear(uint16_t, platform::Value) override {}
  void historyType(int32_t, double, double, int32_t, platform::Value) override {}
};

// Builds one real form per case on services that are all lambdas over this fixture. The form reads
// the fixture's members when it calls them, so a case can change confirms_ or give user_ a
// password after the form has started. What the form sends ends up in manager_->made.
template <class Market>
class TicketFormOnEachMarket : public uitest::EngineUiTest {
 protected:
  using Form = typename Market::Form;
  using Order = typename Market::Order;

  void SetUp() override {
    EngineUiTest::SetUp();
    user_ = std::make_shared<JQUserData>();
    JWTicketForm::Services services;
    services.search = [](const std::string&) -> std::optional<JQAppData::Stocks> { return JQAppData::Stocks{}; };
    // Background work is queued instead of run, so no thread is involved. What is left in the
    // queue is dropped in TearDown.
    services.runInBackground = [this](std::function<void()> work) { pending_.push_back(std::move(work)); };
    services.tradeManager = [this](const std::shared_ptr<JQSubAccount>& account) -> std::shared_ptr<JQTradeManager> {
      // The manager answers for the market's own account and no other. A form that asked with the
      // wrong account would get null, and its order would never show up in made.
      return account == Market::account(*user_) ? manager_ : nullptr;
    };
    services.user = [this] { return user_; };
    // The chained assignment keeps a second handle of the concrete type in gate_, through which
    // the cases drop the action the gate holds.
    services.passwordGate = gate_ = std::make_shared<testsupport::RecordingPasswordGate>([this] { return user_; });
    services.confirmsOrders = [this] { return confirms_; };
    Market::addServices(services);
    form_ = std::make_unique<Form>(services);
    form_->setSubAccount(Market::account(*user_));
    // Connected before start(), so that the focus request for the code field of a new ticket is
    // caught as well.
    form_->setOnFocusRequest([this](int tag) { focused_ = tag; });
    form_->start();
  }
  void TearDown() override {
    // The form goes first, while the members its services point to are still alive. The queued
    // work goes next, since its closures may refer to the form.
    form_.reset();
    pending_.clear();
    EngineUiTest::TearDown();
  }

  // With a digest held, send() goes on at once. Without one it leaves its action at the gate until
  // a password response arrives.
  void holdPassword() { user_->setOrderPassword(JQUserData::PasswordDigest{1, 2, 3}); }
  // Posts the successful response that lets a waiting order go on. It does not set a digest on the
  // user, so a later send() has to wait at the gate again.
  void acceptPassword() {
    platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderPasswordResponse, nullptr,
                                                       {{kJQResponseResultCode, 0}});
  }

  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<testsupport::RecordingPasswordGate> gate_;
  std::shared_ptr<TicketMarketSentOrders> manager_ = std::make_shared<TicketMarketSentOrders>();
  std::vector<std::function<void()>> pending_;
  bool confirms_ = false;
  // The tag of the last field the form asked to focus, or -1 while it has asked for none.
  int focused_ = -1;
  std::unique_ptr<Form> form_;
};

// Every TYPED_TEST of this suite runs once with TypeParam as each market. The fixture is a
// dependent base there, which is why its members are reached through this->.
TYPED_TEST_SUITE(TicketFormOnEachMarket, TicketMarkets, TicketMarketName);

TYPED_TEST(TicketFormOnEachMarket, ANewTicketIsANormalBuyOrderWithNothingToSend) {
  auto& form = *this->form_;
  ASSERT_TRUE(form.order());
  EXPECT_TRUE(TypeParam::isNormal(*form.order()));
  // Side 1 is a buy and side 2 a sell, here and in the cases below.
  EXPECT_EQ(form.order()->side(), 1);
  EXPECT_FALSE(form.order()->isSell());
  EXPECT_EQ(form.codeText(), "");
  EXPECT_EQ(this->focused_, JWTicketFieldCode);
  EXPECT_FALSE(form.buyEnabled());
  EXPECT_FALSE(form.sellEnabled());
  EXPECT_EQ(form.maxBuyText(), "0");
  EXPECT_EQ(form.maxSellText(), "0");
}

TYPED_TEST(TicketFormOnEachMarket, AStockSetsOneLotAndTheFirstLivePriceOnce) {
  auto& form = *this->form_;
  struct Case {
    uint32_t unit;
    int64_t quantity;
  };
  // The quantity starts at the stock's own lot, so 500 gives 500 and 2000 gives 2000. A stock that
  // reports a lot of 0 gets 200 instead, so the order never starts with no shares.
  for (const Case c : {Case{500, 500}, Case{0, 200}, Case{2000, 2000}}) {
    SCOPED_TRACE(c.unit);
    // Each round needs an order without a price, because the first live price is taken once per
    // order.
    form.resetOrder();
    auto stock = TypeParam::stock();
    stock->setUnit(c.unit);
    form.chooseStock(stock);
    EXPECT_EQ(form.order()->quantity(), c.quantity);
    EXPECT_EQ(this->focused_, JWTicketFieldPrice);
    // 12340 thousandths are 12.34. Times 100 that is 1234000 in the order's units, and the field
    // drops the trailing zeros.
    stock->setPrice(12340);
    EXPECT_EQ(form.order()->price(), JQFiveZero(1234000));
    EXPECT_EQ(form.priceText(), "12.34");
    EXPECT_TRUE(form.buyEnabled());
    stock->setPrice(12500);  // later pushes leave the order alone
    EXPECT_EQ(form.order()->price(), JQFiveZero(1234000));
  }
}

TYPED_TEST(TicketFormOnEachMarket, MaximaAboveTwoToTheThirtySecondAreShownAndOrderedWhole) {
  auto& form = *this->form_;
  auto account = TypeParam::account(*this->user_);
  auto stock = TypeParam::stock();
  form.chooseStock(stock);
  // Above 4,294,967,296, so a step that went through 32 bits would cut it to 705,032,704 and fail
  // the comparisons below.
  const int64_t huge = 5'000'000'000;
  auto position = std::make_shared<JQPosition>();
  position->setCode(stock->code());
  position->setQuantityTradeable(huge);
  account->setPositions({position});
  EXPECT_EQ(form.maxSell(), 5'000'000'000u);
  // The label is shortened, while the quantity field further down shows all the digits. The order
  // takes the full number, not the label's.
  EXPECT_EQ(form.maxSellText(), "5B");
  form.takeMaxSell();
  EXPECT_EQ(form.order()->quantity(), huge);
  EXPECT_EQ(form.quantityText(), "5,000,000,000");

  // A price of 0.001 and a power of 5,000,000 buys five billion shares.
  form.order()->setPrice(JQFiveZero(100));
  // The power has five decimals like the price, so the maximum is 500,000,000,000 / 100 =
  // 5,000,000,000 shares.
  account->setPuchasingPower(int64_t{5'000'000} * 100'000);
  form.order()->setQuantity(TypeParam::kLot);  // any change re-reads the maximum
  EXPECT_EQ(form.maxBuy(), 5'000'000'000u);
  form.takeMaxBuy();
  EXPECT_EQ(form.order()->quantity(), huge);
}

TYPED_TEST(TicketFormOnEachMarket, ASendCancelledAtThePasswordIsNeverReplayed) {
  auto stock = TypeParam::stock();
  this->form_->chooseStock(stock);
  stock->setPrice(TypeParam::kQuote);
  // None means that the order was not refused, not that it has gone out. The next line shows that
  // it is still waiting.
  EXPECT_EQ(this->form_->send(false, nullptr), JWTicketForm::SendRefusal::None);
  EXPECT_TRUE(this->manager_->made.empty());  // waiting for the password
  this->gate_->dropKeptOrderAction();         // the prompt's "取消"
  this->acceptPassword();                     // a later prompt, for something else
  EXPECT_TRUE(this->manager_->made.empty());

  // Kept, then the ticket goes: the accepted password sends nothing.
  this->form_->send(false, nullptr);
  // The gate still holds an action that belongs to the form when the form is destroyed. The
  // response after this must neither send the order nor touch the dead form.
  this->form_.reset();
  this->acceptPassword();
  EXPECT_TRUE(this->manager_->made.empty());
}

TYPED_TEST(TicketFormOnEachMarket, AnOrderPressedAgainAtThePasswordIsConfirmedAndSentOnce) {
  auto& form = *this->form_;
  auto& made = this->manager_->made;
  auto stock = TypeParam::stock();
  form.chooseStock(stock);
  stock->setPrice(TypeParam::kQuote);
  this->confirms_ = true;
  std::vector<std::function<void()>> confirmations;
  // Collects each send action in place of showing a dialog. The size of the vector tells how often
  // the form asked, and calling an entry is the user's yes.
  auto confirm = [&](const std::shared_ptr<typename TypeParam::Order>&, std::function<void()> send) {
    confirmations.push_back(std::move(send));
  };
  // Buy, then sell, while the prompt is up: one order waits, the side last pressed.
  form.send(false, confirm);
  form.send(true, confirm);
  // The password comes before the confirmation, so no question is asked while the prompt is up.
  EXPECT_TRUE(confirmations.empty());
  this->acceptPassword();
  ASSERT_EQ(confirmations.size(), 1u);
  confirmations[0]();
  ASSERT_EQ(made.size(), 1u);
  // The second press replaced the first, so the one order that goes out is the sell.
  EXPECT_EQ(made[0]->side(), 2);
  // A prompt cancelled drops the order's action: the next press asks again.
  auto next = TypeParam::stock(1);
  form.chooseStock(next);
  next->setPrice(TypeParam::kQuote);
  form.send(false, confirm);
  this->gate_->dropKeptOrderAction();  // the prompt's "取消"
  form.send(false, confirm);
  this->acceptPassword();
  // One confirmation from the first round and one from this one. Had the dropped press stayed at
  // the gate, or had the first response counted as a held password, there would be three.
  ASSERT_EQ(confirmations.size(), 2u);
  confirmations[1]();
  EXPECT_EQ(made.size(), 2u);
}

TYPED_TEST(TicketFormOnEachMarket, SendingConfirmsWhenAskedAndStartsANewOrderOfTheSameType) {
  auto& form = *this->form_;
  auto& made = this->manager_->made;
  this->holdPassword();
  TypeParam::takeOtherType(form);
  // Read after the type was set, because the Hong Kong ticket gets a new order object there. From
  // here on it is the same object until it is sent.
  const auto sent = form.order();
  auto stock = TypeParam::stock();
  form.chooseStock(stock);
  stock->setPrice(TypeParam::kQuote);

  this->confirms_ = true;
  std::function<void()> confirmed;
  form.send(true, [&](const std::shared_ptr<typename TypeParam::Order>& order, std::function<void()> send) {
    EXPECT_EQ(order, sent);
    confirmed = std::move(send);
  });
  // The password is held, so the confirmation arrives inside send() itself. Stop here if it did
  // not, since calling an empty function would throw.
  ASSERT_TRUE(confirmed);
  EXPECT_TRUE(made.empty());
  confirmed();
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0], sent);
  EXPECT_EQ(sent->side(), 2);
  TypeParam::checkSent(*sent);
  // The form must let go of the sent object. Otherwise typing the next order would change the one
  // the trade manager already has. The type carries over, while stock and price start empty.
  ASSERT_NE(form.order(), sent);
  EXPECT_TRUE(TypeParam::hasOtherType(*form.order()));
  EXPECT_EQ(form.order()->stock(), nullptr);
  EXPECT_EQ(form.priceText(), "");
  confirmed();  // a second tap on a stale confirmation sends nothing more
  EXPECT_EQ(made.size(), 1u);

  // The form asks this flag through its service at each send, so the change counts without a new
  // form. With no confirmation wanted and a password held, a null callback will do.
  this->confirms_ = false;
  auto next = TypeParam::stock(1);
  form.chooseStock(next);
  next->setPrice(TypeParam::kQuote);
  form.send(false, nullptr);
  EXPECT_EQ(made.size(), 2u);
}

TYPED_TEST(TicketFormOnEachMarket, AModificationBelowTheFilledQuantityIsRefused) {
  auto& form = *this->form_;
  this->holdPassword();
  // A fresh order for each side, since the round ends with its quantity changed.
  for (int side : {1, 2}) {
    SCOPED_TRACE(side);
    auto working = std::make_shared<typename TypeParam::Order>();
    working->setStock(TypeParam::stock());
    working->setPrice(JQFiveZero(TypeParam::kWorkingPrice));
    working->setQuantity(500);
    working->setSuccessQuantity(300);
    working->setSide(side);
    // The lock marks an order already at work. It fixes the side and, as the next check shows,
    // stops the form from replacing 500 with the lot of the stock.
    working->setDirectionLock(true);
    form.setOrder(working);
    EXPECT_EQ(form.order()->quantity(), 500);  // a locked order keeps its quantity
    // Only the order's own side can be sent.
    EXPECT_EQ(form.sellEnabled(), side == 2);
    EXPECT_EQ(form.buyEnabled(), side == 1);
    // With 300 of the shares filled, 200 would be fewer than have already traded. The order is
    // changed directly, not through the keypad, and send() reads it when pressed.
    working->setQuantity(200);
    EXPECT_EQ(form.send(side == 2, nullptr), JWTicketForm::SendRefusal::BelowFilledQuantity);
    EXPECT_TRUE(this->manager_->made.empty());
  }
}

TYPED_TEST(TicketFormOnEachMarket, AnotherStockTakesThePreviousStocksPriceAway) {
  auto& form = *this->form_;
  auto first = TypeParam::stock(0);
  auto second = TypeParam::stock(1);
  auto third = TypeParam::stock(2);
  form.chooseStock(first);
  first->setPrice(TypeParam::kQuote);
  ASSERT_EQ(form.order()->price(), JQFiveZero(int64_t{TypeParam::kQuote} * 100));
  // The next stock has no quote yet: no price until its own comes, and
  // nothing to send at the first stock's price meanwhile.
  form.chooseStock(second);
  EXPECT_EQ(form.order()->price(), JQFiveZero());
  EXPECT_EQ(form.priceText(), "");
  EXPECT_FALSE(form.buyEnabled());
  second->setPrice(TypeParam::kQuote + 10);
  EXPECT_EQ(form.order()->price(), JQFiveZero(int64_t{TypeParam::kQuote + 10} * 100));
  // A typed price belongs to the stock it was typed for; a stock whose
  // quote is known brings its own at once.
  form.onKeyBoardTouched(JWTicketFieldPrice, "清空", 13);
  for (char c : std::string("12.5")) form.onKeyBoardTouched(JWTicketFieldPrice, std::string(1, c), c == '.' ? 11 : 1);
  ASSERT_EQ(form.order()->price(), JQFiveZero(1250000));
  // Quoted before it is chosen, unlike the second stock, so the price must come from chooseStock()
  // itself and not from a later push.
  third->setPrice(TypeParam::kQuote + 20);
  form.chooseStock(third);
  EXPECT_EQ(form.order()->price(), JQFiveZero(int64_t{TypeParam::kQuote + 20} * 100));
  // For Hong Kong 300020 / 1000 is 300, which gives "300.02". The US ticket shows "150.02".
  EXPECT_EQ(form.priceText(), std::to_string(TypeParam::kQuote / 1000) + ".02");
  // The code cleared: the price goes with the stock.
  form.onKeyBoardTouched(JWTicketFieldCode, "清空", 13);
  EXPECT_EQ(form.order()->stock(), nullptr);
  EXPECT_EQ(form.order()->price(), JQFiveZero());
  EXPECT_EQ(form.priceText(), "");
  // An order handed to the ticket keeps the price it brings.
  auto working = std::make_shared<typename TypeParam::Order>();
  working->setStock(first);
  working->setPrice(JQFiveZero(TypeParam::kWorkingPrice));
  working->setQuantity(TypeParam::kLot);
  working->setDirectionLock(true);
  form.setOrder(working);
  EXPECT_EQ(form.order()->price(), JQFiveZero(TypeParam::kWorkingPrice));
}

// Follows one ticket through a run of answers. The state carries over from step to step: the
// restored order is the one sent next, and restored must stay at 1 through all the later refusals.
TYPED_TEST(TicketFormOnEachMarket, ARefusedOrderComesBackForCorrection) {
  auto& form = *this->form_;
  auto& made = this->manager_->made;
  this->holdPassword();
  auto account = TypeParam::account(*this->user_);
  auto stock = TypeParam::stock();
  int restored = 0;
  form.setOnRejectedEditRestored([&] { ++restored; });
  auto keys = [&](int tag, const std::string& text) {
    form.onKeyBoardTouched(tag, "清空", 13);
    for (char c : text) form.onKeyBoardTouched(tag, std::string(1, c), c == '.' ? 11 : 1);
  };
  // The quote comes before the typing, so 190.5 replaces a price the form has already filled in. A
  // restored 190.5 can then only be what the user typed.
  auto fill = [&](const std::shared_ptr<JQStock>& s) {
    form.chooseStock(s);
    s->setPrice(TypeParam::kQuote);
    keys(JWTicketFieldPrice, "190.5");
    keys(JWTicketFieldQuantity, "300");
  };
  // The sender matters, because the form takes answers posted by its own account. Code 0 is an
  // acceptance and -1 a refusal. The same error text goes with both, so the code alone decides.
  auto answer = [&](const void* from, int code) {
    platform::NotificationCenter::defaultCenter().post(
        kJQNotifyOrderMakeResponse, from,
        {{kJQResponseResultCode, code}, {kJQResponseErrorMessage, std::string("未开通美股账户")}});
  };

  fill(stock);
  ASSERT_EQ(form.send(true, nullptr), JWTicketForm::SendRefusal::None);
  ASSERT_EQ(made.size(), 1u);
  // The form is empty while the answer is on its way, which is what allows the order to come back
  // into it.
  ASSERT_EQ(form.order()->stock(), nullptr);
  answer(this->user_.get(), -1);  // another sender's answer
  EXPECT_EQ(restored, 0);
  answer(account.get(), -1);
  EXPECT_EQ(restored, 1);
  auto back = form.order();
  // The order comes back as a copy, so correcting it leaves the sent object alone. It has no order
  // ID and no lock: it would go out as a new order, and on either side.
  EXPECT_NE(back, made[0]);
  EXPECT_EQ(back->stock(), stock);
  EXPECT_EQ(back->price(), JQFiveZero(19050000));
  EXPECT_EQ(back->quantity(), 300);
  EXPECT_EQ(back->side(), 2);
  EXPECT_TRUE(back->orderID().empty());
  EXPECT_FALSE(back->directionLock());
  EXPECT_EQ(back->lastError(), "未开通美股账户");
  EXPECT_EQ(form.priceText(), "190.5");
  EXPECT_EQ(form.quantityText(), "300");
  EXPECT_TRUE(form.buyEnabled());
  EXPECT_TRUE(form.sellEnabled());
  // A later quote leaves the price the user sent.
  stock->setPrice(TypeParam::kQuote + 10);
  EXPECT_EQ(back->price(), JQFiveZero(19050000));

  // Accepted: the new order stays empty.
  form.send(false, nullptr);
  ASSERT_EQ(made.size(), 2u);
  answer(account.get(), 0);
  EXPECT_EQ(form.order()->stock(), nullptr);
  // Two on their way: an answer names no order, so none comes back.
  fill(stock);
  form.send(false, nullptr);
  fill(TypeParam::stock(1));
  form.send(false, nullptr);
  ASSERT_EQ(made.size(), 4u);
  // Both refusals are used up here, so the next step starts with nothing outstanding and its
  // single answer is not ambiguous.
  answer(account.get(), -1);
  answer(account.get(), -1);
  EXPECT_EQ(form.order()->stock(), nullptr);
  // A ticket holding something new of the user's is left alone.
  fill(stock);
  form.send(false, nullptr);
  // The user starts on another stock before the refusal arrives. Restoring would overwrite that
  // choice, so the refused order is given up.
  form.chooseStock(TypeParam::stock(2));
  answer(account.get(), -1);
  EXPECT_EQ(restored, 1);
  // Compares codes, since stock(2) makes a new object at each call.
  EXPECT_EQ(form.order()->stock()->code(), TypeParam::stock(2)->code());
}

// --- The screen ---

template <class Market>
class TicketScreenOnEachMarket : public tickettest::TicketScreenFixture<typename Market::Controller> {
 protected:
  void SetUp() override {
    tickettest::TicketScreenFixture<typename Market::Controller>::SetUp();
    // Must come before a case opens the screen, which is why it is done here and not in the cases.
    if (Market::kTypeTipShown) this->keepTypeTipShown();
  }
  // The frame is where the strip has been placed, even while it is still on its way there. The
  // centre below is read from the presentation, so it follows the animation.
  uikit::Rect strip() const { return this->ticket_->keyboard()->topView()->frame(); }
  double stripCentre() const { return this->ticket_->keyboard()->topView()->presentationState().center.y; }
  uikit::TextField* field(int tag) const { return this->ticket_->textFieldWithTag(tag); }
};

TYPED_TEST_SUITE(TicketScreenOnEachMarket, TicketMarkets, TicketMarketName);

TYPED_TEST(TicketScreenOnEachMarket, AnEmptyTicketFocusesTheCodeFieldWithNothingToSend) {
  this->open();
  auto& ticket = *this->ticket_;
  // The ticket finds the account of its own market from the user, without being given one.
  EXPECT_EQ(ticket.subAccount(), TypeParam::account(*this->user_));
  EXPECT_TRUE(this->field(JWTicketFieldCode)->isEditing());
  EXPECT_FALSE(ticket.buyButton().isEnabled());
  EXPECT_FALSE(ticket.sellButton().isEnabled());
  EXPECT_EQ(ticket.maxBuyButton().titleForState(uikit::ControlStateNormal), "0");
  EXPECT_EQ(ticket.orderTypeButton().titleForState(uikit::ControlStateNormal), TypeParam::kNormalTitle);
  // Each field takes the trade input view's pages, not a keyboard of the system.
  for (int tag : {JWTicketFieldCode, JWTicketFieldPrice, JWTicketFieldQuantity})
    EXPECT_EQ(this->field(tag)->inputView(), ticket.keyboard()->bottomView()) << tag;
  // Today's orders sliding in ends the editing.
  platform::NotificationCenter::defaultCenter().post(kNotifySidePanelControllerChangeState);
  EXPECT_FALSE(this->field(JWTicketFieldCode)->isEditing());
}

// The history button lists the user's recent stocks of the ticket's own
// market, and a change of them shows while the list is open.
TYPED_TEST(TicketScreenOnEachMarket, TheHistoryListShowsTheRecentStocksOfItsOwnMarket) {
  constexpr bool hk = std::is_same_v<TypeParam, HongKongTicket>;
  // A different count in each market: a list of the other market shows.
  this->user_->setHkHistoryStocks(JQUserData::Stocks{HongKongTicket::stock(0)});
  this->user_->setUsHistoryStocks(JQUserData::Stocks{USTicket::stock(0), USTicket::stock(1)});
  this->open();
  auto& ticket = *this->ticket_;
  // Reads the text of the rows as the table would show them. A missing cell becomes a marker
  // string, so the comparison fails with a readable list instead of a null pointer.
  const auto rows = [&ticket] {
    std::vector<std::string> shown;
    auto& table = ticket.symbolsTableView();
    for (int i = 0; i < table.numberOfRowsInSection(0); ++i) {
      auto* cell = table.cellForRowAtIndexPath({0, i});
      shown.push_back(cell ? cell->textLabel()->text() : "(no cell)");
    }
    return shown;
  };
  const auto texts = [](const JQUserData::Stocks& stocks) {
    std::vector<std::string> shown;
    for (const auto& s : stocks) shown.push_back(s->symbol() + " " + s->name());
    return shown;
  };
  // Reads the user's list anew on each call, so it can be compared both before and after the
  // change.
  const auto own = [this] { return *(hk ? this->user_->hkHistoryStocks() : this->user_->usHistoryStocks()); };
  ticket.historyButton().sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  this->advance(0.1);
  ASSERT_FALSE(ticket.symbolsView().isHidden());
  EXPECT_EQ(rows(), texts(own()));
  // Both branches compile for both markets, and the flag picks one. The Hong Kong list grows from
  // one row to two and the US list shrinks from two to one, so rows are seen to be added and
  // removed.
  if (hk)
    this->user_->setHkHistoryStocks(JQUserData::Stocks{HongKongTicket::stock(0), HongKongTicket::stock(2)});
  else
    this->user_->setUsHistoryStocks(JQUserData::Stocks{USTicket::stock(2)});
  this->advance(0.1);
  EXPECT_EQ(rows(), texts(own()));
  EXPECT_EQ(rows().size(), hk ? 2u : 1u);
}

TYPED_TEST(TicketScreenOnEachMarket, TheInputStripRidesWithTheInputViewOnBothScreens) {
  struct Case {
    double height;
    double up;
    double down;
  };
  // The strip keeps its distance from the bottom edge on both screens. Up, it is 480 - 246 = 568 -
  // 334 = 234 points above it, and down 480 - 386 = 568 - 474 = 94.
  for (const Case c : {Case{480, 246, 386}, Case{568, 334, 474}}) {
    SCOPED_TRACE(c.height);
    this->open(c.height);
    const uikit::Rect up{0, c.up, 320, 30}, down{0, c.down, 320, 30};
    // The code field took the focus when the ticket appeared.
    ASSERT_TRUE(this->field(JWTicketFieldCode)->isEditing());
    EXPECT_EQ(this->strip(), up);
    this->field(JWTicketFieldCode)->resignFirstResponder();
    // Placed at once, then moved down by 140 points in 0.25 s.
    this->advance(0.1);
    // At 0.1 s of 0.25 the centre must be strictly between its two ends, 261 and 401 on the
    // smaller screen. A strip that jumped, or had not started, would sit on one of them.
    EXPECT_GT(this->stripCentre(), c.up + 15);
    EXPECT_LT(this->stripCentre(), c.down + 15);
    this->advance(0.2);
    EXPECT_EQ(this->strip(), down);
    EXPECT_EQ(this->stripCentre(), c.down + 15);
    this->field(JWTicketFieldPrice)->becomeFirstResponder();
    this->advance(0.3);
    EXPECT_EQ(this->strip(), up);
    // Moving to another field keeps the input where it is.
    this->field(JWTicketFieldQuantity)->becomeFirstResponder();
    // No time passes before this check, so the frame may not move even briefly when the focus goes
    // from one field to the other.
    EXPECT_EQ(this->strip(), up);
    // Down again, and back up with the quantity field.
    this->field(JWTicketFieldQuantity)->resignFirstResponder();
    this->advance(0.3);
    EXPECT_EQ(this->strip(), down);
    this->field(JWTicketFieldQuantity)->becomeFirstResponder();
    this->advance(0.3);
    EXPECT_EQ(this->strip(), up);
    // The window lets go of the screen before the fixture does, and the next round opens a new one
    // at the other height.
    this->window_->setRootViewController(nullptr);
    this->ticket_.reset();
  }
}

TYPED_TEST(TicketScreenOnEachMarket, AModificationBelowTheFilledQuantityGetsTheAlertAndOnlyItsSide) {
  this->open();
  auto& ticket = *this->ticket_;
  auto working = std::make_shared<typename TypeParam::Order>();
  working->setStock(TypeParam::stock());
  working->setPrice(JQFiveZero(TypeParam::kWorkingPrice));
  working->setQuantity(500);
  working->setSuccessQuantity(300);
  working->setSide(2);
  working->setDirectionLock(true);
  ticket.setOrder(working);
  EXPECT_TRUE(ticket.sellButton().isEnabled());
  EXPECT_FALSE(ticket.buyButton().isEnabled());
  EXPECT_FALSE(ticket.orderTypeButton().isEnabled());
  EXPECT_EQ(working->quantity(), 500);
  // The ticket works on this same object, so a change made here is what the tap below tries to
  // send.
  working->setQuantity(200);
  ticket.sellButton().sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  // Gives the alert time to come up before it is looked for.
  this->advance(0.6);
  auto alert = JWAlertView::currentAlertView();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "股数不合法");
  // The number in the message is the filled quantity, 300, not the 200 that was asked for.
  EXPECT_EQ(alert->message(), "改单股数不能低于委托已成交量 300 股");
}

TYPED_TEST(TicketScreenOnEachMarket, DrawsTheFormOnItsDarkBackground) {
  this->open();
  const auto picture = uikit::Window::screenImage(1);
  // One pixel near the left edge stands for the background. The picture written below is there to
  // be looked at, and no check reads it.
  EXPECT_EQ(uitest::rgbAt(picture, 3, 150), (uitest::Rgb{30, 33, 39}));
  picture.writePng(TypeParam::kPicture);
}

// --- The input view ---

template <class Market>
struct TicketMarketKeyboardTicket : Market::KeyboardTicket {
  // What the keypad asked of its ticket, in order: true to hide the input, false to bring it back.
  std::vector<bool> hideRequests;
  std::vector<int> keys;
  // Keeps the index and drops the text, since the cases compare indexes.
  void onKeyBoardTouched(const std::string&, int index) override { keys.push_back(index); }
  void commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView&, uint64_t) override {}
  void commonQuantSettingViewTouchedSettingButtonToShowController(JWCommonQuantSettingView&,
                                                                  std::shared_ptr<uikit::ViewController>) override {}
  void tradeKeyboardShouldHideKeyboard(typename Market::Keyboard&, bool hide) override { hideRequests.push_back(hide); }
};

// Runs the input view alone, with plain text fields and a recording ticket in place of the screen.
// The chosen pages live in static memory and in a file, both of which outlast a keypad, so each
// case starts by clearing them.
template <class Market>
class TicketKeypadOnEachMarket : public uitest::EngineUiTest {
 protected:
  using Keyboard = typename Market::Keyboard;

  void SetUp() override {
    EngineUiTest::SetUp();
    // The memory, the flag and the file all have to go. Any one left over from an earlier case
    // could decide which page the next keypad shows.
    Keyboard::forgetPageMemory();
    platform::UserDefaults::standardUserDefaults().setBool(false, Keyboard::kMemoryFlagKey);
    std::filesystem::remove(JWFiles::dataFilePathForKey(Keyboard::kMemoryFileKey));
    for (int tag = 0; tag < Market::kFields; ++tag) {
      fields_.push_back(std::make_shared<uikit::TextField>());
      // The tag equals the position in the vector, which lets pageFor() use a tag as an index.
      fields_.back()->setTag(tag);
    }
  }
  void TearDown() override {
    // A keypad writes the memory as it is destroyed, so it has to go before the memory is
    // forgotten.
    keyboard_.reset();
    Keyboard::forgetPageMemory();
    EngineUiTest::TearDown();
  }
  void makeKeyboard() {
    keyboard_ = std::make_unique<Keyboard>(uikit::Rect{0, 246, 320, 170});
    keyboard_->setDelegate(ticket_);
  }
  // Makes the field current, which turns the keypad to the page remembered for that field or to
  // its default, and returns that page. The tag must be below kFields.
  int pageFor(int tag) {
    keyboard_->setCurrentTextField(fields_[static_cast<std::size_t>(tag)].get());
    return keyboard_->selectedIndex();
  }
  void tap(int tab) {
    keyboard_->tabs()[static_cast<std::size_t>(tab)]->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  }

  std::shared_ptr<TicketMarketKeyboardTicket<Market>> ticket_ = std::make_shared<TicketMarketKeyboardTicket<Market>>();
  std::vector<std::shared_ptr<uikit::TextField>> fields_;
  std::unique_ptr<Keyboard> keyboard_;
};

TYPED_TEST_SUITE(TicketKeypadOnEachMarket, TicketMarkets, TicketMarketName);

TYPED_TEST(TicketKeypadOnEachMarket, AChosenPageIsRememberedAcrossLaunches) {
  using Keyboard = typename TypeParam::Keyboard;
  this->makeKeyboard();
  // With nothing remembered, the quantity field starts on page 2. That is not the quote page of
  // either market, so the tap below is a real change.
  EXPECT_EQ(this->pageFor(2), 2);
  this->tap(TypeParam::kQuotePage);
  EXPECT_EQ(Keyboard::rememberedPage(2), TypeParam::kQuotePage);
  this->keyboard_.reset();  // writes the memory
  // Without this the static memory would still hold the choice, and the new keypad could show the
  // right page without reading the file.
  Keyboard::forgetPageMemory();
  this->makeKeyboard();
  EXPECT_EQ(this->pageFor(2), TypeParam::kQuotePage);
  // The index alone could be right while another page is on view, so the page itself must be in
  // the visible part.
  EXPECT_EQ(this->keyboard_->quotePage()->superview(), this->keyboard_->bottomView().get());
  // In the market's own file.
  const auto stored = JWFiles::getDicForKey(Keyboard::kMemoryFileKey);
  ASSERT_TRUE(stored);
  // The file maps a field's tag, written as a string, to the number of the page.
  EXPECT_EQ((*stored)["2"], TypeParam::kQuotePage);
}

TYPED_TEST(TicketKeypadOnEachMarket, StoredPagesPastEitherEndShowAPageThatExists) {
  using Keyboard = typename TypeParam::Keyboard;
  constexpr int last = Keyboard::kPages - 1;
  struct Case {
    nlohmann::json stored;
    int shown;
  };
  // A page past the end falls back to the last one and a negative page to the first.
  const std::vector<Case> cases = {
      {Keyboard::kPages, last}, {9, last}, {-1, 0}, {-3, 0}, {"x", 0}};  // no usable entry: the first page
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.dump());
    // This has to happen before the file is written below, or the old keypad would overwrite the
    // stored case as it goes.
    this->keyboard_.reset();  // writes the memory of the last round
    platform::UserDefaults::standardUserDefaults().setBool(true, Keyboard::kMemoryFlagKey);
    ASSERT_TRUE(JWFiles::setDic(nlohmann::json{{"1", c.stored}, {"2", c.stored}}, Keyboard::kMemoryFileKey));
    // Empties the static memory, so the next keypad has to take the pages from the file just
    // written.
    Keyboard::forgetPageMemory();
    this->makeKeyboard();
    EXPECT_EQ(this->pageFor(1), c.shown);
    EXPECT_EQ(this->pageFor(2), c.shown);
  }
  // The same limit holds for a page asked for directly, not just for one read from the file.
  for (int asked : {Keyboard::kPages, 5, 7}) {
    this->keyboard_->selectIndex(asked, false);
    EXPECT_EQ(this->keyboard_->selectedIndex(), last) << asked;
  }
}

TYPED_TEST(TicketKeypadOnEachMarket, TabsAndTheFoldButtonAskTheTicket) {
  this->makeKeyboard();
  auto& ticket = *this->ticket_;
  const int shown = TypeParam::kTabsField < 0 ? this->keyboard_->selectedIndex() : this->pageFor(TypeParam::kTabsField);
  this->tap(shown);  // the page shown
  // Tapping the page already shown, with the input up, asks nothing of the ticket.
  EXPECT_TRUE(ticket.hideRequests.empty());
  this->keyboard_->foldButton()->sendActionsForControlEvents(uikit::ControlEventTouchUpInside);
  EXPECT_EQ(ticket.hideRequests, std::vector<bool>{true});
  EXPECT_TRUE(this->keyboard_->hadHide());
  this->tap(TypeParam::kTabsOtherPage);  // another page while folded brings the input back
  EXPECT_EQ(ticket.hideRequests, (std::vector<bool>{true, false}));
  EXPECT_FALSE(this->keyboard_->hadHide());
  // Keys of the keypad reach the ticket; the letters key switches keyboards.
  const std::size_t before = ticket.keys.size();
  if (!TypeParam::kFieldsSwitchTheKeypad) {
    EXPECT_EQ(before, 0u);
  }
  this->keyboard_->keypadPage()->onKeyBoardTouched("ABC", kJWKeyToLetters);
  EXPECT_EQ(this->keyboard_->keypadPage()->alphabetKeyboard()->superview(), this->keyboard_->keypadPage().get());
  // Exactly one key past the mark: the switch of keyboards is reported to the ticket once, along
  // with being carried out.
  EXPECT_EQ(std::vector<int>(ticket.keys.begin() + static_cast<std::ptrdiff_t>(before), ticket.keys.end()),
            std::vector<int>{kJWKeyToLetters});
}

}  // namespace
