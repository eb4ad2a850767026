#pragma once

// Helpers of the quote suites that run against the development broker.

#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQIssuer.h"

namespace quotebroker {

constexpr uint64_t kTencent = 1000000700;

// Counts the quote session's successful logins.
class LoginCounter : public JQHandlerStatusDelegate {
 public:
  void handler(JQBaseHandler&, int status, const platform::ErrorPtr&) override {
    if (status == JQHandlerConnectionStatusLoginSuccess) ++logins;
  }
  std::atomic<int> logins{0};
};

inline std::shared_ptr<JQIssuer> issuer(int id, const std::string& name, std::vector<int> brokers) {
  auto i = std::make_shared<JQIssuer>();
  i->setID(id);
  i->setEnShortName(name);
  i->setScShortName(name);
  i->setTcShortName(name);
  i->setBrokers(std::move(brokers));
  return i;
}

}  // namespace quotebroker
