/*
 * Copies a K-line bar and converts it to and from two formats, a compact binary layout and keyed
 * JSON. In both, the snapshot part is handled first by the base class and the bar's own prices and
 * totals follow. The binary layout depends on field order alone, while the JSON one goes by key.
 */
#include "engine/chart/JQKLineItem.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/chart/ChartKeyedCoding.h"
#include "engine/chart/JQChartItemTime.h"

// The keys the archive carries, copied directly: every merged push makes one.
std::shared_ptr<JQKLineItem> JQKLineItem::sameNewItem() const {
  // newEmptyItem() is virtual, so a subclass that overrides it gets its own class back. Fields it
  // adds are not copied here.
  auto item = newEmptyItem();
  item->setItemType(itemType());
  item->setTime(time());
  item->setPrice(price());
  item->openPrice_ = openPrice_;
  item->highestPrice_ = highestPrice_;
  item->lowestPrice_ = lowestPrice_;
  item->volume_ = volume_;
  item->turnover_ = turnover_;
  return item;
}

std::string JQKLineItem::description() const {
  // The cast prints a volume above the signed 64-bit range as a negative number.
  return fmt::format("{}  volume: {}   time: {}", descriptionHead(), static_cast<int64_t>(volume_),
                     stringFromChartTime(time()));
}

bool JQKLineItem::encodeWithChartCoder(ChartCodingWriter& coder) const {
  // Order and widths must mirror initWithChartCoder(). The three prices and two totals take 28
  // bytes, which leaves 9 of the declared 37 to the snapshot fields.
  encodeSnapshotFields(coder);
  coder.putU32(openPrice_);
  coder.putU32(highestPrice_);
  coder.putU32(lowestPrice_);
  coder.putU64(volume_);
  coder.putU64(turnover_);
  return coder.ok();
}

std::shared_ptr<JQKLineItem> JQKLineItem::initWithChartCoder(ChartCodingReader& coder) {
  auto item = std::make_shared<JQKLineItem>();
  item->decodeSnapshotFields(coder);
  item->openPrice_ = coder.getU32();
  item->highestPrice_ = coder.getU32();
  item->lowestPrice_ = coder.getU32();
  item->volume_ = coder.getU64();
  item->turnover_ = coder.getU64();
  // The reader is checked once, after all fields, and a partly filled item is dropped if any read
  // failed.
  return coder.ok() ? item : nullptr;
}

void JQKLineItem::encodeWithCoder(nlohmann::json& coder) const {
  JQSnapshotItem::encodeWithCoder(coder);
  // Values are stored as signed numbers, so a price of 4294967295 is written as -1.
  coder["openPrice"] = static_cast<int32_t>(openPrice_);
  coder["highestPrice"] = static_cast<int32_t>(highestPrice_);
  coder["lowestPrice"] = static_cast<int32_t>(lowestPrice_);
  coder["volume"] = static_cast<int64_t>(volume_);
  coder["turnover"] = static_cast<int64_t>(turnover_);
}

void JQKLineItem::decodeKLineKeys(const nlohmann::json& coder) {
  decodeSnapshotKeys(coder);
  openPrice_ = keyedU32(coder, "openPrice");
  highestPrice_ = keyedU32(coder, "highestPrice");
  lowestPrice_ = keyedU32(coder, "lowestPrice");
  volume_ = keyedU64(coder, "volume");
  turnover_ = keyedU64(coder, "turnover");
}

std::shared_ptr<JQKLineItem> JQKLineItem::initWithCoder(const nlohmann::json& coder) {
  // Only the outer shape is tested here; single keys are left to the keyed helpers.
  if (!coder.is_object()) return nullptr;
  auto item = std::make_shared<JQKLineItem>();
  item->decodeKLineKeys(coder);
  return item;
}
