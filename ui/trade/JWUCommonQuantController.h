#pragma once

// The settings screen of the US preset quantities: the Hong Kong screen on
// the US list (kUSKeyCommonQuantity). Saving posts the same notification, so
// every preset page of either market re-reads its own list.

#include "ui/trade/JWCommonQuantController.h"

using JWUCommonQuantSettingCell = JWCommonQuantSettingCell;

class JWUCommonQuantController : public JWCommonQuantController {
 public:
  JWUCommonQuantController();
};
