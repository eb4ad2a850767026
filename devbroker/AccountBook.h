#pragma once

// The paper accounts the development broker knows: login name, password,
// user ID, the sub-accounts, and a profile with the trade password. The broker
// keeps the passwords because it has to derive each client's login key (MD5
// of the password) and check the trade password's digest itself.
//
// The book starts from the accounts file and grows while the broker runs (an
// activated registration); an account once in it never changes or goes, so
// what find() hands out stays valid. Threads: safe from any thread.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <shared_mutex>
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
  // Other names the account logs in with (a registered account's e-mail).
  // (These two with initialisers: the book's short entries leave them out.)
  std::vector<std::string> otherNames{};
  // MD5 of the password, 32 lower-case hex digits, for an account whose
  // password the broker never saw (a registration sends only its digest);
  // the login key comes from it when set.
  std::string passwordDigest{};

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
  // A registered account: no trade password until the user sets one, and
  // the user information says so.
  bool tradePasswordToSet = false;
};

class AccountBook {
 public:
  AccountBook() = default;
  explicit AccountBook(std::vector<BrokerAccount> accounts, std::map<uint64_t, AccountProfile> profiles = {})
      : accounts_(accounts.begin(), accounts.end()), profiles_(std::move(profiles)) {}
  AccountBook(const AccountBook& other);
  AccountBook(AccountBook&& other) noexcept;
  AccountBook& operator=(const AccountBook& other);
  AccountBook& operator=(AccountBook&& other) noexcept;

  // Parses the fixture format; std::nullopt (and `error`) for a file that is
  // missing, too large or malformed.
  static std::optional<AccountBook> loadFile(const std::filesystem::path& path, std::string* error = nullptr);
  static std::optional<AccountBook> parse(std::string_view json, std::string* error = nullptr);

  // By login name or one of the other names.
  const BrokerAccount* find(std::string_view loginName) const;
  const BrokerAccount* findUser(uint64_t userID) const;
  // The accounts as they stand now.
  std::vector<BrokerAccount> accounts() const;
  // The profile of a user; an empty one when the book gives none.
  AccountProfile profile(uint64_t userID) const;
  // Takes in a new account; false (and `why`) when its user ID or one of its
  // names is taken already.
  bool add(BrokerAccount account, AccountProfile profile, std::string* why = nullptr);
  // A user ID above every one in the book, at least `least`.
  uint64_t nextUserID(uint64_t least) const;

 private:
  const BrokerAccount* findLocked(std::string_view loginName) const;

  mutable std::shared_mutex mutex_;
  std::deque<BrokerAccount> accounts_;  // a deque: references stay valid as it grows
  std::map<uint64_t, AccountProfile> profiles_;
};

}  // namespace devbroker
