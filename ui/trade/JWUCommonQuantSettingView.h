#pragma once

// The preset quantities page of the US trade input view: the Hong Kong page
// on the US list, kept through JWFiles under kUSKeyCommonQuantity, with the
// US settings screen. Tiles and delegates are the same as the Hong Kong ones.

#include "ui/trade/JWCommonQuantSettingView.h"

inline constexpr const char* kUSKeyCommonQuantity = "kUSKeyCommonQuantity";

using JWUQuantTouchView = JWQuantTouchView;
using JWUQuantTouchViewDelegate = JWQuantTouchViewDelegate;
using JWUCommonQuantSettingDelegate = JWCommonQuantSettingDelegate;

class JWUCommonQuantSettingView : public JWCommonQuantSettingView {
 public:
  explicit JWUCommonQuantSettingView(const uikit::Rect& frame = {});

  static std::vector<std::optional<int64_t>> storedQuantities() {
    return JWCommonQuantSettingView::storedQuantities(kUSKeyCommonQuantity);
  }
};
