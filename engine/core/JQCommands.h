#pragma once

// The command numbers of the client's connections, by connection, beside the
// Hong Kong trade commands (JQTradeCommand, JQTradeManagerInterfaces.h). A u16
// on the wire; a number the server sends that is not listed is logged as not
// handled. The development broker keeps numbers of its own, so a wrong one
// here cannot agree with itself across the wire. The frame codec (engine/wire)
// chooses keys and encryption by ranges of these numbers.

#include <cstdint>

// The trade session handler's own commands (JQOrderHandler), and the
// simulated-trading session's (JQSimulationHandler).
enum JQSessionCommand : uint16_t {
  JQSessionCommandLogin = 1001,
  JQSessionCommandKeepAlive = 1003,
  JQSessionCommandKeyUpdate = 1004,
  JQSessionCommandMessage = 1005,
  JQSessionCommandLastLoginData = 1010,
  JQSessionCommandChangePassword = 1021,
  JQSessionCommandChangeTradePassword = 1022,
  JQSessionCommandAgreeToUseFreeQuote = 1023,
  JQSessionCommandUserInfo = 1031,
  JQSessionCommandUserInfoPush = 1032,
  JQSessionCommandSettingsUpload = 1101,
  JQSessionCommandSettingsDownload = 1102,
  JQSessionCommandSettingsPush = 1103,
  JQSessionCommandTipList = 1151,
  JQSessionCommandTipMark = 1152,
  JQSessionCommandQuoteServerSwitch = 1161,
  JQSessionCommandPushNotificationTokenSet = 1201,
  JQSessionCommandOrderPassword = 2006,
  JQSessionCommandSwitchUser = 2011,
  JQSessionCommandOrderErrorPush = 2221,
  JQSessionCommandTriggerOrderErrorPush = 2251,
  JQSessionCommandSimulationLogin = 4001,
  JQSessionCommandSimulationKeepAlive = 4003,
  JQSessionCommandSimulationKeyUpdate = 4004,
};

// The US trade commands, on the trade connection (JQUTradeMananger); bodies
// are JSON dictionaries.
enum JQUTradeCommand : uint16_t {
  JQUTradeCommandSwitchUser = 2511,
  JQUTradeCommandBasicInfo = 2512,
  JQUTradeCommandBasicInfoPush = 2513,
  JQUTradeCommandCashInfo = 2521,
  JQUTradeCommandCashInfoPush = 2522,
  JQUTradeCommandPositions = 2523,
  JQUTradeCommandPositionPush = 2524,
  JQUTradeCommandTrades = 2531,
  JQUTradeCommandTradesPush = 2532,
  JQUTradeCommandOrders = 2533,
  JQUTradeCommandOrdersPush = 2534,
  JQUTradeCommandOrderMake = 2535,
  JQUTradeCommandOrderSetting = 2536,
  JQUTradeCommandOrderEdit = 2537,
  JQUTradeCommandStatistics = 2541,
  JQUTradeCommandStatisticsPush = 2542,
  JQUTradeCommandHistoryDates = 4521,
  JQUTradeCommandTradeHistory = 4522,
  JQUTradeCommandOrderHistory = 4523,
};

// The quote connection's commands (JQQuoteHandler and its managers; the
// chart's on the same handler).
enum JQQuoteCommand : uint16_t {
  JQQuoteCommandMessage = 5005,
  JQQuoteCommandWatchListDownload = 5101,
  JQQuoteCommandWatchListUpload = 5102,
  JQQuoteCommandWatchListPush = 5103,
  JQQuoteCommandLogin = 6001,
  JQQuoteCommandKeepAlive = 6003,
  JQQuoteCommandKeyUpdate = 6004,
  JQQuoteCommandSecurityWarrants = 6124,
  JQQuoteCommandTradeDayList = 6125,
  JQQuoteCommandTickers = 6126,
  JQQuoteCommandTimeTableTrade = 6150,
  JQQuoteCommandChartData = 6151,
  JQQuoteCommandTimeTableSuspend = 6152,
  JQQuoteCommandSubscribe = 6201,
  JQQuoteCommandSubscribePush = 6202,
  JQQuoteCommandSortedListData = 6203,
  JQQuoteCommandGlobalInfoPush = 6301,
  JQQuoteCommandGlobalInfo = 6302,
  JQQuoteCommandPlateList = 6401,
  JQQuoteCommandStockInfoList = 6501,
  JQQuoteCommandClickPriceInfo = 6511,
  JQQuoteCommandClickPriceOfStockID = 6512,
  JQQuoteCommandPriceNotices = 6801,
  JQQuoteCommandPriceNoticeSet = 6802,
  JQQuoteCommandPriceNoticeChanged = 6803,
  JQQuoteCommandPriceNoticePush = 6804,
  JQQuoteCommandHardwareInfo = 9001,
};

// The short data connection's commands (JQShortHandler); no login.
enum JQShortDataCommand : uint16_t {
  JQShortDataCommandDirectedServer = 6020,
  JQShortDataCommandAllSequence = 6021,
  JQShortDataCommandStockIDs = 6082,
  JQShortDataCommandStocksDetail = 6083,
  JQShortDataCommandSpreads = 6502,
  JQShortDataCommandConfigFile = 6901,
};
