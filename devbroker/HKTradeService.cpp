/*
 * Answers the Hong Kong trading commands of a broker server and pushes account changes to the
 * users they concern. onRequest() takes a frame, answer() decodes it, runs it on the user's
 * HKPaperAccount and writes the reply, and collectPushes() serialises what changed. A worker runs
 * matchNow() at intervals and takes the same path from changes to pushes. Accounts, scripts, logs
 * and settings share mutex_, while the instrument table is fixed at construction and read without
 * it. Changes are saved and push bodies built under the lock; replies and pushes go out after it
 * is released.
 */
#include "devbroker/HKTradeService.h"
#include "devbroker/WrittenBytes.h"

#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>

#include <bit>
#include <chrono>
#include <set>

namespace devbroker {

namespace {

// The constructor registers each of these with onRequest(). A number added here also needs a case
// in answer(), whose default branch leaves the reply body empty.
constexpr uint16_t kHkCommands[] = {2011, 2021, 2101, 2201, 2231, 2211, 2212, 2213,
                                  2241, 2242, 2243, 4023, 4024, 4025};
// The next-page cursor that says nothing follows.
constexpr uint32_t kLastPage = 0xFFFFFFFFu;
// Seconds Hong Kong is ahead of UTC; it has no daylight saving, so one constant serves the whole
// year.
constexpr int64_t kHongKongOffset = 8 * 3600;
// The kind records are stored under. useStateStore() and save() must use the same one, or saved
// accounts are not found at the next start.
constexpr const char* kHongKongStateKind = "hk";

// Doubles travel low byte first, unlike the integers around them, which go through write_be.
// Shifting the bits gives the same bytes on any host: 1.0 is 0x3FF0000000000000 and goes out as
// six zero bytes, then F0, 3F.
void writeLittleEndian(util_byteios_net& w, double value) {
  uint64_t bits = std::bit_cast<uint64_t>(value);
  uint8_t bytes[8];
  for (auto& b : bytes) {
    b = static_cast<uint8_t>(bits);
    bits >>= 8;
  }
  w.write(bytes, sizeof bytes);
}

// The sequence of writes is the record's layout, shared by the placement reply, the list pages and
// the 2202 push, so a change here alters all of them. The order's `day` is not sent.
void writeOrder(util_byteios_net& w, const HKPaperOrder& o) {
  w.write_be(o.orderID).write_be(uint8_t{o.sell ? uint8_t{1} : uint8_t{0}}).write_be(o.orderType);
  w.write_str8(o.code).write_str8(o.name).write_be(o.price).write_be(o.quantity).write_be(o.filled);
  w.write_be(uint8_t{o.enabled ? uint8_t{1} : uint8_t{0}}).write_be(o.status).write_be(o.created);
  w.write_be(uint64_t{0}).write_be(o.errorCode);
}

// Has the same opening as an order record, with a fixed 5 where the order type stands; the request
// log uses 5 for conditional orders too. `created` and `placedAt` stay on the server.
void writeTrigger(util_byteios_net& w, const HKPaperTrigger& t) {
  w.write_be(t.orderID).write_be(uint8_t{t.sell ? uint8_t{1} : uint8_t{0}}).write_be(uint8_t{5});
  w.write_be(t.triggerType).write_be(t.triggerPrice).write_be(t.expiry).write_be(t.state);
  w.write_be(t.createdOrderID).write_be(t.triggerTime).write_str8(t.code).write_str8(t.name);
  w.write_be(t.price).write_be(t.quantity).write_be(uint16_t{0});
}

// Two zero 64-bit fields sit between the order ID and the trade ID and must stay for the later
// fields to keep their offsets.
void writeTrade(util_byteios_net& w, const HKPaperTrade& t) {
  w.write_be(t.orderID).write_be(uint64_t{0}).write_be(uint64_t{0}).write_be(t.tradeID);
  w.write_be(uint8_t{t.sell ? uint8_t{1} : uint8_t{0}}).write_str8(t.code).write_str8(t.name);
  w.write_be(t.price).write_be(t.quantity).write_be(t.time).write_be(t.brokerID).write_str8(t.brokerName);
}

// The list of positions is the caller's choice: the 2021 reply passes every holding, a push only
// those in the change set.
void writeAccount(util_byteios_net& w, uint64_t userID, const HKPaperAccount& a,
                  const std::vector<HKPaperPosition>& positions) {
  // Summed over all holdings and not over `positions`, so a push that carries one changed holding
  // still gives the total of the whole account.
  int64_t openMarketValue = 0;
  for (const auto& p : a.positions()) openMarketValue += p.lastDayValue;
  const int64_t frozen = a.frozen();
  // IPO payments leave the cash the day starts with.
  const int64_t base = a.cashBase() - a.ipoPaid();
  w.write_be(userID).write_be(uint8_t{0}).write_be(uint8_t{0}).write_be(int64_t{0});
  writeLittleEndian(w, 1.0);
  writeLittleEndian(w, 0.5);
  // With a cash base of 1,000,000, 200,000 paid for IPOs, 100,000 bought today, nothing sold and
  // 50,000 frozen, this writes a base of 800,000 and free cash of 650,000. cash() already takes
  // off the IPO payments, so they must not be subtracted from it again.
  w.write_be(openMarketValue).write_be(base).write_be(a.cash() - frozen).write_be(frozen);
  w.write_be(uint8_t{1}).write_be(base).write_be(a.todayBuy()).write_be(a.todaySell()).write_be(int64_t{0});
  w.write_be(static_cast<uint32_t>(positions.size()));
  for (const auto& p : positions) {
    w.write_str8(p.code).write_str8(p.name).write_be(p.quantity).write_be(p.tradeable);
    w.write_be(p.totalCost).write_be(p.totalSales).write_be(p.buyQuantity).write_be(p.buyValue);
    w.write_be(p.sellQuantity).write_be(p.sellValue).write_be(p.lastDayValue).write_be(p.price);
    writeLittleEndian(w, p.marginRatio);
  }
}

// One page of `items` from `cursor`: the next cursor and the slice.
template <class T>
std::pair<uint32_t, std::vector<T>> pageOf(const std::vector<T>& items, uint32_t cursor, uint32_t size) {
  std::vector<T> out;
  // A cursor beyond the end is clamped, giving an empty slice and kLastPage instead of an invalid
  // range.
  const size_t start = std::min<size_t>(cursor, items.size());
  const size_t end = std::min<size_t>(start + size, items.size());
  out.assign(items.begin() + static_cast<std::ptrdiff_t>(start), items.begin() + static_cast<std::ptrdiff_t>(end));
  // With 250 items and pages of 100, cursor 0 returns next cursor 100, and cursor 200 returns the
  // last 50 items with kLastPage. A page that ends exactly at the last item also returns
  // kLastPage, so the client is not sent for an empty page.
  return {end >= items.size() ? kLastPage : static_cast<uint32_t>(end), std::move(out)};
}

// The Unix time of the Hong Kong midnight that begins the day of `t`. For 100000 the local time is
// 128800, which rounds down to 86400, and taking the offset off again gives 57600.
uint64_t hongKongDay(uint64_t t) {
  const int64_t local = static_cast<int64_t>(t) + kHongKongOffset;
  return static_cast<uint64_t>(local / 86400 * 86400 - kHongKongOffset);
}

// The offset is added before the date is taken: the first eight hours of 1 January in Hong Kong
// are still 31 December in UTC.
int hongKongYear(uint64_t t) {
  const auto days = std::chrono::sys_days(std::chrono::days((static_cast<int64_t>(t) + kHongKongOffset) / 86400));
  return static_cast<int>(std::chrono::year_month_day(days).year());
}

}  // namespace

HKTradeService::HKTradeService(DevBrokerServer& server, TradeSessionService& session, SyntheticMarket& market,
                               std::vector<MarketInstrument> instruments)
    : server_(server), session_(session), market_(market), hours_(1, !market.followsCalendar()) {
  // US instruments are left out, so their codes have no price, lot or price step here. emplace
  // keeps the first instrument when a code occurs twice.
  for (const auto& i : instruments)
    if (!TradingCalendar::isUSMarket(i.marketID)) instruments_.emplace(i.code, i);
  // `this` is passed as the owner of the handlers, which is what the destructor releases them by.
  for (uint16_t command : kHkCommands)
    server_.handle(
        PortKind::kTrade, command, [this](FrameConnection& c, const Frame& f) { onRequest(c, f); }, this);
}

// Both the handlers and the worker call back into this object, so both are ended before its
// members go.
HKTradeService::~HKTradeService() {
  server_.release(this);
  stop();
}

// At least one record per page: with zero, pageOf() would return the cursor it was given and a
// client following it would never get on.
void HKTradeService::setPageSize(uint32_t records) {
  std::lock_guard lock(mutex_);
  pageSize_ = std::max<uint32_t>(records, 1);
}

// Applies to the accounts already open as well; those opened later get the limit from accountOf().
void HKTradeService::setMaxFillPerMatch(uint64_t shares) {
  std::lock_guard lock(mutex_);
  maxFill_ = std::max<uint64_t>(shares, 1);
  for (auto& [id, a] : accounts_) setFills(a);
}

void HKTradeService::setPartialFills(bool on) {
  std::lock_guard lock(mutex_);
  partialFills_ = on;
  for (auto& [id, a] : accounts_) setFills(a);
}

// Every account put into accounts_ has to pass through here, as accountOf() and useStateStore()
// see to, or it keeps its own default fill limits. With partial fills on, the account holds a
// callback to this service, and so does a copy from account(); such a copy must not be matched
// after the service is gone.
void HKTradeService::setFills(HKPaperAccount& account) const {
  account.setMaxFillPerMatch(maxFill_);
  if (!partialFills_) {
    account.setPartialFills(nullptr);
    return;
  }
  // The instruments never change after construction: the matching thread
  // may read them through this.
  account.setPartialFills([this](const std::string& code) -> uint64_t {
    const MarketInstrument* known = instrument(code);
    // An unknown code or a unit of zero counts as a lot of one share, so the account never gets a
    // zero lot.
    return known ? std::max<uint32_t>(known->unit, 1) : 1;
  });
}

// Only accounts opened afterwards start with this amount; open ones keep their cash.
void HKTradeService::setInitialCash(int64_t thousandths) {
  std::lock_guard lock(mutex_);
  initialCash_ = thousandths;
}

// Queued per command, and each request of that command from a logged-in user takes one entry from
// the front. The refused command is not run on the account.
void HKTradeService::scriptRefusal(uint16_t command, uint8_t result, uint16_t errorCode) {
  std::lock_guard lock(mutex_);
  scripts_[command].push_back({false, 0, result, errorCode});
}

// Unlike a refusal, the request is carried out in full, with its changes saved and pushed; only
// the reply is shortened to `bytes`.
void HKTradeService::scriptCut(uint16_t command, size_t bytes) {
  std::lock_guard lock(mutex_);
  scripts_[command].push_back({true, bytes, 0, 0});
}

std::vector<TradeRequest> HKTradeService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// A copy, so the caller can read it without the lock. It does not open an account: a user who has
// none yet gets nullopt.
std::optional<HKPaperAccount> HKTradeService::account(uint64_t userID) const {
  std::lock_guard lock(mutex_);
  const auto it = accounts_.find(userID);
  if (it == accounts_.end()) return std::nullopt;
  return it->second;
}

// Finds the user's account or opens one with the initial cash, the fill limits and the hours. The
// caller holds mutex_. Null means the broker's book knows the user but without Hong Kong trading;
// a user the book does not know still gets an account.
HKPaperAccount* HKTradeService::accountOf(uint64_t userID) {
  auto it = accounts_.find(userID);
  if (it == accounts_.end()) {
    const BrokerAccount* book = server_.accounts().findUser(userID);
    if (book && !book->trades("HK")) return nullptr;
    it = accounts_.emplace(userID, HKPaperAccount(initialCash_)).first;
    setFills(it->second);
    it->second.setHours(hours_);
  }
  return &it->second;
}

// Takes no lock, as it is called while mutex_ is held. The function it returns refers to this
// service and must not outlive it.
HKPaperAccount::PriceSource HKTradeService::prices() const {
  return [this](const std::string& code) -> std::optional<uint32_t> {
    const auto it = instruments_.find(code);
    if (it == instruments_.end()) return std::nullopt;
    return market_.priceOf(it->second.ID);
  };
}

const MarketInstrument* HKTradeService::instrument(const std::string& code) const {
  const auto it = instruments_.find(code);
  return it == instruments_.end() ? nullptr : &it->second;
}

// A negative market time becomes 0; cast to unsigned as it is, it would turn into a time in the
// far future.
uint64_t HKTradeService::now() const { return static_cast<uint64_t>(std::max<int64_t>(market_.now(), 0)); }

// Returns 0 when lot and price step fit, else the error code. With a lot of 500, a quantity of
// 1,200 leaves 200 and is an odd lot, while 1,000 passes. A zero quantity or a zero price passes
// here and is left to the account.
uint16_t HKTradeService::checkOrder(const MarketInstrument& instrument, uint8_t orderType, uint64_t quantity,
                                    uint32_t price) {
  const uint64_t lot = std::max<uint32_t>(instrument.unit, 1);
  if (quantity % lot != 0) return BrokerCode::kOddLot;
  // An auction order takes the auction's price; every other order names one
  // on the spread table's steps.
  if (orderType != 1 && price != 0 && price % SyntheticMarket::tickSize(instrument, price) != 0)
    return BrokerCode::kOffTick;
  return 0;
}

// Loads the stored accounts, each replacing any account the user already has in memory, and turns
// saving on; a null store turns it off. The account changes made by the new day are neither pushed
// nor saved here.
void HKTradeService::useStateStore(BrokerStateStore* store) {
  std::lock_guard lock(mutex_);
  store_ = store;
  if (!store_) return;
  for (const auto& [userID, text] : store_->records(kHongKongStateKind)) {
    // Parsing with exceptions off returns a discarded value for malformed text, so one bad record
    // is logged and skipped while the others still load.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    auto account = json.is_discarded() ? std::nullopt : HKPaperAccount::fromJson(json);
    if (!account) {
      LOG_ERROR("devbroker: the Hong Kong account of user {} in the state file cannot be read; it starts anew", userID);
      continue;
    }
    // The same settings accountOf() gives a new account, set before beginDay() so that the day
    // starts under the service's hours.
    setFills(*account);
    account->setHours(hours_);
    // A day may have passed since: yesterday's lists become history now.
    account->beginDay(now());
    accounts_.insert_or_assign(userID, std::move(*account));
  }
}

// Writes the whole account, not a difference. The caller holds mutex_; without a store or an
// account nothing happens.
void HKTradeService::save(uint64_t userID) {
  if (!store_) return;
  const auto it = accounts_.find(userID);
  if (it != accounts_.end()) store_->save(kHongKongStateKind, userID, it->second.toJson().dump());
}

std::vector<OrderRequestRecord> HKTradeService::orderLog() const {
  std::lock_guard lock(mutex_);
  return orderLog_;
}

// nullopt means the user may not trade Hong Kong, which is different from an account with no free
// cash. Asking opens the account if there is none yet.
std::optional<int64_t> HKTradeService::ipoAvailable(uint64_t userID) {
  std::lock_guard lock(mutex_);
  HKPaperAccount* account = accountOf(userID);
  if (!account) return std::nullopt;
  return account->available();
}

// Brings the account in line with the state of the given subscriptions. The same list may come
// again: unchanged money reports no change and shares are delivered once per trade ID.
void HKTradeService::settleIpo(uint64_t userID, const std::vector<IpoSettlement>& subscriptions) {
  std::vector<Push> pushes;
  {
    std::lock_guard lock(mutex_);
    HKPaperAccount* account = accountOf(userID);
    if (!account) return;
    HKPaperChanges changes;
    for (const auto& s : subscriptions) {
      if (account->setIpoMoney(s.tradeID, s.frozen, s.paid)) changes.account = true;
      if (s.delivered == 0) continue;
      // A listed stock the market knows counts from its previous close,
      // else from the offer price.
      uint32_t lastDay = s.price;
      // An unknown code, a missing quote or a previous close of zero each leave the offer price in
      // place.
      if (const MarketInstrument* known = instrument(s.code))
        if (const auto quote = market_.dayQuote(known->ID); quote && quote->previousClose)
          lastDay = quote->previousClose;
      account->deliverIpoShares(s.tradeID, s.code, s.name, s.delivered, s.paid, s.price, lastDay, changes);
    }
    if (changes.empty()) return;
    collectPushes(userID, changes, pushes);
    save(userID);
  }
  send(pushes);
}

// Turns a change set into finished frames, in the order orders, executions, conditional orders,
// account. The bodies are written now, under the caller's lock, so a later change cannot alter
// what this one reports. Changed holdings travel only inside the account push: without
// `changes.account` they are not sent.
void HKTradeService::collectPushes(uint64_t userID, const HKPaperChanges& changes, std::vector<Push>& pushes) {
  auto push = [&](uint16_t command, auto&& items, auto&& write) {
    // An empty list makes no push at all, rather than one with a count of zero.
    if (items.empty()) return;
    auto w = util_byteios_net::growable(1u << 20);
    w.write_be(uint64_t{0}).write_be(static_cast<uint32_t>(items.size()));
    for (const auto& item : items) write(w, item);
    pushes.push_back({userID, command, bytesOf(w)});
  };
  push(2202, changes.orders, writeOrder);
  push(2102, changes.trades, writeTrade);
  push(2232, changes.triggers, writeTrigger);
  const HKPaperAccount* account = accountOf(userID);
  if (changes.account && account) {
    auto w = util_byteios_net::growable(1u << 20);
    writeAccount(w, userID, *account, changes.positions);
    pushes.push_back({userID, 2022, bytesOf(w)});
  }
}

// Called after mutex_ is released, so sending does not hold up other requests or matching. Each of
// the user's connections gets the push, including the one whose request caused it.
void HKTradeService::send(const std::vector<Push>& pushes) {
  for (const auto& p : pushes)
    for (auto& c : session_.connectionsOfUser(p.userID)) c->send(p.command, 0, p.body);
}

void HKTradeService::onRequest(FrameConnection& connection, const Frame& frame) {
  const uint16_t command = frame.head.command;
  const auto userID = session_.userIDOf(connection.id());
  std::vector<uint8_t> reply;
  std::vector<Push> pushes;
  std::optional<Scripted> script;
  {
    std::lock_guard lock(mutex_);
    // Recorded before the login check, so requests() also shows those that are then ignored.
    requests_.push_back({connection.id(), command, frame.head.serial, frame.body});
    if (!userID) {
      LOG_WARN("devbroker: Hong Kong command {} before login; ignored", command);
      return;
    }
    // Taken after the login check, so a request before login uses up no scripted entry.
    if (auto it = scripts_.find(command); it != scripts_.end() && !it->second.empty()) {
      script = it->second.front();
      it->second.pop_front();
    }
    util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
    // These two fields open every request and are read to reach the command's own. The account is
    // chosen by the session's user, not by the ID in the body. If the body is too short, the
    // reader's failed state carries on into answer(), which checks it.
    uint32_t token = 0;
    uint64_t bodyUser = 0;
    r.read_be(token).read_be(bodyUser);
    OrderRequestRecord logged;
    logged.connection = connection.id();
    logged.userID = *userID;
    logged.command = command;
    logged.time = now();
    reply = answer(*userID, command, r, script, pushes, logged);
    // Placements and modifications are logged by command number. 2213 and 2243 come in through
    // `action`, which answer() fills from an unsigned byte.
    if (logged.action >= 0 || command == 2211 || command == 2212 || command == 2241 || command == 2242)
      orderLog_.push_back(std::move(logged));
    // Whatever the request changed is kept before it is answered.
    if (!pushes.empty()) save(*userID);
  }
  // Only the reply is cut. The changes are already saved by now, and the pushes below go out
  // whole.
  if (script && script->cut && reply.size() > script->bytes) reply.resize(script->bytes);
  // The reply is handed over before the pushes, so the requester is sent the answer first and then
  // the changes it caused.
  connection.reply(frame, std::move(reply));
  send(pushes);
}

// Runs one command under the caller's lock and returns the reply body. `r` stands just after the
// token and user ID. `script` is a copy: replacing it below does not affect the caller's, so a
// scripted cut still shortens the refusal of a user without an account.
std::vector<uint8_t> HKTradeService::answer(uint64_t userID, uint16_t command, util_byteios_net& r,
                                            std::optional<Scripted> script, std::vector<Push>& pushes,
                                            OrderRequestRecord& logged) {
  auto w = util_byteios_net::growable(1u << 22);
  bool refuse = script && !script->cut;
  // Zero means accepted on the wire, so a scripted refusal with result 0 is sent as 1.
  uint8_t refusal = refuse ? (script->result ? script->result : uint8_t{1}) : uint8_t{0};
  HKPaperAccount* open = accountOf(userID);
  if (!open && !refuse) {
    // No Hong Kong account: every command is refused, with the reason.
    script = Scripted{false, 0, 1, BrokerCode::kNoAccount};
    refuse = true;
    refusal = 1;
  }
  // Stands in so that the reference is valid when there is no account. `refuse` is set in that
  // case, which keeps the commands from acting on it.
  HKPaperAccount none;
  HKPaperAccount& account = open ? *open : none;
  const auto source = prices();
  const uint64_t now = this->now();

  // Order actions: result, ignored u64, then their own tail.
  auto actionReply = [&](uint16_t error) {
    // 19 bytes: the result, two 64-bit zeros and the error code. The result can only be 0 or 1
    // here, so scripted refusals with another result write their own tail.
    w.write_be(uint8_t{error ? uint8_t{1} : uint8_t{0}}).write_be(uint64_t{0}).write_be(uint64_t{0}).write_be(error);
  };
  auto refusedList = [&] { w.write_be(refusal).write_be(uint64_t{0}); };

  switch (command) {
    case 2011:
      w.write_be(refusal).write_be(userID);
      break;
    case 2021:
      if (refuse) {
        refusedList();
        break;
      }
      w.write_be(uint8_t{0});
      // The same body as the 2022 push, which has no result byte in front of it.
      writeAccount(w, userID, account, account.positions());
      break;
    case 2101:
    case 2201:
    case 2231: {
      uint32_t page = 0;
      r.read_be(page);
      if (refuse || !r.ok()) {
        // `refusal` is still 0 when the request was merely unreadable, so result 1 is written
        // explicitly; otherwise the reply would read as a success without its list.
        refusal ? refusedList() : (void)w.write_be(uint8_t{1}).write_be(uint64_t{0});
        break;
      }
      w.write_be(uint8_t{0}).write_be(uint64_t{0});
      if (command == 2101) {
        auto [next, slice] = pageOf(account.todayTrades(), page, pageSize_);
        w.write_be(next).write_be(static_cast<uint32_t>(slice.size()));
        for (const auto& t : slice) writeTrade(w, t);
      } else if (command == 2201) {
        auto [next, slice] = pageOf(account.todayOrders(), page, pageSize_);
        w.write_be(next).write_be(static_cast<uint32_t>(slice.size()));
        for (const auto& o : slice) writeOrder(w, o);
      } else {
        auto [next, slice] = pageOf(account.triggers(), page, pageSize_);
        w.write_be(next).write_be(static_cast<uint32_t>(slice.size()));
        for (const auto& t : slice) writeTrigger(w, t);
      }
      break;
    }
    case 2211:
    case 2241: {
      uint8_t sell = 0, type = 0, triggerType = 0, end = 0;
      uint32_t triggerPrice = 0, price = 0;
      uint64_t expiry = 0, quantity = 0;
      std::string code;
      r.read_be(sell).read_be(type);
      // The trigger fields lie between the order type and the code, so they have to be read at
      // this point or all later fields shift.
      if (command == 2241) r.read_be(triggerType).read_be(triggerPrice).read_be(expiry);
      r.read_str8(code).read_be(quantity).read_be(price).read_be(end);
      // The log is filled before any check, so refused and unreadable requests are kept with
      // whatever could be read.
      logged.readable = r.ok();
      logged.sell = sell == 1;
      logged.orderType = command == 2241 ? 5 : type;
      logged.code = code;
      logged.quantity = quantity;
      logged.price = price;
      logged.triggerPrice = triggerPrice;
      HKPaperAccount::Outcome out;
      // Null for a code outside the table. The lot and step checks are then skipped and the
      // account, whose price source returns nullopt for it, decides.
      const MarketInstrument* traded = instrument(code);
      // The first check that fails decides the error, and only the last two branches touch the
      // account. A conditional order is checked as type 0, so its price must lie on a step.
      if (refuse) out.error = script->errorCode;
      else if (!r.ok()) out.error = HKPaperAccount::kSystemError;
      else if (uint16_t bad = traded ? checkOrder(*traded, command == 2241 ? 0 : type, quantity, price) : 0)
        out.error = bad;
      else if (command == 2241)
        out = account.placeTrigger(sell == 1, triggerType, triggerPrice, expiry, code, quantity, price, now, source);
      else
        out = account.place(sell == 1, type, code, quantity, price, now, source);
      logged.result = out.error;
      if (out.error != 0) {
        w.write_be(refusal ? refusal : uint8_t{1}).write_be(uint64_t{0}).write_be(out.error);
        break;
      }
      // Relies on the account setting `order` or `trigger` whenever it returns error 0.
      logged.orderID = command == 2241 ? out.trigger->orderID : out.order->orderID;
      w.write_be(uint8_t{0}).write_be(uint64_t{0});
      if (command == 2241) writeTrigger(w, *out.trigger);
      else writeOrder(w, *out.order);
      collectPushes(userID, out.changes, pushes);
      break;
    }
    case 2212:
    case 2242: {
      uint64_t orderID = 0, expiry = 0, quantity = 0;
      uint8_t triggerType = 0;
      uint32_t triggerPrice = 0, price = 0;
      r.read_be(orderID);
      if (command == 2242) r.read_be(triggerType).read_be(triggerPrice).read_be(expiry);
      r.read_be(quantity).read_be(price);
      logged.readable = r.ok();
      logged.orderID = orderID;
      logged.quantity = quantity;
      logged.price = price;
      logged.triggerPrice = triggerPrice;
      // The order's own stock and type decide its lot and steps.
      std::string code;
      uint8_t type = 0;
      // The request carries only the order ID, so stock, side and type come from the kept records,
      // history included. A conditional order counts as type 0, which keeps the price step check
      // on.
      for (const auto& o : account.orders())
        if (o.orderID == orderID) code = o.code, type = o.orderType, logged.sell = o.sell;
      for (const auto& t : account.triggers())
        if (t.orderID == orderID) code = t.code, type = 0, logged.sell = t.sell;
      logged.code = code;
      logged.orderType = command == 2242 ? 5 : type;
      const MarketInstrument* traded = instrument(code);
      HKPaperAccount::Outcome out;
      if (refuse) out.error = script->errorCode;
      else if (!r.ok()) out.error = HKPaperAccount::kSystemError;
      else if (uint16_t bad = traded ? checkOrder(*traded, type, quantity, price) : 0)
        out.error = bad;
      else if (command == 2242)
        out = account.modifyTrigger(orderID, triggerType, triggerPrice, expiry, quantity, price, now, source);
      else
        out = account.modify(orderID, quantity, price, now, source);
      logged.result = out.error;
      // Written out instead of using actionReply(), so that the scripted result value reaches the
      // client.
      if (refuse) {
        w.write_be(refusal).write_be(uint64_t{0}).write_be(uint64_t{0}).write_be(script->errorCode);
        break;
      }
      actionReply(out.error);
      collectPushes(userID, out.changes, pushes);
      break;
    }
    case 2213:
    case 2243: {
      uint64_t orderID = 0;
      uint8_t action = 0, all = 0;
      r.read_be(orderID).read_be(action).read_be(all);
      logged.readable = r.ok();
      logged.orderID = orderID;
      logged.action = action;
      logged.all = all == 1;
      if (refuse) {
        logged.result = script->errorCode;
        w.write_be(refusal).write_be(uint64_t{0}).write_be(uint64_t{0}).write_be(script->errorCode);
        break;
      }
      HKPaperAccount::Outcome out;
      if (!r.ok()) out.error = HKPaperAccount::kSystemError;
      else if (command == 2243) out = account.triggerSetting(orderID, action, all == 1);
      else out = account.setting(orderID, action, all == 1, now, source);
      logged.result = out.error;
      actionReply(out.error);
      // With `all` set, one request can change many orders; they go out together in one push per
      // kind.
      collectPushes(userID, out.changes, pushes);
      break;
    }
    case 4023: {
      uint16_t year = 0;
      r.read_be(year);
      if (refuse || !r.ok()) {
        w.write_be(refusal ? refusal : uint8_t{1}).write_be(uint64_t{0});
        break;
      }
      // The set merges orders and executions of one day and sorts the days: two orders and a fill
      // on the same Hong Kong day give one entry. Executions are gone through as well because an
      // order may fill on a later day than it was made.
      std::set<uint64_t> days;
      for (const auto& o : account.orders())
        if (hongKongYear(o.created) == year) days.insert(hongKongDay(o.created));
      for (const auto& t : account.trades())
        if (hongKongYear(t.time) == year) days.insert(hongKongDay(t.time));
      w.write_be(uint8_t{0}).write_be(uint64_t{0}).write_be(static_cast<uint32_t>(days.size()));
      for (uint64_t d : days) w.write_be(d);
      break;
    }
    case 4024:
    case 4025: {
      // Both bounds are inclusive, and a `from` after `to` gives an empty list. Orders are chosen
      // by creation time, executions by their own time. Paging comes after the filter, so a cursor
      // only fits a request with the same bounds.
      uint64_t from = 0, to = 0;
      uint32_t page = 0;
      r.read_be(from).read_be(to).read_be(page);
      if (refuse || !r.ok()) {
        w.write_be(refusal ? refusal : uint8_t{1}).write_be(uint64_t{0});
        break;
      }
      w.write_be(uint8_t{0}).write_be(uint64_t{0});
      if (command == 4024) {
        std::vector<HKPaperOrder> in;
        for (const auto& o : account.orders())
          if (o.created >= from && o.created <= to) in.push_back(o);
        auto [next, slice] = pageOf(in, page, pageSize_);
        w.write_be(next).write_be(static_cast<uint32_t>(slice.size()));
        for (const auto& o : slice) writeOrder(w, o);
      } else {
        std::vector<HKPaperTrade> in;
        for (const auto& t : account.trades())
          if (t.time >= from && t.time <= to) in.push_back(t);
        auto [next, slice] = pageOf(in, page, pageSize_);
        w.write_be(next).write_be(static_cast<uint32_t>(slice.size()));
        for (const auto& t : slice) writeTrade(w, t);
      }
      break;
    }
    default:
      break;
  }
  return bytesOf(w);
}

// One matching round over all open accounts, under a single lock and at a single time.
// collectPushes() looks each user up through accountOf(), which finds the existing entry and so
// adds nothing to the map during the loop.
void HKTradeService::matchNow() {
  std::vector<Push> pushes;
  {
    std::lock_guard lock(mutex_);
    const auto source = prices();
    const uint64_t now = this->now();
    for (auto& [userID, account] : accounts_) {
      auto changes = account.match(now, source);
      // empty() does not look at positions, hence the second test: a round that only changed
      // holdings makes no push but still has to be saved.
      if (changes.empty() && changes.positions.empty()) continue;
      collectPushes(userID, changes, pushes);
      save(userID);
    }
  }
  send(pushes);
}

void HKTradeService::start(std::chrono::milliseconds interval) {
  worker_.start(interval, [this] { matchNow(); });
}

void HKTradeService::stop() {
  worker_.stop();
}

}  // namespace devbroker
