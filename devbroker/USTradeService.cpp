/*
 * Answers US trading commands with JSON replies, keeping one paper account per user. onRequest
 * decodes a frame, then under mutex_ records it and either takes a prepared reply or runs the
 * command on the user's account. What the command changed becomes a list of pushes and a save to
 * the state store. Replies and pushes are sent after the lock is released. A periodic matchOrders
 * takes the same lock and announces fills and expiries in the same way.
 */
#include "devbroker/USTradeService.h"

#include <nlohmann/json.hpp>

#include "devbroker/BrokerTexts.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace devbroker {

namespace {

// The constructor registers a handler for these commands alone, so a new case in serve also needs
// an entry here.
constexpr uint16_t kUsCommands[] = {2511, 2512, 2521, 2523, 2531, 2533, 2535, 2536, 2537, 2541, 4521, 4522, 4523};
constexpr int kMaxDepth = 32;
constexpr const char* kUsStateKind = "us";
constexpr const char* kNoAccountText = "未开通美股账户";

// The JSON object of a request body (token, length, text); nullopt when it
// is cut short, not JSON or not an object.
std::optional<nlohmann::json> requestObject(const std::vector<uint8_t>& body) {
  util_byteios_net r(body.data(), static_cast<uint32_t>(std::min<size_t>(body.size(), UINT32_MAX)));
  uint32_t token = 0;
  uint32_t length = 0;
  // The length is compared with the bytes really left before the string is allocated, so a huge
  // claimed length costs no memory. The token is read just to step over it.
  if (!r.read_be(token).read_be(length).ok() || length > r.remaining()) return std::nullopt;
  std::string text(length, '\0');
  if (!r.read(text.data(), length).ok()) return std::nullopt;
  bool tooDeep = false;
  // Returning false makes the parser drop the value but can still leave a valid outer object. The
  // flag remembers that something was cut, so the whole request is refused instead of being served
  // without its deep part.
  nlohmann::json::parser_callback_t check = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  // With exceptions turned off, broken JSON comes back as a discarded value, which the next line
  // tests.
  auto parsed = nlohmann::json::parse(text, check, false);
  if (tooDeep || parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  return parsed;
}

// The parser stores non-negative integers as unsigned, and is_number_integer is true for those as
// well, so the unsigned case has to come first. A value such as 9223372036854775808 is clamped to
// the int64 maximum instead of turning negative. Strings and fractions give the fallback.
int64_t integer(const nlohmann::json& object, const char* key, int64_t fallback = 0) {
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  if (it->is_number_unsigned()) {
    const uint64_t v = it->get<uint64_t>();
    return v > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<int64_t>(v);
  }
  if (it->is_number_integer()) return it->get<int64_t>();
  return fallback;
}

// Accepts integers too, so an order id sent as 70000001 or as "70000001" finds the same order.
std::string text(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return it->dump();
  return {};
}

// Cancel and modify use this for success as well: result 0 without an error gives a plain
// {"Result": 0}.
nlohmann::json failure(int result, const std::optional<std::string>& error) {
  nlohmann::json reply = {{"Result", result}};
  if (error) reply["ErrDesc"] = *error;
  return reply;
}

}  // namespace

USTradeService::USTradeService(DevBrokerServer& server, TradeSessionService& session, SyntheticMarket& market,
                               std::vector<MarketInstrument> universe)
    : server_(server), session_(session), market_(market), hours_(10, !market.followsCalendar()) {
  // Instruments left out here get price 0 from priceOf, so the account refuses them as unknown. If
  // two share a code, the later one wins.
  for (const auto& i : universe)
    if (i.marketID >= 10 && i.stockType != 6 && i.stockType != 7 && i.lastClose > 0) symbols_[i.code] = i.ID;
  // The handlers capture this and are registered under it as owner, which is what the destructor
  // passes to release.
  for (uint16_t command : kUsCommands)
    server_.handle(
        PortKind::kTrade, command, [this](FrameConnection& c, const Frame& f) { onRequest(c, f); }, this);
}

// The handlers and the worker both use this object, so both are let go before its members are
// destroyed.
USTradeService::~USTradeService() {
  server_.release(this);
  stop();
}

// At least 1, because page divides by this value.
void USTradeService::setPageSize(size_t records) {
  std::lock_guard lock(mutex_);
  pageSize_ = std::max<size_t>(records, 1);
}

// A negative value becomes 0, which means no limit. The value goes to the existing accounts and is
// kept for those that accountFor or useStateStore adds later.
void USTradeService::setLiquidity(int64_t sharesPerPass) {
  std::lock_guard lock(mutex_);
  liquidity_ = std::max<int64_t>(sharesPerPass, 0);
  for (auto& [id, account] : accounts_) account.setLiquidity(liquidity_);
}

void USTradeService::setPartialFills(bool on) {
  std::lock_guard lock(mutex_);
  partialFills_ = on;
  for (auto& [id, account] : accounts_) account.setPartialFills(on);
}

// The function is later called with mutex_ held, so it must not wait for anything that needs this
// service.
void USTradeService::setClock(std::function<double()> now) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(now);
}

// Takes no lock itself; callers already hold mutex_. Without a clock of its own the service
// follows the market's time.
double USTradeService::now() const {
  if (clock_) return clock_();
  return static_cast<double>(market_.now());
}

// Queues a prepared failure that is used once. Two entries for the same command answer its next
// two requests, in the order they were queued.
void USTradeService::scriptError(uint16_t command, int result, std::optional<std::string> errDesc) {
  std::lock_guard lock(mutex_);
  scripted_.push_back({command, jsonBody(failure(result, errDesc))});
}

// The bytes go out exactly as given, so a test can also send a body that is not valid JSON.
void USTradeService::scriptBody(uint16_t command, std::vector<uint8_t> body) {
  std::lock_guard lock(mutex_);
  scripted_.push_back({command, std::move(body)});
}

// Writes a four-byte big-endian length and then the text: {"Result":0} has 12 characters and is
// preceded by 00 00 00 0C. Unlike a request, it has no token in front.
std::vector<uint8_t> USTradeService::jsonBody(const nlohmann::json& object) {
  const std::string text = object.dump();
  auto w = util_byteios_net::growable(static_cast<uint32_t>(text.size() + 4));
  w.write_be(static_cast<uint32_t>(text.size())).write(text.data(), static_cast<uint32_t>(text.size()));
  return std::vector<uint8_t>(w.data(), w.data() + w.write_position());
}

// Returns a copy, so the caller can read it while new requests are being recorded.
std::vector<USTradeRequest> USTradeService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Creates the account on the user's first request and gives it the current settings. Null means
// that the user's broker account does not trade US; a user without such an entry still gets a
// paper account. Call with mutex_ held, as this may insert into accounts_.
USPaperAccount* USTradeService::accountFor(uint64_t userID) {
  auto it = accounts_.find(userID);
  if (it == accounts_.end()) {
    const BrokerAccount* book = server_.accounts().findUser(userID);
    if (book && !book->trades("US")) return nullptr;
    it = accounts_.emplace(userID, USPaperAccount(userID, [this](const std::string& s) { return priceOf(s); })).first;
    it->second.setLiquidity(liquidity_);
    it->second.setPartialFills(partialFills_);
    it->second.setHours(hours_);
  }
  return &it->second;
}

// Loads the saved accounts and saves later changes to the same store; null turns saving off. The
// new day is judged by now(), so a clock set afterwards has no influence on it.
void USTradeService::useStateStore(BrokerStateStore* store) {
  std::lock_guard lock(mutex_);
  store_ = store;
  if (!store_) return;
  for (const auto& [userID, text] : store_->records(kUsStateKind)) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    auto account = json.is_discarded()
                       ? std::nullopt
                       : USPaperAccount::fromJson(json, userID, [this](const std::string& s) { return priceOf(s); });
    // An unreadable record is skipped and the others still load. accountFor then creates a fresh
    // account at that user's next request.
    if (!account) {
      LOG_ERROR("devbroker: the US account of user {} in the state file cannot be read; it starts anew", userID);
      continue;
    }
    // These settings are not part of the saved JSON, so they are applied again here, before the
    // account is used.
    account->setLiquidity(liquidity_);
    account->setPartialFills(partialFills_);
    account->setHours(hours_);
    // A day may have passed since: yesterday's lists become history now.
    account->beginDay(now());
    // Replaces an account that was already created for this user in memory.
    accounts_.insert_or_assign(userID, std::move(*account));
  }
}

// Writes the user's whole account each time. Call with mutex_ held, after the change has been
// made.
void USTradeService::save(uint64_t userID) {
  if (!store_) return;
  const auto it = accounts_.find(userID);
  if (it != accounts_.end()) store_->save(kUsStateKind, userID, it->second.toJson().dump());
}

std::vector<OrderRequestRecord> USTradeService::orderLog() const {
  std::lock_guard lock(mutex_);
  return orderLog_;
}

uint32_t USTradeService::priceOf(const std::string& symbol) const {
  auto it = symbols_.find(symbol);
  return it == symbols_.end() ? 0 : market_.priceOf(it->second);
}

// Handles one request from decoding to reply. An undecrypted frame counts as unreadable, and
// requests without a login are recorded with user 0 before they are refused.
void USTradeService::onRequest(FrameConnection& connection, const Frame& frame) {
  const auto userID = session_.userIDOf(connection.id());
  auto request = frame.decrypted ? requestObject(frame.body) : std::nullopt;
  std::optional<std::vector<uint8_t>> scripted;
  nlohmann::json reply;
  std::vector<Push> pushes;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({connection.id(), userID.value_or(0), frame.head.command, request});
    // A prepared reply wins over the login and body checks, and the command then does not reach
    // the account at all.
    auto it = std::find_if(scripted_.begin(), scripted_.end(),
                           [&](const Scripted& s) { return s.command == frame.head.command; });
    if (it != scripted_.end()) {
      scripted = std::move(it->body);
      scripted_.erase(it);
    } else if (!userID) {
      reply = failure(USPaperAccount::kRefused, "未登录");
    } else if (!request) {
      LOG_WARN("devbroker: US command {} with an unreadable body", frame.head.command);
      reply = failure(USPaperAccount::kRefused, "请求无法解析");
    } else if (USPaperAccount* account = accountFor(*userID)) {
      reply = serve(frame.head.command, *request, *account, pushes);
      // Refusals and queries leave pushes empty, so the store is written just when something
      // changed.
      if (!pushes.empty()) save(*userID);
    } else {
      reply = serveWithoutAccount(frame.head.command, *request);
    }
    const uint16_t command = frame.head.command;
    // Order commands are logged whatever their outcome, including refused and unreadable ones.
    if (command == 2535 || command == 2536 || command == 2537) {
      OrderRequestRecord logged;
      logged.connection = connection.id();
      logged.userID = userID.value_or(0);
      logged.command = command;
      // A negative time is raised to 0, since converting a negative double to an unsigned type is
      // undefined.
      logged.time = static_cast<uint64_t>(std::max(0.0, now()));
      if (request) {
        const auto& q = *request;
        logged.readable = true;
        logged.sell = integer(q, "Side") == 2;
        logged.orderType = static_cast<int>(integer(q, "OrderType"));
        logged.code = text(q, "Symbol");
        // The logged field is unsigned, so a negative quantity is recorded as 0.
        logged.quantity = static_cast<uint64_t>(std::max<int64_t>(integer(q, "OrderQty"), 0));
        logged.price = integer(q, "Price");
        // A new order has no id in its request; that one is taken from the reply further down.
        // Text that is not a number gives 0.
        if (command != 2535) {
          const std::string id = text(q, "OrderId");
          logged.orderID = std::strtoull(id.c_str(), nullptr, 10);
        }
        if (command == 2536) {
          logged.action = static_cast<int>(integer(q, "Action"));
          logged.all = integer(q, "ForAll") == 1;
        }
      }
      if (scripted) {
        // A prepared body is raw bytes and is not parsed, so the log has this fixed mark in place
        // of its real result.
        logged.result = -1;
        logged.error = "scripted";
      } else {
        logged.result = static_cast<int>(integer(reply, "Result"));
        logged.error = text(reply, "ErrDesc");
        if (command == 2535 && logged.result == 0) {
          // The account assigns the id while placing the order, so the reply is the first place it
          // can be found.
          if (auto o = reply.find("Order"); o != reply.end() && o->is_object())
            logged.orderID = std::strtoull(text(*o, "OrderId").c_str(), nullptr, 10);
        }
      }
      orderLog_.push_back(std::move(logged));
    }
  }
  // Sent as queued, without the UserId and text steps below.
  if (scripted) {
    connection.reply(frame, std::move(*scripted));
    return;
  }
  if (userID) reply["UserId"] = *userID;
  // Done after the log entry is stored, so the log keeps the text the account gave while the
  // client gets the one for its language.
  if (auto it = reply.find("ErrDesc"); it != reply.end() && it->is_string())
    *it = brokerText(it->get<std::string>(), frame.head.language);
  connection.reply(frame, jsonBody(reply));
  // The pushes follow the reply, so on this connection the answer to an order goes out before the
  // updates about it.
  if (userID) send(*userID, pushes);
}

// PageFlag is the index of the next page, or -1 at the end. With 45 records and a page size of 20,
// pages 0, 1 and 2 return flags 1, 2 and -1.
nlohmann::json USTradeService::page(const std::vector<nlohmann::json>& records, int64_t pageIndex) const {
  const size_t size = pageSize_;
  // An index just past the end gives an empty list instead of an error: with 45 records and size
  // 20, page 3 is empty and page 4 is refused. The bound also keeps the multiplication below from
  // overflowing.
  if (pageIndex < 0 || static_cast<uint64_t>(pageIndex) > records.size() / size + 1)
    return failure(USPaperAccount::kRefused, "页码无效");
  const size_t begin = static_cast<size_t>(pageIndex) * size;
  const size_t end = std::min(records.size(), begin + size);
  nlohmann::json list = nlohmann::json::array();
  for (size_t i = begin; i < end; ++i) list.push_back(records[i]);
  return {{"Result", 0}, {"List", std::move(list)}, {"PageFlag", end < records.size() ? pageIndex + 1 : -1}};
}

// Runs with mutex_ held. The time is read once, so the whole command works with one moment. Pushes
// are filled in when an action succeeds.
nlohmann::json USTradeService::serve(uint16_t command, const nlohmann::json& request, USPaperAccount& account,
                                     std::vector<Push>& pushes) {
  const double t = now();
  switch (command) {
    case 2511: return {{"Result", 0}};
    case 2512: return {{"Result", 0}, {"Info", {{"Type", 0}, {"State", 3}}}};
    case 2521: return {{"Result", 0}, {"List", nlohmann::json::array({account.cashRecord()})}};
    case 2541: return {{"Result", 0}, {"List", nlohmann::json::array({account.statisticsRecord(t)})}};
    case 2523: return page(account.positionRecords(), integer(request, "PageFlag"));
    case 2531: return page(account.fillRecords(), integer(request, "PageFlag"));
    case 2533: return page(account.orderRecords(), integer(request, "PageFlag"));
    case 2535: {
      auto outcome = account.place(static_cast<int>(integer(request, "OrderType")),
                                   static_cast<int>(integer(request, "Side")), text(request, "Symbol"),
                                   integer(request, "OrderQty"), integer(request, "Price"), t);
      // Returns before pushes is set, so a refused order is neither announced nor saved.
      if (outcome.result != 0) return failure(outcome.result, outcome.error);
      pushes = pushesFor(account, outcome.changes);
      // The record is read after the first matching attempt, so it can already show a filled
      // quantity.
      return {{"Result", 0}, {"Order", account.orderRecordOf(outcome.orderID)}};
    }
    case 2536: {
      const std::string orderID = text(request, "OrderId");
      const int64_t forAll = integer(request, "ForAll");
      // With ForAll set to 1 the order id plays no part in the cancelling, but it is still echoed
      // in the reply.
      auto outcome = forAll == 1 ? account.cancelAll(t) : account.cancel(orderID, t);
      nlohmann::json reply = failure(outcome.result, outcome.error);
      reply["OrderId"] = orderID;
      reply["Action"] = integer(request, "Action");
      reply["ForAll"] = forAll;
      if (outcome.result == 0) pushes = pushesFor(account, outcome.changes);
      return reply;
    }
    case 2537: {
      const std::string orderID = text(request, "OrderId");
      auto outcome = account.modify(orderID, static_cast<int>(integer(request, "OrderType")),
                                    static_cast<int>(integer(request, "Side")), text(request, "Symbol"),
                                    integer(request, "OrderQty"), integer(request, "Price"), t);
      nlohmann::json reply = failure(outcome.result, outcome.error);
      reply["OrderId"] = orderID;
      if (outcome.result == 0) pushes = pushesFor(account, outcome.changes);
      return reply;
    }
    case 4521: {
      nlohmann::json days = nlohmann::json::array();
      for (int64_t d : account.historyDays(static_cast<int>(integer(request, "Year")))) days.push_back(d);
      return {{"Result", 0}, {"List", std::move(days)}};
    }
    case 4522:
    case 4523: {
      // A missing bound reads as 0, so a request without TimeEnd matches nothing made after 1970.
      const int64_t begin = integer(request, "TimeBegin");
      const int64_t end = integer(request, "TimeEnd");
      const auto records = command == 4523 ? account.orderHistory(begin, end) : account.fillHistory(begin, end);
      return page(records, integer(request, "PageFlag"));
    }
    default: return failure(USPaperAccount::kRefused, "未知命令");
  }
}

// For users whose broker account does not trade US. Queries succeed with empty lists so that the
// client can show an empty account; placing, changing and cancelling are refused.
nlohmann::json USTradeService::serveWithoutAccount(uint16_t command, const nlohmann::json& request) const {
  switch (command) {
    case 2511: return {{"Result", 0}};
    // Not opened: the client shows the state and keeps its figures at 0.
    case 2512: return {{"Result", 0}, {"Info", {{"Type", 0}, {"State", 0}}}};
    case 2521:
    case 2541:
    case 4521: return {{"Result", 0}, {"List", nlohmann::json::array()}};
    case 2523:
    case 2531:
    case 2533:
    case 4522:
    case 4523: return page({}, integer(request, "PageFlag"));
    default: {
      nlohmann::json reply = failure(USPaperAccount::kRefused, kNoAccountText);
      if (command == 2536 || command == 2537) reply["OrderId"] = text(request, "OrderId");
      return reply;
    }
  }
}

// Turns changed ids into records as they stand now, so it must be called after the action and
// before the lock is released. Each kind of change gets its own message, and kinds without changes
// send none.
std::vector<USTradeService::Push> USTradeService::pushesFor(const USPaperAccount& account,
                                                            const USPaperAccount::Changes& changes) const {
  std::vector<Push> out;
  if (changes.empty()) return out;
  auto list = [](auto&& records) { return nlohmann::json{{"List", std::forward<decltype(records)>(records)}}; };
  if (!changes.orders.empty()) {
    nlohmann::json orders = nlohmann::json::array();
    for (const auto& id : changes.orders) orders.push_back(account.orderRecordOf(id));
    out.push_back({2534, list(std::move(orders))});
  }
  if (!changes.fills.empty()) {
    nlohmann::json fills = nlohmann::json::array();
    for (const auto& id : changes.fills) fills.push_back(account.fillRecordOf(id));
    out.push_back({2532, list(std::move(fills))});
  }
  if (!changes.symbols.empty()) {
    nlohmann::json positions = nlohmann::json::array();
    for (const auto& s : changes.symbols) positions.push_back(account.positionRecordOf(s));
    out.push_back({2524, list(std::move(positions))});
  }
  if (changes.cash) out.push_back({2522, list(nlohmann::json::array({account.cashRecord()}))});
  // Sent just with executions, because holding or freeing cash alters neither turnover nor profit.
  if (!changes.fills.empty())
    out.push_back({2542, list(nlohmann::json::array({account.statisticsRecord(now())}))});
  return out;
}

// Encodes each push once and sends the same bytes to all of the user's connections, including the
// one that made the request. Callers release mutex_ first.
void USTradeService::send(uint64_t userID, const std::vector<Push>& pushes) {
  if (pushes.empty()) return;
  const auto connections = session_.connectionsOfUser(userID);
  for (const auto& p : pushes) {
    nlohmann::json body = p.body;
    body["UserId"] = userID;
    const auto bytes = jsonBody(body);
    for (const auto& c : connections) c->send(p.command, 0, bytes);
  }
}

void USTradeService::push(uint64_t userID, uint16_t command, const nlohmann::json& object) {
  send(userID, {{command, object}});
}

// Runs one pass over all accounts under the lock and collects the messages, then sends them
// unlocked so that writing to connections does not hold up requests.
void USTradeService::matchOrders() {
  std::vector<std::pair<uint64_t, std::vector<Push>>> all;
  {
    std::lock_guard lock(mutex_);
    const double t = now();
    for (auto& [userID, account] : accounts_) {
      auto changes = account.match(t);
      // A pass that changes nothing writes no state and sends nothing, which keeps frequent passes
      // cheap.
      if (changes.empty()) continue;
      all.emplace_back(userID, pushesFor(account, changes));
      save(userID);
    }
  }
  for (const auto& [userID, pushes] : all) send(userID, pushes);
}

// Until this is called, waiting orders are retried just when someone calls matchOrders directly;
// placing or modifying an order still tries that one at once.
void USTradeService::start(std::chrono::milliseconds interval) {
  worker_.start(interval, [this] { matchOrders(); });
}

void USTradeService::stop() {
  worker_.stop();
}

}  // namespace devbroker
