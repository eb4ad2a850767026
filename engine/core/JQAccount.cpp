#include "engine/core/JQAccount.h"

#include "engine/core/DataFolderStores.h"
#include "platform/Log.h"
#include "engine/core/NSPathEx.h"
#include "platform/KeyedArchive.h"
#include "platform/PrivateFiles.h"

#include <fmt/format.h>

#include <mutex>

namespace {

const bool kArchiveClassRegistered = [] {
  platform::KeyedUnarchiver::registerClass("JQAccount", [](platform::KeyedUnarchiver& coder) {
    auto account = std::make_shared<JQAccount>();
    account->initWithCoder(coder);
    return std::shared_ptr<platform::KeyedCoding>(account);
  });
  return true;
}();

std::mutex& unsavedMutex() {
  static std::mutex m;
  return m;
}
std::optional<JQAccount::Accounts>& unsavedSlot() {
  static std::optional<JQAccount::Accounts> unsaved;
  return unsaved;
}

std::mutex& currentMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<JQAccount>& currentSlot() {
  static std::shared_ptr<JQAccount> current;
  return current;
}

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
  userID_ = static_cast<uint64_t>(coder.decodeInt64ForKey("userID"));
  // A missing flag reads as NO, not as the initial YES.
  autoLogin_ = coder.decodeBoolForKey("autoLogin");
  themeName_ = coder.decodeStringForKey("themeName").value_or("");
}

std::filesystem::path JQAccount::docPath() {
  LOG_INFO("userID is {}", userID_);
  if (docPath_.empty()) {
    docPath_ = std::filesystem::path(NSPathEx::docPath()) / fmt::format("{}", userID_);
    platform::createPrivateFolders(docPath_);
  }
  return docPath_;
}

void JQAccount::cleanData() {
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(NSPathEx::docPath()) / fmt::format("{}", userID_), ec);
}

std::filesystem::path JQAccount::accountsFile() { return std::filesystem::path(NSPathEx::docPath()) / "accounts.dat"; }

std::optional<JQAccount::Accounts> JQAccount::accounts() {
  {
    std::lock_guard lock(unsavedMutex());
    if (unsavedSlot()) return unsavedSlot();
  }
  return DataFolderStores::shared().readAccounts();
}

bool JQAccount::saveAccounts(const Accounts& accounts) {
  // The archive is written atomically, so a reader never sees half a list.
  const bool ok = platform::KeyedArchive::archiveRootObjects(accounts, accountsFile());
  if (!ok) LOG_ERROR("cannot write the remembered accounts");
  // A list that could not be written (a full disk) is the list until one is.
  std::lock_guard lock(unsavedMutex());
  unsavedSlot() = ok ? std::nullopt : std::optional<Accounts>(accounts);
  return ok;
}

std::shared_ptr<JQAccount> JQAccount::currentAccount() {
  std::lock_guard lock(currentMutex());
  return currentSlot();
}

void JQAccount::setCurrentAccount(std::shared_ptr<JQAccount> account) {
  std::lock_guard lock(currentMutex());
  currentSlot() = std::move(account);
}
