/*
 * Serves the trade port of a broker server: the constructor routes command numbers to four
 * handlers, which take logins, keep-alives, key updates and the remaining requests. A login that
 * succeeds puts a Session under its connection ID in sessions_; later requests find their user
 * through it, and the push methods find their targets there. One non-recursive mutex_ guards
 * sessions, settings, passwords, scripted outcomes and the recorded requests. The pattern
 * throughout is to copy or change state in a short locked block and to send, reply or call
 * handlers after it. Methods ending in Locked, and errorTableBlock, expect the caller to hold the
 * lock, while now, saveState and userInfoBody take it themselves and would deadlock under it.
 */
#include "devbroker/TradeSessionService.h"

#include "devbroker/BrokerCodes.h"
#include "devbroker/BrokerTexts.h"
#include "devbroker/WrittenBytes.h"
#include "engine/wire/clt_crypt.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>

namespace devbroker {

namespace {

// Session commands a client sends after its login; each is recorded.
constexpr uint16_t kAcceptedCommands[] = {1010, 1021, 1022, 1023, 1031, 1032, 1101, 1102,
                                          1151, 1152, 1161, 1201, 2006, 2011};
// Order commands: recorded in silence until an order service installs its own
// handlers over these, so the destructor leaves them in place.
constexpr uint16_t kOrderCommands[] = {2021, 2101, 2201, 2231, 2211, 2212, 2213, 2241, 2242, 2243,
                                       2511, 2512, 2521, 2523, 2531, 2533, 2535, 2536, 2537, 2541,
                                       4023, 4024, 4025, 4521, 4522, 4523};

// Draws one 16-byte session key. A login and a key update each draw two, one as the trade key and
// one as the web key. RAND_bytes reports success with exactly 1.
std::array<uint8_t, 16> randomKey() {
  std::array<uint8_t, 16> key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    for (auto& b : key) b = static_cast<uint8_t>(std::rand());
  }
  return key;
}

// Two lower-case digits a byte, high half first, so byte 0x0A becomes "0a". sessionUnhex reads
// back just this form; a change to upper case here would make stored records unreadable.
std::string sessionHex(const uint8_t* bytes, size_t length) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 0x0F];
  }
  return out;
}

// Reverses sessionHex: "0a" gives 0 << 4 | 10 = 10. An odd length or a character outside 0-9 and
// a-f gives nullopt, upper case included. Empty text is valid and gives an empty vector, which
// lets a setting with an empty value survive a restart.
std::optional<std::vector<uint8_t>> sessionUnhex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<uint8_t> out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    const int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

// Session push 1005, category 0: type 0 logged in elsewhere, 4 password changed.
std::vector<uint8_t> forcedLogoutBody(uint8_t type) {
  // Six bytes: category, type and a u32 message number, the same head that pushSessionMessage
  // writes before its own rest.
  auto w = util_byteios_net::growable(16);
  w.write_be(uint8_t{0}).write_be(type).write_be(uint32_t{1});
  return bytesOf(w);
}

// Whole seconds since the Unix epoch, the unit that an installed clock has to return as well.
uint64_t sessionUnixNow() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
}

}  // namespace

// Fills the error table and the book's passwords before it registers a handler, so the first frame
// finds both in place. The passwords go in first for another reason too: useStateStore, called
// later, writes the stored digests over them.
TradeSessionService::TradeSessionService(DevBrokerServer& server) : server_(server) {
  // These texts belong to tableVersion_, which starts at 5. A client that reports the same version
  // at login gets no table, so an edit here reaches clients that hold version 5 only if that
  // number changes too. Code 7 is the one a refused 2006 sends back as kWrongTradePasswordCode.
  table_ = {
      {1, "系统错误", "系統錯誤", "System error"},
      {5, "资金不足", "資金不足", "Insufficient funds"},
      {7, "交易密码错误", "交易密碼錯誤", "Wrong trade password"},
      {BrokerCode::kOddLot, "买卖数量须为每手股数的整数倍", "買賣數量須為每手股數的整數倍",
       "The quantity must be a whole number of board lots"},
      {BrokerCode::kOffTick, "价格不符合价位表", "價格不符合價位表", "The price is not on the spread table"},
      {BrokerCode::kAuctionLocked, "9:15后竞价订单不能改单或撤单", "9:15後競價訂單不能改單或撤單",
       "Auction orders cannot be changed or cancelled after 9:15"},
      {BrokerCode::kNotEnoughShares, "可卖数量不足", "可賣數量不足", "Not enough shares to sell"},
      {BrokerCode::kNoAccount, "未开通此市场的交易账户", "未開通此市場的交易賬戶", "No trading account in this market"},
      {BrokerCode::kBadPrice, "价格无效", "價格無效", "Invalid price"},
      {BrokerCode::kExpired, "当日未成交，订单已失效", "當日未成交，訂單已失效",
       "Not filled on its day; the order expired"},
      {BrokerCode::kOrderCancelled, "订单已撤销", "訂單已撤銷", "The order was cancelled"},
      {BrokerCode::kOrderFilled, "订单已全部成交", "訂單已全部成交", "The order is filled"},
      {BrokerCode::kOrderDeleted, "订单已删除", "訂單已刪除", "The order was deleted"},
      {44, "订单不存在", "訂單不存在", "No such order"},
      {300, "下单被拒绝", "下單被拒絕", "Order rejected"}};
  for (const auto& account : server_.accounts().accounts()) {
    const auto profile = server_.accounts().profile(account.userID);
    // An empty password makes no entry in tradePasswords_. The absence counts: 2006 then has
    // nothing to compare with, and userInfoBody can report that the password is still to be set.
    if (!profile.tradePassword.empty()) setTradePassword(account.userID, profile.tradePassword);
  }
  // Wraps a member function as a handler for the trade port. The trailing `this` marks the owner
  // of the registration, and the destructor passes the same pointer to release.
  auto route = [this](uint16_t command, void (TradeSessionService::*fn)(FrameConnection&, const Frame&)) {
    server_.handle(
        PortKind::kTrade, command, [this, fn](FrameConnection& c, const Frame& f) { (this->*fn)(c, f); }, this);
  };
  route(1001, &TradeSessionService::onLogin);
  route(1003, &TradeSessionService::onKeepAlive);
  route(1004, &TradeSessionService::onKeyUpdate);
  for (uint16_t command : kAcceptedCommands) route(command, &TradeSessionService::onRequest);
  // The order commands stay with this service until a trade service takes them.
  for (uint16_t command : kOrderCommands) route(command, &TradeSessionService::onRequest);
}

TradeSessionService::~TradeSessionService() { server_.release(this); }

// Loads what stateRecordLocked wrote in an earlier run and keeps the store for later saves. Bad
// data costs as little as possible: a record that is no object is left out whole, a bad setting is
// left out alone, and both are logged. A null store changes nothing.
void TradeSessionService::useStateStore(BrokerStateStore* store) {
  if (!store) return;
  const auto records = store->records(kStateKind);
  std::lock_guard lock(mutex_);
  store_ = store;
  for (const auto& [userID, text] : records) {
    // With exceptions off, malformed text gives a discarded value, which is not an object, so the
    // check below covers broken JSON as well as JSON of another type.
    const auto doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_object()) {
      LOG_WARN("devbroker: the session record of user {} is not an object; left out", userID);
      continue;
    }
    if (const auto found = doc.find("settings"); found != doc.end() && found->is_object()) {
      auto& mine = settings_[userID];
      for (const auto& [key, value] : found->items()) {
        uint16_t number = 0;
        const auto end = key.data() + key.size();
        // from_chars stops at the first character that is not a digit, so its error code alone is
        // not enough. "12x" reads as 12 with at != end, "70000" is out of range for a uint16_t,
        // and an empty key is an invalid argument; the three are refused below.
        const auto [at, error] = std::from_chars(key.data(), end, number);
        const auto bytes = value.is_string() ? sessionUnhex(value.get<std::string>()) : std::nullopt;
        // The size limit comes from the wire: 1102 and 1103 write a value's length as a u16, so a
        // value above 65535 bytes could not be sent with its true length.
        if (error != std::errc() || at != end || !bytes || bytes->size() > std::numeric_limits<uint16_t>::max()) {
          LOG_WARN("devbroker: setting {} of user {} does not read; left out", key, userID);
          continue;
        }
        mine[number] = *bytes;
      }
    }
    if (const auto found = doc.find("tradePassword"); found != doc.end() && found->is_string()) {
      const auto digest = sessionUnhex(found->get<std::string>());
      // Only a digest of exactly 16 bytes fits the array it is copied into. It replaces the one
      // the constructor took from the account book, and the user is marked in tradePasswordsSet_
      // so that the next save writes the digest again instead of dropping it.
      if (digest && digest->size() == 16) {
        std::copy(digest->begin(), digest->end(), tradePasswords_[userID].begin());
        tradePasswordsSet_.insert(userID);
      }
    }
  }
}

// Builds the user's whole record, not a change to it, for example
// {"settings":{"7":"0aff"},"tradePassword":"..."}. Setting numbers become decimal strings because
// JSON object keys are strings. A user without settings gets an empty object.
std::string TradeSessionService::stateRecordLocked(uint64_t userID) const {
  nlohmann::json settings = nlohmann::json::object();
  if (const auto it = settings_.find(userID); it != settings_.end())
    for (const auto& [key, value] : it->second) settings[std::to_string(key)] = sessionHex(value.data(), value.size());
  nlohmann::json record{{"settings", std::move(settings)}};
  // Only a password set over the wire, or loaded from the store, goes into the record; one from
  // the account book stays out. at() relies on the rule that whoever inserts into
  // tradePasswordsSet_ also fills tradePasswords_, and throws if that is broken.
  if (tradePasswordsSet_.count(userID)) {
    const auto& digest = tradePasswords_.at(userID);
    record["tradePassword"] = sessionHex(digest.data(), digest.size());
  }
  return record.dump();
}

void TradeSessionService::saveState(uint64_t userID) {
  if (userID == 0) return;  // no one logged in on that connection
  // Under the lock, so that two changes of one user reach the file in order.
  std::lock_guard lock(mutex_);
  // The store is called with mutex_ held, so save must not call back into this service. Without a
  // store the change lives in memory alone.
  if (store_) store_->save(kStateKind, userID, stateRecordLocked(userID));
}

// Replaces the outcomes still waiting rather than adding to them. onLogin takes one from the front
// for each 1001, whether or not its credentials are good.
void TradeSessionService::scriptLogins(std::vector<LoginOutcome> outcomes) {
  std::lock_guard lock(mutex_);
  script_.assign(outcomes.begin(), outcomes.end());
}

// Replaces the table whole. The version has to differ from the one a client reports, or the client
// is told that it has nothing to fetch.
void TradeSessionService::setErrorTable(uint32_t version, std::vector<ErrorTextEntry> entries) {
  std::lock_guard lock(mutex_);
  tableVersion_ = version;
  table_ = std::move(entries);
}

// The intervals travel in the login reply, so a change reaches later logins and not the clients
// already logged in.
void TradeSessionService::setIntervals(uint16_t keyInterval, uint16_t aliveInterval) {
  std::lock_guard lock(mutex_);
  keyInterval_ = keyInterval;
  aliveInterval_ = aliveInterval;
}

void TradeSessionService::setAnswerHeartbeats(bool answer) {
  std::lock_guard lock(mutex_);
  answerHeartbeats_ = answer;
}

void TradeSessionService::setWebLinkPrefix(std::string prefix) {
  std::lock_guard lock(mutex_);
  webLinkPrefix_ = std::move(prefix);
}

// An empty function brings the system clock back.
void TradeSessionService::setClock(std::function<int64_t()> now) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(now);
}

// Copies the clock under the lock and calls it after, so a clock may use this service without a
// deadlock. A negative time becomes 0 before the cast, which would otherwise turn -1 into a huge
// unsigned number.
uint64_t TradeSessionService::now() const {
  std::function<int64_t()> clock;
  {
    std::lock_guard lock(mutex_);
    clock = clock_;
  }
  return clock ? static_cast<uint64_t>(std::max<int64_t>(clock(), 0)) : sessionUnixNow();
}

void TradeSessionService::setAnswerTradePassword(bool answer) {
  std::lock_guard lock(mutex_);
  answerTradePassword_ = answer;
}

std::vector<TradePasswordRequest> TradeSessionService::tradePasswordRequests() const {
  std::lock_guard lock(mutex_);
  return tradePasswordRequests_;
}

// Returns a copy in order of arrival, so the caller can walk it while the I/O thread goes on
// recording.
std::vector<TradeRequest> TradeSessionService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<TradeLogin> TradeSessionService::logins() const {
  std::lock_guard lock(mutex_);
  return logins_;
}

// A session ended by a later login has loggedIn cleared, so it gives nullopt here although its
// entry may still be in the map.
std::optional<std::pair<uint64_t, std::array<uint8_t, 16>>> TradeSessionService::sessionOf(uint64_t connection) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(connection);
  if (it == sessions_.end() || !it->second.loggedIn) return std::nullopt;
  return std::make_pair(it->second.sessionID, it->second.webKey);
}

std::optional<uint64_t> TradeSessionService::userIDOf(uint64_t connectionID) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(connectionID);
  if (it == sessions_.end() || !it->second.loggedIn) return std::nullopt;
  return it->second.userID;
}

// Hands out shared pointers so that a connection stays alive while the caller uses it without the
// lock. An entry whose connection is gone is skipped here; the next successful login removes it.
std::vector<std::shared_ptr<FrameConnection>> TradeSessionService::connectionsOfUser(uint64_t userID) const {
  std::vector<std::shared_ptr<FrameConnection>> out;
  std::lock_guard lock(mutex_);
  for (const auto& [id, session] : sessions_) {
    if (!session.loggedIn || session.userID != userID) continue;
    if (auto c = session.connection.lock()) out.push_back(std::move(c));
  }
  return out;
}

// The table part of the login reply: packed length, raw length, then the zlib data. Two zero
// lengths mean no table follows, as when the client's version equals tableVersion_ (5 against 5),
// the table is empty or compression fails. Reads the table without locking, so the caller holds
// mutex_.
std::vector<uint8_t> TradeSessionService::errorTableBlock(uint32_t clientVersion) const {
  auto w = util_byteios_net::growable(1u << 20);
  if (clientVersion == tableVersion_ || table_.empty()) {
    w.write_be(uint32_t{0}).write_be(uint32_t{0});
    return bytesOf(w);
  }
  auto plain = util_byteios_net::growable(1u << 20);
  plain.write_be(tableVersion_).write_be(static_cast<uint16_t>(table_.size()));
  for (const auto& e : table_) plain.write_be(e.code).write_str8(e.zh).write_str8(e.hk).write_str8(e.en);
  const auto raw = bytesOf(plain);
  // compressBound gives the largest size the packed data can need. compress then lowers
  // packedLength to the real size, and only that many bytes are written below, not the whole
  // buffer.
  uLongf packedLength = compressBound(raw.size());
  std::vector<uint8_t> packed(packedLength);
  if (compress(packed.data(), &packedLength, raw.data(), raw.size()) != Z_OK) {
    w.write_be(uint32_t{0}).write_be(uint32_t{0});
    return bytesOf(w);
  }
  w.write_be(static_cast<uint32_t>(packedLength)).write_be(static_cast<uint32_t>(raw.size()));
  w.write(packed.data(), static_cast<uint32_t>(packedLength));
  return bytesOf(w);
}

// Runs in three steps: read and record the request, choose the outcome, then build the reply and,
// on success, the session. Earlier sessions of the account are dealt with last, just before the
// reply goes out.
void TradeSessionService::onLogin(FrameConnection& connection, const Frame& frame) {
  TradeLogin login;
  login.connection = connection.id();
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  uint32_t placeholder = 0;
  uint32_t reserved = 0;
  r.read_str8(login.loginName).read_be(login.firstLogin).read_be(placeholder);
  r.read_be(login.quoteServerState).read_str8(login.deviceID).read_be(login.clientKind);
  r.read_be(login.errorTableVersion).read_be(reserved);
  const BrokerAccount* account = server_.accounts().find(login.loginName);
  // The reads above are checked once, here. A body that ends early still leaves a TradeLogin on
  // record, but with accepted false, like an undecrypted frame or an unknown login name.
  login.accepted = frame.decrypted && r.ok() && account != nullptr;

  LoginOutcome outcome;
  std::string prefix;
  uint16_t keyInterval = 0;
  uint16_t aliveInterval = 0;
  std::vector<uint8_t> table;
  {
    // One locked block copies what the reply needs, so version, intervals and prefix belong
    // together even if a setter runs on another thread. errorTableBlock depends on this lock.
    std::lock_guard lock(mutex_);
    requests_.push_back({connection.id(), frame.head.command, frame.head.serial, frame.body});
    logins_.push_back(login);
    if (!script_.empty()) {
      outcome = script_.front();
      script_.pop_front();
    }
    prefix = webLinkPrefix_;
    keyInterval = keyInterval_;
    aliveInterval = aliveInterval_;
    table = errorTableBlock(login.errorTableVersion);
  }

  auto w = util_byteios_net::growable(1u << 20);
  std::vector<EndedSession> ended;
  std::chrono::milliseconds grace{0};
  SessionEndedHandler onEnded;
  using K = LoginOutcome::Kind;
  // The request, the login and the used outcome are already recorded, so a silent login still
  // shows in logins().
  if (outcome.kind == K::kSilence) return;
  // Turns the three outcomes that need an account into a refusal when the login was not accepted.
  // Redirect, busy, kForceUpgrade and a scripted refusal go out as they are. The default branch
  // below relies on this: account is not null there.
  if (!login.accepted && (outcome.kind == K::kSuccess || outcome.kind == K::kOfferUpgrade ||
                          outcome.kind == K::kForceUpgradeFlag)) {
    outcome = LoginOutcome::refused(brokerText("用户名或密码错误", frame.head.language));
  }
  switch (outcome.kind) {
    case K::kRedirect:
      w.write_be(uint8_t{1}).write_str8(outcome.host).write_be(outcome.port);
      break;
    case K::kBusy:
      w.write_be(uint8_t{2}).write_be(outcome.delay);
      break;
    case K::kForceUpgrade:
      w.write_be(uint8_t{3});
      break;
    case K::kRefused:
      w.write_be(uint8_t{255}).write_str16(outcome.text);
      break;
    default: {
      const auto tradeKey = randomKey();
      const auto webKey = randomKey();
      Session session;
      session.userID = account->userID;
      session.connection = connection.shared_from_this();
      session.webKey = webKey;
      {
        // The number is drawn under the lock so that it stays unique. A login with upgrade flag 3
        // uses one up too, although its session is not kept.
        std::lock_guard lock(mutex_);
        session.sessionID = nextSessionID_++;
      }
      const uint8_t upgrade = outcome.kind == K::kOfferUpgrade ? 1 : outcome.kind == K::kForceUpgradeFlag ? 3 : 0;
      const std::string host = server_.host();
      w.write_be(uint8_t{0}).write_be(session.userID).write_be(uint32_t{0}).write_be(uint32_t{1});
      w.write_be(session.sessionID).write(tradeKey.data(), 16).write(webKey.data(), 16).write_str8(prefix);
      w.write_be(keyInterval).write_be(aliveInterval).write_be(uint32_t{1000}).write_be(now());
      w.write_be(upgrade).write_be(uint8_t{1});
      // The four host and port pairs lead back to this same broker: the trade port three times,
      // then the quote port.
      w.write_str8(host).write_be(server_.port(PortKind::kTrade));
      w.write_str8(host).write_be(server_.port(PortKind::kTrade));
      w.write_str8(host).write_be(server_.port(PortKind::kTrade));
      w.write_str8(host).write_be(server_.port(PortKind::kQuote));
      w.write(table.data(), static_cast<uint32_t>(table.size()));
      // With flag 3 the reply still carries keys and a session ID, but neither is put to use: the
      // connection keeps its keys, sessions_ gets no entry and the account's other sessions go on.
      if (upgrade != 3) {
        // Later frames of this connection use the new session keys; the
        // reply itself travels under the login key.
        connection.keys().setTradeSessionKey(tradeKey);
        connection.keys().setWebKey(webKey);
        session.loggedIn = true;
        std::lock_guard lock(mutex_);
        // Ending the old sessions and storing the new one under one lock means that no other
        // thread sees the user with two logged-in sessions, or with none in between. The grace and
        // the handler are copied here for use after the lock.
        ended = endOtherSessionsLocked(session.userID, connection.id());
        sessions_[connection.id()] = session;
        grace = forcedLogoutGrace_;
        onEnded = sessionEnded_;
      }
      break;
    }
  }
  // The account's earlier sessions end before the new one starts: each hears
  // it was logged in elsewhere and gets a moment to leave by itself, so that
  // its client takes the push in rather than a bare disconnection (which it
  // would answer by logging in again).
  for (const auto& e : ended) {
    LOG_INFO("devbroker[trade#{}]: user {} logged in on #{}; this session ends", e.connection->id(), e.userID,
             connection.id());
    e.connection->send(1005, 0, forcedLogoutBody(0));
    e.connection->after(grace, [](FrameConnection& c) { c.close(); });
  }
  // Called without the lock, so the handler may ask this service about its sessions. By then the
  // ended ones are no longer reported as logged in.
  if (onEnded)
    for (const auto& e : ended) onEnded(e.userID, e.sessionID, grace);
  connection.reply(frame, bytesOf(w));
}

// Also the place where sessions_ is tidied: an entry of any user whose connection object is gone
// is erased on the way. Ended sessions stay in the map, since endedLocked needs the flag to turn
// away what still arrives during the grace. One whose connection is already closed is marked but
// not returned, as nobody is left to tell.
std::vector<TradeSessionService::EndedSession> TradeSessionService::endOtherSessionsLocked(uint64_t userID,
                                                                                           uint64_t keep) {
  std::vector<EndedSession> out;
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    Session& s = it->second;
    auto c = s.connection.lock();
    if (!c) {
      it = sessions_.erase(it);
      continue;
    }
    if (it->first != keep && s.loggedIn && s.userID == userID) {
      s.loggedIn = false;
      s.ended = true;
      if (c->isOpen()) out.push_back({std::move(c), s.userID, s.sessionID});
    }
    ++it;
  }
  return out;
}

// A connection without an entry has not ended: one that has yet to log in gives false and still
// has its keep-alives answered.
bool TradeSessionService::endedLocked(uint64_t connectionID) const {
  const auto it = sessions_.find(connectionID);
  return it != sessions_.end() && it->second.ended;
}

void TradeSessionService::setForcedLogoutGrace(std::chrono::milliseconds grace) {
  std::lock_guard lock(mutex_);
  forcedLogoutGrace_ = grace;
}

void TradeSessionService::setSessionEndedHandler(SessionEndedHandler handler) {
  std::lock_guard lock(mutex_);
  sessionEnded_ = std::move(handler);
}

// Records the request first, so that it can be seen in requests() even when the answer is held
// back. now() stays outside the locked block because it locks mutex_ itself.
void TradeSessionService::onKeepAlive(FrameConnection& connection, const Frame& frame) {
  bool answer = false;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({connection.id(), frame.head.command, frame.head.serial, frame.body});
    answer = answerHeartbeats_ && !endedLocked(connection.id());
  }
  if (!answer) return;
  auto w = util_byteios_net::growable(64);
  w.write_be(uint8_t{0}).write_be(now());
  connection.reply(frame, bytesOf(w));
}

// Sends two fresh keys and switches the connection to them. When the answer is held back, no keys
// are drawn and the old ones stay in force.
void TradeSessionService::onKeyUpdate(FrameConnection& connection, const Frame& frame) {
  bool answer = false;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({connection.id(), frame.head.command, frame.head.serial, frame.body});
    answer = answerHeartbeats_ && !endedLocked(connection.id());
  }
  if (!answer) return;
  const auto tradeKey = randomKey();
  const auto webKey = randomKey();
  auto w = util_byteios_net::growable(64);
  w.write_be(uint8_t{0}).write(tradeKey.data(), 16).write(webKey.data(), 16);
  // Under the old key, then the keys rotate for what follows; a reply to an
  // earlier request still waiting to go out keeps the old key too.
  connection.replyThenSwitchKeys(frame, bytesOf(w), [tradeKey, webKey](SessionKeys& keys) {
    keys.setTradeSessionKey(tradeKey);
    keys.setWebKey(webKey);
  });
  // Keeps the web key that sessionOf reports in step with the one just sent. A connection without
  // a session gets its reply, but there is nothing to update.
  std::lock_guard lock(mutex_);
  if (auto it = sessions_.find(connection.id()); it != sessions_.end()) it->second.webKey = webKey;
}

// Handles the commands other than login, keep-alive and key update. Without a session the user ID
// stays 0, which saveState takes as nobody logged in.
void TradeSessionService::onRequest(FrameConnection& connection, const Frame& frame) {
  uint64_t userID = 0;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back({connection.id(), frame.head.command, frame.head.serial, frame.body});
    if (endedLocked(connection.id())) {
      LOG_INFO("devbroker[trade#{}]: command {} of a session that was logged in elsewhere; not served", connection.id(),
               frame.head.command);
      return;
    }
    if (auto it = sessions_.find(connection.id()); it != sessions_.end()) userID = it->second.userID;
  }
  bool answer = false;
  // Runs without the lock, since several of its commands lock mutex_ themselves.
  auto body = onSessionService(userID, frame, answer);
  if (frame.head.command == 2006) {
    // What went on the wire: the flag, the digest and the verdict.
    TradePasswordRequest record{connection.id(), frame.head.serial};
    util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
    uint32_t token = 0;
    uint64_t echo = 0;
    uint8_t flag = 0;
    uint16_t n = 0;
    r.read_be(token).read_be(echo).read_be(flag);
    // Reads on only if the flag is set, because a lock request (flag 0) needs no digest. A digest
    // counts when its length field says 16 and the body holds that many bytes; otherwise unlock
    // stays false.
    record.unlock = r.ok() && flag != 0 && r.read_be(n).read(record.digest.data(), 16).ok() && n == 16;
    // The verdict is the first byte of the reply, 0 for accepted. It is taken before
    // setAnswerTradePassword can suppress the reply, so a request can be on record as accepted yet
    // not answered.
    record.accepted = answer && body.size() >= 1 && body[0] == 0;
    std::lock_guard lock(mutex_);
    record.answered = answer && answerTradePassword_;
    if (!answerTradePassword_) answer = false;
    tradePasswordRequests_.push_back(record);
  }
  if (answer) connection.reply(frame, std::move(body));
}

// Builds the reply body; the caller decides whether it goes out. The request body starts with a
// u32 token, read here once, and the commands that look further read a u64 echo next. Replies open
// with a result byte, 0 for success.
std::vector<uint8_t> TradeSessionService::onSessionService(uint64_t userID, const Frame& frame, bool& answer) {
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  uint32_t token = 0;
  r.read_be(token);
  auto w = util_byteios_net::growable(1u << 20);
  answer = true;
  switch (frame.head.command) {
    case 1010:
      // 86400 is the seconds in a day, so the login reported here lies one day before now().
      w.write_be(uint8_t{0}).write_be(userID).write_be(now() - 86400).write_str8("127.0.0.1");
      w.write_str8(brokerText("本机", frame.head.language));
      break;
    case 1021:
    case 1022: {
      uint64_t echo = 0;
      uint16_t n1 = 0, n2 = 0;
      std::array<uint8_t, 16> oldDigest{}, newDigest{};
      r.read_be(echo).read_be(n1).read(oldDigest.data(), 16).read_be(n2).read(newDigest.data(), 16);
      // Each digest comes with its own u16 length, which must be 16. Otherwise the reply is result
      // 1 and nothing is stored.
      if (!r.ok() || n1 != 16 || n2 != 16) {
        w.write_be(uint8_t{1}).write_be(userID).write_be(uint8_t{1});
        break;
      }
      // 1021 shares the format check and the reply, but only 1022 stores a digest. It marks the
      // user as well, since stateRecordLocked leaves out unmarked passwords. The inner block ends
      // before saveState, which takes the same lock.
      if (frame.head.command == 1022) {
        {
          std::lock_guard lock(mutex_);
          tradePasswords_[userID] = newDigest;
          tradePasswordsSet_.insert(userID);
        }
        saveState(userID);
      }
      w.write_be(uint8_t{0}).write_be(userID);
      break;
    }
    case 1023:
    case 1152:
    case 1161:
    case 2011:
      w.write_be(uint8_t{0}).write_be(userID);
      break;
    case 1151:
      w.write_be(uint8_t{0}).write_be(userID).write_be(uint32_t{0});
      break;
    case 1201:
      w.write_be(uint8_t{0});
      break;
    case 1031: {
      w.write_be(uint8_t{0});
      const auto info = userInfoBody(userID);
      w.write(info.data(), static_cast<uint32_t>(info.size()));
      break;
    }
    case 1101: {
      uint64_t echo = 0;
      uint16_t count = 0;
      r.read_be(echo).read_be(count);
      std::map<uint16_t, std::vector<uint8_t>> entries;
      for (uint16_t i = 0; i < count && r.ok(); ++i) {
        uint16_t key = 0, length = 0;
        // Stops at the first entry that does not fit and keeps those before it: with a count of 3
        // and two whole entries, two are stored. Comparing the length with what remains also keeps
        // the buffer below from growing past the body's size.
        if (!r.read_be(key).read_be(length).ok() || length > r.remaining()) break;
        std::vector<uint8_t> value(length);
        r.read(value.data(), length);
        entries[key] = std::move(value);
      }
      {
        std::lock_guard lock(mutex_);
        // Merges into the stored settings: keys that are not in this upload keep their values. A
        // key sent twice has its last value, as the local map has already overwritten the first.
        for (auto& [key, value] : entries) settings_[userID][key] = std::move(value);
      }
      saveState(userID);
      w.write_be(uint8_t{0}).write_be(userID);
      break;
    }
    case 1102: {
      uint64_t echo = 0;
      uint16_t count = 0;
      r.read_be(echo).read_be(count);
      std::vector<std::pair<uint16_t, std::vector<uint8_t>>> found;
      {
        std::lock_guard lock(mutex_);
        const auto& stored = settings_[userID];
        for (uint16_t i = 0; i < count; ++i) {
          uint16_t key = 0;
          if (!r.read_be(key).ok()) break;
          // Answers in the order asked and leaves out unknown keys, so the count in the reply can
          // be smaller than the one requested. The values are copied so that the reply can be
          // written without the lock.
          if (auto it = stored.find(key); it != stored.end()) found.emplace_back(key, it->second);
        }
      }
      w.write_be(uint8_t{0}).write_be(userID).write_be(static_cast<uint16_t>(found.size()));
      for (const auto& [key, value] : found)
        w.write_be(key).write_be(static_cast<uint16_t>(value.size())).write(value.data(), static_cast<uint32_t>(value.size()));
      break;
    }
    case 2006: {
      uint64_t echo = 0;
      uint8_t flag = 0;
      r.read_be(echo).read_be(flag);
      // Flag 0 locks, which needs no password and succeeds at once.
      if (flag == 0) {
        w.write_be(uint8_t{0}).write_be(userID);
        break;
      }
      uint16_t n = 0;
      std::array<uint8_t, 16> digest{};
      r.read_be(n).read(digest.data(), 16);
      bool accepted = r.ok() && n == 16;
      {
        std::lock_guard lock(mutex_);
        // Compares only if the request was well formed and the user has a digest. A user without
        // one is accepted with whatever 16 bytes came; a malformed request stays refused in both
        // cases.
        if (auto it = tradePasswords_.find(userID); accepted && it != tradePasswords_.end())
          accepted = it->second == digest;
      }
      if (accepted) {
        w.write_be(uint8_t{0}).write_be(userID);
      } else {
        w.write_be(uint8_t{255}).write_be(userID).write_be(kWrongTradePasswordCode);
      }
      break;
    }
    default:
      answer = false;  // accepted in silence
      break;
  }
  return bytesOf(w);
}

// The body that 1031 sends after its result byte and 1032 sends by itself, so a change of layout
// affects both. A user the book does not know gets the defaults of UserInfo.
std::vector<uint8_t> TradeSessionService::userInfoBody(uint64_t userID) const {
  // The book's profile, unless a test set the user's information.
  UserInfo info;
  const AccountBook& book = server_.accounts();
  if (const BrokerAccount* account = book.findUser(userID)) {
    const auto profile = book.profile(userID);
    info.nickName = profile.nickName;
    info.name = profile.name;
    info.identifier = profile.identifier;
    if (!account->trades("HK")) info.accountState = 0;  // 未开户
    if (profile.tradePasswordToSet) {
      std::lock_guard lock(mutex_);
      // Reports 0 only until a digest exists. After a 1022 the user has an entry, and the next
      // report goes back to the default of 1.
      if (!tradePasswords_.count(userID)) info.hasTradePassword = 0;  // the setup runs
    }
  }
  {
    std::lock_guard lock(mutex_);
    // Replaces the information whole, so fields left at their defaults in setUserInfo hide the
    // book's values too.
    if (auto it = userInfos_.find(userID); it != userInfos_.end()) info = it->second;
  }
  auto w = util_byteios_net::growable(1024);
  w.write_be(userID).write_str8(info.nickName).write_str8(info.name).write_str8(info.identifier);
  w.write_be(info.accountState).write_be(info.hasTradePassword).write_be(info.vipLevel).write_be(info.freeExpired);
  w.write_be(info.quoteState).write_str8(info.quoteCard).write_be(info.quoteStart).write_be(info.quoteEnd);
  w.write_be(info.futureFlag);
  return bytesOf(w);
}

// connectionsOfUser has released the lock by the time it returns, so the sends run without it.
// Serial 0 is what the pushes here use, as they answer no request.
void TradeSessionService::sendToUser(uint64_t userID, uint16_t command, const std::vector<uint8_t>& body) {
  for (auto& c : connectionsOfUser(userID)) c->send(command, 0, body);
}

// Gathers the targets under the lock and sends after it, so no send runs while mutex_ is held. The
// shared pointers keep the connections alive in between.
void TradeSessionService::sendToAll(uint16_t command, const std::vector<uint8_t>& body) {
  std::vector<std::shared_ptr<FrameConnection>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, session] : sessions_) {
      if (!session.loggedIn) continue;
      if (auto c = session.connection.lock()) targets.push_back(std::move(c));
    }
  }
  for (auto& c : targets) c->send(command, 0, body);
}

void TradeSessionService::pushSessionMessage(uint8_t category, uint8_t type, const std::vector<uint8_t>& rest) {
  auto w = util_byteios_net::growable(1u << 16);
  w.write_be(category).write_be(type).write_be(uint32_t{1});
  w.write(rest.data(), static_cast<uint32_t>(rest.size()));
  sendToAll(1005, bytesOf(w));
}

// A fixed 19 bytes: a zero u64, the error type, the order ID and the code (8 + 1 + 8 + 2).
void TradeSessionService::pushOrderError(uint16_t command, uint8_t errorType, uint64_t orderID, uint16_t code) {
  auto w = util_byteios_net::growable(64);
  w.write_be(uint64_t{0}).write_be(errorType).write_be(orderID).write_be(code);
  sendToAll(command, bytesOf(w));
}

void TradeSessionService::pushUserInfo(uint64_t userID) { sendToUser(userID, 1032, userInfoBody(userID)); }

// Stores first and pushes after, so a client that answers the push with a 1102 reads the new
// values. The entries are merged like an upload, but the push carries only those given here. A
// user with no connection still has them stored.
void TradeSessionService::pushSettings(uint64_t userID, const std::map<uint16_t, std::vector<uint8_t>>& entries) {
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : entries) settings_[userID][key] = value;
  }
  saveState(userID);
  auto w = util_byteios_net::growable(1u << 20);
  w.write_be(userID).write_be(static_cast<uint16_t>(entries.size()));
  for (const auto& [key, value] : entries)
    w.write_be(key).write_be(static_cast<uint16_t>(value.size())).write(value.data(), static_cast<uint32_t>(value.size()));
  sendToUser(userID, 1103, bytesOf(w));
}

// Looks up with find, as operator[] would add an empty entry for an unknown user and cannot be
// used in a const method.
std::map<uint16_t, std::vector<uint8_t>> TradeSessionService::settingsOf(uint64_t userID) const {
  std::lock_guard lock(mutex_);
  auto it = settings_.find(userID);
  return it == settings_.end() ? std::map<uint16_t, std::vector<uint8_t>>{} : it->second;
}

// Replaces the user's settings whole, unlike pushSettings, and tells no client. Keys missing from
// `entries` are gone from the next saved record as well.
void TradeSessionService::setSettings(uint64_t userID, std::map<uint16_t, std::vector<uint8_t>> entries) {
  {
    std::lock_guard lock(mutex_);
    settings_[userID] = std::move(entries);
  }
  saveState(userID);
}

// Stores the digest that clt_md5 makes, since 2006 compares digests and not text. The user is not
// marked in tradePasswordsSet_, so this call alone puts nothing into the store.
void TradeSessionService::setTradePassword(uint64_t userID, const std::string& password) {
  std::array<uint8_t, 16> digest{};
  clt_md5(password.data(), password.size(), digest.data());
  std::lock_guard lock(mutex_);
  tradePasswords_[userID] = digest;
}

void TradeSessionService::setUserInfo(uint64_t userID, UserInfo info) {
  std::lock_guard lock(mutex_);
  userInfos_[userID] = std::move(info);
}

// Sends the push and nothing more: the sessions stay logged in and the connections stay open,
// unlike the sessions a later login ends.
void TradeSessionService::pushForcedLogout(uint8_t type) {
  std::vector<std::shared_ptr<FrameConnection>> targets;
  {
    std::lock_guard lock(mutex_);
    for (auto& [id, session] : sessions_) {
      if (!session.loggedIn) continue;
      if (auto c = session.connection.lock()) targets.push_back(std::move(c));
    }
  }
  for (auto& c : targets) c->send(1005, 0, forcedLogoutBody(type));
}

std::optional<WebSessionRecord> TradeSessionService::decryptWebSessionKey(const std::string& base64,
                                                                          const std::array<uint8_t, 16>& loginKey) {
  // Base64 comes in groups of four characters, each decoding to three bytes, which is what sizes
  // the buffer below. The cap of 8192 bounds that buffer at 6144 bytes.
  if (base64.empty() || base64.size() % 4 != 0 || base64.size() > 8192) return std::nullopt;
  std::vector<uint8_t> cipher(base64.size() / 4 * 3);
  const int n = EVP_DecodeBlock(cipher.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                                static_cast<int>(base64.size()));
  if (n < 0) return std::nullopt;
  size_t length = static_cast<size_t>(n);
  // EVP_DecodeBlock counts the bytes that padding stands for, so one is taken off for each '='.
  // Eight characters ending in "==" decode to 6, of which 4 are data. Left in, the extra bytes
  // would be decrypted as ciphertext.
  if (base64.size() >= 1 && base64.back() == '=') --length;
  if (base64.size() >= 2 && base64[base64.size() - 2] == '=') --length;
  std::vector<uint8_t> plain(length);
  const int32_t p = clt_decrypt(loginKey.data(), 128, cipher.data(), static_cast<uint32_t>(length), plain.data(),
                                static_cast<uint32_t>(plain.size()));
  if (p < 0) return std::nullopt;
  util_byteios_net r(plain.data(), static_cast<uint32_t>(p));
  WebSessionRecord record;
  uint32_t randomTail = 0;
  r.read_be(record.sessionID).read(record.webKey.data(), 16).read_be(record.marker).read_str8(record.deviceID);
  r.read_be(record.serverTime).read_be(randomTail);
  // The record must use up the plaintext exactly. Bytes left over mean a different layout and are
  // refused just like a record that ends early.
  if (!r.ok() || r.remaining() != 0) return std::nullopt;
  return record;
}

}  // namespace devbroker
