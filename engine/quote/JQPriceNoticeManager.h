#pragma once

// The price notices of every stock, kept at the quote server: a full fetch
// page by page (6801, pages optionally zlib-compressed), the notices of one
// stock sent (6802), the server's changes applied (push 6803) and a notice
// come due turned into `kJQNotifyQuotePriceNotice` (push 6804).
//
// A fetch replaces the whole set once, after its last page; a page that
// cannot be read, a next start asked for before, or more than kMaxPages
// pages end the fetch as failed and keep the set in force.
//
// Threads: requests are written and replies decoded on the quote queue,
// where the set being collected lives; `stockNotices` changes on the main
// queue only.

#include "engine/core/JQBaseMananger.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class JQPriceNotice;
class JQAppData;
class JQQuoteHandler;
class JQStock;
class jw_packer;
class util_byteios_net;

// userInfo: "JQStock" the stock, "PriceNotice" the notice come due.
inline constexpr const char* kJQNotifyQuotePriceNotice = "kJQNotifyQuotePriceNotice";

class JQPriceNoticeManager : public JQBaseMananger, public std::enable_shared_from_this<JQPriceNoticeManager> {
 public:
  // Keys compare by stock ID.
  struct StockByID {
    bool operator()(const std::shared_ptr<JQStock>& a, const std::shared_ptr<JQStock>& b) const;
  };
  using StockNotices = std::map<std::shared_ptr<JQStock>, std::shared_ptr<JQPriceNotice>, StockByID>;

  static constexpr uint32_t kLastPage = 0xFFFFFFFF;
  static constexpr uint8_t kZipMode = 2;
  // A fetch taking more pages than this is a peer that never ends it.
  static constexpr unsigned kMaxPages = 1000;

  // The manager of the engine whose application data is `data`.
  explicit JQPriceNoticeManager(std::shared_ptr<JQAppData> data) : data_(std::move(data)) {}

  // The handler requests go through (unset: none). Binding also makes this manager the handler's receiver.
  void setHandler(std::weak_ptr<JQQuoteHandler> handler);
  static void bindToHandler(const std::shared_ptr<JQPriceNoticeManager>& manager,
                            const std::shared_ptr<JQQuoteHandler>& handler);

  // Main queue.
  const StockNotices& stockNotices() const { return stockNotices_; }
  std::shared_ptr<JQPriceNotice> noticeForStock(const std::shared_ptr<JQStock>& stock) const;
  // Main queue: completed fetches, and fetches ended as failed.
  unsigned completedFetches() const { return completedFetches_; }
  unsigned failedFetches() const { return failedFetches_; }

  // Any queue.
  void fetchPriceNotices();
  void fetchPriceNotices(uint32_t start, uint8_t zipMode);
  void setPriceNotice(const std::shared_ptr<JQPriceNotice>& notice, const std::shared_ptr<JQStock>& stock);

  // Quote queue.
  // Decodes a list of notice records into the set being collected; false
  // when the list cannot be read to its end.
  bool decodePriceNotices(util_byteios_net& reader);
  void fetchPriceNoticesDecode(jw_packer& packer);
  void setPriceNoticeDecode(jw_packer& packer);
  void priceNoticeChangedDecode(jw_packer& packer);
  void priceNoticePushDecode(jw_packer& packer);

 private:
  const std::shared_ptr<JQAppData> data_;
  std::shared_ptr<JQQuoteHandler> handler() const;
  void sendPageRequest(uint32_t start, uint8_t zipMode);
  // Quote queue: abandons the fetch in progress; the set in force stays.
  void failFetch(const char* why);

  mutable std::mutex mutex_;
  std::weak_ptr<JQQuoteHandler> handler_;

  // Quote queue.
  std::optional<StockNotices> tempStockNotices_;
  std::set<uint32_t> askedStarts_;
  unsigned pages_ = 0;

  // Main queue.
  StockNotices stockNotices_;
  unsigned completedFetches_ = 0;
  unsigned failedFetches_ = 0;
};
