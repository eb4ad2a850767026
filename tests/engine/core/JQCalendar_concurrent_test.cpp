/*
 * Runs shared engine state from several threads and counts wrong results in atomics that are
 * checked after the threads are joined. One test makes eight threads hit the calendars and
 * formatting functions together; the other reads user ids and keys while the main thread keeps
 * swapping the user.
 */
#include "engine/core/JQCalendar.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class JQCalendarConcurrentTest : public testengine::DataCase {};

// The shared calendars, the shared time formatter, the zone data and the
// formatting tables are all created by whichever thread comes first.
TEST_F(JQCalendarConcurrentTest, FirstUseFromManyThreads) {
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop goes on changing it; the rest is by
    // reference and outlives the joined threads.
    threads.emplace_back([&, i] {
      ++ready;
      // Spin until all eight threads have started, so that their first uses overlap.
      while (ready.load() < kThreads) {
      }
      const JQCalendar& calendar = JQCalendar::calendarWithMarketID(static_cast<uint8_t>(i % 2 == 0 ? 1 : 10));
      for (int k = 0; k < 200; ++k) {
        // Hourly steps from the first second of EDT span just over eight days and meet no repeated
        // hour, so each round trip is exact.
        const int64_t t = 1772953200 + int64_t{k} * 3600;
        if (calendar.dateFromComponents(calendar.components(t)) != t) ++mismatches;
        if (timeString(0) != "08:00") ++mismatches;
        if (jwChineseString(uint64_t{12345}) != "1.234万") ++mismatches;
        if (jwKMBString(1250) != "1.2K") ++mismatches;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Per-user keys read on another queue while the logged-in user changes.
TEST_F(JQCalendarConcurrentTest, LoggedInUserSwappedWhileRead) {
  JQAppData* data = JQAppData::shareInstance();
  std::shared_ptr<JQUserData> users[2] = {std::make_shared<JQUserData>(), std::make_shared<JQUserData>()};
  users[0]->setUserID(5);
  users[1]->setUserID(6);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread reader([&] {
    while (!stop.load()) {
      const uint64_t id = JQUserDefaults::userIDOf(data);
      if (id != 0 && id != 5 && id != 6) ++bad;
      // The id is read again here and may differ from the one above, so the key is compared with
      // all three possible values.
      const std::string key = JQUserDefaults::userKey(JQUserDefaults::userIDOf(data), 2002);
      if (key != "0.2002" && key != "5.2002" && key != "6.2002") ++bad;
    }
  });
  // Cycles 5, 6, no user; the test for 2 also keeps the index inside the two-element array.
  for (int i = 0; i < 2000; ++i) data->setUser(i % 3 == 2 ? nullptr : users[i % 3]);
  data->setUser(nullptr);
  stop = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_EQ(JQUserDefaults::userIDOf(data), 0u);
}

}  // namespace
