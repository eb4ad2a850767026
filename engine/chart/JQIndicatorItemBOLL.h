/*
 * Declares the band indicator: a static calculation builds the whole series, and description
 * prints one item's values in the order mid, up, down.
 */
#pragma once

#include "engine/chart/JQIndicatorItem.h"

// Bollinger bands: MID, UPPER, LOWER.
class JQIndicatorItemBOLL : public JQIndicatorItem {
 public:
  using JQIndicatorItem::JQIndicatorItem;
  const char* className() const override { return "JQIndicatorItemBOLL"; }
  std::string description() const override;
  static std::optional<JQIndicatorItems> calculateWithItems(const JQChartItems& items,
                                                            const JQIndicatorSetting* setting, const void* context);
};
