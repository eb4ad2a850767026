/*
 * Prints a pushed bar with its time type's name appended and rebuilds one from a keyed archive,
 * returning null for anything but a JSON object.
 */
#include "engine/chart/JQSubscribedKLineItem.h"

#include <nlohmann/json.hpp>

std::string JQSubscribedKLineItem::description() const {
  return JQKLineItem::description() + " " + subscribedChartItemTypeName(timeType_);
}

std::shared_ptr<JQSubscribedKLineItem> JQSubscribedKLineItem::initWithCoder(const nlohmann::json& coder) {
  if (!coder.is_object()) return nullptr;
  auto item = std::make_shared<JQSubscribedKLineItem>();
  item->decodeKLineKeys(coder);
  return item;
}
