#pragma once

// The session handler of the quote connection: login 6001 (under the trade
// session key), keep-alive 6003 and key update 6004 (under the quote key),
// the steps after each login, the dispatcher of every quote frame, the live
// subscription (6201) driven by observation of stocks, the decoding of pushes
// (6202) and the global information (6301, 6302).
//
// Threads: requests are built and replies decoded on the handler's queue,
// which owns the subscribed-stock table. The subscription bookkeeping, the
// waiting set and its 1.0 s timer live on the main queue; registrations made
// on another queue hand their bookkeeping there. Every change to a stock is
// made on the main queue, one block per push frame.

#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQSubscriptionSink.h"
#include "engine/quote/SubscribeBatcher.h"
#include "engine/quote/SubscriptionBook.h"
#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class JQStock;
class JQSubscribeStock;
class JQStockMananger;
class JQPriceNoticeManager;
struct JQStockInfoReply;
enum JQQuoteServerState : int;

// The item types of the global information (6301, 6302), a u16 on the wire.
// An item of another type is skipped by its length.
enum JQGlobalInfoType : uint16_t {
  JQGlobalInfoTypeStockListSequence = 1,
  JQGlobalInfoTypeReserved2 = 2,  // read, not used
  JQGlobalInfoTypeMarketState = 3,
  JQGlobalInfoTypeReserved4 = 4,  // read, not used
  JQGlobalInfoTypeMarketTimeInfo = 5,
  JQGlobalInfoTypeClickRefreshInfo = 6,
};

inline constexpr const char* kJQKeyStockListServerSequence = "kJQKeyStockListServerSequence";
inline constexpr const char* kJQNotifyQuoteClickRefreshInfoFinish = "kJQNotifyQuoteClickRefreshInfoFinish";
// A sorted or warrant list (6203); object: the request's context.
inline constexpr const char* kJQNotifyShortHandlerFinish = "kJQNotifyShortHandlerFinish";
// Key of the user defaults formed with "%@OfMarket%d" and the plate market.
inline constexpr const char* kJQPlateListClientSequence = "kJQPlateListClientSequence";

// What the quote session calls of parts built elsewhere (the watch list, the
// trading-time controller, the one-shot requests). A missing one is skipped.
struct JQQuoteHandlerServices {
  std::function<void()> watchListDownload;
  // Login time (Unix seconds) and, from a global-information push, the
  // per-market time values by market-ID text.
  std::function<void(uint32_t loginTime, const std::optional<std::map<std::string, uint64_t>>& marketTimeInfo)>
      updateTimeTableTrade;
  std::function<void(const std::shared_ptr<JQStock>&)> getTickersForStock;
  std::function<void()> getClickPriceInfo;
  // A decoded information-list reply (6501), for the engine's per-stock news
  // registry (JQStockInfoRegistry); called on the quote queue.
  std::function<void(const JQStockInfoReply&)> didFetchedStockInfo;
};

class JQQuoteHandler : public JQBaseHandler, public JQSubscriptionSink {
 public:
  // initWithQueue: the handler of the engine whose application data is
  // `data`, with its subscription timer armed on the main queue. Stocks
  // subscribe through it once it is their sink (the engine root connects it
  // to the application data's store).
  static std::shared_ptr<JQQuoteHandler> create(std::shared_ptr<platform::SerialQueue> queue,
                                                std::shared_ptr<JQAppData> data);

  JQQuoteHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data);
  ~JQQuoteHandler() override;

  void setServices(JQQuoteHandlerServices services);
  // Changes some hooks and keeps the others.
  void updateServices(const std::function<void(JQQuoteHandlerServices&)>& change);

  // Receivers of the watch-list (5101-5103) and price-notice (6801-6804)
  // replies; held weakly, a missing one drops its replies.
  void setStockManager(std::weak_ptr<JQStockMananger> manager);
  std::shared_ptr<JQStockMananger> stockManager() const;
  void setPriceNoticeMananger(std::weak_ptr<JQPriceNoticeManager> manager);
  std::shared_ptr<JQPriceNoticeManager> priceNoticeMananger() const;

  // --- session ---
  void login() override;
  void loginDecode(jw_packer& packer);
  void userDidLogined();
  void keepAlive() override;
  void keepAliveDecode(jw_packer& packer);
  void keyUpdate() override;
  void keyUpdateDecode(jw_packer& packer);
  void messageDecode(jw_packer& packer);
  void decodePacker(jw_packer& packer) override;
  void socketDidDisconnect(const platform::ErrorPtr& error) override;

  // --- subscription (main queue) ---
  void subscribeStock(const std::shared_ptr<JQSubscribeStock>& stock);
  void onTimerFire();
  void subscribeFlush();
  // Any queue: queues one request per 3,010 stocks on the handler's queue.
  // With `updateCurrentStocks` the subscribed-stock table follows the masks.
  void subscribeStocks(std::vector<std::shared_ptr<JQSubscribeStock>> stocks, bool updateCurrentStocks);
  void subscribeDecode(jw_packer& packer);
  void subscribeBroker(std::optional<int> subscribe, std::optional<int> unsubscribleBroker);
  // The stock's observation hooks (any queue; the work moves to main).
  void observerAdded(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer,
                     const std::string& keyPath) override;
  void observerRemoved(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer,
                       const std::string& keyPath) override;

  // --- pushes (handler's queue) ---
  void subscribePushDecode(jw_packer& packer);

  // --- global information ---
  void globalInfoGet();
  void globalInfoGetStockList();
  void globalInfoDecode(jw_packer& packer, bool push);

  // --- sorted and warrant lists (6203) ---
  // `context` comes back as the notification's object; a context that is a
  // JQSortedListContext with a market type chooses the market-wide list.
  void getSortedListDataForStock(const std::shared_ptr<JQStock>& stock, int filter, int sort, bool asc,
                                 std::shared_ptr<platform::Object> context);
  void getSortedListDataForStockDecode(jw_packer& packer);

  // --- one-shot requests ---
  // An outstanding page of older ticks is given up after this long.
  static constexpr double kTickerRequestTimeout = 10.0;
  // Any queue. Sends nothing while a page for the stock is outstanding; the
  // reply is applied only while the stock's tickerNextKey is the one asked with.
  void getTickersForStock(const std::shared_ptr<JQStock>& stock);
  void getTickersDecode(jw_packer& packer);
  void getClickPriceInfo();
  void getClickPriceInfoDecode(jw_packer& packer);
  void getClickPriceOfStockID(uint64_t ID);
  void getClickPriceOfStockIDDecode(jw_packer& packer);
  void infoSecurityWarrant(uint64_t ID);
  void infoSecurityWarrantDecode(jw_packer& packer);
  void getTradeDayList();
  void getTradeDayListDecode(jw_packer& packer);
  void getStockInfoListForStockID(uint64_t ID, uint32_t localSequence);
  void getStockInfoListDecode(jw_packer& packer);
  void getPlateListForMarket(uint16_t market);
  void getPlateListDecode(jw_packer& packer);
  // Values: lists of four numbers, of which the first two are sent.
  void uploadHardwareInfoWithDic(const platform::Dictionary& dictionary);

  // Handler's queue: the subscribed-stock table.
  std::shared_ptr<JQSubscribeStock> subscribedStockForID(uint64_t ID) const;
  size_t allSubscribedStocksCount() const { return allSubscribedStocks_.size(); }
  // Main queue.
  const SubscriptionBook& subscriptionBook() const { return book_; }
  size_t waitingStockCount() const { return batcher_.waitingCount(); }

 private:
  JQQuoteHandlerServices services() const;
  void stockInfoListDecoded(const JQStockInfoReply& reply);
  void writeRequest(uint16_t command, const std::vector<uint8_t>& body);
  void resetHoldersForServerState(std::vector<std::shared_ptr<JQSubscribeStock>> stocks, JQQuoteServerState state);
  void runOnMain(std::function<void()> block);
  void globalInfoItem(JQGlobalInfoType type, util_byteios_net& item, bool push);
  // Handler's queue.
  void requestTickers(uint64_t ID, uint64_t nextKey);

  mutable std::mutex servicesMutex_;
  JQQuoteHandlerServices services_;
  std::weak_ptr<JQStockMananger> stockManager_;
  std::weak_ptr<JQPriceNoticeManager> priceNoticeMananger_;

  // Handler's queue.
  std::unordered_map<uint64_t, std::shared_ptr<JQSubscribeStock>> allSubscribedStocks_;
  // Stock ID -> when its outstanding 6126 is given up.
  std::unordered_map<uint64_t, platform::Clock::MonoTime> tickerRequestDeadlines_;

  // Main queue.
  SubscriptionBook book_;
  SubscribeBatcher batcher_;
};
