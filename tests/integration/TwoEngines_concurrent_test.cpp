// Two engines one after the other in one process, as two test cases or two
// runs of the program: the second, on a data root of its own, finds nothing
// of the first. The first logged in, cached and watched a stock, saved a
// watch list and per-user settings, and ran its sessions, queues and timers.

#include "tests/support/SessionFixture.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "engine/core/NSPathEx.h"
#include "engine/core/JQServerConfig.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/JQStockInfo.h"
#include "engine/wire/clt_key_store.h"
#include "platform/ApplicationNotifications.h"
#include "platform/UserDefaults.h"
#include "tests/support/CaseServers.h"
#include "tests/support/TestHome.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sessiontest {
namespace {

constexpr uint64_t kDemo = 880001;
constexpr uint64_t kTencentStock = 1000000700;

class TwoEnginesTest : public SessionFixture {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }

  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    openMarket({{kTencentStock, "00700", 1, 1, 1, 380000}}, kHongKongTrading);
  }

  void TearDown() override {
    SessionFixture::TearDown();
    setenv("QUELMO_HOME", caseRoot_.c_str(), 1);
  }

  const std::filesystem::path caseRoot_ = testsupport::testHome();
};

TEST_F(TwoEnginesTest, TheSecondEngineFindsNothingOfTheFirst) {
  // The first engine starts from nothing the fixture's made. What an engine
  // had in flight as it ended (a reply being decoded, its answer on the
  // main queue) finishes after it; nothing of it may outlive that.
  engine_.reset();
  ASSERT_TRUE(waitFor([this] { return clock_->pendingCount() == 0; })) << "the fixture's engine leaves a timer armed";
  startEngine();

  // ---- the first engine at work
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  ASSERT_TRUE(waitFor([this] { return service().quoteHandler()->isLoginSuccess(); }));
  auto firstUser = service().appData()->user();
  ASSERT_TRUE(firstUser && firstUser->userID() == kDemo);
  auto tencent = service().appData()->stockByCode("00700");
  ASSERT_TRUE(tencent);
  // Watched: the first engine's quote session subscribes it.
  auto watching = tencent->observe(JQStock::kPriceKey, platform::ObservingOptions::None, [](const auto&) {});
  ASSERT_TRUE(service().appData()->saveWatchList(kDemo, {{tencent->ID(), 380000, 377000}}));
  ASSERT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey("880001.2122"), 30)
      << "the first values the login stored for the user";
  const std::string firstFolder = NSPathEx::docPath();

  std::weak_ptr<JQAppData> firstData = service().appData();
  const std::vector<std::weak_ptr<platform::SerialQueue>> firstQueues = {
      service().orderHandler()->dispatchQueue(), service().quoteSession()->dispatchQueue(), service().utility_queue()};
  ASSERT_GT(clock_->pendingCount(), 0u) << "the first engine runs timers";

  // ---- the first engine ends, as the program at exit or a case at its end
  engine_.reset();
  EXPECT_EQ(JQCurrentEngine::tradeService(), nullptr);
  EXPECT_EQ(JQCurrentEngine::appData(), nullptr);
  const auto firstQueuesGone = [&] {
    return std::all_of(firstQueues.begin(), firstQueues.end(), [](const auto& q) { return q.expired(); });
  };
  waitFor([&] { return firstData.expired() && firstQueuesGone() && clock_->pendingCount() == 0; });
  EXPECT_TRUE(firstData.expired()) << "nothing holds the first engine's application data";
  EXPECT_TRUE(firstQueuesGone()) << "a queue of the first engine lives on";
  EXPECT_EQ(clock_->pendingCount(), 0u) << "a timer of the first engine is still armed";
  EXPECT_EQ(read_key_slot(clt_key_slot::login), clt_key{}) << "the first login's key stays in the process";
  EXPECT_EQ(read_key_slot(clt_key_slot::trade_session), clt_key{});
  EXPECT_EQ(tencent->modelSource(), nullptr) << "a stock kept by a screen still reaches the first engine";

  // ---- the second engine, on a data root of its own
  const auto secondRoot = testsupport::freshFolder("second-root");
  setenv("QUELMO_HOME", secondRoot.c_str(), 1);
  startEngine();
  auto* data = service().appData().get();
  EXPECT_EQ(data->user(), nullptr);
  const auto secondTencent = data->stockByCode("00700");
  ASSERT_TRUE(secondTencent);
  EXPECT_NE(secondTencent, tencent) << "the first engine's stock object is handed out again";
  EXPECT_EQ(secondTencent->modelSource().get(), static_cast<JQModelSource*>(data));
  EXPECT_TRUE(data->watchListIDsForUserID(kDemo).empty()) << "the first engine's watch list is read";
  EXPECT_FALSE(platform::UserDefaults::standardUserDefaults().objectForKey("880001.2122"))
      << "the first engine's settings are read";
  EXPECT_NE(NSPathEx::docPath(), firstFolder);
  EXPECT_EQ(std::filesystem::path(NSPathEx::docPath()), secondRoot / "Local");

  // What the first engine observed reaches only the second now.
  for (const char* name : {kJQNotifyShouldCheckToUpdateStockList, platform::UIApplicationDidBecomeActiveNotification,
                           kJQNotifyStockListUpdated}) {
    platform::NotificationCenter::defaultCenter().post(name);
  }
  main_->runUntilIdle();

  // The second engine works on its own: another user logs in.
  service().sessionLoginWithUsername("trader2", "p@ss-word 2");
  ASSERT_TRUE(waitForLogin(0));
  ASSERT_TRUE(data->user());
  EXPECT_EQ(data->user()->userID(), 880002u);
  EXPECT_NE(data->user(), firstUser);
  EXPECT_FALSE(firstUser->isLoggedIn());
}

struct NewsWatcher final : JQStockInfoDelegate {
  void didFetchedStockInfo(std::shared_ptr<JQStockInfo>) override {}
};

// An engine reads the server settings it was made with, and keeps the news
// lists and their class values in a registry of its own: an engine made
// after it finds none of them.
TEST_F(TwoEnginesTest, EachEngineHasItsOwnServerSettingsAndNewsLists) {
  const auto tencent = service().appData()->stockByCode("00700");
  ASSERT_TRUE(tencent);
  auto watcher = std::make_shared<NewsWatcher>();
  JQStockInfo::registerObject(service().appData(), watcher, "00700");
  JQStockInfo::setSkinType(1);
  ASSERT_NE(JQStockInfo::activeInfoForStockID(tencent->ID()), nullptr);
  EXPECT_EQ(JQServerConfig::current()->loginPort, broker_->port(devbroker::PortKind::kTrade));
  EXPECT_EQ(JQServerConfig::current(), service().serverSettings()->serverConfig());

  engine_.reset();
  auto servers = std::make_shared<testengine::CaseServers>();
  servers->setWebHost("http://news.example");
  engine_ = std::make_unique<JQTradeService>(engineParts(), servers);
  EXPECT_EQ(JQServerConfig::current()->webHost, "http://news.example");
  EXPECT_NE(JQServerConfig::current()->loginPort, broker_->port(devbroker::PortKind::kTrade));
  EXPECT_EQ(JQStockInfo::newsHosts().hkDataServer, "http://news.example");
  EXPECT_EQ(JQStockInfo::viewNewsURLPrefixWithMarketType(1), "http://news.example/view.php");
  EXPECT_EQ(JQStockInfo::activeInfoForStockID(tencent->ID()), nullptr) << "the first engine's lists";
  EXPECT_EQ(JQStockInfo::observerCount(tencent->ID()), 0u);
  EXPECT_EQ(JQStockInfo::skinType(), JQStockInfo::kDefaultSkinType) << "the first engine's class value";
}

}  // namespace
}  // namespace sessiontest
