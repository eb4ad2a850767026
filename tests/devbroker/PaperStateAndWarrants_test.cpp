// What the development broker keeps and serves besides the Hong Kong
// account: the US account's hours and record, the state file, the warrant
// figures and lists, the news dates and the shipped accounts' profiles.

#include "devbroker/AccountBook.h"
#include "devbroker/BrokerStateStore.h"
#include "devbroker/NewsService.h"
#include "devbroker/QuoteRequestService.h"
#include "devbroker/ShortDataUniverse.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/USPaperAccount.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace devbroker {
namespace {

// Wednesday 16 December 2026 at 08:00 in Hong Kong: 19:00 the evening before in New York.
constexpr int64_t kHongKong0800 = 1797379200;

// The clock is only a number handed to place() and match(), so the test walks through an evening,
// an opening and a close without waiting.
TEST(USPaperAccountHours, AMarketOrderAfterTheCloseWaitsForTheOpeningAndARecordReadsBackWhole) {
  // The account asks this function for prices and gets 190000 for AAPL and 0 for other symbols.
  USPaperAccount a(880001, [](const std::string& s) { return s == "AAPL" ? 190000u : 0u; });
  a.setHours(TradingHours(10, false));
  const double evening = kHongKong0800 + 24 * 60;  // 19:24 New York time
  auto market = a.place(1, 1, "AAPL", 10, 0, evening);
  ASSERT_EQ(market.result, 0);
  EXPECT_EQ(a.order(market.orderID)->filled, 0) << "nothing fills while the market is closed";
  // Status 2 is what an order holds while it can still trade; the limit order below keeps it until
  // expiry turns it to 3.
  EXPECT_EQ(a.order(market.orderID)->status, 2);
  auto limit = a.place(2, 1, "AAPL", 5, 18'000'000, evening);  // far below: never fills
  // Wednesday 09:30 in New York (14 hours and 6 minutes later): the opening.
  const double opening = evening + 14 * 3600 + 6 * 60;
  // The opening is tested from both sides: a minute before it nothing fills, and at the exact
  // second the whole quantity does.
  a.match(opening - 60);
  EXPECT_EQ(a.order(market.orderID)->filled, 0);
  a.match(opening);
  EXPECT_EQ(a.order(market.orderID)->filled, 10);
  // After that day's close the limit order, good for the day, expires; the
  // filled one stays as it is.
  const double close = opening + 6.5 * 3600;
  // At the closing second itself (16:00 in New York) the day order is still open; only the match a
  // minute later expires it.
  a.match(close);
  EXPECT_EQ(a.order(limit.orderID)->status, 2);
  auto expired = a.match(close + 60);
  EXPECT_EQ(a.order(limit.orderID)->status, 3);
  EXPECT_FALSE(a.order(limit.orderID)->lastError.empty());
  // match() reports the orders it changed, so the market order filled that morning must not show
  // up again here.
  EXPECT_EQ(expired.orders, std::vector<std::string>{limit.orderID});

  // Going through dumped text rather than the JSON object also checks that the values survive
  // being written out and parsed.
  const auto json = a.toJson();
  auto back = USPaperAccount::fromJson(nlohmann::json::parse(json.dump()), 880001, nullptr);
  ASSERT_TRUE(back);
  // Equal JSON catches a field that is written but not read back. Cash and position are compared
  // on their own because a field left out of toJson() would not show in this comparison.
  EXPECT_EQ(back->toJson(), json);
  EXPECT_EQ(back->cash(), a.cash());
  EXPECT_EQ(back->position("AAPL")->quantity, 10);
  // An empty object gives no account at all rather than a blank one.
  EXPECT_FALSE(USPaperAccount::fromJson(nlohmann::json::object(), 1, nullptr));
}

TEST(BrokerStateStore, RecordsOutliveTheStoreFreshForgetsThemAndADamagedFileIsSetAside) {
  const auto folder = testsupport::freshFolder("broker-state");
  const auto file = folder / "state.db";
  {
    // The inner block destroys the store before the file is looked at or opened again, so the
    // later checks read what reached the disk.
    auto store = BrokerStateStore::open(file, false);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->save("hk", 880001, R"({"a":1})"));
    // A second save under the same kind and user replaces the first; only the 2 is read back
    // below.
    EXPECT_TRUE(store->save("hk", 880001, R"({"a":2})"));
    EXPECT_TRUE(store->save("us", 880001, "[]"));
  }
  // The mask drops bits outside the ordinary permissions; what remains must be exactly read and
  // write for the owner, with nothing for group or others.
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  {
    auto store = BrokerStateStore::open(file, false);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->records("hk"), (std::map<uint64_t, std::string>{{880001, R"({"a":2})"}}));
    EXPECT_EQ(store->record("us", 880001), "[]");
    // A user without a record yields no value, which callers can tell apart from a stored empty
    // record such as the "[]" above.
    EXPECT_FALSE(store->record("us", 880002));
  }
  {
    auto store = BrokerStateStore::open(file, true);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->records("hk").empty());
  }
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // store opens the file.
  std::ofstream(file, std::ios::trunc) << "not a database, only text that fills more than one header's bytes: "
                                       << std::string(200, 'x');
  std::string note;
  auto store = BrokerStateStore::open(file, false, &note);
  ASSERT_TRUE(store) << "a damaged file never stops the broker";
  EXPECT_NE(note.find(".damaged"), std::string::npos) << note;
  EXPECT_TRUE(std::filesystem::exists(file.string() + ".damaged"));
  // The store opened in place of the damaged file has to be usable, not merely non-null.
  EXPECT_TRUE(store->save("hk", 1, "{}"));
}

class WarrantUniverse : public ::testing::Test {
 protected:
  // The JSON is read once per test run; callers get their own copy of the list.
  static std::vector<MarketInstrument> universe() {
    static const auto all = SyntheticMarket::loadUniverse(testsupport::sourceFile("resources/universe.json"));
    return all;
  }
  // The list searched here is static, so the returned reference stays valid for the rest of the
  // run. The code must be one that universe.json lists, since the search result is dereferenced
  // directly.
  static const MarketInstrument& byCode(const std::string& code) {
    static const auto all = universe();
    return *std::find_if(all.begin(), all.end(), [&](const MarketInstrument& i) { return i.code == code; });
  }
};

TEST_F(WarrantUniverse, MaturitiesRollOnByWholeYearsSoTheFixturesWarrantsStayAlive) {
  WarrantTerms t;
  t.maturity = 1769304600;  // 25 January 2026, 09:30 Hong Kong
  EXPECT_EQ(t.maturityOn(1769304600 - 86400), 1769304600) << "a date still ahead stays";
  EXPECT_EQ(t.maturityOn(kHongKong0800), 1769304600 + 365 * 86400) << "25 January 2027";
  // An hour past the maturity time is still the same Hong Kong day, so the date does not roll on
  // yet.
  EXPECT_EQ(t.maturityOn(1769304600 + 3600), 1769304600) << "the day itself is still alive";
  t.maturity = 1709163000;  // 29 February 2024
  // The clock stands at 1 March 2025. One year on from 29 February 2024 gives 28 February 2025,
  // already past, so a second year is added: 731 days less the one that the missing leap day takes
  // off.
  EXPECT_EQ(t.maturityOn(1740787200), 1709163000 + (366 + 365) * 86400 - 86400) << "28 February 2026";
}

TEST_F(WarrantUniverse, TheSnapshotCarriesTheTermsAndTheFiguresAgainstTheUnderlying) {
  const MarketInstrument& call = byCode("10001");
  ASSERT_TRUE(call.warrant);
  // The third figure, 1900, is the warrant's price of 1.9 that the premiums below are worked out
  // from; prices are in thousandths, as is the 381000 of the underlying.
  SyntheticMarket::DayQuote quote{0, 1800, 1900, 1850, 1950, 1840, 200000, 380000000};
  const auto w = SyntheticMarket::warrantRecord(call, quote, 381000, kHongKong0800);
  EXPECT_EQ(w.kind, 1);
  EXPECT_EQ(w.strike, 399000u);
  EXPECT_EQ(w.conversionRatio, 10000u);
  EXPECT_EQ(w.simplifiedName, call.warrant->zh);
  EXPECT_GE(static_cast<int64_t>(w.maturity), kHongKong0800) << "alive today";
  // Break-even 399 + 1.9 x 10 = 418 against 381: a premium of 9.711 %.
  EXPECT_EQ(w.premium, 9711);
  EXPECT_GT(w.streetRatio, 0u);
  EXPECT_GE(w.impliedVolatility, 18000u);
  // The strike of 399 lies above the underlying's 381.
  EXPECT_LT(w.delta, 500) << "out of the money";
  EXPECT_GT(w.delta, 0);
  const auto put = SyntheticMarket::warrantRecord(byCode("10002"), quote, 381000, kHongKong0800);
  // A put loses value as its underlying rises, hence the negative sign.
  EXPECT_LT(put.delta, 0);
  // Break-even 361 - 19 = 342 below 381: 10.236 %.
  EXPECT_EQ(put.premium, 10236);
}

TEST_F(WarrantUniverse, TheListOfAnUnderlyingComesFromTheUniverseFilteredAsTheFinderAsks) {
  DevBrokerServer server(DevBrokerOptions{});
  QuoteSessionService session(server);
  SyntheticMarket market(session, universe(), 1, MarketOptions{false, [] { return kHongKong0800; }});
  QuoteRequestService requests(server, session);
  requests.setMarket(universe(), &market);
  const uint64_t tencent = byCode("00700").ID;
  // The low four bits of the mask choose the warrant kinds; 16 and 32 choose the nearer and the
  // later maturities. 48 | 15 therefore asks for everything.
  const auto all = requests.warrantsOf(tencent, 48 | 15);
  EXPECT_EQ(all.size(), 16u);
  std::set<uint8_t> kinds;
  const auto instruments = universe();
  for (uint64_t ID : all) {
    const auto& i = *std::find_if(instruments.begin(), instruments.end(), [&](const auto& x) { return x.ID == ID; });
    ASSERT_TRUE(i.warrant);
    EXPECT_EQ(i.warrant->underlying, tencent);
    kinds.insert(i.warrant->kind);
  }
  EXPECT_EQ(kinds.size(), 4u);
  const auto calls = requests.warrantsOf(tencent, 48 | 1);
  EXPECT_EQ(calls.size(), 4u);
  const auto soon = requests.warrantsOf(tencent, 16 | 15);
  const auto later = requests.warrantsOf(tencent, 32 | 15);
  // Each warrant falls on one side of the maturity split: the two halves add up to the full 16,
  // and neither is empty.
  EXPECT_EQ(soon.size() + later.size(), 16u);
  EXPECT_FALSE(soon.empty());
  EXPECT_FALSE(later.empty());
  // Even with all six filter bits set, an underlying without warrants gives an empty list.
  EXPECT_TRUE(requests.warrantsOf(byCode("AAPL").ID, 63).empty());
}

TEST(NewsService, TheSyntheticListIsDatedTheEveningBeforeTheClocksDay) {
  const auto news = NewsService::syntheticNews("00700.hk", kHongKong0800);
  ASSERT_EQ(news.size(), 12u);
  const int64_t midnight = kHongKong0800 - 8 * 3600;  // Hong Kong midnight
  EXPECT_LT(news.front().time, midnight);
  // The first item lies between 20:00 and midnight on the 15th, and the last one still falls
  // within that same day.
  EXPECT_GE(news.front().time, midnight - 4 * 3600);
  EXPECT_GT(news.back().time, midnight - 86400);
  // At 11:00 the first item keeps its time, so the dates hang on the Hong Kong day and not on the
  // hour of the request.
  EXPECT_EQ(NewsService::syntheticNews("00700.hk", kHongKong0800 + 3 * 3600).front().time, news.front().time)
      << "the same list all day";
}

TEST(AccountBook, TheShippedAccountsCarryTradePasswordsProfilesAndTheirMarkets) {
  auto book = AccountBook::loadFile(testsupport::sourceFile("devbroker/fixtures/accounts.json"));
  ASSERT_TRUE(book);
  const auto demo = book->profile(880001);
  EXPECT_EQ(demo.tradePassword, "135790") << "the one the README names";
  EXPECT_FALSE(demo.name.empty());
  EXPECT_FALSE(demo.identifier.empty());
  // The fatal check comes first because the next line dereferences the pointer.
  ASSERT_TRUE(book->findUser(880001));
  EXPECT_TRUE(book->findUser(880001)->trades("US"));
  ASSERT_TRUE(book->findUser(880002));
  EXPECT_TRUE(book->findUser(880002)->trades("HK"));
  EXPECT_FALSE(book->findUser(880002)->trades("US")) << "trader2 has only a Hong Kong account";
  EXPECT_FALSE(book->profile(880002).tradePassword.empty());
  // An entry without sub-accounts trades everywhere; a profile field of the wrong kind is refused.
  EXPECT_TRUE((BrokerAccount{"t", "p", 1, {}, {}}.trades("US")));
  // The number 7 in place of a text password makes the whole file fail, not just that entry.
  EXPECT_FALSE(AccountBook::parse(R"({"accounts":[{"loginName":"a","password":"b","userID":1,"tradePassword":7}]})"));
}

}  // namespace
}  // namespace devbroker
