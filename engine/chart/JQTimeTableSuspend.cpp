/*
 * Extends the base table's text and archive with the stock ID, and gives back a table only when
 * the base keys decode.
 */
#include "engine/chart/JQTimeTableSuspend.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/chart/ChartKeyedCoding.h"

std::string JQTimeTableSuspend::description() const {
  return JQTimeTable::description() + fmt::format("  stockID {}", static_cast<int64_t>(stockID_));
}

void JQTimeTableSuspend::encodeWithCoder(nlohmann::json& coder) const {
  JQTimeTable::encodeWithCoder(coder);
  // Written as signed 64-bit, so an ID with the top bit set appears negative in the archive.
  coder["stockID"] = static_cast<int64_t>(stockID_);
}

std::shared_ptr<JQTimeTableSuspend> JQTimeTableSuspend::initWithCoder(const nlohmann::json& coder) {
  auto table = std::make_shared<JQTimeTableSuspend>();
  if (!table->decodeBaseWithCoder(coder)) return nullptr;
  table->stockID_ = keyedU64(coder, "stockID");
  return table;
}
