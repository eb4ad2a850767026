// Quitting while the engine is busy: a short data refresh, a login and a
// chart fetch are started against the development broker and the process
// quits as the program does (platform::shutdown(), then exit with its
// statics destroyed). Each case runs in a child process of its own; under
// the sanitizers a report there fails the exit status.

#include "devbroker/ChartDataService.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/ShortDataService.h"
#include "devbroker/TimeTableService.h"
#include "devbroker/TradeSessionService.h"
#include "engine/chart/JQChartData.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQServerSettings.h"
#include "engine/core/JQShortHandlerLauncher.h"
#include "engine/root/JQTradeService.h"
#include "engine/core/ShortDataServers.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/PumpedMainQueue.h"
#include "platform/Reachability.h"
#include "platform/Shutdown.h"
#include "tests/support/CaseEngine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

namespace {

using devbroker::PortKind;

constexpr auto kWait = std::chrono::seconds(20);

// Commands the broker has been asked for, on any port.
class SeenCommands {
 public:
  void add(uint16_t command) {
    {
      std::lock_guard lock(mutex_);
      seen_.insert(command);
    }
    changed_.notify_all();
  }
  bool waitFor(const std::set<uint16_t>& commands) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kWait, [&] {
      for (uint16_t c : commands)
        if (seen_.count(c) == 0) return false;
      return true;
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::set<uint16_t> seen_;
};

// The whole scenario runs in the child: it ends the process.
[[noreturn]] void busyThenQuit(bool waitUntilUnderWay) {
  auto main = platform::PumpedMainQueue::create();
  platform::setMainQueue(main);
  auto reachability = std::make_shared<platform::ControlledReachabilitySource>(platform::ReachableViaWiFi);
  platform::setReachabilitySource(reachability);

  devbroker::DevBrokerOptions options;
  options.enableHttp = false;
  options.accounts = devbroker::AccountBook({{"demo", "demo1234", 880001, {}, {}}});
  // Leaked on purpose: the process ends inside this function.
  auto* broker = new devbroker::DevBrokerServer(std::move(options));
  auto* seen = new SeenCommands;
  broker->setRequestHook([seen](devbroker::FrameConnection&, const devbroker::Frame& frame) {
    seen->add(frame.head.command);
    return false;
  });
  new devbroker::TradeSessionService(*broker);
  new devbroker::QuoteSessionService(*broker);
  new devbroker::TimeTableService(*broker);
  new devbroker::ChartDataService(*broker);
  new devbroker::ShortDataService(*broker, devbroker::ShortDataUniverse::synthetic(3000, 7));
  if (!broker->start()) std::exit(10);

  ShortDataServers servers;
  servers.port = broker->port(PortKind::kShort);
  auto config = JQServerConfig::defaults();
  config.productionLoginServers = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};
  config.loginPort = broker->port(PortKind::kTrade);

  auto engine = std::make_unique<JQTradeService>(testengine::SessionParts::program(),
                                                 JQServerSettings::fixed(config, servers));  // the refresh starts here
  auto& service = *engine;
  service.sessionLoginWithUsername("demo", "demo1234");
  auto chart =
      JQChartData::chartDataWithStockID(700, 1, ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
  if (waitUntilUnderWay) {
    // Replies are being decoded on the workers as the process quits.
    if (!main->runUntil([&] { return service.quoteHandler()->isLoginSuccess(); }, kWait)) std::exit(11);
    JQQuoteHandlerChartData::getChartSnapshot(service.quoteHandler(), chart);
    if (!seen->waitFor({6020, 1001, 6001, 6151})) std::exit(12);
  } else {
    JQQuoteHandlerChartData::getChartSnapshot(service.quoteHandler(), chart);
  }

  // The program's quit path (the workers stop, then the engine ends), then
  // its exit. The broker is the test's, not the program's: its thread stops
  // too before statics go.
  platform::shutdown();
  engine.reset();
  broker->stop();
  std::exit(0);
}

struct QuitCase {
  const char* name;
  bool waitUntilUnderWay;
};

class ProgramQuitTest : public ::testing::TestWithParam<QuitCase> {};

TEST_P(ProgramQuitTest, ExitsCleanlyWithWorkInFlight) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(busyThenQuit(GetParam().waitUntilUnderWay), ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Moments, ProgramQuitTest,
                         ::testing::Values(QuitCase{"AtOnce", false}, QuitCase{"WhileRepliesAreDecoded", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
