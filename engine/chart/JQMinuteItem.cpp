/*
 * Copies a minute item and moves it in and out of two stored forms, a packed one with a fixed
 * field order and a keyed JSON one. Both put the snapshot base's fields first and add the minute's
 * own after them, so each writer must stay in step with its reader.
 */
#include "engine/chart/JQMinuteItem.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/chart/ChartKeyedCoding.h"
#include "engine/chart/JQChartItemTime.h"

// The keys the archive carries, copied directly: every merged push makes one.
std::shared_ptr<JQMinuteItem> JQMinuteItem::sameNewItem() const {
  // The virtual newEmptyItem picks the class, so a subclass that overrides it gets its own kind
  // back, with only the fields below filled in.
  auto item = newEmptyItem();
  item->setItemType(itemType());
  item->setTime(time());
  item->setPrice(price());
  item->volume_ = volume_;
  item->turnover_ = turnover_;
  item->average_ = average_;
  return item;
}

std::string JQMinuteItem::description() const {
  return fmt::format("{}  validVolume: {}   time: {}", descriptionHead(), static_cast<int64_t>(validVolume_),
                     stringFromChartTime(time()));
}

bool JQMinuteItem::encodeWithChartCoder(ChartCodingWriter& coder) const {
  encodeSnapshotFields(coder);
  coder.putU64(volume_);
  coder.putU64(turnover_);
  coder.putU64(validVolume_);
  coder.putU64(validTurnover_);
  coder.putU32(average_);
  return coder.ok();
}

std::shared_ptr<JQMinuteItem> JQMinuteItem::initWithChartCoder(ChartCodingReader& coder) {
  // Reads must follow the order of encodeWithChartCoder: 9 base bytes, four 8-byte values and a
  // 4-byte average make the 45 that classSizeForChartCoding reports.
  auto item = std::make_shared<JQMinuteItem>();
  item->decodeSnapshotFields(coder);
  item->volume_ = coder.getU64();
  item->turnover_ = coder.getU64();
  item->validVolume_ = coder.getU64();
  item->validTurnover_ = coder.getU64();
  item->average_ = coder.getU32();
  // One check after all the reads covers them together, so a failed read gives nullptr and not a
  // half-filled item.
  return coder.ok() ? item : nullptr;
}

void JQMinuteItem::encodeWithCoder(nlohmann::json& coder) const {
  JQSnapshotItem::encodeWithCoder(coder);
  coder["volume"] = static_cast<int64_t>(volume_);
  coder["turnover"] = static_cast<int64_t>(turnover_);
  coder["average"] = static_cast<int32_t>(average_);
}

void JQMinuteItem::decodeMinuteKeys(const nlohmann::json& coder) {
  decodeSnapshotKeys(coder);
  volume_ = keyedU64(coder, "volume");
  turnover_ = keyedU64(coder, "turnover");
  average_ = keyedU32(coder, "average");
}

std::shared_ptr<JQMinuteItem> JQMinuteItem::initWithCoder(const nlohmann::json& coder) {
  if (!coder.is_object()) return nullptr;
  auto item = std::make_shared<JQMinuteItem>();
  item->decodeMinuteKeys(coder);
  return item;
}
