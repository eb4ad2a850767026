#pragma once

// Small helpers the K-line panes share: the indicator settings and their
// line colours, the checks of indicator values, and the clamped conversion of
// an indicator value to thousandths of price.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/JQIndicatorItem.h"
#include "engine/chart/JQIndicatorSetting.h"
#include "engine/chart/JQIndicatorSettingController.h"
#include "engine/chart/JQSnapshotItem.h"
#include "engine/core/JQAppData.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/uikit/Color.h"

namespace klinedraw {

// The stocks and clocks of the current engine, where the K-line views read them.
inline ChartDataEnvironment environment() {
  auto* data = JQAppData::shareInstance();
  return ChartDataEnvironment(data ? data->weak_from_this() : std::weak_ptr<JQAppData>());
}

// The shared setting of an indicator type (nullptr outside 1 to 12).
inline std::shared_ptr<JQIndicatorSetting> setting(int type) {
  return JQIndicatorSettingController::shareInstance()->getIndicatorSettingOfType(type);
}

inline uikit::Color toColor(const JQIndicatorColor& c) { return {c.red, c.green, c.blue, c.alpha}; }

// Line j's colour; nothing when the setting has none for it.
inline std::optional<uikit::Color> lineColor(const JQIndicatorSetting& s, int j) {
  const auto c = s.cgColorAtIndex(j);
  if (!c) return std::nullopt;
  return toColor(*c);
}

inline bool lineIsOn(const JQIndicatorSetting& s, size_t j) { return j < s.aryState().size() && s.aryState()[j] != 0; }

inline double lineWidth(const JQIndicatorSetting& s, size_t j) {
  return j < s.aryLineWidth().size() ? static_cast<double>(s.aryLineWidth()[j]) : 1.0;
}

inline bool isNoValue(double v) { return v == kJQIndicatorNoValueDouble; }

// A value that can be drawn: not the marker, not NaN, not infinite.
inline bool isDrawable(double v) { return !isNoValue(v) && std::isfinite(v); }

// Zero or a normal single-precision number (what the overlays accept).
inline bool isZeroOrNormalFloat(double v) {
  if (isNoValue(v) || !std::isfinite(v)) return false;
  if (v == 0) return true;
  const double a = std::fabs(v);
  return a >= static_cast<double>(std::numeric_limits<float>::min()) &&
         a <= static_cast<double>(std::numeric_limits<float>::max());
}

// Value j of an item's results for a type; nothing without them.
inline std::optional<double> valueOf(const JQSnapshotItem& item, int type, size_t j) {
  const auto& results = item.dicIndicatorItems();
  const auto it = results.find(static_cast<unsigned>(type));
  if (it == results.end() || !it->second) return std::nullopt;
  const auto& values = it->second->aryValue();
  if (j >= values.size()) return std::nullopt;
  return values[j];
}

// value × 1000 in single precision, as thousandths of price: below 0 gives
// 0, beyond the largest 32-bit price the largest.
inline uint32_t thousandthsInSinglePrecision(double value) {
  if (std::isnan(value)) return 0;
  const double limit = static_cast<double>(std::numeric_limits<float>::max());
  const float f = static_cast<float>(std::fmax(-limit, std::fmin(limit, value)));
  return chartnum::saturate<uint32_t>(static_cast<double>(f * 1000.0f));
}

// value × 1000 in double precision, clamped the same way.
inline uint32_t thousandths(double value) { return chartnum::saturate<uint32_t>(value * 1000.0); }

}  // namespace klinedraw
