#pragma once

// The order models: JQOrder is the market-neutral base, JQHOrder a Hong Kong
// order or conditional (trigger) order, JQUOrder a US order. Built on the
// trade queue by the decoders, then read and changed on the main queue only.
//
// Money (price, oldPrice, triggerPrice) is five-zero fixed point; dates are
// Unix seconds, nullopt for none.

#include "engine/core/JQBaseModel.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

// JQOrderSide: an order's direction, as the US wire carries it (Hong Kong
// sends a sell flag instead).
enum JQOrderSide : int32_t { JQOrderSideBuy = 1, JQOrderSideSell = 2, JQOrderSideShortSell = 3 };

// JQHOrderType: the Hong Kong order types (a byte on the wire; a value the
// server sends beyond these is kept as it came).
enum class JQHOrderType : int32_t {
  Normal = 0,
  Auction = 1,
  Limit = 2,
  AuctionLimit = 3,
  SpecialLimit = 4,
  Conditional = 5,
};
// JQUOrderType: the US order types.
enum class JQUOrderType : int32_t {
  Market = 1,
  Normal = 2,
  Stop = 3,
  StopLimit = 4,
  MarketOnClose = 5,
  LimitOnClose = 6,
};
// Observers of a type read its number.
inline platform::Value toValue(const JQHOrderType& type) { return platform::Value(static_cast<int32_t>(type)); }
inline platform::Value toValue(const JQUOrderType& type) { return platform::Value(static_cast<int32_t>(type)); }
template <>
struct platform::detail::SetterValue<JQHOrderType> : std::true_type {};
template <>
struct platform::detail::SetterValue<JQUOrderType> : std::true_type {};

class JQOrder : public JQBaseModel {
 public:
  static constexpr const char* kDirectionLockKey = "directionLock";

  JQOrder();

  // The ticket's trading unit: the stock's unit, else the class default.
  static uint32_t defaultStockUnit() { return 1; }
  uint32_t stockUnit() const;

  JQFiveZero oldPrice() const { return oldPrice_; }
  void setOldPrice(JQFiveZero v) { setValue(oldPrice_, v, "oldPrice"); }
  int64_t oldQuantity() const { return oldQuantity_; }
  void setOldQuantity(int64_t v) { setValue(oldQuantity_, v, "oldQuantity"); }
  int64_t successQuantity() const { return successQuantity_; }
  void setSuccessQuantity(int64_t v) { setValue(successQuantity_, v, "successQuantity"); }
  // The order's ID as decimal text; empty for an order not yet placed.
  const std::string& orderID() const { return orderID_; }
  void setOrderID(std::string v) { setValue(orderID_, std::move(v), "orderID"); }
  // A JQOrderSide.
  int32_t side() const { return side_; }
  void setSide(int32_t v) { setValue(side_, v, "side"); }
  bool codeLock() const { return codeLock_; }
  void setCodeLock(bool v) { setValue(codeLock_, v, "codeLock"); }
  bool directionLock() const { return directionLock_; }
  void setDirectionLock(bool v) { setValue(directionLock_, v, kDirectionLockKey); }
  const std::string& lastError() const { return lastError_; }
  void setLastError(std::string v) { setValue(lastError_, std::move(v), "lastError"); }
  const std::optional<double>& createdDate() const { return createdDate_; }
  void setCreatedDate(std::optional<double> v) { setValue(createdDate_, v, "createdDate"); }
  const std::optional<double>& updatedDate() const { return updatedDate_; }
  void setUpdatedDate(std::optional<double> v) { setValue(updatedDate_, v, "updatedDate"); }

  bool isSell() const { return side_ == JQOrderSideSell || side_ == JQOrderSideShortSell; }
  virtual std::optional<std::string> directionString() const;
  virtual std::optional<std::string> typeText() const;
  virtual std::optional<std::string> statusText() const;
  virtual std::string oldPriceString() const;
  virtual bool editable() const { return false; }
  virtual bool cancelable() const { return false; }
  virtual bool removable() const { return false; }
  virtual JQFiveZero priceStep() const { return JQFiveZero(1); }
  // Whether the order goes out with a price of its own: an auction or a
  // market order carries none, whatever its price field holds.
  virtual bool carriesPrice() const { return true; }

  // Same class family and the same orderID text.
  bool isEqual(const JQBaseModel& other) const;
  // The integer value of orderID.
  std::size_t hash() const;
  // By createdDate; an order without a date counts as the oldest.
  int compareDateAsc(const JQOrder& other) const;
  int compareDateDesc(const JQOrder& other) const { return -compareDateAsc(other); }
  virtual int compareStatus(const JQOrder& other) const;

  std::string description() const;

  std::optional<platform::Value> valueForKey(std::string_view key) const override;

 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQOrder>(); }
  void copyValuesInto(JQBaseModel& target) const override;
  virtual uint32_t classDefaultStockUnit() const { return defaultStockUnit(); }

 private:
  JQFiveZero oldPrice_;
  int64_t oldQuantity_ = 0;
  int64_t successQuantity_ = 0;
  std::string orderID_;
  int32_t side_ = 1;
  bool codeLock_ = false;
  bool directionLock_ = false;
  std::string lastError_;
  std::optional<double> createdDate_;
  std::optional<double> updatedDate_;
};

// A Hong Kong order or trigger order.
class JQHOrder : public JQOrder {
 public:
  // The observed keys of a conditional order.
  static constexpr const char* kOrderTypeKey = "orderType";
  static constexpr const char* kTriggerTypeKey = "triggerType";
  static constexpr const char* kTriggerPriceKey = "triggerPrice";
  static constexpr const char* kTriggerExpiredKey = "triggerExpired";
  static constexpr const char* kTriggerStateKey = "triggerState";

  JQHOrder();

  static uint32_t defaultStockUnit() { return 100; }
  // The Hong Kong price step at `price` from the stock's spread table (its
  // bands in whole thousandths); a stock with spread key 0 is given key 1.
  // The tables are those of the stock's model source, or `spreads`
  // (nullptr: none).
  static JQFiveZero priceStepForStock(const std::shared_ptr<JQStock>& stock, JQFiveZero price, bool increase);
  static JQFiveZero priceStepForStock(const std::shared_ptr<JQStock>& stock, JQFiveZero price, bool increase,
                                      const nlohmann::json* spreads);
  // The same at a quote price (the charts step their axes by it).
  static JQFiveZero priceStepForStock(const std::shared_ptr<JQStock>& stock, JQThousandths price, bool increase) {
    return priceStepForStock(stock, JQFiveZero::fromThousandths(price), increase);
  }

  bool enabled() const { return enabled_; }
  void setEnabled(bool v) { setValue(enabled_, v, "enabled"); }
  uint32_t makeSerialNumber() const { return makeSerialNumber_; }
  void setMakeSerialNumber(uint32_t v) { setValue(makeSerialNumber_, v, "makeSerialNumber"); }
  uint32_t cancelSerialNumber() const { return cancelSerialNumber_; }
  void setCancelSerialNumber(uint32_t v) { setValue(cancelSerialNumber_, v, "cancelSerialNumber"); }
  // JQHOrderStatus: 0 waiting, 1 filled (partly or fully), 2 cancelled,
  // 3 deleted, 4 failed, 5 waiting for the open.
  int status() const { return status_; }
  void setStatus(int v) { setValue(status_, v, "status"); }
  bool triggerOrder() const { return triggerOrder_; }
  // YES also makes the order type 5; NO leaves the type alone.
  void setTriggerOrder(bool v);
  int32_t triggerType() const { return triggerType_; }
  void setTriggerType(int32_t v) { setValue(triggerType_, v, kTriggerTypeKey); }
  JQFiveZero triggerPrice() const { return triggerPrice_; }
  void setTriggerPrice(JQFiveZero v) { setValue(triggerPrice_, v, kTriggerPriceKey); }
  const std::optional<double>& triggerExpired() const { return triggerExpired_; }
  void setTriggerExpired(std::optional<double> v) { setValue(triggerExpired_, v, kTriggerExpiredKey); }
  const std::optional<double>& triggerDate() const { return triggerDate_; }
  void setTriggerDate(std::optional<double> v) { setValue(triggerDate_, v, "triggerDate"); }
  // JQTriggerState: 0 waiting, 1 fired, 2 failed, 3 expired, 4 deleted.
  int32_t triggerState() const { return triggerState_; }
  void setTriggerState(int32_t v) { setValue(triggerState_, v, kTriggerStateKey); }
  uint64_t triggerOrderID() const { return triggerOrderID_; }
  void setTriggerOrderID(uint64_t v) { setValue(triggerOrderID_, v, "triggerOrderID"); }
  // Conditional and only conditional is a trigger order.
  JQHOrderType orderType() const { return orderType_; }
  void setOrderType(JQHOrderType v);

  // "MM/dd前到达" in Hong Kong time; nullopt without an expiry.
  std::optional<std::string> triggerDesc() const;
  std::string triggerPriceString() const;

  // "竞价" for an auction order, which has no price; else the base text.
  std::string priceString() const override;
  std::optional<std::string> directionString() const override;
  std::optional<std::string> typeText() const override;
  std::optional<std::string> statusText() const override;
  bool editable() const override;
  bool cancelable() const override;
  bool removable() const override;
  JQFiveZero priceStep() const override;
  bool carriesPrice() const override { return orderType_ != JQHOrderType::Auction; }
  int compareStatus(const JQOrder& other) const override;

  std::optional<platform::Value> valueForKey(std::string_view key) const override;

 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQHOrder>(); }
  void copyValuesInto(JQBaseModel& target) const override;
  uint32_t classDefaultStockUnit() const override { return defaultStockUnit(); }

 private:
  bool enabled_ = false;
  uint32_t makeSerialNumber_ = 0;
  uint32_t cancelSerialNumber_ = 0;
  int status_ = 0;
  bool triggerOrder_ = false;
  int32_t triggerType_ = 0;
  JQFiveZero triggerPrice_;
  std::optional<double> triggerExpired_;
  std::optional<double> triggerDate_;
  int32_t triggerState_ = 0;
  uint64_t triggerOrderID_ = 0;
  JQHOrderType orderType_ = JQHOrderType::Normal;
};

// A US order, built from the JSON of the US trade commands.
class JQUOrder : public JQOrder {
 public:
  static constexpr const char* kTypeKey = "type";

  JQUOrder();

  static uint32_t defaultStockUnit() { return 1; }

  JQUOrderType type() const { return type_; }
  void setType(JQUOrderType v) { setValue(type_, v, kTypeKey); }
  // JQUOrderStatus: 1 submitting, 2 working, 3 cancelled, 4 failed.
  int32_t status() const { return status_; }
  void setStatus(int32_t v) { setValue(status_, v, "status"); }

  std::string priceString() const override;
  std::string oldPriceString() const override;
  std::optional<std::string> typeText() const override;
  std::optional<std::string> statusText() const override;
  bool editable() const override;
  bool cancelable() const override;
  bool carriesPrice() const override { return type_ != JQUOrderType::Market; }

  std::optional<platform::Value> valueForKey(std::string_view key) const override;

 protected:
  std::shared_ptr<JQBaseModel> makeEmpty() const override { return std::make_shared<JQUOrder>(); }
  void copyValuesInto(JQBaseModel& target) const override;
  uint32_t classDefaultStockUnit() const override { return defaultStockUnit(); }
  // After the base keys: "Side", "OrderId", "OrderType", "OrderStatus",
  // "Price", "OrderQty", "CumQty", "LastError", "CreateTime", "UpdateTime".
  // A key of the wrong type is skipped.
  void readDictionary(const nlohmann::json& dictionary) override;

 private:
  JQUOrderType type_ = JQUOrderType::Normal;
  int32_t status_ = 0;
};
