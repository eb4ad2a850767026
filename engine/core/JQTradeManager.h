#pragma once

// What every trade manager offers the screens, whatever the market: an order
// ticket places, changes and cancels through one interface, and the history
// screens ask for their days and pages through it. Every answer comes as a
// notification on the main queue.

#include "platform/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class JQOrder;

// The actions of orderSetting (a u8 in the Hong Kong request). The US
// manager knows only the cancel; another value is refused with a log line.
enum JQOrderSettingAction : int32_t {
  JQOrderSettingActionCancel = 0,
  JQOrderSettingActionDisable = 1,
  JQOrderSettingActionEnable = 2,
  JQOrderSettingActionDelete = 3,
};

// Why an order is not sent while the trade session is not logged in.
inline constexpr const char* kJQNotConnectedRefusal = "交易服务器未连接，委托未发送，请稍后再试";

class JQTradeManager {
 public:
  virtual ~JQTradeManager() = default;

  // Main queue. Places the order, or changes it when it has an order ID.
  virtual void orderMake(const std::shared_ptr<JQOrder>& order) = 0;
  // Main queue. Why the order cannot go out on this manager's wire as it
  // stands (a value its fields cannot carry, or none where one is needed), as
  // a text for the user; nothing when it can. orderMake sends no such order.
  virtual std::optional<std::string> orderRefusal(const JQOrder& /*order*/) const { return std::nullopt; }
  // Main queue. A null order means every order.
  virtual void orderSetting(const std::shared_ptr<JQOrder>& order, JQOrderSettingAction actionType) = 0;
  // The days of a year that have history; a null context is none.
  virtual void requestHistoryDatesInYear(uint16_t year, platform::Value context) = 0;
  // One page of history: type 0 orders, any other executions; the dates are
  // Unix seconds.
  virtual void historyType(int32_t type, double fromDate, double toDate, int32_t page, platform::Value context) = 0;
};
