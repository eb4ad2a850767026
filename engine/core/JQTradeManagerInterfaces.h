#pragma once

// What the trade session calls of the Hong Kong and US trade managers, on
// top of the screens' JQTradeManager. The trade engine supplies the managers
// (engine/trade/JQEngineAssembly.h); without it the service has none and
// sends no manager's request. Every decoder runs on the trade queue; the
// defaults only log that nobody decoded the reply.

#include "engine/core/JQTradeManager.h"
#include "engine/wire/jw_packer.h"
#include "platform/Value.h"

#include <memory>
#include <string_view>

class JQSubAccount;
class JQOrder;

// The Hong Kong trade commands; the simulated account's travel with 10000
// added (switch user excepted). A u16 on the wire: another number from the
// server is logged as not handled.
enum JQTradeCommand : uint16_t {
  JQTradeCommandSwitchUser = 2011,
  JQTradeCommandAccountInfo = 2021,
  JQTradeCommandAccountInfoPush = 2022,
  JQTradeCommandTrades = 2101,
  JQTradeCommandTradesPush = 2102,
  JQTradeCommandOrders = 2201,
  JQTradeCommandOrderPush = 2202,
  JQTradeCommandOrderMake = 2211,
  JQTradeCommandOrderEdit = 2212,
  JQTradeCommandOrderSetting = 2213,
  JQTradeCommandTriggerOrders = 2231,
  JQTradeCommandTriggerOrderPush = 2232,
  JQTradeCommandTriggerOrderMake = 2241,
  JQTradeCommandTriggerOrderEdit = 2242,
  JQTradeCommandTriggerOrderSetting = 2243,
  JQTradeCommandHistoryDates = 4023,
  JQTradeCommandOrderHistory = 4024,
  JQTradeCommandTradeHistory = 4025,
};
inline constexpr uint16_t kJQSimulatedCommandOffset = 10000;

class JQHTradeManangerInterface : public JQTradeManager {
 public:
  // The account traded for; chooses the handler the requests go to.
  virtual void setSubAccount(std::shared_ptr<JQSubAccount> account) = 0;
  virtual std::shared_ptr<JQSubAccount> subAccount() const = 0;

  // One request each; nothing is sent without a handler.
  virtual void requestAccountInfo() = 0;
  virtual void switchUser() = 0;
  virtual void requestOrders() = 0;
  virtual void requestTrades() = 0;
  virtual void requestTriggerOrders() = 0;

  // Without the trade engine, the screens' operations are only logged.
  void orderMake(const std::shared_ptr<JQOrder>&) override { unhandled("orderMake"); }
  void orderSetting(const std::shared_ptr<JQOrder>&, JQOrderSettingAction) override { unhandled("orderSetting"); }
  void requestHistoryDatesInYear(uint16_t, platform::Value) override { unhandled("requestHistoryDatesInYear"); }
  void historyType(int32_t, double, double, int32_t, platform::Value) override { unhandled("historyType"); }

  virtual void switchUserDecode(jw_packer&) { unhandled("switchUserDecode"); }
  virtual void accountInfoRequestDecode(jw_packer&) { unhandled("accountInfoRequestDecode"); }
  virtual void accountInfoPushDecode(jw_packer&) { unhandled("accountInfoPushDecode"); }
  virtual void tradesRequestDecode(jw_packer&, const platform::Value&) { unhandled("tradesRequestDecode"); }
  virtual void tradesPushDecode(jw_packer&) { unhandled("tradesPushDecode"); }
  virtual void ordersRequestDecode(jw_packer&, const platform::Value&) { unhandled("ordersRequestDecode"); }
  virtual void orderPushDecode(jw_packer&) { unhandled("orderPushDecode"); }
  virtual void orderMakeDecode(jw_packer&) { unhandled("orderMakeDecode"); }
  virtual void orderEditDecode(jw_packer&, const platform::Value&) { unhandled("orderEditDecode"); }
  virtual void orderSettingDecode(jw_packer&, const platform::Value&) { unhandled("orderSettingDecode"); }
  virtual void triggerOrdersRequestDecode(jw_packer&, const platform::Value&) {
    unhandled("triggerOrdersRequestDecode");
  }
  virtual void triggerOrderPushDecode(jw_packer&) { unhandled("triggerOrderPushDecode"); }
  virtual void historyDatesRequestDecode(jw_packer&, const platform::Value&) {
    unhandled("historyDatesRequestDecode");
  }
  virtual void historyRequestDecode(jw_packer&, const platform::Value&) { unhandled("historyRequestDecode"); }

 protected:
  virtual void unhandled(std::string_view decoder);
};

class JQUTradeManangerInterface : public JQTradeManager {
 public:
  virtual void switchUser() = 0;
  virtual void requestBasicInfo() = 0;
  virtual void requestCashInfo() = 0;
  virtual void requestStatistics() = 0;
  virtual void requestOrders() = 0;
  virtual void requestTrades() = 0;
  virtual void requestPositions() = 0;

  void orderMake(const std::shared_ptr<JQOrder>&) override { unhandled("orderMake"); }
  void orderSetting(const std::shared_ptr<JQOrder>&, JQOrderSettingAction) override { unhandled("orderSetting"); }
  void requestHistoryDatesInYear(uint16_t, platform::Value) override { unhandled("requestHistoryDatesInYear"); }
  void historyType(int32_t, double, double, int32_t, platform::Value) override { unhandled("historyType"); }

  virtual void switchUserDecode(jw_packer&) { unhandled("switchUserDecode"); }
  virtual void basicInfoRequestDecode(jw_packer&) { unhandled("basicInfoRequestDecode"); }
  virtual void basicInfoPushDecode(jw_packer&) { unhandled("basicInfoPushDecode"); }
  virtual void cashInfoRequestDecode(jw_packer&) { unhandled("cashInfoRequestDecode"); }
  virtual void cashInfoPushDecode(jw_packer&) { unhandled("cashInfoPushDecode"); }
  virtual void positionsRequestDecode(jw_packer&, const platform::Value&) { unhandled("positionsRequestDecode"); }
  virtual void positionPushDecode(jw_packer&) { unhandled("positionPushDecode"); }
  virtual void tradesRequestDecode(jw_packer&, const platform::Value&) { unhandled("tradesRequestDecode"); }
  virtual void tradesPushDecode(jw_packer&) { unhandled("tradesPushDecode"); }
  virtual void ordersRequestDecode(jw_packer&, const platform::Value&) { unhandled("ordersRequestDecode"); }
  virtual void ordersPushDecode(jw_packer&) { unhandled("ordersPushDecode"); }
  virtual void orderMakeDecode(jw_packer&) { unhandled("orderMakeDecode"); }
  virtual void orderSettingDecode(jw_packer&) { unhandled("orderSettingDecode"); }
  virtual void orderEditDecode(jw_packer&) { unhandled("orderEditDecode"); }
  virtual void statisticsRequestDecode(jw_packer&) { unhandled("statisticsRequestDecode"); }
  virtual void statisticsPushDecode(jw_packer&) { unhandled("statisticsPushDecode"); }
  virtual void historyDatesRequestDecode(jw_packer&, const platform::Value&) {
    unhandled("historyDatesRequestDecode");
  }
  virtual void historyRequestDecode(jw_packer&, const platform::Value&) { unhandled("historyRequestDecode"); }

 protected:
  virtual void unhandled(std::string_view decoder);
};
