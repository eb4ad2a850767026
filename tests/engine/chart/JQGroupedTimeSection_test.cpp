/*
 * Checks how a list of trading sections is cut into groups for a chart type, how many chart items
 * each group counts, and how a group is cut again from a given time. The grouping tests go through
 * JQTimeTableTrade and read the finished counts. The split tests fill a JQGroupedTimeSection by
 * hand, and the group they get back has no count until it is asked to update it. Many checks
 * compare section addresses rather than times, because whether a section is shared or newly made
 * is part of what is tested.
 */
#include "engine/chart/JQGroupedTimeSection.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/chart/JQTimeTableTrade.h"
#include "engine/core/JQCalendar.h"
#include "tests/engine/chart/ChartTestTimes.h"

using namespace charttest;

namespace {

// Each call makes a separate object, so two sections with equal times still differ by address.
std::shared_ptr<JQTimeSection> sec(uint32_t begin, uint32_t end) {
  return std::make_shared<JQTimeSection>(begin, end);
}

// Two Hong Kong trading days of morning and afternoon, the second with a
// late open, and a third day holding one morning only.
JQTimeSectionList hongKongDays() {
  return {sec(hk(2015, 3, 3, 9, 30), hk(2015, 3, 3, 12, 0)), sec(hk(2015, 3, 3, 13, 0), hk(2015, 3, 3, 16, 0)),
          sec(hk(2015, 3, 4, 9, 45), hk(2015, 3, 4, 12, 0)), sec(hk(2015, 3, 4, 13, 0), hk(2015, 3, 4, 16, 0)),
          sec(hk(2015, 3, 5, 9, 30), hk(2015, 3, 5, 12, 0))};
}

// The pointers own nothing: the list, or another holder of its sections, must outlive the result.
// Comparing them tests identity, which equal times alone would not show.
std::vector<JQTimeSection*> raw(const JQTimeSectionList& list) {
  std::vector<JQTimeSection*> out;
  for (const auto& s : list) out.push_back(s.get());
  return out;
}

TEST(Grouping, IntradayGroupsOneTradingDayEach) {
  const auto sections = hongKongDays();
  auto minute = JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, 1, kHongKongMarket);
  ASSERT_TRUE(minute);
  ASSERT_EQ(minute->size(), 3u);
  // 9:30 to 12:00 is 150 minutes and counts both ends, giving 151. The afternoon's 180 minutes add
  // only 180, so a day's later section does not count its opening minute again.
  EXPECT_EQ((*minute)[0]->itemCount(), 151u + 180u);
  EXPECT_EQ((*minute)[1]->itemCount(), 136u + 180u);  // the late open is walked
  EXPECT_EQ((*minute)[2]->itemCount(), 151u);
  // The groups share the table's section objects.
  EXPECT_EQ(raw((*minute)[1]->aryTimeSection()), (std::vector<JQTimeSection*>{sections[2].get(), sections[3].get()}));
  // The group runs from its first section's begin to its last section's end, with the lunch break
  // inside.
  EXPECT_EQ((*minute)[0]->groupBeginTime(), hk(2015, 3, 3, 9, 30));
  EXPECT_EQ((*minute)[0]->groupEndTime(), hk(2015, 3, 3, 16, 0));

  auto m60 = JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, 9, kHongKongMarket);
  ASSERT_TRUE(m60);
  // The first day trades 330 minutes and the second 315. Both are more than five full hours, and
  // both come to six items.
  EXPECT_EQ((*m60)[0]->itemCount(), 6u);
  EXPECT_EQ((*m60)[1]->itemCount(), 6u);

  // US: grouped by the day in New York. The second day's afternoon begins
  // after midnight in Hong Kong, so any other zone would cut that day in two.
  const JQTimeSectionList us = {sec(ny(2026, 3, 6, 9, 30), ny(2026, 3, 6, 16, 0)),
                                sec(ny(2026, 3, 9, 9, 30), ny(2026, 3, 9, 12, 0)),
                                sec(ny(2026, 3, 9, 13, 0), ny(2026, 3, 9, 16, 0))};
  auto usGroups = JQTimeTableTrade::groupedTimeSectionForTimeSection(us, 1, kUSMarket);
  ASSERT_TRUE(usGroups);
  ASSERT_EQ(usGroups->size(), 2u);
  EXPECT_EQ((*usGroups)[0]->itemCount(), 391u);
  EXPECT_EQ((*usGroups)[1]->itemCount(), 151u + 180u);
}

TEST(Grouping, DayGroupsByCalendarYear) {
  const JQTimeSectionList sections = {
      sec(hk(2014, 12, 29, 9, 30), hk(2014, 12, 31, 16, 0)),  // same month: 31 - 29 + 1
      sec(hk(2015, 1, 2, 9, 30), hk(2015, 1, 2, 16, 0)),       // one day
      sec(hk(2015, 2, 28, 9, 30), hk(2015, 3, 2, 16, 0)),      // across months: walked
      sec(hk(2015, 3, 3, 9, 30), hk(2015, 3, 7, 16, 0)),       // 3 to 7 March: 5
  };
  auto groups = JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, 2, kHongKongMarket);
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0]->itemCount(), 3u);
  EXPECT_EQ((*groups)[0]->aryTimeSection().size(), 1u);
  // The walked section gives 4, not 3: day steps from 9:30 land on 28 February, 1 March and 2
  // March, and the end at 16:00 is one more item. Sections within one month have no such extra
  // item.
  EXPECT_EQ((*groups)[1]->itemCount(), 1u + 4u + 5u);
}

// One short section per year for thirteen years: the first group takes eleven of them, and 2016
// opens the second.
TEST(Grouping, WeekGroupsSpanElevenYears) {
  JQTimeSectionList sections;
  for (int year = 2005; year <= 2017; ++year)
    sections.push_back(sec(hk(year, 6, 1, 9, 30), hk(year, 6, 3, 16, 0)));
  auto groups = JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, 3, kHongKongMarket);
  ASSERT_TRUE(groups);
  ASSERT_EQ(groups->size(), 2u);
  EXPECT_EQ((*groups)[0]->aryTimeSection().size(), 11u);  // 2005 to 2015
  EXPECT_EQ((*groups)[0]->aryTimeSection().back()->beginTime(), hk(2015, 6, 1, 9, 30));
  EXPECT_EQ((*groups)[1]->aryTimeSection().front()->beginTime(), hk(2016, 6, 1, 9, 30));
  // Counted with day steps, not week steps: 1, 2, 3 June and the end at 16:00.
  EXPECT_EQ((*groups)[0]->itemCount(), 11u * 4u);
}

TEST(Grouping, MonthAndYearTakeOneGroupAndBadInputGivesNone) {
  const JQTimeSectionList sections = {sec(hk(2010, 1, 4, 9, 30), hk(2012, 12, 31, 16, 0)),
                                      sec(hk(2013, 1, 2, 9, 30), hk(2013, 6, 28, 16, 0))};
  auto months = JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, 4, kHongKongMarket);
  ASSERT_TRUE(months);
  ASSERT_EQ(months->size(), 1u);
  const JQCalendar& cal = JQCalendar::defaultHongKongCalendar();
  EXPECT_EQ((*months)[0]->itemCount(),
            static_cast<uint32_t>(JQTimeTableTrade::itemCountInTimeSection(*sections[0], 4, cal) +
                                  JQTimeTableTrade::itemCountInTimeSection(*sections[1], 4, cal)));
  // Written out as numbers, so that an error shared by the group and itemCountInTimeSection still
  // shows. Month steps from 4 January 2010 give the begin and 35 more up to 4 December 2012, then
  // the end: 37. The second section gives 7 in the same way.
  EXPECT_EQ((*months)[0]->itemCount(), (1u + 35u + 1u) + (1u + 5u + 1u));
  auto years = JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, 5, kHongKongMarket);
  ASSERT_TRUE(years);
  // Year steps give 2010, 2011, 2012 and the end, then 2013 and its end.
  EXPECT_EQ((*years)[0]->itemCount(), 4u + 2u);

  EXPECT_FALSE(JQTimeTableTrade::groupedTimeSectionForTimeSection({}, 1, kHongKongMarket));
  EXPECT_FALSE(JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, 0, kHongKongMarket));
  EXPECT_FALSE(JQTimeTableTrade::groupedTimeSectionForTimeSection(sections, 12, kHongKongMarket));
}

TEST(Split, IntradaySplitReturnsWholeTradingDay) {
  JQGroupedTimeSection group;
  group.setAryTimeSection(hongKongDays());
  // A count that fits no real total, so a split that copied it would be noticed below.
  group.setItemCount(999);
  const auto& all = group.aryTimeSection();

  // 14:10 lies in the second day's afternoon, yet the result must start with that day's morning
  // section.
  auto fromAfternoon = group.splitNewGroupedTimeSectionWithBeginTime(hk(2015, 3, 4, 14, 10), 1, kHongKongMarket);
  ASSERT_TRUE(fromAfternoon);
  EXPECT_EQ(raw(fromAfternoon->aryTimeSection()),
            (std::vector<JQTimeSection*>{all[2].get(), all[3].get(), all[4].get()}));
  EXPECT_EQ(fromAfternoon->itemCount(), 0u);
  fromAfternoon->updateItemCountWithChartType(1, kHongKongMarket);
  EXPECT_EQ(fromAfternoon->itemCount(), 136u + 180u + 151u);

  auto fromMorning = group.splitNewGroupedTimeSectionWithBeginTime(hk(2015, 3, 3, 9, 30), 9, kHongKongMarket);
  ASSERT_TRUE(fromMorning);
  EXPECT_EQ(fromMorning->aryTimeSection().size(), 5u);
}

TEST(Split, DaySplitStartsAtTheTime) {
  JQGroupedTimeSection group;
  group.setAryTimeSection({sec(hk(2015, 3, 2, 9, 30), hk(2015, 3, 6, 16, 0)),
                           sec(hk(2015, 3, 9, 9, 30), hk(2015, 3, 13, 16, 0))});
  const auto& all = group.aryTimeSection();

  // Noon on 4 March is inside the first section, so that section has to be cut.
  const uint32_t inside = hk(2015, 3, 4, 12, 0);
  auto split = group.splitNewGroupedTimeSectionWithBeginTime(inside, 2, kHongKongMarket);
  ASSERT_TRUE(split);
  ASSERT_EQ(split->aryTimeSection().size(), 2u);
  EXPECT_EQ(split->aryTimeSection()[0]->beginTime(), inside);
  EXPECT_EQ(split->aryTimeSection()[0]->endTime(), hk(2015, 3, 6, 16, 0));
  EXPECT_NE(split->aryTimeSection()[0].get(), all[0].get());  // a new section, the table's untouched
  EXPECT_EQ(all[0]->beginTime(), hk(2015, 3, 2, 9, 30));
  EXPECT_EQ(split->aryTimeSection()[1].get(), all[1].get());

  struct Case {
    const char* name;
    uint32_t time;
    std::vector<JQTimeSection*> expected;
  };
  const std::vector<Case> cases = {
      {"in the gap", hk(2015, 3, 7, 12, 0), {all[1].get()}},
      {"before the first", hk(2015, 3, 1), {all[0].get(), all[1].get()}},
  };
  for (const auto& c : cases) {
    auto g = group.splitNewGroupedTimeSectionWithBeginTime(c.time, 2, kHongKongMarket);
    ASSERT_TRUE(g) << c.name;
    EXPECT_EQ(raw(g->aryTimeSection()), c.expected) << c.name;
  }
  // At a section's begin, a day chart still starts with a new section.
  auto atBegin = group.splitNewGroupedTimeSectionWithBeginTime(hk(2015, 3, 9, 9, 30), 2, kHongKongMarket);
  ASSERT_EQ(atBegin->aryTimeSection().size(), 1u);
  EXPECT_EQ(atBegin->aryTimeSection()[0]->beginTime(), hk(2015, 3, 9, 9, 30));
  EXPECT_EQ(atBegin->aryTimeSection()[0]->endTime(), hk(2015, 3, 13, 16, 0));

  // Just past the last section's end nothing remains, so there is no group, as with an empty one.
  EXPECT_FALSE(group.splitNewGroupedTimeSectionWithBeginTime(hk(2015, 3, 13, 16, 0, 1), 2, kHongKongMarket));
  EXPECT_FALSE(JQGroupedTimeSection().splitNewGroupedTimeSectionWithBeginTime(inside, 2, kHongKongMarket));
}

TEST(GroupedTimeSection, EmptyGroupAndDescription) {
  JQGroupedTimeSection group;
  EXPECT_EQ(group.groupBeginTime(), 0u);
  EXPECT_EQ(group.groupEndTime(), 0u);
  EXPECT_EQ(group.description(), "组合时间分段 0(0)\n");
  group.setAryTimeSection(hongKongDays());
  // The description must print this stored number beside the five sections, not a fresh count.
  group.setItemCount(7);
  const std::string text = group.description();
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(text.rfind("组合时间分段 5(7)\n开始 JQTimeSection  beginTime: ", 0), 0u) << text;
  EXPECT_NE(text.find("结束 JQTimeSection"), std::string::npos) << text;
}

}  // namespace
