#pragma once

// The paper accounts the development broker knows: login name, password,
// user ID, the sub-accounts, and a profile with the trade password. The broker
// keeps the passwords because it has to derive each client's login key (MD5
// of the password) and check the trade password's digest itself.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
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
  // Whether the user trades in a market ("HK", "US"). An entry that lists no
  // sub-accounts at all (the tests' short entries) trades in every market.
  bool trades(std::string_view market) const;
};

// What the broker tells of a user besides the accounts: the trade password
// it checks, the profile of the user information (1031).
struct AccountProfile {
  std::string tradePassword;  // empty: no trade password set
  std::string nickName;
  std::string name;        // shown as the user name
  std::string identifier;  // the account number shown to the user
};

class AccountBook {
 public:
  AccountBook() = default;
  explicit AccountBook(std::vector<BrokerAccount> accounts, std::map<uint64_t, AccountProfile> profiles = {})
      : accounts_(std::move(accounts)), profiles_(std::move(profiles)) {}

  // Parses the fixture format; std::nullopt (and `error`) for a file that is
  // missing, too large or malformed.
  static std::optional<AccountBook> loadFile(const std::filesystem::path& path, std::string* error = nullptr);
  static std::optional<AccountBook> parse(std::string_view json, std::string* error = nullptr);

  const BrokerAccount* find(std::string_view loginName) const;
  const BrokerAccount* findUser(uint64_t userID) const;
  const std::vector<BrokerAccount>& accounts() const { return accounts_; }
  // The profile of a user; an empty one when the book gives none.
  AccountProfile profile(uint64_t userID) const;

 private:
  std::vector<BrokerAccount> accounts_;
  std::map<uint64_t, AccountProfile> profiles_;
};

}  // namespace devbroker
