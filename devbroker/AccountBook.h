#pragma once

// The paper accounts the development broker knows: login name, password,
// user ID and the sub-accounts. The broker keeps the passwords because it has
// to derive each client's login key (MD5 of the password) itself.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devbroker {

struct SubAccount {
  std::string market;  // "HK", "HKSIM" or "US"
  std::string accountID;
  std::string currency;
};

struct BrokerAccount {
  std::string loginName;
  std::string password;
  uint64_t userID = 0;
  std::vector<SubAccount> accounts;
  // Exchange codes of the watch list the account starts with, in order.
  std::vector<std::string> watchList;

  // MD5 of the password's UTF-8 bytes, as the client derives it.
  std::array<uint8_t, 16> loginKey() const;
};

class AccountBook {
 public:
  AccountBook() = default;
  explicit AccountBook(std::vector<BrokerAccount> accounts) : accounts_(std::move(accounts)) {}

  // Parses the fixture format; std::nullopt (and `error`) for a file that is
  // missing, too large or malformed.
  static std::optional<AccountBook> loadFile(const std::filesystem::path& path, std::string* error = nullptr);
  static std::optional<AccountBook> parse(std::string_view json, std::string* error = nullptr);

  const BrokerAccount* find(std::string_view loginName) const;
  const std::vector<BrokerAccount>& accounts() const { return accounts_; }

 private:
  std::vector<BrokerAccount> accounts_;
};

}  // namespace devbroker
