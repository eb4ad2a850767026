/*
 * Prints a pushed minute with its time type's name appended and rebuilds one from a keyed archive,
 * returning null for anything but a JSON object.
 */
#include "engine/chart/JQSubscribedMinuteItem.h"

#include <nlohmann/json.hpp>

std::string JQSubscribedMinuteItem::description() const {
  return JQMinuteItem::description() + " " + subscribedChartItemTypeName(timeType_);
}

std::shared_ptr<JQSubscribedMinuteItem> JQSubscribedMinuteItem::initWithCoder(const nlohmann::json& coder) {
  if (!coder.is_object()) return nullptr;
  auto item = std::make_shared<JQSubscribedMinuteItem>();
  item->decodeMinuteKeys(coder);
  return item;
}
