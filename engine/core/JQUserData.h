#pragma once

// The logged-in user: the IDs the sessions need, the profile, the three
// sub-accounts, the quote entitlement, the watch list, the recently ordered
// stocks and the trade password's digest (the gate that keeps order actions
// until it is known is JQTradePasswordGate).
//
// Threads: screens observe the properties, and observers run on the main
// queue only. The trade queue sets `userID`, `sessionID`, `hasTradePassword`
// and `orderPassword`, and the quote queue the click-to-refresh quota: those
// are atomics, stored at once and announced to observers on the main queue.
// The watch list changes on the main queue only.

#include "platform/NotificationCenter.h"
#include "platform/Observable.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class JQAppStore;
class JQStock;
class JQSubAccount;
class JQHSubAccount;

// The trade server asks the application for the trade password; userInfo
// kJQSubAccount.
inline constexpr const char* kJQNotifyOrderPasswordRequest = "kJQNotifyOrderPasswordRequest";
// The trade-password reply; userInfo kJQResponseResultCode (0 accepted) and,
// in the answer to a lock (the password forgotten), kJQOrderPasswordLockAnswer.
inline constexpr const char* kJQNotifyOrderPasswordResponse = "kJQNotifyOrderPasswordResponse";
// True in the answer to a lock: it accepted no password.
inline constexpr const char* kJQOrderPasswordLockAnswer = "kJQOrderPasswordLockAnswer";
inline constexpr const char* kJQSubAccount = "kJQSubAccount";
inline constexpr const char* kJQResponseResultCode = "kJQResponseResultCode";
inline constexpr const char* kJQResponseErrorMessage = "kJQResponseErrorMessage";

// The kind of quote server the user is served by (one byte in the trade and
// quote login replies). A value outside the list counts as unknown.
enum JQQuoteServerState : int {
  JQQuoteServerStateUnknown = 0,
  JQQuoteServerStateRealTime = 1,
  JQQuoteServerStateDelayed = 2,
};

class JQUserData : public platform::Observable, public std::enable_shared_from_this<JQUserData> {
 public:
  // The observed keys; the three accounts hold JQSubAccount objects, so
  // paths go on into their keys.
  static constexpr const char* kWatchStocksKey = "watchStocks";
  static constexpr const char* kQuoteStateKey = "quoteState";
  static constexpr const char* kQuoteServerStateKey = "quoteServerState";
  static constexpr const char* kHKAccountKey = "hkAccount";
  static constexpr const char* kUSAccountKey = "usAccount";
  static constexpr const char* kHKSimulationAccountKey = "hkSimulationAccount";
  static constexpr const char* kUserIDKey = "userID";
  static constexpr const char* kNickNameKey = "nickName";
  static constexpr const char* kHKHistoryStocksKey = "hkHistoryStocks";
  static constexpr const char* kUSHistoryStocksKey = "usHistoryStocks";

  using Stocks = std::vector<std::shared_ptr<JQStock>>;

  // JQUserQuoteState
  static constexpr int kQuoteStateUnknown = -1;
  static constexpr int kQuoteStateDelayed = 0;
  static constexpr int kQuoteStateDelayedWithClicks = 1;
  static constexpr int kQuoteStateTrial = 10;
  static constexpr int kQuoteStateRealTime = 11;
  static constexpr int kQuoteStatePartner = 18;

  // The watch list is loaded from and saved to `store`, which outlives the
  // user; without one it is neither loaded nor saved.
  explicit JQUserData(JQAppStore* store = nullptr);
  ~JQUserData() override;

  // Whether the application data holds this user as the logged-in one (it
  // says so as it takes and lets go of a user). Any thread.
  bool isLoggedIn() const { return loggedIn_.load(); }
  void setLoggedIn(bool loggedIn) { loggedIn_.store(loggedIn); }
  JQUserData(const JQUserData&) = delete;
  JQUserData& operator=(const JQUserData&) = delete;

  // The user-defaults key of the remembered user ID of a login name.
  static std::string rememberedUserIDKey(const std::string& login);

  // Setting a new name loads its remembered user ID (and so its watch list).
  std::string login() const;
  void setLogin(std::string login);
  uint64_t userID() const { return userID_.load(); }
  // Any queue. A new nonzero ID is remembered for the login name (all 64
  // bits) and loads the user's watch list on the main queue.
  void setUserID(uint64_t userID);
  uint64_t sessionID() const { return sessionID_.load(); }
  void setSessionID(uint64_t sessionID);
  bool hasTradePassword() const { return hasTradePassword_.load(); }
  void setHasTradePassword(bool v);
  // The trade password as the 16-byte MD5 digest the unlock request sends;
  // the clear text is never kept. Held in memory only; nullopt until given
  // and after a lock. A replaced digest is wiped.
  using PasswordDigest = std::array<uint8_t, 16>;
  std::optional<PasswordDigest> orderPassword() const;
  void setOrderPassword(std::optional<PasswordDigest> password);

  // --- profile (main queue) ---
  const std::optional<std::string>& identifier() const { return identifier_; }
  // A missing value is ignored.
  void setIdentifier(std::optional<std::string> v);
  const std::string& name() const { return name_; }
  void setName(std::string v) { setValue(name_, std::move(v), "name"); }
  const std::string& nickName() const { return nickName_; }
  void setNickName(std::string v) { setValue(nickName_, std::move(v), kNickNameKey); }
  uint32_t vipLevel() const { return vipLevel_; }
  void setVipLevel(uint32_t v) { setValue(vipLevel_, v, "vipLevel"); }
  const std::optional<double>& freeExpiredTime() const { return freeExpiredTime_; }
  void setFreeExpiredTime(std::optional<double> v) { setValue(freeExpiredTime_, v, "freeExpiredTime"); }
  const std::string& lastLoginIp() const { return lastLoginIp_; }
  void setLastLoginIp(std::string v) { setValue(lastLoginIp_, std::move(v), "lastLoginIp"); }
  const std::string& lastLoginAddress() const { return lastLoginAddress_; }
  void setLastLoginAddress(std::string v) { setValue(lastLoginAddress_, std::move(v), "lastLoginAddress"); }
  const std::optional<double>& lastLoginTime() const { return lastLoginTime_; }
  void setLastLoginTime(std::optional<double> v) { setValue(lastLoginTime_, v, "lastLoginTime"); }
  uint8_t futureFlag() const { return futureFlag_; }
  void setFutureFlag(uint8_t v) { setValue(futureFlag_, v, "futureFlag"); }
  uint8_t serviceType() const { return serviceType_; }
  void setServiceType(uint8_t v) { setValue(serviceType_, v, "serviceType"); }

  // Made with the user and kept for its life.
  const std::shared_ptr<JQHSubAccount>& hkAccount() const { return hkAccount_; }
  const std::shared_ptr<JQHSubAccount>& hkSimulationAccount() const { return hkSimulationAccount_; }
  const std::shared_ptr<JQSubAccount>& usAccount() const { return usAccount_; }

  // --- observation ---
  // The three sub-accounts are observable objects: key paths continue into
  // them ("hkAccount.cash").
  bool keyHoldsObservable(std::string_view key) const override;
  std::shared_ptr<platform::Observable> observableForKey(std::string_view key) const override;
  // The atomics (userID, sessionID, hasTradePassword) are stored before they
  // are announced, so an old value asked of them reads as the new one.
  std::optional<platform::Value> valueForKey(std::string_view key) const override;

  // --- quote entitlement (main queue) ---
  int quoteState() const { return quoteState_; }
  void setQuoteState(int v) { setValue(quoteState_, v, kQuoteStateKey); }
  // Any queue (the trade login sends it); set on the main queue.
  JQQuoteServerState quoteServerState() const { return quoteServerStateSnapshot_.load(); }
  void setQuoteServerState(JQQuoteServerState v) {
    quoteServerStateSnapshot_.store(v);
    setValue(quoteServerState_, v, kQuoteServerStateKey);
  }
  const std::string& quoteCard() const { return quoteCard_; }
  void setQuoteCard(std::string v) { setValue(quoteCard_, std::move(v), "quoteCard"); }
  const std::optional<double>& quoteStartDate() const { return quoteStartDate_; }
  void setQuoteStartDate(std::optional<double> v) { setValue(quoteStartDate_, v, "quoteStartDate"); }
  const std::optional<double>& quoteEndDate() const { return quoteEndDate_; }
  void setQuoteEndDate(std::optional<double> v) { setValue(quoteEndDate_, v, "quoteEndDate"); }
  const std::optional<std::string>& quoteTrailLeftTime() const { return quoteTrailLeftTime_; }
  void setQuoteTrailLeftTime(std::optional<std::string> v) {
    setValue(quoteTrailLeftTime_, std::move(v), "quoteTrailLeftTime");
  }
  bool isQuoteStateDelay() const { return quoteState_ == 0 || quoteState_ == 1; }
  bool isQuoteServerDelay() const { return quoteServerState() == JQQuoteServerStateDelayed; }
  // JQUserQuoteDisplayState: 0 and 1 delayed (offer subscription / switch),
  // 2 no prompt, 3 real-time trial.
  int userQuoteDisplayState() const;
  std::string logUserQuoteState() const;

  // --- click-to-refresh quota (set on the quote queue) ---
  uint32_t refreshPriceLastClickTime() const { return refreshPriceLastClickTime_.load(); }
  void setRefreshPriceLastClickTime(uint32_t v);
  uint16_t refreshPriceTotalClickCount() const { return refreshPriceTotalClickCount_.load(); }
  void setRefreshPriceTotalClickCount(uint16_t v);
  int32_t refreshPriceLeftClickCount() const { return refreshPriceLeftClickCount_.load(); }
  void setRefreshPriceLeftClickCount(int32_t v);

  // --- watch list and recent stocks (main queue) ---
  const Stocks& watchStocks() const { return watchStocks_; }
  // Observes the price of every listed stock (which keeps it subscribed)
  // and numbers the stocks by position.
  void setWatchStocks(Stocks stocks);
  // Stores the list in the application database in one transaction; a
  // failed statement rolls the whole write back. False when nothing was stored.
  bool saveWatchStocks();
  // The same for the server's whole list of IDs, in its order: the listed
  // stocks give their prices, and the IDs the stock table does not know yet
  // are stored without prices rather than lost. `unsent` sets or clears the
  // stored mark of an edit the server has not acknowledged (kept without).
  bool saveWatchStocks(const std::vector<uint64_t>& listIDs, std::optional<bool> unsent = std::nullopt);
  const std::optional<Stocks>& hkHistoryStocks() const { return hkHistoryStocks_; }
  void setHkHistoryStocks(std::optional<Stocks> v) { setValue(hkHistoryStocks_, std::move(v), kHKHistoryStocksKey); }
  const std::optional<Stocks>& usHistoryStocks() const { return usHistoryStocks_; }
  void setUsHistoryStocks(std::optional<Stocks> v) { setValue(usHistoryStocks_, std::move(v), kUSHistoryStocksKey); }

 private:
  // Notifies observers of `key` on the main queue.
  void announce(const char* key);
  void loadWatchStocks(uint64_t userID);
  void stopObserving(const std::shared_ptr<JQStock>& stock);

  JQAppStore* const store_;
  mutable std::mutex mutex_;  // login, orderPassword
  std::string login_;
  std::optional<PasswordDigest> orderPassword_;

  std::atomic<bool> loggedIn_{false};
  std::atomic<uint64_t> userID_{0};
  std::atomic<uint64_t> sessionID_{0};
  std::atomic<bool> hasTradePassword_{false};
  std::atomic<uint32_t> refreshPriceLastClickTime_{0};
  std::atomic<uint16_t> refreshPriceTotalClickCount_{0};
  std::atomic<int32_t> refreshPriceLeftClickCount_{0};

  std::optional<std::string> identifier_;
  std::string name_;
  std::string nickName_;
  uint32_t vipLevel_ = 0;
  std::optional<double> freeExpiredTime_;
  std::string lastLoginIp_;
  std::string lastLoginAddress_;
  std::optional<double> lastLoginTime_;
  uint8_t futureFlag_ = 0;
  uint8_t serviceType_ = 0;

  std::shared_ptr<JQHSubAccount> hkAccount_;
  std::shared_ptr<JQHSubAccount> hkSimulationAccount_;
  std::shared_ptr<JQSubAccount> usAccount_;

  int quoteState_ = kQuoteStateUnknown;
  JQQuoteServerState quoteServerState_ = JQQuoteServerStateUnknown;
  std::atomic<JQQuoteServerState> quoteServerStateSnapshot_{JQQuoteServerStateUnknown};
  std::string quoteCard_;
  std::optional<double> quoteStartDate_;
  std::optional<double> quoteEndDate_;
  std::optional<std::string> quoteTrailLeftTime_;

  Stocks watchStocks_;
  std::optional<Stocks> hkHistoryStocks_;
  std::optional<Stocks> usHistoryStocks_;
};
