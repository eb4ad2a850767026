/*
 * Supplies the shared behaviour of indicator values: text output, a default formula without a
 * result, blanking of trailing entries and the value range for display. Entries match chart items
 * by position while being normalized, but are looked up on each item by setting type when the
 * range is taken.
 */
#include "engine/chart/JQIndicatorItem.h"

#include <fmt/format.h>

#include <cmath>

#include "engine/chart/JQIndicatorSetting.h"

std::string JQIndicatorItem::description() const {
  std::string text = "(";
  for (size_t i = 0; i < aryValue_.size(); ++i) text += fmt::format("{}{}", i == 0 ? "" : ", ", aryValue_[i]);
  return text + ")";
}

// Static, not virtual: a class made by the macro declares its own version, and the class named in
// the call decides which one runs.
std::optional<JQIndicatorItems> JQIndicatorItem::calculateWithItems(const JQChartItems&, const JQIndicatorSetting*,
                                                                    const void*) {
  return std::nullopt;
}

void JQIndicatorItem::normalizeIndicatorItems(JQIndicatorItems& indicatorItems, const JQChartItems& originalItems) {
  if (indicatorItems.size() != originalItems.size()) return;
  for (size_t k = originalItems.size(); k-- > 0;) {
    // Stops at the last valid price, so earlier gaps keep their values: for valid, invalid, valid,
    // invalid, only the fourth entry is blanked. A null item counts as invalid.
    if (originalItems[k] && originalItems[k]->priceValid()) break;
    if (!indicatorItems[k]) continue;
    for (auto& value : indicatorItems[k]->aryValue()) value = kJQIndicatorNoValueDouble;
  }
}

bool JQIndicatorItem::getHighestValue(double& highest, double& lowest, const JQChartItems& items,
                                      const JQIndicatorSetting* setting) {
  if (items.empty() || setting == nullptr) return false;
  double high = 0.0;
  // The marker doubles as "nothing found yet" and becomes 0 after the loop.
  double low = kJQIndicatorNoValueDouble;
  const auto key = static_cast<unsigned>(setting->type());
  const auto& state = setting->aryState();
  for (const auto& item : items) {
    if (!item) continue;
    const auto it = item->dicIndicatorItems().find(key);
    if (it == item->dicIndicatorItems().end() || !it->second) continue;
    const auto& values = it->second->aryValue();
    // States and values pair up by position, and the shorter list sets the bound; a state of 0
    // leaves that value out of the range.
    for (size_t j = 0; j < state.size() && j < values.size(); ++j) {
      if (state[j] == 0) continue;
      const double v = values[j];
      if (v == kJQIndicatorNoValueDouble) continue;
      const int kind = std::fpclassify(v);
      if (kind == FP_NAN || kind == FP_INFINITE || kind == FP_SUBNORMAL) continue;
      if (v < low) low = v;
      if (v > high) high = v;
    }
  }
  if (low == kJQIndicatorNoValueDouble) low = 0.0;
  highest = high;
  lowest = low;
  return true;
}
