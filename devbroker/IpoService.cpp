/*
 * Serves a broker's IPO subscriptions over HTTP and keeps each user's records in memory, moving
 * them on by the clock. A call enters through answer(), which takes mutex_, applies a scripted
 * fault or passes the call to answerLocked(), and may then hold the finished reply back. A changed
 * record is settled by settleLocked(), which hands the user's whole list to the funds, and written
 * by saveLocked(). The methods ending in Locked expect mutex_ to be held already, and the mutex is
 * not recursive, so the clock, funds and store called under it must not call back into the
 * service. Load the state store before users arrive, since a user it does not know is given a new
 * history.
 */
#include "devbroker/IpoService.h"
#include "devbroker/HtmlText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace devbroker {

namespace {

constexpr int64_t kDay = 86400;
constexpr int64_t kIpoHongKongOffset = 8 * 3600;
// Bounds the wait in answer(), so a held call still ends when nobody calls releaseHeld().
constexpr auto kLongestHold = std::chrono::seconds(10);

// Shifts the time by eight hours and formats it as UTC, so the text shows Hong Kong time whatever
// the server's own time zone is. A text that did not fit the 32 bytes would come back empty, as
// strftime then returns 0.
std::string hkText(int64_t seconds, const char* format) {
  const std::time_t t = static_cast<std::time_t>(seconds + kIpoHongKongOffset);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[32];
  const size_t n = std::strftime(out, sizeof out, format, &tm);
  return std::string(out, n);
}
std::string day(int64_t seconds) { return hkText(seconds, "%Y-%m-%d"); }
std::string dayZH(int64_t seconds) { return hkText(seconds, "%m月%d日"); }

// A whole decimal number without sign, or nullopt.
std::optional<uint64_t> number(const std::string* text) {
  // A null text is a parameter that was not sent. Nineteen digits are at most 10^19 - 1, which
  // still fits 64 bits.
  if (!text || text->empty() || text->size() > 19) return std::nullopt;
  uint64_t v = 0;
  const char* end = text->data() + text->size();
  const auto [ptr, ec] = std::from_chars(text->data(), end, v);
  // from_chars stops at the first character that is no digit, so "12a" parses as 12 and is refused
  // only because ptr has not reached the end.
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

// Money in thousandths as "1,234.56" (two decimals).
std::string money(uint64_t thousandths) {
  // Rounds half up to cents: 1234565 becomes 123457 cents and then "1,234.57".
  const uint64_t cents = (thousandths + 5) / 10;
  std::string whole = std::to_string(cents / 100);
  // Works from the right, so the commas already put in do not shift the places still to come.
  for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(size_t(i), ",");
  const uint64_t fraction = cents % 100;
  return whole + "." + (fraction < 10 ? "0" : "") + std::to_string(fraction);
}

// Keeps two or three decimals: 40360 gives "40.36", 126000 gives "126.00" and 68605 gives
// "68.605". Adding 1000 and cutting the first digit keeps the leading zeros of the fraction, so 5
// becomes "005".
std::string priceText(uint64_t thousandths) {
  const uint64_t f = thousandths % 1000;
  std::string digits = std::to_string(f + 1000).substr(1);
  while (digits.size() > 2 && digits.back() == '0') digits.pop_back();
  return std::to_string(thousandths / 1000) + "." + digits;
}

// With the replace handler, bytes that are not valid UTF-8 turn into a replacement character; the
// default handler would throw in the middle of a reply.
std::string dump(const nlohmann::json& body) {
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HttpReply json(const nlohmann::json& body) { return {200, "application/json", dump(body), {}}; }
// A refusal also goes out with status 200, so the client has to look at "result" and not at the
// status.
HttpReply result(int code) { return json({{"result", code}}); }


}  // namespace

IpoService::IpoService(DevBrokerServer& server) : IpoService(server.http()) {}

IpoService::IpoService(HttpServer& http) : http_(http) {
  // Set before setIssues() below, because the default issues are dated from this clock.
  now_ = [] { return static_cast<int64_t>(std::time(nullptr)); };
  // Each route carries its operation by value and is registered with this as its last argument,
  // the same pointer the destructor gives to release().
  auto route = [this](const char* method, const char* path, Operation op) {
    http_.handle(
        method, path, [this, op](const HttpRequest& request) { return answer(op, request); }, this);
  };
  route("GET", kListPath, Operation::kList);
  route("POST", kListPath, Operation::kSubscribe);
  route("POST", kModifyPath, Operation::kModify);
  route("GET", kCancelPath, Operation::kCancel);
  route("GET", kRecordsPath, Operation::kRecords);
  route("GET", kDeletePath, Operation::kDelete);
  setIssues(defaultIssues(now_()));
}

IpoService::~IpoService() {
  {
    // The flag is set under the mutex, so a waiter in answer() cannot miss it between testing its
    // condition and going to sleep. The lock must end before release(), because a handler coming
    // out of its wait has to take the mutex again before it can return.
    std::lock_guard lock(mutex_);
    stopping_ = true;
    heldChanged_.notify_all();
  }
  // A held request returns now; it still reads this service until it has.
  http_.release(this);
}

uint64_t IpoService::amountPayable(uint64_t quantity, uint64_t price) {
  // worth × 1.010077, in integers: worth + worth × 10077 / 1,000,000, rounded.
  const unsigned __int128 worth = static_cast<unsigned __int128>(quantity) * price;
  // Half the divisor is added before dividing, which rounds to the nearest thousandth. For 1000
  // shares at 8800 the worth is 8,800,000 and the charges 88,677.6, rounded to 88,678, so
  // 8,888,678 is payable. The 128-bit type keeps quantity times price exact; only the sum is cut
  // to 64 bits.
  const unsigned __int128 charges = (worth * 10077 + 500000) / 1000000;
  return static_cast<uint64_t>(worth + charges);
}

std::vector<IpoService::Issue> IpoService::defaultIssues(int64_t now) {
  // The offset is added only inside the remainder, so the result stays a Unix time. At 20:00 UTC
  // it is 04:00 in Hong Kong; taking off those four hours gives 16:00 UTC, which is midnight
  // there.
  const int64_t today = now - (now + kIpoHongKongOffset) % kDay;  // Hong Kong midnight
  // Pairs each quantity with its computed amount, in the order given. List the quantities
  // ascending, since answerLocked() takes the first pair as the admission.
  auto list = [](uint64_t price, std::initializer_list<uint64_t> quantities) {
    std::vector<std::pair<uint64_t, uint64_t>> out;
    for (uint64_t q : quantities) out.emplace_back(q, amountPayable(q, price));
    return out;
  };
  std::vector<Issue> issues;

  Issue logistics;
  logistics.code = "02618";
  logistics.name = "京东物流";
  logistics.currency = "港币";
  logistics.lotSize = 500;
  logistics.price = 40360;
  logistics.priceMin = "39.36";
  logistics.priceMax = "43.36";
  logistics.pe = "35.2";
  logistics.hangye = "物流";
  logistics.sort = 1;
  logistics.priceList = list(logistics.price, {500, 1000, 1500, 2000, 2500, 3000, 4000, 5000, 10000, 20000});
  issues.push_back(logistics);

  Issue games;  // no currency: the client shows its own default
  games.code = "09999";
  games.name = "网易-S";
  games.lotSize = 100;
  games.price = 126000;
  games.priceMin = "120.00";
  games.priceMax = "126.00";
  games.pe = "22.8";
  games.hangye = "互联网";
  games.sort = 2;
  games.priceList = list(games.price, {100, 200, 300, 400, 500, 1000, 2000});
  issues.push_back(games);

  Issue health;  // large quantities, amounts up to tens of millions
  health.code = "06618";
  health.name = "京东健康";
  health.currency = "港币";
  health.lotSize = 400;
  health.price = 40960;
  health.priceMin = "35.00";
  health.priceMax = "40.96";
  health.pe = "—";
  health.hangye = "医疗保健";
  health.sort = 3;
  // All but the last amount are given outright and need not equal amountPayable(). This is why
  // subscribe() and makeRecordLocked() look an amount up in the list before they rely on the
  // formula.
  health.priceList = {{400, 16384030},        {3200, 134219000},       {40000, 1654875000},
                      {400000, 16548750000}, {1226800, 50250012500}, {10000000, amountPayable(10000000, 40960)}};
  issues.push_back(health);

  Issue clinic;  // a name with "&"
  clinic.code = "02160";
  clinic.name = "康&健医疗-B";
  clinic.currency = "港币";
  clinic.lotSize = 1000;
  clinic.price = 8800;
  clinic.priceMin = "8.20";
  clinic.priceMax = "8.80";
  clinic.pe = "—";
  clinic.hangye = "医疗器械";
  clinic.sort = 4;
  clinic.priceList = list(clinic.price, {1000, 2000, 3000, 5000, 10000});
  issues.push_back(clinic);

  // Staggers the issues so that all of them are open at the time given: the first opened two days
  // ago at 09:00 and closes in two days at 12:00, the fourth opened five days ago and closes in
  // five. Results follow four days after the close and the listing five days after it.
  for (size_t i = 0; i < issues.size(); ++i) {
    Issue& issue = issues[i];
    issue.startTime = today - kDay * int64_t(2 + i) + 9 * 3600;
    issue.endTime = today + kDay * int64_t(2 + i) + 12 * 3600;
    issue.publishTime = issue.endTime + kDay * 4;
    issue.boardTime = issue.endTime + kDay * 5;
  }
  return issues;
}

void IpoService::setIssues(std::vector<Issue> issues) {
  std::vector<std::string> codes;
  {
    std::lock_guard lock(mutex_);
    issues_ = std::move(issues);
    // The codes are copied under the lock because another thread may replace issues_ before the
    // routes are registered. Pages of earlier issues are not unregistered here; prospectus() looks
    // the code up on each request and answers not found once the issue is gone.
    for (const auto& issue : issues_) codes.push_back(issue.code);
  }
  // Outside the lock: the server has a lock of its own.
  for (const auto& code : codes) {
    http_.handle(
        "GET", kProspectusPrefix + code + ".html", [this](const HttpRequest& request) { return prospectus(request); },
        this);
  }
}

std::vector<IpoService::Issue> IpoService::issues() const {
  std::lock_guard lock(mutex_);
  return issues_;
}

void IpoService::setSeedHistory(bool seed) {
  std::lock_guard lock(mutex_);
  seedHistory_ = seed;
}

void IpoService::setClock(std::function<int64_t()> now) {
  std::lock_guard lock(mutex_);
  // An empty function is ignored, so now_ can be called at any time without a test. Apart from the
  // constructor's use, the clock runs with mutex_ held.
  if (now) now_ = std::move(now);
}

void IpoService::failNext(Operation operation, size_t count, Fault fault, int code) {
  std::lock_guard lock(mutex_);
  // Replaces whatever was scripted for the operation, including calls not yet used up, and shares
  // that slot with answerNextWith(): the last one set wins. A count of 0 ends the script.
  faults_[operation] = Scripted{count, fault, code, {}};
}

void IpoService::answerNextWith(Operation operation, std::string body, size_t count) {
  std::lock_guard lock(mutex_);
  faults_[operation] = Scripted{count, Fault::kBody, 0, std::move(body)};
}

void IpoService::holdNext(Operation operation, size_t count) {
  std::lock_guard lock(mutex_);
  // Sets the count and does not add to it. releaseHeld() leaves it alone, so calls still to be
  // held are held even after a release.
  holds_[operation] = count;
}

void IpoService::releaseHeld() {
  std::lock_guard lock(mutex_);
  // A waiter compares this number with the one it saw when it began. A release therefore frees
  // just the replies held so far, and a call held afterwards waits for the next release, with no
  // flag to reset.
  ++releaseGeneration_;
  // Released ones stop counting at once, so a caller that waits for
  // "nothing under way but held replies" waits for them to arrive.
  held_ = 0;
  heldChanged_.notify_all();
}

bool IpoService::waitForHeld(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The wait gives up the mutex, without which no call could get into answer() to be held. False
  // means the time ran out first.
  return heldChanged_.wait_for(lock, timeout, [&] { return held_ >= count; });
}

size_t IpoService::heldCount() const {
  std::lock_guard lock(mutex_);
  return held_;
}

size_t IpoService::callCount(Operation operation) const {
  std::lock_guard lock(mutex_);
  const auto it = calls_.find(operation);
  // Scripted and refused calls count too, since answer() counts before it looks at the request.
  return it == calls_.end() ? 0 : it->second;
}

size_t IpoService::recordCount(uint64_t userID) const {
  std::lock_guard lock(mutex_);
  const auto it = users_.find(userID);
  // A user not seen yet gives 0; asking does not create the history.
  return it == users_.end() ? 0 : it->second.records.size();
}

std::string IpoService::prospectusURL(const std::string& code) const {
  std::lock_guard lock(mutex_);
  return prospectusURLLocked(code);
}

std::string IpoService::prospectusURLLocked(const std::string& code) const {
  return http_.url(std::string(kProspectusPrefix) + code + ".html");
}

// The pointer leads into issues_ and holds only while the mutex is kept, as setIssues() replaces
// the vector. The first issue wins if two share a code.
const IpoService::Issue* IpoService::issueLocked(const std::string& code) const {
  for (const auto& issue : issues_) {
    if (issue.code == code) return &issue;
  }
  return nullptr;
}

// Finds the user or makes it, with the seeded history when that is on. The reference stays good
// while other users are added, because a map does not move its entries. Money is not settled here:
// openUser() and subscribe() do so right after, and advance() does it for each known user.
IpoService::User& IpoService::userLocked(uint64_t userID) {
  auto it = users_.find(userID);
  if (it != users_.end()) return it->second;
  User& user = users_[userID];
  if (!seedHistory_) return user;
  const int64_t now = now_();
  // Two past issues, one allotted and one withdrawn, and one under way.
  Record withdrawn{newTradeIDLocked(), "09618", "京东集团-SW", 500, 113574300, kWithdrawn, kWithdrawn,
                   now - 90 * kDay, now - 89 * kDay, now - 88 * kDay, now - 85 * kDay, now - 84 * kDay,
                   now - 83 * kDay};
  Record allotted{newTradeIDLocked(),
                  "03690",
                  "美团-W",
                  100,
                  6929040,
                  kAllotted,
                  0,
                  now - 40 * kDay,
                  std::nullopt,
                  now - 38 * kDay,
                  now - 35 * kDay,
                  now - 34 * kDay,
                  now - 33 * kDay};
  // stateAt() tells allotted from not allotted by this count. Left at 0, the record would turn to
  // kNotAllotted in the refresh below, as its results day is past.
  allotted.allotted = 100;
  allotted.allottedCost = allotted.amount;
  allotted.price = 68600;
  user.records.push_back(withdrawn);
  user.records.push_back(allotted);
  // The subscription under way needs the issue to be on the list now, so with other issues set the
  // history has two records. Its fate follows its trade number as for any other: a first user's
  // gets IPO1003, and 1003 % 3 is 1, so one lot is allotted.
  if (const Issue* clinic = issueLocked("02160"); clinic && !clinic->priceList.empty()) {
    const auto& [quantity, amount] = clinic->priceList.front();
    user.records.push_back(makeRecordLocked(*clinic, quantity, amount, now - kDay));
  }
  // Kept as made: a restart shows the same history.
  refreshLocked(user, now);
  saveLocked(userID);
  return user;
}

// Builds a record with the issue's days and price copied in, so a later setIssues() does not move
// a subscription already made. The allotment is decided here but stays out of sight until
// publishTime, when stateAt() begins to read it.
IpoService::Record IpoService::makeRecordLocked(const Issue& issue, uint64_t quantity, uint64_t amount,
                                                int64_t created) {
  Record r{newTradeIDLocked(),
           issue.code,
           issue.name,
           quantity,
           amount,
           kSubmitted,
           0,
           created,
           std::nullopt,
           issue.endTime,
           issue.publishTime - kDay,
           issue.publishTime,
           issue.boardTime};
  // Clamped to the 32-bit field, as a plain cast would wrap a larger price round to a small one.
  r.price = static_cast<uint32_t>(std::min<uint64_t>(issue.price, UINT32_MAX));
  // One lot to two subscriptions in three, by the trade number.
  const uint64_t number = std::strtoull(r.tid.c_str() + 3, nullptr, 10);
  if (number % 3 != 0 && issue.lotSize > 0 && issue.lotSize <= quantity) {
    r.allotted = issue.lotSize;
    // The listed amount for one lot is preferred over the formula, so a subscription of exactly
    // one lot costs what was paid and refunds nothing. For 1000 shares at 40360 with lots of 500,
    // 40,766,708 is paid, 20,383,354 is kept and as much goes back. The cap at the amount below
    // keeps a refund from turning negative.
    r.allottedCost = amountPayable(issue.lotSize, issue.price);
    for (const auto& [q, a] : issue.priceList)
      if (q == issue.lotSize) r.allottedCost = a;
    r.allottedCost = std::min(r.allottedCost, amount);
  }
  return r;
}

// The order of the tests matters: a withdrawal outranks everything, then a pinned state, and only
// then the clock. Each day begins the next state, so at exactly endTime the subscription is
// already kPaid.
int IpoService::stateAt(const Record& r, int64_t now) {
  if (r.userOrderState == kWithdrawn || r.state == kWithdrawn) return kWithdrawn;
  if (r.pinned) return r.state;
  if (now < r.endTime) return kSubmitted;
  if (now < r.noticeTime) return kPaid;
  if (now < r.publishTime) return kAwaitingResults;
  return r.allotted > 0 ? kAllotted : kNotAllotted;
}

// Stores the state the clock gives, so that the checks and replies reading r.state agree with
// stateAt(). The caller saves when this returns true.
bool IpoService::refreshLocked(User& user, int64_t now) {
  bool changed = false;
  for (auto& r : user.records) {
    const int state = stateAt(r, now);
    if (state == r.state) continue;
    r.state = state;
    changed = true;
  }
  return changed;
}

// Sends the full list each time and not the difference, so calling it again with nothing changed
// is meant to be harmless: each entry says what is held, paid and delivered as a total. A
// withdrawn record stays in the list with zeros, which is how its frozen amount is given back.
void IpoService::settleLocked(uint64_t userID, const User& user, int64_t now) {
  if (!funds_) return;
  std::vector<IpoSettlement> out;
  for (const auto& r : user.records) {
    IpoSettlement s{r.tid, 0, 0, r.code, r.name, 0, r.price};
    const int state = stateAt(r, now);
    if (state == kWithdrawn) {
      // Nothing held, nothing paid.
    } else if (state < kPaid) {
      s.frozen = static_cast<int64_t>(r.amount);
    } else if (state < kNotAllotted) {
      s.paid = static_cast<int64_t>(r.amount);
    } else {
      s.paid = static_cast<int64_t>(state == kAllotted ? r.allottedCost : 0);
      // Delivery depends on the listing day and not on a state of its own, since the state is
      // kAllotted from the results on.
      if (state == kAllotted && now >= r.boardTime) s.delivered = r.allotted;
    }
    out.push_back(std::move(s));
  }
  funds_->settleIpo(userID, out);
}

void IpoService::saveLocked(uint64_t userID) {
  if (!store_) return;
  const auto it = users_.find(userID);
  if (it == users_.end()) return;
  // The user's whole list is written each time. An empty array is written too, which makes a user
  // who deleted the last record known after a restart, so no new history is seeded. The keys must
  // match those read in useStateStore(), where a missing one makes the user's records unreadable.
  nlohmann::json records = nlohmann::json::array();
  for (const auto& r : it->second.records) {
    records.push_back({{"tid", r.tid},
                       {"code", r.code},
                       {"name", r.name},
                       {"quantity", r.quantity},
                       {"amount", r.amount},
                       {"state", r.state},
                       {"userOrderState", r.userOrderState},
                       {"created", r.created},
                       {"modified", r.modified ? nlohmann::json(*r.modified) : nlohmann::json(nullptr)},
                       {"endTime", r.endTime},
                       {"noticeTime", r.noticeTime},
                       {"publishTime", r.publishTime},
                       {"boardTime", r.boardTime},
                       {"pinned", r.pinned},
                       {"allotted", r.allotted},
                       {"allottedCost", r.allottedCost},
                       {"price", r.price}});
  }
  store_->save("ipo", userID, records.dump());
}

void IpoService::useStateStore(BrokerStateStore* store) {
  std::lock_guard lock(mutex_);
  store_ = store;
  if (!store_) return;
  for (const auto& [userID, text] : store_->records("ipo")) {
    // Parsing without exceptions gives a discarded value for malformed text, which is_array() then
    // turns down.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    User user;
    bool readable = json.is_array();
    try {
      // Reads into a local user and takes it over only when every record could be read, so a
      // broken entry never leaves half a list. A missing key or a wrong type throws and is caught
      // below. nextTrade_ rises past each number read: after IPO1007 it is at least 1008.
      for (size_t i = 0; readable && i < json.size(); ++i) {
        const auto& j = json[i];
        Record r;
        r.tid = j.at("tid").get<std::string>();
        r.code = j.at("code").get<std::string>();
        r.name = j.at("name").get<std::string>();
        r.quantity = j.at("quantity").get<uint64_t>();
        r.amount = j.at("amount").get<uint64_t>();
        r.state = j.at("state").get<int>();
        r.userOrderState = j.at("userOrderState").get<int>();
        r.created = j.at("created").get<int64_t>();
        if (!j.at("modified").is_null()) r.modified = j.at("modified").get<int64_t>();
        r.endTime = j.at("endTime").get<int64_t>();
        r.noticeTime = j.at("noticeTime").get<int64_t>();
        r.publishTime = j.at("publishTime").get<int64_t>();
        r.boardTime = j.at("boardTime").get<int64_t>();
        r.pinned = j.at("pinned").get<bool>();
        r.allotted = j.at("allotted").get<uint64_t>();
        r.allottedCost = j.at("allottedCost").get<uint64_t>();
        r.price = j.at("price").get<uint32_t>();
        // Trade IDs stay unique across runs.
        if (r.tid.size() > 3)
          nextTrade_ = std::max<uint64_t>(nextTrade_, std::strtoull(r.tid.c_str() + 3, nullptr, 10) + 1);
        user.records.push_back(std::move(r));
      }
    } catch (const nlohmann::json::exception&) {
      readable = false;
    }
    if (!readable) {
      std::fprintf(stderr,
                   "devbroker: the IPO records of user %llu in the state file cannot be read; they start anew\n",
                   static_cast<unsigned long long>(userID));
      continue;
    }
    // Replaces what memory held for this user.
    users_[userID] = std::move(user);
  }
}

void IpoService::setFunds(IpoFunds* funds) {
  std::lock_guard lock(mutex_);
  // Nothing is settled at this point; known users' money follows with the next advance() or
  // change.
  funds_ = funds;
}

void IpoService::openUser(uint64_t userID) {
  std::lock_guard lock(mutex_);
  if (userID == 0) return;
  User& user = userLocked(userID);
  const int64_t now = now_();
  // The states are brought up to date first, so the store gets what the settlement is about to
  // reflect.
  if (refreshLocked(user, now)) saveLocked(userID);
  settleLocked(userID, user, now);
}

void IpoService::advance() {
  std::lock_guard lock(mutex_);
  const int64_t now = now_();
  for (auto& [userID, user] : users_) {
    const bool changed = refreshLocked(user, now);
    // Settled even when no state changed, because shares are delivered at boardTime while the
    // state has been kAllotted since publishTime.
    settleLocked(userID, user, now);
    if (changed) saveLocked(userID);
  }
}

void IpoService::start(std::chrono::milliseconds interval) {
  // advance() takes mutex_ on the worker's thread, so neither start() nor stop() holds it.
  worker_.start(interval, [this] { advance(); });
}

void IpoService::stop() { worker_.stop(); }

// The three-letter prefix is relied on elsewhere: makeRecordLocked(), useStateStore() and the
// "sid" of the records cut three characters off to reach the number.
std::string IpoService::newTradeIDLocked() { return "IPO" + std::to_string(nextTrade_++); }

// The listing day must match as well as the code, so the same code offered again with another day
// can be subscribed anew. A withdrawn record does not count, which allows a second subscription
// after a withdrawal.
IpoService::Record* IpoService::activeRecordLocked(User& user, const Issue& issue) {
  for (auto& r : user.records) {
    if (r.code == issue.code && r.boardTime == issue.boardTime && r.userOrderState != kWithdrawn &&
        r.state != kWithdrawn)
      return &r;
  }
  return nullptr;
}

// The pointer leads into the user's vector and must not be used after a record is added or erased.
IpoService::Record* IpoService::recordLocked(User& user, const std::string& tid) {
  for (auto& r : user.records) {
    if (r.tid == tid) return &r;
  }
  return nullptr;
}

// Subscribes directly, without the checks of the HTTP call: free cash is not asked for and the
// quantity need not be on the price list, in which case the formula gives the amount. It returns
// nothing for an unknown issue, user 0 or a subscription already active.
std::optional<std::string> IpoService::subscribe(uint64_t userID, const std::string& code, uint64_t quantity,
                                                 int state) {
  std::lock_guard lock(mutex_);
  const Issue* issue = issueLocked(code);
  if (!issue || userID == 0) return std::nullopt;
  User& user = userLocked(userID);
  if (activeRecordLocked(user, *issue)) return std::nullopt;
  uint64_t amount = amountPayable(quantity, issue->price);
  for (const auto& [q, a] : issue->priceList) {
    if (q == quantity) amount = a;
  }
  Record r = makeRecordLocked(*issue, quantity, amount, now_());
  if (state != 0) {
    r.state = state;
    r.pinned = true;
    if (state == kWithdrawn) r.userOrderState = kWithdrawn;
  }
  user.records.push_back(r);
  settleLocked(userID, user, now_());
  saveLocked(userID);
  return r.tid;
}

void IpoService::setRecordState(uint64_t userID, const std::string& tradeID, int state) {
  std::lock_guard lock(mutex_);
  auto it = users_.find(userID);
  if (it == users_.end()) return;
  if (Record* r = recordLocked(it->second, tradeID)) {
    // Pins state 0 as well, unlike subscribe(), where 0 leaves the record to the clock. An unknown
    // user or trade changes nothing, and no user is created for it.
    r->state = state;
    r->pinned = true;
    if (state == kWithdrawn) r->userOrderState = kWithdrawn;
    settleLocked(userID, it->second, now_());
    saveLocked(userID);
  }
}

// The two exact values come first because both are above 39 and would otherwise read as not
// allotted. The rest goes by range: 45 is 未中签, 25 is 已扣款 and -1 is 未成功.
std::string IpoService::stateText(int state, int userOrderState) {
  if (state == kWithdrawn || userOrderState == kWithdrawn) return "已撤回";
  if (state == kAllotted) return "已中签";
  if (state > 39) return "未中签";
  if (state >= 30) return "待公布中签";
  if (state >= 20) return "已扣款";
  if (state >= 0) return "已提交";
  return "未成功";
}

HttpReply IpoService::answer(Operation operation, const HttpRequest& request) {
  std::unique_lock lock(mutex_);
  ++calls_[operation];
  HttpReply reply;
  auto& scripted = faults_[operation];
  // A scripted reply stands in for the whole operation: no login is checked, no user is made and
  // no record changes.
  if (scripted.count > 0) {
    --scripted.count;
    switch (scripted.fault) {
      case Fault::kServerError: reply = {503, "text/plain", "", {}}; break;
      case Fault::kNotJson: reply = {200, "application/json", "<html>busy</html>", {}}; break;
      case Fault::kStockAllNotObject:
        reply = operation == Operation::kList ? json({{"result", 0}, {"stock_all", nlohmann::json::array()}})
                                              : result(scripted.code);
        break;
      case Fault::kResultCode: reply = result(scripted.code); break;
      case Fault::kBody: reply = {200, "application/json", scripted.body, {}}; break;
    }
  } else {
    const auto user = number(request.param("user_id"));
    const std::string* key = request.param("web_session_key");
    // Tested before answerLocked(), so a call without a usable user_id or key creates no user.
    if (!user || *user == 0 || !key || key->empty()) {
      reply = result(kNotLoggedIn);
    } else {
      reply = answerLocked(operation, request, *user);
    }
  }
  // Held replies go out as they stood when the call came.
  if (auto& hold = holds_[operation]; hold > 0) {
    --hold;
    ++held_;
    heldChanged_.notify_all();
    // Noted before waiting, to tell a release from the timeout. The wait lets go of the mutex, so
    // other calls go on and may change records, but this reply is already built.
    const uint64_t generation = releaseGeneration_;
    heldChanged_.wait_for(lock, kLongestHold, [&] { return stopping_ || releaseGeneration_ != generation; });
    // Only a call that timed out or was stopped takes itself off the count, as releaseHeld() has
    // already set it to 0. If two released calls also subtracted while one new reply was held, the
    // unsigned count would wrap.
    if (releaseGeneration_ == generation) --held_;
  }
  return reply;
}

HttpReply IpoService::answerLocked(Operation operation, const HttpRequest& request, uint64_t userID) {
  // Comes before userLocked(), which would add the user. Once 10,000 users are known, new ones are
  // refused while known ones are still served.
  if (users_.size() >= kMostUsers && !users_.count(userID)) return result(kNotLoggedIn);
  User& user = userLocked(userID);
  const int64_t now = now_();
  // Done before the switch, so the state checks of each operation see the record as it stands now.
  if (refreshLocked(user, now)) saveLocked(userID);
  // After a change: the money follows and the records are kept.
  auto changed = [&](HttpReply reply) {
    settleLocked(userID, user, now);
    saveLocked(userID);
    return reply;
  };
  switch (operation) {
    case Operation::kList: {
      // Keyed by code, in the order of the list.
      nlohmann::ordered_json all = nlohmann::ordered_json::object();
      for (const auto& issue : issues_) {
        const Record* mine = activeRecordLocked(user, issue);
        nlohmann::ordered_json prices = nlohmann::ordered_json::object();
        for (const auto& [q, a] : issue.priceList) prices[std::to_string(q)] = a;
        const uint64_t admission = issue.priceList.empty() ? 0 : issue.priceList.front().second;
        nlohmann::ordered_json item = {
            {"stock_code", issue.code},
            {"stock_name", issue.name},
            {"company_info", prospectusURLLocked(issue.code)},
            {"hangye", issue.hangye},
            {"lot_size", issue.lotSize},
            {"price", issue.price},
            {"admission", admission},
            {"admission_s", money(admission)},
            {"board_time", issue.boardTime},
            {"board_time_s", day(issue.boardTime)},
            {"end_time", issue.endTime},
            {"end_time_s", day(issue.endTime) + " 12:00"},
            {"end_date", dayZH(issue.endTime)},
            {"created", issue.startTime - kDay},
        };
        if (issue.currency) item["currency"] = *issue.currency;
        item["display"] = 1;
        item["pe"] = issue.pe;
        item["price_list"] = prices;
        item["price_max"] = issue.priceMax;
        item["price_min"] = issue.priceMin;
        item["prospectus"] = prospectusURLLocked(issue.code);
        item["publish_time"] = issue.publishTime;
        item["sort"] = issue.sort;
        item["start_time"] = issue.startTime;
        // -1 stands for no active subscription, which includes one that was withdrawn.
        item["state"] = mine ? mine->state : -1;
        item["tid"] = mine ? mine->tid : "";
        item["buy_count"] = mine ? std::to_string(mine->quantity) : "0";
        item["buy_amount"] = mine ? money(mine->amount) : "0";
        all[issue.code] = std::move(item);
      }
      nlohmann::ordered_json body = {{"result", 0}, {"stock_all", std::move(all)}};
      // Dumped here and not through json(), whose parameter is the sorting type and would lose the
      // order.
      return {200, "application/json", body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), {}};
    }
    case Operation::kSubscribe: {
      const std::string* code = request.param("stock_code");
      // All checks come before the first change, so a refused call leaves records and money as
      // they were. When several things are wrong, the order of the checks decides which code the
      // client sees.
      const Issue* issue = code ? issueLocked(*code) : nullptr;
      if (!issue) return result(kUnknownIssue);
      const std::string* name = request.param("stock_name");
      if (!name || *name != issue->name) return result(kWrongName);
      const auto quantity = number(request.param("stock_num"));
      // A missing or malformed quantity matches no entry and so ends as kQuantityNotOffered.
      const auto offered = std::find_if(issue->priceList.begin(), issue->priceList.end(),
                                        [&](const auto& p) { return quantity && p.first == *quantity; });
      if (offered == issue->priceList.end()) return result(kQuantityNotOffered);
      const auto price = number(request.param("stock_price"));
      if (!price || *price != issue->price) return result(kWrongPrice);
      if (activeRecordLocked(user, *issue)) return result(kAlreadySubscribed);
      // The amount is frozen in the Hong Kong account: it must be free there.
      if (funds_) {
        const auto available = funds_->ipoAvailable(userID);
        // No Hong Kong account at all gives the same result as too little cash.
        if (!available || *available < static_cast<int64_t>(offered->second)) return result(kInsufficientFunds);
      }
      // At the limit the oldest record makes room. issue and offered point into issues_, so
      // erasing here does not disturb them.
      if (user.records.size() >= kMostRecordsPerUser) user.records.erase(user.records.begin());
      Record r = makeRecordLocked(*issue, offered->first, offered->second, now);
      user.records.push_back(r);
      return changed(json({{"result", 0}, {"tid", r.tid}}));
    }
    case Operation::kModify: {
      const std::string* tid = request.param("tid");
      Record* r = tid ? recordLocked(user, *tid) : nullptr;
      // Only states 0 to 10 take a new quantity, while kCancel accepts up to 19: a record pinned
      // at 15 can be withdrawn but not changed.
      if (!r || r->userOrderState == kWithdrawn || r->state < 0 || r->state > 10) return result(kUnknownTrade);
      const Issue* issue = issueLocked(r->code);
      if (!issue) return result(kUnknownIssue);
      const auto quantity = number(request.param("stock_num"));
      const auto offered = std::find_if(issue->priceList.begin(), issue->priceList.end(),
                                        [&](const auto& p) { return quantity && p.first == *quantity; });
      if (offered == issue->priceList.end()) return result(kQuantityNotOffered);
      if (funds_) {
        // What it holds now is freed by the change.
        const auto available = funds_->ipoAvailable(userID);
        // The amount already frozen counts towards the new one. With 8,888,678 frozen and
        // 10,000,000 free, a change to 17,777,355 passes, as 18,888,678 is there in all.
        const int64_t held = stateAt(*r, now) < kPaid ? static_cast<int64_t>(r->amount) : 0;
        if (!available || *available + held < static_cast<int64_t>(offered->second)) return result(kInsufficientFunds);
      }
      r->quantity = offered->first;
      r->amount = offered->second;
      r->modified = now;
      // A new quantity, a new allotment.
      if (r->allotted > 0 && r->allotted > r->quantity) r->allotted = 0, r->allottedCost = 0;
      // Nothing is drawn again: an allotment that still fits the new quantity stays, one that is
      // larger was dropped above, and one of 0 remains 0. The cost is capped so it cannot exceed
      // the new amount.
      r->allottedCost = std::min<uint64_t>(r->allottedCost, r->amount);
      return changed(result(0));
    }
    case Operation::kCancel: {
      const std::string* tid = request.param("tid");
      Record* r = tid ? recordLocked(user, *tid) : nullptr;
      if (!r) return result(kUnknownTrade);
      // From kPaid on the money has been taken, so a withdrawal is refused; so is a second one.
      if (r->userOrderState == kWithdrawn || r->state < 0 || r->state > 19) return result(kNotWithdrawable);
      r->state = kWithdrawn;
      // Both fields are set, since this one makes stateAt() keep the record withdrawn whatever the
      // clock says.
      r->userOrderState = kWithdrawn;
      r->modified = now;
      return changed(result(0));
    }
    case Operation::kRecords: {
      const auto page = number(request.param("page"));
      // Pages count from 1. The upper bound keeps the product below small; a page past the last is
      // no error and gives an empty list.
      if (!page || *page == 0 || *page > 100000) return result(kBadPage);
      nlohmann::json list = nlohmann::json::array();
      const size_t total = user.records.size();
      const size_t first = size_t(*page - 1) * kPageSize;
      for (size_t i = first; i < total && i < first + kPageSize; ++i) {
        // Records are stored oldest first, so the index runs from the back. With 45 records, page
        // 3 starts at 40 and yields indexes 4 down to 0.
        const Record& r = user.records[total - 1 - i];  // newest first
        // Here "buy_amount" is the plain number in thousandths, while the issue list sends it as
        // text made by money().
        nlohmann::json item = {
            {"author", "quelmo"},
            {"board_time_s", day(r.boardTime)},
            {"buy_amount", r.amount},
            {"buy_count", r.quantity},
            {"created", r.created},
            {"created_s", hkText(r.created, "%Y-%m-%d %H:%M")},
            {"end_date_s", day(r.endTime)},
            {"flow_state", r.state == kWithdrawn ? 9 : 1},
            {"modified", r.modified ? nlohmann::json(*r.modified) : nlohmann::json(nullptr)},
            {"notice_date_s", day(r.noticeTime)},
            {"notice_time_s", "18:00"},
            {"publish_time_s", day(r.publishTime)},
            {"sid", "S" + r.tid.substr(3)},
            {"state", r.state},
            {"state_s", stateText(r.state, r.userOrderState)},
            {"stock_code", r.code},
            {"stock_name", r.name},
            {"tid", r.tid},
            {"uid", std::to_string(userID)},
            {"user_order_state", r.userOrderState},
        };
        list.push_back(std::move(item));
      }
      // Rounds up: 45 records make 3 pages, and none make 0.
      const size_t pages = (total + kPageSize - 1) / kPageSize;
      return json({{"result", 0},
                   {"order_list", std::move(list)},
                   {"page_box", {{"page", *page}, {"pages", pages}, {"total", total}, {"page_size", kPageSize}}}});
    }
    case Operation::kDelete: {
      const std::string* tid = request.param("tid");
      Record* r = tid ? recordLocked(user, *tid) : nullptr;
      if (!r) return result(kUnknownTrade);
      // A withdrawn record has nothing frozen or paid, so its leaving the settlement list moves no
      // money.
      if (r->state != kWithdrawn && r->userOrderState != kWithdrawn) return result(kNotDeletable);
      // The vector is contiguous, so the pointer's distance from data() is the index. r is no
      // longer valid after this.
      user.records.erase(user.records.begin() + (r - user.records.data()));
      return changed(result(0));
    }
  }
  return result(kUnknownTrade);
}

HttpReply IpoService::prospectus(const HttpRequest& request) {
  std::lock_guard lock(mutex_);
  const std::string& path = request.path;
  const std::string prefix = kProspectusPrefix;
  // The 5 is the length of ".html"; a path with no code between prefix and ending is turned away,
  // which also keeps the subtraction below from wrapping. "/ipo/prospectus/02618.html" yields
  // "02618".
  if (path.size() <= prefix.size() + 5 || path.compare(0, prefix.size(), prefix) != 0) return HttpReply::notFound();
  const std::string code = path.substr(prefix.size(), path.size() - prefix.size() - 5);
  const Issue* issue = issueLocked(code);
  if (!issue) return HttpReply::notFound();
  // The issue's texts go through escapeHtml() because a name may hold "&", as one of the default
  // issues does. Numbers and dates are made here and need no escaping.
  std::string html = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + escapeHtml(issue->name) +
                     " 招股书</title></head><body><h1>" + escapeHtml(issue->name) + " (" + escapeHtml(issue->code) +
                     ")</h1><p>招股价: " + escapeHtml(issue->priceMin) + " - " + escapeHtml(issue->priceMax) +
                     "</p><p>每手股数: " + std::to_string(issue->lotSize) + "</p><p>最终定价: " +
                     priceText(issue->price) + "</p><p>截止认购: " + day(issue->endTime) + "</p><p>上市日期: " +
                     day(issue->boardTime) + "</p></body></html>";
  return {200, "text/html; charset=utf-8", std::move(html), {}};
}

}  // namespace devbroker
