#pragma once

// What the trade session calls of the Hong Kong and US trade managers. The
// trade engine supplies the real managers; until then the stand-ins of
// JQTradeManagerStandIns.h write the requests with minimal bodies so the
// session's after-login sequence is complete. Every decoder runs on the
// trade queue; the defaults only log that nobody decoded the reply.

#include "engine/core/jw_packer.h"
#include "platform/Value.h"

#include <memory>
#include <string_view>

class JQSubAccount;
class JQOrder;

class JQHTradeManangerInterface {
 public:
  virtual ~JQHTradeManangerInterface() = default;

  // The account traded for; chooses the handler the requests go to.
  virtual void setSubAccount(std::shared_ptr<JQSubAccount> account) = 0;
  virtual std::shared_ptr<JQSubAccount> subAccount() const = 0;

  // One request each; nothing is sent without a handler.
  virtual void requestAccountInfo() = 0;
  virtual void switchUser() = 0;
  virtual void requestOrders() = 0;
  virtual void requestTrades() = 0;
  virtual void requestTriggerOrders() = 0;

  // The screens' order actions (action 0 cancel, 1 disable, 2 enable,
  // 3 delete; a null order means all) and history (type 0 orders, else
  // executions; dates in Unix seconds). Main queue; answers come as
  // notifications.
  virtual void orderMake(const std::shared_ptr<JQOrder>&) { unhandled("orderMake"); }
  virtual void orderSetting(const std::shared_ptr<JQOrder>&, int32_t) { unhandled("orderSetting"); }
  virtual void requestHistoryDatesInYear(uint16_t, platform::Value) { unhandled("requestHistoryDatesInYear"); }
  virtual void historyType(int32_t, double, double, int32_t, platform::Value) { unhandled("historyType"); }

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

class JQUTradeManangerInterface {
 public:
  virtual ~JQUTradeManangerInterface() = default;

  virtual void switchUser() = 0;
  virtual void requestBasicInfo() = 0;
  virtual void requestCashInfo() = 0;
  virtual void requestStatistics() = 0;
  virtual void requestOrders() = 0;
  virtual void requestTrades() = 0;
  virtual void requestPositions() = 0;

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

  // The order actions and history of the trade screens; the answers come as
  // notifications. Dates are Unix seconds; a null context is none.
  virtual void orderMake(const std::shared_ptr<JQOrder>&) { unhandled("orderMake"); }
  virtual void orderSetting(const std::shared_ptr<JQOrder>&, int /*actionType*/) { unhandled("orderSetting"); }
  virtual void requestHistoryDatesInYear(uint16_t /*year*/, platform::Value /*context*/) {
    unhandled("requestHistoryDatesInYear");
  }
  virtual void historyType(int /*type*/, double /*fromDate*/, double /*toDate*/, int /*page*/,
                           platform::Value /*context*/) {
    unhandled("historyType");
  }

 protected:
  virtual void unhandled(std::string_view decoder);
};
