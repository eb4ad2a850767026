/*
 * Holds the fields that all chart items share and stores them in a packed and a keyed form.
 * Subclasses call the shared field helpers before adding their own values, so the base fields lead
 * in both forms. The keyed form also records the class name, and itemWithCoder uses that name to
 * choose which class rebuilds the item.
 */
#include "engine/chart/JQSnapshotItem.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/chart/ChartKeyedCoding.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQSubscribedKLineItem.h"
#include "engine/chart/JQSubscribedMinuteItem.h"

// Takes a plain int because item types are also read from stored data, where a value outside the
// enum can turn up; it then gets the fallback text.
std::string chartDataItemTypeName(int itemType) {
  switch (itemType) {
    case JQChartDataItemTypeNormal:
      return "JQChartDataItemTypeNormal";
    case JQChartDataItemTypeSuspended:
      return "JQChartDataItemTypeSuspended";
    case JQChartDataItemTypeNoReal:
      return "JQChartDataItemTypeNoReal";
    case JQChartDataItemTypeFuture:
      return "JQChartDataItemTypeFuture";
    default:
      return " Unknown JQChartDataItemType";
  }
}

std::string subscribedChartItemTypeName(int timeType) {
  switch (timeType) {
    case JQSubscribedChartItemTypeFinished:
      return "JQSubscribedChartItemTypeFinished";
    case JQSubscribedChartItemTypeNow:
      return "JQSubscribedChartItemTypeNow";
    case JQSubscribedChartItemTypeSuspended:
      return "JQSubscribedChartItemTypeSuspended";
    default:
      return " Unknown JQSubscribedChartItemType";
  }
}

std::shared_ptr<JQSnapshotItem> JQSnapshotItem::copy() const {
  auto item = std::make_shared<JQSnapshotItem>();
  item->itemType_ = itemType_;
  item->time_ = time_;
  item->price_ = price_;
  return item;
}

std::string JQSnapshotItem::descriptionHead() const {
  // The casts print values above 2147483647 as negative numbers.
  return fmt::format("{} type: {}   time: {:12}  price: {:8}", className(), chartDataItemTypeName(itemType_),
                     static_cast<int32_t>(time_), static_cast<int32_t>(price_));
}

std::string JQSnapshotItem::description() const {
  return fmt::format("{}     time: {}", descriptionHead(), stringFromChartTime(time_));
}

void JQSnapshotItem::encodeSnapshotFields(ChartCodingWriter& coder) const {
  // The type is cut to one byte. The four enum values fit, but 256 would be read back as 0.
  coder.putU8(static_cast<uint8_t>(itemType_));
  coder.putU32(time_);
  coder.putU32(price_);
}

void JQSnapshotItem::decodeSnapshotFields(ChartCodingReader& coder) {
  // Same order as encodeSnapshotFields. Failures are not reported here, so callers check
  // coder.ok() once their own reads are done.
  itemType_ = coder.getU8();
  time_ = coder.getU32();
  price_ = coder.getU32();
}

bool JQSnapshotItem::encodeWithChartCoder(ChartCodingWriter& coder) const {
  encodeSnapshotFields(coder);
  return coder.ok();
}

std::shared_ptr<JQSnapshotItem> JQSnapshotItem::initWithChartCoder(ChartCodingReader& coder) {
  auto item = std::make_shared<JQSnapshotItem>();
  item->decodeSnapshotFields(coder);
  return coder.ok() ? item : nullptr;
}

void JQSnapshotItem::encodeWithCoder(nlohmann::json& coder) const {
  // className() is virtual, so a subclass that calls this base method still records its own name.
  coder["$class"] = className();
  coder["type"] = itemType_;
  coder["time"] = static_cast<int32_t>(time_);
  coder["price"] = static_cast<int32_t>(price_);
}

void JQSnapshotItem::decodeSnapshotKeys(const nlohmann::json& coder) {
  itemType_ = keyedInt32(coder, "type");
  time_ = keyedU32(coder, "time");
  price_ = keyedU32(coder, "price");
}

std::shared_ptr<JQSnapshotItem> JQSnapshotItem::initWithCoder(const nlohmann::json& coder) {
  if (!coder.is_object()) return nullptr;
  auto item = std::make_shared<JQSnapshotItem>();
  item->decodeSnapshotKeys(coder);
  return item;
}

std::shared_ptr<JQSnapshotItem> JQSnapshotItem::itemWithCoder(const nlohmann::json& coder) {
  const nlohmann::json* cls = keyedObject(coder, "$class");
  // get_ref throws when the value is not a string, so the type has to be checked first.
  if (!cls || !cls->is_string()) return nullptr;
  const auto& name = cls->get_ref<const std::string&>();
  // The names must equal what each className() returns. A new item class needs a branch here, or
  // its archives come back as nullptr.
  if (name == "JQSnapshotItem") return initWithCoder(coder);
  if (name == "JQMinuteItem") return JQMinuteItem::initWithCoder(coder);
  if (name == "JQKLineItem") return JQKLineItem::initWithCoder(coder);
  if (name == "JQSubscribedMinuteItem") return JQSubscribedMinuteItem::initWithCoder(coder);
  if (name == "JQSubscribedKLineItem") return JQSubscribedKLineItem::initWithCoder(coder);
  return nullptr;
}
