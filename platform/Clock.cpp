#include "platform/Clock.h"

#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/Log.h"

namespace platform {

namespace {

constexpr double kLongestDelaySeconds = 1e9;

// Scheduled calls ordered by deadline; equal deadlines keep insertion order
// (multimap inserts equal keys at the end of their range). Not locked: the
// owning clock holds its mutex around every use.
class ScheduleTable {
 public:
  Clock::Ticket add(Clock::MonoTime deadline, Clock::Fire fire) {
    const Clock::Ticket ticket = next_++;
    auto it = byDeadline_.emplace(deadline, Entry{ticket, std::move(fire)});
    byTicket_.emplace(ticket, it);
    return ticket;
  }

  // Returns the removed call so that its captures can go away outside the lock.
  Clock::Fire remove(Clock::Ticket ticket) {
    auto found = byTicket_.find(ticket);
    if (found == byTicket_.end()) return {};
    Clock::Fire fire = std::move(found->second->second.fire);
    byDeadline_.erase(found->second);
    byTicket_.erase(found);
    return fire;
  }

  std::optional<Clock::MonoTime> earliest() const {
    if (byDeadline_.empty()) return std::nullopt;
    return byDeadline_.begin()->first;
  }

  // Takes out the earliest call when it is due at `limit`.
  std::optional<std::pair<Clock::MonoTime, Clock::Fire>> popDue(Clock::MonoTime limit) {
    if (byDeadline_.empty() || byDeadline_.begin()->first > limit) return std::nullopt;
    auto it = byDeadline_.begin();
    std::pair<Clock::MonoTime, Clock::Fire> due{it->first, std::move(it->second.fire)};
    byTicket_.erase(it->second.ticket);
    byDeadline_.erase(it);
    return due;
  }

  std::size_t size() const { return byDeadline_.size(); }

 private:
  struct Entry {
    Clock::Ticket ticket;
    Clock::Fire fire;
  };
  Clock::Ticket next_ = 1;
  std::multimap<Clock::MonoTime, Entry> byDeadline_;
  std::unordered_map<Clock::Ticket, std::multimap<Clock::MonoTime, Entry>::iterator> byTicket_;
};

}  // namespace

// ---- Clock ----

double Clock::secondsSince1970() const {
  return std::chrono::duration<double>(wallNow().time_since_epoch()).count();
}

double Clock::secondsSinceReferenceDate() const { return secondsSince1970() - kReferenceDateOffset; }

Clock::Duration Clock::toDuration(Seconds delay) {
  double s = delay.count();
  if (!(s > 0)) return Duration::zero();  // also NaN
  if (s > kLongestDelaySeconds) s = kLongestDelaySeconds;
  return std::chrono::duration_cast<Duration>(Seconds(s));
}

// ---- SystemClock ----

struct SystemClock::Impl {
  std::mutex mutex;
  std::condition_variable changed;
  ScheduleTable table;
  bool stopping = false;
  std::thread thread;  // started on the first schedule()

  void run() {
    std::unique_lock lock(mutex);
    while (!stopping) {
      const auto earliest = table.earliest();
      if (!earliest) {
        changed.wait(lock);
        continue;
      }
      if (*earliest > std::chrono::steady_clock::now()) {
        changed.wait_until(lock, *earliest);
        continue;
      }
      auto due = table.popDue(std::chrono::steady_clock::now());
      if (!due) continue;
      lock.unlock();
      due->second();
      due.reset();  // the call's captures go away outside the lock
      lock.lock();
    }
  }
};

SystemClock::SystemClock() : impl_(std::make_unique<Impl>()) {}

SystemClock::~SystemClock() {
  if (impl_) stop();
}

void SystemClock::stop() {
  if (!impl_) return;
  ScheduleTable dropped;
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
    std::swap(dropped, impl_->table);
  }
  impl_->changed.notify_all();
  if (!impl_->thread.joinable()) return;
  // The last owner can be a call fired on the timer thread itself.
  if (impl_->thread.get_id() == std::this_thread::get_id()) {
    impl_->thread.detach();
    (void)impl_.release();  // the detached loop still reads it; it ends at once
  } else {
    impl_->thread.join();
  }
}

Clock::WallTime SystemClock::wallNow() const { return std::chrono::system_clock::now(); }

Clock::MonoTime SystemClock::monotonicNow() const { return std::chrono::steady_clock::now(); }

Clock::Ticket SystemClock::schedule(MonoTime deadline, Fire fire) {
  std::unique_lock lock(impl_->mutex);
  if (impl_->stopping) {
    lock.unlock();
    return 0;  // never fires; `fire` goes away here, outside the lock
  }
  const auto before = impl_->table.earliest();
  const Ticket ticket = impl_->table.add(deadline, std::move(fire));
  if (!impl_->thread.joinable()) {
    Impl* impl = impl_.get();
    impl_->thread = std::thread([impl] { impl->run(); });
  }
  if (!before || deadline < *before) impl_->changed.notify_all();
  return ticket;
}

void SystemClock::cancel(Ticket ticket) {
  Fire dropped;
  std::lock_guard lock(impl_->mutex);
  dropped = impl_->table.remove(ticket);
}

// ---- ManualClock ----

struct ManualClock::Impl {
  mutable std::mutex mutex;
  mutable std::condition_variable scheduled;
  WallTime wallStart;
  MonoTime monoStart;
  Duration elapsed{0};
  ScheduleTable table;
};

ManualClock::ManualClock(WallTime start) : impl_(std::make_unique<Impl>()) {
  impl_->wallStart = start;
  // Any fixed origin will do: only differences of monotonic times mean anything.
  impl_->monoStart = MonoTime(std::chrono::hours(1));
}

ManualClock::~ManualClock() = default;

Clock::WallTime ManualClock::defaultStart() {
  return WallTime(std::chrono::seconds(1609459200));  // 2021-01-01 00:00:00 UTC
}

Clock::WallTime ManualClock::wallNow() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->wallStart + std::chrono::duration_cast<WallTime::duration>(impl_->elapsed);
}

Clock::MonoTime ManualClock::monotonicNow() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->monoStart + impl_->elapsed;
}

Clock::Ticket ManualClock::schedule(MonoTime deadline, Fire fire) {
  Ticket ticket = 0;
  {
    std::lock_guard lock(impl_->mutex);
    ticket = impl_->table.add(deadline, std::move(fire));
  }
  impl_->scheduled.notify_all();
  return ticket;
}

void ManualClock::cancel(Ticket ticket) {
  Fire dropped;
  std::lock_guard lock(impl_->mutex);
  dropped = impl_->table.remove(ticket);
}

std::size_t ManualClock::pendingCount() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->table.size();
}

bool ManualClock::waitForPending(std::size_t count, Seconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->scheduled.wait_for(lock, std::chrono::duration_cast<std::chrono::nanoseconds>(toDuration(timeout)),
                                   [&] { return impl_->table.size() >= count; });
}

void ManualClock::advance(Seconds by) {
  if (!(by.count() >= 0)) {
    LOG_WARN("manual clock refuses to move by {} s", by.count());
    return;
  }
  std::unique_lock lock(impl_->mutex);
  const MonoTime target = impl_->monoStart + impl_->elapsed + toDuration(by);
  // Each pass fires one call; repeating timers reschedule at least a
  // millisecond ahead, so the loop ends.
  while (auto due = impl_->table.popDue(target)) {
    const Duration at = due->first - impl_->monoStart;
    if (at > impl_->elapsed) impl_->elapsed = at;
    lock.unlock();
    due->second();
    due.reset();
    lock.lock();
  }
  impl_->elapsed = target - impl_->monoStart;
}

// ---- the installed clock ----

namespace {
struct Installed {
  std::mutex mutex;
  std::shared_ptr<Clock> system = std::make_shared<SystemClock>();
  std::shared_ptr<Clock> current = system;
};
Installed& installed() {
  // Never destroyed: timers may still be armed while statics go away at exit.
  static Installed* slot = new Installed;
  return *slot;
}
}  // namespace

std::shared_ptr<Clock> clock() {
  auto& slot = installed();
  std::lock_guard lock(slot.mutex);
  return slot.current;
}

void stopSystemClock() {
  std::shared_ptr<Clock> system;
  {
    auto& slot = installed();
    std::lock_guard lock(slot.mutex);
    system = slot.system;
  }
  if (auto* real = dynamic_cast<SystemClock*>(system.get())) real->stop();
}

std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> clock) {
  auto& slot = installed();
  std::lock_guard lock(slot.mutex);
  auto previous = std::move(slot.current);
  slot.current = clock ? std::move(clock) : slot.system;
  return previous;
}

}  // namespace platform
