// One session per account, as a broker keeps it: a login ends the account's
// earlier session, which hears it was logged in elsewhere (session push
// 1005, category 0, type 0), is served no more, loses its quote session and
// is closed after a grace; the new session and other accounts go on.

#include "devbroker/AccountBook.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/TradeSessionService.h"
#include "tests/devbroker/BrokerTradeClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using brokertest::BrokerTradeClient;
using brokertest::TradeFrame;
using namespace devbroker;
using namespace std::chrono_literals;

constexpr uint64_t kDemoUser = 880001;
constexpr uint64_t kTraderUser = 880002;
// Long enough for nothing in a test; a closing is waited for, never timed.
constexpr auto kBound = 20s;

class OneSessionPerAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DevBrokerOptions options;
    options.enableHttp = false;
    options.accounts =
        AccountBook({{"demo", "demo1234", kDemoUser, {}, {}}, {"trader2", "p@ss-word 2", kTraderUser, {}, {}}});
    server_ = std::make_unique<DevBrokerServer>(std::move(options));
    trade_ = std::make_unique<TradeSessionService>(*server_);
    quote_ = std::make_unique<QuoteSessionService>(*server_);
    // As the broker program wires them.
    trade_->setSessionEndedHandler([this](uint64_t, uint64_t sessionID, std::chrono::milliseconds grace) {
      quote_->endSession(sessionID, grace);
    });
    trade_->setForcedLogoutGrace(100ms);
    ASSERT_TRUE(server_->start());
  }

  void TearDown() override {
    server_->stop();
    quote_.reset();
    trade_.reset();
    server_.reset();
  }

  std::unique_ptr<BrokerTradeClient> logIn(const std::string& name, const std::string& password) {
    auto client = std::make_unique<BrokerTradeClient>(BrokerTradeClient::Keys::kOwn);
    EXPECT_TRUE(client->connect(server_->port(PortKind::kTrade)));
    EXPECT_EQ(client->login(name, password), uint8_t{0});
    return client;
  }

  // A quote connection logged in with `trade`'s session; the login's result
  // byte and, for a refusal, its text.
  struct QuoteLogin {
    std::unique_ptr<BrokerTradeClient> client;
    int result = -1;
    std::string text;
  };
  QuoteLogin quoteLogIn(const BrokerTradeClient& trade) {
    QuoteLogin out;
    out.client = std::make_unique<BrokerTradeClient>(BrokerTradeClient::Keys::kOwn);
    out.client->useSessionOf(trade);
    EXPECT_TRUE(out.client->connect(server_->port(PortKind::kQuote)));
    const uint64_t user = trade.userID(), session = trade.sessionID();
    const auto reply = out.client->exchange(
        6001, [&](util_byteios_net& w) { w.write_be(user).write_be(session).write_be(uint32_t{0}).write_be(user); });
    if (!reply || reply->body.empty()) return out;
    util_byteios_net r(reply->body.data(), static_cast<uint32_t>(reply->body.size()));
    uint8_t result = 0;
    r.read_be(result);
    out.result = result;
    if (result == 0xFF) r.read_str16(out.text);
    return out;
  }

  // The trade connection of the n-th login the broker took.
  uint64_t loginConnection(size_t n) const {
    const auto logins = trade_->logins();
    return n < logins.size() ? logins[n].connection : 0;
  }

  // Whether the user information (1031) is answered with success.
  static bool served(BrokerTradeClient& c) {
    const auto reply = c.request(1031);
    return reply && !reply->body.empty() && reply->body[0] == 0;
  }

  static bool heardLoggedInElsewhere(const std::optional<TradeFrame>& push) {
    return push && push->body.size() >= 6 && push->body[0] == 0 && push->body[1] == 0;
  }

  static size_t pushesOf(BrokerTradeClient& c, uint16_t command) {
    const auto pushes = c.takePushes();
    return static_cast<size_t>(
        std::count_if(pushes.begin(), pushes.end(), [&](const TradeFrame& f) { return f.command == command; }));
  }

  std::unique_ptr<DevBrokerServer> server_;
  std::unique_ptr<TradeSessionService> trade_;
  std::unique_ptr<QuoteSessionService> quote_;
};

TEST_F(OneSessionPerAccountTest, ASecondLoginEndsTheFirstAndLeavesItselfAndOtherAccountsAlone) {
  auto trader = logIn("trader2", "p@ss-word 2");
  auto first = logIn("demo", "demo1234");
  auto second = logIn("demo", "demo1234");
  const uint64_t firstConnection = loginConnection(1), secondConnection = loginConnection(2);

  EXPECT_TRUE(heardLoggedInElsewhere(first->waitForPush(1005, kBound))) << "the first session is not told";
  // By the second login's reply the first session has ended.
  EXPECT_FALSE(trade_->userIDOf(firstConnection)) << "the first session is still served";
  const auto demoConnections = trade_->connectionsOfUser(kDemoUser);
  ASSERT_EQ(demoConnections.size(), 1u);
  EXPECT_EQ(demoConnections[0]->id(), secondConnection);
  EXPECT_TRUE(first->waitForClose(kBound)) << "the broker keeps the ended connection open";

  // The new session and the other account carry on, told nothing.
  EXPECT_TRUE(served(*second));
  EXPECT_EQ(pushesOf(*second, 1005), 0u);
  EXPECT_FALSE(second->closedByBroker());
  EXPECT_TRUE(served(*trader));
  EXPECT_EQ(pushesOf(*trader, 1005), 0u);
  EXPECT_EQ(trade_->userIDOf(loginConnection(0)), kTraderUser);
}

TEST_F(OneSessionPerAccountTest, TheFirstLoggingInAgainEndsTheSecondInTurn) {
  auto first = logIn("demo", "demo1234");
  auto second = logIn("demo", "demo1234");
  ASSERT_TRUE(heardLoggedInElsewhere(first->waitForPush(1005, kBound)));
  ASSERT_TRUE(first->waitForClose(kBound));

  auto again = logIn("demo", "demo1234");
  EXPECT_TRUE(heardLoggedInElsewhere(second->waitForPush(1005, kBound))) << "the second session is not told";
  EXPECT_TRUE(second->waitForClose(kBound));
  EXPECT_TRUE(served(*again));
  EXPECT_EQ(pushesOf(*again, 1005), 0u);
  EXPECT_EQ(trade_->userIDOf(loginConnection(2)), kDemoUser);
}

TEST_F(OneSessionPerAccountTest, TheEndedSessionTakesItsQuoteSessionAlong) {
  auto first = logIn("demo", "demo1234");
  auto firstQuote = quoteLogIn(*first);
  ASSERT_EQ(firstQuote.result, 0);
  const uint64_t firstQuoteConnection = quote_->logins().back().connection;
  ASSERT_EQ(quote_->loggedInConnections(), std::vector<uint64_t>{firstQuoteConnection});

  auto second = logIn("demo", "demo1234");
  // Pushed nothing from the second login on, and closed after the grace.
  EXPECT_TRUE(quote_->loggedInConnections().empty()) << "the market still pushes to the ended quote session";
  EXPECT_TRUE(firstQuote.client->waitForClose(kBound)) << "the ended quote connection stays open";

  // Its session may not log in again, even with the right key; the second's may.
  quote_->setTradeSessionKey(first->tradeSessionKey());
  const auto retried = quoteLogIn(*first);
  EXPECT_EQ(retried.result, 0xFF);
  EXPECT_EQ(retried.text, "账号已在别处登录");
  quote_->setTradeSessionKey(second->tradeSessionKey());
  auto secondQuote = quoteLogIn(*second);
  EXPECT_EQ(secondQuote.result, 0);
  EXPECT_EQ(quote_->loggedInConnections().size(), 1u);
  EXPECT_FALSE(secondQuote.client->closedByBroker());
}

TEST_F(OneSessionPerAccountTest, AnotherAccountsLoginEndsNoQuoteSession) {
  auto demo = logIn("demo", "demo1234");
  auto demoQuote = quoteLogIn(*demo);
  ASSERT_EQ(demoQuote.result, 0);
  auto trader = logIn("trader2", "p@ss-word 2");
  EXPECT_EQ(quote_->loggedInConnections().size(), 1u);
  EXPECT_TRUE(served(*demo));
  EXPECT_EQ(pushesOf(*demo, 1005), 0u);
}

}  // namespace
