/*
 * Builds the price-notice requests and turns replies and pushes into the map of notices per stock.
 * A full fetch opens an empty collection on the handler's queue; page replies are decoded into it
 * and either ask for the next page or, at the last one, move the collection to the main queue to
 * replace the map. A change pushed for one stock alters one entry there, while a notice come due
 * is posted as a notification and leaves the map alone. Queue hops carry weak pointers, so a
 * manager destroyed meanwhile turns the pending block into nothing.
 */
#include "engine/quote/JQPriceNoticeManager.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQCommands.h"
#include "engine/core/JQStock.h"
#include "engine/quote/JQPriceNotice.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <zlib.h>

#include <vector>

namespace {

// Every inflation is bounded by ten times the compressed length.
constexpr uint64_t kInflateFactor = 10;

// Reads k (type, value) pairs into a notice, logging each.
bool readPairs(util_byteios_net& r, uint8_t count, JQPriceNotice& notice, const std::shared_ptr<JQStock>& stock) {
  // Collected aside and handed over after the last pair, so a short read leaves the notice
  // unchanged. A type sent twice keeps its later value.
  std::map<uint8_t, uint32_t> pairs;
  for (unsigned i = 0; i < count; ++i) {
    uint8_t type = 0;
    uint32_t value = 0;
    if (!r.read_be(type).read_be(value).ok()) return false;
    LOG_WARN("Stock {} price notice {} {}", stock ? stock->name() : std::string("(null)"), type, value);
    pairs[type] = value;
  }
  notice.setNotices(std::move(pairs));
  return true;
}

}  // namespace

bool JQPriceNoticeManager::StockByID::operator()(const std::shared_ptr<JQStock>& a,
                                                 const std::shared_ptr<JQStock>& b) const {
  // A null stock orders as ID 0, so a lookup with null dereferences nothing; two JQStock objects
  // with the same ID count as one key.
  return (a ? a->ID() : 0) < (b ? b->ID() : 0);
}

void JQPriceNoticeManager::setHandler(std::weak_ptr<JQQuoteHandler> handler) {
  std::lock_guard lock(mutex_);
  // Held weakly, so the manager does not keep the handler alive; the request methods return
  // without sending once it is gone.
  handler_ = std::move(handler);
}

void JQPriceNoticeManager::bindToHandler(const std::shared_ptr<JQPriceNoticeManager>& manager,
                                         const std::shared_ptr<JQQuoteHandler>& handler) {
  if (!manager || !handler) return;
  manager->setHandler(handler);
  handler->setPriceNoticeMananger(manager);
}

std::shared_ptr<JQQuoteHandler> JQPriceNoticeManager::handler() const {
  std::lock_guard lock(mutex_);
  return handler_.lock();
}

std::shared_ptr<JQPriceNotice> JQPriceNoticeManager::noticeForStock(const std::shared_ptr<JQStock>& stock) const {
  const auto it = stockNotices_.find(stock);
  return it == stockNotices_.end() ? nullptr : it->second;
}

// ---- fetch, 6801

void JQPriceNoticeManager::fetchPriceNotices() {
  auto h = handler();
  if (!h) return;
  std::weak_ptr<JQPriceNoticeManager> weak = weak_from_this();
  h->dispatchQueue()->async([weak] {
    auto self = weak.lock();
    if (!self) return;
    // A new fetch abandons an unfinished one.
    self->tempStockNotices_.emplace();
    self->askedStarts_.clear();
    self->pages_ = 0;
    self->sendPageRequest(0, kZipMode);
  });
}

void JQPriceNoticeManager::fetchPriceNotices(uint32_t start, uint8_t zipMode) {
  auto h = handler();
  if (!h) return;
  std::weak_ptr<JQPriceNoticeManager> weak = weak_from_this();
  // Opens no collection: the reply is used while a fetch begun by the overload above is in
  // progress, and is dropped otherwise.
  h->dispatchQueue()->async([weak, start, zipMode] {
    if (auto self = weak.lock()) self->sendPageRequest(start, zipMode);
  });
}

void JQPriceNoticeManager::sendPageRequest(uint32_t start, uint8_t zipMode) {
  auto h = handler();
  if (!h) return;
  // First and following pages are both sent through here, so the decoder can recognize a repeated
  // start and count the pages. With starts 0, 200 and then 0 again, the second reply ends the
  // fetch.
  askedStarts_.insert(start);
  ++pages_;
  h->writeCommand(
      JQQuoteCommandPriceNotices, false, platform::Value(),
      [=](util_byteios_net& w) { w.write_be(uint32_t{0}).write_be(start).write_be(zipMode); }, nullptr);
}

void JQPriceNoticeManager::failFetch(const char* why) {
  LOG_WARN("price-notice fetch failed: {}; the notices in force are kept", why);
  tempStockNotices_.reset();
  askedStarts_.clear();
  pages_ = 0;
  std::weak_ptr<JQPriceNoticeManager> weak = weak_from_this();
  // The counter belongs to the main queue, while this method runs on the quote queue.
  performBlockInMainThread([weak] {
    if (auto self = weak.lock()) ++self->failedFetches_;
  });
}

bool JQPriceNoticeManager::decodePriceNotices(util_byteios_net& r) {
  uint16_t count = 0;
  if (!r.read_be(count).ok()) return false;
  auto* data = data_.get();
  for (unsigned i = 0; i < count; ++i) {
    uint64_t ID = 0;
    uint8_t flag = 0, k = 0;
    if (!r.read_be(ID).read_be(flag).read_be(k).ok()) return false;
    auto stock = data->stockByID(ID);
    auto notice = std::make_shared<JQPriceNotice>();
    notice->setRepeat(flag == 1);
    if (!readPairs(r, k, *notice, stock)) return false;
    // A record without pairs or for an unknown stock is read to its end but not kept, so the next
    // record still starts at the right byte.
    if (k > 0 && stock && tempStockNotices_) (*tempStockNotices_)[stock] = std::move(notice);
  }
  return true;
}

void JQPriceNoticeManager::fetchPriceNoticesDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0xFF;
  if (!r.read_be(result).ok()) return;
  if (result == 0) {
    uint32_t unused = 0;
    r.read_be(unused);
    return;
  }
  if (result != 1) return;
  if (!tempStockNotices_) {
    LOG_WARN("price-notice page without a fetch in progress; dropped");
    return;
  }
  uint32_t unused = 0, next = 0, length = 0;
  uint8_t zipMode = 0;
  if (!r.read_be(unused).read_be(next).read_be(zipMode).read_be(length).ok()) return failFetch("page header cut short");

  if (zipMode == 2) {
    // uncompress reads as many bytes as it is told to, so the announced length is checked against
    // what the reply holds.
    if (length > r.remaining()) return failFetch("compressed page shorter than announced");
    // size goes in as the buffer's capacity and comes out as the bytes written. A page of 300
    // compressed bytes gets 3000, and one that inflates to more ends with an rc other than Z_OK.
    uLongf size = static_cast<uLongf>(kInflateFactor * length);
    std::vector<uint8_t> inflated(size);
    const int rc = uncompress(inflated.data(), &size, r.data() + r.read_position(), length);
    r.skip(length);
    if (rc != Z_OK) return failFetch("page does not inflate");
    util_byteios_net page(inflated.data(), static_cast<uint32_t>(size));
    if (!decodePriceNotices(page)) return failFetch("inflated page cut short");
  } else if (!decodePriceNotices(r)) {
    return failFetch("page cut short");
  }

  if (next == kLastPage) {
    std::weak_ptr<JQPriceNoticeManager> weak = weak_from_this();
    performBlockInMainThread([weak, notices = std::move(*tempStockNotices_)]() mutable {
      if (auto self = weak.lock()) {
        self->stockNotices_ = std::move(notices);
        ++self->completedFetches_;
      }
    });
    // Moving the map out left the optional engaged; the reset is what marks the fetch as over, so
    // a later page is dropped.
    tempStockNotices_.reset();
    askedStarts_.clear();
    pages_ = 0;
    return;
  }
  if (askedStarts_.count(next)) return failFetch("next start asked for before");
  // pages_ counts requests sent, the first included, so the reply to the 1000th fails the fetch
  // unless it is the last page.
  if (pages_ >= kMaxPages) return failFetch("too many pages");
  sendPageRequest(next, zipMode);
}

// ---- set, 6802

void JQPriceNoticeManager::setPriceNotice(const std::shared_ptr<JQPriceNotice>& notice,
                                          const std::shared_ptr<JQStock>& stock) {
  auto h = handler();
  if (!h || !notice || !stock) return;
  const uint64_t ID = stock->ID();
  const bool repeat = notice->repeat();
  const auto pairs = notice->notices();
  h->writeCommand(
      JQQuoteCommandPriceNoticeSet, false, platform::Value(),
      [=](util_byteios_net& w) {
        // Repeat goes out as 1 and apply-once as 2; the decoders set repeat for 1 alone, so both
        // read back as they were sent.
        w.write_be(ID).write_be(static_cast<uint8_t>(repeat ? 1 : 2)).write_be(static_cast<uint8_t>(pairs.size()));
        for (const auto& [type, value] : pairs) w.write_be(type).write_be(value);
      },
      nullptr);
}

void JQPriceNoticeManager::setPriceNoticeDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint8_t result = 0;
  uint32_t unused = 0;
  if (!r.read_be(result).read_be(unused).ok()) LOG_WARN("setPriceNotice Fail");
}

// ---- pushes, 6803 and 6804

void JQPriceNoticeManager::priceNoticeChangedDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint64_t ID = 0;
  uint32_t unused = 0;
  uint8_t flag = 0, k = 0;
  if (!r.read_be(ID).read_be(unused).read_be(flag).read_be(k).ok()) {
    LOG_WARN("priceNoticeChangedDecode: push cut short");
    return;
  }
  auto stock = data_->stockByID(ID);
  std::shared_ptr<JQPriceNotice> notice;
  // No pairs means the stock has no notices any more: notice stays null and the block on the main
  // queue erases the entry.
  if (k > 0) {
    notice = std::make_shared<JQPriceNotice>();
    notice->setRepeat(flag == 1);
    if (!readPairs(r, k, *notice, stock)) {
      LOG_WARN("priceNoticeChangedDecode: push for stock {} cut short", ID);
      return;
    }
  }
  if (!stock) return;
  std::weak_ptr<JQPriceNoticeManager> weak = weak_from_this();
  performBlockInMainThread([weak, stock, notice] {
    auto self = weak.lock();
    if (!self) return;
    if (notice) self->stockNotices_[stock] = notice;
    else self->stockNotices_.erase(stock);
  });
}

void JQPriceNoticeManager::priceNoticePushDecode(jw_packer& packer) {
  auto& r = packer.reader();
  uint64_t ID = 0;
  uint32_t a = 0, b = 0, c = 0;
  uint8_t k = 0;
  if (!r.read_be(ID).read_be(a).read_be(b).read_be(c).read_be(k).ok()) {
    LOG_WARN("priceNoticePushDecode: push cut short");
    return;
  }
  auto stock = data_->stockByID(ID);
  // This message carries no repeat flag, so repeat() of the posted notice stays false.
  auto notice = std::make_shared<JQPriceNotice>();
  if (!readPairs(r, k, *notice, stock)) {
    LOG_WARN("priceNoticePushDecode: push for stock {} cut short", ID);
    return;
  }
  if (!stock) return;
  postNotificationNameInOperationMainQueue(kJQNotifyQuotePriceNotice, nullptr,
                                           {{"JQStock", platform::Value(stock)}, {"PriceNotice", platform::Value(notice)}});
}
