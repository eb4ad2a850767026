/*
 * Hands the shared page the US key and its controller's name.
 */
#include "ui/trade/JWUCommonQuantSettingView.h"

JWUCommonQuantSettingView::JWUCommonQuantSettingView(const uikit::Rect& frame)
    : JWCommonQuantSettingView(frame, kUSKeyCommonQuantity, "JWUCommonQuantController") {}
