#include "engine/core/JQTradePasswordGate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/NotificationCenter.h"
#include "tests/support/RecordingPasswordGate.h"

namespace {

using testsupport::RecordingPasswordGate;

void respond(int code) {
  platform::NotificationCenter::defaultCenter().post(kJQNotifyOrderPasswordResponse, nullptr,
                                                     platform::Dictionary{{kJQResponseResultCode, code}});
}

class TradePasswordGateTest : public ::testing::Test {
 protected:
  std::shared_ptr<JQUserData> user_ = std::make_shared<JQUserData>();
  RecordingPasswordGate gate_{[this] { return user_; }};
};

TEST_F(TradePasswordGateTest, TradePasswordGate) {
  auto& asks = gate_.asks;
  int simulated = 0;
  gate_.checkOrderPasswordSubAccount(user_->hkSimulationAccount(), [&] { ++simulated; });
  EXPECT_EQ(simulated, 1);
  EXPECT_TRUE(asks.empty());

  // A second send while the prompt is up waits behind the first: one
  // accepted password sends both, in the order they were asked for.
  std::vector<std::string> ran;
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ran.push_back("first"); });
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ran.push_back("second"); });
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(asks[0].account, user_->hkAccount());
  EXPECT_EQ(gate_.keptOrderActionCount(), 2u);

  respond(3);  // a wrong password keeps them
  EXPECT_TRUE(ran.empty());
  respond(0);
  respond(0);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(gate_.keptOrderActionCount(), 0u);

  gate_.checkOrderPasswordSubAccount(nullptr, [] {});
  ASSERT_EQ(asks.size(), 3u);
  EXPECT_FALSE(asks[2].account);
  EXPECT_TRUE(asks[2].keptActionID);
  gate_.dropKeptOrderAction();

  user_->setOrderPassword(JQUserData::PasswordDigest{0x12, 0x34});
  int known = 0;
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ++known; });
  EXPECT_EQ(known, 1);
  EXPECT_EQ(asks.size(), 3u);
}

TEST_F(TradePasswordGateTest, ADroppedActionNeverRunsOnALaterAcceptedPassword) {
  int cancelled = 0;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> heldByAction = held;
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&cancelled, held] { ++cancelled; });
  held.reset();
  ASSERT_FALSE(heldByAction.expired()) << "kept while the prompt is up";

  // The prompt's cancel button, then a password given on a later prompt.
  gate_.dropKeptOrderAction();
  EXPECT_TRUE(heldByAction.expired()) << "the dropped action is released";
  respond(0);
  EXPECT_EQ(cancelled, 0);

  // The gate keeps working: a new action is kept and runs once accepted.
  int next = 0;
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ++next; });
  respond(0);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(cancelled, 0);
  gate_.dropKeptOrderAction();  // nothing kept: nothing happens
  respond(0);
  EXPECT_EQ(next, 1);
}

TEST_F(TradePasswordGateTest, ACancelledPromptDropsOnlyItsOwnAction) {
  std::vector<int> ran;
  for (int i = 1; i <= 3; ++i) gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&ran, i] { ran.push_back(i); });
  ASSERT_EQ(gate_.asks.size(), 3u);
  std::vector<uint64_t> ids;
  for (const auto& ask : gate_.asks) ids.push_back(ask.keptActionID.value_or(0));
  EXPECT_NE(ids[0], ids[1]);
  // The second prompt is cancelled; the others are answered with the password.
  gate_.dropKeptOrderAction(ids[1]);
  gate_.dropKeptOrderAction(ids[1]);  // twice changes nothing
  EXPECT_EQ(gate_.keptOrderActionCount(), 2u);
  respond(0);
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

// An action kept while one user was logged in never runs for the next one,
// whose password is accepted after a logout and a login: it was that user's
// order, on that user's account.
TEST_F(TradePasswordGateTest, AnActionKeptForOneLoginNeverRunsForTheNext) {
  std::vector<std::string> ran;
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ran.push_back("first login"); });
  auto firstLogin = user_;
  user_ = std::make_shared<JQUserData>();  // logged out, and in again
  respond(0);
  EXPECT_TRUE(ran.empty()) << "the next login's password sends nothing of the first";
  EXPECT_EQ(gate_.keptOrderActionCount(), 0u);

  user_ = firstLogin;
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ran.push_back("kept again"); });
  user_ = std::make_shared<JQUserData>();
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ran.push_back("next login"); });
  EXPECT_EQ(gate_.keptOrderActionCount(), 1u) << "a new ask drops what an earlier login kept";
  respond(0);
  EXPECT_EQ(ran, std::vector<std::string>{"next login"});
}

// The trade session's answer to a lock (the password forgotten after an
// hour away) carries code 0 too, but it accepts nothing: an action waiting
// at the prompt stays there, and the next accepted password runs it once.
TEST_F(TradePasswordGateTest, TheAnswerToALockReleasesNothingWaiting) {
  std::vector<std::string> ran;
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ran.push_back("send"); });
  gate_.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ran.push_back("cancel"); });
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(kJQNotifyOrderPasswordResponse, nullptr,
              platform::Dictionary{{kJQResponseResultCode, 0}, {kJQOrderPasswordLockAnswer, true}});
  EXPECT_TRUE(ran.empty()) << "the lock's answer ran a waiting action";
  EXPECT_EQ(gate_.keptOrderActionCount(), 2u) << "the lock's answer dropped a waiting action";
  // An answer that names the flag but is no lock is an acceptance.
  center.post(kJQNotifyOrderPasswordResponse, nullptr,
              platform::Dictionary{{kJQResponseResultCode, 0}, {kJQOrderPasswordLockAnswer, false}});
  EXPECT_EQ(ran, (std::vector<std::string>{"send", "cancel"}));
  respond(0);
  EXPECT_EQ(ran.size(), 2u) << "each action runs once";
}

// Without a logged-in user an action neither runs nor waits: no password
// could ever let it go.
// A gate handed no source of users has nobody either.
TEST_F(TradePasswordGateTest, NoUserRunsNothingAndKeepsNothing) {
  const std::pair<const char*, JQTradePasswordGate::UserSource> sources[] = {
      {"a source giving nobody", [] { return std::shared_ptr<JQUserData>(); }},
      {"no source", {}},
  };
  for (const auto& [what, source] : sources) {
    RecordingPasswordGate nobody{source};
    int ran = 0;
    nobody.checkOrderPasswordSubAccount(user_->hkSimulationAccount(), [&] { ++ran; });
    nobody.checkOrderPasswordSubAccount(user_->hkAccount(), [&] { ++ran; });
    respond(0);
    EXPECT_EQ(ran, 0) << what;
    EXPECT_TRUE(nobody.asks.empty()) << what;
    EXPECT_EQ(nobody.keptOrderActionCount(), 0u) << what;
  }
}

}  // namespace
