/*
 * Holds the broker's login accounts and their profiles, read from a JSON file or added while
 * running. Loading is all or nothing: the text is parsed into local containers, and a book is
 * built only when every check has passed. Accounts and profiles are kept apart and joined by user
 * ID, and one shared mutex guards both. Lookups take it shared, while adding and assigning take it
 * exclusively. Lookups by name or ID return pointers into the book, whereas the account list and
 * profiles are handed out as copies.
 */
#include "devbroker/AccountBook.h"

#include "platform/AtomicFile.h"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <mutex>

namespace devbroker {

namespace {
constexpr size_t kMaxAccountsFile = 4 * 1024 * 1024;
}

// A 32-character passwordDigest is read as lowercase hex, two digits to a byte: "a3" becomes 10 <<
// 4 | 3 = 0xa3. With any other length the key is the MD5 of the password.
std::array<uint8_t, 16> BrokerAccount::loginKey() const {
  std::array<uint8_t, 16> key{};
  if (passwordDigest.size() == 32) {
    auto digit = [](char c) { return c >= 'a' ? c - 'a' + 10 : c - '0'; };
    for (size_t i = 0; i < key.size(); ++i)
      key[i] = static_cast<uint8_t>(digit(passwordDigest[2 * i]) << 4 | digit(passwordDigest[2 * i + 1]));
    return key;
  }
  unsigned int len = 0;
  // The client hands the cipher an 8-bit byte count; mirror that.
  const size_t n = password.size() & 0xFF;
  EVP_Digest(password.data(), n, key.data(), &len, EVP_md5(), nullptr);
  return key;
}

bool BrokerAccount::trades(std::string_view market) const {
  // An account that lists no sub-accounts may trade in every market; once it lists one, only the
  // listed markets count.
  if (accounts.empty()) return true;
  for (const auto& a : accounts)
    if (a.market == market) return true;
  return false;
}

std::optional<AccountBook> AccountBook::loadFile(const std::filesystem::path& path, std::string* error) {
  auto bytes = platform::readWholeFile(path, kMaxAccountsFile, error);
  if (!bytes) return std::nullopt;
  return parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
}

std::optional<AccountBook> AccountBook::parse(std::string_view json, std::string* error) {
  // `error` may be null. Every failure returns from parse at once, so one bad entry rejects the
  // whole file.
  auto fail = [&](std::string why) -> std::optional<AccountBook> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  // With exceptions off, malformed text gives a discarded value, which the next line turns into an
  // ordinary failure.
  const auto doc = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) return fail("accounts file is not a JSON object");
  const auto it = doc.find("accounts");
  if (it == doc.end() || !it->is_array()) return fail("accounts file has no \"accounts\" array");
  std::vector<BrokerAccount> out;
  std::map<uint64_t, AccountProfile> profiles;
  for (const auto& a : *it) {
    if (!a.is_object()) return fail("account entry is not an object");
    const auto name = a.find("loginName");
    const auto pass = a.find("password");
    const auto uid = a.find("userID");
    // The unsigned check turns away negative numbers, fractions and IDs written as strings.
    if (name == a.end() || !name->is_string() || pass == a.end() || !pass->is_string() || uid == a.end() ||
        !uid->is_number_unsigned())
      return fail("account entry needs loginName, password and userID");
    BrokerAccount acc;
    acc.loginName = name->get<std::string>();
    acc.password = pass->get<std::string>();
    acc.userID = uid->get<uint64_t>();
    if (acc.loginName.empty() || acc.loginName.size() > 255) return fail("login name must be 1 to 255 bytes");
    AccountProfile profile;
    // Pairs each optional key with the field it fills. A missing key leaves the field empty, but
    // one of the wrong type or over 255 bytes fails the load.
    for (auto [key, target] :
         {std::pair{"tradePassword", &profile.tradePassword}, std::pair{"nickName", &profile.nickName},
          std::pair{"name", &profile.name}, std::pair{"identifier", &profile.identifier}}) {
      const auto f = a.find(key);
      if (f == a.end()) continue;
      // Each travels as a str8 (the trade password as its digest).
      if (!f->is_string() || f->get<std::string>().size() > 255)
        return fail(std::string(key) + " of " + acc.loginName + " is not a text of at most 255 bytes");
      *target = f->get<std::string>();
    }
    // Read leniently, unlike watchList: a value that is not an array is ignored, entries that are
    // not objects are skipped, and missing texts become empty. An empty object still adds a
    // sub-account, so trades() no longer accepts every market.
    if (const auto subs = a.find("accounts"); subs != a.end() && subs->is_array()) {
      for (const auto& s : *subs) {
        if (!s.is_object()) continue;
        auto text = [&s](const char* key) {
          const auto f = s.find(key);
          return f != s.end() && f->is_string() ? f->get<std::string>() : std::string();
        };
        acc.accounts.push_back(SubAccount{text("market"), text("accountID"), text("currency")});
      }
    }
    if (const auto codes = a.find("watchList"); codes != a.end()) {
      if (!codes->is_array()) return fail("watchList of " + acc.loginName + " is not an array of codes");
      for (const auto& c : *codes) {
        if (!c.is_string() || c.get<std::string>().empty())
          return fail("watchList of " + acc.loginName + " holds an entry that is not a code");
        acc.watchList.push_back(c.get<std::string>());
      }
    }
    // Has to come before the next line, which moves `acc` away together with its userID.
    profiles[acc.userID] = std::move(profile);
    out.push_back(std::move(acc));
  }
  return AccountBook(std::move(out), std::move(profiles));
}

// The mutex is not copied; the new book has its own. The members are assigned in the body so that
// the source is already locked when they are read.
AccountBook::AccountBook(const AccountBook& other) {
  std::shared_lock lock(other.mutex_);
  accounts_ = other.accounts_;
  profiles_ = other.profiles_;
}

AccountBook::AccountBook(AccountBook&& other) noexcept {
  // Exclusive, because moving out changes the source.
  std::unique_lock lock(other.mutex_);
  accounts_ = std::move(other.accounts_);
  profiles_ = std::move(other.profiles_);
}

AccountBook& AccountBook::operator=(const AccountBook& other) {
  // Without this check, self-assignment would try to lock the same mutex twice.
  if (this == &other) return *this;
  std::unique_lock mine(mutex_, std::defer_lock);
  std::shared_lock theirs(other.mutex_, std::defer_lock);
  // Takes both locks without a fixed order, so that a = b and b = a on two threads cannot
  // deadlock. The source needs only a shared lock.
  std::lock(mine, theirs);
  accounts_ = other.accounts_;
  profiles_ = other.profiles_;
  return *this;
}

AccountBook& AccountBook::operator=(AccountBook&& other) noexcept {
  if (this == &other) return *this;
  std::scoped_lock lock(mutex_, other.mutex_);
  accounts_ = std::move(other.accounts_);
  profiles_ = std::move(other.profiles_);
  return *this;
}

// The caller must hold mutex_. add() searches through this and not through find(), which would
// lock the mutex a second time on the same thread.
const BrokerAccount* AccountBook::findLocked(std::string_view loginName) const {
  for (const auto& a : accounts_) {
    if (a.loginName == loginName) return &a;
    for (const auto& other : a.otherNames)
      if (other == loginName) return &a;
  }
  return nullptr;
}

// The lock ends with the call but the pointer lives on, so it is good only while the book exists
// and accounts_ leaves that element in place. Assigning to the book or moving from it ends that.
const BrokerAccount* AccountBook::find(std::string_view loginName) const {
  std::shared_lock lock(mutex_);
  return findLocked(loginName);
}

const BrokerAccount* AccountBook::findUser(uint64_t userID) const {
  std::shared_lock lock(mutex_);
  for (const auto& a : accounts_)
    if (a.userID == userID) return &a;
  return nullptr;
}

std::vector<BrokerAccount> AccountBook::accounts() const {
  std::shared_lock lock(mutex_);
  return {accounts_.begin(), accounts_.end()};
}

AccountProfile AccountBook::profile(uint64_t userID) const {
  std::shared_lock lock(mutex_);
  const auto it = profiles_.find(userID);
  // An unknown user gets an empty profile, so a caller cannot tell that from a profile with
  // nothing filled in.
  return it == profiles_.end() ? AccountProfile{} : it->second;
}

// Holds the exclusive lock from the first check to the insertion, so two threads cannot both claim
// an ID or name. All checks come before the first change, so a refused account leaves the book as
// it was; `why` may be null.
bool AccountBook::add(BrokerAccount account, AccountProfile profile, std::string* why) {
  std::unique_lock lock(mutex_);
  auto refuse = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (account.userID == 0) return refuse("no user ID");
  for (const auto& a : accounts_)
    if (a.userID == account.userID) return refuse("user ID " + std::to_string(account.userID) + " is taken");
  std::vector<std::string> names{account.loginName};
  names.insert(names.end(), account.otherNames.begin(), account.otherNames.end());
  for (const auto& name : names) {
    if (name.empty() || name.size() > 255) return refuse("a login name must be 1 to 255 bytes");
    if (findLocked(name)) return refuse("the name " + name + " is taken");
  }
  // Reads the user ID before the next line moves the account away.
  profiles_[account.userID] = std::move(profile);
  accounts_.push_back(std::move(account));
  return true;
}

// Returns `least` or one past the highest ID, whichever is greater: with a least of 1000 and users
// 5 and 1200 it gives 1201. Nothing is reserved, so two callers can get the same number, and add()
// then refuses the second.
uint64_t AccountBook::nextUserID(uint64_t least) const {
  std::shared_lock lock(mutex_);
  uint64_t next = least;
  for (const auto& a : accounts_) next = std::max(next, a.userID + 1);
  return next;
}

}  // namespace devbroker
