#include "platform/Observable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::ObservedChange;
using platform::ObservingOptions;

// Hooks are serialised per object, so this state needs no lock of its own; a
// first/last hook out of order would show as a double start or stop.
class Stock : public platform::Observable {
 public:
  void setPrice(std::uint32_t v) { setValue(price_, v, "price"); }

  int pathStarts = 0;
  int pathStops = 0;
  bool observed = false;
  bool outOfOrder = false;

 protected:
  void firstObserverAddedForKeyPath(const std::string&) override {
    if (observed) outOfOrder = true;
    observed = true;
    ++pathStarts;
  }
  void lastObserverRemovedForKeyPath(const std::string&) override {
    if (!observed) outOfOrder = true;
    observed = false;
    ++pathStops;
  }

 private:
  std::uint32_t price_ = 0;
};

TEST(ObservableConcurrent, RegistrationsFromOtherThreadsWhileValuesChange) {
  Stock stock;
  std::atomic<int> finished{0};

  std::vector<std::thread> registrars;
  for (int t = 0; t < 3; ++t) {
    registrars.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        auto token = stock.observe("price", ObservingOptions::New, [](const ObservedChange& c) {
          EXPECT_TRUE(c.newValue && c.newValue->asInt64());
        });
        int local = 0;
        stock.addObserver(&local, "price", ObservingOptions::None, [](const ObservedChange&) {});
        EXPECT_TRUE(stock.removeObserver(&local, "price"));
      }
      ++finished;
    });
  }
  // The changing thread keeps delivering until every registrar is through.
  std::uint32_t price = 0;
  while (finished.load() < 3) stock.setPrice(++price);
  for (auto& r : registrars) r.join();

  EXPECT_FALSE(stock.outOfOrder);
  EXPECT_EQ(stock.pathStarts, stock.pathStops);
  EXPECT_GE(stock.pathStarts, 1);
  EXPECT_EQ(stock.observationCount("price"), 0u);
  EXPECT_FALSE(stock.observed);
}

}  // namespace
