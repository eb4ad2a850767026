/*
 * Carries a server time forward on the monotonic clock and words a remaining time in minutes and
 * seconds. setServerTime stores the value with its monotonic moment under one lock, and advance
 * recomputes the shown time from that pair. start only arms the timer, so the time moves on only
 * if something, such as the given tick, calls advance.
 */
#include "engine/core/JQServerClock.h"

#include "platform/Clock.h"
#include "platform/MainQueue.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <utility>

std::string JQServerClock::trialLeftTimeText(double secondsLeft) {
  // Written as a negation so that NaN also gives the zero text.
  if (!(secondsLeft > 0)) return "0分0秒";
  const double minutes = std::floor(secondsLeft / 60.0);
  // The fraction is dropped: 125.9 seconds gives 2 minutes and 05 seconds.
  const auto seconds = static_cast<int>(secondsLeft - 60.0 * minutes);
  return fmt::format("{}分{:02}秒", static_cast<int64_t>(minutes), seconds);
}

std::optional<double> JQServerClock::serverTime() const {
  std::lock_guard lock(timeMutex_);
  return serverTime_;
}

bool JQServerClock::setServerTime(std::optional<double> unixSeconds) {
  std::lock_guard lock(timeMutex_);
  serverBase_ = unixSeconds;
  // The base is renewed even when the shown time stays equal, so later advances count from this
  // reply.
  serverBaseMono_ = platform::clock()->monotonicNow();
  if (serverTime_ == unixSeconds) return false;
  serverTime_ = unixSeconds;
  return true;
}

bool JQServerClock::advance() {
  std::lock_guard lock(timeMutex_);
  if (!serverBase_) return false;
  const std::chrono::duration<double> elapsed = platform::clock()->monotonicNow() - serverBaseMono_;
  serverTime_ = *serverBase_ + elapsed.count();
  return true;
}

void JQServerClock::start(std::function<void()> tick) {
  timer_ = platform::Timer::repeating(platform::mainQueue(), platform::Seconds(1.0), platform::Seconds(1.0),
                                      std::move(tick));
}
