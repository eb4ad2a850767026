/*
 * Hands out random numbers from a mutex-guarded engine, with one process-wide instance that can be
 * reseeded.
 */
#include "platform/Random.h"

#include <utility>

namespace platform {

Random::Random(std::uint64_t seed) : engine_(seed) {}

std::int64_t Random::uniform(std::int64_t low, std::int64_t high) {
  // Reversed bounds would be undefined for the distribution; (5, 1) draws from 1 to 5, both
  // included.
  if (low > high) std::swap(low, high);
  std::uniform_int_distribution<std::int64_t> pick(low, high);
  std::lock_guard lock(mutex_);
  return pick(engine_);
}

std::uint32_t Random::next32() {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(engine_() >> 32);
}

void Random::seed(std::uint64_t seed) {
  std::lock_guard lock(mutex_);
  engine_.seed(seed);
}

Random& random() {
  // Never deleted, so destructors running at exit can still use it.
  static Random* shared = [] {
    std::random_device device;
    const std::uint64_t seed = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    return new Random(seed);
  }();
  return *shared;
}

void setRandomSeed(std::uint64_t seed) { random().seed(seed); }

}  // namespace platform
