#pragma once

// The trade service against a development broker on loopback: a pumped main
// queue, a manual clock for every delay, a reachability source set by hand,
// and a delegate that records what the application would see.

#include "devbroker/DevBrokerServer.h"
#include "devbroker/HKTradeService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/TradeSessionService.h"
#include "devbroker/USTradeService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQServerConfig.h"
#include "engine/root/JQTradeService.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "platform/Reachability.h"
#include "tests/support/CaseEngine.h"
#include "tests/support/CaseServers.h"
#include "tests/support/QueueSettle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sessiontest {

struct LoginReport {
  int status;
  std::optional<std::string> message;
};

// Main queue only.
class RecordingConnectionDelegate final : public JQNetConnectionManagerDelegate {
 public:
  void sessionConnectionDidChangedLoginStatus(int status, const std::optional<std::string>& message) override {
    logins.push_back({status, message});
    events.push_back("login:" + std::to_string(status));
  }
  void netConnection(JQBaseHandler& handler, int status, const platform::ErrorPtr&) override {
    handlerStatuses.push_back(handler.name() + ":" + std::to_string(status));
  }
  std::vector<int> loginStatuses() const {
    std::vector<int> out;
    for (const auto& l : logins) out.push_back(l.status);
    return out;
  }
  std::vector<LoginReport> logins;
  std::vector<std::string> handlerStatuses;
  std::vector<std::string> events;
};

class SessionFixture : public ::testing::Test {
 protected:
  // The parts the case's engine runs: the sessions alone unless the suite
  // asks for more.
  virtual std::shared_ptr<JQEngineParts> engineParts() { return testengine::SessionParts::bare(); }

  static constexpr auto kWait = std::chrono::seconds(10);

  static platform::ControlledReachabilitySource& reachability() {
    static auto source = [] {
      auto s = std::make_shared<platform::ControlledReachabilitySource>(platform::ReachableViaWiFi);
      platform::setReachabilitySource(s);
      return s;
    }();
    return *source;
  }

  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    clock_ = std::make_shared<platform::ManualClock>();
    scopedClock_.emplace(clock_);
    reachability().setStatus(platform::ReachableViaWiFi);
    reachability().setLoopbackUp(false);

    startBroker();
    if (HasFatalFailure()) return;

    startEngine();
  }

  // Makes the case's engine with engineParts() and a delegate of its own, as
  // the application does at launch.
  void startEngine() {
    engine_ = std::make_unique<JQTradeService>(engineParts(), servers_);
    service().appData()->setAppMac("device-0123");
    service().netConnectionManager()->setRandomSource([](int64_t low, int64_t) { return low; });
    delegate_ = std::make_shared<RecordingConnectionDelegate>();
    service().netConnectionManager()->setConnectionDelegate(delegate_);
    service().orderHandler()->setLoginTimeoutInterval(5.0);
    service().orderHandler()->setConnectTimeoutInterval(5.0);
    // Whatever the reachability start report queued belongs to no test.
    main_->runUntilIdle();
    settleConnection();
  }

  void TearDown() override {
    if (engine_) {
      service().logout();
      settleConnection();
      main_->runUntilIdle();
      // The sessions stop and what they queued finishes as the engine ends.
      engine_.reset();
      main_->runUntilIdle();
    }
    // Its I/O thread may be inside a handler of any service registered on it.
    // A world that failed before its broker was made has none to stop.
    if (broker_) broker_->stop();
    releaseBrokerServices();
    us_.reset();
    hk_.reset();
    market_.reset();
    quote_.reset();
    trade_.reset();
    broker_.reset();
    scopedClock_.reset();
    platform::setMainQueue(previousMain_);
  }

  // Services of a test's own on the broker, released once it has stopped and
  // before the quote and trade services they may lean on.
  virtual void releaseBrokerServices() {}

  // The broker's accounts: by default two users of every market without a
  // trade password (any unlocks); a suite may serve the shipped fixture.
  // A broker with its trade session on free ports, the client's servers
  // pointed at it.
  void startBroker() {
    devbroker::DevBrokerOptions options;
    options.enableHttp = false;
    options.accounts = brokerAccounts();
    broker_ = std::make_unique<devbroker::DevBrokerServer>(std::move(options));
    trade_ = std::make_unique<devbroker::TradeSessionService>(*broker_);
    ASSERT_TRUE(broker_->start());
    useServers({"127.0.0.1", "127.0.0.1", "127.0.0.1"}, broker_->port(devbroker::PortKind::kTrade));
  }

  virtual devbroker::AccountBook brokerAccounts() const {
    return devbroker::AccountBook({{"demo", "demo1234", 880001, {}, {}}, {"trader2", "p@ss-word 2", 880002, {}, {}}});
  }

  enum Trading { kHongKongTrading = 1, kUsTrading = 2 };

  // The broker's quote service, kept to the end of the test.
  void openQuotes() { quote_ = std::make_unique<devbroker::QuoteSessionService>(*broker_); }

  // A market moving over `universe` on the quote service, with the paper
  // trading of the markets in `trading` (a set of Trading bits).
  void openMarket(const std::vector<devbroker::MarketInstrument>& universe, int trading) {
    if (!quote_) openQuotes();
    market_ = std::make_unique<devbroker::SyntheticMarket>(*quote_, universe);
    if (trading & kHongKongTrading)
      hk_ = std::make_unique<devbroker::HKTradeService>(*broker_, *trade_, *market_, universe);
    if (trading & kUsTrading) us_ = std::make_unique<devbroker::USTradeService>(*broker_, *trade_, *market_, universe);
  }

  JQTradeService& service() const { return *engine_; }

  void useServers(std::vector<std::string> hosts, uint16_t port) {
    auto config = JQServerConfig::defaults();
    config.productionLoginServers = std::move(hosts);
    config.loginPort = port;
    servers_->setServerConfig(std::move(config));
  }

  bool waitFor(const std::function<bool()>& predicate) { return main_->runUntil(predicate, kWait); }

  bool waitForLogin(int status) {
    return waitFor([&] {
      auto s = delegate_->loginStatuses();
      return std::find(s.begin(), s.end(), status) != s.end();
    });
  }

  // Commands the broker received, in order.
  std::vector<uint16_t> brokerCommands() const {
    std::vector<uint16_t> out;
    for (const auto& r : trade_->requests()) out.push_back(r.command);
    return out;
  }

  // Runs what the connection manager's queue holds (the engine's queue, which
  // its manager names): every report handed to it so far is taken in.
  bool settleConnection() { return testsupport::settle(*service().netConnectionManager()->queue()); }

  // Whether only the clock can move the sessions on: a session is down
  // between attempts (the trade session waiting for its retry, or the quote
  // session for its reconnect), not part way through a connect or a login,
  // and the manager has taken in what its handlers told it. A handler sets
  // its status and reports it on its own queue, so once that queue and then
  // the manager's have run what they hold, the report has been handled.
  bool sessionsWaitOnTheClock() {
    const auto& trade = service().orderHandler();
    const auto& quote = service().quoteSession();
    auto statuses = [&] {
      return std::pair<int, int>(trade->connectionStatus(), quote ? quote->connectionStatus() : -1);
    };
    const auto before = statuses();
    if (!testsupport::settle(*trade->dispatchQueue())) return false;
    if (quote && !testsupport::settle(*quote->dispatchQueue())) return false;
    if (!settleConnection() || statuses() != before) return false;
    if (before.first == JQHandlerConnectionStatusNotConnected) return true;
    return before.first == JQHandlerConnectionStatusLoginSuccess &&
           before.second == JQHandlerConnectionStatusNotConnected;
  }

  // Moves the manual clock a second at a time until `predicate` holds, but
  // only while the sessions wait on it for a retry or a reconnect: never
  // while a login or a reply is under way, whose time-outs and heartbeats
  // would otherwise fire early on a slow machine.
  bool advanceWhileWaiting(const std::function<bool()>& predicate, int mostSeconds = 60) {
    for (int second = 0; second < mostSeconds; ++second) {
      if (!waitFor([&] { return predicate() || sessionsWaitOnTheClock(); })) return false;
      if (predicate()) return true;
      advance(1.0);
    }
    return waitFor(predicate);
  }

  // Advances the manual clock, then lets the manager's queue and the main
  // queue take in what fell due.
  void advance(double seconds) {
    clock_->advance(platform::Seconds(seconds));
    settleConnection();
    main_->runUntilIdle();
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  // The servers the case's engine connects to, changed by useServers().
  std::shared_ptr<testengine::CaseServers> servers_ = std::make_shared<testengine::CaseServers>();
  std::shared_ptr<platform::ManualClock> clock_;
  std::optional<platform::ScopedClock> scopedClock_;
  std::unique_ptr<devbroker::DevBrokerServer> broker_;
  std::unique_ptr<devbroker::TradeSessionService> trade_;
  std::unique_ptr<devbroker::QuoteSessionService> quote_;
  std::unique_ptr<devbroker::SyntheticMarket> market_;
  std::unique_ptr<devbroker::HKTradeService> hk_;
  std::unique_ptr<devbroker::USTradeService> us_;
  std::shared_ptr<RecordingConnectionDelegate> delegate_;
  // The case's engine, made once the broker runs and ended before it stops.
  std::unique_ptr<JQTradeService> engine_;
};

}  // namespace sessiontest
