/*
 * Exercises the data singleton as a whole: stock lookups and their cache, search with and without
 * its index, error texts, language choice, market states, and the server clock that drives the
 * trial countdown. The cases share one pumped main queue and one manual clock, installed before
 * the singleton exists. Work sent to the main queue happens when a case runs that queue, and time
 * moves when a case advances the clock, so timed cases advance first, pump second and check last.
 * Search cases add rows with plain SQL and compare complete result lists, order included.
 */
#include "engine/core/JQAppData.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQWarrantSimple.h"
#include "platform/Clock.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class JQAppDataTest : public testengine::DataCase {};

// One main queue and a hand-driven clock for the whole process, installed
// before anything creates the data singleton.
struct AppDataEnvironment : ::testing::Environment {
  void SetUp() override {
    main = platform::PumpedMainQueue::create();
    platform::setMainQueue(main);
    clock = std::make_shared<platform::ManualClock>();
    platform::setClock(clock);
  }
  // Kept as members so that cases can pump this queue and advance this clock through the global
  // pointer below.
  std::shared_ptr<platform::PumpedMainQueue> main;
  std::shared_ptr<platform::ManualClock> clock;
};
AppDataEnvironment* const gJQAppDataEnv =
    testsupport::addFileEnvironment(__FILE__, new AppDataEnvironment);

JQAppData* data() { return JQAppData::shareInstance(); }

// A search that gave no list and one that found nothing both become an empty vector here, so cases
// that care about the difference test the optional itself.
std::vector<std::string> codes(const std::optional<JQAppData::Stocks>& stocks) {
  std::vector<std::string> out;
  if (stocks) {
    for (const auto& s : *stocks) out.push_back(s->code());
  }
  return out;
}

void exec(const std::string& sql) {
  data()->withDatabase([&](sqlite3* db) {
    ASSERT_NE(db, nullptr);
    char* error = nullptr;
    // A failed assertion inside the lambda leaves only the lambda; the calling case is marked as
    // failed but runs on.
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  });
}

TEST_F(JQAppDataTest, OpensTheSeedIntoLocalWithItsSequence) {
  EXPECT_TRUE(data()->isDatabaseOpen());
  EXPECT_EQ(data()->stocklistSequence(), 1001u);
  EXPECT_TRUE(data()->appProductEnv());
  EXPECT_EQ(data()->clientVersion(), 209);
}

TEST_F(JQAppDataTest, LookupsReturnOneObjectPerSecurity) {
  auto tencent = data()->stockByID(1000000700);
  ASSERT_NE(tencent, nullptr);
  EXPECT_EQ(tencent->code(), "00700");
  EXPECT_EQ(tencent->simplifiedName(), "腾讯控股");
  EXPECT_EQ(tencent->traditionalName(), "騰訊控股");
  EXPECT_EQ(tencent->unit(), 100u);
  EXPECT_EQ(tencent->stockMarketType(), 0u);
  // Pointer equality: the same object must come back by ID and by code, so a change made through
  // one holder is seen by the others.
  EXPECT_EQ(data()->stockByID(1000000700), tencent);
  EXPECT_EQ(data()->stockByCode("00700"), tencent);

  auto apple = data()->stockByCode("AAPL");
  ASSERT_NE(apple, nullptr);
  EXPECT_EQ(data()->stockByID(apple->ID()), apple);
  EXPECT_EQ(apple->symbol(), "AAPL");

  auto warrant = data()->stockByCode("10001");
  ASSERT_NE(warrant, nullptr);
  EXPECT_EQ(warrant->stockType(), 5);
  EXPECT_EQ(warrant->warrantType(), 1);
  // The warrant names its underlying stock by ID, which the figures case further down relies on.
  EXPECT_EQ(warrant->underlineID(), tencent->ID());

  EXPECT_EQ(data()->stockByID(123), nullptr);
  EXPECT_EQ(data()->stockByCode("NOPE"), nullptr);
}

TEST_F(JQAppDataTest, CachingNeverReplacesAnObjectHandedOut) {
  auto first = data()->stockByID(1000000005);
  ASSERT_NE(first, nullptr);
  auto other = first->copy();
  // The ID is already cached, so the copy is turned away and the first object is returned. Callers
  // must go on with the returned object, not the one they passed in.
  EXPECT_EQ(data()->cacheStock(other, true), first);
  EXPECT_EQ(data()->stockByID(1000000005), first);
  EXPECT_EQ(data()->cacheStock(nullptr, true), nullptr);
}

TEST_F(JQAppDataTest, SearchCases) {
  // Digits shorter than six are found anywhere in the code.
  EXPECT_EQ(codes(data()->matchedStockWithPattern("700")), (std::vector<std::string>{"00700", "800700"}));
  // The unfiltered search also found 800700; the filter for market 0 leaves it out, and the one
  // for market 1 leaves nothing.
  EXPECT_EQ(codes(data()->matchedStockWithPattern("700", JQAppData::StockFilter::tradableInMarket(0))),
            (std::vector<std::string>{"00700"}));
  EXPECT_TRUE(codes(data()->matchedStockWithPattern("700", JQAppData::StockFilter::tradableInMarket(1))).empty());
  // Six digits and more are a code prefix.
  EXPECT_EQ(codes(data()->matchedStockWithPattern("800000")), (std::vector<std::string>{"800000"}));
  // Seven digits are matched from the start of the code, and no code begins this way.
  EXPECT_TRUE(codes(data()->matchedStockWithPattern("0070000")).empty());
  // Letters: code prefix (case-insensitive), then keywords.
  EXPECT_EQ(codes(data()->matchedStockWithPattern("tx")), (std::vector<std::string>{"00700"}));
  EXPECT_EQ(codes(data()->matchedStockWithPattern("aapl")), (std::vector<std::string>{"AAPL"}));
  EXPECT_EQ(codes(data()->matchedStockWithPattern("腾讯控股")), (std::vector<std::string>{"00700"}));
  // BABA matches its code and its keyword: listed once, after the code
  // matches; the Hong Kong listing follows through its full pinyin ALIBABA.
  EXPECT_EQ(codes(data()->matchedStockWithPattern("BABA")), (std::vector<std::string>{"BABA", "09988"}));
  // Full pinyin finds the stock through its keyword.
  const auto tencent = codes(data()->matchedStockWithPattern("tengxun"));
  ASSERT_FALSE(tencent.empty());
  EXPECT_EQ(tencent.front(), "00700");
  EXPECT_NE(std::find(tencent.begin(), tencent.end(), "TME"), tencent.end()) << "腾讯音乐";
  EXPECT_EQ(codes(data()->matchedStockWithPattern("jianshe")), (std::vector<std::string>{"00939"}));
  // The search screens' filter keeps indices out and everything else in.
  auto all = data()->matchedStockWithPattern("恒生");
  auto noIndex = data()->matchedStockWithPattern("恒生", JQAppData::StockFilter::excludingType(6));
  ASSERT_TRUE(all && noIndex);
  // Counted from the unfiltered result, so the case does not depend on how many indices the seed
  // holds.
  size_t indices = 0;
  for (const auto& s : *all) indices += s->stockType() == 6 ? 1 : 0;
  EXPECT_GE(indices, 2u);
  EXPECT_EQ(noIndex->size(), all->size() - indices);
  for (const auto& s : *noIndex) EXPECT_NE(s->stockType(), 6) << s->code();
}

TEST_F(JQAppDataTest, SearchTrimsWhiteSpace) {
  // An empty pattern gives no list at all, which differs from a search that ran and found nothing.
  EXPECT_FALSE(data()->matchedStockWithPattern("").has_value());
  EXPECT_FALSE(data()->matchedStockWithPattern(" \t\r\n").has_value());
  // U+3000 is the ideographic space typed by Chinese input methods; it is trimmed like the ASCII
  // blanks.
  EXPECT_FALSE(data()->matchedStockWithPattern("\u3000 ").has_value());
  // After trimming, five digits remain, so they are matched anywhere in the code and 800700 is
  // found too.
  EXPECT_EQ(codes(data()->matchedStockWithPattern("  00700\n")), (std::vector<std::string>{"00700", "800700"}));
  EXPECT_EQ(codes(data()->matchedStockWithPattern("\u3000aapl\u3000")), (std::vector<std::string>{"AAPL"}));
}

TEST_F(JQAppDataTest, SearchTextIsNeverSql) {
  // Quotes, comment marks and statement ends must reach the database as text to look for. Each
  // pattern has to find nothing, and the stock looked up at the end shows that the table survived
  // the DELETE.
  for (const char* hostile : {"' OR 1=1 --", "x'; DELETE FROM Stock; --", "\"", "%' UNION SELECT * FROM DBInfo --"}) {
    auto found = data()->matchedStockWithPattern(hostile);
    ASSERT_TRUE(found.has_value()) << hostile;
    EXPECT_TRUE(found->empty()) << hostile;
  }
  EXPECT_NE(data()->stockByCode("00001"), nullptr);
}

TEST_F(JQAppDataTest, SearchKeepsThirtyCodeMatchesThenThirtyKeywordMatches) {
  std::string sql = "BEGIN;";
  // Makes two groups of 35 rows, ZQ101 to ZQ135 and QZ101 to QZ135. The keywords of both contain
  // ZQ12, so a keyword search for it matches all seventy, while only ZQ120 to ZQ129 match it by
  // code.
  for (int i = 1; i <= 35; ++i) {
    sql += "INSERT INTO Stock(ID, code, marketID, marketType, stockType, en, zh, hk, keyword, updatedTime, debug) "
           "VALUES (" + std::to_string(88000000000 + i) + ", 'ZQ" + std::to_string(100 + i) +
           "', 1, 0, 1, 'x', 'x', 'x', 'x#x#ZQ12ALL', 1000, 0);";
    sql += "INSERT INTO Stock(ID, code, marketID, marketType, stockType, en, zh, hk, keyword, updatedTime, debug) "
           "VALUES (" + std::to_string(88100000000 + i) + ", 'QZ" + std::to_string(100 + i) +
           "', 1, 0, 1, 'x', 'x', 'x', 'x#x#HASZQ12', 1000, 0);";
  }
  exec(sql + "COMMIT;");

  // Thirty code matches: no keyword search.
  auto full = data()->matchedStockWithPattern("zq");
  ASSERT_TRUE(full.has_value());
  // All 35 ZQ rows match, so the limit cuts the last five.
  ASSERT_EQ(full->size(), 30u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ((*full)[i]->code(), "ZQ" + std::to_string(101 + i));

  // Fewer: at most thirty keyword matches follow, in code order, without repeats.
  auto mixed = data()->matchedStockWithPattern("ZQ12");
  ASSERT_TRUE(mixed.has_value());
  // Ten code matches plus thirty by keyword. QZ sorts before ZQ, so the thirty places go to QZ101
  // to QZ130 and no ZQ row is repeated.
  ASSERT_EQ(mixed->size(), 40u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ((*mixed)[i]->code(), "ZQ" + std::to_string(120 + i));
  for (int i = 0; i < 30; ++i) EXPECT_EQ((*mixed)[10 + i]->code(), "QZ" + std::to_string(101 + i));
  exec("DELETE FROM Stock WHERE code LIKE 'ZQ%' OR code LIKE 'QZ%';");
}

// The search as it stood before its index, run straight on the table: at
// most 30 code matches, then (for a pattern that is not a code fragment) at
// most 30 keyword matches not already listed, each group in code order.
std::vector<uint64_t> searchWithoutIndex(const std::string& pattern, const std::optional<JQAppData::StockFilter>& filter) {
  // Rows marked debug are left out, which matches the product environment the comparisons run in.
  std::string base = "SELECT ID FROM Stock WHERE  debug=0 AND ";
  std::vector<int64_t> values;
  // Each condition adds its placeholder and its value together, so the values stay in placeholder
  // order. The search text comes last.
  if (filter && filter->stockTypeBelow) base += "stockType < ? AND ", values.push_back(*filter->stockTypeBelow);
  if (filter && filter->stockTypeNotEqual) base += "stockType != ? AND ", values.push_back(*filter->stockTypeNotEqual);
  if (filter && filter->marketType) base += "marketType = ? AND ", values.push_back(*filter->marketType);
  std::vector<uint64_t> ids;
  auto run = [&](const std::string& condition, const std::string& bound) {
    data()->withDatabase([&](sqlite3* db) {
      sqlite3_stmt* st = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, (base + condition).c_str(), -1, &st, nullptr), SQLITE_OK);
      // SQLite numbers parameters from 1. After the loop, i points at the placeholder that follows
      // the filter values, which is the search text.
      int i = 1;
      for (int64_t v : values) sqlite3_bind_int64(st, i++, v);
      // SQLITE_TRANSIENT makes SQLite take its own copy of the text.
      sqlite3_bind_text(st, i, bound.c_str(), -1, SQLITE_TRANSIENT);
      while (sqlite3_step(st) == SQLITE_ROW) {
        const auto id = static_cast<uint64_t>(sqlite3_column_int64(st, 0));
        // Keeps the first position of an ID, so a row found by code is not listed again by
        // keyword.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
      }
      sqlite3_finalize(st);
    });
  };
  // Fewer than six characters, digits only: "700" is a fragment, "800000" and "tx" are not.
  const bool fragment =
      pattern.size() < 6 && std::all_of(pattern.begin(), pattern.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (fragment) {
    run(" code LIKE ? ORDER BY code LIMIT 30;", "%" + pattern + "%");
    return ids;
  }
  run("code LIKE ? ORDER BY code LIMIT 30;", pattern + "%");
  // The plus sign keeps SQLite from using an index on code for the ordering, without changing the
  // order itself. The limit counts rows before repeats are dropped, so this step can add fewer
  // than thirty.
  if (ids.size() < 30) run("keyword LIKE ? ORDER BY +code LIMIT 30;", "%" + pattern + "%");
  return ids;
}

std::vector<uint64_t> ids(const std::optional<JQAppData::Stocks>& stocks) {
  std::vector<uint64_t> out;
  if (stocks)
    for (const auto& s : *stocks) out.push_back(s->ID());
  return out;
}

// The index answers exactly what the plain queries answer, for a table of
// patterns (digits, code prefixes, Latin and Chinese keywords, one and two
// characters, case, LIKE's own wildcards, no match) under every filter the
// callers use, over rows where some patterns match a handful of rows and
// others thousands, with codes that differ only in case and keywords that
// are missing. Rows changed behind the program's back are searched without
// the index until it is in step again.
TEST_F(JQAppDataTest, IndexedSearchReturnsWhatThePlainQueriesReturn) {
  // Adds 4000 rows whose shape follows from i. Codes go round in five forms: 1 gives Q1, 2 gives
  // q2x, 3 gives 373, 4 gives ZX4 and 5 gives 40005. The ZX codes repeat after 300. Every 97th
  // keyword is missing, some contain a literal percent sign and underscore, and every 50th row is
  // marked debug and must stay out of the results.
  exec("BEGIN;"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
       "INSERT INTO Stock(ID, code, marketID, marketType, stockType, en, zh, hk, keyword, updatedTime, debug) "
       "SELECT 91000000000 + i, "
       "CASE i % 5 WHEN 0 THEN printf('%05d', 40000 + i) WHEN 1 THEN printf('Q%d', i) WHEN 2 THEN printf('q%dx', i) "
       "WHEN 3 THEN printf('%d7%d', i % 10, i) ELSE printf('ZX%d', i % 300) END, "
       "CASE i % 2 WHEN 0 THEN 1 ELSE 10 END, i % 2, i % 8, 'en', 'zh', 'hk', "
       "CASE WHEN i % 97 = 0 THEN NULL WHEN i % 3 = 0 THEN printf('Alpha%d#beta#ΑΒΓ%d', i, i) "
       "WHEN i % 11 = 0 THEN printf('百分%%之_%d#x', i) ELSE printf('测试%d#測試%d#CS%d', i, i, i) END, "
       "1000, CASE WHEN i % 50 = 0 THEN 1 ELSE 0 END FROM n;");
  // Called between BEGIN and COMMIT, so the new rows and their index entries are committed
  // together.
  data()->withDatabase([](sqlite3* db) { data()->syncSearchIndex(db); });
  exec("COMMIT;");
  // Without this check the comparisons could pass by falling back to the plain search and would
  // prove nothing about the index.
  ASSERT_TRUE(data()->searchIndexInStep());

  const std::vector<std::string> patterns = {
      "7",     "77",  "777",  "4000",  "00",   "1",     "12",   "123",  "39",  "q1",   "Q12",  "zx1",  "x",
      "alpha", "ALPHA1", "lpha39", "beta", "αβγ", "ΑΒΓ",  "测",   "测试", "测试1", "試12", "#",    "#b",   "cs",
      "CS12",  "%",   "_",    "百分",  "分%之", "%之_", "zzzz", "qqqqqqq", "a",  "ß",    "\"",   "'",    "q",
      "腾讯",  "00700", "AAPL", "tx",  "1x",   "9999x"};
  // No filter, one that drops a single stock type, and one for each market; the added rows are
  // spread over types 0 to 7 and both markets.
  const std::vector<std::optional<JQAppData::StockFilter>> filters = {
      std::nullopt, JQAppData::StockFilter::excludingType(7), JQAppData::StockFilter::tradableInMarket(0),
      JQAppData::StockFilter::tradableInMarket(1)};
  for (const auto& pattern : patterns) {
    for (size_t f = 0; f < filters.size(); ++f) {
      SCOPED_TRACE(pattern + " filter " + std::to_string(f));
      // Lists are compared as vectors, so a right set in the wrong order fails too.
      EXPECT_EQ(ids(data()->matchedStockWithPattern(pattern, filters[f])), searchWithoutIndex(pattern, filters[f]));
    }
  }

  // Changed behind the program's back: found at once, and after the next
  // writer's transaction through the index.
  exec("UPDATE Stock SET keyword = 'renamed#改名#GM' WHERE ID = 91000000001;");
  // The plain UPDATE did not go through the index, and this has to be noticed before the next
  // search trusts it.
  EXPECT_FALSE(data()->searchIndexInStep());
  EXPECT_EQ(ids(data()->matchedStockWithPattern("改名")), (std::vector<uint64_t>{91000000001}));
  // The renamed row was the one added with "测试1#" in its keyword, so a stale index would still
  // offer it here.
  EXPECT_EQ(ids(data()->matchedStockWithPattern("测试1#")), searchWithoutIndex("测试1#", std::nullopt));
  exec("BEGIN;");
  data()->withDatabase([](sqlite3* db) { data()->syncSearchIndex(db); });
  exec("COMMIT;");
  // The same two searches are repeated with the index in step, to show that it dropped the old
  // keyword and learned the new one.
  ASSERT_TRUE(data()->searchIndexInStep());
  EXPECT_EQ(ids(data()->matchedStockWithPattern("改名")), (std::vector<uint64_t>{91000000001}));
  EXPECT_EQ(ids(data()->matchedStockWithPattern("测试1#")), searchWithoutIndex("测试1#", std::nullopt));

  // Rows can also vanish: syncing in the same transaction must remove their entries, or the
  // searches below would still lead to deleted stocks.
  exec("BEGIN; DELETE FROM Stock WHERE ID >= 91000000000 AND ID < 92000000000;");
  data()->withDatabase([](sqlite3* db) { data()->syncSearchIndex(db); });
  exec("COMMIT;");
  EXPECT_TRUE(ids(data()->matchedStockWithPattern("改名")).empty());
  EXPECT_EQ(ids(data()->matchedStockWithPattern("测试")), searchWithoutIndex("测试", std::nullopt));
}

TEST_F(JQAppDataTest, SearchReturnsCachedObjectsAndLeavesNewOnesUncached) {
  // Looking the stock up first puts it in the cache, so the search has an object to reuse.
  auto hsbc = data()->stockByCode("00005");
  auto found = data()->matchedStockWithPattern("00005");
  ASSERT_TRUE(found && found->size() == 1);
  EXPECT_EQ(found->front(), hsbc);

  auto uncached = data()->matchedStockWithPattern("00006");
  ASSERT_TRUE(uncached && uncached->size() == 1);
  auto later = data()->stockByCode("00006");
  // The search built an object for 00006 without caching it, so the lookup made its own. The two
  // are equal but not the same, and changes to a search result do not reach the cached stock.
  EXPECT_NE(uncached->front(), later);
  EXPECT_TRUE(uncached->front()->isEqual(*later));
}

TEST_F(JQAppDataTest, TestRowsAreSearchedOnlyInTheTestEnvironment) {
  const std::vector<std::string> futures{"999000", "999010", "999011"};
  EXPECT_EQ(codes(data()->matchedStockWithPattern("9990")), futures);
  data()->setAppProductEnv(false);
  // Results are in text order, not numeric order: 99901 comes after 999000 and before 999010.
  EXPECT_EQ(codes(data()->matchedStockWithPattern("9990")),
            (std::vector<std::string>{"999000", "99901", "999010", "999011", "99902", "99903", "99904"}));
  auto testRow = data()->stockByCode("TSTA");
  ASSERT_NE(testRow, nullptr);
  EXPECT_EQ(testRow->spreadKey(), 1);
  EXPECT_EQ(testRow->stockMarketType(), 1u);
  data()->setAppProductEnv(true);
  EXPECT_EQ(codes(data()->matchedStockWithPattern("9990")), futures);
  // TSTA was looked up a moment ago, yet the search hides it again once the product environment is
  // back.
  EXPECT_TRUE(codes(data()->matchedStockWithPattern("TST")).empty());
}

TEST_F(JQAppDataTest, WarrantFiguresUseTheUnderlyingOfTheStockTable) {
  auto warrant = data()->stockByCode("10001");
  ASSERT_NE(warrant, nullptr);
  // The price is set on the cached stock object, the same one the calculation reaches through the
  // warrant's underlying ID.
  data()->stockByID(warrant->underlineID())->setPrice(400000);
  JQWarrantSimple w;
  w.setType(1);
  w.setPriceStrike(500000);
  w.calculateValues(warrant);
  // The strike is 500000 and the underlying stands at 400000: (400000 - 500000) / 500000 = -0.2,
  // which at a scale of 100,000 is -20000.
  EXPECT_EQ(w.priceRelated(), -20000);
  auto orphan = std::make_shared<JQStock>();
  orphan->setUnderlineID(1);  // no such stock: the underlying counts 0
  w.calculateValues(orphan);
  // With the underlying counted as 0 the ratio is -500000 / 500000 = -1, hence -100000.
  EXPECT_EQ(w.priceRelated(), -100000);
}

TEST_F(JQAppDataTest, ErrorTextsAreLookedUpByTheFullCode) {
  auto table = std::make_shared<nlohmann::json>(nlohmann::json{
      {"300", {{"zh", "余额不足"}, {"hk", "餘額不足"}}},
      {"44", {{"zh", "错误的代码"}}},
      {"7", {{"en", "only english"}}},
  });
  data()->setErrorCodes(table);
  EXPECT_EQ(data()->errorMessageForCode(300), "余额不足");
  // 300 & 0xFF is 44: the full code must not read another code's text.
  EXPECT_NE(data()->errorMessageForCode(300), "错误的代码");
  EXPECT_EQ(data()->errorMessageForCode(44), "错误的代码");
  // The code is in the table, but with English text only; the lookup does not borrow another
  // language and answers with the generic text and the number.
  EXPECT_EQ(data()->errorMessageForCode(7), "未知错误7");
  EXPECT_EQ(data()->errorMessageForCode(65535), "未知错误65535");
  // Setting a null table is allowed and returns every code to the generic text.
  data()->setErrorCodes(nullptr);
  EXPECT_EQ(data()->errorMessageForCode(300), "未知错误300");
}

TEST_F(JQAppDataTest, LanguageChoice) {
  using L = std::vector<std::string>;
  const auto traditional = std::make_pair(JQAppLanguageTraditionalChinese, std::string("hk"));
  const auto simplified = std::make_pair(JQAppLanguageSimplifiedChinese, std::string("zh"));
  // The list is read in order of preference and unsupported entries are passed over, so "en" does
  // not stop "zh-Hant" from being chosen. With no supported entry, or an empty list, the answer is
  // simplified Chinese.
  EXPECT_EQ(JQAppData::languageForPreferredLanguages(L{"en", "zh-Hant"}), traditional);
  EXPECT_EQ(JQAppData::languageForPreferredLanguages(L{"zh-Hans", "zh-Hant"}), simplified);
  EXPECT_EQ(JQAppData::languageForPreferredLanguages(L{"en", "fr"}), simplified);
  EXPECT_EQ(JQAppData::languageForPreferredLanguages(L{"zh-Hant-HK", "zh-Hant"}), traditional);
  EXPECT_EQ(JQAppData::languageForPreferredLanguages(L{}), simplified);
}

TEST_F(JQAppDataTest, MarketStateTextsChangeOnce) {
  int hk = 0, us = 0;
  // The token is held in a variable for the length of the case, so the observation stays in place
  // while the states change.
  auto hkToken = data()->observe("marketStateString", platform::ObservingOptions::None,
                                 [&](const platform::ObservedChange&) { ++hk; });
  auto usToken = data()->observe("usMarketStateString", platform::ObservingOptions::None,
                                 [&](const platform::ObservedChange&) { ++us; });
  data()->setMarketState(JQMarketStateMorning);
  data()->setMarketState(JQMarketStateMorning);
  EXPECT_EQ(hk, 1);
  EXPECT_EQ(data()->marketStateString(), "早盘");
  data()->setUsMarketState(JQMarketStateMorning);
  // The state changes but its text does not. Observers watch the text, so the count stays at one.
  data()->setUsMarketState(JQMarketStateAfternoon);  // also "交易中"
  EXPECT_EQ(us, 1);
  EXPECT_EQ(data()->usMarketStateString(), "交易中");
  // 9 has no text in the Hong Kong table. Setting it clears the string and counts as change two,
  // and setting it again counts as change three.
  data()->setMarketState(static_cast<JQMarketState>(9));
  EXPECT_FALSE(data()->marketStateString().has_value());
  data()->setMarketState(static_cast<JQMarketState>(9));  // a missing text always counts as a change
  EXPECT_EQ(hk, 3);
  data()->setMarketState(JQMarketStateNotOpen);
  EXPECT_EQ(data()->marketStateString(), "未开盘");
}

TEST_F(JQAppDataTest, MarketStatesSetOffTheMainQueueAreAnnouncedOnIt) {
  std::thread::id seen;
  auto token = data()->observe("marketStateString", platform::ObservingOptions::None,
                               [&](const platform::ObservedChange&) { seen = std::this_thread::get_id(); });
  // Joined at once, so the state has been set by the time the checks begin, while the text waits
  // in the main queue.
  std::thread([] { data()->setMarketState(JQMarketStateClosed); }).join();
  // The state itself is stored directly on the calling thread; only the text and its announcement
  // are deferred.
  EXPECT_EQ(data()->marketState(), 6);
  EXPECT_NE(data()->marketStateString(), "已收盘");  // not yet: queued for the main queue
  gJQAppDataEnv->main->runUntilIdle();
  EXPECT_EQ(data()->marketStateString(), "已收盘");
  // The queue is pumped by this thread, so an observer called from the worker would have recorded
  // a different ID.
  EXPECT_EQ(seen, std::this_thread::get_id());
}

TEST_F(JQAppDataTest, TrialLeftTimeTexts) {
  // Fractions of a second are dropped: 125.6 becomes 125, which is 2 minutes and 5 seconds.
  // Seconds are padded to two digits, and minutes do not roll over into hours. Zero and negative
  // time share one fixed text, whose single 0 is not padded.
  EXPECT_EQ(JQAppData::trialLeftTimeText(125.6), "2分05秒");
  EXPECT_EQ(JQAppData::trialLeftTimeText(59.99), "0分59秒");
  EXPECT_EQ(JQAppData::trialLeftTimeText(3600), "60分00秒");
  EXPECT_EQ(JQAppData::trialLeftTimeText(0), "0分0秒");
  EXPECT_EQ(JQAppData::trialLeftTimeText(-3), "0分0秒");
}

TEST_F(JQAppDataTest, ServerClockFollowsTheLastServerValueAndDrivesTheTrial) {
  data();  // the clock timer is armed against the manual clock
  auto user = std::make_shared<JQUserData>();
  // The countdown text is kept up for a user in quote state 10; the end of the case shows that
  // state 11 gets none.
  user->setQuoteState(10);
  data()->setUser(user);
  data()->setServerTime(1'000'000.0);
  // The end lies 128.6 seconds ahead. After the three seconds below, 125.6 remain, which gives the
  // expected 2分05秒.
  user->setQuoteEndDate(1'000'000.0 + 125.6 + 3.0);

  int ticks = 0;
  auto token = data()->observe("serverTime", platform::ObservingOptions::None,
                               [&](const platform::ObservedChange&) { ++ticks; });
  // Advancing makes the timer due, but its work runs when the main queue is pumped on the next
  // line. Checking between the two would see the old time.
  gJQAppDataEnv->clock->advance(platform::Seconds(3.0));
  gJQAppDataEnv->main->runUntilIdle();
  EXPECT_GE(ticks, 3);
  ASSERT_TRUE(data()->serverTime().has_value());
  EXPECT_DOUBLE_EQ(*data()->serverTime(), 1'000'003.0);
  EXPECT_EQ(user->quoteTrailLeftTime(), "2分05秒");

  // Ticks that run late do not make the clock drift.
  gJQAppDataEnv->clock->advance(platform::Seconds(10.5));
  gJQAppDataEnv->main->runUntilIdle();
  // 3 + 10.5 seconds after the server's value. The half second shows that elapsed time is
  // measured, not ticks counted.
  EXPECT_DOUBLE_EQ(*data()->serverTime(), 1'000'013.5);

  // Only 115.1 seconds of the trial are left, so this runs past its end and the text must stop at
  // zero instead of going negative.
  gJQAppDataEnv->clock->advance(platform::Seconds(200));
  gJQAppDataEnv->main->runUntilIdle();
  EXPECT_EQ(user->quoteTrailLeftTime(), "0分0秒");

  // Users outside a trial are not touched.
  user->setQuoteState(11);
  // The text is cleared first, so any value found after the next ticks would have been written by
  // the clock.
  user->setQuoteTrailLeftTime(std::nullopt);
  gJQAppDataEnv->clock->advance(platform::Seconds(2));
  gJQAppDataEnv->main->runUntilIdle();
  EXPECT_FALSE(user->quoteTrailLeftTime().has_value());
  // Takes the user out of the singleton again, so later clock ticks no longer reach it.
  data()->setUser(nullptr);
}

}  // namespace
