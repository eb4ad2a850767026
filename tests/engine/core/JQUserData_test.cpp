/*
 * Checks how a user object keeps its watch list, its remembered ID and its quote display state,
 * working on the database and defaults store behind the JQAppData singleton. Most of the watch
 * list tests take the same path: an ID names the owner, setWatchStocks fills the list,
 * saveWatchStocks writes it, and a read by ID or a second user object brings it back. The database
 * is shared by the whole file, so the saving tests each use a user ID of their own. Work meant for
 * the main thread goes to a pumped queue that runs when a test tells it to.
 */
#include "engine/core/JQUserData.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "platform/PumpedMainQueue.h"
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include "tests/support/FileEnvironment.h"
#include <sqlite3.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Keeps the queue it installs, so that a test can hold back main thread work, look at the state
// before it, and then run it.
struct JQUserDataEnvironment : ::testing::Environment {
  void SetUp() override {
    main = platform::PumpedMainQueue::create();
    platform::setMainQueue(main);
  }
  std::shared_ptr<platform::PumpedMainQueue> main;
};
// The pointer is kept because the trade queue test pumps the queue through it.
auto* const gJQUserDataEnv = testsupport::addFileEnvironment(__FILE__, new JQUserDataEnvironment);

JQAppData* sharedAppData() { return JQAppData::shareInstance(); }

// A stock object the cache does not hold yet (the search leaves new rows uncached).
std::shared_ptr<JQStock> uncached(const std::string& code) {
  // The pattern is a full code and has to match exactly one row. The expectation only records a
  // failure, so the return below still copes with no result and hands back null, which the callers
  // assert on.
  auto found = sharedAppData()->matchedStockWithPattern(code);
  EXPECT_TRUE(found && found->size() == 1) << code;
  return found && !found->empty() ? found->front() : nullptr;
}

std::vector<uint64_t> idsOf(const JQUserData::Stocks& stocks) {
  std::vector<uint64_t> ids;
  for (const auto& s : stocks) ids.push_back(s->ID());
  return ids;
}

void execUserSql(const char* sql) {
  // An ASSERT in here leaves the lambda, not the test: the failure is recorded, but the calling
  // test goes on.
  sharedAppData()->withDatabase([&](sqlite3* db) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  });
}

TEST(JQUserDataTest, InitialState) {
  auto user = std::make_shared<JQUserData>();
  // A new user starts at -1, which keeps "no state received" apart from a state of 0.
  EXPECT_EQ(user->quoteState(), -1);
  EXPECT_TRUE(user->watchStocks().empty());
  EXPECT_FALSE(user->hkAccount()->simulation());
  EXPECT_TRUE(user->hkSimulationAccount()->simulation());
  EXPECT_EQ(user->usAccount()->accountMarketType(), 1u);
  EXPECT_EQ(user->usAccount()->currency(), "美元");
  EXPECT_EQ(user->hkAccount()->currency(), "港币");
  EXPECT_EQ(user->hkAccount()->accountState(), 3);
  EXPECT_EQ(user->hkAccount()->accountStateString(), "正常");
}

TEST(JQUserDataTest, WatchListIsSavedAndReloadedInOrderWithPrices) {
  // These codes must not have been cached by an earlier test, because the end of this test checks
  // which objects become the cached ones.
  auto s16 = uncached("00016"), s11 = uncached("00011"), s12 = uncached("00012");
  ASSERT_TRUE(s16 && s11 && s12);
  s16->setLastClosePrice(75000);
  s16->setPrice(76000);
  s11->setLastClosePrice(95000);
  // This gives a change of 94500 - 95000 = -500, which is checked again after the reload.
  s11->setPrice(94500);
  {
    auto user = std::make_shared<JQUserData>();
    user->setUserID(4242);
    user->setWatchStocks({s16, s11, s12});
    // Setting the list writes each stock's position into the stock itself, counted from 0.
    EXPECT_EQ(s16->watchIndex(), 0);
    EXPECT_EQ(s12->watchIndex(), 2);
    EXPECT_TRUE(user->saveWatchStocks());
  }
  // The saving user is gone by now, so order and prices can only come from what was stored under
  // the ID.
  auto reloaded = sharedAppData()->watchStocksForUserID(4242);
  ASSERT_EQ(idsOf(reloaded), (std::vector<uint64_t>{s16->ID(), s11->ID(), s12->ID()}));
  EXPECT_EQ(reloaded[0]->price(), 76000u);
  EXPECT_EQ(reloaded[0]->lastClosePrice(), 75000u);
  EXPECT_EQ(reloaded[1]->price(), 94500u);
  EXPECT_EQ(reloaded[1]->change(), -500);
  // The loaded objects became the cached ones.
  EXPECT_EQ(sharedAppData()->stockByID(s11->ID()), reloaded[1]);
  // A second load hands out the same object as the first, so price changes on it reach everyone
  // who holds that stock.
  EXPECT_EQ(sharedAppData()->watchStocksForUserID(4242)[1], reloaded[1]);
}

// Given the server's whole list, the IDs the stock table does not know yet
// are stored too (without prices), in the list's order; the listed stocks
// keep their prices.
TEST(JQUserDataTest, TheServersWholeListIsStoredUnknownIDsIncluded) {
  auto s27 = uncached("00027"), s66 = uncached("00066");
  ASSERT_TRUE(s27 && s66);
  s27->setLastClosePrice(41000);
  s27->setPrice(42000);
  // Above 32 bits, and asserted below to be an ID the stock table does not have.
  const uint64_t unknown = 7'000'000'000'001ull;
  ASSERT_FALSE(sharedAppData()->stockByID(unknown));
  auto user = std::make_shared<JQUserData>();
  user->setUserID(5150);
  user->setWatchStocks({s27, s66});
  // The order stored is that of the IDs handed in, not that of the user's own list, which has s27
  // first.
  ASSERT_TRUE(user->saveWatchStocks({s66->ID(), unknown, s27->ID()}));

  EXPECT_EQ(sharedAppData()->watchListIDsForUserID(5150), (std::vector<uint64_t>{s66->ID(), unknown, s27->ID()}));
  // The unknown ID keeps its place in the stored list but has no stock to show, so three stored
  // IDs give two stocks.
  const auto reloaded = sharedAppData()->watchStocksForUserID(5150);
  ASSERT_EQ(idsOf(reloaded), (std::vector<uint64_t>{s66->ID(), s27->ID()})) << "only known stocks are shown";
  EXPECT_EQ(reloaded[1]->price(), 42000u);
  EXPECT_EQ(reloaded[1]->lastClosePrice(), 41000u);

  // The list alone: what is listed, in its order.
  ASSERT_TRUE(user->saveWatchStocks());
  // Saving without IDs replaces the stored list with the user's own two stocks, so the unknown ID
  // is gone and s27 is first again.
  EXPECT_EQ(sharedAppData()->watchListIDsForUserID(5150), (std::vector<uint64_t>{s27->ID(), s66->ID()}));
}

TEST(JQUserDataTest, AFailedSaveKeepsTheStoredList) {
  auto user = std::make_shared<JQUserData>();
  user->setUserID(777);
  user->setWatchStocks({sharedAppData()->stockByCode("00700"), sharedAppData()->stockByCode("00005")});
  ASSERT_TRUE(user->saveWatchStocks());

  // The trigger refuses 00001, whose ID is 1000000001. It is second in the new list, behind 00388,
  // so a save that wrote row by row without undoing would leave a mixed list behind.
  execUserSql("CREATE TRIGGER refuseWatch BEFORE INSERT ON Watchlist WHEN NEW.ID = 1000000001 "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  user->setWatchStocks({sharedAppData()->stockByCode("00388"), sharedAppData()->stockByCode("00001")});
  EXPECT_FALSE(user->saveWatchStocks());
  // The database outlives this test, so the trigger has to go or later saves holding this stock
  // would fail too.
  execUserSql("DROP TRIGGER refuseWatch;");

  // Both old rows are back in their old order: the failed save removed nothing and left no 00388.
  EXPECT_EQ(idsOf(sharedAppData()->watchStocksForUserID(777)), (std::vector<uint64_t>{1000000700, 1000000005}));
}

TEST(JQUserDataTest, WatchListObservesPricesAndRenumbers) {
  auto a = sharedAppData()->stockByCode("00002"), b = sharedAppData()->stockByCode("00003"),
       c = sharedAppData()->stockByCode("00006"), d = sharedAppData()->stockByCode("00017");
  auto user = std::make_shared<JQUserData>();
  user->setWatchStocks({a, b, c, d});
  // Observations are counted per observer and key. The user observes the price of each stock on
  // its list once.
  EXPECT_EQ(a->observationCount(user.get(), "price"), 1u);
  user->setWatchStocks({a, b, c, d});  // the same list adds nothing
  EXPECT_EQ(a->observationCount(user.get(), "price"), 1u);
  // c drops out and loses its observation, while the three that stay are numbered anew from 0 in
  // the new order.
  user->setWatchStocks({d, a, b});
  EXPECT_EQ(d->watchIndex(), 0);
  EXPECT_EQ(a->watchIndex(), 1);
  EXPECT_EQ(b->watchIndex(), 2);
  EXPECT_EQ(c->observationCount(user.get(), "price"), 0u);
  // Taken before the reset, because the address is still needed to ask for the observations of a
  // user that is gone.
  const void* identity = user.get();
  user.reset();
  EXPECT_EQ(d->observationCount(identity, "price"), 0u);
}

TEST(JQUserDataTest, RememberedUserIDsKeepAll64Bits) {
  // Cut to 32 bits this would come back as 705032827, so the comparison below would notice a
  // narrow type anywhere on the way.
  const uint64_t big = 5'000'000'123ull;  // above 2^32
  {
    auto user = std::make_shared<JQUserData>();
    // The login comes before the ID, because the ID is remembered under a key that ends in the
    // login.
    user->setLogin("bob@example.com");
    user->setUserID(big);
  }
  // The %@ is part of the key as stored; the login simply follows it.
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey("JWUserID_%@bob@example.com"),
            static_cast<int64_t>(big));
  auto again = std::make_shared<JQUserData>();
  again->setLogin("bob@example.com");
  EXPECT_EQ(again->userID(), big);

  auto stranger = std::make_shared<JQUserData>();
  stranger->setLogin("nobody");
  // A login with nothing remembered gives ID 0 and an empty list, not the values of the user
  // before it.
  EXPECT_EQ(stranger->userID(), 0u);
  EXPECT_TRUE(stranger->watchStocks().empty());
}

TEST(JQUserDataTest, ALoginLoadsItsRememberedWatchList) {
  {
    auto user = std::make_shared<JQUserData>();
    user->setLogin("carol");
    user->setUserID(5);
    user->setWatchStocks({sharedAppData()->stockByCode("00883"), sharedAppData()->stockByCode("00857")});
    ASSERT_TRUE(user->saveWatchStocks());
  }
  auto user = std::make_shared<JQUserData>();
  // The login alone is enough: it finds the remembered ID, and the ID loads the stored list.
  user->setLogin("carol");
  EXPECT_EQ(user->userID(), 5u);
  EXPECT_EQ(idsOf(user->watchStocks()), (std::vector<uint64_t>{1000000883, 1000000857}));
}

TEST(JQUserDataTest, AnIDSetOnTheTradeQueueLoadsTheListOnMain) {
  {
    auto saver = std::make_shared<JQUserData>();
    saver->setUserID(31);
    saver->setWatchStocks({sharedAppData()->stockByCode("02318")});
    ASSERT_TRUE(saver->saveWatchStocks());
  }
  auto user = std::make_shared<JQUserData>();
  int announced = 0;
  auto token = user->observe("userID", platform::ObservingOptions::None,
                             [&](const platform::ObservedChange&) { ++announced; });
  // Joined at once, so the checks below see the state after the setter returned but before the
  // main queue has run.
  std::thread([user] { user->setUserID(31); }).join();
  EXPECT_EQ(user->userID(), 31u);
  // The ID can be read straight away, but the list and the notice to observers wait for the main
  // queue.
  EXPECT_TRUE(user->watchStocks().empty());
  EXPECT_EQ(announced, 0);
  // Runs the waiting work: one notice, and the list that was stored for this ID.
  gJQUserDataEnv->main->runUntilIdle();
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(idsOf(user->watchStocks()), (std::vector<uint64_t>{1000002318}));
}

TEST(JQUserDataTest, QuoteDisplayState) {
  struct Case {
    int server, quote, display;
  };
  // Each case is server state, quote state, expected display state. Neither input decides alone:
  // quote state 10 shows as 1 with server state 2 but as 3 with server state 1, and server state 2
  // shows as 0 when the quote state is 0 or 1.
  for (const Case& c : {Case{2, 10, 1}, Case{1, 10, 3}, Case{0, 0, 2}, Case{2, 0, 0}, Case{2, 1, 0}, Case{1, 11, 2}}) {
    JQUserData user;
    user.setQuoteServerState(static_cast<JQQuoteServerState>(c.server));
    user.setQuoteState(c.quote);
    EXPECT_EQ(user.userQuoteDisplayState(), c.display) << c.server << " " << c.quote;
  }
}

}  // namespace
