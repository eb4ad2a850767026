#pragma once

// Waiting for the keychains' requests: every keychain of the process asks
// its store one request at a time, in the order they were handed in, so when
// the answer to a read asked now comes back, every request handed in before
// it has left its store. The read goes to a store of its own that answers at
// once. The answer comes on the main queue, which the caller pumps; its
// time-out runs on the installed clock, which must stand still meanwhile (a
// manual clock), or a late store could be mistaken for a settled one.

#include "platform/Keychain.h"
#include "platform/PumpedMainQueue.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// A store with nothing in it, answering at once.
class EmptyKeychainStore final : public platform::KeychainStore {
 public:
  std::optional<std::string> password(const std::string&, const std::string&, Cancellation*) override {
    return std::nullopt;
  }
  bool setPassword(const std::string&, const std::string&, const std::string&, Cancellation*, std::string*) override {
    return true;
  }
  bool deletePassword(const std::string&, const std::string&, Cancellation*, std::string*) override { return true; }
};

// False when the stores kept the read longer than `wait` of real time.
inline bool settleKeychain(platform::PumpedMainQueue& main, std::chrono::seconds wait = std::chrono::seconds(10)) {
  auto answered = std::make_shared<bool>(false);
  platform::Keychain(std::make_shared<EmptyKeychainStore>())
      .passwordForService("cn.quelmo.settle", "settle", [answered](std::optional<std::string>) { *answered = true; });
  return main.runUntil([answered] { return *answered; }, wait);
}

}  // namespace testsupport
