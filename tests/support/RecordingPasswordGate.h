#pragma once

// A trade-password gate that shows nothing: it records every ask and, when a
// test says how, answers it (sends a password, cancels). Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/JQAppData.h"
#include "engine/core/JQTradePasswordGate.h"

namespace testsupport {

class RecordingPasswordGate : public JQTradePasswordGate {
 public:
  struct Ask {
    std::shared_ptr<JQSubAccount> account;
    std::optional<uint64_t> keptActionID;  // none when the server asked
  };

  using JQTradePasswordGate::JQTradePasswordGate;
  // The user of the engine the case made current.
  RecordingPasswordGate()
      : JQTradePasswordGate([] {
          const auto* data = JQAppData::shareInstance();
          return data ? data->user() : nullptr;
        }) {}

  std::vector<Ask> asks;
  // Called after each ask is recorded.
  std::function<void(const Ask&)> onAsk;

 protected:
  void askForOrderPassword(const std::shared_ptr<JQUserData>&, const std::shared_ptr<JQSubAccount>& account,
                           std::optional<uint64_t> keptActionID) override {
    asks.push_back({account, keptActionID});
    if (onAsk) onAsk(asks.back());
  }
};

}  // namespace testsupport
