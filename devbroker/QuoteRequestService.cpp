/*
 * Answers one-shot quote requests from data that the setters put into maps, all guarded by mutex_.
 * A frame enters at onRequest(), is recorded, and answer() turns it into a reply body, but only if
 * the session service knows a logged-in user for the connection. The body is then sent at once or,
 * while its command is on hold, parked in held_ until one of the release methods sends it. Replies
 * are sent with mutex_ released. The warrant lists are the one answer computed from the market
 * rather than looked up.
 */
#include "devbroker/QuoteRequestService.h"

#include "devbroker/QuoteUsers.h"
#include "devbroker/WrittenBytes.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"

#include <algorithm>
#include <chrono>
#include <string>

namespace devbroker {

namespace {

// The constructor registers these commands and the destructor clears them, so a new case in
// answer() is reached only if its number is added here.
constexpr uint16_t kRequestCommands[] = {6203, 6126, 6511, 6512, 6124, 6125, 6501, 6401, 9001};
// The count in a 6126 request can lower this limit but not raise it: 30 gives at most 30 ticks,
// 500 gives at most 100.
constexpr uint16_t kMaxTicksPerPage = 100;


// Cut to 32 bits because lastClickTime is stored and sent that wide. It is also the clock of
// warrantsOf() while no market is set.
uint32_t nowSeconds() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// A five-level book around a price, for stocks without one set.
std::vector<BookSide> defaultBook(uint32_t price) {
  std::vector<BookSide> sides{{1, {}}, {2, {}}};
  for (uint32_t i = 0; i < 5; ++i) {
    // For a price of 10000 the asks run 10010, 10020 up to 10050, with volumes 1000 to 5000.
    sides[0].levels.push_back({price + 10 * (i + 1), 1000ull * (i + 1), static_cast<uint16_t>(i + 1)});
    // The price is unsigned, so levels that would fall below zero are set to 0 instead of
    // wrapping: a price of 30 gives bids 20, 10, 0, 0, 0.
    sides[1].levels.push_back({price > 10 * (i + 1) ? price - 10 * (i + 1) : 0, 2000ull * (i + 1), static_cast<uint16_t>(i + 2)});
  }
  return sides;
}

}  // namespace

// The handlers capture this, so the object must stay at its address for as long as they are
// registered.
QuoteRequestService::QuoteRequestService(DevBrokerServer& server, QuoteSessionService& session)
    : server_(server), session_(session) {
  for (uint16_t command : kRequestCommands)
    server_.handle(PortKind::kQuote, command, [this](FrameConnection& c, const Frame& f) { onRequest(c, f); });
}

// Clears the handlers that point at this object. The server is used here, so it must outlive the
// service.
QuoteRequestService::~QuoteRequestService() {
  for (uint16_t command : kRequestCommands) server_.handle(PortKind::kQuote, command, nullptr);
}

void QuoteRequestService::setMarket(std::vector<MarketInstrument> universe, const SyntheticMarket* market) {
  std::lock_guard lock(mutex_);
  warrantUniverse_.clear();
  // Only instruments with warrant terms are kept, which is what lets warrantsOf() dereference
  // i.warrant without a check.
  for (auto& i : universe)
    if (i.warrant) warrantUniverse_.push_back(std::move(i));
  market_ = market;
}

std::vector<uint64_t> QuoteRequestService::warrantsOf(uint64_t underlying, uint8_t filter) const {
  std::vector<MarketInstrument> universe;
  const SyntheticMarket* market = nullptr;
  {
    // Works on copies, so the sort and the calls into the market run without mutex_. A setMarket()
    // meanwhile affects only the next call.
    std::lock_guard lock(mutex_);
    universe = warrantUniverse_;
    market = market_;
  }
  const int64_t now = market ? market->now() : static_cast<int64_t>(nowSeconds());
  // The high bits choose maturities and the low bits kinds, and an empty group is widened to all
  // of it. Filter 0x12 keeps puts maturing within three months; 0x02 keeps puts of any maturity.
  uint8_t months = filter & 0x30;
  if (months == 0) months = 0x30;
  uint8_t kinds = filter & 0x0F;
  if (kinds == 0) kinds = 0x0F;
  // Three calendar months from today.
  using namespace std::chrono;
  const year_month_day today{floor<days>(sys_seconds(seconds(now)))};
  year_month_day limit = today + std::chrono::months(3);
  // Adding months keeps the day number, which may not exist: 30 November plus three months is 30
  // February, pulled back here to the last day of February.
  if (!limit.ok()) limit = limit.year() / limit.month() / last;
  // sys_days gives midnight, so 86,399 seconds are added to count the whole last day as within the
  // three months.
  const int64_t soon = duration_cast<seconds>(sys_days(limit).time_since_epoch()).count() + 86'399;
  struct Row {
    uint64_t ID;
    std::string code;
    uint64_t turnover;
  };
  std::vector<Row> rows;
  for (const auto& i : universe) {
    const WarrantTerms& t = *i.warrant;
    // Kinds count from 1 while bits count from 0: kind 3 is tested against 1 << 2, the filter bit
    // 4.
    if (t.underlying != underlying || !(kinds & (1u << (t.kind - 1)))) continue;
    const int64_t maturity = t.maturityOn(now);
    if (!(months & (maturity <= soon ? 0x10 : 0x20))) continue;
    // A warrant without a day quote is still listed, with turnover 0, and so sorts behind those
    // that traded.
    const auto quote = market ? market->dayQuote(i.ID) : std::nullopt;
    rows.push_back({i.ID, i.code, quote ? quote->turnover : 0});
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    // Equal turnovers fall back to the code, which keeps the order the same from call to call.
    return a.turnover != b.turnover ? a.turnover > b.turnover : a.code < b.code;
  });
  std::vector<uint64_t> out;
  for (const auto& r : rows) out.push_back(r.ID);
  return out;
}

// Even an empty list set here replaces the computed warrant list, because answer() tests for the
// entry and not for its contents.
void QuoteRequestService::setSortedList(uint64_t stockID, uint8_t listType, std::vector<uint64_t> ids, uint8_t result) {
  std::lock_guard lock(mutex_);
  sortedLists_[{stockID, listType}] = {std::move(ids), result};
}

// Stored without sorting. The paging in answer() walks from the back and relies on the oldest tick
// being first.
void QuoteRequestService::setTickHistory(uint64_t stockID, std::vector<HistoryTick> ticks) {
  std::lock_guard lock(mutex_);
  ticks_[stockID] = std::move(ticks);
}

// The stock's ticks stay stored while a failure is set, so clearing it with 0 brings the same
// history back.
void QuoteRequestService::setTickFailure(uint64_t stockID, uint8_t result) {
  std::lock_guard lock(mutex_);
  if (result == 0) {
    tickFailures_.erase(stockID);
  } else {
    tickFailures_[stockID] = result;
  }
}

void QuoteRequestService::setClickQuota(uint64_t userID, ClickQuota quota) {
  std::lock_guard lock(mutex_);
  quotas_[userID] = quota;
}

// A user with no entry reads as the default 20 of 20, and looking does not create one.
ClickQuota QuoteRequestService::clickQuota(uint64_t userID) const {
  std::lock_guard lock(mutex_);
  const auto it = quotas_.find(userID);
  return it == quotas_.end() ? ClickQuota{} : it->second;
}

void QuoteRequestService::setClickBook(uint64_t stockID, uint32_t current, uint32_t lastClose, std::vector<BookSide> sides) {
  std::lock_guard lock(mutex_);
  books_[stockID] = {current, lastClose, std::move(sides)};
}

void QuoteRequestService::setWarrants(uint64_t securityID, std::vector<uint64_t> ids) {
  std::lock_guard lock(mutex_);
  warrants_[securityID] = std::move(ids);
}

void QuoteRequestService::setInfoList(uint64_t stockID, uint32_t sequence, std::vector<InfoListItem> items, uint8_t result) {
  std::lock_guard lock(mutex_);
  infoLists_[stockID] = {sequence, std::move(items), result};
}

// A client already holding this sequence is told it is current and gets no IDs, so changed
// contents need a changed sequence.
void QuoteRequestService::setPlateList(uint16_t market, uint32_t sequence, std::vector<uint64_t> ids) {
  std::lock_guard lock(mutex_);
  plates_[market] = {sequence, std::move(ids)};
}

// Turning the hold off sends nothing by itself; replies already waiting stay in held_ until a
// release method is called.
void QuoteRequestService::holdReplies(uint16_t command, bool hold) {
  std::lock_guard lock(mutex_);
  hold_[command] = hold;
}

size_t QuoteRequestService::heldReplies(uint16_t command) const {
  std::lock_guard lock(mutex_);
  const auto it = held_.find(command);
  return it == held_.end() ? 0 : it->second.size();
}

// Takes the whole queue in one swap and sends it outside the lock. The hold flag is untouched, so
// later replies go on waiting.
void QuoteRequestService::releaseReplies(uint16_t command, bool reversed) {
  std::vector<HeldReply> replies;
  {
    std::lock_guard lock(mutex_);
    replies.swap(held_[command]);
  }
  if (reversed) std::reverse(replies.begin(), replies.end());
  // Held replies do not keep their connection alive; one whose connection is gone is dropped.
  for (auto& r : replies)
    if (auto c = r.connection.lock()) c->reply(r.request, std::move(r.body));
}

void QuoteRequestService::releaseRepliesUnderOtherSerials(uint16_t command) {
  std::vector<HeldReply> replies;
  {
    std::lock_guard lock(mutex_);
    replies.swap(held_[command]);
  }
  for (size_t i = 0; i < replies.size(); ++i) {
    // Requests with serials 5, 6, 7 are answered under 6, 7, 5. A single waiting reply wraps round
    // to its own serial.
    const uint32_t serial = replies[(i + 1) % replies.size()].request.head.serial;
    if (auto c = replies[i].connection.lock()) c->send(command, serial, std::move(replies[i].body));
  }
}

std::vector<QuoteRequest> QuoteRequestService::requests(uint16_t command) const {
  std::lock_guard lock(mutex_);
  std::vector<QuoteRequest> out;
  for (const auto& r : requests_)
    if (r.command == command) out.push_back(r);
  return out;
}

// Recording comes first, so requests() also shows those that get no reply, such as 9001 or
// anything sent before login.
void QuoteRequestService::onRequest(FrameConnection& connection, const Frame& frame) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({connection.id(), frame.head.command, frame.head.serial, frame.body, frame.decrypted});
  }
  // The lock above has to be released by now, since answer() locks the same non-recursive mutex.
  // The body reflects the data at arrival, even if it is held and sent much later.
  auto body = answer(connection, frame);
  if (!body) return;
  {
    std::lock_guard lock(mutex_);
    if (hold_[frame.head.command]) {
      // The frame is copied because the release methods need its serial after this handler has
      // returned.
      held_[frame.head.command].push_back({connection.weak_from_this(), frame, std::move(*body)});
      return;
    }
  }
  connection.reply(frame, std::move(*body));
}

std::optional<std::vector<uint8_t>> QuoteRequestService::answer(FrameConnection& connection, const Frame& frame) {
  const auto user = quoteUserOf(session_, connection.id());
  if (!user) {
    LOG_WARN("devbroker: quote command {} on connection {} before login; ignored", frame.head.command, connection.id());
    return std::nullopt;
  }
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  auto w = util_byteios_net::growable(1u << 20);
  // A unique_lock because 6203 must let go of it midway. The other cases keep it to the end, which
  // keeps their references into the maps valid.
  std::unique_lock lock(mutex_);
  switch (frame.head.command) {
    case 6203: {
      uint64_t stockID = 0;
      uint8_t listType = 0, filter = 0, order = 0;
      uint16_t sort = 0, first = 0, rows = 0;
      if (!r.read_be(stockID).read_be(listType).read_be(filter).read_be(order).read_be(sort).read_be(first).read_be(rows).ok())
        return std::nullopt;
      const auto it = sortedLists_.find({stockID, listType});
      // Copied out of the map because the lock may be dropped below, after which the iterator must
      // not be relied on.
      SortedList list = it == sortedLists_.end() ? SortedList{} : it->second;
      if (it == sortedLists_.end() && stockID != 0 && (listType == 1 || listType == 2)) {
        // Out of the lock: the market has a lock of its own.
        lock.unlock();
        // warrantsOf() also locks mutex_ itself, so calling it with the lock held would deadlock.
        list.ids = warrantsOf(stockID, filter);
        lock.lock();
      }
      w.write_be(stockID).write_be(list.result);
      // With a nonzero result the reply ends after the stock ID and the result byte.
      if (list.result == 0) {
        w.write_be(first).write_be(static_cast<uint16_t>(list.ids.size()));
        for (uint64_t ID : list.ids) w.write_be(ID);
      }
      return bytesOf(w);
    }
    case 6126: {
      uint64_t stockID = 0, key = 0;
      uint32_t marker = 0;
      uint16_t count = 0;
      if (!r.read_be(stockID).read_be(marker).read_be(key).read_be(count).ok()) return std::nullopt;
      if (auto failure = tickFailures_.find(stockID); failure != tickFailures_.end()) {
        w.write_be(stockID).write_be(failure->second);
        return bytesOf(w);
      }
      const auto& all = ticks_[stockID];
      std::vector<HistoryTick> page;  // newest first
      // With keys 1 to 250, a request below 201 for 100 ticks gets 200 down to 101 and next key
      // 101; asking below 101 then gets 100 down to 1 and next key 0.
      for (auto it = all.rbegin(); it != all.rend() && page.size() < std::min(count, kMaxTicksPerPage); ++it)
        if (it->key < key) page.push_back(*it);
      uint64_t next = 0;
      if (!page.empty()) {
        const uint64_t oldest = page.back().key;
        // A full page alone does not prove that more follows, so older ticks are looked for. A
        // page ending exactly on the first tick reports 0.
        const bool older = std::any_of(all.begin(), all.end(), [&](const HistoryTick& t) { return t.key < oldest; });
        next = older ? oldest : 0;
      }
      w.write_be(stockID).write_be(uint8_t{0}).write_be(uint32_t{0}).write_be(uint32_t{0}).write_be(next);
      w.write_be(static_cast<uint16_t>(page.size()));
      for (const auto& t : page)
        w.write_be(t.key).write_be(uint8_t{0}).write_be(t.time).write_be(t.price).write_be(t.volume).write_be(t.type).write_be(t.direction);
      return bytesOf(w);
    }
    case 6511: {
      const ClickQuota q = quotas_[*user];
      w.write_be(uint8_t{0}).write_be(q.lastClickTime).write_be(q.total).write_be(q.left);
      return bytesOf(w);
    }
    case 6512: {
      uint64_t stockID = 0;
      if (!r.read_be(stockID).ok()) return std::nullopt;
      ClickQuota& q = quotas_[*user];
      // A spent quota is answered with the single byte 2, and the time of the last click stays as
      // it was.
      if (q.left == 0) {
        w.write_be(uint8_t{2});
        return bytesOf(w);
      }
      // Charged before the book is looked up, so a stock without a set book costs a click too. A
      // body too short to read has already returned without charge.
      --q.left;
      q.lastClickTime = nowSeconds();
      auto it = books_.find(stockID);
      const ClickBook book = it != books_.end() ? it->second : ClickBook{10000, 9900, defaultBook(10000)};
      w.write_be(uint8_t{0}).write_be(q.lastClickTime).write_be(q.total).write_be(q.left);
      w.write_be(stockID).write_be(book.current).write_be(book.lastClose).write_be(static_cast<uint8_t>(book.sides.size()));
      for (const auto& side : book.sides) {
        w.write_be(side.side).write_be(static_cast<uint8_t>(side.levels.size()));
        for (const auto& l : side.levels) w.write_be(l.price).write_be(l.volume).write_be(l.orders);
      }
      return bytesOf(w);
    }
    case 6124: {
      uint64_t securityID = 0;
      if (!r.read_be(securityID).ok()) return std::nullopt;
      const auto& ids = warrants_[securityID];
      w.write_be(uint8_t{0}).write_be(static_cast<uint32_t>(ids.size()));
      for (uint64_t ID : ids) w.write_be(ID);
      return bytesOf(w);
    }
    case 6125: {
      uint16_t zero = 0, years = 0;
      if (!r.read_be(zero).read_be(years).ok()) return std::nullopt;
      w.write_be(uint16_t{0}).write_be(uint8_t{0}).write_be(years);
      for (unsigned i = 0; i < years; ++i) {
        uint32_t year = 0;
        // A body with fewer years than it announces gets no reply at all; what was written so far
        // is discarded.
        if (!r.read_be(year).ok()) return std::nullopt;
        // The two days are built as decimal dates: 2024 gives 20240102 and 20240103.
        w.write_be(year).write_be(uint16_t{2}).write_be(year * 10000 + 102).write_be(year * 10000 + 103);
      }
      return bytesOf(w);
    }
    case 6501: {
      uint64_t stockID = 0;
      uint32_t sequence = 0;
      if (!r.read_be(stockID).read_be(sequence).ok()) return std::nullopt;
      const auto it = infoLists_.find(stockID);
      // A stock with no list set is answered as a success with sequence 0 and no items.
      const InfoList list = it == infoLists_.end() ? InfoList{} : it->second;
      w.write_be(list.result);
      if (list.result != 0) return bytesOf(w);
      w.write_be(stockID).write_be(list.sequence).write_be(uint8_t{0}).write_be(static_cast<uint16_t>(list.items.size()));
      for (const auto& item : list.items)
        w.write_be(item.infoID).write_be(item.type).write_be(item.time).write_str8(item.title).write_str8(item.url);
      return bytesOf(w);
    }
    case 6401: {
      uint16_t market = 0;
      uint32_t sequence = 0;
      if (!r.read_be(market).read_be(sequence).ok()) return std::nullopt;
      const auto it = plates_.find(market);
      if (it == plates_.end()) {
        w.write_be(uint8_t{3});
        return bytesOf(w);
      }
      // The first byte tells the cases apart: 3 for a market with no list, 1 when the client's
      // sequence matches, 0 when the list follows.
      if (it->second.sequence == sequence) {
        w.write_be(uint8_t{1});
        return bytesOf(w);
      }
      w.write_be(uint8_t{0}).write_be(it->second.sequence).write_be(static_cast<uint16_t>(it->second.ids.size()));
      for (uint64_t ID : it->second.ids) w.write_be(ID).write_be(uint16_t{0}).write_be(uint32_t{0});
      return bytesOf(w);
    }
    default: return std::nullopt;  // 9001 has no reply
  }
}

}  // namespace devbroker
