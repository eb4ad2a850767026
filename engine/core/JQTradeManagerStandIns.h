#pragma once

// Stand-ins for the trade engine's managers: they write each request the
// session's after-login sequence asks for, with a minimal body (token, user
// ID, first page), and decode nothing.

#include "engine/core/JQTradeManagerInterfaces.h"

#include <functional>
#include <memory>
#include <mutex>

class JQBaseHandler;

class JQHTradeManangerStandIn final : public JQHTradeManangerInterface {
 public:
  // Gives the handler for an account: the simulation handler (none in this
  // system) for a simulated account, else the trade handler.
  using HandlerProvider = std::function<std::shared_ptr<JQBaseHandler>(bool simulated)>;
  explicit JQHTradeManangerStandIn(HandlerProvider provider);

  void setSubAccount(std::shared_ptr<JQSubAccount> account) override;
  std::shared_ptr<JQSubAccount> subAccount() const override;

  void requestAccountInfo() override;
  void switchUser() override;
  void requestOrders() override;
  void requestTrades() override;
  void requestTriggerOrders() override;

 private:
  void send(uint16_t command, bool paged);

  HandlerProvider provider_;
  mutable std::mutex mutex_;
  std::shared_ptr<JQSubAccount> subAccount_;
  std::shared_ptr<JQBaseHandler> handler_;
};

class JQUTradeManangerStandIn final : public JQUTradeManangerInterface {
 public:
  using HandlerProvider = std::function<std::shared_ptr<JQBaseHandler>()>;
  explicit JQUTradeManangerStandIn(HandlerProvider provider);

  void switchUser() override;
  void requestBasicInfo() override;
  void requestCashInfo() override;
  void requestStatistics() override;
  void requestOrders() override;
  void requestTrades() override;
  void requestPositions() override;

 private:
  void send(uint16_t command, bool paged);

  HandlerProvider provider_;
};
