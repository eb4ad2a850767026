/*
 * Keeps each user's price notices by stock, pages them out on 6801 and changes them on 6802. Both
 * handlers record the request first, so even one left unanswered shows in requests(), then find
 * the user from the connection. A change is stored under mutex_, and replies and pushes go out
 * after the lock is released. pushChanged() stores and sends as a 6802 would, while pushDue() only
 * sends.
 */
#include "devbroker/PriceNoticeService.h"

#include "devbroker/QuoteUsers.h"
#include "devbroker/WrittenBytes.h"
#include "engine/wire/util_byteios_net.h"

#include <zlib.h>

namespace devbroker {

namespace {

// The next start that tells the client no page follows.
constexpr uint32_t kLastNoticePage = 0xFFFFFFFF;


// A u8 count, then a u8 type and a u32 value for each notice, in ascending order of type.
void writePairs(util_byteios_net& w, const std::map<uint8_t, uint32_t>& notices) {
  w.write_be(static_cast<uint8_t>(notices.size()));
  for (const auto& [type, value] : notices) w.write_be(type).write_be(value);
}

// The buffer starts at zlib's worst-case size; compress() puts the real length in `size`, to which
// the result is then cut. Empty on failure.
std::vector<uint8_t> compressed(const std::vector<uint8_t>& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(size);
  if (compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())) != Z_OK) return {};
  out.resize(size);
  return out;
}

}  // namespace

PriceNoticeService::PriceNoticeService(DevBrokerServer& server, QuoteSessionService& session)
    : server_(server), session_(session) {
  server_.handle(PortKind::kQuote, 6801, [this](FrameConnection& c, const Frame& f) { onFetch(c, f); });
  server_.handle(PortKind::kQuote, 6802, [this](FrameConnection& c, const Frame& f) { onSet(c, f); });
}

// The handlers hold `this`, so they are replaced before the members go.
PriceNoticeService::~PriceNoticeService() {
  server_.handle(PortKind::kQuote, 6801, nullptr);
  server_.handle(PortKind::kQuote, 6802, nullptr);
}

void PriceNoticeService::setNotices(uint64_t userID, std::map<uint64_t, StockPriceNotice> notices) {
  std::lock_guard lock(mutex_);
  notices_[userID] = std::move(notices);
}

std::map<uint64_t, StockPriceNotice> PriceNoticeService::notices(uint64_t userID) const {
  std::lock_guard lock(mutex_);
  const auto it = notices_.find(userID);
  // Looked up with find(), so asking about an unknown user adds no entry.
  return it == notices_.end() ? std::map<uint64_t, StockPriceNotice>{} : it->second;
}

void PriceNoticeService::setPageSize(size_t records) {
  std::lock_guard lock(mutex_);
  // onFetch() divides by the page size, so 0 is stored as 1.
  pageSize_ = records == 0 ? 1 : records;
}

void PriceNoticeService::corruptPage(std::optional<unsigned> page) {
  std::lock_guard lock(mutex_);
  corruptPage_ = page;
}

void PriceNoticeService::repeatNextStart(bool repeat) {
  std::lock_guard lock(mutex_);
  repeatNext_ = repeat;
}

std::vector<QuoteRequest> PriceNoticeService::requests(uint16_t command) const {
  std::lock_guard lock(mutex_);
  std::vector<QuoteRequest> out;
  for (const auto& r : requests_)
    if (r.command == command) out.push_back(r);
  return out;
}

// Each record is a u64 stock ID, the u8 repeat flag and the pairs. One record with one notice
// takes 2 + 8 + 1 + 1 + 5 = 17 bytes.
std::vector<uint8_t> PriceNoticeService::noticeList(const std::vector<std::pair<uint64_t, StockPriceNotice>>& records) {
  auto w = util_byteios_net::growable(1u << 20);
  w.write_be(static_cast<uint16_t>(records.size()));
  for (const auto& [stockID, notice] : records) {
    w.write_be(stockID).write_be(notice.repeatFlag);
    writePairs(w, notice.notices);
  }
  return bytesOf(w);
}

// Unlike a list record, this has a zero u32 between the stock ID and the flag. A stock whose
// notices were removed goes out with a count of 0.
std::vector<uint8_t> PriceNoticeService::changedBody(uint64_t stockID, const StockPriceNotice& notice) {
  auto w = util_byteios_net::growable(2048);
  w.write_be(stockID).write_be(uint32_t{0}).write_be(notice.repeatFlag);
  writePairs(w, notice.notices);
  return bytesOf(w);
}

void PriceNoticeService::record(const FrameConnection& connection, const Frame& frame) {
  std::lock_guard lock(mutex_);
  requests_.push_back({connection.id(), frame.head.command, frame.head.serial, frame.body, frame.decrypted});
}

void PriceNoticeService::onFetch(FrameConnection& connection, const Frame& frame) {
  record(connection, frame);
  const auto user = quoteUserOf(session_, connection.id());
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  uint32_t zero = 0, start = 0;
  uint8_t zipMode = 0;
  // Without a user for the connection, or with a body that can't be read, no reply is sent.
  if (!user || !r.read_be(zero).read_be(start).read_be(zipMode).ok()) return;

  std::vector<std::pair<uint64_t, StockPriceNotice>> page;
  uint32_t next = kLastNoticePage;
  bool corrupt = false;
  {
    std::lock_guard lock(mutex_);
    const auto& all = notices_[*user];
    // With 50 records a page, start 100 is page 2, the number corruptPage() is compared with.
    const size_t pageNumber = start / pageSize_;
    size_t index = 0;
    for (const auto& entry : all) {
      // `start` is a position in the map, which is ordered by stock ID. A start past the end gives
      // an empty page.
      if (index >= start && page.size() < pageSize_) page.push_back(entry);
      ++index;
    }
    // With 120 records and pages of 50, start 0 names 50, 50 names 100, and 100 yields 20 records
    // and the end mark, as 120 is not below 120.
    if (start + page.size() < all.size()) next = static_cast<uint32_t>(start + page.size());
    // Overrides the end mark too, so a client that simply follows the next start would loop.
    if (repeatNext_) next = start;
    corrupt = corruptPage_ && *corruptPage_ == pageNumber;
  }
  std::vector<uint8_t> data = noticeList(page);
  // 0xA5 is no valid first byte of a zlib stream, so inflating fails at the header. In other zip
  // modes the list goes out plain and a corrupt page has no effect.
  if (zipMode == 2) data = corrupt ? std::vector<uint8_t>(data.size() + 4, 0xA5) : compressed(data);
  auto w = util_byteios_net::growable(static_cast<uint32_t>(16 + data.size()));
  // These fields make 14 bytes; the size counts the data as sent, after compression.
  w.write_be(uint8_t{1}).write_be(uint32_t{0}).write_be(next).write_be(zipMode).write_be(static_cast<uint32_t>(data.size()));
  w.write(data.data(), static_cast<uint32_t>(data.size()));
  connection.reply(frame, bytesOf(w));
}

void PriceNoticeService::onSet(FrameConnection& connection, const Frame& frame) {
  record(connection, frame);
  const auto user = quoteUserOf(session_, connection.id());
  if (!user) return;
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  uint64_t stockID = 0;
  StockPriceNotice notice;
  uint8_t count = 0;
  r.read_be(stockID).read_be(notice.repeatFlag).read_be(count);
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    uint8_t type = 0;
    uint32_t value = 0;
    // If a type comes twice, the later value stays.
    if (r.read_be(type).read_be(value).ok()) notice.notices[type] = value;
  }
  // A body that ends early changes nothing stored; the reply then starts with 1 instead of 0.
  if (!r.ok()) {
    connection.reply(frame, {1, 0, 0, 0, 0});
    return;
  }
  {
    std::lock_guard lock(mutex_);
    // Setting no notices removes the stock from the list.
    if (notice.notices.empty()) notices_[*user].erase(stockID);
    else notices_[*user][stockID] = notice;
  }
  connection.reply(frame, {0, 0, 0, 0, 0});
  // The connection that made the change has its reply, so only the user's others get the push.
  for (const auto& c : quoteConnectionsOf(server_, session_, *user))
    if (c->id() != connection.id()) c->send(6803, 0, changedBody(stockID, notice));
}

// The change is stored even when the user has no connection and the result is false; a later 6801
// then shows it.
bool PriceNoticeService::pushChanged(uint64_t userID, uint64_t stockID, const StockPriceNotice& notice) {
  {
    std::lock_guard lock(mutex_);
    if (notice.notices.empty()) notices_[userID].erase(stockID);
    else notices_[userID][stockID] = notice;
  }
  const auto targets = quoteConnectionsOf(server_, session_, userID);
  for (const auto& c : targets) c->send(6803, 0, changedBody(stockID, notice));
  return !targets.empty();
}

// Three zero u32 fields stand between the stock ID and the pairs. The stored notices are neither
// read nor changed.
bool PriceNoticeService::pushDue(uint64_t userID, uint64_t stockID, const std::map<uint8_t, uint32_t>& notices) {
  auto w = util_byteios_net::growable(2048);
  w.write_be(stockID).write_be(uint32_t{0}).write_be(uint32_t{0}).write_be(uint32_t{0});
  writePairs(w, notices);
  const auto body = bytesOf(w);
  const auto targets = quoteConnectionsOf(server_, session_, userID);
  for (const auto& c : targets) c->send(6804, 0, body);
  return !targets.empty();
}

}  // namespace devbroker
