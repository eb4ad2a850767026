// The parts behind JQAppData, each on its own: the server clock against a
// hand-driven clock, the server tables from the files a connection stored,
// and a store opened without the data singleton.

#include <nlohmann/json.hpp>

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppStore.h"
#include "engine/core/JQServerClock.h"
#include "engine/core/JQServerTables.h"
#include "engine/core/JQStock.h"
#include "engine/core/NSPathEx.h"
#include "platform/Clock.h"
#include "platform/KeyedArchive.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

TEST(JQServerClockTest, FollowsTheLastServerValueWhateverItRepeats) {
  auto manual = std::make_shared<platform::ManualClock>();
  platform::ScopedClock installed(manual);
  JQServerClock clock;

  // Nothing to advance before a server reply.
  EXPECT_FALSE(clock.advance());
  EXPECT_FALSE(clock.serverTime().has_value());

  EXPECT_TRUE(clock.setServerTime(1000.0));
  manual->advance(platform::Seconds(5.0));
  EXPECT_TRUE(clock.advance());
  EXPECT_DOUBLE_EQ(*clock.serverTime(), 1005.0);

  // A late reply that repeats the time shown changes nothing now, but the
  // clock counts on from it.
  manual->advance(platform::Seconds(3.0));
  EXPECT_FALSE(clock.setServerTime(1005.0));
  EXPECT_DOUBLE_EQ(*clock.serverTime(), 1005.0);
  manual->advance(platform::Seconds(2.0));
  ASSERT_TRUE(clock.advance());
  EXPECT_DOUBLE_EQ(*clock.serverTime(), 1007.0);
  EXPECT_TRUE(clock.setServerTime(1000.0));  // a server may set it back
  manual->advance(platform::Seconds(1.0));
  ASSERT_TRUE(clock.advance());
  EXPECT_DOUBLE_EQ(*clock.serverTime(), 1001.0);

  // No value stops the clock.
  EXPECT_TRUE(clock.setServerTime(std::nullopt));
  manual->advance(platform::Seconds(3.0));
  EXPECT_FALSE(clock.advance());
  EXPECT_FALSE(clock.serverTime().has_value());
}

TEST(JQServerTablesTest, StoredTablesLoadAndOnesOfTheWrongKindStayEmpty) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(NSPathEx::docPath()) / "tables";
  fs::create_directories(folder);
  const nlohmann::json errors = {{"300", {{"zh", "余额不足"}, {"hk", "餘額不足"}}}, {"7", {{"zh", "只有简体"}}}};
  ASSERT_TRUE(platform::KeyedArchive::archiveRootValue(errors, folder / "errors.dat", *platform::Disk::system()));
  // An array where the spread tables are an object.
  ASSERT_TRUE(platform::KeyedArchive::archiveRootValue(nlohmann::json::array({1, 2}), folder / "spreads.dat",
                                                       *platform::Disk::system()));
  ASSERT_TRUE(platform::KeyedArchive::archiveRootValue(nlohmann::json::array({11, "x", 13}),
                                                       folder / "hk_plate_list_ids.dat", *platform::Disk::system()));

  JQServerTables tables;
  tables.loadStored(folder, *DataFolderStores::create());
  ASSERT_NE(tables.errorCodes(), nullptr);
  EXPECT_EQ(*tables.errorCodes(), errors);
  EXPECT_EQ(tables.spreads(), nullptr);
  ASSERT_NE(tables.hkPlateIDs(), nullptr);
  EXPECT_EQ(*tables.hkPlateIDs(), (std::vector<uint64_t>{11, 13}));  // what is not an ID is left out
  EXPECT_EQ(tables.usPlateIDs(), nullptr);                           // never stored

  // The text of the language asked for, and no other language's in its place.
  EXPECT_EQ(tables.errorMessageForCode(300, "hk"), "餘額不足");
  EXPECT_EQ(tables.errorMessageForCode(300, "zh"), "余额不足");
  EXPECT_EQ(tables.errorMessageForCode(7, "hk"), "未知错误7");
}

TEST(JQAppStoreTest, AClosedStoreAnswersFromItsCacheOnlyAndOpensAgain) {
  JQAppStore store(DataFolderStores::create());
  store.initDatabase();
  ASSERT_TRUE(store.isDatabaseOpen());
  auto cached = store.stockByCode("00700");
  ASSERT_NE(cached, nullptr);

  store.closeDatabase();
  EXPECT_FALSE(store.isDatabaseOpen());
  EXPECT_EQ(store.stockByCode("00700"), cached);
  EXPECT_EQ(store.stockByID(cached->ID()), cached);
  EXPECT_EQ(store.stockByCode("00005"), nullptr);
  EXPECT_FALSE(store.performTransaction([](sqlite3*) { return true; }));
  EXPECT_FALSE(store.saveWatchList(1, {{cached->ID(), 1, 1}}));
  auto found = store.matchedStockWithPattern("700");
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->empty());

  store.initDatabase();
  EXPECT_EQ(store.stockByCode("00700"), cached);
  EXPECT_NE(store.stockByCode("00005"), nullptr);
  EXPECT_TRUE(store.saveWatchList(1, {{cached->ID(), 1, 1}}));
  EXPECT_EQ(store.watchListIDsForUserID(1), std::vector<uint64_t>{cached->ID()});
}

}  // namespace
