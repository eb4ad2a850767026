/*
 * Checks which observers a notification centre calls, in what order, and how long a registration
 * lasts. An observer is added for a name and an optional sender, and the returned token owns the
 * registration: resetting, overwriting or destroying it removes the observer. A post calls the
 * matching observers before it returns, so the cases compare plain counters and lists right after
 * it. Several cases change the registrations from inside a callback, where the rules for the
 * delivery in progress matter.
 */
#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::Dictionary;
using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverToken;

TEST(NotificationCenter, DeliversByNameAndSenderInRegistrationOrder) {
  NotificationCenter center;
  int senderA = 0;
  int senderB = 0;
  std::vector<std::string> calls;
  // The tokens are kept in named variables because a discarded one would remove its observer at
  // once.
  auto any = center.addObserver("update", nullptr, [&](const Notification&) { calls.push_back("any"); });
  auto onlyA = center.addObserver("update", &senderA, [&](const Notification&) { calls.push_back("A"); });
  auto onlyB = center.addObserver("update", &senderB, [&](const Notification&) { calls.push_back("B"); });
  auto other = center.addObserver("other", nullptr, [&](const Notification&) { calls.push_back("other"); });

  struct Case {
    const char* name;
    const void* sender;
    std::vector<std::string> expected;
  };
  // A null sender at registration accepts any sender, while a null sender in a post matches no
  // observer that asked for a particular one. So posting "update" from senderA reaches "any" and
  // "A", and posting it from nobody reaches "any" alone.
  const Case cases[] = {
      {"update", &senderA, {"any", "A"}},
      {"update", &senderB, {"any", "B"}},
      {"update", nullptr, {"any"}},
      {"other", &senderA, {"other"}},
      {"unobserved", nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.sender == &senderA ? " A" : c.sender == &senderB ? " B" : " nil"));
    calls.clear();
    center.post(c.name, c.sender);
    EXPECT_EQ(calls, c.expected);
  }
}

TEST(NotificationCenter, CarriesObjectAndUserInfo) {
  NotificationCenter center;
  int handler = 0;
  // Filled with a copy, so the notification can be examined after the post has ended.
  std::optional<Notification> seen;
  auto token = center.addObserver("kJQNotifyServerNotice", nullptr, [&](const Notification& n) { seen = n; });
  center.post("kJQNotifyServerNotice", &handler, Dictionary{{"title", "t"}, {"displayDuration", 5u}});
  ASSERT_TRUE(seen.has_value());
  EXPECT_EQ(seen->name, "kJQNotifyServerNotice");
  // The sender is compared by address; the int behind it is never read.
  EXPECT_EQ(seen->object, &handler);
  EXPECT_EQ(*seen->userInfo.getString("title"), "t");
  EXPECT_EQ(seen->userInfo.getUInt64("displayDuration"), 5u);
}

TEST(NotificationCenter, DroppingTheTokenRemovesTheObserver) {
  NotificationCenter center;
  int calls = 0;
  {
    auto token = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
    center.post("n");
    // The registration moves with the token, so it now ends with moved. The posts before and after
    // the move count 1 and 2, and the one after the scope adds nothing.
    ObserverToken moved = std::move(token);
    center.post("n");  // the moved-from token removed nothing
  }
  center.post("n");
  EXPECT_EQ(calls, 2);

  auto token = center.addObserver("n", nullptr, [&](const Notification&) { ++calls; });
  // Overwriting with an empty token is enough to remove the observer, so the count stays at 2.
  token = ObserverToken();  // assignment removes the old registration
  EXPECT_FALSE(token);
  center.post("n");
  EXPECT_EQ(calls, 2);
}

TEST(NotificationCenter, ObserverRemovesItselfAndAnotherDuringDelivery) {
  NotificationCenter center;
  std::vector<std::string> calls;
  // Declared ahead of the observers because the first callback resets two of these tokens by
  // reference.
  ObserverToken first;
  ObserverToken second;
  ObserverToken third;
  first = center.addObserver("n", nullptr, [&](const Notification&) {
    calls.push_back("first");
    // An observer may drop its own registration while it is running, and the rest of its callback
    // still runs.
    first.reset();  // itself
    third.reset();  // another, not yet called in this delivery
  });
  second = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("second"); });
  third = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back("third"); });

  center.post("n");
  // The third was registered when the post began but is removed before its turn, so it must be
  // skipped. The second still has its turn although the one before it has gone.
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  calls.clear();
  center.post("n");
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST(NotificationCenter, ObserverAddedDuringDeliveryWaitsForTheNextPost) {
  NotificationCenter center;
  int late = 0;
  ObserverToken lateToken;
  auto token = center.addObserver("n", nullptr, [&](const Notification&) {
    // The check keeps the second post from registering again, which would replace the late
    // observer just as it is due to be called.
    if (!lateToken) lateToken = center.addObserver("n", nullptr, [&](const Notification&) { ++late; });
  });
  center.post("n");
  // The new observer matches the name but joined while the delivery was running, so it is first
  // called by the next post.
  EXPECT_EQ(late, 0);
  center.post("n");
  EXPECT_EQ(late, 1);
}

TEST(NotificationCenter, NestedPostsAreDeliveredInline) {
  NotificationCenter center;
  std::vector<std::string> calls;
  auto outer = center.addObserver("outer", nullptr, [&](const Notification&) {
    calls.push_back("outer begin");
    // Runs the inner observer to its end before returning, so "inner" lands between the two outer
    // entries instead of after them.
    center.post("inner");
    calls.push_back("outer end");
  });
  auto inner = center.addObserver("inner", nullptr, [&](const Notification&) { calls.push_back("inner"); });
  center.post("outer");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer begin", "inner", "outer end"}));
}

TEST(NotificationCenter, TokenOutlivingItsCenterIsHarmless) {
  // Declared outside the scope so that it outlives the centre; resetting it then must not reach
  // into the destroyed object.
  ObserverToken token;
  {
    NotificationCenter center;
    token = center.addObserver("n", nullptr, [](const Notification&) {});
  }
  token.reset();
  EXPECT_FALSE(token);
}

TEST(NotificationCenter, DefaultCenterIsOneInstance) {
  EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
  int calls = 0;
  // This centre is shared by the whole process and outlives the case, so the name is one of the
  // test's own, and the token's end removes a callback that refers to a local counter.
  auto token = NotificationCenter::defaultCenter().addObserver("platform.test.default", nullptr,
                                                               [&](const Notification&) { ++calls; });
  NotificationCenter::defaultCenter().post("platform.test.default");
  EXPECT_EQ(calls, 1);
}

}  // namespace
