#pragma once

// The broker side of the quote session: login 6001 (decrypted with the
// trade session key of the client's trade login), keep-alive 6003, key
// update 6004 with key rotation, subscribe 6201 (each connection's masks are
// kept per stock), global information 6302 and its push 6301, and 6202
// pushes to the subscribed connections.
//
// It installs the broker's connection hook, so that a quote connection
// starts with the trade session key it must decrypt the login with.
//
// A trade session that a later login of its user ended takes its quote
// session with it (endSession): no more pushes, its login refused from then
// on, and the connection closed after the same grace the trade side gives.
//
// Threads: the handlers run on the broker's I/O thread; the public methods
// are safe from any thread.

#include "devbroker/DevBrokerServer.h"
#include "engine/wire/clt_key_store.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace devbroker {

struct QuoteLoginOutcome {
  enum class Kind { kSuccess, kRedirect, kBusy, kRefused, kShortReply, kSilence };
  Kind kind = Kind::kSuccess;
  std::string host;
  uint16_t port = 0;
  uint16_t delay = 0;
  std::string text;

  static QuoteLoginOutcome success() { return {}; }
  static QuoteLoginOutcome redirect(std::string host, uint16_t port) { return {Kind::kRedirect, std::move(host), port, 0, {}}; }
  static QuoteLoginOutcome busy(uint16_t delay) { return {Kind::kBusy, {}, 0, delay, {}}; }
  static QuoteLoginOutcome refused(std::string text) { return {Kind::kRefused, {}, 0, 0, std::move(text)}; }
  // A success whose body stops inside the key.
  static QuoteLoginOutcome shortReply() { return {Kind::kShortReply, {}, 0, 0, {}}; }
  static QuoteLoginOutcome silence() { return {Kind::kSilence, {}, 0, 0, {}}; }
};

struct QuoteRequest {
  uint64_t connection = 0;
  uint16_t command = 0;
  uint32_t serial = 0;
  std::vector<uint8_t> body;
  bool decrypted = true;
};

struct QuoteSubscribeEntry {
  uint64_t key = 0;
  uint64_t mask = 0;
  uint8_t operation = 0;
};

struct QuoteLogin {
  uint64_t connection = 0;
  uint64_t userID = 0;
  uint64_t sessionID = 0;
  bool decrypted = false;
  bool accepted = false;
};

class QuoteSessionService {
 public:
  static constexpr uint16_t kKeyInterval = 60;
  static constexpr uint16_t kAliveInterval = 30;

  explicit QuoteSessionService(DevBrokerServer& server);
  ~QuoteSessionService();
  QuoteSessionService(const QuoteSessionService&) = delete;
  QuoteSessionService& operator=(const QuoteSessionService&) = delete;

  // The trade session key quote logins are decrypted with. Unset, a new
  // quote connection takes the key of the newest logged-in trade connection.
  void setTradeSessionKey(std::optional<clt_key> key);
  void scriptLogins(std::vector<QuoteLoginOutcome> outcomes);
  // The quote server state (1 real-time, 2 delayed) the next logins report.
  void setServerState(uint8_t state);
  void setIntervals(uint16_t keyInterval, uint16_t aliveInterval);
  // What 6302 answers: the stock-list sequence and (market ID, state) pairs.
  void setGlobalInfo(uint32_t stockListSequence, std::vector<std::pair<uint8_t, uint8_t>> marketStates);
  // The (market ID, state) pairs 6302 answers from now on, and the 6301 body
  // that announces them: a market-state item.
  void setMarketStates(std::vector<std::pair<uint8_t, uint8_t>> marketStates);
  std::vector<std::pair<uint8_t, uint8_t>> marketStates() const;
  static std::vector<uint8_t> marketStateBody(const std::vector<std::pair<uint8_t, uint8_t>>& marketStates);

  std::vector<QuoteRequest> requests() const;
  std::vector<QuoteRequest> requests(uint16_t command) const;
  std::vector<QuoteLogin> logins() const;
  // Entries of every 6201 request, one list per request, in arrival order.
  std::vector<std::vector<QuoteSubscribeEntry>> subscribeRequests() const;
  // Stock (or broker key) -> mask a logged-in connection subscribes now.
  std::map<uint64_t, uint64_t> subscriptions(uint64_t connection) const;
  // Logged-in quote connections, oldest first.
  std::vector<uint64_t> loggedInConnections() const;

  // Ends the quote sessions logged in with this trade session ID: they are
  // pushed nothing more, closed after `grace`, and a login with the ID is
  // refused from now on.
  void endSession(uint64_t sessionID, std::chrono::milliseconds grace);

  // A 6202 push to one connection; false when it is not open.
  bool push(uint64_t connection, std::vector<uint8_t> body);
  // A 6301 push of a global-information body to every logged-in connection.
  void pushGlobalInfo(std::vector<uint8_t> body);

  static std::vector<QuoteSubscribeEntry> parseSubscribeBody(const std::vector<uint8_t>& body);

 private:
  struct Session {
    uint64_t userID = 0;
    uint64_t sessionID = 0;
    bool loggedIn = false;
    std::map<uint64_t, uint64_t> masks;
    std::weak_ptr<FrameConnection> connection;
  };

  void onConnection(FrameConnection& connection);
  void onLogin(FrameConnection& connection, const Frame& frame);
  void onKeepAlive(FrameConnection& connection, const Frame& frame);
  void onKeyUpdate(FrameConnection& connection, const Frame& frame);
  void onSubscribe(FrameConnection& connection, const Frame& frame);
  void onGlobalInfo(FrameConnection& connection, const Frame& frame);
  void record(const FrameConnection& connection, const Frame& frame);

  DevBrokerServer& server_;
  mutable std::mutex mutex_;
  std::optional<clt_key> tradeKey_;
  std::deque<QuoteLoginOutcome> script_;
  uint8_t serverState_ = 1;
  uint16_t keyInterval_ = kKeyInterval;
  uint16_t aliveInterval_ = kAliveInterval;
  uint32_t stockListSequence_ = 1;
  std::vector<std::pair<uint8_t, uint8_t>> marketStates_{{1, 3}, {10, 5}};
  uint32_t nextToken_ = 0x51000000;
  std::map<uint64_t, Session> sessions_;
  // Trade sessions ended by a later login, newest last; a bounded memory.
  std::deque<uint64_t> endedSessions_;
  std::vector<QuoteRequest> requests_;
  std::vector<QuoteLogin> logins_;
  std::vector<std::vector<QuoteSubscribeEntry>> subscribeRequests_;
};

}  // namespace devbroker
