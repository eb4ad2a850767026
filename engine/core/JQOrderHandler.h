#pragma once

// The trade session handler: the one handler of the trade connection. It
// logs the user in (1001), keeps the session alive (1003) and re-keyed
// (1004), stores the error-text table of the login reply in "errors.dat",
// queues the requests that follow a login, and routes every reply and push
// of the trade connection to its decoder. Runs on "cn.quelmo.order".

#include "engine/core/JQSimulationHandler.h"
#include "engine/core/JQTradeManagerInterfaces.h"

#include <array>
#include <functional>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Session notifications (posted on the main queue).
inline constexpr const char* kJQNotifyServerNotice = "kJQNotifyServerNotice";
inline constexpr const char* kJQNotifyTipsCount = "kJQNotifyTipsCount";
inline constexpr const char* kJQNotifyQuoteServerWillSwitch = "kJQNotifyQuoteServerWillSwitch";
inline constexpr const char* kJQNotifyQuoteMainlandCardUsedOverseas = "kJQNotifyQuoteMainlandCardUsedOverseas";
inline constexpr const char* kJQNotifyShouldShowFreeQuoteTips = "kJQNotifyShouldShowFreeQuoteTips";
inline constexpr const char* kJQNotifyUserStatePullSuccessed = "kJQNotifyUserStatePullSuccessed";
inline constexpr const char* kJQNotifyPasswordChangeResponsed = "kJQNotifyPasswordChangeResponsed";
inline constexpr const char* kJQNotifyOrderErrorPush = "kJQNotifyOrderErrorPush";

// The user-defaults key of the stored error-table version.
inline constexpr const char* kJQErrorCodeVersion = "JQErrorCodeVersion";
// The error domain of the forced-logout push.
inline constexpr const char* kJQOrderHandlerPushErrorDomain = "order_handler";

class JQOrderHandler : public JQSimulationHandler {
 public:
  // An error-text table is refused when it claims more than this many plain
  // bytes per compressed byte.
  static constexpr uint64_t kMaxInflationRatio = 10;

  JQOrderHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data);

  // The quote session handler; the login reply gives it server and port.
  std::shared_ptr<JQBaseHandler> quoteHandler() const;
  void setQuoteHandler(std::shared_ptr<JQBaseHandler> handler);
  // Runs the quote handler's after-login steps (a server push asks for them).
  void setQuoteUserDidLogined(std::function<void()> steps);
  // Never created in this system; kept for the login reply's simulation server.
  std::shared_ptr<JQSimulationHandler> simulationHandler() const;
  void setSimulationHandler(std::shared_ptr<JQSimulationHandler> handler);
  std::shared_ptr<JQUTradeManangerInterface> usTradeMananger() const;
  void setUsTradeMananger(std::shared_ptr<JQUTradeManangerInterface> manager);
  bool firstLogin() const { return firstLogin_.load(); }
  void setFirstLogin(bool v) { firstLogin_.store(v); }

  bool isLoginSuccess() const override;
  void login() override;
  void sessionLoginDecode(jw_packer& packer);
  // Reads the optional error-text table at the reader's position; false when
  // there was none or it was refused (the stored table then stays).
  bool sessionLoginDecodeErrorCodes(util_byteios_net& reader);
  void userDidLogined() override;
  void keepAlive() override;
  void keepAliveDecode(jw_packer& packer);
  void keyUpdate() override;
  void keyUpdateDecode(jw_packer& packer);
  // First values of a new user's settings (once per user).
  void initDefaultSettings();

  // --- session services; requests from any thread, decoders on the queue ---
  void getLastLoginData();
  void getLastLoginDataDecode(jw_packer& packer);
  void userInfoGet();
  void userInfoGetDecode(jw_packer& packer);
  void userInfoPushDecode(jw_packer& packer);
  void userInfoInnerDecode(util_byteios_net& reader);
  void userAgreeToUseFreeQuote();
  void userAgreeToUseFreeQuoteDecode(jw_packer& packer);
  // Its low byte is sent.
  void quoteServerSwitch(int server);
  void quoteServerSwitchDecode(jw_packer& packer);
  // Sends nothing.
  void tipList() {}
  void tipListDecode(jw_packer& packer);
  void tipMarkID(uint32_t tipID, int status);
  void tipMarkDecode(jw_packer& packer);
  // Order-error pushes 2221 / 2251.
  void errorMessageDecode(jw_packer& packer);
  // Session push 1005.
  void messageDecode(jw_packer& packer);
  // 1022 (trade password, `tradding`) or 1021 (login password). Only digests
  // are kept: the new trade password's, until its reply.
  void sessionChangePasswordFrom(const std::string& oldPassword, const std::string& newPassword, bool tradding);
  void sessionChangePasswordDecode(jw_packer& packer);

  // Uploads settings (1101): text for the recently ordered codes 40001-40008
  // and 40011-40018, data for the panel layout 15001, a number otherwise.
  // Callable from any thread.
  void sessionSettingsUpload(std::map<uint16_t, platform::Value> settings);
  void sessionSettingsUploadDecode(jw_packer& packer);
  void sessionSettingsDownload();
  void sessionSettingsDownloadDecode(jw_packer& packer);
  void sessionSettingsPushDecode(jw_packer& packer);
  void sessionSettingsInnerDecode(util_byteios_net& reader);

  void pushNotificationTokenSet(const std::string& token);
  void pushNotificationTokenSetDecode(jw_packer& packer);
  void switchUser();
  void switchUserDecode(jw_packer& packer);
  // Unlocks trading (password) or locks it again (nullopt). Each request
  // carries the MD5 digest it sent, and only its zero reply stores that
  // digest in the user (or clears it, for a lock); the user's accepted
  // digest is what a later login replays. A lock while the session is not
  // logged in sends nothing and only drops the user's password, so no 2006
  // ever goes ahead of the login.
  void orderPassowrd(const std::optional<std::string>& password);
  void orderPasswordDecode(jw_packer& packer);
  // Forgets the digests of unanswered unlocks and of a pending trade-password
  // change (logout): at once, and again on the handler's queue after what was
  // queued before.
  void clearOrderPassword();
  // True while a digest of an unanswered unlock or a pending change is held.
  bool hasOrderPasswordDigest() const;
  // The web session key for "<key>" in server notices (the facade's).
  void setWebSessionKeySource(std::function<std::optional<std::string>()> source);

  void decodePacker(jw_packer& packer) override;

  // The error-text table (engine/core/JQOrderHandlerErrorTable.h); nullopt
  // when the bytes are not a whole table.
  struct ErrorTable;
  static std::optional<ErrorTable> parseErrorTable(const std::vector<uint8_t>& plain);
  // zlib inflation of `compressed` that succeeds only with exactly
  // `plainLength` bytes, never producing more than 10 x the compressed length.
  static std::optional<std::vector<uint8_t>> inflateExactly(const uint8_t* compressed, uint32_t length,
                                                            uint32_t plainLength);

 protected:

 private:
  void writeUserRequest(uint16_t command);
  // The server's clock to the application data on the main queue; a reply
  // decoded as the engine ends reaches data that is gone, and is dropped.
  void publishServerTime(uint64_t serverTime);

  void postOnMain(std::string name, const void* object, platform::Dictionary userInfo);
  using PasswordDigest = std::array<uint8_t, 16>;
  // Writes one 2006 request (nullopt: the lock) with its attempt as context.
  void writeOrderPassword(const std::optional<PasswordDigest>& digest);
  // Handler's queue: the lock decided by the session's state.
  void lockOrderPassword();
  // Handler's queue, after a successful login: replays the user's accepted
  // password, or applies a lock that never got its reply.
  void replayOrderPassword();
  void wipePasswordDigests();

  platform::LockedValue<std::shared_ptr<JQBaseHandler>> quoteHandler_;
  platform::LockedValue<std::function<void()>> quoteUserDidLogined_;
  platform::LockedValue<std::function<std::optional<std::string>()>> webSessionKeySource_;
  platform::LockedValue<std::shared_ptr<JQSimulationHandler>> simulationHandler_;
  platform::LockedValue<std::shared_ptr<JQUTradeManangerInterface>> usTradeMananger_;
  mutable std::mutex mutex_;  // guards the attempts and the pending change
  // Unanswered 2006 requests by attempt number (their context): the digest
  // sent, nullopt for a lock. Dropped with their connection.
  std::map<uint64_t, std::optional<PasswordDigest>> passwordAttempts_;
  uint64_t lastPasswordAttempt_ = 0;
  // The new trade password's digest while its change (1022) is pending.
  std::optional<PasswordDigest> newTradingPasswordDigest_;
  // A lock was sent and its reply has not come (handler's queue).
  std::atomic<bool> lockPending_{false};
  std::atomic<bool> firstLogin_{false};
};
