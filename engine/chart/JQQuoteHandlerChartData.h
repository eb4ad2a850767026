#pragma once

// Quote command 6151 on the quote handler: a section's minute or K-line
// data, or a chart data's whole-history snapshot, page by page, re-sent
// after a failed reply until the fifth failure, laid onto the section's
// placeholder times and announced with one notification per answer.
//
// Threads: requests are written and replies decoded on the quote handler's
// queue, working only on the request object; the notifications are posted
// on the main queue.

#include "engine/chart/JQTimeSection.h"
#include "engine/chart/JQChartFetchRequest.h"
#include "engine/core/JQCommands.h"

#include <cstdint>
#include <functional>
#include <memory>

class JQBaseHandler;
class JQCalendar;
class JQChartData;
class JQChartDataSection;
class jw_packer;

class JQQuoteHandlerChartData {
 public:
  static constexpr uint16_t kCommand = JQQuoteCommandChartData;
  // Failed replies of one fetch before it is given up.
  static constexpr int kMaxFailures = 5;
  // Pages of one fetch before it is given up (a server that pages without
  // end cannot keep a fetch open forever).
  static constexpr int kMaxPages = 64;

  // Routes the 6151 replies of this handler to getChartDataDecode.
  static void installDecoder(const std::shared_ptr<JQBaseHandler>& handler);

  // Main thread. A nil object is logged and nothing is written.
  static void getChartData(const std::shared_ptr<JQBaseHandler>& handler,
                           const std::shared_ptr<JQChartDataSection>& section);
  static void getChartSnapshot(const std::shared_ptr<JQBaseHandler>& handler,
                               const std::shared_ptr<JQChartData>& chartData);

  // The handler's queue: one 6151 reply.
  static void getChartDataDecode(JQBaseHandler& handler, jw_packer& packer);

  // Lays the fetched items onto the placeholder times (data set types 1 and
  // 3 only); slots after `serverTimeAdjusted` become Future.
  static void normalizeChartDataWithDataSetType(int dataSetType, JQChartFetchRequest& request, bool isRetryCountOut,
                                                uint32_t serverTime, uint32_t serverTimeAdjusted);

  // The 18-byte request body of a request's current page.
  static std::vector<uint8_t> requestBody(const JQChartFetchRequest& request);

  // K-line time functions (the calendar of the stock's market).
  static uint32_t klineStepTimeWithType(int type, uint32_t begin, uint32_t direction, const JQCalendar& calendar);
  static uint32_t getKLineNextBeginTimeWithType(int type, uint32_t begin, uint32_t end, const JQCalendar& calendar);
  static bool isTime(uint32_t time, const JQTimeSectionList& sections);
  static uint32_t klineNormalizeTime(uint32_t time, int type, const JQCalendar& calendar);

 private:
  static void send(JQBaseHandler& handler, const std::shared_ptr<JQChartFetchRequest>& request);
  static void finish(const std::shared_ptr<JQChartFetchRequest>& request, bool isRetryCountOut, uint32_t serverTime);
  static void failed(JQBaseHandler& handler, const std::shared_ptr<JQChartFetchRequest>& request, uint32_t serverTime);
};
