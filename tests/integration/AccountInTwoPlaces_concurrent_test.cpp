// The engine against a broker that keeps one session per account, as a
// second program on the same account meets it (the second program is a bare
// client with keys of its own): a second login ends the engine's session
// with the logged-in-elsewhere status and no login of the engine's own
// follows; the engine logging in again ends the other in turn. An order the
// other program cancelled meanwhile is refused a modification with its
// state, and the engine keeps it cancelled. With partial fills an order of a
// few lots is seen partly filled before it is filled.

#include "tests/devbroker/BrokerTradeClient.h"
#include "tests/support/SessionFixture.h"

#include "devbroker/HKTradeService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/USTradeService.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/trade/JQTradeNotifications.h"
#include "engine/trade/JQUTradeMananger.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace sessiontest {
namespace {

using brokertest::BrokerTradeClient;
using brokertest::TradeFrame;
using namespace std::chrono_literals;

constexpr uint64_t kTencentID = 1000000700;
constexpr uint64_t kAppleID = 10000000001;
constexpr auto kBound = 20s;

class AccountInTwoPlacesTest : public SessionFixture {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override {
    auto parts = testengine::SessionParts::bare();
    parts->quoteHandler = true;
    parts->hkTradeManagers = true;
    parts->usTradeManager = true;
    parts->stockMananger = true;
    return parts;
  }

  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    openMarket({{kTencentID, "00700", 1, 1, 1, 380000, 100}, {kAppleID, "AAPL", 1, 11, 4, 190000, 1}},
               kHongKongTrading | kUsTrading);
    // As the broker program wires them.
    trade_->setSessionEndedHandler([this](uint64_t, uint64_t sessionID, std::chrono::milliseconds grace) {
      quote_->endSession(sessionID, grace);
    });
    trade_->setForcedLogoutGrace(200ms);
    for (const char* name : {kJQNotifyOrderEditResponse, kJQNotifyOrderMakeResponse}) {
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) {
            posted_.push_back({n.name, n.userInfo});
          }));
    }
  }

  void TearDown() override {
    tokens_.clear();
    SessionFixture::TearDown();
  }

  long successes() const {
    const auto s = delegate_->loginStatuses();
    return std::count(s.begin(), s.end(), 0);
  }

  void logIn() {
    const long before = successes();
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitFor([&] { return successes() > before; }));
    ASSERT_TRUE(waitFor([&] { return service().quoteSession()->isLoginSuccess(); }));
  }

  // The other program: a second login of the same account.
  std::unique_ptr<BrokerTradeClient> otherProgram() {
    auto other = std::make_unique<BrokerTradeClient>(BrokerTradeClient::Keys::kOwn);
    EXPECT_TRUE(other->connect(broker_->port(devbroker::PortKind::kTrade)));
    EXPECT_EQ(other->login("demo", "demo1234"), uint8_t{0});
    return other;
  }

  // Whether the manager's clock starts a trade attempt within a minute.
  bool anAttemptStartsWithinAMinute() {
    const auto attempts = [&] {
      const auto& s = delegate_->handlerStatuses;
      return std::count(s.begin(), s.end(), "trade:1");
    };
    const auto logins = trade_->logins().size();
    const auto before = attempts();
    for (int second = 0; second < 60; ++second) {
      clock_->advance(platform::Seconds(1.0));
      settleConnection();
      main_->runUntilIdle();
    }
    return attempts() > before || trade_->logins().size() > logins;
  }

  std::shared_ptr<JQHTradeMananger> hkManager() const {
    return std::dynamic_pointer_cast<JQHTradeMananger>(service().hkTradeMananger());
  }
  std::shared_ptr<JQUTradeMananger> usManager() const {
    return std::dynamic_pointer_cast<JQUTradeMananger>(service().usTradeMananger());
  }
  std::shared_ptr<JQSubAccount> hkAccount() { return JQAppData::shareInstance()->user()->hkAccount(); }
  std::shared_ptr<JQSubAccount> usAccount() { return JQAppData::shareInstance()->user()->usAccount(); }

  static std::shared_ptr<JQOrder> orderIn(const std::shared_ptr<JQSubAccount>& account, const std::string& id) {
    if (!account) return nullptr;
    for (const auto& o : account->orders())
      if (o && o->orderID() == id) return o;
    return nullptr;
  }

  // The order a placement's answer carries (its ID).
  std::string placedID(size_t answersBefore) {
    EXPECT_TRUE(waitFor([&] { return answers(kJQNotifyOrderMakeResponse) > answersBefore; }));
    const auto* p = last(kJQNotifyOrderMakeResponse);
    auto order = p ? p->info.getObject<JQOrder>(kJQKeyOrder) : nullptr;
    return order ? order->orderID() : std::string();
  }

  // What the broker answered the change sent after `editsBefore` answers:
  // its refusal's text, or why there is none.
  std::string refusalOfChange(size_t editsBefore) {
    if (!waitFor([&] { return answers(kJQNotifyOrderEditResponse) > editsBefore; })) return "(no answer)";
    const auto* answer = last(kJQNotifyOrderEditResponse);
    if (answer->info.getInt64(kJQResponseResultCode).value_or(0) == 0) return "(accepted)";
    const std::string* text = answer->info.getString(kJQResponseErrorMessage);
    return text ? *text : "(refused without a text)";
  }

  struct Posted {
    std::string name;
    platform::Dictionary info;
  };
  size_t answers(const std::string& name) const {
    return static_cast<size_t>(
        std::count_if(posted_.begin(), posted_.end(), [&](const Posted& p) { return p.name == name; }));
  }
  const Posted* last(const std::string& name) const {
    for (auto it = posted_.rbegin(); it != posted_.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }

  static std::shared_ptr<JQHOrder> hongKongBuy(uint32_t priceThousandths, int64_t quantity) {
    auto order = std::make_shared<JQHOrder>();
    order->setStock(JQAppData::shareInstance()->stockByCode("00700"));
    order->setOrderType(JQHOrderType::Normal);
    order->setSide(1);
    order->setPrice(JQFiveZero::fromThousandths(JQThousandths(priceThousandths)));
    order->setQuantity(quantity);
    return order;
  }
  static std::shared_ptr<JQUOrder> usBuy(int64_t priceFiveZero, int64_t quantity) {
    auto order = std::make_shared<JQUOrder>();
    order->setStock(JQAppData::shareInstance()->stockByCode("AAPL"));
    order->setType(static_cast<JQUOrderType>(2));
    order->setSide(1);
    order->setQuantity(quantity);
    order->setPrice(JQFiveZero(priceFiveZero));
    return order;
  }

  // A US request of the other program: the JSON body after the token.
  static std::optional<TradeFrame> usRequest(BrokerTradeClient& c, uint16_t command, const nlohmann::json& object) {
    const std::string text = object.dump();
    return c.rawRequest(command, [&](util_byteios_net& w) {
      w.write_be(static_cast<uint32_t>(text.size())).write(text.data(), static_cast<uint32_t>(text.size()));
    });
  }

  std::vector<Posted> posted_;
  std::vector<platform::ObserverToken> tokens_;
};

TEST_F(AccountInTwoPlacesTest, ASecondLoginEndsTheFirstWithTheLoggedInElsewhereStatusAndNoLoginFollows) {
  logIn();
  auto other = otherProgram();

  ASSERT_TRUE(waitForLogin(5)) << "the engine is not told it was logged in elsewhere";
  const auto& told = delegate_->logins.back();
  EXPECT_EQ(told.status, 5);
  EXPECT_TRUE(told.message && !told.message->empty());
  // The engine leaves both sessions by itself and tries no login again.
  EXPECT_TRUE(waitFor([&] {
    return service().orderHandler()->connectionStatus() == JQHandlerConnectionStatusNotConnected &&
           service().quoteSession()->connectionStatus() == JQHandlerConnectionStatusNotConnected;
  }));
  EXPECT_FALSE(anAttemptStartsWithinAMinute()) << "the engine logs in again by itself";
  const auto statuses = delegate_->loginStatuses();
  EXPECT_EQ(statuses.back(), 5) << "another status followed the forced logout";
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 5), 1);

  // The other program goes on, told nothing.
  const auto info = other->request(1031);
  ASSERT_TRUE(info && !info->body.empty());
  EXPECT_EQ(info->body[0], 0);
  EXPECT_FALSE(other->waitForPush(1005, 0ms));
  EXPECT_EQ(quote_->loggedInConnections().size(), 0u) << "the engine's quote session is still served";
}

TEST_F(AccountInTwoPlacesTest, TheEngineLoggingInAgainEndsTheOtherProgramsSession) {
  logIn();
  auto other = otherProgram();
  ASSERT_TRUE(waitForLogin(5));

  logIn();
  const auto push = other->waitForPush(1005, kBound);
  ASSERT_TRUE(push) << "the other program is not told";
  ASSERT_GE(push->body.size(), 2u);
  EXPECT_EQ(push->body[0], 0);
  EXPECT_EQ(push->body[1], 0);
  EXPECT_TRUE(other->waitForClose(kBound));
  // The engine stays logged in: the other program's end is not its own.
  main_->runUntilIdle();
  EXPECT_EQ(delegate_->loginStatuses().back(), 0);
  EXPECT_TRUE(service().orderHandler()->isLoginSuccess());
}

TEST_F(AccountInTwoPlacesTest, AHongKongOrderTheOtherProgramCancelledIsRefusedAModificationWithItsState) {
  logIn();
  const size_t before = answers(kJQNotifyOrderMakeResponse);
  hkManager()->orderMake(hongKongBuy(300000, 200));  // below the market: it works on
  const std::string id = placedID(before);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(waitFor([&] { return orderIn(hkAccount(), id) != nullptr; }));
  // The ticket's copy, as the row hands it over to modify.
  auto edited = std::dynamic_pointer_cast<JQHOrder>(orderIn(hkAccount(), id)->copy());
  ASSERT_TRUE(edited);

  // The other program logs in and cancels it; the engine logs in again.
  auto other = otherProgram();
  ASSERT_TRUE(waitForLogin(5));
  const auto cancel = other->request(2213, [&](util_byteios_net& w) {
    w.write_be(static_cast<uint64_t>(std::stoull(id))).write_be(uint8_t{0}).write_be(uint8_t{0});
  });
  ASSERT_TRUE(cancel && !cancel->body.empty());
  ASSERT_EQ(cancel->body[0], 0);
  logIn();
  ASSERT_TRUE(waitFor([&] {
    auto o = std::dynamic_pointer_cast<JQHOrder>(orderIn(hkAccount(), id));
    return o && o->status() == 2;
  }));

  const size_t edits = answers(kJQNotifyOrderEditResponse);
  edited->setQuantity(400);
  hkManager()->orderMake(edited);
  EXPECT_EQ(refusalOfChange(edits), "订单已撤销");
  EXPECT_EQ(edited->quantity(), 200) << "the refused change stays on the ticket's copy";
  main_->runUntilIdle();
  auto listed = std::dynamic_pointer_cast<JQHOrder>(orderIn(hkAccount(), id));
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status(), 2);
  EXPECT_EQ(listed->statusText(), "已撤单");
  EXPECT_EQ(listed->quantity(), 200);
}

TEST_F(AccountInTwoPlacesTest, AUsOrderTheOtherProgramCancelledIsRefusedAModificationWithItsState) {
  logIn();
  const size_t before = answers(kJQNotifyOrderMakeResponse);
  usManager()->orderMake(usBuy(18'000'000, 10));  // below the market: it works on
  const std::string id = placedID(before);
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(waitFor([&] { return orderIn(usAccount(), id) != nullptr; }));
  auto edited = std::dynamic_pointer_cast<JQUOrder>(orderIn(usAccount(), id)->copy());
  ASSERT_TRUE(edited);

  auto other = otherProgram();
  ASSERT_TRUE(waitForLogin(5));
  const auto cancel =
      usRequest(*other, 2536, {{"UserId", other->userID()}, {"OrderId", id}, {"Action", 1}, {"ForAll", 0}});
  ASSERT_TRUE(cancel && cancel->body.size() > 4);
  const auto cancelled = nlohmann::json::parse(cancel->body.begin() + 4, cancel->body.end(), nullptr, false);
  ASSERT_EQ(cancelled.value("Result", -9), 0) << cancelled.dump();
  logIn();
  ASSERT_TRUE(waitFor([&] {
    auto o = std::dynamic_pointer_cast<JQUOrder>(orderIn(usAccount(), id));
    return o && o->status() == 3;
  }));

  const size_t edits = answers(kJQNotifyOrderEditResponse);
  edited->setQuantity(20);
  usManager()->orderMake(edited);
  EXPECT_EQ(refusalOfChange(edits), "订单已撤销");
  main_->runUntilIdle();
  auto listed = std::dynamic_pointer_cast<JQUOrder>(orderIn(usAccount(), id));
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status(), 3);
  EXPECT_EQ(listed->statusText(), "已撤单");
  EXPECT_EQ(listed->quantity(), 10);
}

TEST_F(AccountInTwoPlacesTest, WithPartialFillsAnOrderIsSeenPartlyFilledBeforeItIsFilled) {
  hk_->setPartialFills(true);
  us_->setPartialFills(true);
  logIn();
  struct Case {
    const char* what;
    std::function<void()> place;
    std::function<std::shared_ptr<JQSubAccount>()> account;
    std::function<void()> match;
  };
  const std::vector<Case> cases = {
      {"Hong Kong, four lots", [&] { hkManager()->orderMake(hongKongBuy(390000, 400)); }, [&] { return hkAccount(); },
       [&] { hk_->matchNow(); }},
      {"US, eight shares", [&] { usManager()->orderMake(usBuy(20'000'000, 8)); }, [&] { return usAccount(); },
       [&] { us_->matchOrders(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = answers(kJQNotifyOrderMakeResponse);
    c.place();
    const std::string id = placedID(before);
    ASSERT_FALSE(id.empty());
    // The text the order shows after each fill, until it is filled; the
    // broker matches again only once the last fill has come.
    std::vector<std::string> shown;
    int64_t filled = 0;
    for (int round = 0; round < 10; ++round) {
      ASSERT_TRUE(waitFor([&] {
        auto o = orderIn(c.account(), id);
        return o && o->successQuantity() > filled;
      }));
      auto o = orderIn(c.account(), id);
      filled = o->successQuantity();
      shown.push_back(o->statusText().value_or(""));
      if (filled >= o->quantity()) break;
      c.match();
    }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), "全部成交");
    EXPECT_NE(std::find(shown.begin(), shown.end(), "部分成交"), shown.end()) << "never seen partly filled";
  }
}

}  // namespace
}  // namespace sessiontest
