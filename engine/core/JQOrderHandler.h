#pragma once

// The trade session handler: the one handler of the trade connection. It
// logs the user in (1001), keeps the session alive (1003) and re-keyed
// (1004), stores the error-text table of the login reply in "errors.dat",
// queues the requests that follow a login, and routes every reply and push
// of the trade connection to its decoder. Runs on "cn.quelmo.order".

#include "engine/core/JQSimulationHandler.h"
#include "engine/core/JQTradeManagerInterfaces.h"

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The user-defaults key of the stored error-table version.
inline constexpr const char* kJQErrorCodeVersion = "JQErrorCodeVersion";
// The error domain of the forced-logout push.
inline constexpr const char* kJQOrderHandlerPushErrorDomain = "order_handler";

class JQOrderHandler : public JQSimulationHandler {
 public:
  // An error-text table is refused when it claims more than this many plain
  // bytes per compressed byte.
  static constexpr uint64_t kMaxInflationRatio = 10;

  explicit JQOrderHandler(std::shared_ptr<platform::SerialQueue> queue);

  // The quote session handler; the login reply gives it server and port.
  std::shared_ptr<JQBaseHandler> quoteHandler() const;
  void setQuoteHandler(std::shared_ptr<JQBaseHandler> handler);
  // Never created in this system; kept for the login reply's simulation server.
  std::shared_ptr<JQSimulationHandler> simulationHandler() const;
  void setSimulationHandler(std::shared_ptr<JQSimulationHandler> handler);
  std::shared_ptr<JQUTradeManangerInterface> usTradeMananger() const;
  void setUsTradeMananger(std::shared_ptr<JQUTradeManangerInterface> manager);
  bool firstLogin() const { return firstLogin_.load(); }
  void setFirstLogin(bool v) { firstLogin_.store(v); }
  // The quote server state the next login request carries (the last one the
  // server gave this user; 0 for a new user).
  int loginQuoteServerState() const { return loginQuoteServerState_.load(); }
  void setLoginQuoteServerState(int v) { loginQuoteServerState_.store(v); }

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
  void initDefaultSettings() {}

  // Session requests written after a login.
  void sessionSettingsDownload();
  void getLastLoginData();
  void userInfoGet();
  // Unlocks trading (password) or locks it again (nullopt). Only the MD5
  // digest of the password is kept, for the replay after a reconnect.
  void orderPassowrd(const std::optional<std::string>& password);
  // The same with a digest already kept (the replay after a login).
  void orderPasswordDigest(const std::array<uint8_t, 16>& digest);
  // Forgets the kept trade-password digest (logout).
  void clearOrderPassword();
  bool hasOrderPasswordDigest() const;

  // Session push 1005 (forced logout; the other kinds are only logged here).
  void messageDecode(jw_packer& packer);

  void decodePacker(jw_packer& packer) override;

  // The error-text table as a dictionary code -> {"zh","hk","en"}, and its
  // version; nullopt when the bytes are not a whole table.
  struct ErrorTable {
    uint32_t version = 0;
    nlohmann::json codes;
  };
  static std::optional<ErrorTable> parseErrorTable(const std::vector<uint8_t>& plain);
  // zlib inflation of `compressed` that succeeds only with exactly
  // `plainLength` bytes, never producing more than 10 x the compressed length.
  static std::optional<std::vector<uint8_t>> inflateExactly(const uint8_t* compressed, uint32_t length,
                                                            uint32_t plainLength);

 protected:
  // Decoders of the session services, reached through the dispatcher.
  virtual void sessionServiceDecode(jw_packer& packer);

 private:
  void writeUserRequest(uint16_t command);

  platform::LockedValue<std::shared_ptr<JQBaseHandler>> quoteHandler_;
  platform::LockedValue<std::shared_ptr<JQSimulationHandler>> simulationHandler_;
  platform::LockedValue<std::shared_ptr<JQUTradeManangerInterface>> usTradeMananger_;
  mutable std::mutex mutex_;  // guards orderPasswordDigest_
  std::optional<std::array<uint8_t, 16>> orderPasswordDigest_;
  std::atomic<bool> firstLogin_{false};
  std::atomic<int> loginQuoteServerState_{0};
};
