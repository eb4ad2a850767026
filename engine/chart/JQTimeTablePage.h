#pragma once

// The wire form of the trading-time (6150) and suspension (6152) table
// commands: request bodies and the decoding of one reply page. Bodies travel
// in clear, big-endian.

#include <cstdint>
#include <vector>

#include "engine/chart/JQTimeSection.h"

class util_byteios_net;

// The chart type a request carries (JQQuoteHandler's protocolTypeWithChartDataType):
// Minute, M1 and MultiDay as 1, KDay to M60 unchanged, anything else 0.
int protocolTypeWithChartDataType(int chartType);

// One decoded reply page.
struct JQTimeTablePage {
  // Every field the result calls for was present; a cut-short page is not.
  bool complete = false;
  uint8_t result = 0xFF;
  // Sections follow, or (6152 result 1) the stock has no suspension.
  bool success = false;
  uint8_t marketID = 0;   // 6150
  uint8_t klineType = 0;  // 6150
  uint64_t stockID = 0;   // 6152
  uint32_t nextStartTime = 0;
  JQTimeSectionList sections;
};

std::vector<uint8_t> encodeTimeTableTradeRequest(uint8_t marketID, uint8_t klineType, uint32_t startTime,
                                                 uint32_t endTime);
std::vector<uint8_t> encodeTimeTableSuspendRequest(uint64_t stockID, uint32_t startTime, uint32_t endTime);

// 6150: market, kline type, result; when 0, next start and the sections.
JQTimeTablePage decodeTimeTableTradePage(util_byteios_net& reader);
// 6152: stock ID, result; 0: next start and the sections; 1: no suspension
// (next start 0xFFFFFFFF, no section); above 1: an error.
JQTimeTablePage decodeTimeTableSuspendPage(util_byteios_net& reader);
