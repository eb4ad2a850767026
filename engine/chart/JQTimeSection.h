#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/chart/JQChartCodingProtocol.h"

class util_byteios_net;

// One continuous trading period; both times are inclusive Unix seconds.
class JQTimeSection : public JQChartCodingProtocol {
 public:
  JQTimeSection() = default;
  JQTimeSection(uint32_t beginTime, uint32_t endTime) : beginTime_(beginTime), endTime_(endTime) {}

  uint32_t beginTime() const { return beginTime_; }
  void setBeginTime(uint32_t v) { beginTime_ = v; }
  uint32_t endTime() const { return endTime_; }
  void setEndTime(uint32_t v) { endTime_ = v; }

  std::string description() const;

  // Chart coder: 8 bytes, u32 beginTime then u32 endTime.
  bool encodeWithChartCoder(ChartCodingWriter& coder) const override;
  size_t sizeForChartCoding() const override { return classSizeForChartCoding(); }
  static size_t classSizeForChartCoding() { return 8; }
  static std::shared_ptr<JQTimeSection> initWithChartCoder(ChartCodingReader& coder);

  // Keyed archive: "beginTime" and "endTime".
  void encodeWithCoder(nlohmann::json& coder) const;
  static std::shared_ptr<JQTimeSection> initWithCoder(const nlohmann::json& coder);

 private:
  uint32_t beginTime_ = 0;
  uint32_t endTime_ = 0;
};

using JQTimeSectionList = std::vector<std::shared_ptr<JQTimeSection>>;

// The wire's section list (JQDecodeHelper's decodeSections): a u16 count,
// then count big-endian u32 begin and end pairs, in wire order. When the
// cursor fails, the result is empty and the cursor's ok flag is clear.
JQTimeSectionList decodeSections(util_byteios_net& cursor);
