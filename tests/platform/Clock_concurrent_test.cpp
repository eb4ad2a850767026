/*
 * Exercises two clocks behind one interface: one moved by hand and one that follows real time.
 * With the manual clock a test takes a start reading, schedules calls at offsets from it, then
 * calls advance(), which runs the due calls before it returns, so nothing waits for real time. The
 * system clock runs calls on its own timer thread, so that test guards its vector with a mutex and
 * waits on a promise. The process-wide clock is shared state, and the test that swaps it puts the
 * system clock back.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::Clock;
using platform::ManualClock;
using platform::Seconds;

TEST(ManualClockTest, WallAndMonotonicMoveTogether) {
  ManualClock clock;
  const auto wall0 = clock.wallNow();
  const auto mono0 = clock.monotonicNow();
  EXPECT_DOUBLE_EQ(clock.secondsSince1970(), 1609459200.0);
  // Both readings come from the same wall time and differ by a constant 978307200 s, so 631152000
  // is expected here.
  EXPECT_DOUBLE_EQ(clock.secondsSinceReferenceDate(), 1609459200.0 - 978307200.0);

  clock.advance(2.5s);
  clock.advance(500ms);
  EXPECT_EQ(clock.wallNow() - wall0, std::chrono::duration_cast<Clock::WallTime::duration>(3s));
  EXPECT_EQ(clock.monotonicNow() - mono0, std::chrono::duration_cast<Clock::Duration>(3s));
  EXPECT_DOUBLE_EQ(clock.secondsSince1970(), 1609459203.0);
}

TEST(ManualClockTest, RefusesToGoBackOrByNaN) {
  ManualClock clock;
  const auto before = clock.monotonicNow();
  clock.advance(Seconds(-1));
  // NaN compares false with everything, so a guard written as "less than zero" would let it
  // through.
  clock.advance(Seconds(std::numeric_limits<double>::quiet_NaN()));
  EXPECT_EQ(clock.monotonicNow(), before);
}

TEST(ManualClockTest, FiresDueCallsInDeadlineOrderEachAtItsOwnTime) {
  ManualClock clock;
  const auto start = clock.monotonicNow();
  std::vector<std::string> fired;
  auto note = [&](std::string name) {
    return [&, name] {
      const double at = std::chrono::duration<double>(clock.monotonicNow() - start).count();
      // Tenths of a second, cut to an integer: a call that runs 1 s after the start is noted as
      // "a1@10".
      fired.push_back(name + "@" + std::to_string(static_cast<int>(at * 10)));
    };
  };
  clock.schedule(start + 3s, note("c"));
  clock.schedule(start + 1s, note("a1"));
  clock.schedule(start + 1s, note("a2"));  // same deadline: scheduling order
  const auto late = clock.schedule(start + 2s, note("cancelled"));
  clock.schedule(start + 10s, note("later"));
  clock.cancel(late);
  clock.cancel(late);  // twice is harmless

  clock.advance(0.9s);
  EXPECT_TRUE(fired.empty());
  clock.advance(2.1s);  // exactly at the 3 s deadline
  EXPECT_EQ(fired, (std::vector<std::string>{"a1@10", "a2@10", "c@30"}));
  EXPECT_EQ(clock.pendingCount(), 1u);
  EXPECT_EQ(clock.monotonicNow() - start, std::chrono::duration_cast<Clock::Duration>(3s));
}

TEST(ManualClockTest, CallsScheduledWhileAdvancingFireInTheSameAdvance) {
  ManualClock clock;
  const auto start = clock.monotonicNow();
  int chained = 0;
  // A named std::function lets the body schedule itself again, one second after the clock's
  // reading at that moment: 1, 2, 3, 4, 5 and then 6 s.
  std::function<void()> step = [&] {
    ++chained;
    clock.schedule(clock.monotonicNow() + 1s, step);
  };
  clock.schedule(start + 1s, step);
  clock.advance(5s);
  // Five runs are possible because the clock stands at a call's own deadline while it runs. If it
  // already stood at 5 s, the first run would schedule the next for 6 s and the count would stay
  // at 1.
  EXPECT_EQ(chained, 5);
  EXPECT_EQ(clock.pendingCount(), 1u);  // the one due at 6 s
}

TEST(ClockTest, ToDurationClampsBadDelays) {
  struct Case {
    double seconds;
    Clock::Duration expected;
  };
  const Case cases[] = {
      {1.5, std::chrono::milliseconds(1500)},
      {0.0, Clock::Duration::zero()},
      {-3.0, Clock::Duration::zero()},
      {std::numeric_limits<double>::quiet_NaN(), Clock::Duration::zero()},
      {std::numeric_limits<double>::infinity(), std::chrono::seconds(1'000'000'000)},
      {1e300, std::chrono::seconds(1'000'000'000)},
  };
  // Infinity and 1e300 do not fit an integer tick count, so they are expected at the cap of
  // 1,000,000,000 s, while negative and NaN delays become zero.
  for (const auto& c : cases) {
    EXPECT_EQ(Clock::toDuration(Seconds(c.seconds)), c.expected) << c.seconds;
  }
}

TEST(ClockTest, ScopedClockInstallsAndRestores) {
  const auto system = platform::clock();
  // The pointer comparisons below mean something only if the test starts with the system clock
  // installed.
  ASSERT_NE(dynamic_cast<platform::SystemClock*>(system.get()), nullptr);
  {
    auto manual = std::make_shared<ManualClock>();
    platform::ScopedClock installed(manual);
    EXPECT_EQ(platform::clock(), manual);
    EXPECT_DOUBLE_EQ(platform::clock()->secondsSince1970(), 1609459200.0);
  }
  EXPECT_EQ(platform::clock(), system);

  auto previous = platform::setClock(std::make_shared<ManualClock>());
  EXPECT_EQ(previous, system);
  platform::setClock(nullptr);  // back to the system clock
  EXPECT_EQ(platform::clock(), system);
}

TEST(SystemClockTest, ReadsTheRealClocks) {
  platform::SystemClock clock;
  const double real = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_NEAR(clock.secondsSince1970(), real, 5.0);
  const auto a = clock.monotonicNow();
  // Two readings in a row may be equal, so the check is "not later" rather than "earlier".
  EXPECT_LE(a, clock.monotonicNow());
}

TEST(SystemClockTest, FiresOnItsThreadInDeadlineOrderAndHonoursCancel) {
  std::mutex mutex;
  std::vector<int> fired;
  std::promise<void> last;
  std::promise<void> release;
  platform::SystemClock clock;  // declared last: its thread is joined first
  const auto now = clock.monotonicNow();
  // The earliest call holds the timer thread until every other call is in
  // place, so a slow run cannot fire one before a later-scheduled, earlier one.
  clock.schedule(now, [gate = release.get_future().share()] { gate.wait_for(10s); });
  const auto cancelled = clock.schedule(now + 150ms, [&] {
    std::lock_guard lock(mutex);
    fired.push_back(0);
  });
  clock.cancel(cancelled);
  // Scheduled before the 100 ms call on purpose: running in scheduling order would give 2, 1.
  clock.schedule(now + 300ms, [&] {
    std::lock_guard lock(mutex);
    fired.push_back(2);
    // Set while the mutex is held and after the push, so once the wait below succeeds and the lock
    // is taken, the vector is complete.
    last.set_value();
  });
  clock.schedule(now + 100ms, [&] {
    std::lock_guard lock(mutex);
    fired.push_back(1);
  });
  release.set_value();
  ASSERT_EQ(last.get_future().wait_for(10s), std::future_status::ready);
  std::lock_guard lock(mutex);
  EXPECT_EQ(fired, (std::vector<int>{1, 2}));
}

}  // namespace
