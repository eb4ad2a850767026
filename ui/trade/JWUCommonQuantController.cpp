/*
 * Runs the shared preset quantity screen on the US key.
 */
#include "ui/trade/JWUCommonQuantController.h"

#include "ui/trade/JWUCommonQuantSettingView.h"

JWUCommonQuantController::JWUCommonQuantController() : JWCommonQuantController(kUSKeyCommonQuantity) {}
