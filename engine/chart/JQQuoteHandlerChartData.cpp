/*
 * Fetches chart data page by page and lays it onto the times a chart expects. The state between
 * pages lives in the request object: it goes out with the command, is found again by the reply's
 * serial, and gathers the items of each page. A good reply leads either to a request for the next
 * page or to finish, which normalizes minute and K-line data before posting it and posts snapshots
 * as collected. A failed reply sends the same request again with its begin time unmoved. The
 * functions at the end do K-line time arithmetic and depend on none of this.
 */
#include "engine/chart/JQQuoteHandlerChartData.h"

#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQTimeTablePage.h"
#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataNotifications.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQStock.h"
#include "engine/wire/jw_packer.h"
#include "engine/wire/util_byteios_net.h"
#include "engine/core/JQBaseHandler.h"
#include "platform/Log.h"

namespace {

// A reply whose next begin has this value was the last page.
constexpr uint32_t kNoNextPage = 0xFFFFFFFF;

// One record serves all three layouts; the fields a layout does not carry stay 0.
struct ReplyItem {
  uint32_t time = 0, price = 0, open = 0, high = 0, low = 0;
  uint64_t volume = 0, turnover = 0, validVolume = 0, validTurnover = 0;
};

// Reads `count` items of one layout; false when the page is cut short.
bool readItems(util_byteios_net& r, int dataSetType, uint16_t count, std::vector<ReplyItem>& out) {
  // The count is 16 bits wide, so this reserves at most 65535 records however short the page turns
  // out to be.
  out.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    ReplyItem it;
    switch (dataSetType) {
      case JQChartDataSetTypeMinute:
        // A minute takes 40 bytes on the wire: two 4-byte and four 8-byte values.
        r.read_be(it.time).read_be(it.price).read_be(it.volume).read_be(it.turnover).read_be(it.validVolume).read_be(
            it.validTurnover);
        break;
      case JQChartDataSetTypeSnapshot:
        r.read_be(it.time).read_be(it.price);
        break;
      case JQChartDataSetTypeKLine:
        // The close comes second, between open and high, and is kept as the price. A bar takes 36
        // bytes.
        r.read_be(it.time).read_be(it.open).read_be(it.price).read_be(it.high).read_be(it.low).read_be(it.volume).read_be(
            it.turnover);
        break;
      default:
        // An unknown layout cannot be read, yet it does not count as a cut page: the caller gets
        // no items and logs the type.
        return true;
    }
    if (!r.ok()) return false;
    out.push_back(it);
  }
  return true;
}

}  // namespace

void JQQuoteHandlerChartData::installDecoder(const std::shared_ptr<JQBaseHandler>& handler) {
  if (!handler) return;
  // The handler keeps the decoder, so a strong pointer captured in it would form a cycle and keep
  // the handler alive.
  std::weak_ptr<JQBaseHandler> weak = handler;
  handler->setCommandDecoder(kCommand, [weak](jw_packer& packer) {
    if (auto h = weak.lock()) getChartDataDecode(*h, packer);
  });
}

std::vector<uint8_t> JQQuoteHandlerChartData::requestBody(const JQChartFetchRequest& request) {
  // 8 bytes of stock ID, two single-byte types and two 4-byte times make 18. Only nextBeginTime
  // changes from page to page.
  auto w = util_byteios_net::growable(18);
  w.write_be(request.stockID)
      .write_be(static_cast<uint8_t>(protocolTypeWithChartDataType(request.chartType)))
      .write_be(static_cast<uint8_t>(request.dataSetType))
      .write_be(request.nextBeginTime)
      .write_be(request.endTime);
  return std::vector<uint8_t>(w.data(), w.data() + w.write_position());
}

void JQQuoteHandlerChartData::send(JQBaseHandler& handler, const std::shared_ptr<JQChartFetchRequest>& request) {
  const auto body = requestBody(*request);
  // The request rides along as the command's value, which is how getChartDataDecode gets it back
  // from the handler's commands.
  handler.writeCommand(kCommand, false, platform::Value(request),
                       [body](util_byteios_net& w) { w.write(body.data(), static_cast<uint32_t>(body.size())); },
                       nullptr);
}

void JQQuoteHandlerChartData::getChartData(const std::shared_ptr<JQBaseHandler>& handler,
                                           const std::shared_ptr<JQChartDataSection>& section) {
  if (!section) {
    LOG_ERROR("getChartData data is nil. [NSThread callStackSymbols] {}", "");
    return;
  }
  if (!handler) return;
  const auto stock = section->environment().stockByID(section->stockID());
  // A stock that is not found counts as ordinary. For special codes, normalization works the
  // volume out from the turnover.
  const bool special = stock && (stock->code() == "800000" || stock->code() == "800100");
  send(*handler, JQChartFetchRequest::forSection(section, special));
}

void JQQuoteHandlerChartData::getChartSnapshot(const std::shared_ptr<JQBaseHandler>& handler,
                                               const std::shared_ptr<JQChartData>& chartData) {
  if (!chartData) {
    LOG_ERROR("getChartSnapshot data is nil. [NSThread callStackSymbols] {}", "");
    return;
  }
  if (!handler) return;
  send(*handler, JQChartFetchRequest::forSnapshot(chartData));
}

void JQQuoteHandlerChartData::finish(const std::shared_ptr<JQChartFetchRequest>& request, bool isRetryCountOut,
                                     uint32_t serverTime) {
  platform::Dictionary info;
  info.set(kJQResponseChartFetch, platform::Value(request));
  // Snapshots have no placeholder times, so they skip normalization, and the data key carries the
  // chart data in place of a section.
  if (request->dataSetType == JQChartDataSetTypeSnapshot) {
    info.set(kJQResponseData, platform::Value(request->chartData));
    JQBaseHandler::postNotificationNameInOperationMainQueue(kJQNotifySnapshotData, nullptr, std::move(info));
    return;
  }
  // Runs before the post, so observers receive a request that is already normalized. The server
  // time also serves as the limit after which slots are Future.
  normalizeChartDataWithDataSetType(request->dataSetType, *request, isRetryCountOut, serverTime, serverTime);
  info.set(kJQResponseData, platform::Value(request->section));
  JQBaseHandler::postNotificationNameInOperationMainQueue(kJQNotifyChartData, nullptr, std::move(info));
}

void JQQuoteHandlerChartData::failed(JQBaseHandler& handler, const std::shared_ptr<JQChartFetchRequest>& request,
                                     uint32_t serverTime) {
  request->retryFetchCount += 1;
  // Failures one to four send the request again and the fifth ends the fetch. The count is not
  // reset after a good page, so it covers the whole fetch.
  if (request->retryFetchCount < kMaxFailures) {
    send(handler, request);
    return;
  }
  request->isRetryCountOut = true;
  // Giving up still posts a notification. Pages that arrived earlier are kept, and the slots
  // without data get the carried price.
  finish(request, true, serverTime);
  LOG_WARN("拉取K线数据 失败 result != 0  {}", "重试超过5次！");
}

void JQQuoteHandlerChartData::getChartDataDecode(JQBaseHandler& handler, jw_packer& packer) {
  auto& r = packer.reader();
  uint64_t stockID = 0;
  uint8_t chartType = 0, dataSetType = 0, result = 0xFF;
  uint32_t serverTime = 0;
  r.read_be(stockID).read_be(chartType).read_be(dataSetType).read_be(serverTime).read_be(result);
  const bool headerOK = r.ok();

  const uint32_t serial = packer.incoming_head().serial;
  std::shared_ptr<JQChartFetchRequest> request;
  auto& commands = handler.commands();
  if (auto it = commands.find(serial); it != commands.end()) {
    request = it->second.asObject<JQChartFetchRequest>();
    // The entry is removed before the reply is judged, so a second reply with the same serial
    // finds no request. A retry or next page is written as a new command.
    commands.erase(it);
  }
  if (!request) {
    LOG_ERROR("getChartDataDecode data {} dataSection {}. [NSThread callStackSymbols] {}", "nil", serial, "");
    return;
  }
  // With a short header the server time may not have been read. A substitute is needed because, on
  // the last failure, it decides which slots become Future.
  if (!headerOK) serverTime = ChartDataEnvironment::deviceTime();
  if (!headerOK || result != 0) {
    failed(handler, request, serverTime);
    return;
  }

  uint32_t lastClose = 0, nextBegin = 0;
  uint16_t count = 0;
  r.read_be(lastClose).read_be(nextBegin).read_be(count);
  std::vector<ReplyItem> items;
  // The whole page is read before any of it is applied: a page cut short is
  // a failed reply and is asked for again from the same begin.
  if (!r.ok() || !readItems(r, dataSetType, count, items)) {
    LOG_WARN("getChartDataDecode page cut short stockID {} serial {}", request->stockID, serial);
    failed(handler, request, serverTime);
    return;
  }

  // Saved before nextBeginTime is overwritten; the check for forward movement below compares
  // against it.
  const uint32_t askedBegin = request->nextBeginTime;
  const bool isSnapshot = request->dataSetType == JQChartDataSetTypeSnapshot;
  // Only the first page, where nextBeginTime still equals beginTime, sets the last close, which
  // prices the slots before the first fetched item. This must run before nextBeginTime moves on.
  if (!isSnapshot && request->nextBeginTime == request->beginTime) request->lastClosePrice = lastClose;
  request->nextBeginTime = nextBegin;
  request->pageCount += 1;

  // The page was parsed by the type in the reply, so a type other than the requested one has its
  // items dropped, while paging goes on as usual.
  if (dataSetType != request->dataSetType ||
      (dataSetType != JQChartDataSetTypeMinute && dataSetType != JQChartDataSetTypeSnapshot &&
       dataSetType != JQChartDataSetTypeKLine)) {
    LOG_WARN("getChartDataDecode data_set_type unhandle {}", dataSetType);
  } else if (dataSetType == JQChartDataSetTypeMinute) {
    if (request->fetchedItems.empty()) request->fetchedItems.reserve(request->placeholders.size());
    for (const auto& it : items) {
      // Minutes later than the server time are dropped here, so their slots are later filled as
      // gaps.
      if (it.time > serverTime) continue;
      auto m = std::make_shared<JQMinuteItem>();
      m->setItemType(JQChartDataItemTypeNormal);
      m->setTime(it.time);
      m->setPrice(it.price);
      m->setVolume(it.volume);
      m->setTurnover(it.turnover);
      m->setValidVolume(it.validVolume);
      m->setValidTurnover(it.validTurnover);
      // The reply carries no average, so the price takes its place.
      m->setAverage(it.price);
      request->fetchedItems.push_back(std::move(m));
    }
  } else if (dataSetType == JQChartDataSetTypeKLine) {
    if (request->fetchedItems.empty()) request->fetchedItems.reserve(request->placeholders.size());
    for (const auto& it : items) {
      auto k = std::make_shared<JQKLineItem>();
      k->setItemType(JQChartDataItemTypeNormal);
      k->setTime(it.time);
      k->setOpenPrice(it.open);
      k->setPrice(it.price);
      k->setHighestPrice(it.high);
      k->setLowestPrice(it.low);
      k->setVolume(it.volume);
      k->setTurnover(it.turnover);
      request->fetchedItems.push_back(std::move(k));
    }
  } else {
    if (request->snapshotItems.empty()) request->snapshotItems.reserve(count);
    for (const auto& it : items) {
      auto s = std::make_shared<JQSnapshotItem>();
      s->setTime(it.time);
      s->setPrice(it.price);
      request->snapshotItems.push_back(std::move(s));
    }
  }

  // Another page is due only while the next begin lies before the end time; reaching the end time
  // finishes the fetch even without the end marker.
  if (nextBegin != kNoNextPage && nextBegin < request->endTime) {
    // Each page must move forward, and a fetch has a bound on its pages.
    if (nextBegin <= askedBegin || request->pageCount >= kMaxPages) {
      LOG_WARN("getChartDataDecode paging stopped stockID {} asked {} next {} pages {}", request->stockID, askedBegin,
               nextBegin, request->pageCount);
      request->isRetryCountOut = true;
      finish(request, true, serverTime);
      return;
    }
    // The request already holds the new begin time, so sending the same object asks for the next
    // page.
    send(handler, request);
    return;
  }
  finish(request, false, serverTime);
}

void JQQuoteHandlerChartData::normalizeChartDataWithDataSetType(int dataSetType, JQChartFetchRequest& request,
                                                                bool isRetryCountOut, uint32_t serverTime,
                                                                uint32_t adjusted) {
  if (dataSetType != JQChartDataSetTypeMinute && dataSetType != JQChartDataSetTypeKLine) return;
  request.isRetryCountOut = isRetryCountOut;
  request.hasChartData = true;
  request.normalizedItems.clear();
  const bool minute = dataSetType == JQChartDataSetTypeMinute;
  const auto& fetched = request.fetchedItems;
  // The price given to slots without one of their own. With a last close of 100 and three slots of
  // which only the second has an item, at 105, the slots get 100, 105 and 105.
  uint32_t carried = request.lastClosePrice;
  size_t cursor = 0;
  JQChartItems out;
  out.reserve(request.placeholders.size());
  for (const auto& slot : request.placeholders) {
    const JQSnapshotItem* match = nullptr;
    // Walks both lists once, so placeholders and fetched items must be in ascending time order.
    // With items at 60, 120 and 180 and slots at 60 and 180, the item at 120 matches no slot and
    // is dropped. An item later than the slot is kept for the slots that follow.
    for (size_t c = cursor; c < fetched.size(); ++c) {
      if (fetched[c]->time() == slot.time) {
        match = fetched[c].get();
        cursor = c + 1;
        break;
      }
      if (fetched[c]->time() > slot.time) {
        cursor = c;
        break;
      }
    }
    std::shared_ptr<JQSnapshotItem> item;
    if (minute) {
      auto m = std::make_shared<JQMinuteItem>();
      m->setTime(slot.time);
      // The cast also gives null for a null match, so a gap and an item of another class both end
      // up as NoReal.
      if (const auto* f = dynamic_cast<const JQMinuteItem*>(match)) {
        // A price of 0 means no new price, so the earlier one stays in force.
        if (f->price() != 0) carried = f->price();
        m->setVolume(f->volume());
        m->setTurnover(f->turnover());
        m->setValidVolume(f->validVolume());
        m->setValidTurnover(f->validTurnover());
        // The placeholder's suspended mark survives only where an item was fetched; a gap becomes
        // NoReal even in a suspended slot.
        m->setItemType(slot.itemType == JQChartDataItemTypeSuspended ? JQChartDataItemTypeSuspended
                                                                     : JQChartDataItemTypeNormal);
      } else {
        m->setItemType(JQChartDataItemTypeNoReal);
      }
      m->setPrice(carried);
      m->setAverage(carried);
      if (request.specialIndexCode) {
        // The fraction is cut off, so a turnover of 12999 gives a volume of 12. Gaps have no
        // turnover and stay at 0.
        m->setVolume(static_cast<uint64_t>(static_cast<double>(m->turnover()) / 1000.0));
        m->setValidVolume(static_cast<uint64_t>(static_cast<double>(m->validTurnover()) / 1000.0));
      }
      item = std::move(m);
    } else {
      auto k = std::make_shared<JQKLineItem>();
      k->setTime(slot.time);
      if (const auto* f = dynamic_cast<const JQKLineItem*>(match)) {
        if (f->price() != 0) carried = f->price();
        // carried already holds this bar's close, if it has one, so a missing open, high or low
        // falls back to that close and not to the previous bar's.
        k->setOpenPrice(f->openPrice() != 0 ? f->openPrice() : carried);
        k->setHighestPrice(f->highestPrice() != 0 ? f->highestPrice() : carried);
        k->setLowestPrice(f->lowestPrice() != 0 ? f->lowestPrice() : carried);
        k->setVolume(f->volume());
        k->setTurnover(f->turnover());
        k->setItemType(slot.itemType == JQChartDataItemTypeSuspended ? JQChartDataItemTypeSuspended
                                                                     : JQChartDataItemTypeNormal);
      } else {
        // A gap becomes a flat bar, with all four prices at the carried value.
        k->setOpenPrice(carried);
        k->setHighestPrice(carried);
        k->setLowestPrice(carried);
        k->setItemType(JQChartDataItemTypeNoReal);
      }
      k->setPrice(carried);
      if (request.specialIndexCode) {
        const auto volume = static_cast<uint64_t>(static_cast<double>(k->turnover()) / 1000.0);
        // Results above 1000000000000 are replaced by 0; exactly that value is still kept.
        k->setVolume(volume > 1000000000000ull ? 0 : volume);
      }
      item = std::move(k);
    }
    // Set last, so that Future wins over whichever type was chosen above.
    if (slot.time > adjusted) item->setItemType(JQChartDataItemTypeFuture);
    out.push_back(std::move(item));
  }
  request.normalizedItems = std::move(out);
  // The fetched items are used up here, so a second run on the same request would treat each slot
  // as a gap.
  request.fetchedItems.clear();
  request.dataUpdatedTime = serverTime;
  request.normalized = true;
}

// Returns a signed offset in an unsigned value, meant to be added with wraparound. One minute back
// is 4294967236, and adding that to begin gives begin - 60. Directions other than 1 and 0xFFFFFFFF
// give 0.
uint32_t JQQuoteHandlerChartData::klineStepTimeWithType(int type, uint32_t begin, uint32_t direction,
                                                        const JQCalendar& calendar) {
  int32_t d = 0;
  if (direction == 1)
    d = 1;
  else if (direction == 0xFFFFFFFF)
    d = -1;
  else
    return 0;
  switch (type) {
    case 1:
    case 10:
    case 11:
      return static_cast<uint32_t>(60 * d);
    case 2:
      return static_cast<uint32_t>(86400 * d);
    case 3:
      return static_cast<uint32_t>(604800 * d);
    case 4:
    case 5: {
      // Months and years vary in length, so the step is the distance between two calendar dates.
      // From 1 April one month forward is 30 days, or 2592000 seconds if no clock change falls in
      // between.
      auto c = calendar.components(begin);
      if (type == 4)
        c.month += d;
      else
        c.year += d;
      return static_cast<uint32_t>(calendar.dateFromComponents(c) - static_cast<int64_t>(begin));
    }
    case 6:
      return static_cast<uint32_t>(300 * d);
    case 7:
      return static_cast<uint32_t>(900 * d);
    case 8:
      return static_cast<uint32_t>(1800 * d);
    case 9:
      return static_cast<uint32_t>(3600 * d);
    default:
      LOG_ERROR("getKLineNextBeginTimeWithType unknow type {}", type);
      return 0;
  }
}

uint32_t JQQuoteHandlerChartData::getKLineNextBeginTimeWithType(int type, uint32_t begin, uint32_t end,
                                                                const JQCalendar& calendar) {
  const uint32_t step = klineStepTimeWithType(type, begin, 1, calendar);
  // A step of 0 means an unknown type; returning end lets a caller that walks toward it stop
  // instead of staying at begin.
  return step == 0 ? end : begin + step;
}

bool JQQuoteHandlerChartData::isTime(uint32_t time, const JQTimeSectionList& sections) {
  // Both ends of a section count as inside. Null entries are skipped, and an empty list gives
  // false.
  for (const auto& s : sections)
    if (s && s->beginTime() <= time && time <= s->endTime()) return true;
  return false;
}

// Rounds a time down to the start of its K-line period, working on calendar fields so that days,
// weeks and months begin by the market's own clock.
uint32_t JQQuoteHandlerChartData::klineNormalizeTime(uint32_t time, int type, const JQCalendar& calendar) {
  if (type == 1 || type == 10) return time;
  auto c = calendar.components(time);
  switch (type) {
    case 2:
      c.hour = c.minute = c.second = 0;
      break;
    case 3:
      c.hour = c.minute = c.second = 0;
      // Sunday (1) goes back 6 days, Monday (2) none and Saturday (7) 5. The day can fall below 1:
      // Wednesday the 1st gives -1, which dateFromComponents has to resolve into the month before.
      c.day -= (c.weekday + 5) % 7;  // back to Monday (weekday 2)
      break;
    case 4:
      c.day = 1;
      c.hour = c.minute = c.second = 0;
      break;
    case 5:
      c.month = 1;
      c.day = 1;
      c.hour = c.minute = c.second = 0;
      break;
    case 6:
      // Minute 47 becomes 45 here and for type 7, and 30 for type 8.
      c.minute -= c.minute % 5;
      c.second = 0;
      break;
    case 7:
      c.minute -= c.minute % 15;
      c.second = 0;
      break;
    case 8:
      c.minute -= c.minute % 30;
      c.second = 0;
      break;
    case 9:
      c.minute = 0;
      c.second = 0;
      break;
    default:
      break;
  }
  return static_cast<uint32_t>(calendar.dateFromComponents(c));
}
