#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/chart/JQSnapshotItem.h"

// One bar of a K-line chart; the close is the snapshot item's price.
class JQKLineItem : public JQSnapshotItem {
 public:
  uint32_t openPrice() const { return openPrice_; }
  void setOpenPrice(uint32_t v) { openPrice_ = v; }
  uint32_t highestPrice() const { return highestPrice_; }
  void setHighestPrice(uint32_t v) { highestPrice_ = v; }
  uint32_t lowestPrice() const { return lowestPrice_; }
  void setLowestPrice(uint32_t v) { lowestPrice_ = v; }
  uint64_t volume() const { return volume_; }
  void setVolume(uint64_t v) { volume_ = v; }
  uint64_t turnover() const { return turnover_; }
  void setTurnover(uint64_t v) { turnover_ = v; }

  // An independent copy of the receiver's own class with only the keys the
  // keyed archive carries (no timeType or indicator items).
  std::shared_ptr<JQKLineItem> sameNewItem() const;

  const char* className() const override { return "JQKLineItem"; }
  std::string description() const override;

  // Chart coder: the snapshot fields, u32 open, highest, lowest, u64
  // volume, turnover (37 bytes).
  bool encodeWithChartCoder(ChartCodingWriter& coder) const override;
  size_t sizeForChartCoding() const override { return classSizeForChartCoding(); }
  static size_t classSizeForChartCoding() { return 37; }
  static std::shared_ptr<JQKLineItem> initWithChartCoder(ChartCodingReader& coder);

  // Keyed archive: the base keys, "openPrice", "highestPrice",
  // "lowestPrice", "volume", "turnover".
  void encodeWithCoder(nlohmann::json& coder) const override;
  static std::shared_ptr<JQKLineItem> initWithCoder(const nlohmann::json& coder);

 protected:
  virtual std::shared_ptr<JQKLineItem> newEmptyItem() const { return std::make_shared<JQKLineItem>(); }
  void decodeKLineKeys(const nlohmann::json& coder);

 private:
  uint32_t openPrice_ = 0;
  uint32_t highestPrice_ = 0;
  uint32_t lowestPrice_ = 0;
  uint64_t volume_ = 0;
  uint64_t turnover_ = 0;
};
