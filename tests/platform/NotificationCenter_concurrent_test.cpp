#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using platform::Notification;
using platform::NotificationCenter;
using platform::ObserverToken;

constexpr int kThreads = 4;
constexpr int kRounds = 300;

TEST(NotificationCenterConcurrent, PostAddAndRemoveFromSeveralThreads) {
  NotificationCenter center;
  std::array<int, kThreads> senders{};

  // One long-lived observer per sender: it must see exactly its sender's posts.
  std::array<std::atomic<int>, kThreads> filtered{};
  std::vector<ObserverToken> filteredTokens;
  for (int i = 0; i < kThreads; ++i) {
    filteredTokens.push_back(
        center.addObserver("tick", &senders[i], [&filtered, i](const Notification&) { ++filtered[i]; }));
  }
  std::atomic<int> anySender{0};
  auto anyToken = center.addObserver("tick", nullptr, [&](const Notification& n) {
    EXPECT_EQ(*n.userInfo.getString("from"), "thread");
    ++anySender;
  });

  // Tokens handed between threads, so observers are also removed by a thread
  // other than the one that added them.
  std::mutex poolMutex;
  std::vector<ObserverToken> pool;

  std::atomic<int> callsAfterRemoval{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      const auto self = std::this_thread::get_id();
      for (int round = 0; round < kRounds; ++round) {
        auto removed = std::make_shared<std::atomic<bool>>(false);
        auto temporary = center.addObserver("tick", nullptr, [removed, self](const Notification&) {
          // After its removal returned, this thread never calls it again;
          // other threads may still be inside a call that began before.
          if (removed->load() && std::this_thread::get_id() == self) throw std::logic_error("called after removal");
        });
        center.post("tick", &senders[i], {{"from", "thread"}});
        temporary.reset();
        removed->store(true);
        try {
          center.post("tick", &senders[i], {{"from", "thread"}});
        } catch (const std::logic_error&) {
          ++callsAfterRemoval;
        }

        ObserverToken handed = center.addObserver("tick", &senders[(i + 1) % kThreads], [](const Notification&) {});
        ObserverToken taken;
        {
          std::lock_guard lock(poolMutex);
          pool.push_back(std::move(handed));
          if (pool.size() > 2) {
            taken = std::move(pool.front());
            pool.erase(pool.begin());
          }
        }
        taken.reset();
      }
    });
  }
  for (auto& t : threads) t.join();
  pool.clear();

  EXPECT_EQ(callsAfterRemoval.load(), 0);
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(filtered[i].load(), 2 * kRounds) << "sender " << i;
  EXPECT_EQ(anySender.load(), 2 * kRounds * kThreads);

  // Everything added by the threads is gone: only the long-lived observers remain.
  anyToken.reset();
  filteredTokens.clear();
  int leftovers = 0;
  auto probe = center.addObserver("tick", nullptr, [&](const Notification&) { ++leftovers; });
  center.post("tick", &senders[0], {{"from", "thread"}});
  EXPECT_EQ(leftovers, 1);
  EXPECT_EQ(filtered[0].load(), 2 * kRounds);
}

}  // namespace
