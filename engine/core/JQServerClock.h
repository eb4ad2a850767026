#pragma once

// The server clock of JQAppData: the last time a server reply gave, advanced
// by the monotonic time since, once a second on the main queue.
//
// Threads: the time is read and set from any queue under its own lock; the
// ticks run on the main queue.

#include "platform/Timer.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

class JQServerClock {
 public:
  // The time left of a real-time trial as shown to the user.
  static std::string trialLeftTimeText(double secondsLeft);

  JQServerClock() = default;
  JQServerClock(const JQServerClock&) = delete;
  JQServerClock& operator=(const JQServerClock&) = delete;

  // Unix seconds; nullopt until a server reply sets it.
  std::optional<double> serverTime() const;
  // Takes a server value as the new base; true when the time it shows changed.
  bool setServerTime(std::optional<double> unixSeconds);
  // Moves the time on to the base plus the monotonic time elapsed since it
  // came, so late ticks never make the clock drift; true when it holds a time.
  bool advance();
  // Runs `tick` on the main queue every second from a second from now.
  void start(std::function<void()> tick);

 private:
  // The last value a server reply gave, and when.
  mutable std::mutex timeMutex_;
  std::optional<double> serverTime_;
  std::optional<double> serverBase_;
  std::chrono::steady_clock::time_point serverBaseMono_{};
  platform::Timer timer_;
};
