#pragma once

// Fetches trading-time tables (6150) and suspension tables (6152) page by
// page over the quote connection: what the quote handler's
// getTimeTableTrade / getTimeTableSuspend and their decoders do.
//
// Threads: a table belongs to the queue of its owner, and the fetcher only
// touches it there. Requests are written and replies decoded on the quote
// handler's queue, which keeps each pending table under the request's
// serial (the handler's commands); each decoded page goes back to the
// owner's queue, where it is applied and the next page is asked for.
// Trade tables live on the queue given to setTradeCompletion, suspension
// tables on the main queue.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/chart/JQTimeTable.h"
#include "engine/chart/JQTimeTableSuspend.h"
#include "engine/chart/JQTimeTableTrade.h"
#include "platform/SerialQueue.h"

class JQBaseHandler;
class jw_packer;

class TimeTableFetcher : public std::enable_shared_from_this<TimeTableFetcher> {
 public:
  // Called on the trade tables' queue when a fetch ended, successfully or
  // not; with nullptr for a reply that matched no pending request.
  using TradeCompletion = std::function<void(const std::shared_ptr<JQTimeTableTrade>&)>;

  // A fetcher that receives the handler's 6150 and 6152 replies.
  static std::shared_ptr<TimeTableFetcher> install(const std::shared_ptr<JQBaseHandler>& handler);

  // Before the first trade table is fetched.
  void setTradeCompletion(std::shared_ptr<platform::TaskQueue> queue, TradeCompletion completion);

  // One 6150 page request for the table's prepared fetch. Call on the trade
  // tables' queue. Nothing is sent for a missing table, a market other than
  // 0 to 5 or 10, or a wire chart type of 10 or more.
  void getTimeTableTrade(const std::shared_ptr<JQTimeTableTrade>& table);
  // One 6152 page request. Call on the main queue. The fetch ends with
  // kJQNotifySuspendTimeTableData on the main queue, also when it fails.
  void getTimeTableSuspend(const std::shared_ptr<JQTimeTableSuspend>& table);

  // Reply decoders (quote handler's queue).
  void getTimeTableTradeDecode(jw_packer& packer);
  void getTimeTableSuspendDecode(jw_packer& packer);

 private:
  explicit TimeTableFetcher(std::weak_ptr<JQBaseHandler> handler) : handler_(std::move(handler)) {}
  void sendTradePage(const std::shared_ptr<JQTimeTableTrade>& table);
  void sendSuspendPage(const std::shared_ptr<JQTimeTableSuspend>& table);
  void finishTrade(const std::shared_ptr<JQTimeTableTrade>& table);
  static void finishSuspend(const std::shared_ptr<JQTimeTableSuspend>& table, bool failed);
  std::shared_ptr<platform::TaskQueue> tradeQueue() const;
  TradeCompletion tradeCompletion() const;

  std::weak_ptr<JQBaseHandler> handler_;
  mutable std::mutex mutex_;
  std::shared_ptr<platform::TaskQueue> tradeQueue_;
  TradeCompletion tradeCompletion_;
};
