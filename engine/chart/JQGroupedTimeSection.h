#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/chart/JQChartCodingProtocol.h"
#include "engine/chart/JQTimeSection.h"

// The sections fetched, cached and laid out as one unit, with the number of
// items they are expected to hold. The section objects are shared with the
// list they were taken from, not copied.
class JQGroupedTimeSection : public JQChartCodingProtocol {
 public:
  uint32_t itemCount() const { return itemCount_; }
  void setItemCount(uint32_t v) { itemCount_ = v; }
  const JQTimeSectionList& aryTimeSection() const { return aryTimeSection_; }
  JQTimeSectionList& aryTimeSection() { return aryTimeSection_; }
  void setAryTimeSection(JQTimeSectionList sections) { aryTimeSection_ = std::move(sections); }

  // Begin of the first section and end of the last; 0 when empty.
  uint32_t groupBeginTime() const;
  uint32_t groupEndTime() const;

  // The part of the group from `time` on (intraday types: the whole trading
  // day of `time`), with item count 0; nullptr when the group is empty or
  // `time` lies after its last section.
  std::shared_ptr<JQGroupedTimeSection> splitNewGroupedTimeSectionWithBeginTime(uint32_t time,
                                                                                 int chartType,
                                                                                 uint8_t marketID) const;

  // Item count by the counting rule over every section, in the market's calendar.
  void updateItemCountWithChartType(int chartType, uint8_t marketID);

  std::string description() const;

  // Chart coder: u32 itemCount, then the section array record.
  bool encodeWithChartCoder(ChartCodingWriter& coder) const override;
  size_t sizeForChartCoding() const override;
  static size_t classSizeForChartCoding() { return 4 + kChartArrayHeaderSize; }
  static std::shared_ptr<JQGroupedTimeSection> initWithChartCoder(ChartCodingReader& coder);

  // Keyed archive: "itemCount" and "aryTimeSection".
  void encodeWithCoder(nlohmann::json& coder) const;
  static std::shared_ptr<JQGroupedTimeSection> initWithCoder(const nlohmann::json& coder);

 private:
  uint32_t itemCount_ = 0;
  JQTimeSectionList aryTimeSection_;
};

using JQGroupedTimeSectionList = std::vector<std::shared_ptr<JQGroupedTimeSection>>;
