#pragma once

#include "engine/chart/JQChartCodingProtocol.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One entry of a chart data's flat item index: the item's time and where
// it sits (section index, offset in that section).
class JQChartDataSectionIndex : public JQChartCodingProtocol {
 public:
  JQChartDataSectionIndex() = default;
  JQChartDataSectionIndex(uint32_t time, int32_t sectionIndex, int32_t sectionOffset)
      : time_(time), sectionIndex_(sectionIndex), sectionOffset_(sectionOffset) {}

  uint32_t time() const { return time_; }
  void setTime(uint32_t v) { time_ = v; }
  int32_t sectionIndex() const { return sectionIndex_; }
  void setSectionIndex(int32_t v) { sectionIndex_ = v; }
  int32_t sectionOffset() const { return sectionOffset_; }
  void setSectionOffset(int32_t v) { sectionOffset_ = v; }

  std::string description() const;

  // Chart coder: u32 time, i32 sectionIndex, i32 sectionOffset (12 bytes).
  bool encodeWithChartCoder(ChartCodingWriter& coder) const override;
  size_t sizeForChartCoding() const override { return classSizeForChartCoding(); }
  static size_t classSizeForChartCoding() { return 12; }
  static std::shared_ptr<JQChartDataSectionIndex> initWithChartCoder(ChartCodingReader& coder);

 private:
  uint32_t time_ = 0;
  int32_t sectionIndex_ = 0;
  int32_t sectionOffset_ = 0;
};

using JQChartDataSectionIndexList = std::vector<std::shared_ptr<JQChartDataSectionIndex>>;
