/*
 * Checks how remembered accounts are saved, read back and repaired, and how one account handles
 * its identity, decoding and folder. The saving cases go through the static calls on JQAccount,
 * while the data folder's stores record what happened as notices, mends and a failing-write flag.
 * A disk that can be told to refuse writes stands under those stores, so a case can make a save
 * fail and then let it succeed. Notices are drained before the step under test, because taking
 * them empties the list and older ones would spoil the comparison.
 */
#include "engine/core/JQAccount.h"

#include "engine/core/DataFolderStores.h"
#include "engine/core/NSPathEx.h"
#include "platform/AtomicFile.h"
#include "platform/DamagedFiles.h"
#include "platform/KeyedArchive.h"
#include "tests/support/StoreDamage.h"

#include <gtest/gtest.h>

#include "tests/support/DataParts.h"
#include "tests/support/RefusingDisk.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

namespace {

// The case's stores, over a disk the case may fill.
class JQAccountTest : public ::testing::Test {
 protected:
  DataFolderStores& folderStores() const { return parts_.stores(); }

  // Must stay declared before parts_: members are initialised in declaration order, and parts_ is
  // built from this disk.
  std::shared_ptr<testsupport::RefusingDisk> disk_ = std::make_shared<testsupport::RefusingDisk>();
  testengine::DataParts parts_{disk_};
};

std::shared_ptr<JQAccount> account(const std::string& login, uint64_t userID, bool autoLogin, const std::string& theme) {
  auto a = std::make_shared<JQAccount>();
  a->setLogin(login);
  a->setUserID(userID);
  a->setAutoLogin(autoLogin);
  a->setThemeName(theme);
  return a;
}

TEST_F(JQAccountTest, RoundTripKeepsOrderAndValues) {
  // Before the first save there is no list at all, which callers can tell apart from a saved empty
  // one.
  EXPECT_FALSE(JQAccount::accounts().has_value());
  // 5,000,000,001 is above the 32-bit limit of 4,294,967,295, so an ID cut to 32 bits on the way
  // would show.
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

// The remembered accounts against every damage: the accounts that still read
// are kept and written back, the damaged file is kept aside, the user is
// told once, and the next read finds nothing left to mend.
TEST_F(JQAccountTest, ADamagedFileKeepsTheAccountsThatStillRead) {
  using testsupport::Damage;
  namespace fs = std::filesystem;
  const JQAccount::Accounts remembered = {account("alice", 880001, true, "dark"), account("bob", 880002, false, ""),
                                          account("carol", 880003, true, "light"), account("dave", 880004, true, "")};
  auto& stores = folderStores();
  for (const auto damage : testsupport::allDamages()) {
    SCOPED_TRACE(testsupport::damageName(damage));
    // Copies set aside by the previous damage are removed, so the count of exactly one below
    // belongs to this pass.
    for (const auto& copy : platform::damagedCopies(JQAccount::accountsFile())) fs::remove_all(copy);
    ASSERT_TRUE(JQAccount::saveAccounts(remembered));
    testsupport::damageFile(JQAccount::accountsFile(), damage);
    stores.takeNotices();
    // Mends pile up over the passes, unlike notices, so they are compared with the count taken
    // here.
    const size_t mends = stores.mends().size();

    const auto kept = JQAccount::accounts();
    ASSERT_TRUE(kept.has_value());
    for (const auto& a : *kept) {
      // A kept account must equal a remembered one in all four fields; an account read back with
      // one wrong value counts as a failure, not as a partial success.
      const auto same = std::find_if(remembered.begin(), remembered.end(), [&](const auto& r) {
        return r->userID() == a->userID() && r->login() == a->login() && r->autoLogin() == a->autoLogin() &&
               r->themeName() == a->themeName();
      });
      EXPECT_NE(same, remembered.end()) << a->login();
    }
    // Only these two damages leave some accounts readable. They must keep at least one of the four
    // and lose at least one; the other damages end in an empty list and a reset notice.
    const bool partly = damage == Damage::kHalf || damage == Damage::kRandomMiddle;
    if (partly) {
      EXPECT_GE(kept->size(), 1u);
      EXPECT_LT(kept->size(), remembered.size());
    } else {
      EXPECT_TRUE(kept->empty());
    }
    using What = StoreNotice::What;
    EXPECT_EQ(stores.takeNotices(),
              (std::vector<StoreNotice>{{DataStore::kAccounts, partly ? What::kPartlyKept : What::kReset}}));
    EXPECT_EQ(stores.mends().size(), mends + 1);
    EXPECT_EQ(platform::damagedCopies(JQAccount::accountsFile()).size(), 1u);

    // The next start reads what was kept, and mends nothing.
    const auto again = JQAccount::accounts();
    // When nothing was kept, the second read may give an empty list or none; value_or counts both
    // as zero.
    EXPECT_EQ(again.value_or(JQAccount::Accounts{}).size(), kept->size());
    EXPECT_TRUE(stores.takeNotices().empty());
    EXPECT_EQ(stores.mends().size(), mends + 1);
  }
}

// A list that cannot be written (a full disk) stays the list, and the file
// keeps what it held; the first failure is told, the ones after it are not.
TEST_F(JQAccountTest, AnUnwrittenListIsKeptInMemoryAndToldOnce) {
  auto& stores = folderStores();
  ASSERT_TRUE(JQAccount::saveAccounts({account("alice", 880001, true, "")}));
  const auto before = testsupport::fileBytes(JQAccount::accountsFile());
  stores.takeNotices();
  // Only the accounts file is refused, with the error of a full disk, which is what selects
  // kNotSavedFull over the plain kNotSaved seen further down.
  disk_->refuse(JQAccount::accountsFile(), ENOSPC);
  EXPECT_FALSE(JQAccount::saveAccounts({account("bob", 880002, true, ""), account("alice", 880001, true, "")}));
  EXPECT_FALSE(JQAccount::saveAccounts({account("bob", 880002, false, ""), account("alice", 880001, true, "")}));
  EXPECT_EQ(stores.takeNotices(), (std::vector<StoreNotice>{{DataStore::kAccounts, StoreNotice::What::kNotSavedFull}}));
  EXPECT_TRUE(stores.writeFailing(DataStore::kAccounts));
  // The list comes from memory: it is the one from the second refused save, where bob's automatic
  // login is off, while the file still holds alice alone.
  const auto held = JQAccount::accounts();
  ASSERT_TRUE(held && held->size() == 2u);
  EXPECT_EQ((*held)[0]->login(), "bob");
  EXPECT_FALSE((*held)[0]->autoLogin());
  EXPECT_EQ(testsupport::fileBytes(JQAccount::accountsFile()), before);

  // Space again: the next save writes, and a later failure is told again.
  disk_->accept();
  EXPECT_TRUE(JQAccount::saveAccounts(*held));
  EXPECT_FALSE(stores.writeFailing(DataStore::kAccounts));
  // Reads the file directly, because accounts() could answer from the list held in memory and hide
  // a save that wrote nothing.
  EXPECT_EQ(platform::KeyedArchive::unarchiveObjectsWithFile<JQAccount>(JQAccount::accountsFile())->size(), 2u);
  // The successful save in between ended the first run of failures, so this failure is reported
  // afresh.
  disk_->refuseAll(EIO);
  EXPECT_FALSE(JQAccount::saveAccounts({}));
  disk_->accept();
  EXPECT_EQ(stores.takeNotices(), (std::vector<StoreNotice>{{DataStore::kAccounts, StoreNotice::What::kNotSaved}}));
}

TEST_F(JQAccountTest, EqualityIsByUserID) {
  // Login, automatic login and theme all differ or agree without effect; the user ID alone
  // decides.
  EXPECT_TRUE(account("a", 7, true, "")->isEqual(*account("b", 7, false, "x")));
  EXPECT_FALSE(account("a", 7, true, "")->isEqual(*account("a", 8, true, "")));
}

TEST_F(JQAccountTest, MissingAutoLoginDecodesAsNo) {
  // A new account starts with automatic login on, yet an archive without that key must switch it
  // off, so decoding may not simply leave the default standing.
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

TEST_F(JQAccountTest, FolderIsMadeOnceAndCleaned) {
  JQAccount zero;
  const auto folder = zero.docPath();
  EXPECT_EQ(folder, std::filesystem::path(NSPathEx::docPath()) / "0");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  // The folder was settled as "0" by the first docPath() call; setting the ID afterwards does not
  // move it. The ID therefore has to be set before the path is first asked for.
  zero.setUserID(12);
  EXPECT_EQ(zero.docPath(), folder);  // fixed on first use

  JQAccount never;
  never.setUserID(99);
  never.cleanData();  // nothing to remove, nothing reported
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(NSPathEx::docPath()) / "99"));

  JQAccount used;
  used.setUserID(13);
  // Asking for docPath() also creates the folder, so the write has a directory to land in.
  ASSERT_TRUE(platform::writeFileAtomically(used.docPath() / "userLayouts.plist", std::string_view("x")));
  used.cleanData();
  EXPECT_FALSE(std::filesystem::exists(used.docPath() / "userLayouts.plist"));
}

TEST_F(JQAccountTest, CurrentAccount) {
  EXPECT_EQ(JQAccount::currentAccount(), nullptr);
  auto a = account("d", 3, true, "");
  JQAccount::setCurrentAccount(a);
  EXPECT_EQ(JQAccount::currentAccount(), a);
  // The current account is process-wide state and would otherwise outlive this case.
  JQAccount::setCurrentAccount(nullptr);
}

}  // namespace
