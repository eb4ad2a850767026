/*
 * Writes and reads one flat index entry through the chart coder and formats it as text for
 * descriptions.
 */
#include "engine/chart/JQChartDataSectionIndex.h"

#include "engine/chart/JQChartItemTime.h"

#include <fmt/format.h>

std::string JQChartDataSectionIndex::description() const {
  return fmt::format("time: {:10} {}  index : {}  offset {}", time_, stringFromChartTime(time_), sectionIndex_,
                     sectionOffset_);
}

bool JQChartDataSectionIndex::encodeWithChartCoder(ChartCodingWriter& coder) const {
  coder.putU32(time_);
  coder.putI32(sectionIndex_);
  coder.putI32(sectionOffset_);
  return coder.ok();
}

std::shared_ptr<JQChartDataSectionIndex> JQChartDataSectionIndex::initWithChartCoder(ChartCodingReader& coder) {
  // Reads must follow the order of the writes above; a coder that is not ok afterwards gives null,
  // not a half-filled entry.
  auto entry = std::make_shared<JQChartDataSectionIndex>();
  entry->time_ = coder.getU32();
  entry->sectionIndex_ = coder.getI32();
  entry->sectionOffset_ = coder.getI32();
  return coder.ok() ? entry : nullptr;
}
