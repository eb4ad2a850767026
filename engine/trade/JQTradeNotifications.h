#pragma once

// Notifications of the Hong Kong and US trade managers and the userInfo keys
// they carry. Every one is posted on the main queue, after the change it
// announces. The result code and error text keys (kJQResponseResultCode,
// kJQResponseErrorMessage) live with the user data.

#include "engine/core/JQSubAccount.h"  // kJQNotifyAccountInfoResponsed
#include "engine/core/JQUserData.h"

// Today's orders set (after a load or a push merge); object: nil.
inline constexpr const char* kJQNotifyOrderTodayResponsed = "kJQNotifyOrderTodayResponsed";
// One pushed order, before the merge; object: nil; userInfo "JQOrder".
inline constexpr const char* kJQNotifyOrderInfoUpdated = "kJQNotifyOrderInfoUpdated";
// Today's executions set; object: the sub-account.
inline constexpr const char* kJQNotifyTradeTodayResponsed = "kJQNotifyTradeTodayResponsed";
// Conditional orders set after a load; object: the sub-account.
inline constexpr const char* kJQNotifyTriggersResponsed = "kJQNotifyTriggersResponsed";
// Conditional orders merged from a push; object: the sub-account.
inline constexpr const char* kJQNotifyTriggerInfoUpdated = "kJQNotifyTriggerInfoUpdated";
// Replies to the order actions; object: the sub-account.
inline constexpr const char* kJQNotifyOrderMakeResponse = "kJQNotifyOrderMakeResponse";
inline constexpr const char* kJQNotifyOrderEditResponse = "kJQNotifyOrderEditResponse";
inline constexpr const char* kJQNotifyOrderSettingResponse = "kJQNotifyOrderSettingResponse";
// History answers; object: the sub-account.
inline constexpr const char* kJQNotifyDateHistoryResponsed = "kJQNotifyDateHistoryResponsed";
inline constexpr const char* kJQNotifyOrderHistoryResponsed = "kJQNotifyOrderHistoryResponsed";
inline constexpr const char* kJQNotifyTradeHistoryResponsed = "kJQNotifyTradeHistoryResponsed";

// userInfo keys.
inline constexpr const char* kJQKeyOrder = "JQOrder";
inline constexpr const char* kJQKeyType = "Type";
inline constexpr const char* kJQKeyRecords = "Records";
inline constexpr const char* kJQKeyPageFlag = "PageFlag";
inline constexpr const char* kJQKeyTimes = "Times";
inline constexpr const char* kJQKeyYear = "Year";
inline constexpr const char* kJQKeyContext = "context";
