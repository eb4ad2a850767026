// The trade session end to end: the trade service logs in to the development
// broker over loopback; every delay runs on the manual clock.

#include "tests/integration/TradeManagerStandIns.h"
#include "tests/support/SessionFixture.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQUserData.h"
#include "engine/wire/clt_key_store.h"
#include "platform/UserDefaults.h"

#include "tests/support/TestHome.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace sessiontest {
namespace {

using devbroker::LoginOutcome;

const std::vector<uint16_t> kAfterLogin = {2021, 2011, 2201, 2101, 2231, 1102, 1010, 1031,
                                           2511, 2512, 2521, 2541, 2533, 2531, 2523};

// Held bound and never listening by the test process: always refused.
uint16_t closedPort() { return testsupport::closedDefaultPort(); }

std::string percentDecode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Without the trade engine: the managers below write the after-login requests.
class TradeSessionTest : public SessionFixture {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return tradeManagerStandIns(); }

  // The trade session's statuses the delegate was told of, `status` only.
  long tradeReports(int status) const {
    const auto& s = delegate_->handlerStatuses;
    return std::count(s.begin(), s.end(), "trade:" + std::to_string(status));
  }
  // Every report handed on so far has reached the delegate: a connect that
  // a timer started reports from the manager's queue to the manager again.
  void settleReports() {
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(settleConnection());
      main_->runUntilIdle();
    }
  }
  // Whether a trade attempt starts in the next minute of the clock, as a
  // pending retry would.
  bool anAttemptStartsWithinAMinute() {
    const long before = tradeReports(JQHandlerConnectionStatusConnecting);
    advance(60);
    settleReports();
    return tradeReports(JQHandlerConnectionStatusConnecting) > before;
  }
};

TEST_F(TradeSessionTest, LoginReportsConnectingThenSuccessAndSendsTheAfterLoginRequestsInOrder) {
  platform::UserDefaults::standardUserDefaults().removeObjectForKey(kJQErrorCodeVersion);
  std::vector<unsigned> networkStatuses;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyNetworkStatus, nullptr, [&](const platform::Notification& n) {
        networkStatuses.push_back(n.userInfo.getInteger<unsigned>(kJQKeyNetworkStatus).value_or(99));
      });

  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  EXPECT_EQ(delegate_->loginStatuses(), (std::vector<int>{10, 0}));
  ASSERT_TRUE(waitFor([&] { return brokerCommands().size() >= 1 + kAfterLogin.size(); }));
  auto commands = brokerCommands();
  EXPECT_EQ(commands[0], 1001);
  EXPECT_EQ(std::vector<uint16_t>(commands.begin() + 1, commands.begin() + 1 + kAfterLogin.size()), kAfterLogin);
  EXPECT_FALSE(networkStatuses.empty());
  EXPECT_EQ(networkStatuses.front(), 2u);

  auto logins = trade_->logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0].accepted);
  EXPECT_EQ(logins[0].firstLogin, 1);
  EXPECT_EQ(logins[0].deviceID, "device-0123");
  EXPECT_EQ(logins[0].clientKind, 0x61);
  EXPECT_EQ(logins[0].errorTableVersion, 0u);
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(user);
  EXPECT_EQ(user->userID(), 880001u);

  // The table came with the reply and its version goes with the next login.
  ASSERT_TRUE(waitFor([] {
    auto codes = JQAppData::shareInstance()->errorCodes();
    return codes && codes->contains("44");
  }));
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey(kJQErrorCodeVersion), 5);
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitFor([&] { return trade_->logins().size() == 2; }));
  EXPECT_EQ(trade_->logins()[1].errorTableVersion, 5u);
}

TEST_F(TradeSessionTest, LoginOutcomesReachTheDelegate) {
  struct Case {
    const char* what;
    std::vector<LoginOutcome> script;
    std::vector<int> expected;
    size_t logins;
    std::optional<std::string> message;
  };
  const uint16_t port = broker_->port(devbroker::PortKind::kTrade);
  const std::vector<Case> cases = {
      {"redirect", {LoginOutcome::redirect("127.0.0.1", port)}, {10, 10, 0}, 2, std::nullopt},
      {"busy three times", {LoginOutcome::busy(5), LoginOutcome::busy(5), LoginOutcome::busy(5)}, {10, 10, 10, 2}, 3,
       "登录服务器繁忙"},
      {"refused", {LoginOutcome::refused("密码错误")}, {10, 1}, 1, "密码错误"},
      {"forced upgrade", {LoginOutcome::forceUpgrade()}, {10, 4}, 1, std::nullopt},
      {"upgrade offer", {LoginOutcome::offerUpgrade()}, {10, 3}, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = trade_->logins().size();
    delegate_->logins.clear();
    trade_->scriptLogins(c.script);
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(c.expected.back()));
    EXPECT_EQ(delegate_->loginStatuses(), c.expected);
    EXPECT_EQ(delegate_->logins.back().message, c.message);
    EXPECT_EQ(trade_->logins().size() - before, c.logins);
    service().logout();
    main_->runUntilIdle();
  }
}

// A server that answers every login with a redirect to itself (a reply that
// travels in clear, so anyone on the path could forge it): one redirect is
// followed per attempt, the next one fails the attempt, and the retry rules
// back off between attempts until the list is spent.
TEST_F(TradeSessionTest, RedirectsToItselfEndInAFinalStatusWithTwoConnectionsPerAttempt) {
  std::mutex mutex;
  std::vector<double> connectedAt;  // manual seconds of each connection's login
  const double start = clock_->secondsSince1970();
  broker_->setRequestHook([&](devbroker::FrameConnection&, const devbroker::Frame& frame) {
    if (frame.head.command == 1001) {
      std::lock_guard lock(mutex);
      connectedAt.push_back(clock_->secondsSince1970() - start);
    }
    return false;
  });
  const uint16_t port = broker_->port(devbroker::PortKind::kTrade);
  trade_->scriptLogins(std::vector<LoginOutcome>(50, LoginOutcome::redirect("127.0.0.1", port)));

  service().sessionLoginWithUsername("demo", "demo1234");
  for (int second = 0; second < 30; ++second) {
    // Each attempt plays out in full before the clock moves on.
    auto attemptOver = [&] {
      auto s = delegate_->loginStatuses();
      return std::find(s.begin(), s.end(), 1) != s.end() || sessionsWaitOnTheClock();
    };
    ASSERT_TRUE(waitFor(attemptOver)) << "second " << second;
    advance(1.0);
  }
  ASSERT_TRUE(waitFor([&] { return !delegate_->logins.empty(); }));
  ASSERT_EQ(delegate_->loginStatuses().back(), 1);
  EXPECT_EQ(delegate_->logins.back().message, std::optional<std::string>("登录错误"));
  EXPECT_FALSE(anAttemptStartsWithinAMinute());

  std::lock_guard lock(mutex);
  EXPECT_EQ(connectedAt, (std::vector<double>{0, 0, 8, 8, 18, 18})) << "two per attempt; 8 s, then 10 s apart";
  for (double t : connectedAt) {
    EXPECT_LE(std::count_if(connectedAt.begin(), connectedAt.end(), [t](double u) { return u >= t && u < t + 1; }), 3);
  }
  EXPECT_EQ(trade_->logins().size(), 6u);
}

TEST_F(TradeSessionTest, ForcedLogoutPushEndsEverySession) {
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  ASSERT_TRUE(waitFor(
      [&] { return service().quoteSession()->connectionStatus() == JQHandlerConnectionStatusConnected; }));
  trade_->pushForcedLogout(0);
  ASSERT_TRUE(waitForLogin(5));
  EXPECT_EQ(delegate_->loginStatuses(), (std::vector<int>{10, 0, 5}));
  EXPECT_EQ(delegate_->logins.back().message,
            std::optional<std::string>(
                "您的账户已在别处登录，如果这不是您本人的操作，您的登录密码有可能已经泄漏，建议您修改登录密码。"));
  ASSERT_TRUE(settleConnection());
  EXPECT_EQ(service().orderHandler()->connectionStatus(), JQHandlerConnectionStatusNotConnected);
  EXPECT_EQ(service().quoteSession()->connectionStatus(), JQHandlerConnectionStatusNotConnected);
  EXPECT_FALSE(anAttemptStartsWithinAMinute());
}

TEST_F(TradeSessionTest, ThreeDeadServersThenCannotConnect) {
  useServers({"127.0.0.1", "127.0.0.1", "127.0.0.1"}, closedPort());
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(7));
  EXPECT_EQ(delegate_->loginStatuses(), (std::vector<int>{10, 10, 10, 7}));
  EXPECT_TRUE(trade_->logins().empty());
}

TEST_F(TradeSessionTest, NoNetworkReportsSixAndConnectsNothing) {
  reachability().setStatus(platform::NotReachable);
  main_->runUntilIdle();
  settleConnection();
  delegate_->logins.clear();
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(6));
  EXPECT_EQ(delegate_->loginStatuses(), std::vector<int>{6});
  EXPECT_EQ(service().orderHandler()->connectionStatus(), JQHandlerConnectionStatusNotConnected);
}

// A machine with only loopback up reaches a broker on itself: the login goes
// through while every configured server is a loopback address, and reports
// no network (6) as soon as one is not.
TEST_F(TradeSessionTest, OnlyLoopbackUpLogsInToLoopbackServersOnly) {
  reachability().setStatus(platform::NotReachable);
  reachability().setLoopbackUp(true);
  main_->runUntilIdle();
  settleConnection();
  main_->runUntilIdle();
  delegate_->logins.clear();
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  EXPECT_EQ(delegate_->loginStatuses(), (std::vector<int>{10, 0}));
  EXPECT_EQ(trade_->logins().size(), 1u);

  service().logout();
  settleConnection();
  main_->runUntilIdle();
  useServers({"192.0.2.1", "127.0.0.1", "127.0.0.1"}, broker_->port(devbroker::PortKind::kTrade));
  delegate_->logins.clear();
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(6));
  EXPECT_EQ(delegate_->loginStatuses(), std::vector<int>{6});
  EXPECT_EQ(trade_->logins().size(), 1u) << "nothing was tried";
}

TEST_F(TradeSessionTest, LossRetriesTheLastGoodServerWithItsDelaysThenTheList) {
  useServers({"127.0.0.1", "127.0.0.2", "127.0.0.3"}, broker_->port(devbroker::PortKind::kTrade));
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  auto manager = service().netConnectionManager();
  long failures = tradeReports(JQHandlerConnectionStatusNotConnected);
  delegate_->logins.clear();
  // What the network-status notification tells meanwhile: the status (1 not
  // connected, 2 connecting) and the server index tried.
  std::vector<std::pair<unsigned, int>> told;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyNetworkStatus, nullptr, [&](const platform::Notification& n) {
        told.emplace_back(n.userInfo.getInteger<unsigned>(kJQKeyNetworkStatus).value_or(99),
                          n.userInfo.getInteger<int>(kJQKeyNetworkStatusServerIndex).value_or(-1));
      });

  broker_->stop();  // every later connect to it is refused
  struct Step {
    int index;
    double delay;
  };
  for (const Step step : {Step{0, 2}, Step{0, 4}, Step{0, 6}, Step{1, 8}, Step{2, 10}}) {
    SCOPED_TRACE(step.index);
    // The manager tells of the failure once it has armed the retry.
    ASSERT_TRUE(waitFor([&] { return tradeReports(JQHandlerConnectionStatusNotConnected) > failures; }));
    failures = tradeReports(JQHandlerConnectionStatusNotConnected);
    EXPECT_EQ(manager->currentLoginServerIndex(), step.index);
    const auto connectingBefore = std::count(delegate_->handlerStatuses.begin(), delegate_->handlerStatuses.end(), "trade:1");
    advance(step.delay - 0.5);
    settleReports();
    EXPECT_EQ(tradeReports(JQHandlerConnectionStatusConnecting), connectingBefore) << "not yet due";
    advance(0.5);
    ASSERT_TRUE(waitFor([&] {
      return std::count(delegate_->handlerStatuses.begin(), delegate_->handlerStatuses.end(), "trade:1") >
             connectingBefore;
    }));
    EXPECT_EQ(service().orderHandler()->server(), step.index == 0 ? "127.0.0.1" : step.index == 1 ? "127.0.0.2" : "127.0.0.3");
  }
  ASSERT_TRUE(waitForLogin(7));
  EXPECT_FALSE(anAttemptStartsWithinAMinute());
  // The loss was told at once, and the move to each server after it. (Whether
  // an attempt is told as connecting or already as refused depends on how
  // soon the refusal comes: the status is read from the handlers.)
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(told.front(), (std::pair<unsigned, int>{1, 0}));
  for (int index : {1, 2}) {
    const auto it = std::find_if(told.begin(), told.end(), [&](const auto& t) { return t.second == index; });
    ASSERT_NE(it, told.end()) << index;
    EXPECT_TRUE(it->first == 1 || it->first == 2) << index << ": " << it->first;
  }
}

TEST_F(TradeSessionTest, RegainedReachabilityFollowsTheRules) {
  // Lost while connected: the loop stops with 6 and regaining starts nothing.
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  reachability().setStatus(platform::NotReachable);
  ASSERT_TRUE(waitForLogin(6));
  const size_t loginsBefore = trade_->logins().size();
  reachability().setStatus(platform::ReachableViaWiFi);
  main_->runUntilIdle();
  settleConnection();
  EXPECT_FALSE(anAttemptStartsWithinAMinute());
  EXPECT_EQ(trade_->logins().size(), loginsBefore);

  // Lost while waiting for a retry with no socket up: 6, loop left on, and
  // regaining starts the next attempt at once.
  delegate_->logins.clear();
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  const long failures = tradeReports(JQHandlerConnectionStatusNotConnected);
  broker_->connections(devbroker::PortKind::kTrade).front()->close();
  // Told of the loss once the retry is armed.
  ASSERT_TRUE(waitFor([&] { return tradeReports(JQHandlerConnectionStatusNotConnected) > failures; }));
  reachability().setStatus(platform::NotReachable);
  ASSERT_TRUE(waitForLogin(6));
  reachability().setStatus(platform::ReachableViaWiFi);
  ASSERT_TRUE(waitFor([&] { return trade_->logins().size() == loginsBefore + 2; })) << "no clock advance needed";
  ASSERT_TRUE(waitFor([&] { return delegate_->loginStatuses().back() == 0; }));
}

TEST_F(TradeSessionTest, HeartbeatSendsKeyUpdateBeforeKeepAliveAndDropsAnOverdueSession) {
  trade_->setIntervals(3, 3);
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  auto handler = service().orderHandler();
  auto count = [&](uint16_t command) {
    auto c = brokerCommands();
    return std::count(c.begin(), c.end(), command);
  };

  // Nothing before the period (2 s with the lowest jitter): a request written
  // after the check would have found it on the wire ahead of itself.
  advance(1.9);
  handler->orderPassowrd(std::string("123456"));
  ASSERT_TRUE(waitFor([&] { return count(2006) == 1; }));
  EXPECT_EQ(count(1003), 0);
  EXPECT_EQ(count(1004), 0);

  const auto keyBefore = read_key_slot(clt_key_slot::trade_session);
  advance(0.1);  // now + leeway 3.0 passes both due times
  ASSERT_TRUE(waitFor([&] {
    auto c = brokerCommands();
    return std::count(c.begin(), c.end(), 1003) == 1 && handler->keyUpdateReceived() && handler->keepAliveReceived();
  }));
  auto c = brokerCommands();
  EXPECT_LT(std::find(c.begin(), c.end(), 1004) - c.begin(), std::find(c.begin(), c.end(), 1003) - c.begin());
  EXPECT_NE(read_key_slot(clt_key_slot::trade_session), keyBefore) << "the key update rotated the session key";

  // The session keeps working under the rotated key.
  handler->orderPassowrd(std::string("654321"));
  ASSERT_TRUE(waitFor([&] {
    auto cs = brokerCommands();
    return std::count(cs.begin(), cs.end(), 2006) == 2;
  }));

  trade_->setAnswerHeartbeats(false);
  advance(2.0);  // sends again; nothing comes back
  ASSERT_TRUE(waitFor([&] {
    auto cs = brokerCommands();
    return std::count(cs.begin(), cs.end(), 1003) == 2;
  }));
  EXPECT_TRUE(handler->isLoginSuccess());
  advance(2.0);  // the previous replies are overdue
  ASSERT_TRUE(waitFor([&] { return tradeReports(JQHandlerConnectionStatusNotConnected) == 1; }));

  EXPECT_EQ(delegate_->loginStatuses(), (std::vector<int>{10, 0})) << "a retry is pending, nothing reported yet";
}

TEST_F(TradeSessionTest, LoginTimeoutUsesWholeSecondsAndEndsWithItsMessage) {
  trade_->scriptLogins({LoginOutcome::silence(), LoginOutcome::silence(), LoginOutcome::silence()});
  service().orderHandler()->setLoginTimeoutInterval(7.5);
  service().sessionLoginWithUsername("demo", "demo1234");
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_TRUE(waitFor([&] { return trade_->logins().size() == static_cast<size_t>(attempt + 1); }));
    ASSERT_TRUE(waitFor([&] {
      return service().orderHandler()->connectionStatus() == JQHandlerConnectionStatusLoggingIn;
    }));
    settleConnection();
    advance(6.9);
    EXPECT_EQ(service().orderHandler()->connectionStatus(), JQHandlerConnectionStatusLoggingIn);
    advance(0.1);  // 7 s: the fraction is dropped
  }
  ASSERT_TRUE(waitForLogin(7));
  EXPECT_EQ(delegate_->logins.back().message, std::optional<std::string>("[trade]登录超时 7.000000 秒"));
  EXPECT_EQ(service().orderHandler()->connectTimeoutInterval(), 5.0) << "a login time-out is no connect time-out";
}

TEST_F(TradeSessionTest, LogoutPostsItsNotificationAndNoReportFollows) {
  std::vector<std::string>& events = delegate_->events;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyServiceLogoutResponsed, nullptr, [&](const platform::Notification&) { events.push_back("logout"); });
  // The handler's reports pass through here on their way to the manager, so
  // the test can wait for the login without pumping the main queue.
  struct Forwarder : JQHandlerStatusDelegate {
    JQHandlerStatusDelegate* manager = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool loggedIn = false;
    void handler(JQBaseHandler& h, int status, const platform::ErrorPtr& error) override {
      manager->handler(h, status, error);
      std::lock_guard lock(mutex);
      loggedIn = loggedIn || status == JQHandlerConnectionStatusLoginSuccess;
      changed.notify_all();
    }
  } forwarder;
  auto handler = service().orderHandler();
  forwarder.manager = handler->statusDelegate();
  handler->setStatusDelegate(&forwarder);
  struct Restore {
    std::shared_ptr<JQOrderHandler> handler;
    JQHandlerStatusDelegate* manager;
    ~Restore() { handler->setStatusDelegate(manager); }
  } restore{handler, forwarder.manager};

  service().sessionLoginWithUsername("demo", "demo1234");
  events.clear();  // the logout that every login starts with
  // The session logs in while the main queue is not pumped, so its reports
  // (10, then 0) still wait there when the user logs out.
  {
    std::unique_lock lock(forwarder.mutex);
    ASSERT_TRUE(forwarder.changed.wait_for(lock, kWait, [&] { return forwarder.loggedIn; }));
  }
  ASSERT_TRUE(service().orderHandler()->isLoginSuccess());
  ASSERT_TRUE(settleConnection());
  EXPECT_TRUE(events.empty());
  service().logout();
  main_->runUntilIdle();
  advance(60);
  EXPECT_EQ(events, std::vector<std::string>{"logout"});
  EXPECT_EQ(service().orderHandler()->connectionStatus(), JQHandlerConnectionStatusNotConnected);
  EXPECT_EQ(read_key_slot(clt_key_slot::web), clt_key{}) << "the web key is wiped";
  EXPECT_EQ(read_key_slot(clt_key_slot::trade_session), clt_key{});
  EXPECT_EQ(read_key_slot(clt_key_slot::previous_trade_session), clt_key{});
  EXPECT_FALSE(service().orderHandler()->hasOrderPasswordDigest());
}

TEST_F(TradeSessionTest, OverlongCredentialsAreRefusedWithoutLoggingOut) {
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  delegate_->logins.clear();
  service().sessionLoginWithUsername(std::string(256, 'a'), "x");
  service().sessionLoginWithUsername("demo", std::string(300, 'p'));
  ASSERT_TRUE(waitFor([&] { return delegate_->logins.size() == 2; }));
  EXPECT_EQ(delegate_->loginStatuses(), (std::vector<int>{1, 1}));
  EXPECT_TRUE(delegate_->logins[0].message.has_value());
  EXPECT_TRUE(service().orderHandler()->isLoginSuccess()) << "the running session stays";
  EXPECT_EQ(trade_->logins().size(), 1u);

  service().sessionLoginWithUsername(std::nullopt, "secret-password");
  main_->runUntilIdle();
  EXPECT_EQ(delegate_->logins.size(), 2u) << "a missing argument is only logged";
}

TEST_F(TradeSessionTest, StaffLoginNamesChooseTheTestEnvironment) {
  auto config = JQServerConfig::defaults();
  config.productionLoginServers = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
  config.testLoginServer = "127.0.0.1";
  config.staffDomains = {"quelmo.cn"};
  config.loginPort = broker_->port(devbroker::PortKind::kTrade);
  JQServerConfig::setCurrent(std::make_shared<const JQServerConfig>(config));

  service().sessionLoginWithUsername("bob@quelmo.cn", "pw");
  ASSERT_TRUE(waitForLogin(1)) << "the broker knows no such account";
  EXPECT_FALSE(JQAppData::shareInstance()->appProductEnv());
  EXPECT_EQ(service().netConnectionManager()->aryLoginServerDomain(),
            (std::vector<std::string>{"127.0.0.1", "127.0.0.1", "127.0.0.1"}));
  ASSERT_EQ(trade_->logins().size(), 1u);
  EXPECT_EQ(trade_->logins()[0].loginName, "bob@quelmo.cn");

  service().sessionLoginWithUsername("bobquelmo.cn", "pw");
  settleConnection();  // the list is installed on the manager's queue
  EXPECT_TRUE(JQAppData::shareInstance()->appProductEnv());
  EXPECT_EQ(service().netConnectionManager()->aryLoginServerDomain(), config.productionLoginServers);
}

TEST_F(TradeSessionTest, WebSessionKeyDecryptsAtTheBrokerAndPageUrlsEscapeIt) {
  JQAppData::shareInstance()->setWebLinkPrefix("http://127.0.0.1:8080/user/extlogin?");
  const auto anonymous = service().urlForPageID(5);
  ASSERT_TRUE(anonymous);
  const std::string tail = "&ostype=2&osver=&clienttype=3&clientver=" +
                           JQTradeService::percentEncode(JQAppData::shareInstance()->appVersionString()) +
                           "&screencount=1&mainscreen=320*480";
  EXPECT_EQ(*anonymous, "http://127.0.0.1:8080/user/extlogin?url=5" + tail);

  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  const auto connection = broker_->connections(devbroker::PortKind::kTrade).front();
  const auto session = trade_->sessionOf(connection->id());
  ASSERT_TRUE(session);
  const auto loginKey = broker_->accounts().find("demo")->loginKey();

  const auto key = service().webSessionKey();
  ASSERT_TRUE(key);
  EXPECT_NE(service().webSessionKey(), key) << "each key differs";
  const auto record = devbroker::TradeSessionService::decryptWebSessionKey(*key, loginKey);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->sessionID, session->first);
  EXPECT_EQ(record->webKey, session->second);
  EXPECT_EQ(record->marker, 12);
  EXPECT_EQ(record->deviceID, "device-0123");

  const auto url = service().urlForPageID(7);
  ASSERT_TRUE(url);
  const std::string prefix = "http://127.0.0.1:8080/user/extlogin?url=7&uid=880001&key=";
  ASSERT_EQ(url->rfind(prefix, 0), 0u) << *url;
  const auto keyEnd = url->find("&ostype=2");
  ASSERT_NE(keyEnd, std::string::npos);
  EXPECT_EQ(url->substr(keyEnd), tail);
  const std::string escaped = url->substr(prefix.size(), keyEnd - prefix.size());
  EXPECT_EQ(escaped.find_first_of("+/="), std::string::npos) << escaped;
  const auto fromUrl = devbroker::TradeSessionService::decryptWebSessionKey(percentDecode(escaped), loginKey);
  ASSERT_TRUE(fromUrl);
  EXPECT_EQ(fromUrl->sessionID, session->first);
}

}  // namespace
}  // namespace sessiontest
