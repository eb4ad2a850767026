#include "engine/trade/IDIndex.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <random>
#include <string>
#include <string_view>

namespace {

struct IndexedItem {
  std::string id;
};

const std::string& indexedItemID(const IndexedItem& item) { return item.id; }

// Every ID lands in one of three slots at the very end of the table, so runs
// are long, wrap round to the front and interleave IDs of different homes.
uint64_t crowdedHash(std::string_view id) { return ~uint64_t{0} - id.size() % 3; }

struct IDIndexCase {
  const char* name;
  IDIndex<IndexedItem>::HashOf hash;
};

class IDIndexTest : public ::testing::TestWithParam<IDIndexCase> {};

// Long random runs of adds, replacements and removals against a map: after
// every step each ID the map holds is found as its latest item, and every
// other ID is absent.
TEST_P(IDIndexTest, FindsWhatAMapWouldThroughAddsReplacementsAndRemovals) {
  IDIndex<IndexedItem> index(&indexedItemID, GetParam().hash);
  std::map<std::string, IndexedItem*> expected;
  std::deque<IndexedItem> items;  // every item stays alive to the end
  std::mt19937 random(7);
  const int ids = 90;
  for (int step = 0; step < 3000; ++step) {
    // Few IDs early make removals and re-adds common; more later grow the table.
    const int range = step < 1500 ? 24 : ids;
    const auto number = random() % range;
    const auto pad = random() % 4;
    const std::string id = std::to_string(number) + std::string(pad, 'x');
    if (random() % 3 == 0) {
      index.erase(id);
      expected.erase(id);
    } else {
      items.push_back({id});
      const bool added = index.assign(&items.back());
      EXPECT_EQ(added, !expected.contains(id)) << "step " << step << " id " << id;
      expected[id] = &items.back();
    }
    ASSERT_EQ(index.size(), expected.size()) << "step " << step;
    for (int k = 0; k < ids; ++k) {
      for (int pad = 0; pad < 4; ++pad) {
        const std::string probe = std::to_string(k) + std::string(pad, 'x');
        const auto it = expected.find(probe);
        ASSERT_EQ(index.find(probe), it == expected.end() ? nullptr : it->second)
            << "step " << step << " probe " << probe;
      }
    }
  }
}

TEST_P(IDIndexTest, ClearAndReserveKeepNothingAndLoseNothing) {
  IDIndex<IndexedItem> index(&indexedItemID, GetParam().hash);
  std::deque<IndexedItem> items;
  for (int k = 0; k < 40; ++k) {
    items.push_back({std::to_string(k)});
    ASSERT_TRUE(index.assign(&items.back()));
  }
  index.reserve(1000);  // a rehash that must keep every item
  for (const auto& item : items) EXPECT_EQ(index.find(item.id), &item);
  index.clear();
  EXPECT_EQ(index.size(), 0u);
  EXPECT_EQ(index.find("3"), nullptr);
  index.erase("3");  // nothing there: nothing happens
  EXPECT_EQ(index.size(), 0u);
  items.push_back({"3"});
  EXPECT_TRUE(index.assign(&items.back()));
  EXPECT_EQ(index.find("3"), &items.back());
}

INSTANTIATE_TEST_SUITE_P(Hashes, IDIndexTest,
                         ::testing::Values(IDIndexCase{"Spread",
                                                       [](std::string_view id) -> uint64_t {
                                                         return std::hash<std::string_view>{}(id);
                                                       }},
                                           IDIndexCase{"Crowded", &crowdedHash}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
