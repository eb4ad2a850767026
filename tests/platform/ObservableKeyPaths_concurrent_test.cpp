// Paths across objects registered and removed on other threads while the
// changing thread replaces the links under them.

#include "platform/Observable.h"

#include "tests/platform/ObservableTestNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ObservedChange;
using platform::ObservingOptions;
using testnode::HookLog;
using testnode::Node;

using Links = std::set<std::string, std::less<>>;

TEST(ObservableKeyPathsConcurrent, RegistrationFromOtherThreadsWhileLinksChange) {
  auto log = std::make_shared<HookLog>();
  Node app("app", {"user"}, log);
  std::atomic<int> finished{0};
  std::atomic<int> calls{0};

  std::vector<std::thread> registrars;
  for (int t = 0; t < 3; ++t) {
    registrars.emplace_back([&] {
      for (int i = 0; i < 300; ++i) {
        auto token = app.observe("user.account.cash",
                                 ObservingOptions::New | ObservingOptions::Old | ObservingOptions::Initial,
                                 [&](const ObservedChange& c) {
                                   EXPECT_EQ(c.keyPath, "user.account.cash");
                                   if (c.newValue) {
                                     EXPECT_TRUE(c.newValue->isNull() || c.newValue->asInt64());
                                   }
                                   ++calls;
                                 });
        int local = 0;
        app.addObserver(&local, "user.account.cash", ObservingOptions::None, [](const ObservedChange&) {});
        EXPECT_TRUE(app.removeObserver(&local, "user.account.cash"));
      }
      ++finished;
    });
  }

  // The changing thread: new users and accounts, some kept and some dropped
  // at once (destroyed while observed), until every registrar is through.
  std::vector<std::shared_ptr<Node>> kept;
  std::vector<std::weak_ptr<Node>> users;
  std::vector<std::weak_ptr<Node>> accounts;
  for (int round = 0; finished.load() < 3; ++round) {
    const std::string n = std::to_string(round);
    auto acct = std::make_shared<Node>("acct" + n, Links{}, log);
    auto user = std::make_shared<Node>("user" + n, Links{"account"}, log);
    user->setObject("account", acct);
    app.setObject("user", round % 5 == 4 ? nullptr : user);
    acct->setInt("cash", round);
    auto second = std::make_shared<Node>("acct" + n + "b", Links{}, log);
    user->setObject("account", second);
    second->setInt("cash", -round);
    users.push_back(user);
    accounts.push_back(acct);
    accounts.push_back(second);
    if (round % 2 == 0) {
      kept.push_back(user);
      kept.push_back(acct);
    }
  }
  for (auto& r : registrars) r.join();

  EXPECT_GT(calls.load(), 0);
  EXPECT_EQ(app.observationCount("user.account.cash"), 0u);
  EXPECT_EQ(app.observationCount("user"), 0u);
  for (const auto& weak : users) {
    if (auto user = weak.lock()) {
      EXPECT_EQ(user->observationCount("account"), 0u) << user->name();
    }
  }
  for (const auto& weak : accounts) {
    if (auto acct = weak.lock()) {
      EXPECT_EQ(acct->observationCount("cash"), 0u) << acct->name();
      // Every start of its observation has its stop.
      EXPECT_EQ(log->count(acct->name() + " +path cash"), log->count(acct->name() + " -path cash")) << acct->name();
    }
  }
}

}  // namespace

// A root that ends while a path is observed through it: its paths leave the
// objects they pass through without taking the root's registry after a
// path's own lock, the reverse of the order a registration takes them in
// (ThreadSanitizer reports the inversion as a potential deadlock).
TEST(ObservableKeyPathsConcurrent, ARootEndingWithAPathObservedThroughItKeepsTheLockOrder) {
  auto log = std::make_shared<HookLog>();
  auto account = std::make_shared<Node>("acct", Links{}, log);
  auto user = std::make_shared<Node>("user", Links{"account"}, log);
  user->setObject("account", account);
  int calls = 0;
  {
    auto app = std::make_unique<Node>("app", Links{"user"}, log);
    app->setObject("user", user);
    int observer = 0;
    app->addObserver(&observer, "user.account.cash", ObservingOptions::New, [&](const ObservedChange&) { ++calls; });
    account->setInt("cash", 1);
    EXPECT_EQ(calls, 1);
    EXPECT_GT(account->observationCount("cash"), 0u);
    app.reset();  // the observer is never removed: the path ends with its root
  }
  EXPECT_EQ(account->observationCount("cash"), 0u) << "the path stays registered on the objects it passed";
  EXPECT_EQ(user->observationCount("account.cash"), 0u);
  account->setInt("cash", 2);
  EXPECT_EQ(calls, 1) << "the observer of an ended root is called";
}
