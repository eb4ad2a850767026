/*
 * Runs the stock info registry from three sides at once to bring out data races and lost or
 * doubled answers. One thread merges quote replies without pause, the test thread registers, asks
 * and unregisters, and a serial queue loads lists from a local news server. Results are counted in
 * Reader objects, which tell loads from merges by a thread-local flag. At the end the merging
 * thread is joined and the queue drained before the server stops, so nothing outlives the case.
 */
#include "engine/quote/JQStockInfo.h"

#include "devbroker/DevBrokerServer.h"
#include "devbroker/NewsService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"
#include "tests/support/CaseNews.h"

#include "tests/support/FileEnvironment.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {

class JQStockInfoConcurrentTest : public testengine::DataCase {
 protected:
  testengine::CaseNews news_;
};

struct Environment : ::testing::Environment {
  void SetUp() override {
    main = platform::PumpedMainQueue::create();
    platform::setMainQueue(main);
    clock = std::make_shared<platform::ManualClock>();
    platform::setClock(clock);
  }
  std::shared_ptr<platform::PumpedMainQueue> main;
  std::shared_ptr<platform::ManualClock> clock;
};
Environment* const gJQStockInfoConcurrentEnv = testsupport::addFileEnvironment(__FILE__, new Environment);

// Set on the thread that plays the quote queue: its merges also reach the
// registered readers, and are not answers to their requests.
thread_local bool tMerging = false;

// Counts answers and reads every list it is given, as a screen would.
struct Reader : JQStockInfoDelegate {
  // Called from the merging thread and from the loading queue. The lists are read before the mutex
  // is taken, so the reads really overlap with merges, and an info changed in place after being
  // handed out would show up as a race.
  void didFetchedStockInfo(std::shared_ptr<JQStockInfo> info) override {
    size_t seen = 0;
    if (info) {
      for (const auto& item : info->aryNewsItem()) seen += item->title().size();
      for (const auto& item : info->aryBulletinItem()) seen += item->infoID();
      seen += info->localSequence() + info->deactivatedTime();
    }
    checksum += seen;
    if (tMerging) return;
    std::lock_guard lock(mutex);
    ++answers;
    changed.notify_all();
  }
  bool waitFor(size_t count) {
    // The limit turns a lost answer into a failed check instead of a test that hangs.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return answers >= count; });
  }
  std::atomic<size_t> checksum{0};
  std::mutex mutex;
  std::condition_variable changed;
  size_t answers = 0;
};

TEST_F(JQStockInfoConcurrentTest, FetchesMergesAndRegistrationsInterleaveSafely) {
  devbroker::DevBrokerServer server{devbroker::DevBrokerOptions{}};
  devbroker::NewsService news{server};
  ASSERT_TRUE(server.start());
  const std::string host = "http://127.0.0.1:" + std::to_string(server.httpPort());
  news_.setNewsHosts({host, host, host});
  std::shared_ptr<platform::TaskQueue> utility = platform::SerialQueue::create("cn.quelmo.utility");
  const auto data = parts_.sharedData();
  data->setServerTime(1'400'000'000.0);

  constexpr int kStocks = 4;
  for (int i = 0; i < kStocks; ++i) {
    auto stock = std::make_shared<JQStock>();
    stock->setID(9300000000 + i);
    stock->setCode("CC00" + std::to_string(i));
    data->cacheStock(stock, true);
  }
  auto steady = std::make_shared<Reader>();
  // Watching all four stocks for the whole test keeps each of them active, so the merges always
  // find an info to work on, even when the visitor has left.
  for (int i = 0; i < kStocks; ++i) JQStockInfo::registerObject(data, steady, "CC00" + std::to_string(i));

  constexpr int kRounds = 40;
  std::atomic<bool> done{false};
  // The quote queue merges information-list replies meanwhile.
  std::thread quote([&] {
    tMerging = true;
    uint32_t sequence = 0;
    while (!done) {
      JQStockInfoReply reply;
      // The stock is picked before the sequence is raised: the first reply goes to the first stock
      // with sequence 1, the fifth to that stock again with sequence 5.
      reply.stockID = 9300000000 + sequence % kStocks;
      reply.serverSequence = ++sequence;
      auto bulletin = JQStockInfoItem::infoItemWithType(1);
      bulletin->setInfoID(sequence);
      reply.bulletins = {bulletin};
      JQStockInfo::didFetchedStockInfo(reply);
      std::this_thread::yield();
    }
  });
  // Screens come and go and ask, forcing a load each time.
  auto visitor = std::make_shared<Reader>();
  for (int round = 0; round < kRounds; ++round) {
    const std::string code = "CC00" + std::to_string(round % kStocks);
    JQStockInfo::registerObject(data, visitor, code);
    JQStockInfo::getStockInfoForObject(data, visitor, code, utility, true);
    JQStockInfo::getStockInfoForObject(data, steady, code, utility, round % 2 == 0);
    // Leaving happens right after asking, so a load may still be waiting. Its answer is due all
    // the same, which is why 40 rounds must give 40 answers.
    if (round % 3 == 0) JQStockInfo::unregisterObject(data, visitor, std::nullopt);
  }
  // This has to be an EXPECT: returning early would destroy a thread that is still joinable, which
  // ends the process. Waiting before done is set also keeps the merges running until the last load
  // is answered.
  EXPECT_TRUE(visitor->waitFor(kRounds));
  done = true;
  quote.join();
  {
    std::lock_guard lock(visitor->mutex);
    EXPECT_EQ(visitor->answers, static_cast<size_t>(kRounds));
  }
  // The steady watcher stayed registered throughout.
  for (int i = 0; i < kStocks; ++i) {
    EXPECT_NE(JQStockInfo::activeInfoForStockID(9300000000 + i), nullptr);
    EXPECT_GE(JQStockInfo::observerCount(9300000000 + i), 1u);
  }
  // Fetches still queued ask this case's server and write the registry:
  // they end within the case.
  std::promise<void> drained;
  utility->async([&] { drained.set_value(); });
  drained.get_future().wait();
  utility.reset();
  server.stop();
}

}  // namespace
