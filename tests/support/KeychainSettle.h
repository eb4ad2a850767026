#pragma once

// Waiting for the keychain's requests: the keychain asks its store one
// request at a time, in the order they were handed in, so when the answer to
// a read asked now comes back from the store, every request handed in
// before it has left the store. The answer comes on the main queue, which
// the caller pumps; its time-out runs on the installed clock, which must
// stand still meanwhile (a manual clock), or a late store could be mistaken
// for a settled one.

#include "platform/Keychain.h"
#include "platform/PumpedMainQueue.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// False when the store kept the read longer than `wait` of real time.
inline bool settleKeychain(platform::PumpedMainQueue& main, std::chrono::seconds wait = std::chrono::seconds(10)) {
  auto answered = std::make_shared<bool>(false);
  platform::Keychain::passwordForService("cn.quelmo.settle", "settle",
                                         [answered](std::optional<std::string>) { *answered = true; });
  return main.runUntil([answered] { return *answered; }, wait);
}

}  // namespace testsupport
