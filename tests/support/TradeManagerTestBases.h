/*
 * Gives tests two trade managers to derive from, one for each product interface, in which every
 * stub drops its arguments and passes its own name to a protected virtual hook. A test class
 * overrides the operations it is about, and the hook too if it wants to see which others were
 * called. Neither base holds state or calls one stub from another, so a request such as making an
 * order never leads to its decode step unless the test calls that itself. The bases share no code:
 * an operation added to one interface needs its stub in the matching base, or the classes derived
 * from it stay abstract and do not compile.
 */
#pragma once

// Trade managers for tests that give only some of the operations: each one
// a test does not give reports its name to `unhandled` (which does nothing
// unless the test records it). The product's interfaces keep every
// operation pure.

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/core/JQTradeManagerInterfaces.h"

namespace tradetest {

// Each stub is marked override, so a changed signature in the interface stops the build here. The
// reported names are plain literals that the compiler does not compare with the method, so
// renaming an operation means changing both.
class HTradeManagerTestBase : public JQHTradeManangerInterface {
 public:
  void orderMake(const std::shared_ptr<JQOrder>&) override { unhandled("orderMake"); }
  void orderSetting(const std::shared_ptr<JQOrder>&, JQOrderSettingAction) override { unhandled("orderSetting"); }
  void requestHistoryDatesInYear(uint16_t, platform::Value) override { unhandled("requestHistoryDatesInYear"); }
  void historyType(int32_t, double, double, int32_t, platform::Value) override { unhandled("historyType"); }
  // No decode stub touches its packer, so whatever the caller had not yet read from it is still
  // unread afterwards.
  void switchUserDecode(jw_packer&) override { unhandled("switchUserDecode"); }
  void accountInfoRequestDecode(jw_packer&) override { unhandled("accountInfoRequestDecode"); }
  void accountInfoPushDecode(jw_packer&) override { unhandled("accountInfoPushDecode"); }
  void tradesRequestDecode(jw_packer&, const platform::Value&) override { unhandled("tradesRequestDecode"); }
  void tradesPushDecode(jw_packer&) override { unhandled("tradesPushDecode"); }
  void ordersRequestDecode(jw_packer&, const platform::Value&) override { unhandled("ordersRequestDecode"); }
  void orderPushDecode(jw_packer&) override { unhandled("orderPushDecode"); }
  void orderMakeDecode(jw_packer&) override { unhandled("orderMakeDecode"); }
  // Takes the request's value besides the packer, while the other base's orderEditDecode takes the
  // packer alone, so an override cannot be copied from one base to the other unchanged.
  void orderEditDecode(jw_packer&, const platform::Value&) override { unhandled("orderEditDecode"); }
  void orderSettingDecode(jw_packer&, const platform::Value&) override { unhandled("orderSettingDecode"); }
  void triggerOrdersRequestDecode(jw_packer&, const platform::Value&) override {
    unhandled("triggerOrdersRequestDecode");
  }
  void triggerOrderPushDecode(jw_packer&) override { unhandled("triggerOrderPushDecode"); }
  void historyDatesRequestDecode(jw_packer&, const platform::Value&) override {
    unhandled("historyDatesRequestDecode");
  }
  void historyRequestDecode(jw_packer&, const platform::Value&) override { unhandled("historyRequestDecode"); }

 protected:
  // The stubs pass string literals, which live as long as the program, so an override that records
  // the names may keep the views without copying the text.
  virtual void unhandled(std::string_view) {}
};

// Follows the same scheme over a different set of operations: positions, cash and statistics
// appear here and trigger orders do not. Code that records names from both bases has to tell the
// managers apart itself, since shared operations such as orderMake report the same text.
class UTradeManagerTestBase : public JQUTradeManangerInterface {
 public:
  void orderMake(const std::shared_ptr<JQOrder>&) override { unhandled("orderMake"); }
  void orderSetting(const std::shared_ptr<JQOrder>&, JQOrderSettingAction) override { unhandled("orderSetting"); }
  void requestHistoryDatesInYear(uint16_t, platform::Value) override { unhandled("requestHistoryDatesInYear"); }
  void historyType(int32_t, double, double, int32_t, platform::Value) override { unhandled("historyType"); }
  void switchUserDecode(jw_packer&) override { unhandled("switchUserDecode"); }
  void basicInfoRequestDecode(jw_packer&) override { unhandled("basicInfoRequestDecode"); }
  void basicInfoPushDecode(jw_packer&) override { unhandled("basicInfoPushDecode"); }
  void cashInfoRequestDecode(jw_packer&) override { unhandled("cashInfoRequestDecode"); }
  void cashInfoPushDecode(jw_packer&) override { unhandled("cashInfoPushDecode"); }
  void positionsRequestDecode(jw_packer&, const platform::Value&) override { unhandled("positionsRequestDecode"); }
  void positionPushDecode(jw_packer&) override { unhandled("positionPushDecode"); }
  void tradesRequestDecode(jw_packer&, const platform::Value&) override { unhandled("tradesRequestDecode"); }
  void tradesPushDecode(jw_packer&) override { unhandled("tradesPushDecode"); }
  void ordersRequestDecode(jw_packer&, const platform::Value&) override { unhandled("ordersRequestDecode"); }
  void ordersPushDecode(jw_packer&) override { unhandled("ordersPushDecode"); }
  void orderMakeDecode(jw_packer&) override { unhandled("orderMakeDecode"); }
  void orderSettingDecode(jw_packer&) override { unhandled("orderSettingDecode"); }
  void orderEditDecode(jw_packer&) override { unhandled("orderEditDecode"); }
  void statisticsRequestDecode(jw_packer&) override { unhandled("statisticsRequestDecode"); }
  void statisticsPushDecode(jw_packer&) override { unhandled("statisticsPushDecode"); }
  void historyDatesRequestDecode(jw_packer&, const platform::Value&) override {
    unhandled("historyDatesRequestDecode");
  }
  void historyRequestDecode(jw_packer&, const platform::Value&) override { unhandled("historyRequestDecode"); }

 protected:
  virtual void unhandled(std::string_view) {}
};

}  // namespace tradetest
