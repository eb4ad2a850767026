#pragma once

// What the trade session calls of the Hong Kong and US trade managers, on
// top of the screens' JQTradeManager. The trade engine supplies the managers
// (engine/root/JQTradeService.h); without them the service has none and
// sends no manager's request. Every decoder runs on the trade queue. Every
// operation is pure: a manager that forgets one does not compile, rather than
// logging "not decoded" for an order it never sent.

#include "engine/core/JQTradeManager.h"
#include "engine/wire/jw_packer.h"
#include "platform/Value.h"

#include <memory>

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

  // The replies and pushes, on the trade queue.
  virtual void switchUserDecode(jw_packer&) = 0;
  virtual void accountInfoRequestDecode(jw_packer&) = 0;
  virtual void accountInfoPushDecode(jw_packer&) = 0;
  virtual void tradesRequestDecode(jw_packer&, const platform::Value&) = 0;
  virtual void tradesPushDecode(jw_packer&) = 0;
  virtual void ordersRequestDecode(jw_packer&, const platform::Value&) = 0;
  virtual void orderPushDecode(jw_packer&) = 0;
  virtual void orderMakeDecode(jw_packer&) = 0;
  virtual void orderEditDecode(jw_packer&, const platform::Value&) = 0;
  virtual void orderSettingDecode(jw_packer&, const platform::Value&) = 0;
  virtual void triggerOrdersRequestDecode(jw_packer&, const platform::Value&) = 0;
  virtual void triggerOrderPushDecode(jw_packer&) = 0;
  virtual void historyDatesRequestDecode(jw_packer&, const platform::Value&) = 0;
  virtual void historyRequestDecode(jw_packer&, const platform::Value&) = 0;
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

  // The replies and pushes, on the trade queue.
  virtual void switchUserDecode(jw_packer&) = 0;
  virtual void basicInfoRequestDecode(jw_packer&) = 0;
  virtual void basicInfoPushDecode(jw_packer&) = 0;
  virtual void cashInfoRequestDecode(jw_packer&) = 0;
  virtual void cashInfoPushDecode(jw_packer&) = 0;
  virtual void positionsRequestDecode(jw_packer&, const platform::Value&) = 0;
  virtual void positionPushDecode(jw_packer&) = 0;
  virtual void tradesRequestDecode(jw_packer&, const platform::Value&) = 0;
  virtual void tradesPushDecode(jw_packer&) = 0;
  virtual void ordersRequestDecode(jw_packer&, const platform::Value&) = 0;
  virtual void ordersPushDecode(jw_packer&) = 0;
  virtual void orderMakeDecode(jw_packer&) = 0;
  virtual void orderSettingDecode(jw_packer&) = 0;
  virtual void orderEditDecode(jw_packer&) = 0;
  virtual void statisticsRequestDecode(jw_packer&) = 0;
  virtual void statisticsPushDecode(jw_packer&) = 0;
  virtual void historyDatesRequestDecode(jw_packer&, const platform::Value&) = 0;
  virtual void historyRequestDecode(jw_packer&, const platform::Value&) = 0;
};
