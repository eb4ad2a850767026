#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/chart/JQChartCodingProtocol.h"

class JQIndicatorItem;

// What an item's values are worth.
enum JQChartDataItemType : int {
  JQChartDataItemTypeNormal = 0,     // from the server, fetched or pushed
  JQChartDataItemTypeSuspended = 1,  // trading was suspended
  JQChartDataItemTypeNoReal = 2,     // no trade: the price is carried over
  JQChartDataItemTypeFuture = 3,     // after the server time: no values
};

// The state of a pushed item.
enum JQSubscribedChartItemType : int {
  JQSubscribedChartItemTypeFinished = 1,
  JQSubscribedChartItemTypeNow = 2,
  JQSubscribedChartItemTypeSuspended = 3,
};

std::string chartDataItemTypeName(int itemType);
std::string subscribedChartItemTypeName(int timeType);

// Indicator type → the value computed for one item.
using JQIndicatorItemMap = std::map<unsigned, std::shared_ptr<JQIndicatorItem>>;

// One point of a chart: the placeholder of an empty slot, a point of the
// coarse snapshot, and the base of the minute and K-line items.
class JQSnapshotItem : public JQChartCodingProtocol {
 public:
  JQSnapshotItem() = default;
  ~JQSnapshotItem() override = default;

  int itemType() const { return itemType_; }
  void setItemType(int v) { itemType_ = v; }
  uint32_t time() const { return time_; }
  void setTime(uint32_t v) { time_ = v; }
  // The close, for K-line bars; thousandths of the currency unit.
  uint32_t price() const { return price_; }
  void setPrice(uint32_t v) { price_ = v; }
  JQIndicatorItemMap& dicIndicatorItems() { return dicIndicatorItems_; }
  const JQIndicatorItemMap& dicIndicatorItems() const { return dicIndicatorItems_; }

  bool hasRealData() const {
    return itemType_ != JQChartDataItemTypeNoReal && itemType_ != JQChartDataItemTypeFuture;
  }
  bool priceValid() const { return itemType_ != JQChartDataItemTypeFuture; }
  bool priceValidForChartCoordinate() const { return priceValid() && price_ != 0; }

  // A plain JQSnapshotItem with this item's type, time and price and no
  // indicator values, whatever the receiver's class.
  std::shared_ptr<JQSnapshotItem> copy() const;

  virtual const char* className() const { return "JQSnapshotItem"; }
  virtual std::string description() const;

  // Chart coder: u8 itemType, u32 time, u32 price (9 bytes).
  bool encodeWithChartCoder(ChartCodingWriter& coder) const override;
  size_t sizeForChartCoding() const override { return classSizeForChartCoding(); }
  static size_t classSizeForChartCoding() { return 9; }
  static std::shared_ptr<JQSnapshotItem> initWithChartCoder(ChartCodingReader& coder);

  // Keyed archive: "type", "time", "price", and "$class" naming the class.
  virtual void encodeWithCoder(nlohmann::json& coder) const;
  static std::shared_ptr<JQSnapshotItem> initWithCoder(const nlohmann::json& coder);
  // The archived item as the class its archive names (snapshot, minute,
  // K-line or subscribed item); nullptr for anything else.
  static std::shared_ptr<JQSnapshotItem> itemWithCoder(const nlohmann::json& coder);

 protected:
  void encodeSnapshotFields(ChartCodingWriter& coder) const;
  void decodeSnapshotFields(ChartCodingReader& coder);
  void decodeSnapshotKeys(const nlohmann::json& coder);

  std::string descriptionHead() const;

 private:
  int itemType_ = JQChartDataItemTypeNormal;
  uint32_t time_ = 0;
  uint32_t price_ = 0;
  JQIndicatorItemMap dicIndicatorItems_;
};
