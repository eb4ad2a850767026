/*
 * Reads and writes trading periods in three forms: the fixed 8-byte chart coding, the keyed JSON
 * archive, and the big-endian list the quote server sends. Begin and end are taken as they come,
 * with no check that one precedes the other.
 */
#include "engine/chart/JQTimeSection.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/chart/ChartKeyedCoding.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/wire/util_byteios_net.h"

std::string JQTimeSection::description() const {
  return fmt::format("JQTimeSection  beginTime: {}, endTime: {}", stringFromChartTime(beginTime_),
                     stringFromChartTime(endTime_));
}

bool JQTimeSection::encodeWithChartCoder(ChartCodingWriter& coder) const {
  coder.putU32(beginTime_);
  coder.putU32(endTime_);
  return coder.ok();
}

std::shared_ptr<JQTimeSection> JQTimeSection::initWithChartCoder(ChartCodingReader& coder) {
  const uint32_t begin = coder.getU32();
  const uint32_t end = coder.getU32();
  if (!coder.ok()) return nullptr;
  return std::make_shared<JQTimeSection>(begin, end);
}

void JQTimeSection::encodeWithCoder(nlohmann::json& coder) const {
  // Written as signed 32-bit, so a time of 0xFFFFFFFF appears in the archive as -1.
  coder["beginTime"] = static_cast<int32_t>(beginTime_);
  coder["endTime"] = static_cast<int32_t>(endTime_);
}

std::shared_ptr<JQTimeSection> JQTimeSection::initWithCoder(const nlohmann::json& coder) {
  if (!coder.is_object()) return nullptr;
  return std::make_shared<JQTimeSection>(keyedU32(coder, "beginTime"), keyedU32(coder, "endTime"));
}

JQTimeSectionList decodeSections(util_byteios_net& cursor) {
  uint16_t count = 0;
  cursor.read_be(count);
  if (!cursor.ok()) return {};
  JQTimeSectionList sections;
  // The count comes from the wire, so the reservation is capped by what the remaining bytes can
  // hold: a count of 65535 with 80 bytes left reserves 10 entries.
  sections.reserve(std::min<uint32_t>(count, cursor.remaining() / 8));
  for (uint16_t i = 0; i < count; ++i) {
    uint32_t begin = 0;
    uint32_t end = 0;
    cursor.read_be(begin).read_be(end);
    if (!cursor.ok()) return {};
    sections.push_back(std::make_shared<JQTimeSection>(begin, end));
  }
  return sections;
}
