#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/chart/JQSnapshotItem.h"

// One minute of a minute chart.
class JQMinuteItem : public JQSnapshotItem {
 public:
  // Average price up to and including this minute.
  uint32_t average() const { return average_; }
  void setAverage(uint32_t v) { average_ = v; }
  uint64_t volume() const { return volume_; }
  void setVolume(uint64_t v) { volume_ = v; }
  uint64_t turnover() const { return turnover_; }
  void setTurnover(uint64_t v) { turnover_ = v; }
  // The parts of volume and turnover that count for the average price.
  uint64_t validVolume() const { return validVolume_; }
  void setValidVolume(uint64_t v) { validVolume_ = v; }
  uint64_t validTurnover() const { return validTurnover_; }
  void setValidTurnover(uint64_t v) { validTurnover_ = v; }

  // An independent copy of the receiver's own class with only the keys the
  // keyed archive carries (no validVolume, validTurnover, timeType or
  // indicator items).
  std::shared_ptr<JQMinuteItem> sameNewItem() const;

  const char* className() const override { return "JQMinuteItem"; }
  std::string description() const override;

  // Chart coder: the snapshot fields, u64 volume, turnover, validVolume,
  // validTurnover, u32 average (45 bytes).
  bool encodeWithChartCoder(ChartCodingWriter& coder) const override;
  size_t sizeForChartCoding() const override { return classSizeForChartCoding(); }
  static size_t classSizeForChartCoding() { return 45; }
  static std::shared_ptr<JQMinuteItem> initWithChartCoder(ChartCodingReader& coder);

  // Keyed archive: the base keys, "volume", "turnover", "average".
  void encodeWithCoder(nlohmann::json& coder) const override;
  static std::shared_ptr<JQMinuteItem> initWithCoder(const nlohmann::json& coder);

 protected:
  virtual std::shared_ptr<JQMinuteItem> newEmptyItem() const { return std::make_shared<JQMinuteItem>(); }
  void decodeMinuteKeys(const nlohmann::json& coder);

 private:
  uint32_t average_ = 0;
  uint64_t volume_ = 0;
  uint64_t turnover_ = 0;
  uint64_t validVolume_ = 0;
  uint64_t validTurnover_ = 0;
};
