#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Log.h"
#include "tests/support/TestHome.h"

// Many threads logging while levels and loggers change: every record written
// arrives once, in each thread's own order, and an error is out before its
// call returns.
TEST(LogConcurrent, RecordsFromManyThreadsArriveInOrderAndErrorsAreSynchronous) {
  platform::log::LoggerOptions options;
  options.console = false;
  options.folder = testsupport::freshFolder("logs");
  platform::log::initLogger(options);

  std::mutex mutex;
  std::map<int, std::vector<int>> seen;  // thread -> sequence numbers
  const int hook = platform::log::addRecordHook([&](const platform::log::Record& r) {
    const auto space = r.message.find(' ');
    if (space == std::string::npos) return;
    std::lock_guard lock(mutex);
    seen[std::stoi(r.message.substr(0, space))].push_back(std::stoi(r.message.substr(space + 1)));
  });

  constexpr int kThreads = 4;
  constexpr int kRecords = 400;
  std::atomic<bool> done{false};
  std::thread levels([&] {
    // Level changes for another file, racing the call-site caches.
    for (int i = 0; !done.load(); ++i) platform::log::setFileLevel("SomeOtherFile", i % 2 ? 19 : 7);
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < kRecords; ++i) {
        if (i % 50 == 49) {
          LOG_ERROR("{} {}", t, i);
          std::lock_guard lock(mutex);
          EXPECT_EQ(seen[t].size(), static_cast<std::size_t>(i + 1));
        } else {
          LOG_WARN("{} {}", t, i);
        }
      }
    });
  }
  for (auto& w : writers) w.join();
  done = true;
  levels.join();
  platform::log::clearFileLevel("SomeOtherFile");
  platform::log::flush();
  platform::log::removeRecordHook(hook);

  for (int t = 0; t < kThreads; ++t) {
    std::vector<int> expected(kRecords);
    for (int i = 0; i < kRecords; ++i) expected[i] = i;
    EXPECT_EQ(seen[t], expected) << "thread " << t;
  }
}
