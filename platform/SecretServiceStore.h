/*
 * Declares a keychain store that connects anew for each password operation, so the object itself
 * keeps only its options between calls.
 */
#pragma once

// The Secret Service store of the keychain (see Keychain.h), over libsecret.

#include <memory>
#include <string>

#include "platform/Keychain.h"

// Repeats GIO's own typedef, so including this header does not pull in GLib.
typedef struct _GCancellable GCancellable;

namespace platform {

class SecretServiceStore final : public KeychainStore {
 public:
  struct Options {
    // The collection new entries go to.
    std::string collectionAlias = "default";
  };

  SecretServiceStore() : SecretServiceStore(Options{}) {}
  explicit SecretServiceStore(Options options);
  ~SecretServiceStore() override;

  std::shared_ptr<Cancellation> makeCancellation() override;
  std::optional<std::string> password(const std::string& service, const std::string& account,
                                      Cancellation* cancellation) override;
  // `error` may be null, and the reason for a failure is then dropped.
  bool setPassword(const std::string& service, const std::string& account, const std::string& password,
                   Cancellation* cancellation, std::string* error) override;
  bool deletePassword(const std::string& service, const std::string& account, Cancellation* cancellation,
                      std::string* error) override;

 private:
  // Completed in the source file, which keeps the libsecret types out of this header.
  struct Connection;
  std::unique_ptr<Connection> connect(GCancellable* cancellable, std::string* error) const;

  Options options_;
};

}  // namespace platform
