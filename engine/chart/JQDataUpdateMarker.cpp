/*
 * Formats an update marker for logs and moves it to and from a keyed JSON object.
 */
#include "engine/chart/JQDataUpdateMarker.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/chart/ChartKeyedCoding.h"

std::string JQDataUpdateMarker::description() const {
  return fmt::format("dataVersion {}   dataUpdatedTime {}", dataVersion_,
                     static_cast<int32_t>(dataUpdatedTime_));
}

void JQDataUpdateMarker::encodeWithCoder(nlohmann::json& coder) const {
  coder["dataVersion"] = dataVersion_;
  // Stored as a signed number, so a time from 2^31 on is written negative, and the reader must map
  // it back to unsigned.
  coder["dataUpdatedTime"] = static_cast<int32_t>(dataUpdatedTime_);
}

std::shared_ptr<JQDataUpdateMarker> JQDataUpdateMarker::initWithCoder(const nlohmann::json& coder) {
  if (!coder.is_object()) return nullptr;
  auto marker = std::make_shared<JQDataUpdateMarker>();
  marker->dataVersion_ = keyedInt32(coder, "dataVersion");
  marker->dataUpdatedTime_ = keyedU32(coder, "dataUpdatedTime");
  return marker;
}
