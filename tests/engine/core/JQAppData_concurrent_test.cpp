/*
 * Races lookups, searches and setters of the data singleton across threads. The first case checks
 * that threads arriving by ID and by code are handed the same stock object, and the second that
 * shared tables can be replaced while another thread reads them. Results are judged after the
 * threads are joined.
 */
#include "engine/core/JQAppData.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQStock.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"

#include <atomic>
#include <thread>
#include <vector>

namespace {

class JQAppDataConcurrentTest : public testengine::DataCase {};

struct JQAppDataConcurrentEnvironment : ::testing::Environment {
  void SetUp() override { platform::setMainQueue(platform::PumpedMainQueue::create()); }
};
[[maybe_unused]] auto* const gJQAppDataConcurrentEnv = testsupport::addFileEnvironment(__FILE__, new JQAppDataConcurrentEnvironment);

TEST_F(JQAppDataConcurrentTest, LookupsFromManyThreadsShareOneObjectPerID) {
  JQAppData* data = JQAppData::shareInstance();
  // Entry i here and entry i in codes name the same security, which is what lets the two kinds of
  // lookup be compared.
  const std::vector<uint64_t> ids{1000000700, 1000000005, 1000000388, 1000009988, 10000000001, 1000010001};
  const std::vector<std::string> codes{"00700", "00005", "00388", "09988", "AAPL", "10001"};
  constexpr int kThreads = 8;
  // Each thread appends to its own inner vector only, so no lock is needed.
  std::vector<std::vector<std::shared_ptr<JQStock>>> seen(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Every thread announces itself and then spins until all eight have, so the first lookups
      // collide while the caches are still cold.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (size_t i = 0; i < ids.size(); ++i) {
        // Half the threads come in by code, half by ID, to race both caches.
        auto stock = (t % 2 == 0) ? data->stockByID(ids[i]) : data->stockByCode(codes[i]);
        seen[t].push_back(stock);
        data->matchedStockWithPattern(codes[i]);
        if (stock) (void)stock->name();
      }
    });
  }
  for (auto& th : threads) th.join();
  for (size_t i = 0; i < ids.size(); ++i) {
    auto cached = data->stockByID(ids[i]);
    ASSERT_NE(cached, nullptr);
    // Pointers are compared: a second object for the same ID is a failure even if its values
    // match.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t][i], cached) << ids[i] << " thread " << t;
    EXPECT_EQ(data->stockByCode(codes[i]), cached);
  }
}

TEST_F(JQAppDataConcurrentTest, HoldersSwappedWhileRead) {
  JQAppData* data = JQAppData::shareInstance();
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop.load()) {
      (void)data->errorMessageForCode(5);
      (void)data->webLinkPrefix();
      (void)data->spreads();
      (void)data->idIssuers();
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Each round installs a new table instead of editing the one the reader may be using.
    data->setErrorCodes(std::make_shared<nlohmann::json>(nlohmann::json{{"5", {{"zh", std::to_string(i)}}}}));
    data->setWebLinkPrefix("http://h/" + std::to_string(i));
    data->setIssuers({}, {});
  }
  stop = true;
  reader.join();
  // The loop's last value is 199, so the final table must be the one in place.
  EXPECT_EQ(data->errorMessageForCode(5), "199");
}

}  // namespace
