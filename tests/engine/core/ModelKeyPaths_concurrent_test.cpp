// Paths through the data singleton's user registered from other threads while
// the main thread logs users in and out under them.

#include "engine/core/JQAppData.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The fixture adds nothing; it gives these tests a name and the per-case data of DataCase.
class ModelKeyPathsConcurrent : public testengine::DataCase {};

struct ModelKeyPathsConcurrentEnvironment : ::testing::Environment {
  // Keeps the queue it replaces, so that TearDown can give it back to the tests of other files.
  void SetUp() override { previous = platform::setMainQueue(platform::PumpedMainQueue::create()); }
  void TearDown() override { platform::setMainQueue(previous); }
  std::shared_ptr<platform::MainQueue> previous;
};
[[maybe_unused]] auto* const gModelKeyPathsConcurrentEnv = testsupport::addFileEnvironment(__FILE__, new ModelKeyPathsConcurrentEnvironment);

TEST_F(ModelKeyPathsConcurrent, UserPathsRegisteredElsewhereWhileUsersChange) {
  JQAppData* data = JQAppData::shareInstance();
  std::atomic<int> finished{0};
  std::atomic<int> calls{0};
  std::vector<std::thread> registrars;
  for (int t = 0; t < 3; ++t) {
    // t is copied because the loop changes it while the threads run; the rest is shared by
    // reference and outlives them through the join below.
    registrars.emplace_back([&, t] {
      // One thread watches a two step path, the other two a path that goes on through the
      // sub-account.
      const char* path = t == 0 ? "user.nickName" : "user.hkAccount.cash";
      for (int i = 0; i < 200; ++i) {
        // No values asked for: those are read on the registering thread.
        auto token = data->observe(path, platform::ObservingOptions::Initial,
                                   [&](const platform::ObservedChange&) { ++calls; });
      }
      ++finished;
    });
  }
  // Holds on to some of the users, so that their observation counts can still be read at the end.
  std::vector<std::shared_ptr<JQUserData>> kept;
  // Runs for as long as any registrar is busy, so users keep changing under the registrations.
  for (int round = 0; finished.load() < 3; ++round) {
    auto user = std::make_shared<JQUserData>();
    // Rounds 3, 7, 11 and so on log out instead. The user made in such a round is still changed
    // below, but no path leads to it.
    data->setUser(round % 4 == 3 ? nullptr : user);
    user->hkAccount()->setCash(round);
    user->setNickName(round % 2 ? "a" : "b");
    // Keeps the users of rounds 0, 8, 16 and so on, which are never logout rounds.
    if (round % 8 == 0) kept.push_back(user);
  }
  // The joins come first: after them no token is left and the callbacks can no longer touch the
  // counters.
  for (auto& r : registrars) r.join();
  data->setUser(nullptr);

  // Three threads times 200 registrations give 600 initial calls. Changes seen while a token was
  // alive come on top, hence "at least".
  EXPECT_GE(calls.load(), 600);
  EXPECT_EQ(data->observationCount("user"), 0u);
  // A count above 0 would mean that a path changed users without letting go of the old one.
  for (const auto& user : kept) {
    EXPECT_EQ(user->observationCount("hkAccount"), 0u);
    EXPECT_EQ(user->observationCount("nickName"), 0u);
    EXPECT_EQ(user->hkAccount()->observationCount("cash"), 0u);
  }
}

}  // namespace
