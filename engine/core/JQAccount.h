#pragma once

// An account that has logged in on this device, remembered in "accounts.dat"
// so the login screen can offer it and the application can log it in at
// start. Each account owns a folder for its per-user files. Used on the main
// queue.

#include "platform/KeyedCoding.h"
#include "platform/Object.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class JQAccount : public platform::Object, public platform::KeyedCoding {
 public:
  using Accounts = std::vector<std::shared_ptr<JQAccount>>;

  JQAccount();

  std::string archiveClassName() const override { return "JQAccount"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;
  void initWithCoder(const platform::KeyedUnarchiver& coder);

  // The account's folder "<Local>/<userID>", made when first asked for; the
  // path is fixed on first use.
  std::filesystem::path docPath();
  void setDocPath(std::filesystem::path path) { docPath_ = std::move(path); }
  // Removes the account folder and everything in it; errors are ignored.
  void cleanData();
  // Same user ID.
  bool isEqual(const JQAccount& other) const { return userID_ == other.userID_; }

  const std::string& login() const { return login_; }
  void setLogin(std::string v) { login_ = std::move(v); }
  uint64_t userID() const { return userID_; }
  void setUserID(uint64_t v) { userID_ = v; }
  bool autoLogin() const { return autoLogin_; }
  void setAutoLogin(bool v) { autoLogin_ = v; }
  const std::string& themeName() const { return themeName_; }
  void setThemeName(std::string v) { themeName_ = std::move(v); }

  // The remembered accounts and the account of the current session, kept by
  // the current engine's stores (DataFolderStores, where each is described).
  static std::optional<Accounts> accounts();
  static bool saveAccounts(const Accounts& accounts);
  static std::shared_ptr<JQAccount> currentAccount();
  static void setCurrentAccount(std::shared_ptr<JQAccount> account);

  static std::filesystem::path accountsFile();

 private:
  std::string login_;
  uint64_t userID_ = 0;
  std::filesystem::path docPath_;
  bool autoLogin_ = true;
  std::string themeName_;
};
