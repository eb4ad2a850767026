/*
 * Writes the trade requests for both markets through one send() per class, which the request
 * methods call with a command number and whether the request is paged. The Hong Kong side picks
 * its handler when the account is set and keeps it under a mutex; the US side asks its provider
 * again at each send. Hong Kong bodies are binary, US bodies JSON text. Without a handler a
 * request is silently dropped.
 */
#include "engine/core/JQTradeManagerStandIns.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

namespace {

// Gives 0 without application data or a logged-in user; the request is still written, carrying
// that 0.
uint64_t standInUserID() {
  auto* data = JQAppData::existingInstance();
  auto user = data ? data->user() : nullptr;
  return user ? user->userID() : 0;
}

// The context of a list request: the page it asks for.
platform::Value firstPageContext() { return platform::Dictionary{{"page", 1}}; }

}  // namespace

void JQHTradeManangerInterface::unhandled(std::string_view decoder) {
  LOG_VERBOSE("Hong Kong trade manager stand-in: {} not decoded", decoder);
}

void JQUTradeManangerInterface::unhandled(std::string_view decoder) {
  LOG_VERBOSE("US trade manager stand-in: {} not decoded", decoder);
}

// ---- Hong Kong

JQHTradeManangerStandIn::JQHTradeManangerStandIn(HandlerProvider provider) : provider_(std::move(provider)) {}

// The provider runs before the lock is taken, so its code never runs under this mutex. Account and
// handler then change together. A null account clears both, and requests stop until another is
// set. The simulation flag is read just here, so a later change to it needs a new call.
void JQHTradeManangerStandIn::setSubAccount(std::shared_ptr<JQSubAccount> account) {
  std::shared_ptr<JQBaseHandler> handler;
  if (account && provider_) handler = provider_(account->simulation());
  std::lock_guard lock(mutex_);
  subAccount_ = std::move(account);
  handler_ = std::move(handler);
}

std::shared_ptr<JQSubAccount> JQHTradeManangerStandIn::subAccount() const {
  std::lock_guard lock(mutex_);
  return subAccount_;
}

void JQHTradeManangerStandIn::send(uint16_t command, bool paged) {
  std::shared_ptr<JQBaseHandler> handler;
  {
    // The lock covers just the copy of the pointer. That copy keeps the handler alive through the
    // write, even if setSubAccount replaces it meanwhile.
    std::lock_guard lock(mutex_);
    handler = handler_;
  }
  if (!handler) return;
  const uint64_t userID = standInUserID();
  handler->writeCommand(
      command, true, paged ? firstPageContext() : platform::Value(),
      [userID, paged](util_byteios_net& w) {
        w.write_be(userID);
        if (paged) w.write_be(uint32_t{1});
      },
      nullptr);
}

void JQHTradeManangerStandIn::requestAccountInfo() { send(2021, false); }
void JQHTradeManangerStandIn::switchUser() { send(2011, false); }
void JQHTradeManangerStandIn::requestOrders() { send(2201, true); }
void JQHTradeManangerStandIn::requestTrades() { send(2101, true); }
void JQHTradeManangerStandIn::requestTriggerOrders() { send(2231, true); }

// ---- US

JQUTradeManangerStandIn::JQUTradeManangerStandIn(HandlerProvider provider) : provider_(std::move(provider)) {}

void JQUTradeManangerStandIn::send(uint16_t command, bool paged) {
  auto handler = provider_ ? provider_() : nullptr;
  if (!handler) return;
  // For user 7 a paged body is {"Page":1,"UserId":7}, an unpaged one {"UserId":7}.
  nlohmann::json body = {{"UserId", standInUserID()}};
  if (paged) body["Page"] = 1;
  handler->writeCommand(
      command, true, paged ? firstPageContext() : platform::Value(),
      [text = body.dump()](util_byteios_net& w) { w.write(text.data(), static_cast<uint32_t>(text.size())); },
      nullptr);
}

void JQUTradeManangerStandIn::switchUser() { send(2511, false); }
void JQUTradeManangerStandIn::requestBasicInfo() { send(2512, false); }
void JQUTradeManangerStandIn::requestCashInfo() { send(2521, false); }
void JQUTradeManangerStandIn::requestStatistics() { send(2541, false); }
void JQUTradeManangerStandIn::requestOrders() { send(2533, true); }
void JQUTradeManangerStandIn::requestTrades() { send(2531, true); }
void JQUTradeManangerStandIn::requestPositions() { send(2523, true); }
