// The quote session as the assembled engine runs it: the trade login against
// the development broker brings the quote session up, and a lost quote
// connection comes back with every subscription.

#include "tests/support/SessionFixture.h"

#include "devbroker/QuoteSessionService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQHandicapData.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQUserData.h"
#include "engine/wire/clt_key_store.h"
#include "engine/quote/JQQuoteHandler.h"

#include <mutex>
#include <vector>

namespace sessiontest {
namespace {

class QuoteSessionIntegrationTest : public SessionFixture {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }

  void SetUp() override {
    SessionFixture::SetUp();
    openQuotes();
    quote_->setIntervals(1, 1);
  }

  void TearDown() override {
    for (auto& stock : stocks_)
      for (const auto& path : paths_) stock->removeObserver(this, path);
    SessionFixture::TearDown();
  }

  void loginBoth() {
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    ASSERT_TRUE(waitFor([this] { return service().quoteHandler()->isLoginSuccess(); }));
  }

  // A stock of the application data, which the engine connected to its
  // quote handler, observed at `path`.
  std::shared_ptr<JQSubscribeStock> watch(uint64_t id, const std::string& path) {
    auto made = std::make_shared<JQSubscribeStock>();
    made->setID(id);
    made->setCode(std::to_string(id));
    auto stock = std::dynamic_pointer_cast<JQSubscribeStock>(JQAppData::shareInstance()->cacheStock(made, false));
    EXPECT_NE(stock, nullptr) << id;
    if (!stock) return made;
    stock->addObserver(this, path, platform::ObservingOptions::None, [](const platform::ObservedChange&) {});
    stocks_.push_back(stock);
    paths_.push_back(path);
    return stock;
  }

  uint64_t quoteConnection() const {
    const auto ids = quote_->loggedInConnections();
    return ids.empty() ? 0 : ids.back();
  }

  bool subscribes(uint64_t connection, const std::vector<uint64_t>& ids) const {
    const auto subscriptions = quote_->subscriptions(connection);
    for (uint64_t id : ids) {
      auto it = subscriptions.find(id);
      if (it == subscriptions.end() || it->second == 0) return false;
    }
    return true;
  }

  std::vector<std::shared_ptr<JQSubscribeStock>> stocks_;
  std::vector<std::string> paths_;
};

TEST_F(QuoteSessionIntegrationTest, AfterTheTradeLoginTheQuoteSessionLogsInUnderTheTradeKeyThenUsesTheQuoteKey) {
  loginBoth();
  const auto logins = quote_->logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0].decrypted) << "the quote login travels under the trade session key";
  EXPECT_TRUE(logins[0].accepted);
  EXPECT_EQ(logins[0].userID, 880001u);
  const auto trades = broker_->connections(devbroker::PortKind::kTrade);
  ASSERT_FALSE(trades.empty());
  const auto session = trade_->sessionOf(trades.back()->id());
  ASSERT_TRUE(session);
  EXPECT_EQ(logins[0].sessionID, session->first);

  const auto quoteSide = broker_->connections(devbroker::PortKind::kQuote).back();
  const clt_key quoteKey = read_key_slot(clt_key_slot::quote_session);
  EXPECT_EQ(quoteKey, quoteSide->keys().slot(clt_key_slot::quote_session));
  EXPECT_NE(quoteKey, read_key_slot(clt_key_slot::trade_session));

  // The heartbeat sends the quote session's key update and keep-alive, which
  // the broker can read only with the quote key.
  advance(2.0);  // the first heartbeat: both are due (intervals of 1 s)
  ASSERT_TRUE(waitFor([&] { return !quote_->requests(6004).empty() && !quote_->requests(6003).empty(); }));
  for (uint16_t command : {6004, 6003}) {
    SCOPED_TRACE(command);
    EXPECT_TRUE(quote_->requests(command).front().decrypted);
  }
  EXPECT_FALSE(quote_->requests(6302).empty()) << "the after-login steps ran";
}

TEST_F(QuoteSessionIntegrationTest, ServerStateChangeResetsHoldersFirstAndAReconnectResubscribesEveryStock) {
  loginBoth();
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user);
  ASSERT_TRUE(waitFor([&] { return user->quoteServerState() == 1; }));

  // Ten waiting stocks go out at once, without the subscription timer (which
  // runs on the clock of the test that created the handler).
  auto book = watch(700, "spriteData.buyArray");
  auto ticks = watch(5, "tickers");
  std::vector<uint64_t> all = {700, 5};
  for (uint64_t id = 1001; id <= 1008; ++id) {
    watch(id, "price");
    all.push_back(id);
  }
  const uint64_t first = quoteConnection();
  ASSERT_TRUE(waitFor([&] { return subscribes(first, all); }));
  const auto oldSprite = book->spriteData();
  ASSERT_TRUE(oldSprite);
  ASSERT_TRUE(ticks->tickers());

  // Whoever sees the new state sees the holders already emptied.
  std::vector<bool> holdersFreshWhenStateChanged;
  auto token = user->observe("quoteServerState", platform::ObservingOptions::None, [&](const platform::ObservedChange&) {
    holdersFreshWhenStateChanged.push_back(book->spriteData() && book->spriteData() != oldSprite &&
                                           ticks->tickers() && ticks->tickers()->empty());
  });

  quote_->setServerState(2);
  const size_t requestsBefore = quote_->subscribeRequests().size();
  broker_->connections(devbroker::PortKind::kQuote).back()->close();
  ASSERT_TRUE(advanceWhileWaiting(
      [&] { return quote_->logins().size() == 2 && service().quoteHandler()->isLoginSuccess(); }));
  ASSERT_TRUE(waitFor([&] { return user->quoteServerState() == 2; }));
  EXPECT_EQ(holdersFreshWhenStateChanged, std::vector<bool>{true});

  const uint64_t second = quoteConnection();
  ASSERT_NE(second, first);
  ASSERT_TRUE(waitFor([&] { return subscribes(second, all); }));
  EXPECT_GT(quote_->subscribeRequests().size(), requestsBefore);
}

// A quote server that keeps redirecting: one redirect is followed per
// connection attempt, the next ends it, and the reconnect waits its 2 to 9 s.
TEST_F(QuoteSessionIntegrationTest, QuoteRedirectsAreFollowedOncePerAttempt) {
  std::mutex mutex;
  std::vector<double> loginAt;  // manual seconds of each quote login request
  const double start = clock_->secondsSince1970();
  broker_->setRequestHook([&](devbroker::FrameConnection&, const devbroker::Frame& frame) {
    if (frame.head.command == 6001) {
      std::lock_guard lock(mutex);
      loginAt.push_back(clock_->secondsSince1970() - start);
    }
    return false;
  });
  const uint16_t port = broker_->port(devbroker::PortKind::kQuote);
  quote_->scriptLogins(std::vector<devbroker::QuoteLoginOutcome>(4, devbroker::QuoteLoginOutcome::redirect("127.0.0.1", port)));
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  ASSERT_TRUE(advanceWhileWaiting([this] { return service().quoteHandler()->isLoginSuccess(); }));

  std::lock_guard lock(mutex);
  ASSERT_EQ(loginAt.size(), 5u) << "two attempts of two connections, then the login";
  EXPECT_EQ(loginAt[0], loginAt[1]);
  EXPECT_EQ(loginAt[2], loginAt[3]);
  for (double gap : {loginAt[2] - loginAt[1], loginAt[4] - loginAt[3]}) {
    EXPECT_GE(gap, 2.0);
    EXPECT_LE(gap, 9.0);
  }
}

}  // namespace
}  // namespace sessiontest
