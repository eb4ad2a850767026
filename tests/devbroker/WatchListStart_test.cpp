/*
 * Checks how the development broker turns the watch lists of its account file into lists of
 * instrument IDs, and how later changes to them are kept. An AccountBook gives each user's codes,
 * setStartingLists matches them against a universe of instruments, and watchList reads the IDs
 * back per user. Where a state store takes part, the starting lists are set first and
 * useStateStore follows, so that a stored list can take the place of the starting one. Some cases
 * use small hand-written accounts, others load the shipped account and universe files.
 */
#include "devbroker/AccountBook.h"
#include "devbroker/BrokerStateStore.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/WatchListService.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct WatchStartBroker {
  WatchStartBroker() {
    devbroker::DevBrokerOptions options;
    options.enableHttp = false;
    server = std::make_unique<devbroker::DevBrokerServer>(std::move(options));
    session = std::make_unique<devbroker::QuoteSessionService>(*server);
    service = std::make_unique<devbroker::WatchListService>(*server, *session);
  }
  // Members are destroyed in reverse order, so the service goes before the session, and both
  // before the server they were built on. Keep this order.
  std::unique_ptr<devbroker::DevBrokerServer> server;
  std::unique_ptr<devbroker::QuoteSessionService> session;
  std::unique_ptr<devbroker::WatchListService> service;
};

// The IDs do not follow from the codes in general (AAPL is 9001), so a right answer can only come
// from a lookup here. 99999 is left out on purpose by the tests that use it as an unknown code.
std::vector<devbroker::MarketInstrument> watchStartUniverse() {
  std::vector<devbroker::MarketInstrument> universe(3);
  universe[0].ID = 700;
  universe[0].code = "00700";
  universe[1].ID = 5;
  universe[1].code = "00005";
  universe[2].ID = 9001;
  universe[2].code = "AAPL";
  return universe;
}

}  // namespace

TEST(WatchListStart, CodesBecomeIdsInOrderWithUnknownAndRepeatedCodesSkipped) {
  auto book = devbroker::AccountBook::parse(
      R"({"accounts":[{"loginName":"a","password":"p","userID":1,"watchList":["AAPL","00700","99999","AAPL","00005"]},
                      {"loginName":"b","password":"p","userID":2}]})");
  ASSERT_TRUE(book);
  WatchStartBroker broker;
  broker.service->setWatchList(2, {5});  // a list held before is replaced by the account's (empty) start
  const auto unknown = broker.service->setStartingLists(*book, watchStartUniverse());
  // The second AAPL is dropped without being reported; only codes the universe lacks are returned.
  // So AAPL, 00700, 99999, AAPL, 00005 becomes 9001, 700, 5.
  EXPECT_EQ(unknown, std::vector<std::string>{"99999"});
  EXPECT_EQ(broker.service->watchList(1), (std::vector<uint64_t>{9001, 700, 5}));
  EXPECT_TRUE(broker.service->watchList(2).empty());
}

TEST(WatchListStart, MalformedListIsAClearErrorNotACrash) {
  // Three ways to be malformed: a string in place of the array, a number among the codes, and an
  // empty code.
  for (const char* json :
       {R"({"accounts":[{"loginName":"a","password":"p","userID":1,"watchList":"00700"}]})",
        R"({"accounts":[{"loginName":"a","password":"p","userID":1,"watchList":["00700",7]}]})",
        R"({"accounts":[{"loginName":"a","password":"p","userID":1,"watchList":[""]}]})"}) {
    std::string error;
    EXPECT_FALSE(devbroker::AccountBook::parse(json, &error)) << json;
    EXPECT_NE(error.find("watchList"), std::string::npos) << error;
  }
}

// After login the downloaded list replaces the local one, so each shipped
// account must start with stocks the shipped universe knows.
TEST(WatchListStart, ShippedAccountsStartWithKnownStocksAndTheDemoWithTencentFirst) {
  std::string error;
  auto book = devbroker::AccountBook::loadFile(testsupport::sourceFile("devbroker/fixtures/accounts.json"), &error);
  ASSERT_TRUE(book) << error;
  auto universe = devbroker::SyntheticMarket::loadUniverse(testsupport::sourceFile("resources/universe.json"), &error);
  ASSERT_FALSE(universe.empty()) << error;
  WatchStartBroker broker;
  // An empty result means that every code of every shipped account was found in the shipped
  // universe.
  EXPECT_TRUE(broker.service->setStartingLists(*book, universe).empty());
  const auto* demo = book->find("demo");
  ASSERT_NE(demo, nullptr);
  ASSERT_FALSE(demo->watchList.empty());
  EXPECT_EQ(demo->watchList.front(), "00700");
  bool hasUS = false;
  for (const auto& instrument : universe) {
    for (const auto& code : demo->watchList)
      if (instrument.code == code && instrument.marketID >= 10) hasUS = true;
  }
  EXPECT_TRUE(hasUS);
  // Unknown and repeated codes are skipped, so equal sizes also show that no shipped list names a
  // stock twice.
  for (const auto& account : book->accounts())
    EXPECT_EQ(broker.service->watchList(account.userID).size(), account.watchList.size()) << account.loginName;
}

// The shipped universe carries what the quote screen's market value and P/E
// are computed from, and the six codes the index panel shows.
TEST(WatchListStart, ShippedUniverseHasSharesEarningsAndThePanelsIndices) {
  std::string error;
  const auto universe =
      devbroker::SyntheticMarket::loadUniverse(testsupport::sourceFile("resources/universe.json"), &error);
  ASSERT_FALSE(universe.empty()) << error;
  // Returns a pointer into universe, valid as long as that vector lives, or nullptr for a code it
  // does not hold.
  auto find = [&](const std::string& code) -> const devbroker::MarketInstrument* {
    for (const auto& i : universe)
      if (i.code == code) return &i;
    return nullptr;
  };
  for (const char* code : {"00700", "00005", "AAPL", "BABA"}) {
    const auto* stock = find(code);
    ASSERT_NE(stock, nullptr) << code;
    EXPECT_GT(stock->shares, 0u) << code;
    EXPECT_GT(stock->eps, 0u) << code;
  }
  for (const char* code : {"800000", "800100", "999000", ".DJI", ".IXIC", ".INX"}) {
    const auto* index = find(code);
    ASSERT_NE(index, nullptr) << code;
    EXPECT_EQ(index->stockType, 6) << code;
    EXPECT_GT(index->lastClose, 0u) << code;
  }
}

TEST(WatchListStart, AChangedListOutlivesARestartOverTheStartingOne) {
  const auto folder = testsupport::freshFolder("watch-state");
  // Declared before the brokers, which get only a raw pointer to it, so the store outlives them
  // all.
  auto store = devbroker::BrokerStateStore::open(folder / "state.db", false);
  ASSERT_TRUE(store);
  auto book = devbroker::AccountBook::parse(R"({"accounts":[{"loginName":"a","password":"p","userID":1,
                                                "watchList":["00700","00005"]}]})");
  ASSERT_TRUE(book);
  {
    // The inner scope ends this broker before the next one starts, so the changes can reach the
    // second only through the store.
    WatchStartBroker first;
    first.service->setStartingLists(*book, watchStartUniverse());
    first.service->useStateStore(store.get());
    // Operation 0 adds and 1 removes: 700, 5 gains 9001 and then loses 700, which leaves 5, 9001.
    first.service->change(1, 0, {9001});
    first.service->change(1, 1, {700});
  }
  WatchStartBroker again;
  again.service->setStartingLists(*book, watchStartUniverse());
  again.service->useStateStore(store.get());
  EXPECT_EQ(again.service->watchList(1), (std::vector<uint64_t>{5, 9001}));
  // A record that is not a list of IDs leaves the starting list.
  store->save("watch", 1, R"(["x"])");
  WatchStartBroker damaged;
  damaged.service->setStartingLists(*book, watchStartUniverse());
  damaged.service->useStateStore(store.get());
  EXPECT_EQ(damaged.service->watchList(1), (std::vector<uint64_t>{700, 5}));
}
