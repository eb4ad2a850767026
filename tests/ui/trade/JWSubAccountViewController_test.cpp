/*
 * Checks which account a screen built on JWSubAccountViewController starts with and when that
 * account changes. A screen made through initWithCoder() takes the logged-in user's Hong Kong
 * account while it is being constructed, so the user must be set before the screen is made. Later
 * changes come only through setSubAccount(). The user lives in the shared JQAppData, which the
 * fixture clears after each test.
 */
#include "ui/trade/JWSubAccountViewController.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/uikit/ScreenRegistry.h"

namespace {

// A US screen: made like every other, then moves to the US account itself.
class UsScreen : public JWSubAccountViewController {
 public:
  // The base constructor has run by now, so subAccount() already holds what the storyboard start
  // gave it. It is recorded before the switch overwrites it.
  explicit UsScreen(FromStoryboard tag) : JWSubAccountViewController(tag) {
    seenAtStart = subAccount();
    if (auto user = JQAppData::shareInstance()->user()) setSubAccount(user->usAccount());
  }
  std::shared_ptr<JQSubAccount> seenAtStart;
};

class SubAccountScreenTest : public uitest::EngineUiTest {
 protected:
  // The user is shared by the whole process and would otherwise still be logged in when the next
  // test starts.
  void TearDown() override {
    JQAppData::shareInstance()->setUser(nullptr);
    EngineUiTest::TearDown();
  }
  std::shared_ptr<JQUserData> logIn() {
    auto user = std::make_shared<JQUserData>();
    JQAppData::shareInstance()->setUser(user);
    return user;
  }
};

TEST_F(SubAccountScreenTest, StoryboardScreenStartsOnTheUsersHongKongAccount) {
  auto user = logIn();
  uikit::ScreenRegistry::registerScreen("JWSubAccountViewController",
                                        [] { return JWSubAccountViewController::initWithCoder(); });
  auto made = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWSubAccountViewController");
  auto* screen = dynamic_cast<JWSubAccountViewController*>(made.get());
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(user->hkAccount(), nullptr);
  EXPECT_EQ(screen->subAccount(), user->hkAccount());
  EXPECT_NE(screen->subAccount(), user->hkSimulationAccount());

  // A US screen starts on the Hong Kong account too, then switches.
  auto us = JWSubAccountViewController::initWithCoder<UsScreen>();
  EXPECT_EQ(us->seenAtStart, user->hkAccount());
  EXPECT_EQ(us->subAccount(), user->usAccount());
  EXPECT_FALSE(us->shouldAutorotate());
}

TEST_F(SubAccountScreenTest, EmptyWithoutAUserOrWhenMadeInCode) {
  EXPECT_EQ(JWSubAccountViewController::initWithCoder()->subAccount(), nullptr);
  EXPECT_EQ(JWSubAccountViewController::initWithCoder<UsScreen>()->subAccount(), nullptr);
  logIn();
  // A user is logged in here, so the account is missing because the plain constructor does not
  // look for one.
  EXPECT_EQ(std::make_shared<JWSubAccountViewController>()->subAccount(), nullptr);
}

TEST_F(SubAccountScreenTest, AccountIsTakenOnceAndSetOnlyByHand) {
  auto first = logIn();
  auto screen = JWSubAccountViewController::initWithCoder();
  // The second login replaces the shared user, yet the screen keeps the first user's account.
  auto second = logIn();
  EXPECT_EQ(screen->subAccount(), first->hkAccount());

  JQSubAccountBased& based = *screen;
  based.setSubAccount(second->usAccount());
  EXPECT_EQ(based.subAccount(), second->usAccount());
  based.setSubAccount(nullptr);
  EXPECT_EQ(screen->subAccount(), nullptr);
}

}  // namespace
