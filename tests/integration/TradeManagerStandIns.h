/*
 * Builds engine parts whose trade managers turn each request call into one command written to a
 * session handler. tradeManagerStandIns() gives the engine a maker, which passes the engine's
 * handler provider on to a Hong Kong or a US manager. The Hong Kong manager resolves its handler
 * when it is given an account and keeps it under a mutex; the US manager asks its provider again
 * at each send. Hong Kong bodies are big-endian binary, US bodies are JSON text. With no handler,
 * a request is dropped silently.
 */
#pragma once

// Trade managers for the session tests that run the trade service without
// the trade engine: they write each request the session's after-login
// sequence asks for, with a minimal body (user ID, first page), and decode
// nothing, so those tests see the whole sequence on the wire.

#include "engine/core/JQAppData.h"
#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManagerInterfaces.h"
#include "engine/root/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "tests/support/SessionFixture.h"
#include "tests/support/TradeManagerTestBases.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>

namespace sessiontest {

// Gives 0 when there is no application data or no user, so a request body can be built without a
// login.
inline uint64_t standInUserID() {
  auto* data = JQAppData::shareInstance();
  auto user = data ? data->user() : nullptr;
  return user ? user->userID() : 0;
}

// The context of a list request: the page it asks for.
inline platform::Value firstPageContext() { return platform::Dictionary{{"page", 1}}; }

class HTradeManagerStandIn final : public tradetest::HTradeManagerTestBase {
 public:
  using HandlerProvider = JQEngineParts::HandlerProvider;
  explicit HTradeManagerStandIn(HandlerProvider provider) : provider_(std::move(provider)) {}

  void setSubAccount(std::shared_ptr<JQSubAccount> account) override {
    std::shared_ptr<JQBaseHandler> handler;
    // Runs before the lock is taken, so the provider's code never executes under mutex_. A null
    // account leaves the handler null, and send() then writes nothing until another account is
    // set.
    if (account && provider_) handler = provider_(account->simulation());
    std::lock_guard lock(mutex_);
    subAccount_ = std::move(account);
    handler_ = std::move(handler);
  }
  std::shared_ptr<JQSubAccount> subAccount() const override {
    std::lock_guard lock(mutex_);
    return subAccount_;
  }

  void requestAccountInfo() override { send(JQTradeCommandAccountInfo, false); }
  void switchUser() override { send(JQTradeCommandSwitchUser, false); }
  void requestOrders() override { send(JQTradeCommandOrders, true); }
  void requestTrades() override { send(JQTradeCommandTrades, true); }
  void requestTriggerOrders() override { send(JQTradeCommandTriggerOrders, true); }

 private:
  void send(uint16_t command, bool paged) {
    std::shared_ptr<JQBaseHandler> handler;
    {
      // Only the pointer copy is locked. The copy keeps the handler alive for the write below even
      // if setSubAccount() replaces it meanwhile.
      std::lock_guard lock(mutex_);
      handler = handler_;
    }
    if (!handler) return;
    // Read here and captured by value, so the body writer does not touch the application data
    // whenever it runs.
    const uint64_t userID = standInUserID();
    handler->writeCommand(
        command, true, paged ? firstPageContext() : platform::Value(),
        [userID, paged](util_byteios_net& w) {
          w.write_be(userID);
          // A paged body is the 64-bit user ID followed by a 32-bit 1; an unpaged one ends after
          // the ID.
          if (paged) w.write_be(uint32_t{1});
        },
        nullptr);
  }

  HandlerProvider provider_;
  mutable std::mutex mutex_;
  std::shared_ptr<JQSubAccount> subAccount_;
  std::shared_ptr<JQBaseHandler> handler_;
};

class UTradeManagerStandIn final : public tradetest::UTradeManagerTestBase {
 public:
  using HandlerProvider = std::function<std::shared_ptr<JQBaseHandler>()>;
  explicit UTradeManagerStandIn(HandlerProvider provider) : provider_(std::move(provider)) {}

  void switchUser() override { send(2511, false); }
  void requestBasicInfo() override { send(2512, false); }
  void requestCashInfo() override { send(2521, false); }
  void requestStatistics() override { send(2541, false); }
  void requestOrders() override { send(2533, true); }
  void requestTrades() override { send(2531, true); }
  void requestPositions() override { send(2523, true); }

 private:
  void send(uint16_t command, bool paged) {
    // Nothing is cached, so a handler the provider has since replaced is picked up at the next
    // request and no lock is needed here.
    auto handler = provider_ ? provider_() : nullptr;
    if (!handler) return;
    nlohmann::json body = {{"UserId", standInUserID()}};
    // nlohmann::json sorts its keys, so user 880001 gives {"Page":1,"UserId":880001} for a paged
    // request and {"UserId":880001} otherwise. The text is dumped before the write and owned by
    // the lambda, which therefore does not depend on this local object.
    if (paged) body["Page"] = 1;
    handler->writeCommand(
        command, true, paged ? firstPageContext() : platform::Value(),
        [text = body.dump()](util_byteios_net& w) { w.write(text.data(), static_cast<uint32_t>(text.size())); },
        nullptr);
  }

  HandlerProvider provider_;
};

class TradeManagerStandInMaker final : public JQEngineParts {
 public:
  std::shared_ptr<JQHTradeManangerInterface> makeHTradeManager(std::shared_ptr<JQAppData>, HandlerProvider provider,
                                                               std::weak_ptr<JQStockMananger>) override {
    return std::make_shared<HTradeManagerStandIn>(std::move(provider));
  }
  std::shared_ptr<JQUTradeManangerInterface> makeUTradeManager(std::shared_ptr<JQAppData>, USHandlerProvider provider,
                                                               std::weak_ptr<JQStockMananger>) override {
    return std::make_shared<UTradeManagerStandIn>(std::move(provider));
  }
};

// The engine's parts: these managers and no other part.
inline std::shared_ptr<JQEngineParts> tradeManagerStandIns() {
  auto parts = testengine::SessionParts::bare();
  parts->hkTradeManagers = true;
  parts->usTradeManager = true;
  parts->tradeManagers = std::make_shared<TradeManagerStandInMaker>();
  return parts;
}

}  // namespace sessiontest
