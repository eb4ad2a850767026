#pragma once

// The information lists (news, bulletins, reports) of one stock, and the
// class methods of the registry of the objects that watch them.
//
// A screen registers itself for a stock code and asks for the lists; they
// come from the market's news server over HTTP (reused for an hour of server
// time) and from the quote server's information-list reply, which is merged
// in. Infos of stocks nobody watches any more stay in a small pool so that
// going back to a stock soon costs no fetch.
//
// The registry, its tables and class values belong to the engine
// (JQStockInfoRegistry.h): the class methods below forward to the current
// engine's (JQCurrentEngine.h); without one nothing is registered, an ask is
// answered with nil and the class values keep their defaults.
//
// Threads: registration runs on the main queue, fetches on the queue the
// caller hands (the utility queue), merges on the quote queue.

#include "engine/quote/JQStockInfoDelegate.h"
#include "engine/quote/JQStockInfoItem.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class JQAppData;
class JQStock;
namespace platform {
class TaskQueue;
}

// A decoded information-list reply of the quote server.
struct JQStockInfoReply {
  int result = 0;
  uint64_t stockID = 0;
  uint32_t serverSequence = 0;
  std::vector<std::shared_ptr<JQStockInfoItem>> news, bulletins, reports;
};

class JQStockInfo {
 public:
  using Items = std::vector<std::shared_ptr<JQStockInfoItem>>;
  using Object = std::shared_ptr<JQStockInfoDelegate>;

  // Base URLs ("http://host:port") of the news hosts.
  struct NewsHosts {
    std::string hkDataServer;  // Hong Kong and any market but US
    std::string usNewsServer;  // US
    std::string jumpServer;    // jump links of both markets
  };

  // How a news list is loaded.
  struct FetchOptions {
    std::chrono::milliseconds timeout{15000};
    std::size_t maxBytes = 4u * 1024u * 1024u;
  };

  // The class values before the news screen sets them.
  static constexpr int kDefaultSkinType = 3;
  static constexpr int kDefaultClientType = 1;
  static constexpr uint32_t kReuseSeconds = 3600;
  static constexpr std::size_t kPoolTrimThreshold = 8;
  static constexpr std::size_t kPoolTrimCount = 4;
  // What is kept of a news list: the items the request asks for, headlines
  // cut to this many characters (a row shows far fewer), a few symbols each.
  static constexpr std::size_t kMostNewsItems = 500;
  static constexpr std::size_t kLongestTitle = 200;
  static constexpr std::size_t kMostSymbols = 32;
  static constexpr std::size_t kLongestSymbol = 32;

  // The news items of a news-list body; nullopt when the body is not a
  // JSON object with a "data" array.
  static std::optional<Items> newsItemsOfBody(std::string_view body, JQStockMarketType marketType);

  JQStockInfo() = default;
  JQStockInfo(std::string stockCode, uint64_t stockID, JQStockMarketType stockMarketType);

  uint64_t stockID() const { return stockID_; }
  void setStockID(uint64_t v) { stockID_ = v; }
  const std::string& stockCode() const { return stockCode_; }
  void setStockCode(std::string v) { stockCode_ = std::move(v); }
  JQStockMarketType stockMarketType() const { return stockMarketType_; }
  void setStockMarketType(JQStockMarketType v) { stockMarketType_ = v; }
  uint32_t localSequence() const { return localSequence_; }
  void setLocalSequence(uint32_t v) { localSequence_ = v; }
  uint32_t lastSucceeUpdatedTime() const { return lastSucceeUpdatedTime_; }
  void setLastSucceeUpdatedTime(uint32_t v) { lastSucceeUpdatedTime_ = v; }
  uint32_t deactivatedTime() const { return deactivatedTime_; }
  void setDeactivatedTime(uint32_t v) { deactivatedTime_ = v; }
  // Set on the copy of the held lists a failed fetch answers with, so a
  // screen can tell a failure from an empty answer.
  bool lastFetchFailed() const { return lastFetchFailed_; }
  void setLastFetchFailed(bool v) { lastFetchFailed_ = v; }

  // Mutable lists: only for the maker of an info, before it is published.
  Items& mtAryNewsItem() { return news_; }
  Items& mtAryBulletinsItem() { return bulletins_; }
  Items& mtAryReportsItem() { return reports_; }
  // Copies of the lists.
  Items aryNewsItem() const { return news_; }
  Items aryBulletinItem() const { return bulletins_; }
  Items aryReportItem() const { return reports_; }

  // --- class-wide values (the current engine's) ---
  static int skinType();
  // 1 to 3; other values are ignored.
  static void setSkinType(int type);
  static int clientType();
  // 1 or 2; other values are ignored.
  static void setClientType(int type);

  // "hk" for 0, "us" for 1, "" otherwise.
  static std::string codeSubfixWithMarketType(uint32_t marketType);
  static std::string newsListURLPrefixWithMarketType(uint32_t marketType);
  static std::string viewNewsURLPrefixWithMarketType(uint32_t marketType);
  static std::string emptyNewsURLWithMarketType(uint32_t marketType);
  static std::string jumpNewsURLPrefix();
  static std::shared_ptr<JQStock> mappedStockForStock(std::shared_ptr<JQStock> stock);

  // --- registry (the current engine's) ---
  // Each call is handed the application data of the caller's engine, where
  // stock codes are looked up and the server time is read (none: no stock is
  // found and the time is unknown). A news list loading on another queue
  // holds it weakly, so it never keeps the data nor reads it once it ended.
  //
  // The registry holds its objects weakly.
  static void registerObject(const std::shared_ptr<JQAppData>& data, const Object& object,
                             const std::optional<std::string>& stockCode);
  // Without a code, from every stock.
  static void unregisterObject(const std::shared_ptr<JQAppData>& data, const Object& object,
                               const std::optional<std::string>& stockCode);
  // Answers the object exactly once through didFetchedStockInfo. A news list
  // is loaded on `fetchQueue` (the trade service's utility queue, handed by
  // the caller); with none, the held lists answer at once, marked as failed.
  static void getStockInfoForObject(const std::shared_ptr<JQAppData>& data, const Object& object,
                                    const std::optional<std::string>& stockCode,
                                    const std::shared_ptr<platform::TaskQueue>& fetchQueue, bool forceUpdate = false);
  // Merges a decoded information-list reply (quote queue).
  static void didFetchedStockInfo(const JQStockInfoReply& reply);
  // Logs the registered objects per stock, named through `data`.
  static void testPrintRegisterInfo(const std::shared_ptr<JQAppData>& data);

  // --- deployment (the current engine's; without one the configured web
  // host serves every list) ---
  static NewsHosts newsHosts();
  static FetchOptions fetchOptions();
  // Snapshots of the tables (diagnostics).
  static std::shared_ptr<JQStockInfo> activeInfoForStockID(uint64_t stockID);
  static std::shared_ptr<JQStockInfo> deactivatedInfoForStockID(uint64_t stockID);
  static std::size_t deactivatedCount();
  static std::size_t observerCount(uint64_t stockID);

 private:
  uint64_t stockID_ = 0;
  std::string stockCode_;
  JQStockMarketType stockMarketType_ = JQStockMarketTypeHK;
  uint32_t localSequence_ = 0;
  uint32_t lastSucceeUpdatedTime_ = 0;
  uint32_t deactivatedTime_ = 0;
  bool lastFetchFailed_ = false;
  Items news_, bulletins_, reports_;
};
