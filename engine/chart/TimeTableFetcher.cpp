/*
 * Runs each table fetch as a chain of single-page requests and replies. A request carries the
 * table as its context; the decoder takes it back by the reply's serial, parses the page on the
 * handler's queue and hops to the owner's queue, where applyFetchedPage decides between asking for
 * another page and ending. Trade fetches end in the completion given to setTradeCompletion, which
 * must be set before a reply arrives, because a trade page that finds no queue is dropped.
 * Suspension fetches end in a notification that carries the table and a failure flag.
 */
#include "engine/chart/TimeTableFetcher.h"

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQTimeTablePage.h"
#include "engine/core/JQCommands.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/wire/jw_packer.h"
#include "engine/wire/util_byteios_net.h"
#include "engine/core/JQBaseHandler.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"

std::shared_ptr<TimeTableFetcher> TimeTableFetcher::install(const std::shared_ptr<JQBaseHandler>& handler) {
  // The constructor is private, so make_shared cannot reach it. A shared_ptr has to own the
  // object, because the decoders call weak_from_this. With a null handler the fetcher is still
  // returned, but its requests send nothing.
  auto fetcher = std::shared_ptr<TimeTableFetcher>(new TimeTableFetcher(handler));
  if (handler) {
    // The handler keeps the decoders; they hold the fetcher weakly, so the
    // two never keep each other alive.
    std::weak_ptr<TimeTableFetcher> weak = fetcher;
    handler->setCommandDecoder(JQQuoteCommandTimeTableTrade, [weak](jw_packer& packer) {
      if (auto self = weak.lock()) self->getTimeTableTradeDecode(packer);
    });
    handler->setCommandDecoder(JQQuoteCommandTimeTableSuspend, [weak](jw_packer& packer) {
      if (auto self = weak.lock()) self->getTimeTableSuspendDecode(packer);
    });
  }
  return fetcher;
}

void TimeTableFetcher::setTradeCompletion(std::shared_ptr<platform::TaskQueue> queue, TradeCompletion completion) {
  // Queue and completion are replaced under one lock; the decoder reads the queue on the quote
  // queue, while the completion is read later on the trade queue.
  std::lock_guard lock(mutex_);
  tradeQueue_ = std::move(queue);
  tradeCompletion_ = std::move(completion);
}

std::shared_ptr<platform::TaskQueue> TimeTableFetcher::tradeQueue() const {
  std::lock_guard lock(mutex_);
  return tradeQueue_;
}

TimeTableFetcher::TradeCompletion TimeTableFetcher::tradeCompletion() const {
  // Returns a copy, so finishTrade runs the completion with the mutex released and the completion
  // may call back into this class.
  std::lock_guard lock(mutex_);
  return tradeCompletion_;
}

// ---- 6150

void TimeTableFetcher::getTimeTableTrade(const std::shared_ptr<JQTimeTableTrade>& table) {
  if (!table) {
    LOG_WARN("getTimeTableTrade tradeTimeTable is nil");
    return;
  }
  const uint8_t marketID = table->marketID();
  const int klineType = protocolTypeWithChartDataType(table->chartType());
  // marketID is unsigned, so the test lets 0 to 5 and 10 through: 7 is refused, 10 passes. A
  // refused table is only logged and its completion is not called.
  if (!(marketID == 10 || marketID <= 5) || klineType >= 10) {
    LOG_ERROR("getTimeTableTrade 参数错误  market_id {}  kline_type {}", marketID, klineType);
    return;
  }
  sendTradePage(table);
}

void TimeTableFetcher::sendTradePage(const std::shared_ptr<JQTimeTableTrade>& table) {
  auto handler = handler_.lock();
  if (!handler) return;
  // The times are read here, on the table's queue; the quote queue only
  // sees the values and keeps the table as the request's context.
  auto body = encodeTimeTableTradeRequest(table->marketID(),
                                          static_cast<uint8_t>(protocolTypeWithChartDataType(table->chartType())),
                                          table->newRequestNextStartTime(), table->newRequestEndTime());
  // The body is moved into the writer, which therefore needs nothing from the table. The context
  // is stored as the base type JQTimeTable, and the decoder asks for the concrete type back.
  handler->writeCommand(
      JQQuoteCommandTimeTableTrade, false, platform::Value(std::static_pointer_cast<JQTimeTable>(table)),
      [body = std::move(body)](util_byteios_net& w) { w.write(body.data(), static_cast<uint32_t>(body.size())); },
      nullptr);
}

void TimeTableFetcher::getTimeTableTradeDecode(jw_packer& packer) {
  auto handler = handler_.lock();
  std::shared_ptr<JQTimeTableTrade> table;
  if (handler) {
    const uint32_t serial = packer.incoming_head().serial;
    // The context has to be read before the erase drops the pending entry. Each page has its own
    // request, so the entry is finished with after one reply.
    table = handler->contextForSerial(serial).asObject<JQTimeTableTrade>();
    handler->commands().erase(serial);
  }
  // Decoded before the hop, since the packer is only borrowed for this call; the task below owns
  // the resulting page.
  JQTimeTablePage page = decodeTimeTableTradePage(packer.reader());
  auto queue = tradeQueue();
  if (!queue) return;
  std::weak_ptr<TimeTableFetcher> weak = weak_from_this();
  queue->async([weak, table, page = std::move(page)] {
    auto self = weak.lock();
    if (!self) return;
    if (!table) {
      LOG_WARN("getTimeTableTradeDecode reply without a pending table");
      self->finishTrade(nullptr);
      return;
    }
    const int wireType = protocolTypeWithChartDataType(table->chartType());
    if (page.complete && page.success && (page.marketID != table->marketID() || page.klineType != wireType))
      LOG_WARN("getTimeTableTradeDecode info mismatch. market_id {} tradeTimeTable.marketID {}  kline_type {}  "
               "time_table_kline_type {}",
               page.marketID, table->marketID(), page.klineType, wireType);
    // These branches only choose the log text. A reply cut short is logged with the table's own
    // market and type, as the page's fields may not have been read. The outcome is decided by the
    // switch below, which failed pages reach too.
    if (!page.complete) {
      LOG_ERROR("拉取市场交易时间表失败 市场ID:{}  K线类型:{}  {}   reply cut short", table->marketID(), wireType,
                chartDataTypeName(wireType));
    } else if (!page.success) {
      LOG_ERROR("拉取市场交易时间表失败 市场ID:{}  K线类型:{}  {}   result is {}", page.marketID, page.klineType,
                chartDataTypeName(page.klineType), page.result);
    }
    switch (table->applyFetchedPage(page)) {
      case JQTimeTable::PageOutcome::kNextPage:
        // Already on the trade queue, as sendTradePage needs in order to read the table's next
        // start time.
        self->sendTradePage(table);
        return;
      case JQTimeTable::PageOutcome::kComplete:
      case JQTimeTable::PageOutcome::kFailed:
        // A failed fetch still goes on: the controller keeps what earlier
        // pages brought and moves to its next step.
        self->finishTrade(table);
        return;
    }
  });
}

void TimeTableFetcher::finishTrade(const std::shared_ptr<JQTimeTableTrade>& table) {
  if (auto completion = tradeCompletion()) completion(table);
}

// ---- 6152

void TimeTableFetcher::getTimeTableSuspend(const std::shared_ptr<JQTimeTableSuspend>& table) {
  if (!table) {
    LOG_WARN("getTimeTableSuspend suspendTimeTable is nil");
    return;
  }
  sendSuspendPage(table);
}

void TimeTableFetcher::sendSuspendPage(const std::shared_ptr<JQTimeTableSuspend>& table) {
  auto handler = handler_.lock();
  if (!handler) return;
  // Same request form as for trade tables, keyed by stock instead of market and chart type.
  auto body = encodeTimeTableSuspendRequest(table->stockID(), table->newRequestNextStartTime(),
                                            table->newRequestEndTime());
  handler->writeCommand(
      JQQuoteCommandTimeTableSuspend, false, platform::Value(std::static_pointer_cast<JQTimeTable>(table)),
      [body = std::move(body)](util_byteios_net& w) { w.write(body.data(), static_cast<uint32_t>(body.size())); },
      nullptr);
}

void TimeTableFetcher::getTimeTableSuspendDecode(jw_packer& packer) {
  auto handler = handler_.lock();
  std::shared_ptr<JQTimeTableSuspend> table;
  if (handler) {
    const uint32_t serial = packer.incoming_head().serial;
    table = handler->contextForSerial(serial).asObject<JQTimeTableSuspend>();
    handler->commands().erase(serial);
  }
  JQTimeTablePage page = decodeTimeTableSuspendPage(packer.reader());
  // Without a table there is nothing to finish or announce, so this path ends with the log line
  // and posts no notification.
  if (!table) {
    LOG_WARN("getTimeTableSuspendDecode reply without a pending table");
    return;
  }
  std::weak_ptr<TimeTableFetcher> weak = weak_from_this();
  // The table is held strongly and the fetcher weakly: a fetch can still be finished and announced
  // after the fetcher is gone, which is why finishSuspend is static. Only asking for another page
  // needs the fetcher.
  platform::mainQueue()->async([weak, table, page = std::move(page)] {
    // Results 0 and 1 are both expected here; 2 or more is logged, and the page is still handed to
    // applyFetchedPage.
    if (page.complete && page.result > 1) LOG_ERROR("拉取股票停牌时间段 result != 1 && result != 0");
    if (!page.complete) LOG_ERROR("拉取股票停牌时间段 reply cut short, stockID {}", table->stockID());
    switch (table->applyFetchedPage(page)) {
      case JQTimeTable::PageOutcome::kNextPage:
        if (auto self = weak.lock()) {
          self->sendSuspendPage(table);
          return;
        }
        // Nobody left to ask the next page: the fetch cannot complete.
        finishSuspend(table, true);
        return;
      case JQTimeTable::PageOutcome::kComplete:
        finishSuspend(table, false);
        return;
      case JQTimeTable::PageOutcome::kFailed:
        finishSuspend(table, true);
        return;
    }
  });
}

void TimeTableFetcher::finishSuspend(const std::shared_ptr<JQTimeTableSuspend>& table, bool failed) {
  if (failed) {
    // The table stays as it was and out of date; the poster's receiver
    // learns the fetch is over and may ask again.
    table->abandonFetch();
  } else {
    // Both updates come before the post, so a receiver finds the table as this fetch leaves it.
    table->updateTimeTableWithFetchedTimeSection();
    table->updateTimeTableWithRequestDone();
  }
  platform::Dictionary info;
  info.set(kJQResponseData, platform::Value(std::static_pointer_cast<JQTimeTable>(table)));
  info.set(kJQKeyTimeTableFetchFailed, platform::Value(failed));
  JQBaseHandler::postNotificationNameInGCDMainQueue(kJQNotifySuspendTimeTableData, nullptr, std::move(info));
}
