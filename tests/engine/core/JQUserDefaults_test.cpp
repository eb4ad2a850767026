/*
 * Checks settings that are stored per user under keys of the form "userID.number". The tests log
 * users in and out on the case's application data, ask userIDOf for the current ID, and pass that
 * ID to the typed getters and setters. Most of them use a store in a fresh folder, so nothing
 * leaks in from the standard defaults.
 */
#include "engine/core/JQUserDefaults.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include <limits>

#include "tests/support/TestHome.h"

namespace {

// The user a setting belongs to is the one the caller's application data
// holds as logged in.
class JQUserDefaultsTest : public testengine::DataCase {
 protected:
  // The new user has only an ID and no login, which is enough because the keys are built from the
  // ID.
  void logIn(uint64_t userID) {
    auto user = std::make_shared<JQUserData>();
    user->setUserID(userID);
    caseData().setUser(std::move(user));
  }
  void logOut() { caseData().setUser(nullptr); }
  // Asks anew on each call, so the same expression gives another ID after logIn or logOut.
  uint64_t me() const { return JQUserDefaults::userIDOf(&caseData()); }

  platform::UserDefaults defaults{testsupport::freshFolder("defaults") / "defaults.cbor"};
};

TEST_F(JQUserDefaultsTest, KeyIsUserIDAndNumber) {
  EXPECT_EQ(me(), 0u);
  // No application data counts as nobody logged in, and gives 0 as well.
  EXPECT_EQ(JQUserDefaults::userIDOf(nullptr), 0u);
  EXPECT_EQ(JQUserDefaults::userKey(me(), 2002), "0.2002");
  // The largest 64 bit ID has to be written unsigned; a signed conversion would give "-1.65535".
  logIn(std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(JQUserDefaults::userKey(me(), 65535), "18446744073709551615.65535");
  EXPECT_EQ(JQUserDefaults::userKey(7, 2002), "7.2002");
  logOut();
  EXPECT_EQ(JQUserDefaults::userKey(me(), 0), "0.0");
}

TEST_F(JQUserDefaultsTest, NoUserStoresUnderZero) {
  JQUserDefaults::setBoolForUserKey(true, me(), 2002, defaults);
  EXPECT_EQ(defaults.objectForKey("0.2002"), nlohmann::json(true));
  EXPECT_TRUE(JQUserDefaults::boolForUserKey(me(), 2002, defaults));
}

TEST_F(JQUserDefaultsTest, SettingsAreSeparatePerUser) {
  logIn(7);
  JQUserDefaults::setIntegerForUserKey(30, me(), 2122, defaults);
  JQUserDefaults::setObjectForUserKey("00700", me(), 40001, defaults);
  JQUserDefaults::setBoolForUserKey(true, me(), 2121, defaults);
  EXPECT_EQ(defaults.objectForKey("7.2122"), nlohmann::json(30));
  EXPECT_EQ(JQUserDefaults::objectForUserKey(me(), 40001, defaults), nlohmann::json("00700"));

  // User 8 has stored nothing yet, so the reads give 0, false and no value although user 7 has set
  // all three numbers.
  logIn(8);
  EXPECT_EQ(JQUserDefaults::integerForUserKey(me(), 2122, defaults), 0);
  EXPECT_FALSE(JQUserDefaults::boolForUserKey(me(), 2121, defaults));
  EXPECT_FALSE(JQUserDefaults::objectForUserKey(me(), 40001, defaults).has_value());
  JQUserDefaults::setIntegerForUserKey(-4, me(), 2122, defaults);

  // Logged out means ID 0, which has settings of its own and sees neither 30 nor -4.
  logOut();
  EXPECT_EQ(JQUserDefaults::integerForUserKey(me(), 2122, defaults), 0);

  logIn(7);  // the first user's values come back
  EXPECT_EQ(JQUserDefaults::integerForUserKey(me(), 2122, defaults), 30);
  EXPECT_TRUE(JQUserDefaults::boolForUserKey(me(), 2121, defaults));
  logIn(8);
  EXPECT_EQ(JQUserDefaults::integerForUserKey(me(), 2122, defaults), -4);
}

TEST_F(JQUserDefaultsTest, TypedReadsOfOtherValues) {
  // A value of another kind is no error for the typed reads: an array reads as false and as 0.
  JQUserDefaults::setObjectForUserKey(nlohmann::json::array({1, 2}), me(), 1, defaults);
  EXPECT_FALSE(JQUserDefaults::boolForUserKey(me(), 1, defaults));
  EXPECT_EQ(JQUserDefaults::integerForUserKey(me(), 1, defaults), 0);
  // Numbers and booleans read as each other: 1 is true here, and true is 1 below.
  JQUserDefaults::setIntegerForUserKey(1, me(), 2, defaults);
  EXPECT_TRUE(JQUserDefaults::boolForUserKey(me(), 2, defaults));
  JQUserDefaults::setBoolForUserKey(true, me(), 3, defaults);
  EXPECT_EQ(JQUserDefaults::integerForUserKey(me(), 3, defaults), 1);
}

TEST_F(JQUserDefaultsTest, StandardDefaultsAreTheDefault) {
  logIn(99);
  // Without a store argument both the setter and the getter go to the standard defaults.
  JQUserDefaults::setIntegerForUserKey(5, me(), 2171);
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey("99.2171"), 5);
  EXPECT_EQ(JQUserDefaults::integerForUserKey(me(), 2171), 5);
}

}  // namespace
