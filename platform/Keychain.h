#pragma once

// Passwords by service name and account name, kept in the desktop's Secret
// Service (GNOME Keyring, KWallet) through libsecret, never in a plain file.
//
// The store is asked on a thread of its own, never on the main queue, and
// never prompts: a keyring that is locked, missing or unreachable reads as no
// password, and a write that fails is logged (without the password) and
// reported as failed. Every answer comes back on the main queue, at the
// latest after the time-out (as no password, or as a failed write), so a
// hanging service delays nothing for long.
//
//   platform::Keychain keychain;   // the Secret Service's
//   keychain.passwordForService("cn.quelmo.trader", "demo",
//       [](std::optional<std::string> password) { ... });
//
// Whoever makes a keychain may hand it another store and another time-out.
// The requests of every keychain in the process are asked one at a time, in
// the order they were made.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// A blocking password store; called on the keychain thread only.
class KeychainStore {
 public:
  virtual ~KeychainStore() = default;
  // Asks the store to give up a call under way (from any thread): the call
  // then returns soon, as a failure.
  class Cancellation {
   public:
    virtual ~Cancellation() = default;
    virtual void cancel() = 0;
  };
  // A fresh cancellation for one call (may be null: not cancellable).
  virtual std::shared_ptr<Cancellation> makeCancellation() { return nullptr; }

  // nullopt: no such entry, or the store could not tell without asking the user.
  virtual std::optional<std::string> password(const std::string& service, const std::string& account,
                                              Cancellation* cancellation) = 0;
  // Stores or replaces the entry. False, with `error` set, when it was not stored.
  virtual bool setPassword(const std::string& service, const std::string& account, const std::string& password,
                           Cancellation* cancellation, std::string* error) = 0;
  // Removes the entry; true also when there was none.
  virtual bool deletePassword(const std::string& service, const std::string& account, Cancellation* cancellation,
                              std::string* error) = 0;
};

// The Secret Service over libsecret: one item per service and account in the
// default collection, with the attributes "service" and "account".
std::shared_ptr<KeychainStore> makeSecretServiceStore();

class Keychain {
 public:
  static constexpr double kDefaultTimeoutSeconds = 5.0;

  using PasswordCallback = std::function<void(std::optional<std::string> password)>;
  using DoneCallback = std::function<void(bool ok)>;

  // A keychain over `store` (the Secret Service when null) whose answers
  // wait at most `timeoutSeconds` (the default when not above 0).
  explicit Keychain(std::shared_ptr<KeychainStore> store = nullptr, double timeoutSeconds = kDefaultTimeoutSeconds);

  // Each callback runs once, on the main queue: with the answer, or after the
  // time-out (platform clock) with no password / false. Callbacks may be
  // empty. A request outlives the keychain that made it.
  void passwordForService(const std::string& service, const std::string& account, PasswordCallback done) const;
  void setPassword(const std::string& service, const std::string& account, const std::string& password,
                   DoneCallback done = {}) const;
  void deletePassword(const std::string& service, const std::string& account, DoneCallback done = {}) const;

  double timeout() const { return timeout_; }

 private:
  std::shared_ptr<KeychainStore> store_;
  double timeout_;
};

}  // namespace platform
