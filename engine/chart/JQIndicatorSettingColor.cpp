// The colour conversions of the indicator settings, kept with the chart side.
#include "engine/chart/JQIndicatorSetting.h"

namespace {

JQIndicatorColor colorAt(const std::vector<double>& numbers, size_t i) {
  // Alpha is taken as stored; only red, green and blue are on the 0 to 255 scale.
  return {numbers[4 * i] / 255.0, numbers[4 * i + 1] / 255.0, numbers[4 * i + 2] / 255.0, numbers[4 * i + 3]};
}

}  // namespace

std::vector<JQIndicatorColor> JQIndicatorSetting::arySettingColor() const {
  std::vector<JQIndicatorColor> colors;
  const size_t complete = aryColor_.size() / 4;
  colors.reserve(complete);
  for (size_t i = 0; i < complete; ++i) colors.push_back(colorAt(aryColor_, i));
  return colors;
}

std::optional<JQIndicatorColor> JQIndicatorSetting::cgColorAtIndex(int i) const {
  if (i < 0 || aryColor_.size() < 4 * static_cast<size_t>(i) + 4) return std::nullopt;
  return colorAt(aryColor_, static_cast<size_t>(i));
}
