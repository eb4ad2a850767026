/*
 * Archives a remembered account, ties it to a private folder named after its user ID, and passes
 * the account-list calls on to the current engine. encodeWithCoder and initWithCoder must agree on
 * the four keys; the folder path is not archived but derived again from the user ID. The static
 * calls look up the engine's stores each time and do nothing when there are none.
 */
#include "engine/core/JQAccount.h"

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQCurrentEngine.h"
#include "platform/Log.h"
#include "engine/core/NSPathEx.h"
#include "platform/KeyedArchive.h"
#include "platform/PrivateFiles.h"

#include <fmt/format.h>

#include <mutex>

namespace {

// Runs during static initialisation, so the factory is in place before main. The name must match
// archiveClassName().
const bool kArchiveClassRegistered = [] {
  platform::KeyedUnarchiver::registerClass("JQAccount", [](platform::KeyedUnarchiver& coder) {
    auto account = std::make_shared<JQAccount>();
    account->initWithCoder(coder);
    return std::shared_ptr<platform::KeyedCoding>(account);
  });
  return true;
}();

}  // namespace

JQAccount::JQAccount() { (void)kArchiveClassRegistered; }

void JQAccount::encodeWithCoder(platform::KeyedArchiver& coder) const {
  coder.encodeString(login_, "login");
  coder.encodeInt64(static_cast<int64_t>(userID_), "userID");
  coder.encodeBool(autoLogin_, "autoLogin");
  coder.encodeString(themeName_, "themeName");
}

void JQAccount::initWithCoder(const platform::KeyedUnarchiver& coder) {
  login_ = coder.decodeStringForKey("login").value_or("");
  // The ID is archived as a signed 64-bit value; casting back restores IDs above the signed
  // maximum unchanged.
  userID_ = static_cast<uint64_t>(coder.decodeInt64ForKey("userID"));
  // A missing flag reads as NO, not as the initial YES.
  autoLogin_ = coder.decodeBoolForKey("autoLogin");
  themeName_ = coder.decodeStringForKey("themeName").value_or("");
}

std::filesystem::path JQAccount::docPath() {
  LOG_INFO("userID is {}", userID_);
  if (docPath_.empty()) {
    // The user ID must be set before the first call, because a later setUserID leaves the cached
    // path as it is.
    docPath_ = std::filesystem::path(NSPathEx::docPath()) / fmt::format("{}", userID_);
    platform::createPrivateFolders(docPath_);
  }
  return docPath_;
}

void JQAccount::cleanData() {
  std::error_code ec;
  // Built from the user ID, not from docPath_, so a folder given through setDocPath is not the one
  // removed.
  std::filesystem::remove_all(std::filesystem::path(NSPathEx::docPath()) / fmt::format("{}", userID_), ec);
}

std::filesystem::path JQAccount::accountsFile() { return std::filesystem::path(NSPathEx::docPath()) / "accounts.dat"; }

// The four class methods below are the current engine's remembered accounts
// (JQCurrentEngine.h): one-line forwards for the screens.
std::optional<JQAccount::Accounts> JQAccount::accounts() {
  // Without current stores the result is nullopt, which callers can tell from an empty list.
  auto* stores = JQCurrentEngine::stores();
  return stores ? stores->accounts() : std::nullopt;
}

bool JQAccount::saveAccounts(const Accounts& accounts) {
  auto* stores = JQCurrentEngine::stores();
  return stores && stores->saveAccounts(accounts);
}

std::shared_ptr<JQAccount> JQAccount::currentAccount() {
  auto* stores = JQCurrentEngine::stores();
  return stores ? stores->currentAccount() : nullptr;
}

void JQAccount::setCurrentAccount(std::shared_ptr<JQAccount> account) {
  if (auto* stores = JQCurrentEngine::stores()) stores->setCurrentAccount(std::move(account));
}
