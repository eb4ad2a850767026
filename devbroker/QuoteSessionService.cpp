/*
 * Runs the quote side of a client session, from the keys of a new connection through login to
 * subscriptions and pushes. onConnection() installs the trade key that the login is encrypted
 * with, onLogin() checks the login and hands out a quote key, and onKeyUpdate() later replaces
 * that key. Per-connection state lives in sessions_, guarded by mutex_ like the settings and the
 * recorded requests. Methods copy what they need under the lock and send after releasing it. A
 * login can be steered by a scripted outcome, and endSession() bars a trade session from logging
 * in again.
 */
#include "devbroker/QuoteSessionService.h"

#include "devbroker/BrokerTexts.h"
#include "devbroker/WrittenBytes.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Log.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>

namespace devbroker {

namespace {

// Each login and each key update draws a new key. The caller sends it to the client first and
// installs it on the connection afterwards.
clt_key randomQuoteKey() {
  clt_key key{};
  if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
    for (auto& b : key) b = static_cast<uint8_t>(std::rand());
  }
  return key;
}


// Lets onConnection() pass over trade connections whose session key slot holds only zeros.
bool isZero(const clt_key& key) {
  for (uint8_t b : key)
    if (b != 0) return false;
  return true;
}

// The destructor clears exactly these, so the list must match the handlers registered in the
// constructor.
constexpr uint16_t kSessionCommands[] = {6001, 6003, 6004, 6201, 6302};
// Ended trade sessions remembered to refuse their quote logins; older ones
// have long lost their keys anyway.
constexpr size_t kEndedSessionsKept = 1024;

}  // namespace

// The hook and the handlers capture this, so the object must stay in place until its destructor
// has removed them. The server must outlive it.
QuoteSessionService::QuoteSessionService(DevBrokerServer& server) : server_(server) {
  server_.setConnectionHook([this](FrameConnection& c) { onConnection(c); });
  server_.handle(PortKind::kQuote, 6001, [this](FrameConnection& c, const Frame& f) { onLogin(c, f); });
  server_.handle(PortKind::kQuote, 6003, [this](FrameConnection& c, const Frame& f) { onKeepAlive(c, f); });
  server_.handle(PortKind::kQuote, 6004, [this](FrameConnection& c, const Frame& f) { onKeyUpdate(c, f); });
  server_.handle(PortKind::kQuote, 6201, [this](FrameConnection& c, const Frame& f) { onSubscribe(c, f); });
  server_.handle(PortKind::kQuote, 6302, [this](FrameConnection& c, const Frame& f) { onGlobalInfo(c, f); });
}

QuoteSessionService::~QuoteSessionService() {
  server_.setConnectionHook(nullptr);
  for (uint16_t command : kSessionCommands) server_.handle(PortKind::kQuote, command, nullptr);
}

// Read only when a connection opens, so existing connections keep their key. Passing nullopt goes
// back to taking the key from the trade connections.
void QuoteSessionService::setTradeSessionKey(std::optional<clt_key> key) {
  std::lock_guard lock(mutex_);
  tradeKey_ = key;
}

// Each login uses up one outcome from the front. Outcomes left from an earlier script are
// discarded, and once the script runs out logins are judged normally.
void QuoteSessionService::scriptLogins(std::vector<QuoteLoginOutcome> outcomes) {
  std::lock_guard lock(mutex_);
  script_.assign(outcomes.begin(), outcomes.end());
}

void QuoteSessionService::setServerState(uint8_t state) {
  std::lock_guard lock(mutex_);
  serverState_ = state;
}

// The intervals are told to the client in the login reply, so a change reaches only sessions that
// log in afterwards.
void QuoteSessionService::setIntervals(uint16_t keyInterval, uint16_t aliveInterval) {
  std::lock_guard lock(mutex_);
  keyInterval_ = keyInterval;
  aliveInterval_ = aliveInterval;
}

void QuoteSessionService::setGlobalInfo(uint32_t stockListSequence, std::vector<std::pair<uint8_t, uint8_t>> marketStates) {
  std::lock_guard lock(mutex_);
  stockListSequence_ = stockListSequence;
  marketStates_ = std::move(marketStates);
}

// Leaves the stock list sequence alone and sends nothing; the new states are seen by the next 6302
// request.
void QuoteSessionService::setMarketStates(std::vector<std::pair<uint8_t, uint8_t>> marketStates) {
  std::lock_guard lock(mutex_);
  marketStates_ = std::move(marketStates);
}

std::vector<std::pair<uint8_t, uint8_t>> QuoteSessionService::marketStates() const {
  std::lock_guard lock(mutex_);
  return marketStates_;
}

std::vector<uint8_t> QuoteSessionService::marketStateBody(const std::vector<std::pair<uint8_t, uint8_t>>& states) {
  auto w = util_byteios_net::growable(64);
  // The body is a block count followed by blocks of type, length and payload; here there is one
  // block, of type 3. Two markets give a length of 1 + 2 * 2 = 5 and a body of 11 bytes.
  w.write_be(uint16_t{1});
  w.write_be(uint16_t{3})
      .write_be(static_cast<uint16_t>(1 + 2 * states.size()))
      .write_be(static_cast<uint8_t>(states.size()));
  for (const auto& [market, state] : states) w.write_be(market).write_be(state);
  return bytesOf(w);
}

std::vector<QuoteRequest> QuoteSessionService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<QuoteRequest> QuoteSessionService::requests(uint16_t command) const {
  std::lock_guard lock(mutex_);
  std::vector<QuoteRequest> out;
  for (const auto& r : requests_)
    if (r.command == command) out.push_back(r);
  return out;
}

std::vector<QuoteLogin> QuoteSessionService::logins() const {
  std::lock_guard lock(mutex_);
  return logins_;
}

std::vector<std::vector<QuoteSubscribeEntry>> QuoteSessionService::subscribeRequests() const {
  std::lock_guard lock(mutex_);
  return subscribeRequests_;
}

std::map<uint64_t, uint64_t> QuoteSessionService::subscriptions(uint64_t connection) const {
  std::lock_guard lock(mutex_);
  const auto it = sessions_.find(connection);
  return it == sessions_.end() ? std::map<uint64_t, uint64_t>{} : it->second.masks;
}

std::vector<uint64_t> QuoteSessionService::loggedInConnections() const {
  std::lock_guard lock(mutex_);
  std::vector<uint64_t> out;
  for (const auto& [id, s] : sessions_)
    if (s.loggedIn && !s.connection.expired()) out.push_back(id);
  return out;
}

void QuoteSessionService::endSession(uint64_t sessionID, std::chrono::milliseconds grace) {
  std::vector<std::shared_ptr<FrameConnection>> ended;
  {
    std::lock_guard lock(mutex_);
    // Noted under the same lock that logs the sessions out, so a login arriving just afterwards
    // already finds the ID and is refused.
    endedSessions_.push_back(sessionID);
    // Drops the oldest ID once there are more than 1024, which keeps the list bounded.
    if (endedSessions_.size() > kEndedSessionsKept) endedSessions_.pop_front();
    for (auto& [id, s] : sessions_) {
      if (!s.loggedIn || s.sessionID != sessionID) continue;
      // Takes effect at once, not after the grace period: pushGlobalInfo() and
      // loggedInConnections() skip the connection while it is still open.
      s.loggedIn = false;
      // Strong references are collected so that the connections survive until the loop below,
      // which runs without the lock.
      if (auto c = s.connection.lock()) ended.push_back(std::move(c));
    }
  }
  for (const auto& c : ended) {
    LOG_INFO("devbroker[quote#{}]: its trade session was logged in elsewhere; this session ends", c->id());
    // The close is delayed by the grace period, leaving the connection open for a last message.
    c->after(grace, [](FrameConnection& connection) { connection.close(); });
  }
}

// False means that the connection is unknown, gone or closed and nothing was sent. True means only
// that the body was handed to the connection, not that it arrived.
bool QuoteSessionService::push(uint64_t connection, std::vector<uint8_t> body) {
  std::shared_ptr<FrameConnection> c;
  {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(connection);
    if (it != sessions_.end()) c = it->second.connection.lock();
  }
  if (!c || !c->isOpen()) return false;
  // Serial 0, as a push answers no request.
  c->send(6202, 0, std::move(body));
  return true;
}

void QuoteSessionService::pushGlobalInfo(std::vector<uint8_t> body) {
  std::vector<std::shared_ptr<FrameConnection>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [id, s] : sessions_)
      if (s.loggedIn)
        if (auto c = s.connection.lock()) targets.push_back(std::move(c));
  }
  // The body is copied for each target; moving it would leave nothing for the second one.
  for (const auto& c : targets) c->send(6301, 0, body);
}

std::vector<QuoteSubscribeEntry> QuoteSessionService::parseSubscribeBody(const std::vector<uint8_t>& body) {
  util_byteios_net r(body.data(), static_cast<uint32_t>(body.size()));
  uint16_t count = 0;
  r.read_be(count);
  std::vector<QuoteSubscribeEntry> entries;
  // The announced count is not relied on alone: a body announcing 3 entries but holding 2 yields
  // those 2, and an empty body yields none.
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    QuoteSubscribeEntry e;
    if (!r.read_be(e.key).read_be(e.mask).read_be(e.operation).ok()) break;
    entries.push_back(e);
  }
  return entries;
}

// Takes mutex_ itself, so handlers call it before they lock; calling it with the lock held would
// deadlock.
void QuoteSessionService::record(const FrameConnection& connection, const Frame& frame) {
  std::lock_guard lock(mutex_);
  requests_.push_back({connection.id(), frame.head.command, frame.head.serial, frame.body, frame.decrypted});
}

void QuoteSessionService::onConnection(FrameConnection& connection) {
  if (connection.kind() != PortKind::kQuote) return;
  std::optional<clt_key> key;
  {
    std::lock_guard lock(mutex_);
    // Copied so that the server and the connection are called without mutex_ held.
    key = tradeKey_;
  }
  if (!key) {
    // The newest trade connection that has logged in holds the key the
    // client encrypts its quote login with.
    auto trades = server_.connections(PortKind::kTrade);
    for (auto it = trades.rbegin(); it != trades.rend(); ++it) {
      const clt_key k = (*it)->keys().slot(clt_key_slot::trade_session);
      if (!isZero(k)) {
        key = k;
        break;
      }
    }
  }
  // With neither a set key nor one from a trade connection, the slot is left as it is.
  if (key) connection.keys().setTradeSessionKey(*key);
  std::lock_guard lock(mutex_);
  // Creates the session entry before any login, which is how push() can find the connection by its
  // ID.
  sessions_[connection.id()].connection = connection.weak_from_this();
}

void QuoteSessionService::onLogin(FrameConnection& connection, const Frame& frame) {
  record(connection, frame);
  QuoteLogin login{connection.id(), 0, 0, frame.decrypted, false};
  util_byteios_net r(frame.body.data(), static_cast<uint32_t>(frame.body.size()));
  uint32_t placeholder = 0;
  uint64_t innerUserID = 0;
  r.read_be(login.userID).read_be(login.sessionID).read_be(placeholder).read_be(innerUserID);
  // The user ID appears twice in the body, before and after the placeholder. The login counts as
  // sound only if the frame was decrypted, all fields were there and both IDs agree.
  const bool sound = frame.decrypted && r.ok() && innerUserID == login.userID;

  QuoteLoginOutcome outcome;
  uint8_t state = 1;
  uint16_t keyInterval = 0, aliveInterval = 0;
  uint32_t token = 0;
  {
    std::lock_guard lock(mutex_);
    // The scripted outcome is used up even when the login turns out unsound, so a script counts
    // logins and not good logins.
    if (!script_.empty()) {
      outcome = script_.front();
      script_.pop_front();
    }
    state = serverState_;
    keyInterval = keyInterval_;
    aliveInterval = aliveInterval_;
    // Every login takes a number, including those refused or left unanswered, so the tokens of
    // accepted logins can have gaps.
    token = nextToken_++;
  }
  // Only a success is overridden; a scripted redirect, busy, refusal or silence goes out as
  // scripted even for an unsound login.
  if (!sound && outcome.kind == QuoteLoginOutcome::Kind::kSuccess)
    outcome = QuoteLoginOutcome::refused(brokerText("登录校验失败", frame.head.language));
  bool endedSession = false;
  {
    std::lock_guard lock(mutex_);
    endedSession = std::find(endedSessions_.begin(), endedSessions_.end(), login.sessionID) != endedSessions_.end();
  }
  // Comes after the soundness check, so a login failing both is refused with the first text.
  if (endedSession && outcome.kind == QuoteLoginOutcome::Kind::kSuccess)
    outcome = QuoteLoginOutcome::refused(brokerText("账号已在别处登录", frame.head.language));

  auto w = util_byteios_net::growable(256);
  switch (outcome.kind) {
    case QuoteLoginOutcome::Kind::kSilence: break;
    case QuoteLoginOutcome::Kind::kRedirect:
      w.write_be(uint8_t{1}).write_str8(outcome.host).write_be(outcome.port);
      break;
    case QuoteLoginOutcome::Kind::kBusy: w.write_be(uint8_t{2}).write_be(outcome.delay); break;
    case QuoteLoginOutcome::Kind::kRefused: w.write_be(uint8_t{0xFF}).write_str16(outcome.text); break;
    case QuoteLoginOutcome::Kind::kShortReply: {
      const clt_key key = randomQuoteKey();
      // Stops after 10 bytes of a 16-byte key, with no intervals, token or state. The key is not
      // installed and the session is not logged in.
      w.write_be(uint8_t{0}).write(key.data(), 10);
      break;
    }
    case QuoteLoginOutcome::Kind::kSuccess: {
      const clt_key key = randomQuoteKey();
      w.write_be(uint8_t{0}).write(key.data(), 16).write_be(keyInterval).write_be(aliveInterval).write_be(token);
      w.write_be(state);
      // The reply travels under the trade key; what follows, under the new one.
      connection.sendRaw(connection.encode(frame.head.command, frame.head.serial, bytesOf(w)));
      connection.keys().setQuoteSessionKey(key);
      login.accepted = true;
      std::lock_guard lock(mutex_);
      // A repeated login on the same connection lands on the same entry and overwrites its user
      // and session IDs.
      auto& session = sessions_[connection.id()];
      session.userID = login.userID;
      session.sessionID = login.sessionID;
      session.loggedIn = true;
      // A new session starts with nothing subscribed.
      session.masks.clear();
      session.connection = connection.weak_from_this();
      logins_.push_back(login);
      // Returns here because the success path has already replied and recorded the login; the
      // shared ending below would do both again.
      return;
    }
  }
  {
    // These logins are recorded with accepted still false.
    std::lock_guard lock(mutex_);
    logins_.push_back(login);
  }
  // Silence leaves the client waiting, yet the attempt can be seen in logins().
  if (outcome.kind != QuoteLoginOutcome::Kind::kSilence) connection.reply(frame, bytesOf(w));
}

void QuoteSessionService::onKeepAlive(FrameConnection& connection, const Frame& frame) {
  record(connection, frame);
  connection.reply(frame, {0});
}

void QuoteSessionService::onKeyUpdate(FrameConnection& connection, const Frame& frame) {
  record(connection, frame);
  const clt_key key = randomQuoteKey();
  auto w = util_byteios_net::growable(32);
  w.write_be(uint8_t{0}).write(key.data(), 16);
  // Under the old key, then the key rotates for what follows; a reply to an
  // earlier request still waiting to go out keeps the old key too.
  connection.replyThenSwitchKeys(frame, bytesOf(w), [key](SessionKeys& keys) { keys.setQuoteSessionKey(key); });
}

void QuoteSessionService::onSubscribe(FrameConnection& connection, const Frame& frame) {
  record(connection, frame);
  auto entries = parseSubscribeBody(frame.body);
  {
    std::lock_guard lock(mutex_);
    auto& masks = sessions_[connection.id()].masks;
    for (const auto& e : entries) {
      // Operation 1 adds bits and 2 removes them: from mask 6, removing 2 leaves 4, and removing 4
      // then leaves 0. Any other operation changes nothing.
      uint64_t& m = masks[e.key];
      if (e.operation == 2) m &= ~e.mask;
      else if (e.operation == 1) m |= e.mask;
      // Drops keys with no bits left, including one just created by removing bits from an unknown
      // key. The erase must stay last, since m refers into the entry.
      if (m == 0) masks.erase(e.key);
    }
    subscribeRequests_.push_back(entries);
  }
  // One result byte, two for the count and 17 per entry (8 for the key, 8 for the mask, 1 for the
  // operation), so two entries take 37 bytes.
  auto w = util_byteios_net::growable(static_cast<uint32_t>(3 + entries.size() * 17));
  // Counts the entries actually parsed, which can be fewer than the request announced; the client
  // gets back what was applied.
  w.write_be(uint8_t{0}).write_be(static_cast<uint16_t>(entries.size()));
  for (const auto& e : entries) w.write_be(e.key).write_be(e.mask).write_be(e.operation);
  connection.reply(frame, bytesOf(w));
}

void QuoteSessionService::onGlobalInfo(FrameConnection& connection, const Frame& frame) {
  record(connection, frame);
  uint32_t sequence = 0;
  std::vector<std::pair<uint8_t, uint8_t>> states;
  {
    std::lock_guard lock(mutex_);
    sequence = stockListSequence_;
    states = marketStates_;
  }
  auto w = util_byteios_net::growable(1024);
  // Two blocks in the layout of marketStateBody(): type 1 carries the four-byte stock list
  // sequence, type 3 the market states. With two markets the body is 2 + 8 + 9 = 19 bytes.
  w.write_be(uint16_t{2});
  w.write_be(uint16_t{1}).write_be(uint16_t{4}).write_be(sequence);
  w.write_be(uint16_t{3}).write_be(static_cast<uint16_t>(1 + 2 * states.size())).write_be(static_cast<uint8_t>(states.size()));
  for (const auto& [market, state] : states) w.write_be(market).write_be(state);
  connection.reply(frame, bytesOf(w));
}

}  // namespace devbroker
