#include "engine/core/JQAccount.h"

#include "engine/core/NSPathEx.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchive.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::shared_ptr<JQAccount> account(const std::string& login, uint64_t userID, bool autoLogin, const std::string& theme) {
  auto a = std::make_shared<JQAccount>();
  a->setLogin(login);
  a->setUserID(userID);
  a->setAutoLogin(autoLogin);
  a->setThemeName(theme);
  return a;
}

TEST(JQAccountTest, RoundTripKeepsOrderAndValues) {
  EXPECT_FALSE(JQAccount::accounts().has_value());
  JQAccount::Accounts list{account("alice", 5'000'000'001ull, true, "dark"), account("bob", 2, false, "")};
  ASSERT_TRUE(JQAccount::saveAccounts(list));
  auto back = JQAccount::accounts();
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), 2u);
  EXPECT_EQ((*back)[0]->login(), "alice");
  EXPECT_EQ((*back)[0]->userID(), 5'000'000'001ull);
  EXPECT_TRUE((*back)[0]->autoLogin());
  EXPECT_EQ((*back)[0]->themeName(), "dark");
  EXPECT_EQ((*back)[1]->login(), "bob");
  EXPECT_FALSE((*back)[1]->autoLogin());
}

TEST(JQAccountTest, DamagedFileReadsAsAbsent) {
  ASSERT_TRUE(platform::writeFileAtomically(JQAccount::accountsFile(), std::string_view("not an archive")));
  EXPECT_FALSE(JQAccount::accounts().has_value());
}

TEST(JQAccountTest, EqualityIsByUserID) {
  EXPECT_TRUE(account("a", 7, true, "")->isEqual(*account("b", 7, false, "x")));
  EXPECT_FALSE(account("a", 7, true, "")->isEqual(*account("a", 8, true, "")));
}

TEST(JQAccountTest, MissingAutoLoginDecodesAsNo) {
  EXPECT_TRUE(JQAccount().autoLogin());
  platform::KeyedArchiver archiver;
  archiver.encodeString("carol", "login");
  archiver.encodeInt64(9, "userID");
  JQAccount decoded;
  decoded.initWithCoder(platform::KeyedUnarchiver(archiver.keys()));
  EXPECT_EQ(decoded.login(), "carol");
  EXPECT_EQ(decoded.userID(), 9u);
  EXPECT_FALSE(decoded.autoLogin());
}

TEST(JQAccountTest, FolderIsMadeOnceAndCleaned) {
  JQAccount zero;
  const auto folder = zero.docPath();
  EXPECT_EQ(folder, std::filesystem::path(NSPathEx::docPath()) / "0");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  zero.setUserID(12);
  EXPECT_EQ(zero.docPath(), folder);  // fixed on first use

  JQAccount never;
  never.setUserID(99);
  never.cleanData();  // nothing to remove, nothing reported
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(NSPathEx::docPath()) / "99"));

  JQAccount used;
  used.setUserID(13);
  ASSERT_TRUE(platform::writeFileAtomically(used.docPath() / "userLayouts.plist", std::string_view("x")));
  used.cleanData();
  EXPECT_FALSE(std::filesystem::exists(used.docPath() / "userLayouts.plist"));
}

TEST(JQAccountTest, CurrentAccount) {
  EXPECT_EQ(JQAccount::currentAccount(), nullptr);
  auto a = account("d", 3, true, "");
  JQAccount::setCurrentAccount(a);
  EXPECT_EQ(JQAccount::currentAccount(), a);
  JQAccount::setCurrentAccount(nullptr);
}

}  // namespace
