#pragma once

// The one source of "now" and of timer deadlines. Everything that reads the
// time or waits for it goes through the installed clock, so a ManualClock
// installed in its place moves time forward by hand, without sleeping.
//
//   const double now = platform::clock()->secondsSince1970();
//
//   auto manual = std::make_shared<platform::ManualClock>();
//   platform::ScopedClock installed(manual);
//   ...arm timers...
//   manual->advance(std::chrono::seconds(5));   // due timers post their tasks now

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

// Delays and intervals are given in (fractional) seconds; chrono durations
// such as std::chrono::milliseconds convert implicitly.
using Seconds = std::chrono::duration<double>;

class Clock {
 public:
  using WallTime = std::chrono::system_clock::time_point;
  using MonoTime = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;
  using Ticket = std::uint64_t;
  using Fire = std::function<void()>;

  // Seconds between 1970-01-01 and 2001-01-01 00:00 UTC, the reference date
  // that the protocol's whole-second times count from.
  static constexpr double kReferenceDateOffset = 978307200.0;

  virtual ~Clock() = default;

  virtual WallTime wallNow() const = 0;
  virtual MonoTime monotonicNow() const = 0;

  double secondsSince1970() const;
  double secondsSinceReferenceDate() const;

  // Calls `fire` once when monotonicNow() reaches `deadline`, on a thread of
  // the clock's choosing and never from inside schedule() itself. `fire` must
  // be short: it only hands work to a queue. Equal deadlines fire in the order
  // they were scheduled.
  virtual Ticket schedule(MonoTime deadline, Fire fire) = 0;
  // Forgets a scheduled call; nothing happens when it already fired.
  virtual void cancel(Ticket ticket) = 0;

  // A delay as a clock duration: negative or NaN becomes 0, and very long
  // delays are capped (about 31 years) so deadlines never overflow.
  static Duration toDuration(Seconds delay);
};

// The real clocks. Scheduled calls fire on one timer thread of this clock.
class SystemClock final : public Clock {
 public:
  SystemClock();
  ~SystemClock() override;
  SystemClock(const SystemClock&) = delete;
  SystemClock& operator=(const SystemClock&) = delete;

  WallTime wallNow() const override;
  MonoTime monotonicNow() const override;
  Ticket schedule(MonoTime deadline, Fire fire) override;
  void cancel(Ticket ticket) override;

  // Ends the timer thread for good: calls not yet fired are dropped, and
  // later ones never fire.
  void stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A clock that stands still until advance() moves it; wall and monotonic time
// move together. Scheduled calls fire only inside advance(), on the thread
// that calls it, in deadline order; each sees the clock at its own deadline.
class ManualClock final : public Clock {
 public:
  // Starts at 2021-01-01 00:00:00 UTC unless told otherwise.
  explicit ManualClock(WallTime start = defaultStart());
  ~ManualClock() override;
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  WallTime wallNow() const override;
  MonoTime monotonicNow() const override;
  Ticket schedule(MonoTime deadline, Fire fire) override;
  void cancel(Ticket ticket) override;

  // Moves time forward by `by` (negative or NaN is refused with a warning),
  // firing every scheduled call that falls due on the way, also those
  // scheduled by a call fired during this advance.
  void advance(Seconds by);
  // Scheduled calls not yet fired.
  std::size_t pendingCount() const;
  // Waits (in real time, at most `timeout`) until at least `count` calls are
  // scheduled, when other threads arm the timers. Returns whether they are.
  bool waitForPending(std::size_t count, Seconds timeout) const;

  static WallTime defaultStart();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The installed clock (a SystemClock until one is installed). Timers keep the
// clock they were armed with, so swapping clocks never moves a pending timer.
std::shared_ptr<Clock> clock();
// Installs `clock` (nullptr restores the system clock); returns the previous one.
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock);
// Stops the timer thread of the system clock that setClock(nullptr)
// restores. For shutdown() (Shutdown.h).
void stopSystemClock();

// Installs a clock for the life of the object, then puts back the previous one.
class ScopedClock {
 public:
  explicit ScopedClock(std::shared_ptr<Clock> clock) : previous_(setClock(std::move(clock))) {}
  ~ScopedClock() { setClock(std::move(previous_)); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::shared_ptr<Clock> previous_;
};

}  // namespace platform
