#pragma once

// What the application shell asks of the engine, in one place, and the
// keychain it keeps the remembered passwords in: the program's goes through
// the shared accessors (JQTradeService, JQAppData and the chart stores) to
// the engine the program made before the delegate, and to the desktop's
// Secret Service; the delegate may be handed another. Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/Keychain.h"
#include "platform/Value.h"

class JQNetConnectionManagerDelegate;

class JWShellEngine {
 public:
  struct User {
    uint64_t userID = 0;
    std::string identifier;
  };

  virtual ~JWShellEngine() = default;

  // Hands every login status of the engine the program made to `delegate`.
  virtual void start(std::weak_ptr<JQNetConnectionManagerDelegate> delegate) = 0;
  virtual void setAppMac(const std::string& mac) = 0;
  virtual void sessionLogin(const std::string& username, const std::string& password) = 0;
  virtual void logout() = 0;
  virtual void setManualSignout(bool manual) = 0;
  // The trade session forgets the trade password it keeps.
  virtual void forgetOrderPassword() = 0;
  virtual void checkAndStartShortHandler() = 0;
  virtual void cleanUnusedCachedChartData() = 0;
  // Saves and closes the trading-time store, the chart cache and the
  // application database, in that order.
  virtual void saveAndCloseStores() = 0;
  virtual void pushNotificationTokenSet(const std::string& token) = 0;
  // The logged-in user, if any.
  virtual std::optional<User> user() const = 0;
  // The trade session is logged in.
  virtual bool isTradeLoggedIn() const = 0;
  // Moves the Hong Kong quotes to a server (1: real time).
  virtual void quoteServerSwitch(int server) = 0;
  // Tells the trade server the user accepted the free-quote offer.
  virtual void userAgreeToUseFreeQuote() = 0;
  // Uploads the user's settings to the trade server.
  virtual void sessionSettingsUpload(std::map<uint16_t, platform::Value> settings) = 0;
  // Sets the user's first trade password (the old one is the engine's to fill).
  virtual void changeTradePassword(const std::string& newPassword) = 0;
  // Where the remembered accounts' passwords are kept.
  virtual const platform::Keychain& keychain() const = 0;
};

// The application delegate's engine, or the shared accessors' without a
// delegate (a screen opened alone).
JWShellEngine& currentShellEngine();

// The engine the shared accessors reach, with `keychain` (the Secret
// Service's when null).
std::shared_ptr<JWShellEngine> makeEngineSingletons(std::shared_ptr<const platform::Keychain> keychain = nullptr);
