#pragma once

// The broker side of the trade session: login 1001 against the account book
// (success, redirect, busy, refusal, forced or offered upgrade as scripted),
// keep-alive 1003, key update 1004 with key rotation, the forced-logout push
// 1005, the error-text table, and acceptance of every request a client sends
// after its login (recorded; answered where a reply is cheap, else silence).
//
// One session per account: a login ends the account's other sessions, as a
// broker does. Each gets the forced-logout push (logged in elsewhere), is
// served no more, and its connection closes after a grace that lets the
// client take the push in and leave by itself.
//
// With a state store, each user's session settings (the 1101 uploads, the
// settings pushed) and a trade password set over the wire (1022) are kept
// there as they change, and read back at the next start.
//
// Threads: the handlers run on the broker's I/O thread; the public methods
// are safe from any thread.

#include "devbroker/BrokerStateStore.h"
#include "devbroker/DevBrokerServer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace devbroker {

struct LoginOutcome {
  enum class Kind {
    kSuccess,        // result 0, upgrade flag 0
    kOfferUpgrade,   // result 0, upgrade flag 1
    kForceUpgradeFlag,  // result 0, upgrade flag 3
    kForceUpgrade,   // result 3
    kRedirect,       // result 1 to host:port
    kBusy,           // result 2 with a delay
    kRefused,        // result 255 with a text
    kSilence,        // no reply at all
  };
  Kind kind = Kind::kSuccess;
  std::string host;
  uint16_t port = 0;
  uint16_t delay = 0;
  std::string text;

  static LoginOutcome success() { return {}; }
  static LoginOutcome offerUpgrade() { return {Kind::kOfferUpgrade, {}, 0, 0, {}}; }
  static LoginOutcome forceUpgrade() { return {Kind::kForceUpgrade, {}, 0, 0, {}}; }
  static LoginOutcome forceUpgradeFlag() { return {Kind::kForceUpgradeFlag, {}, 0, 0, {}}; }
  static LoginOutcome redirect(std::string host, uint16_t port) { return {Kind::kRedirect, std::move(host), port, 0, {}}; }
  static LoginOutcome busy(uint16_t delay) { return {Kind::kBusy, {}, 0, delay, {}}; }
  static LoginOutcome refused(std::string text) { return {Kind::kRefused, {}, 0, 0, std::move(text)}; }
  static LoginOutcome silence() { return {Kind::kSilence, {}, 0, 0, {}}; }
};

// One request a client sent on a trade connection.
struct TradeRequest {
  uint64_t connection = 0;
  uint16_t command = 0;
  uint32_t serial = 0;
  std::vector<uint8_t> body;
};

// What the broker learnt of a client's 1001 request.
struct TradeLogin {
  uint64_t connection = 0;
  std::string loginName;
  uint8_t firstLogin = 0;
  uint8_t quoteServerState = 0;
  std::string deviceID;
  uint8_t clientKind = 0;
  uint32_t errorTableVersion = 0;
  bool accepted = false;
};

// One trade-password request (2006) as the broker read it.
struct TradePasswordRequest {
  uint64_t connection = 0;
  uint32_t serial = 0;
  bool unlock = false;  // flag 1 with a digest; false for a lock
  std::array<uint8_t, 16> digest{};
  bool accepted = false;  // the verdict was result 0
  bool answered = false;  // the reply was sent
};

// The error-text table the broker hands out.
struct ErrorTextEntry {
  uint16_t code = 0;
  std::string zh, hk, en;
};

// The decrypted record of a web session key.
struct WebSessionRecord {
  uint64_t sessionID = 0;
  std::array<uint8_t, 16> webKey{};
  uint16_t marker = 0;
  std::string deviceID;
  uint64_t serverTime = 0;
};

class TradeSessionService {
 public:
  static constexpr uint16_t kKeyInterval = 60;
  static constexpr uint16_t kAliveInterval = 30;

  // Registers the trade commands on the broker. Destroy it only while the
  // broker is stopped: a handler may be running on the broker's thread.
  explicit TradeSessionService(DevBrokerServer& server);
  ~TradeSessionService();
  TradeSessionService(const TradeSessionService&) = delete;
  TradeSessionService& operator=(const TradeSessionService&) = delete;

  // Outcomes for the next logins, one each; afterwards logins succeed.
  void scriptLogins(std::vector<LoginOutcome> outcomes);
  void setErrorTable(uint32_t version, std::vector<ErrorTextEntry> entries);
  void setIntervals(uint16_t keyInterval, uint16_t aliveInterval);
  // Stops answering 1003 / 1004 (the client's heartbeat then sees them overdue).
  void setAnswerHeartbeats(bool answer);
  void setWebLinkPrefix(std::string prefix);
  // The clock of the server times it sends (login, keep-alive, last login);
  // the system clock when unset.
  void setClock(std::function<int64_t()> now);

  // Forced-logout push (category 0, type 0 or 4) to every logged-in trade connection.
  void pushForcedLogout(uint8_t type);

  // How long a session a later login ended keeps its connection open.
  static constexpr std::chrono::milliseconds kForcedLogoutGrace{10000};
  void setForcedLogoutGrace(std::chrono::milliseconds grace);
  // Told, on the broker's I/O thread, of each session a later login of its
  // user ended (the quote side ends the quote session it opened).
  using SessionEndedHandler = std::function<void(uint64_t userID, uint64_t sessionID, std::chrono::milliseconds grace)>;
  void setSessionEndedHandler(SessionEndedHandler handler);
  // A session push 1005 of any category and type; `rest` follows the u32
  // message number. To every logged-in trade connection.
  void pushSessionMessage(uint8_t category, uint8_t type, const std::vector<uint8_t>& rest);
  // An order-error push (2221 or 2251) to every logged-in trade connection.
  void pushOrderError(uint16_t command, uint8_t errorType, uint64_t orderID, uint16_t code);
  // The user-information push 1032 to the user's connections.
  void pushUserInfo(uint64_t userID);
  // A settings push 1103 of the given entries (key -> raw value bytes) to the
  // user's connections; they are stored as an upload would store them.
  void pushSettings(uint64_t userID, const std::map<uint16_t, std::vector<uint8_t>>& entries);

  // Keeps the settings and the trade passwords set over the wire in `store`
  // (which outlives this service) from now on, over what it holds from an
  // earlier run. Call before the broker starts.
  void useStateStore(BrokerStateStore* store);
  // The record kind in the store.
  static constexpr const char* kStateKind = "session";

  // The user's stored settings (key -> raw value bytes as uploaded).
  std::map<uint16_t, std::vector<uint8_t>> settingsOf(uint64_t userID) const;
  void setSettings(uint64_t userID, std::map<uint16_t, std::vector<uint8_t>> entries);
  // The trade password 2006 checks. The book's trade passwords are set from
  // the start; a user without one is let through (tests that do not care).
  void setTradePassword(uint64_t userID, const std::string& password);
  // What 1031 and 1032 report of a user: the book's profile, unless set here.
  struct UserInfo {
    std::string nickName, name, identifier;
    uint8_t accountState = 3;
    uint8_t hasTradePassword = 1;
    uint32_t vipLevel = 0;
    uint64_t freeExpired = 0;
    uint8_t quoteState = 11;
    std::string quoteCard;
    uint64_t quoteStart = 0, quoteEnd = 0;
    uint8_t futureFlag = 0;
  };
  void setUserInfo(uint64_t userID, UserInfo info);
  // The error code of a refused trade password.
  static constexpr uint16_t kWrongTradePasswordCode = 7;
  // Stops answering 2006 (requests are still recorded).
  void setAnswerTradePassword(bool answer);
  std::vector<TradePasswordRequest> tradePasswordRequests() const;

  std::vector<TradeRequest> requests() const;
  std::vector<TradeLogin> logins() const;
  // Session ID and current web key of a logged-in connection.
  std::optional<std::pair<uint64_t, std::array<uint8_t, 16>>> sessionOf(uint64_t connection) const;
  // The logged-in user of a trade connection.
  std::optional<uint64_t> userIDOf(uint64_t connectionID) const;
  // The open, logged-in trade connections of a user.
  std::vector<std::shared_ptr<FrameConnection>> connectionsOfUser(uint64_t userID) const;

  // Decrypts a web session key (Base64 of the record encrypted with the
  // account's login key).
  static std::optional<WebSessionRecord> decryptWebSessionKey(const std::string& base64,
                                                              const std::array<uint8_t, 16>& loginKey);

 private:
  struct Session {
    uint64_t userID = 0;
    uint64_t sessionID = 0;
    std::array<uint8_t, 16> webKey{};
    bool loggedIn = false;
    // A later login of the user ended it: nothing more is served here.
    bool ended = false;
    std::weak_ptr<FrameConnection> connection;
  };
  struct EndedSession {
    std::shared_ptr<FrameConnection> connection;
    uint64_t userID = 0;
    uint64_t sessionID = 0;
  };

  void onLogin(FrameConnection& connection, const Frame& frame);
  void onKeepAlive(FrameConnection& connection, const Frame& frame);
  void onKeyUpdate(FrameConnection& connection, const Frame& frame);
  void onRequest(FrameConnection& connection, const Frame& frame);
  std::vector<uint8_t> onSessionService(uint64_t userID, const Frame& frame, bool& answer);
  std::vector<uint8_t> userInfoBody(uint64_t userID) const;
  void sendToUser(uint64_t userID, uint16_t command, const std::vector<uint8_t>& body);
  void sendToAll(uint16_t command, const std::vector<uint8_t>& body);
  // Under the lock: ends the user's logged-in sessions on other connections
  // than `keep`, and forgets those whose connection is gone.
  std::vector<EndedSession> endOtherSessionsLocked(uint64_t userID, uint64_t keep);
  // Under the lock: whether a later login ended this connection's session.
  bool endedLocked(uint64_t connectionID) const;
  std::vector<uint8_t> errorTableBlock(uint32_t clientVersion) const;
  uint64_t now() const;
  // The user's record for the store, read under the lock; saved after it.
  std::string stateRecordLocked(uint64_t userID) const;
  void saveState(uint64_t userID);

  DevBrokerServer& server_;
  mutable std::mutex mutex_;
  std::deque<LoginOutcome> script_;
  uint32_t tableVersion_ = 5;
  std::vector<ErrorTextEntry> table_;
  uint16_t keyInterval_ = kKeyInterval;
  uint16_t aliveInterval_ = kAliveInterval;
  bool answerHeartbeats_ = true;
  std::string webLinkPrefix_ = "http://127.0.0.1:8080/user/extlogin?";
  std::function<int64_t()> clock_;
  uint64_t nextSessionID_ = 0x5E55000000000001ull;
  std::map<uint64_t, Session> sessions_;
  std::map<uint64_t, std::map<uint16_t, std::vector<uint8_t>>> settings_;
  std::map<uint64_t, std::array<uint8_t, 16>> tradePasswords_;
  // Users whose trade password was set over the wire: theirs is kept.
  std::set<uint64_t> tradePasswordsSet_;
  BrokerStateStore* store_ = nullptr;
  std::map<uint64_t, UserInfo> userInfos_;
  std::vector<TradeRequest> requests_;
  std::vector<TradeLogin> logins_;
  bool answerTradePassword_ = true;
  std::chrono::milliseconds forcedLogoutGrace_ = kForcedLogoutGrace;
  SessionEndedHandler sessionEnded_;
  std::vector<TradePasswordRequest> tradePasswordRequests_;
};

}  // namespace devbroker
