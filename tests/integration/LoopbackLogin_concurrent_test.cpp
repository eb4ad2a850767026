// A login over loopback with reachability read from network interfaces: a
// connection manager and trade session of their own against the development
// broker, the interface list either the machine's or one the test sets.
//
// Run inside a network namespace where only loopback is up, the machine's
// case shows the loopback rule end to end:
//   unshare -rn sh -c 'ip link set lo up && ./integration_LoopbackLogin_concurrent_test'

#include "devbroker/DevBrokerServer.h"
#include "devbroker/TradeSessionService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQNetConnectionManager.h"
#include "engine/core/JQOrderHandler.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQServerSettings.h"
#include "engine/core/JQUserData.h"
#include "engine/core/ShortDataServers.h"
#include "engine/wire/clt_key_store.h"
#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"
#include "platform/Reachability.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"
#include "tests/support/QueueSettle.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Interface = platform::InterfaceReachabilitySource::Interface;
using Reader = platform::InterfaceReachabilitySource::InterfaceReader;

// Collects, in order of arrival, the login statuses the manager reports. waitForFinalStatus polls
// the list and the test then compares its last entry with the case's expected status. The status
// text and the per-handler connection reports are dropped, because no case looks at them.
class RecordingDelegate final : public JQNetConnectionManagerDelegate {
 public:
  void sessionConnectionDidChangedLoginStatus(int status, const std::optional<std::string>&) override {
    logins.push_back(status);
  }
  void netConnection(JQBaseHandler&, int, const platform::ErrorPtr&) override {}
  std::vector<int> logins;
};

struct Case {
  const char* what;
  Reader interfaces;  // null: the machine's
  // The first status other than 10 is expected to be this one: 0 for a completed login, 6 when no
  // interface is up.
  int finalStatus;
};

class LoopbackLoginTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    clock_ = std::make_shared<platform::ManualClock>();
    scopedClock_.emplace(clock_);

    devbroker::DevBrokerOptions options;
    options.enableHttp = false;
    // The name and password here must match the ones given to the user data and the login key
    // below, or the broker refuses the login.
    options.accounts = devbroker::AccountBook({{"demo", "demo1234", 880001, {}, {}}});
    broker_ = std::make_unique<devbroker::DevBrokerServer>(std::move(options));
    trade_ = std::make_unique<devbroker::TradeSessionService>(*broker_);
    // A failure here leaves SetUp with manager_ still null, which is why TearDown checks it before
    // logging out. The ports are read only after this line.
    ASSERT_TRUE(broker_->start());

    auto config = JQServerConfig::defaults();
    // All three entries are this machine, so whichever one is picked leads to the same broker.
    config.productionLoginServers = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};
    config.loginPort = broker_->port(devbroker::PortKind::kTrade);
    ShortDataServers shortServers;
    shortServers.port = broker_->port(devbroker::PortKind::kShort);
    const auto servers = JQServerSettings::fixed(config, shortServers);

    parts_.emplace();
    auto* data = &parts_->data();
    // Goes with productionLoginServers above, the only server list this fixture fills in.
    data->setAppProductEnv(true);
    user_ = std::make_shared<JQUserData>();
    data->setUser(user_);
    user_->setLogin("demo");
    const std::string password = "demo1234";
    // The length is passed as a uint8_t, so a password over 255 bytes would be cut short; this one
    // has 8.
    set_login_key_from_password(password.data(), static_cast<uint8_t>(password.size()));

    // The monitor of the manager reads the source installed when it is made.
    auto source = std::make_shared<platform::InterfaceReachabilitySource>(platform::Seconds(3600),
                                                                          GetParam().interfaces);
    // The installed source is process-wide, so it is swapped only around the manager's creation
    // and put back at once, leaving other tests their own.
    previousSource_ = platform::setReachabilitySource(source);
    manager_ = JQNetConnectionManager::create(connectionQueue_, parts_->sharedData(), servers);
    platform::setReachabilitySource(previousSource_);
    // Always taking the lowest value makes the manager's random choices the same on each run.
    manager_->setRandomSource([](int64_t low, int64_t) { return low; });
    order_ = std::make_shared<JQOrderHandler>(platform::SerialQueue::create("cn.quelmo.order.loopback"),
                                              parts_->sharedData());
    quote_ = std::make_shared<JQBaseHandler>(platform::SerialQueue::create("cn.quelmo.quote.loopback"));
    quote_->setName("quote");
    order_->setQuoteHandler(quote_);
    manager_->setOrderHandler(order_);
    manager_->setQuoteHandler(quote_);
    delegate_ = std::make_shared<RecordingDelegate>();
    manager_->setConnectionDelegate(delegate_);
    // Runs whatever the setters queued, so the test body starts from an idle manager.
    settle();
  }

  // Logs out while the broker still runs, then takes things down in dependency order: the trade
  // service holds a reference to the broker and goes first, and the previous main queue returns
  // last.
  void TearDown() override {
    if (manager_) {
      manager_->sessionLogout();
      settle();
    }
    broker_->stop();
    trade_.reset();
    broker_.reset();
    manager_.reset();
    parts_.reset();
    scopedClock_.reset();
    platform::setMainQueue(previousMain_);
  }

  void settle() {
    // Work on the connection queue may post to the main queue, which may post back. Two rounds
    // cover one such return trip; a longer chain would need more.
    for (int i = 0; i < 2; ++i) {
      EXPECT_TRUE(testsupport::settle(*connectionQueue_));
      main_->runUntilIdle();
    }
  }

  bool waitForFinalStatus() {
    return main_->runUntil(
        [&] {
          for (int s : delegate_->logins)
            if (s != 10) return true;
          return false;
        },
        std::chrono::seconds(10));
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::shared_ptr<platform::ManualClock> clock_;
  std::optional<platform::ScopedClock> scopedClock_;
  std::unique_ptr<devbroker::DevBrokerServer> broker_;
  std::unique_ptr<devbroker::TradeSessionService> trade_;
  std::shared_ptr<platform::ReachabilitySource> previousSource_;
  std::optional<testengine::DataParts> parts_;
  std::shared_ptr<JQUserData> user_;
  // The manager's queue, the test's: settling it settles the manager.
  std::shared_ptr<platform::SerialQueue> connectionQueue_ = platform::SerialQueue::create("cn.quelmo.connection");
  std::shared_ptr<JQNetConnectionManager> manager_;
  std::shared_ptr<JQOrderHandler> order_;
  std::shared_ptr<JQBaseHandler> quote_;
  std::shared_ptr<RecordingDelegate> delegate_;
};

TEST_P(LoopbackLoginTest, LogsInToTheBrokerOnThisMachine) {
  manager_->sessionLogin();
  ASSERT_TRUE(waitForFinalStatus());
  const auto& logins = delegate_->logins;
  EXPECT_EQ(logins.back(), GetParam().finalStatus);
  if (GetParam().finalStatus == 0) {
    // Exactly one login at the broker shows that the success came without a repeated attempt.
    EXPECT_EQ(trade_->logins().size(), 1u);
    EXPECT_TRUE(order_->isLoginSuccess());
  } else {
    EXPECT_TRUE(trade_->logins().empty()) << "no network: nothing is tried";
  }
}

const Interface kLoopback{"lo", true, true, true, true};
// Differs from kLoopback only in the first two flags.
const Interface kLoopbackDown{"lo", false, false, true, true};

INSTANTIATE_TEST_SUITE_P(
    Interfaces, LoopbackLoginTest,
    ::testing::Values(Case{"the machine's interfaces", nullptr, 0},
                      Case{"only loopback up", [] { return std::vector<Interface>{kLoopback}; }, 0},
                      Case{"nothing up", [] { return std::vector<Interface>{kLoopbackDown}; }, 6}),
    [](const ::testing::TestParamInfo<Case>& info) {
      // The names follow the order of the Values list above, since the case texts contain spaces
      // and an apostrophe, which test names may not. A fourth case needs its own label here,
      // otherwise it would also be called NothingUp and clash.
      switch (info.index) {
        case 0: return std::string("Machine");
        case 1: return std::string("OnlyLoopback");
        default: return std::string("NothingUp");
      }
    });

}  // namespace
