#pragma once

// The process's source of random numbers for timing jitter and similar uses
// (not for keys). Seeded from the system at start; a fixed seed gives a
// repeatable sequence. Thread-safe.
//
//   const auto extra = platform::random().uniform(0, 3);

#include <cstdint>
#include <mutex>
#include <random>

namespace platform {

class Random {
 public:
  explicit Random(std::uint64_t seed);

  // A uniform integer in [low, high], both included (bounds in either order).
  std::int64_t uniform(std::int64_t low, std::int64_t high);
  // A uniform unsigned 32-bit value.
  std::uint32_t next32();
  void seed(std::uint64_t seed);

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

Random& random();
// Restarts the shared source from `seed`.
void setRandomSeed(std::uint64_t seed);

}  // namespace platform
