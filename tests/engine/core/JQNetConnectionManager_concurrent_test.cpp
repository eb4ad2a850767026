// The connection manager's server choice, back-off and time-out rules.

#include "engine/core/JQNetConnectionManager.h"

#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQServerSettings.h"
#include "engine/core/ShortDataServers.h"
#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"
#include "platform/Reachability.h"
#include "platform/TcpSocket.h"
#include "tests/support/CaseServers.h"
#include "tests/support/QueueSettle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One retry as the rule gave it: the server index after the state moved on, and the delay
// advance() returned before any random part is added.
struct Attempt {
  int index;
  double baseDelay;
};

// Runs failures until the rule allows no more; the attempts after the first.
std::vector<Attempt> failUntilStopped(JQLoginRetryState& state, size_t servers) {
  // The loop stops after 50 rounds even if the rule would go on, so a rule that does not end shows
  // up as a wrong number of attempts and not as a hanging test.
  std::vector<Attempt> attempts;
  for (int guard = 0; guard < 50 && state.shouldTryAnotherLogin(true, true, servers); ++guard) {
    // advance() moves currentLoginServerIndex, so it must run before the index is read. Calling it
    // inside the braces below, after the index, would record the server that has just failed.
    const double base = state.advance(servers);
    attempts.push_back({state.currentLoginServerIndex, base});
  }
  return attempts;
}

TEST(LoginRetryRule, FreshLoginTriesEachServerOnceThenStops) {
  JQLoginRetryState state;
  auto attempts = failUntilStopped(state, 3);
  // The login at index 0 is the one that failed and is not in the list. With three servers that
  // leaves two attempts: index 1 with a base of 8, then index 2 with a base of 10.
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[0].index, 1);
  EXPECT_EQ(attempts[1].index, 2);
  EXPECT_EQ(attempts[0].baseDelay, 8.0);
  EXPECT_EQ(attempts[1].baseDelay, 10.0);
}

TEST(LoginRetryRule, NoAttemptWithoutLoopOrNetwork) {
  // One state serves all four calls. The third answers true, so the two refusals before it come
  // from their flags and not from a used-up state. With a single server there is no other to go
  // to, even with both flags true.
  JQLoginRetryState state;
  EXPECT_FALSE(state.shouldTryAnotherLogin(false, true, 3));
  EXPECT_FALSE(state.shouldTryAnotherLogin(true, false, 3));
  EXPECT_TRUE(state.shouldTryAnotherLogin(true, true, 3));
  EXPECT_FALSE(state.shouldTryAnotherLogin(true, true, 1));
}

TEST(LoginRetryRule, LossRetriesTheLastGoodServerThreeTimesThenTheList) {
  struct Case {
    const char* what;
    int goodIndex;
    int triedBefore;  // servers tried in the pass that found it
    // The server index and base delay expected after each advance(), in step with each other:
    // entry i of both belongs to attempt i.
    std::vector<int> indices;
    std::vector<double> delays;
  };
  const std::vector<Case> cases = {
      // Index 0: the pass goes on at index 1 without a fresh count.
      {"last good 0", 0, 0, {0, 0, 0, 1, 2}, {2, 4, 6, 8, 10}},
      // Index 1: the pass restarts at index 0 with a fresh count.
      {"last good 1", 1, 1, {1, 1, 1, 0, 1}, {2, 4, 6, 8, 10}},
      // Index 2 found after the whole list: nothing is left after the retries.
      {"last good 2", 2, 2, {2, 2, 2}, {2, 4, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    JQLoginRetryState state;
    // The position is put in place before loggedIn(), so that the login counts as a success on
    // this server. For "last good 0" the next three attempts stay at index 0 with 2, 4 and 6, and
    // then indices 1 and 2 follow with 8 and 10.
    state.currentLoginServerIndex = c.goodIndex;
    state.triedCountForLoginServer = c.triedBefore;
    state.loggedIn();
    auto attempts = failUntilStopped(state, 3);
    // This has to be an assertion that ends the test: the loop below runs over the attempts and
    // uses the same index in the expected lists, so one attempt too many would read past their
    // end.
    ASSERT_EQ(attempts.size(), c.indices.size());
    for (size_t i = 0; i < attempts.size(); ++i) {
      EXPECT_EQ(attempts[i].index, c.indices[i]) << i;
      EXPECT_EQ(attempts[i].baseDelay, c.delays[i]) << i;
    }
  }
}

// With the same base of 8 and random part of 3, a true second argument or a false third one gives
// 0. Only the last call waits, for 8 + 3 = 11.
TEST(ConnectionTimings, RetryDelayOnlyAfterTheFirstSuccessAndWhenAskedFor) {
  EXPECT_EQ(JQConnectionTimings::retryDelay(8, true, true, 3), 0);
  EXPECT_EQ(JQConnectionTimings::retryDelay(8, false, false, 3), 0);
  EXPECT_EQ(JQConnectionTimings::retryDelay(8, false, true, 3), 11);
}

TEST(ConnectionTimings, ConnectTimeoutGrowsBy2Point5UpTo10) {
  // Each step adds 2.5 and the result is held at 10, so 5 becomes 7.5, 7.5 becomes 10, and 10
  // stays where it is.
  EXPECT_EQ(JQConnectionTimings::grownConnectTimeout(5.0), 7.5);
  EXPECT_EQ(JQConnectionTimings::grownConnectTimeout(7.5), 10.0);
  EXPECT_EQ(JQConnectionTimings::grownConnectTimeout(10.0), 10.0);
  EXPECT_TRUE(JQConnectionTimings::isConnectTimeout(
      platform::makeError(platform::TcpSocket::kErrorDomain, platform::TcpSocket::kConnectTimeoutError, "t")));
  // A login time-out comes from another error domain and does not count, though its text speaks of
  // a time-out. A null error is accepted and means no connect time-out.
  EXPECT_FALSE(JQConnectionTimings::isConnectTimeout(platform::makeError("tradeErrorDomain", 3, "login time-out")));
  EXPECT_FALSE(JQConnectionTimings::isConnectTimeout(nullptr));
}

TEST(ConnectionTimings, HeartbeatAndQuoteReconnectRanges) {
  // The random part runs from 0 to 29, and for each value the period has to stay within 2.0 and
  // 2.9. The small margin at the top absorbs floating-point rounding, since 2.9 has no exact
  // binary form.
  for (int r = 0; r < 30; ++r) {
    const double d = JQConnectionTimings::heartbeatPeriod(r);
    EXPECT_GE(d, 2.0);
    EXPECT_LE(d, 2.9 + 1e-9);
  }
  // The delay is (n mod 4) + 2 + r. For n = 4 and r = 0 that is 0 + 2 + 0 = 2, so the fourth
  // reconnect falls back to the shortest wait; for n = 3 and r = 4 it is 3 + 2 + 4 = 9.
  EXPECT_EQ(JQConnectionTimings::quoteReconnectDelay(4, 0), 2.0);
  EXPECT_EQ(JQConnectionTimings::quoteReconnectDelay(3, 4), 9.0);
}

TEST(ConnectionManagerTexts, StatusNamesAndTimeoutError) {
  EXPECT_EQ(JQNetConnectionManager::statusName(0), "|未连接|");
  EXPECT_EQ(JQNetConnectionManager::statusName(11), "|强制退出|");
  // A status without a name still gives a text, with (null) between the same bars, so a caller can
  // put the result into a log line without a range check of its own.
  EXPECT_EQ(JQNetConnectionManager::statusName(12), "|(null)|");
}

TEST(LoopbackRule, LoopbackHosts) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},   {"127.0.0.2", true},    {"127.255.255.254", true}, {"::1", true},
      {"::ffff:127.0.0.1", true}, {"localhost", true}, {"LocalHost", true},    {"128.0.0.1", false},
      {"10.0.0.1", false},   {"::2", false},         {"::ffff:10.0.0.1", false}, {"127.0.0.1.example", false},
      {"", false},           {"trade.example.com", false},
  };
  for (const auto& [host, loopback] : cases) EXPECT_EQ(JQNetConnectionManager::isLoopbackHost(host), loopback) << host;
}

// The server settings of an engine, current while it lives, as an engine
// makes its own.
class ServerSettings {
 public:
  ServerSettings(std::vector<std::string> production, std::string test, std::string shortProduction,
                 std::string shortTest)
      : settings_(
            makeSettings(std::move(production), std::move(test), std::move(shortProduction), std::move(shortTest))),
        current_(JQCurrentEngineParts{.serverSettings = settings_.get()}) {}

 private:
  // Static because it runs in the constructor's initializer list, before the members exist. It
  // starts from the default configuration and replaces only the login hosts and the short data
  // hosts, so the other values stay at their defaults.
  static std::shared_ptr<const JQServerSettings> makeSettings(std::vector<std::string> production, std::string test,
                                                              std::string shortProduction, std::string shortTest) {
    auto config = JQServerConfig::defaults();
    config.productionLoginServers = std::move(production);
    config.testLoginServer = std::move(test);
    ShortDataServers servers;
    servers.productionHost = std::move(shortProduction);
    servers.testHost = std::move(shortTest);
    return JQServerSettings::fixed(std::move(config), std::move(servers));
  }
  // Must stay declared before current_, which is built from a raw pointer to this object. Members
  // are built in this order and destroyed in reverse, so the settings outlive the scope that makes
  // them current.
  std::shared_ptr<const JQServerSettings> settings_;
  JQCurrentEngine::Scope current_;
};

TEST(LoopbackRule, EveryServerOfTheEnvironmentMustBeOnLoopback) {
  struct Case {
    const char* what;
    std::vector<std::string> production;
    std::string test, shortProduction, shortTest;
    bool productionLoopback, testLoopback;
  };
  const std::vector<Case> cases = {
      {"all on loopback", {"127.0.0.1", "127.0.0.1", "::1"}, "127.0.0.1", "127.0.0.1", "127.0.0.2", true, true},
      {"one login server away", {"127.0.0.1", "192.0.2.7", "127.0.0.1"}, "127.0.0.1", "127.0.0.1", "127.0.0.2",
       false, true},
      {"the short data server away", {"127.0.0.1", "127.0.0.1", "127.0.0.1"}, "127.0.0.1", "192.0.2.8",
       "127.0.0.2", false, true},
      {"the test environment away", {"127.0.0.1", "127.0.0.1", "127.0.0.1"}, "trade.example.com", "127.0.0.1",
       "127.0.0.2", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives for one round of the loop, so its scope has ended before the next case makes its own
    // servers current. onlyLoopbackServers() is static and gets no servers passed in; it reads the
    // current ones.
    ServerSettings settings(c.production, c.test, c.shortProduction, c.shortTest);
    EXPECT_EQ(JQNetConnectionManager::onlyLoopbackServers(true), c.productionLoopback);
    EXPECT_EQ(JQNetConnectionManager::onlyLoopbackServers(false), c.testLoopback);
  }
}

class RecordingDelegate final : public JQNetConnectionManagerDelegate {
 public:
  void sessionConnectionDidChangedLoginStatus(int status, const std::optional<std::string>&) override {
    logins.push_back(status);
  }
  void netConnection(JQBaseHandler& handler, int status, const platform::ErrorPtr&) override {
    // Kept as name and status in one string, such as "quote:0", which is the form count() looks
    // for. The error is not recorded.
    reports.push_back(handler.name() + ":" + std::to_string(status));
  }
  std::vector<int> logins;
  std::vector<std::string> reports;
};

// A manager with handlers that never connect anywhere: reports are injected.
class ManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main queue and the reachability source are replaced before the manager is created, so it
    // meets the test's own from the start. The earlier ones are kept for TearDown.
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    previousSource_ = platform::setReachabilitySource(source_);
    manager_ = JQNetConnectionManager::create(queue_, nullptr, servers_);
    // Always yields the lower bound, which takes chance out of the delays and lets a test expect
    // exact seconds.
    manager_->setRandomSource([](int64_t low, int64_t) { return low; });
    trade_ = std::make_shared<JQOrderHandler>(platform::SerialQueue::create("trade.test"), nullptr);
    quote_ = std::make_shared<JQBaseHandler>(platform::SerialQueue::create("quote.test"));
    quote_->setName("quote");
    manager_->setOrderHandler(trade_);
    manager_->setQuoteHandler(quote_);
    delegate_ = std::make_shared<RecordingDelegate>();
    manager_->setConnectionDelegate(delegate_);
    // Finishes whatever creating the manager and setting its handlers has queued, so a test starts
    // with nothing pending.
    settle();
  }
  void TearDown() override {
    // The fixture lets go of the manager while the test's source and main queue are still
    // installed, and only then puts the earlier ones back.
    manager_.reset();
    platform::setReachabilitySource(previousSource_);
    platform::setMainQueue(previousMain_);
  }
  // A timer task may make a handler report, which queues one more task on
  // the manager's queue: drain twice.
  void settle() {
    for (int i = 0; i < 2; ++i) {
      // The manager's queue comes first, then the main one: what the manager posts to the pumped
      // main queue runs only when it is pumped here.
      EXPECT_TRUE(testsupport::settle(*queue_));
      main_->runUntilIdle();
    }
  }
  size_t count(const std::string& report) const {
    return static_cast<size_t>(std::count(delegate_->reports.begin(), delegate_->reports.end(), report));
  }
  // The servers the manager reads from now on.
  void useServers(std::vector<std::string> production, std::string test, std::string shortProduction,
                  std::string shortTest) {
    auto config = JQServerConfig::defaults();
    config.productionLoginServers = std::move(production);
    config.testLoginServer = std::move(test);
    servers_->setServerConfig(std::move(config));
    ShortDataServers shortData;
    shortData.productionHost = std::move(shortProduction);
    shortData.testHost = std::move(shortTest);
    servers_->setShortDataServers(std::move(shortData));
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::shared_ptr<platform::ControlledReachabilitySource> source_ =
      std::make_shared<platform::ControlledReachabilitySource>(platform::ReachableViaWiFi);
  std::shared_ptr<platform::ReachabilitySource> previousSource_;
  // The manager's queue, the test's: syncing on it settles the manager.
  std::shared_ptr<platform::SerialQueue> queue_ = platform::SerialQueue::create("cn.quelmo.connection.test");
  std::shared_ptr<testengine::CaseServers> servers_ = std::make_shared<testengine::CaseServers>();
  std::shared_ptr<JQNetConnectionManager> manager_;
  std::shared_ptr<JQOrderHandler> trade_;
  std::shared_ptr<JQBaseHandler> quote_;
  std::shared_ptr<RecordingDelegate> delegate_;
};

TEST_F(ManagerTest, ConnectTimeoutsGrowTheTimeoutsOtherErrorsDoNot) {
  const auto timeout =
      platform::makeError(platform::TcpSocket::kErrorDomain, platform::TcpSocket::kConnectTimeoutError, "timed out");
  // The first round expects 7.5, one step of 2.5 above a starting value of 5; the third shows the
  // limit of 10. The login time-out grows together with the connect time-out.
  for (double expected : {7.5, 10.0, 10.0}) {
    manager_->handler(*trade_, 0, timeout);
    settle();
    EXPECT_EQ(trade_->connectTimeoutInterval(), expected);
    EXPECT_EQ(trade_->loginTimeoutInterval(), expected);
  }
  manager_->handler(*trade_, 0, JQNetConnectionManager::errorOfLoginTimeout(10, *trade_));
  settle();
  EXPECT_EQ(trade_->connectTimeoutInterval(), 10.0);
  // One entry for each of the four injected losses: three connect time-outs and the login
  // time-out.
  EXPECT_EQ(delegate_->logins, (std::vector<int>{7, 7, 7, 7})) << "no loop: each loss is final";
}

// Loopback alone counts only while every server of the environment is on
// this machine; a session login otherwise reports no network (6). (The
// handlers here connect nowhere: only refused logins are started.)
TEST_F(ManagerTest, LoopbackAloneIsReachableOnlyForLoopbackServers) {
  struct Case {
    const char* what;
    platform::NetworkStatus status;
    bool loopbackUp;
    std::string loginServer;
    bool reachable;
  };
  const std::vector<Case> cases = {
      {"only loopback, servers on loopback", platform::NotReachable, true, "127.0.0.1", true},
      {"only loopback, a server away", platform::NotReachable, true, "192.0.2.7", false},
      {"nothing up, servers on loopback", platform::NotReachable, false, "127.0.0.1", false},
      {"a LAN, a server away", platform::ReachableViaWiFi, true, "192.0.2.7", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the first production host changes between cases. The others are on loopback, so
    // c.loginServer alone decides whether loopback is enough.
    useServers({c.loginServer, "127.0.0.1", "127.0.0.1"}, "127.0.0.1", "127.0.0.1", "127.0.0.2");
    source_->setStatus(c.status);
    source_->setLoopbackUp(c.loopbackUp);
    settle();
    EXPECT_EQ(manager_->isInternetAvaliable(), c.reachable);
    if (!c.reachable) {
      // Refused before any connection is tried.
      delegate_->logins.clear();
      manager_->sessionLogin();
      settle();
      EXPECT_EQ(delegate_->logins, std::vector<int>{6});
      EXPECT_FALSE(trade_->isConnecting());
    }
  }
  source_->setStatus(platform::ReachableViaWiFi);
  source_->setLoopbackUp(false);
  settle();
}

TEST_F(ManagerTest, StaleReportsAreDropped) {
  // The report says logged in while the handler itself still stands at not connected. Because the
  // two disagree the report is dropped, and neither delegate call is made. Tests that want a
  // report to count must first bring the handler to that status.
  manager_->handler(*trade_, JQHandlerConnectionStatusLoginSuccess, nullptr);  // the handler is at 0
  settle();
  EXPECT_TRUE(delegate_->logins.empty());
  EXPECT_TRUE(delegate_->reports.empty());
}

TEST_F(ManagerTest, QuoteReconnectsOnlyWhileTradeIsLoggedInAfterItsDelays) {
  auto clock = std::make_shared<platform::ManualClock>();
  // Installed before the first report, so the reconnect timers run on the manual clock and 30
  // seconds pass without waiting.
  platform::ScopedClock installed(clock);
  manager_->handler(*quote_, 0, nullptr);
  settle();
  // Longer than any delay the rule gives with r = 0, which is at most 3 + 2 = 5 seconds, so a
  // reconnect that had been scheduled would have shown by now.
  clock->advance(platform::Seconds(30));
  settle();
  EXPECT_EQ(count("quote:0"), 1u) << "no reconnect while the trade session is down";

  // Set directly on the handler, without a login: the trade session's status is what lets the
  // quote connection come back.
  trade_->setConnectionStatus(JQHandlerConnectionStatusLoginSuccess);
  manager_->handler(*quote_, 0, nullptr);
  settle();
  // n-th reconnect after (n mod 4) + 2 s (+ r = 0): 3 s, then 4 s. Each
  // reconnect fails at once (no server), which schedules the next.
  for (double delay : {3.0, 4.0}) {
    const size_t before = count("quote:0");
    // Stops half a second short, where nothing may have happened yet; the other half second then
    // has to bring exactly one more failed reconnect. Together the two checks pin the delay from
    // both sides.
    clock->advance(platform::Seconds(delay - 0.5));
    settle();
    EXPECT_EQ(count("quote:0"), before) << delay;
    clock->advance(platform::Seconds(0.5));
    settle();
    EXPECT_EQ(count("quote:0"), before + 1) << delay;
  }
  trade_->setConnectionStatus(JQHandlerConnectionStatusNotConnected);
}

}  // namespace
