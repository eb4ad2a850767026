/*
 * Checks the trading-time and suspension tables without a network, from wire bytes to stored
 * archive. Bodies written out by hand go through the page decoders, and pages built in memory go
 * through applyFetchedPage, which gathers sections in a fetched list until the fetch completes or
 * fails. That list is then merged into the table's own sections, from which the trade table builds
 * groups by day or year. Expected values are worked out in exchange local time, and tests that
 * depend on "today" install a manual clock first. Sections are shared objects, so some checks
 * compare pointers and others only begin and end times.
 */
#include "engine/chart/JQTimeTable.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

#include <nlohmann/json.hpp>

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQTimeTablePage.h"
#include "engine/chart/JQTimeTableSuspend.h"
#include "engine/chart/JQTimeTableTrade.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/Clock.h"
#include "tests/engine/chart/ChartTestTimes.h"

using charttest::hk;
using charttest::ny;

namespace {

std::shared_ptr<JQTimeSection> section(uint32_t b, uint32_t e) { return std::make_shared<JQTimeSection>(b, e); }

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

// Makes new section objects on each call, so two lists built from the same pairs are equal through
// pairsOf but not by pointer.
JQTimeSectionList sections(const Pairs& pairs) {
  JQTimeSectionList out;
  for (const auto& [b, e] : pairs) out.push_back(section(b, e));
  return out;
}

// Reduces the shared pointers to plain times. Comparing the lists directly would compare addresses
// and fail for equal sections held in different objects.
Pairs pairsOf(const JQTimeSectionList& list) {
  Pairs out;
  for (const auto& s : list) out.emplace_back(s->beginTime(), s->endTime());
  return out;
}

// Hong Kong trading-day sessions of the given days (local dates).
JQTimeSectionList hkDays(const std::vector<std::tuple<int, unsigned, unsigned>>& days) {
  JQTimeSectionList out;
  for (const auto& [y, m, d] : days) {
    // The morning lasts 150 minutes and the afternoon 180. The group tests rely on this: a whole
    // day counts 150 + 180 + 1 = 331 items, a morning alone 151.
    out.push_back(section(hk(y, m, d, 9, 30), hk(y, m, d, 12, 0)));
    out.push_back(section(hk(y, m, d, 13, 0), hk(y, m, d, 16, 0)));
  }
  return out;
}

// Every weekday of Hong Kong between two dates, inclusive.
JQTimeSectionList hkWeekdays(int y, unsigned m1, unsigned d1, unsigned m2, unsigned d2) {
  // Both dates use the one year y, so a range cannot run over New Year. Only weekends are skipped;
  // public holidays count as trading days here.
  std::vector<std::tuple<int, unsigned, unsigned>> days;
  for (auto day = date::sys_days{date::year{y} / m1 / d1}; day <= date::sys_days{date::year{y} / m2 / d2};
       day += date::days{1}) {
    const date::weekday wd{day};
    if (wd == date::Saturday || wd == date::Sunday) continue;
    const date::year_month_day ymd{day};
    days.emplace_back(y, static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  }
  return hkDays(days);
}

// Takes ints and casts each one, so a test can mix plain and hex literals without a narrowing
// error; values above 255 would lose their high bits.
std::vector<uint8_t> bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

JQTimeTablePage decodeTrade(const std::vector<uint8_t>& body) {
  util_byteios_net r(body.data(), static_cast<uint32_t>(body.size()));
  return decodeTimeTableTradePage(r);
}

JQTimeTablePage decodeSuspend(const std::vector<uint8_t>& body) {
  util_byteios_net r(body.data(), static_cast<uint32_t>(body.size()));
  return decodeTimeTableSuspendPage(r);
}

// Gives a test a "now" of its own choosing. The clock stays installed through scoped_, which is
// declared after clock_ and is therefore destroyed before it.
class ClockedTest : public testengine::DataCase {
 protected:
  void setNow(uint32_t t) {
    clock_ = std::make_shared<platform::ManualClock>(platform::Clock::WallTime(std::chrono::seconds(t)));
    // On a second call, emplace destroys the earlier ScopedClock before it builds the new one, so
    // the two do not overlap.
    scoped_.emplace(clock_);
  }
  std::shared_ptr<platform::ManualClock> clock_;
  std::optional<platform::ScopedClock> scoped_;
};

}  // namespace

// ---- wire

TEST(JQTimeTableWire, RequestBodiesAreBigEndianAndExact) {
  // Market and type take one byte each and the two times four bytes each, high byte first:
  // 0x01020304 becomes 1, 2, 3, 4, and the body is 10 bytes long.
  EXPECT_EQ(encodeTimeTableTradeRequest(10, 2, 0x01020304, 0xFFFFFFFF),
            bytes({10, 2, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
  // Here the stock takes eight bytes and the times four each, 16 in all. The start time 5 shows
  // the padding: 0, 0, 0, 5.
  EXPECT_EQ(encodeTimeTableSuspendRequest(0x1122334455667788ULL, 5, 0x0A0B0C0D),
            bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0, 0, 0, 5, 0x0A, 0x0B, 0x0C, 0x0D}));
}

TEST(JQTimeTableWire, ProtocolTypeFoldsMinuteKinds) {
  // Types 10 and 11 share wire type 1 with plain minutes, while 12 and -1, outside the known
  // kinds, fall back to 0. The other listed types pass through unchanged.
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {2, 2}, {5, 5}, {9, 9}, {10, 1}, {11, 1}, {12, 0}, {-1, 0}};
  for (const auto& [type, wire] : cases) EXPECT_EQ(protocolTypeWithChartDataType(type), wire) << type;
}

TEST(JQTimeTableWire, TradePageDecodesAndEveryCutIsIncomplete) {
  // Layout: market 1, type 2, result 0, a four-byte next start of 0x30, a two-byte count of 2,
  // then two sections of eight bytes each. That makes 3 + 4 + 2 + 16 = 25 bytes.
  const auto body = bytes({1, 2, 0, 0, 0, 0, 0x30, 0, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4});
  const JQTimeTablePage page = decodeTrade(body);
  ASSERT_TRUE(page.complete);
  EXPECT_TRUE(page.success);
  EXPECT_EQ(page.marketID, 1);
  EXPECT_EQ(page.klineType, 2);
  EXPECT_EQ(page.nextStartTime, 0x30u);
  EXPECT_EQ(pairsOf(page.sections), (Pairs{{1, 2}, {3, 4}}));
  // Tries each length from 0 to 24. With 17 bytes the first section is whole, yet the list must
  // still be empty: a page hands over its full count of sections or none.
  for (size_t cut = 0; cut < body.size(); ++cut) {
    const JQTimeTablePage shortPage = decodeTrade(std::vector<uint8_t>(body.begin(), body.begin() + cut));
    EXPECT_FALSE(shortPage.complete) << cut;
    EXPECT_TRUE(shortPage.sections.empty()) << cut;
  }
  // Three bytes are a whole page when the result is not 0, since no next start or sections follow.
  // So complete tells whether the body was readable, and success whether the server answered with
  // data.
  const JQTimeTablePage failed = decodeTrade(bytes({1, 2, 7}));
  EXPECT_TRUE(failed.complete);
  EXPECT_FALSE(failed.success);
  EXPECT_EQ(failed.result, 7);
}

TEST(JQTimeTableWire, SuspendPageResults) {
  // The stock number as eight big-endian bytes; 0x02, 0x9A at the end gives 0x29A.
  const auto id = {0, 0, 0, 0, 0, 0, 0x02, 0x9A};
  auto withId = [&](std::initializer_list<int> rest) {
    std::vector<uint8_t> b;
    for (int x : id) b.push_back(static_cast<uint8_t>(x));
    for (int x : rest) b.push_back(static_cast<uint8_t>(x));
    return b;
  };
  // For suspensions, result 1 means there are none and counts as success. The body ends there, so
  // the decoder itself supplies the open-end next start that lets the fetch complete.
  const JQTimeTablePage none = decodeSuspend(withId({1}));
  EXPECT_TRUE(none.complete && none.success);
  EXPECT_EQ(none.nextStartTime, 0xFFFFFFFFu);
  EXPECT_TRUE(none.sections.empty());
  EXPECT_EQ(none.stockID, 0x29Au);

  // From 2 upwards the result is an error, though the page is still complete.
  const JQTimeTablePage error = decodeSuspend(withId({2}));
  EXPECT_TRUE(error.complete);
  EXPECT_FALSE(error.success);

  // After the eight id bytes come result 0, an open-end next start, a count of 1 and the section 9
  // to 10.
  const auto full = withId({0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0, 0, 0, 9, 0, 0, 0, 10});
  const JQTimeTablePage page = decodeSuspend(full);
  ASSERT_TRUE(page.complete && page.success);
  EXPECT_EQ(pairsOf(page.sections), (Pairs{{9, 10}}));
  // A count that promises more sections than the body holds.
  auto lying = full;
  // Index 14 is the low byte of the count: 8 id bytes, 1 result byte and 4 next-start bytes put
  // the count at 13 and 14.
  lying[14] = 2;
  EXPECT_FALSE(decodeSuspend(lying).complete);
}

// ---- paging

TEST(JQTimeTablePaging, PagesAdvanceCompleteOrFail) {
  // Builds a good page directly, so paging is tested apart from decoding. Callers switch off
  // complete or success to make a bad one.
  auto page = [](uint32_t next, Pairs p) {
    JQTimeTablePage pg;
    pg.complete = pg.success = true;
    pg.result = 0;
    pg.nextStartTime = next;
    pg.sections = sections(p);
    return pg;
  };
  JQTimeTable table;
  table.prepareTimeTableRequestWithStartTime(100, 1000);
  // 200 is past the page's start of 100 and short of the end at 1000, so another page is due and
  // the next request starts at 200.
  EXPECT_EQ(table.applyFetchedPage(page(200, {{100, 150}})), JQTimeTable::PageOutcome::kNextPage);
  EXPECT_EQ(table.newRequestNextStartTime(), 200u);
  // An open-end "next" completes even though the end is not open.
  EXPECT_EQ(table.applyFetchedPage(page(0xFFFFFFFF, {{200, 250}})), JQTimeTable::PageOutcome::kComplete);
  EXPECT_EQ(pairsOf(table.aryFetchedTimeSection()), (Pairs{{100, 150}, {200, 250}}));
  // The start of the whole fetch stays at 100 while the next start moves with each page.
  EXPECT_EQ(table.newRequestStartTime(), 100u);

  // A next start at the end completes too.
  table.prepareTimeTableRequestWithStartTime(100, 1000);
  // Preparing a fetch drops what an earlier one gathered; otherwise its sections would be mixed
  // into the new result.
  EXPECT_TRUE(table.aryFetchedTimeSection().empty());
  EXPECT_EQ(table.applyFetchedPage(page(1000, {})), JQTimeTable::PageOutcome::kComplete);

  // A page that does not move past its own start fails; its sections are not kept.
  table.prepareTimeTableRequestWithStartTime(0, 0xFFFFFFFF);
  // The first page moves the next start from 0 to 300. After that, 300 stands still and 100 goes
  // backwards, and either could make a fetch loop for ever.
  EXPECT_EQ(table.applyFetchedPage(page(300, {{1, 2}})), JQTimeTable::PageOutcome::kNextPage);
  EXPECT_EQ(table.applyFetchedPage(page(300, {{3, 4}})), JQTimeTable::PageOutcome::kFailed);
  EXPECT_EQ(table.applyFetchedPage(page(100, {{3, 4}})), JQTimeTable::PageOutcome::kFailed);
  EXPECT_EQ(pairsOf(table.aryFetchedTimeSection()), (Pairs{{1, 2}}));

  // A cut-short or failed page fails.
  JQTimeTablePage cut = page(400, {});
  // Its next start of 400 is past 300, so the position gives no reason to fail; only the complete
  // flag does.
  cut.complete = false;
  EXPECT_EQ(table.applyFetchedPage(cut), JQTimeTable::PageOutcome::kFailed);
  JQTimeTablePage failed = page(400, {});
  failed.success = false;
  EXPECT_EQ(table.applyFetchedPage(failed), JQTimeTable::PageOutcome::kFailed);
}

// Each page moves on by 10 and so passes the check for progress. Only the page limit can end this
// fetch.
TEST(JQTimeTablePaging, AFetchHasAFixedNumberOfPages) {
  JQTimeTable table;
  table.prepareTimeTableRequestWithStartTime(0, 0xFFFFFFFF);
  JQTimeTablePage pg;
  pg.complete = pg.success = true;
  uint32_t pages = 0;
  JQTimeTable::PageOutcome outcome = JQTimeTable::PageOutcome::kNextPage;
  // The bound of 100000 keeps the test from hanging if the table sets no limit.
  while (outcome == JQTimeTable::PageOutcome::kNextPage && pages < 100000) {
    pg.nextStartTime = table.newRequestNextStartTime() + 10;
    outcome = table.applyFetchedPage(pg);
    ++pages;
  }
  EXPECT_EQ(outcome, JQTimeTable::PageOutcome::kFailed);
  // The count includes the refused call: kMaxPagesPerFetch pages are accepted and the next one
  // fails.
  EXPECT_EQ(pages, JQTimeTable::kMaxPagesPerFetch + 1);
}

// ---- merging

TEST(JQTimeTableMerge, NeverDropsOrDuplicatesASession) {
  // One merge: the table before, the list that arrives and the table after. The begin of the first
  // fetched section decides where the new list takes over.
  struct Case {
    const char* name;
    Pairs table;
    Pairs fetched;
    Pairs expected;
  };
  // With {10,20}, {30,40}, {50,60} in the table and a list that begins at 30, everything from 30
  // on gives way and {10,20} stays. When the list begins after the last section's begin, that
  // section stays. In the final case {35,40} begins inside {30,40}, so it is left out and only
  // {50,60} is added.
  const std::vector<Case> cases = {
      {"empty list changes nothing", {{10, 20}}, {}, {{10, 20}}},
      {"into an empty table", {}, {{10, 20}, {30, 40}}, {{10, 20}, {30, 40}}},
      {"same begin replaces the last", {{10, 20}, {30, 35}}, {{30, 40}, {50, 60}}, {{10, 20}, {30, 40}, {50, 60}}},
      {"earlier begin replaces all from it", {{10, 20}, {30, 40}, {50, 60}}, {{30, 41}, {50, 61}, {70, 80}},
       {{10, 20}, {30, 41}, {50, 61}, {70, 80}}},
      {"later begin keeps the last section", {{10, 20}, {30, 40}}, {{50, 60}, {70, 80}},
       {{10, 20}, {30, 40}, {50, 60}, {70, 80}}},
      {"later begin inside the last section", {{10, 20}, {30, 40}}, {{35, 40}, {50, 60}},
       {{10, 20}, {30, 40}, {50, 60}}},
  };
  for (const auto& c : cases) {
    JQTimeTable table;
    table.setAryTimeSection(sections(c.table));
    table.appendNewTimeSection(sections(c.fetched));
    EXPECT_EQ(pairsOf(table.aryTimeSection()), c.expected) << c.name;
  }
}

TEST(JQTimeTableMerge, FetchedListIsMergedAndEmptied) {
  JQTimeTable table;
  table.setAryTimeSection(sections({{10, 20}}));
  table.prepareTimeTableRequestWithStartTime(10, 0xFFFFFFFF);
  JQTimeTablePage pg;
  pg.complete = pg.success = true;
  pg.nextStartTime = 0xFFFFFFFF;
  // The first section begins at 10 like the one in the table but ends later, so the merge must
  // lengthen it to 25 and not add a second one.
  pg.sections = sections({{10, 25}, {30, 40}});
  ASSERT_EQ(table.applyFetchedPage(pg), JQTimeTable::PageOutcome::kComplete);
  table.updateTimeTableWithFetchedTimeSection();
  EXPECT_TRUE(table.aryFetchedTimeSection().empty());
  EXPECT_EQ(pairsOf(table.aryTimeSection()), (Pairs{{10, 25}, {30, 40}}));
}

// ---- out of date

TEST_F(ClockedTest, SuspensionTableOutOfDateRules) {
  setNow(hk(2024, 3, 13, 10, 0));
  JQTimeTableSuspend table(700);
  EXPECT_TRUE(table.needToUpdateTimeTable()) << "never fetched";

  table.prepareTimeTableRequestWithStartTime(0, 0xFFFFFFFF);
  // Marks the fetch as done and takes the updated time from the installed clock.
  table.updateTimeTableWithRequestDone();
  EXPECT_EQ(table.updatedTime(), hk(2024, 3, 13, 10, 0));
  EXPECT_TRUE(table.needToUpdateTimeTable()) << "no section: asked again at every check";

  table.setAryTimeSection(sections({{hk(2024, 3, 13, 9, 30), hk(2024, 3, 13, 16, 0)}}));
  // A last section that ends today is enough here, although the fetch asked up to the open end. An
  // open end stored as the requested end makes the table stale below, so the done step must have
  // recorded another value.
  EXPECT_FALSE(table.needToUpdateTimeTable());

  table.setAryTimeSection(sections({{hk(2024, 3, 12, 9, 30), hk(2024, 3, 12, 16, 0)}}));
  EXPECT_TRUE(table.needToUpdateTimeTable()) << "last section ended yesterday";

  table.setAryTimeSection(sections({{hk(2024, 3, 13, 9, 30), hk(2024, 3, 13, 16, 0)}}));
  // One second decides: a requested end of 00:00:00 is stale, and 00:00:01 is current.
  table.setRequestedEndTime(hk(2024, 3, 13, 0, 0, 0));
  EXPECT_TRUE(table.needToUpdateTimeTable()) << "fetched before today's 00:00:01";
  table.setRequestedEndTime(hk(2024, 3, 13, 0, 0, 1));
  EXPECT_FALSE(table.needToUpdateTimeTable());
  // The open end is the largest 32-bit value, so a plain "not before today" comparison would
  // accept it. It has to count as stale all the same.
  table.setRequestedEndTime(0xFFFFFFFF);
  EXPECT_TRUE(table.needToUpdateTimeTable());
}

TEST_F(ClockedTest, TradeTableNeedsGroupsEndingTodayInItsMarket) {
  // 23:00 in New York on 12 March is already 13 March in Hong Kong.
  setNow(ny(2024, 3, 12, 23, 0));
  JQTimeTableTrade table(10, JQChartDataTypeMinute);
  table.setAryTimeSection(sections({{ny(2024, 3, 12, 9, 30), ny(2024, 3, 12, 16, 0)}}));
  // The requested end is on 12 March in New York, where it is still that day. Judged by Hong
  // Kong's calendar, this table would look a day old.
  table.setRequestedEndTime(ny(2024, 3, 12, 20, 0));
  EXPECT_TRUE(table.needToUpdateTimeTable()) << "no groups";
  table.updateGroupedTimeSection();
  ASSERT_EQ(table.aryGroupedTimeSection().size(), 1u);
  EXPECT_FALSE(table.needToUpdateTimeTable());

  // The same table in Hong Kong's calendar ended "yesterday".
  JQTimeTableTrade hkTable(1, JQChartDataTypeMinute);
  hkTable.setAryTimeSection(sections({{hk(2024, 3, 12, 9, 30), hk(2024, 3, 12, 16, 0)}}));
  // The requested end is already on 13 March, so the stale verdict comes from the last group,
  // which ended on 12 March.
  hkTable.setRequestedEndTime(hk(2024, 3, 13, 8, 0));
  hkTable.updateGroupedTimeSection();
  EXPECT_TRUE(hkTable.needToUpdateTimeTable());

  // A section added without regrouping leaves the last group behind.
  auto list = table.aryTimeSection();
  list.push_back(section(ny(2024, 3, 12, 17, 0), ny(2024, 3, 12, 18, 0)));
  table.setAryTimeSection(list);
  table.setAryGroupedTimeSection({});
  EXPECT_TRUE(table.needToUpdateTimeTable());
}

TEST_F(ClockedTest, PrepareStartsFromTheLastSectionsBegin) {
  setNow(hk(2024, 3, 13, 10, 0));
  JQTimeTableTrade table(1, JQChartDataTypeKDay);
  EXPECT_TRUE(table.checkAndPrepareTimeTableToUpdate());
  // Without sections, the request covers everything from 0 to the open end.
  EXPECT_EQ(table.newRequestStartTime(), 0u);
  EXPECT_EQ(table.newRequestEndTime(), 0xFFFFFFFFu);
  table.setAryTimeSection(sections({{hk(2024, 3, 4, 9, 30), hk(2024, 3, 8, 16, 0)}, {hk(2024, 3, 11, 9, 30), hk(2024, 3, 12, 16, 0)}}));
  EXPECT_TRUE(table.checkAndPrepareTimeTableToUpdate());
  // The start is the begin of the last run, 11 March, and not its end on 12 March. The run may
  // have grown since, and a reply with the same begin replaces it in the merge.
  EXPECT_EQ(table.newRequestNextStartTime(), hk(2024, 3, 11, 9, 30));
  EXPECT_EQ(table.newRequestStartTime(), hk(2024, 3, 11, 9, 30));
}

// ---- groups

TEST(JQTimeTableTradeGroups, FirstMinuteGroupingCoversTheLastTwoMonthsOfWholeDays) {
  JQTimeTableTrade table(1, JQChartDataTypeMinute);
  // The last section ends on 20 June at 16:00, so two months back is 20 April at 16:00. The days
  // from January up to there stay in the table but get no group.
  table.setAryTimeSection(hkWeekdays(2024, 1, 2, 6, 20));
  table.updateGroupedTimeSection();
  const auto& groups = table.aryGroupedTimeSection();
  ASSERT_FALSE(groups.empty());
  // 20 April 2024 is a Saturday: the first grouped day is Monday 22 April.
  EXPECT_EQ(groups.front()->groupBeginTime(), hk(2024, 4, 22, 9, 30));
  EXPECT_EQ(groups.back()->groupEndTime(), hk(2024, 6, 20, 16, 0));
  for (const auto& g : groups) {
    EXPECT_EQ(g->aryTimeSection().size(), 2u);
    // 150 morning minutes + 180 afternoon minutes + 1 = 331.
    EXPECT_EQ(g->itemCount(), 331u);
  }
  // Groups share the table's section objects.
  EXPECT_EQ(groups.back()->aryTimeSection().back().get(), table.aryTimeSection().back().get());
}

TEST(JQTimeTableTradeGroups, CutOffInsideADayStartsAtTheNextDay) {
  // The cut-off (Thursday 20 April 16:00) falls on a trading day: that day is left out whole.
  JQTimeTableTrade table(1, JQChartDataTypeMinute);
  // The days run from 3 April to 20 June 2023. 20 April is a trading day whose last session ends
  // exactly at the cut-off, so the first group is Friday 21 April.
  table.setAryTimeSection(hkWeekdays(2023, 4, 3, 6, 20));
  table.updateGroupedTimeSection();
  ASSERT_FALSE(table.aryGroupedTimeSection().empty());
  EXPECT_EQ(table.aryGroupedTimeSection().front()->groupBeginTime(), hk(2023, 4, 21, 9, 30));
}

TEST(JQTimeTableTradeGroups, LaterBuildsRebuildOnlyTheLastGroup) {
  JQTimeTableTrade table(1, JQChartDataTypeMinute);
  auto list = hkDays({{2024, 3, 11}, {2024, 3, 12}});
  list.pop_back();  // 12 March afternoon not known yet
  table.setAryTimeSection(list);
  table.updateGroupedTimeSection();
  ASSERT_EQ(table.aryGroupedTimeSection().size(), 2u);
  // Keeps the group itself, so that the later check can tell a group left alone from one rebuilt
  // with equal contents.
  const auto firstGroup = table.aryGroupedTimeSection().front();
  EXPECT_EQ(table.aryGroupedTimeSection().back()->itemCount(), 151u);

  // The list begins at 12 March 9:30, the same begin as the table's last section. The merge
  // replaces that morning and adds the afternoon and the next day.
  table.appendNewTimeSection(sections({{hk(2024, 3, 12, 9, 30), hk(2024, 3, 12, 12, 0)},
                                       {hk(2024, 3, 12, 13, 0), hk(2024, 3, 12, 16, 0)},
                                       {hk(2024, 3, 13, 9, 30), hk(2024, 3, 13, 12, 0)}}));
  table.updateGroupedTimeSection();
  const auto& groups = table.aryGroupedTimeSection();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].get(), firstGroup.get()) << "earlier groups are kept as they are";
  // The group for 12 March was built from its morning alone with 151 items. It must be rebuilt, or
  // the afternoon would be missing from it.
  EXPECT_EQ(groups[1]->itemCount(), 331u);
  EXPECT_EQ(groups[2]->groupBeginTime(), hk(2024, 3, 13, 9, 30));

  // Nothing new: nothing changes.
  const auto before = groups;
  table.updateGroupedTimeSection();
  EXPECT_EQ(table.aryGroupedTimeSection(), before);
}

// Day tables are grouped by year and count trading days, without the extra item of the minute
// groups.
TEST(JQTimeTableTradeGroups, DayTableRegroupsTheCurrentYear) {
  JQTimeTableTrade table(1, JQChartDataTypeKDay);
  table.setAryTimeSection(sections({{hk(2023, 12, 27, 9, 30), hk(2023, 12, 29, 16, 0)},
                                    {hk(2024, 1, 2, 9, 30), hk(2024, 1, 5, 16, 0)}}));
  table.updateGroupedTimeSection();
  ASSERT_EQ(table.aryGroupedTimeSection().size(), 2u);
  // 2 to 5 January is Tuesday to Friday, so 4 items.
  EXPECT_EQ(table.aryGroupedTimeSection()[1]->itemCount(), 4u);
  table.appendNewTimeSection(sections({{hk(2024, 1, 8, 9, 30), hk(2024, 1, 12, 16, 0)}}));
  table.updateGroupedTimeSection();
  ASSERT_EQ(table.aryGroupedTimeSection().size(), 2u);
  // 8 to 12 January adds 5 days to the group for 2024, 4 + 5 = 9, instead of opening a third
  // group. The 3 days of 2023 are untouched.
  EXPECT_EQ(table.aryGroupedTimeSection()[1]->itemCount(), 9u);
  EXPECT_EQ(table.aryGroupedTimeSection()[0]->itemCount(), 3u);
}

// ---- archive

TEST(JQTimeTableArchive, TradeTableRoundTripsWithSharedSections) {
  JQTimeTableTrade table(10, JQChartDataTypeMinute);
  table.setAryTimeSection(sections({{ny(2024, 3, 8, 9, 30), ny(2024, 3, 8, 16, 0)}, {ny(2024, 3, 11, 9, 30), ny(2024, 3, 11, 16, 0)}}));
  table.setRequestedStartTime(123);
  table.setRequestedEndTime(456);
  // Leaves a fetch prepared but not finished, to show below that its start does not reach the
  // archive.
  table.prepareTimeTableRequestWithStartTime(9, 10);
  table.updateGroupedTimeSection();
  nlohmann::json coder = nlohmann::json::object();
  table.encodeWithCoder(coder);
  // Round trip through the text form, as a stored archive would.
  auto back = JQTimeTableTrade::initWithCoder(nlohmann::json::parse(coder.dump()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->marketID(), 10);
  EXPECT_EQ(back->chartType(), JQChartDataTypeMinute);
  EXPECT_EQ(back->requestedStartTime(), 123u);
  EXPECT_EQ(back->requestedEndTime(), 456u);
  EXPECT_EQ(back->newRequestStartTime(), 0u) << "the fetch under way is not archived";
  EXPECT_EQ(pairsOf(back->aryTimeSection()), pairsOf(table.aryTimeSection()));
  ASSERT_EQ(back->aryGroupedTimeSection().size(), 2u);
  // 9:30 to 16:00 in New York is 390 minutes, plus 1.
  EXPECT_EQ(back->aryGroupedTimeSection()[1]->itemCount(), 391u);
  // Decoding must restore the sharing: the second group's section is the same object as the
  // table's second section, not an equal copy.
  EXPECT_EQ(back->aryGroupedTimeSection()[1]->aryTimeSection()[0].get(), back->aryTimeSection()[1].get());

  // A coder that is not an object, or whose section list has the wrong type, gives null and not a
  // half-filled table.
  EXPECT_FALSE(JQTimeTableTrade::initWithCoder(nlohmann::json::array()));
  coder["aryTimeSection"] = "not a list";
  EXPECT_FALSE(JQTimeTableTrade::initWithCoder(coder));
}

TEST(JQTimeTableArchive, SuspensionTableKeepsItsStock) {
  // The number needs more than 32 bits, so an archive that cut it short would be noticed.
  JQTimeTableSuspend table(0x1234567890ULL);
  table.setAryTimeSection(sections({{1, 2}}));
  nlohmann::json coder = nlohmann::json::object();
  table.encodeWithCoder(coder);
  auto back = JQTimeTableSuspend::initWithCoder(coder);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->stockID(), 0x1234567890ULL);
  EXPECT_EQ(pairsOf(back->aryTimeSection()), (Pairs{{1, 2}}));
}
