// Chart data laid out on trading-time tables, the snapshot merge, the push
// merge of the newest section and the whole-object BLOB.

#include "engine/chart/JQChartData.h"

#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQSubscribedMinuteItem.h"
#include "platform/Clock.h"
#include "tests/engine/chart/ChartDataTestSupport.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

#include <algorithm>
#include <random>
#include <typeinfo>

// typeid of the object a pointer holds (a dereference inside typeid would be
// an evaluated call).
template <class Pointer>
const std::type_info& dynamicTypeOf(const Pointer& pointer) {
  const auto& object = *pointer;
  return typeid(object);
}

namespace {

using charttest::hk;

constexpr uint64_t kDataStock = 700;

// Fixture holding a one-minute table for three Hong Kong trading days, 4 to 6 January 2021. SetUp
// installs the stock before a test builds a chart for it, and rebuilds the table for each test.
class ChartDataTest : public testengine::DataCase {
 protected:
  void SetUp() override {
    charttest::installStock(kDataStock);
    table_ = charttest::hkMinuteTable({{2021, 1, 4}, {2021, 1, 5}, {2021, 1, 6}});
  }

  // Lays out a type 1 chart from the given begin time and fills in no bars. The sections therefore
  // hold placeholder slots that have times, and they report no chart data.
  std::shared_ptr<JQChartData> minuteData(uint32_t begin) {
    auto data = JQChartData::chartDataWithStockID(kDataStock, 1, ChartDataEnvironment(parts_.sharedData()));
    data->updateDataSectionWithTradeTimeTable(*table_, begin);
    return data;
  }

  std::shared_ptr<ChartTimeTable> table_;
};

TEST_F(ChartDataTest, BeginTimeInsideBetweenAndAfterTheGroups) {
  struct Case {
    const char* name;
    uint32_t begin;
    size_t sections;
    uint32_t firstBegin;
  };
  // A begin time inside a day or in the gap before it keeps that day and the later ones, so both
  // of the first two rows start at 5 January 09:30. A begin time past the last group does not
  // leave an empty chart: all three days are laid out, just as for a begin time before the first.
  const Case cases[] = {
      // Inside the afternoon of day 2: the whole trading day is kept.
      {"inside", hk(2021, 1, 5, 14, 10), 2, hk(2021, 1, 5, 9, 30)},
      {"between", hk(2021, 1, 4, 20, 0), 2, hk(2021, 1, 5, 9, 30)},
      {"before", hk(2021, 1, 1), 3, hk(2021, 1, 4, 9, 30)},
      {"after", hk(2021, 1, 9), 3, hk(2021, 1, 4, 9, 30)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto data = minuteData(c.begin);
    ASSERT_EQ(data->aryDataSections().size(), c.sections);
    EXPECT_EQ(data->beginTime(), c.firstBegin);
    EXPECT_EQ(data->endTime(), hk(2021, 1, 6, 16, 0));
    for (const auto& s : data->aryDataSections()) {
      // The morning gives 151 slots, 09:30 to 12:00 with both ends, and the afternoon 180, 13:01
      // to 16:00, which makes 331 for the day.
      ASSERT_EQ(s->aryItems().size(), 331u);
      EXPECT_EQ(s->aryItems().front()->time(), s->beginTime());
      // Index 151 is the first afternoon slot. It lies 781 - 570 = 211 minutes after the open,
      // which is 13:01 and not 13:00, so the lunch break takes no slots and 13:00 has none.
      EXPECT_EQ(s->aryItems()[151]->time(), s->beginTime() + (13 * 60 + 1 - (9 * 60 + 30)) * 60);
      EXPECT_EQ(s->aryItems().back()->time(), s->endTime());
      EXPECT_FALSE(s->hasChartData());
    }
    EXPECT_EQ(data->dataItemCount(), static_cast<int>(331 * c.sections));
    EXPECT_EQ(data->timeTableUpdatedTime(), hk(2021, 1, 6, 16, 0));
  }
}

TEST_F(ChartDataTest, DayTableSplitsTheGroupAtTheBeginTime) {
  auto table = charttest::hkDayTable({{hk(2020, 3, 2), hk(2020, 3, 6)}, {hk(2021, 1, 4), hk(2021, 1, 8)}});
  auto data = JQChartData::chartDataWithStockID(kDataStock, 2, ChartDataEnvironment(parts_.sharedData()));
  // Unlike a minute chart, which keeps the whole trading day, a day chart cuts the group at the
  // begin time. Of 2 to 6 March 2020 the days 4, 5 and 6 remain, and the later group keeps its
  // five.
  data->updateDataSectionWithTradeTimeTable(*table, hk(2020, 3, 4));
  ASSERT_EQ(data->aryDataSections().size(), 2u);
  EXPECT_EQ(data->aryDataSections()[0]->aryItems().size(), 3u);
  EXPECT_EQ(data->aryDataSections()[0]->beginTime(), hk(2020, 3, 4));
  EXPECT_EQ(data->aryDataSections()[1]->aryItems().size(), 5u);
}

TEST_F(ChartDataTest, TableOfAnotherTypeOrMarketChangesNothing) {
  auto data = JQChartData::chartDataWithStockID(
      kDataStock, 2, ChartDataEnvironment(parts_.sharedData()));  // a day chart on a minute table
  data->updateDataSectionWithTradeTimeTable(*table_, 0);
  EXPECT_TRUE(data->aryDataSections().empty());
  // The us table is a copy, so changing its market leaves the fixture's table alone. It still
  // matches the chart in type, which makes the market the one reason for the refusal.
  auto us = *table_;
  us.marketID = 10;
  auto minute = JQChartData::chartDataWithStockID(kDataStock, 1, ChartDataEnvironment(parts_.sharedData()));
  minute->updateDataSectionWithTradeTimeTable(us, 0);
  EXPECT_TRUE(minute->aryDataSections().empty());
  EXPECT_EQ(minute->beginTime(), 0u);
  EXPECT_EQ(minute->endTime(), 0u);
  EXPECT_EQ(minute->dataItemCount(), 0);
}

TEST_F(ChartDataTest, SnapshotMergeTrimsLeadingSectionsAndCarriesPrices) {
  auto table = charttest::hkDayTable(
      {{hk(2019, 1, 7), hk(2019, 1, 11)}, {hk(2020, 1, 6), hk(2020, 1, 10)}, {hk(2021, 1, 4), hk(2021, 1, 8)}});
  auto data = JQChartData::chartDataWithStockID(kDataStock, 2, ChartDataEnvironment(parts_.sharedData()));
  data->updateDataSectionWithTradeTimeTable(*table, 0);
  ASSERT_EQ(data->aryDataSections().size(), 3u);
  auto point = [](uint32_t t, uint32_t p) {
    auto s = std::make_shared<JQSnapshotItem>();
    s->setTime(t);
    s->setPrice(p);
    return s;
  };
  // Read after the layout, so the later check for version + 1 counts the merge alone.
  const int version = data->dataVersion();
  // The first point lies before all three groups and the next one inside the last group. The merge
  // drops the 2019 and 2020 sections and also 4 and 5 January 2021, so the price 7 shows up in no
  // remaining slot.
  data->setArySnapshotItems({point(hk(2018, 5, 1), 7), point(hk(2021, 1, 6), 100),
                             point(hk(2021, 1, 8), 120)});
  data->updateDataSectionWithUpdatedSnapshotData();

  ASSERT_EQ(data->aryDataSections().size(), 1u);
  const auto& s = *data->aryDataSections()[0];
  // The days left are 6, 7 and 8 January. The first and last have points of their own, and the 7th
  // has none.
  ASSERT_EQ(s.aryItems().size(), 3u);
  EXPECT_EQ(s.beginTime(), hk(2021, 1, 6));
  EXPECT_EQ(s.aryItems()[0]->price(), 100u);
  EXPECT_EQ(s.aryItems()[1]->price(), 100u);  // between two points: the earlier one's price
  EXPECT_EQ(s.aryItems()[2]->price(), 120u);
  EXPECT_EQ(s.aryItems()[2]->itemType(), JQChartDataItemTypeNormal);  // day bars never turn Future
  EXPECT_TRUE(s.hasSnapshotData());
  EXPECT_FALSE(data->isFirstTimeFetchSnapshot());
  EXPECT_EQ(data->dataVersion(), version + 1);
  EXPECT_EQ(data->dataItemCount(), 3);
  // The merge uses up the pending points and leaves the snapshot begin time at zero.
  EXPECT_TRUE(data->arySnapshotItems().empty());
  EXPECT_EQ(data->updateSnapshotBeginTime(), 0u);
}

TEST_F(ChartDataTest, SnapshotMergeMarksMinuteBarsAfterTheLastPointFuture) {
  auto table = charttest::hkMinuteTable({{2021, 1, 4}}, 6);
  auto data = JQChartData::chartDataWithStockID(kDataStock, 6, ChartDataEnvironment(parts_.sharedData()));
  data->updateDataSectionWithTradeTimeTable(*table, 0);
  ASSERT_EQ(data->aryDataSections().size(), 1u);
  auto& items = data->aryDataSections()[0]->aryItems();
  // Five-minute bars are stamped at their end: 30 from 09:35 to 12:00 and 36 from 13:05 to 16:00.
  ASSERT_EQ(items.size(), 66u);
  auto p = std::make_shared<JQSnapshotItem>();
  p->setTime(items[1]->time());
  p->setPrice(55);
  // This has to be set before the merge, because slots ahead of the first point take their price
  // from it.
  data->aryDataSections()[0]->setLastClosePrice(50);
  data->setArySnapshotItems({p});
  data->updateDataSectionWithUpdatedSnapshotData();
  EXPECT_EQ(items[0]->price(), 50u);  // before the first point: the last close carried
  EXPECT_EQ(items[0]->itemType(), JQChartDataItemTypeNormal);
  EXPECT_EQ(items[1]->price(), 55u);
  // Future starts at the slot of the last point itself, not at the one after it. Slot 0, which
  // lies before that point, stays Normal.
  EXPECT_EQ(items[1]->itemType(), JQChartDataItemTypeFuture);
  EXPECT_EQ(items[65]->itemType(), JQChartDataItemTypeFuture);
}

// Builds a minute chart in which the newest section alone has real minute items; the older ones
// keep their placeholders. Slot n gets price 1000 + n, average 1000 + n / 2 in whole numbers,
// valid volume n and valid turnover 1000 * n, and the tests below work out their expected values
// from these. As a free function it cannot reach the fixture's parts_, so it asks testengine for
// the current data.
std::shared_ptr<JQChartData> filledMinuteData(const std::shared_ptr<ChartTimeTable>& table) {
  auto data = JQChartData::chartDataWithStockID(kDataStock, 1, ChartDataEnvironment(testengine::currentData()));
  data->updateDataSectionWithTradeTimeTable(*table, 0);
  auto& last = *data->aryDataSections().back();
  JQChartItems items;
  uint32_t n = 0;
  for (const auto& slot : last.aryItems()) {
    auto m = std::make_shared<JQMinuteItem>();
    // The new items take over the slot times, so the list still matches the trading-time table one
    // for one. Pushes find their slot by these times.
    m->setTime(slot->time());
    m->setPrice(1000 + n);
    m->setAverage(1000 + n / 2);
    m->setVolume(10 * n);
    m->setTurnover(10000 * n);
    m->setValidVolume(n);
    m->setValidTurnover(1000 * n);
    ++n;
    items.push_back(m);
  }
  last.setAryItems(std::move(items));
  // The flag has an effect here because the placeholders were replaced first; a section of
  // placeholders reports no chart data even with it set.
  last.setHasChartData(true);
  last.setLastClosePrice(999);
  data->updateSectionIndexItem();
  return data;
}

TEST_F(ChartDataTest, BlobRoundTripKeepsSectionsItemsAndIndex) {
  auto data = filledMinuteData(table_);
  data->setDataSectionUpdatedTime(123456);
  const auto blob = encodeChartBlob(*data);
  ASSERT_TRUE(blob);
  EXPECT_EQ(blob->size(), data->sizeForChartCoding());
  const auto back = decodeChartBlob<JQChartData>(*blob);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->dataVersion(), 1);
  EXPECT_EQ(back->stockID(), kDataStock);
  EXPECT_EQ(back->type(), 1);
  EXPECT_EQ(back->dataSectionUpdatedTime(), 123456u);
  EXPECT_EQ(back->timeTableUpdatedTime(), data->timeTableUpdatedTime());
  ASSERT_EQ(back->aryDataSections().size(), 3u);
  ASSERT_EQ(back->dataItemCount(), data->dataItemCount());
  for (size_t i = 0; i < 3; ++i) {
    const auto& a = *data->aryDataSections()[i];
    const auto& b = *back->aryDataSections()[i];
    EXPECT_EQ(b.hasChartData(), a.hasChartData());
    EXPECT_EQ(b.lastClosePrice(), a.lastClosePrice());
    EXPECT_EQ(b.subscribedDataUpdateRange(), (JQChartRange{0, 0}));
    ASSERT_EQ(b.aryItems().size(), a.aryItems().size());
    for (size_t j = 0; j < a.aryItems().size(); ++j) {
      // The first two sections hold placeholders and the last one minute items. Time and price are
      // read through the base class, so without this check an item rebuilt as the wrong class
      // could pass.
      EXPECT_EQ(dynamicTypeOf(b.aryItems()[j]), dynamicTypeOf(a.aryItems()[j]));
      EXPECT_EQ(b.aryItems()[j]->time(), a.aryItems()[j]->time());
      EXPECT_EQ(b.aryItems()[j]->price(), a.aryItems()[j]->price());
    }
  }
  // Slot 7 checks fields that the base class comparison above does not cover: valid turnover 7 *
  // 1000 = 7000 and average 1000 + 7 / 2 = 1003.
  const auto* m = dynamic_cast<const JQMinuteItem*>(back->aryDataSections()[2]->aryItems()[7].get());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->validTurnover(), 7000u);
  EXPECT_EQ(m->average(), 1003u);
}

TEST_F(ChartDataTest, DamagedBlobIsRejected) {
  auto data = filledMinuteData(table_);
  const auto blob = *encodeChartBlob(*data);
  // A cut-short BLOB is refused without reading past its end: every length
  // through the header and first index entries, about 300 spread over the
  // rest (each decode reads the whole BLOB), and the last bytes.
  std::vector<size_t> cuts;
  for (size_t n = 0; n < std::min<size_t>(blob.size(), 96); ++n) cuts.push_back(n);
  // The step is at least 2, so this loop can skip lengths near the end. The loop after it adds the
  // cuts that lack 1 to 8 bytes.
  for (size_t n = 96; n < blob.size(); n += std::max<size_t>(blob.size() / 300, 1) + 1) cuts.push_back(n);
  for (size_t back = 1; back <= 8 && back < blob.size(); ++back) cuts.push_back(blob.size() - back);
  for (const size_t n : cuts) {
    // The bytes are copied into a vector of exactly n, so a read past the cut leaves the buffer
    // instead of landing on the rest of the whole BLOB. With n = 0 this also covers empty input.
    std::vector<uint8_t> cut(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(decodeChartBlob<JQChartData>(cut), nullptr) << n;
  }
  // An index entry pointing at another item.
  auto badIndex = blob;
  // The element count starts at byte 18 and the first index entry at byte 23, which puts the
  // patched offset at byte 31. These positions are fixed by hand, so a change to the BLOB layout
  // must be followed here, or the patches hit other fields.
  const size_t firstEntry = 18 + 5;
  badIndex[firstEntry + 8] = 5;  // offset of entry 0
  EXPECT_EQ(decodeChartBlob<JQChartData>(badIndex), nullptr);
  // A huge element count.
  auto badCount = blob;
  badCount[18] = 0xFF;
  badCount[21] = 0x7F;
  EXPECT_EQ(decodeChartBlob<JQChartData>(badCount), nullptr);
  // Flipped bytes anywhere: a result, if any, is whole; never a crash.
  for (size_t i = 0; i < blob.size(); i += std::max<size_t>(blob.size() / 400, 13)) {
    auto flipped = blob;
    // XOR with a nonzero value changes the byte whatever it held. Some flips land in plain values
    // such as a price and may still decode, so a result is allowed, but its index must then lead
    // to items with matching times.
    flipped[i] ^= 0xA5;
    if (auto d = decodeChartBlob<JQChartData>(flipped)) {
      for (const auto& entry : d->arySectionIndex()) {
        const auto item = d->itemWithSectionIndexItem(*entry);
        ASSERT_TRUE(item) << i;
        EXPECT_EQ(item->time(), entry->time());
      }
    }
  }
}

TEST_F(ChartDataTest, PushMergeUpdatesTheSlotAndAverages) {
  auto data = filledMinuteData(table_);
  auto& last = *data->aryDataSections().back();
  auto push = std::make_shared<JQSubscribedMinuteItem>();
  const uint32_t t = last.aryItems()[10]->time();
  push->setTime(t);
  push->setPrice(0);  // takes the slot's price
  push->setVolume(5);
  push->setValidVolume(100);
  push->setValidTurnover(200000);
  push->setTimeType(JQSubscribedChartItemTypeNow);
  // The push replaces what the slot held and does not add to it: slot 10 had volume 100 and ends
  // with 5.
  ASSERT_TRUE(last.updateWithSubscribedItems({push}));
  const auto* m = dynamic_cast<const JQMinuteItem*>(last.aryItems()[10].get());
  EXPECT_EQ(m->price(), 1010u);
  EXPECT_EQ(m->volume(), 5u);
  // The range is the index of the first changed slot and a count, here slot 10 and one slot.
  EXPECT_EQ(last.subscribedDataUpdateRange(), (JQChartRange{10, 1}));
  ASSERT_TRUE(last.subscribedUpdatedLastOldItem());
  EXPECT_EQ(last.subscribedUpdatedLastOldItem()->price(), 1010u);
  // Averages recomputed: valid turnover over valid volume from the first minute.
  uint64_t v = 0, tv = 0;
  // Slots 0 to 9 bring valid volume 45 and valid turnover 45000. The push adds 100 and 200000, so
  // the average at slot 10 is 245000 / 145, cut to 1689.
  for (size_t i = 0; i <= 10; ++i) {
    const auto* x = dynamic_cast<const JQMinuteItem*>(last.aryItems()[i].get());
    v += x->validVolume();
    tv += x->validTurnover();
  }
  // The division is done in float, as the merge's result is expected to match to the unit. Integer
  // or double arithmetic could cut to a different number for large sums.
  EXPECT_EQ(m->average(), static_cast<uint32_t>(static_cast<float>(tv) / static_cast<float>(v)));

  // A first pushed item right after a Future slot is not merged.
  last.aryItems()[19]->setItemType(JQChartDataItemTypeFuture);
  auto late = std::make_shared<JQSubscribedMinuteItem>();
  late->setTime(last.aryItems()[20]->time());
  late->setPrice(5);
  EXPECT_FALSE(last.updateWithSubscribedItems({late}));
  EXPECT_EQ(last.aryItems()[20]->price(), 1020u);
  // Times that match no slot change nothing.
  auto stray = std::make_shared<JQSubscribedMinuteItem>();
  // Slots are a minute apart, so seven seconds past one of them matches none.
  stray->setTime(t + 7);
  EXPECT_FALSE(last.updateWithSubscribedItems({stray}));
}

// Merges that keep running sums against merges that sum the whole day each
// time (a twin whose sums are made stale before every push by a dataVersion
// bump): prices, volumes, averages, results and update ranges stay equal over
// long runs of pushes of one or more minutes, early and late in the day,
// with and without a change to the last pushed minute.
TEST_F(ChartDataTest, RunningAveragesMatchWholeDaySumsOverLongPushRuns) {
  auto data = filledMinuteData(table_);
  auto twinData = filledMinuteData(table_);
  auto& fast = *data->aryDataSections().back();
  auto& whole = *twinData->aryDataSections().back();
  // The averages from filledMinuteData do not follow from its valid sums, which give 1000 at any
  // slot with volume. Recalculating both sections first lets them start from averages that agree
  // with their items.
  fast.recalculateMinuteAverage();
  whole.recalculateMinuteAverage();
  const size_t n = fast.aryItems().size();
  // With a fixed seed and a plain remainder the pushes are the same on every run and with every
  // standard library, so the push number in a failure message can be reproduced.
  std::mt19937 random(7);
  auto pick = [&](size_t k) { return static_cast<size_t>(random() % k); };
  for (int push = 0; push < 2000; ++push) {
    JQChartItems pushed;
    const size_t count = 1 + pick(3);
    // Mostly the newest minutes, sometimes anywhere in the day.
    size_t at = pick(4) == 0 ? pick(n) : n - 1 - pick(std::min<size_t>(n, 5));
    // The index moves on by 1 or 2, so the times in a push rise without repeats and may skip a
    // minute. Near the close a push can end up shorter than count, but it is never empty, because
    // the first index is always inside the day.
    for (size_t k = 0; k < count && at < n; ++k, at += 1 + pick(2)) {
      auto p = std::make_shared<JQSubscribedMinuteItem>();
      p->setTime(fast.aryItems()[at]->time());
      p->setTimeType(JQSubscribedChartItemTypeNow);
      p->setPrice(pick(5) == 0 ? 0 : static_cast<uint32_t>(1000 + pick(50)));
      p->setVolume(pick(1000));
      p->setValidVolume(pick(3) == 0 ? 0 : pick(1000));
      p->setValidTurnover(pick(2000000));
      pushed.push_back(p);
    }
    whole.setDataVersion(whole.dataVersion() + 1);
    const bool changedFast = fast.updateWithSubscribedItems(pushed);
    const bool changedWhole = whole.updateWithSubscribedItems(pushed);
    ASSERT_EQ(changedFast, changedWhole) << push;
    ASSERT_EQ(fast.subscribedDataUpdateRange(), whole.subscribedDataUpdateRange()) << push;
    // The whole day is compared, not just the update range, because an average runs from the first
    // minute and so depends on the minutes before its slot.
    for (size_t i = 0; i < n; ++i) {
      const auto* a = dynamic_cast<const JQMinuteItem*>(fast.aryItems()[i].get());
      const auto* b = dynamic_cast<const JQMinuteItem*>(whole.aryItems()[i].get());
      ASSERT_EQ(a->price(), b->price()) << push << " item " << i;
      ASSERT_EQ(a->validVolume(), b->validVolume()) << push << " item " << i;
      ASSERT_EQ(a->average(), b->average()) << push << " item " << i;
    }
  }
  // Items replaced whole start the sums over.
  JQChartItems copies;
  for (const auto& item : fast.aryItems()) {
    // The items are new objects with one valid share worth 5000 each, while their averages are
    // still the ones left by the push run. Sums kept from the old items would give a wrong result
    // in the next merge.
    auto m = std::make_shared<JQMinuteItem>(*dynamic_cast<const JQMinuteItem*>(item.get()));
    m->setValidVolume(1);
    m->setValidTurnover(5000);
    copies.push_back(m);
  }
  fast.setAryItems(std::move(copies));
  auto last = std::make_shared<JQSubscribedMinuteItem>();
  last->setTime(fast.aryItems()[n - 1]->time());
  last->setTimeType(JQSubscribedChartItemTypeNow);
  last->setPrice(1234);
  last->setValidVolume(1);
  last->setValidTurnover(7000);
  ASSERT_TRUE(fast.updateWithSubscribedItems({last}));
  // (n - 1) * 5000 + 7000 over n shares.
  const auto* tail = dynamic_cast<const JQMinuteItem*>(fast.aryItems()[n - 1].get());
  // With 331 slots this is (330 * 5000 + 7000) / 331, cut to 5006.
  EXPECT_EQ(tail->average(), static_cast<uint32_t>(static_cast<float>((n - 1) * 5000 + 7000) / static_cast<float>(n)));
  // The push touched the last slot alone, yet slot 0 now has the average of its new values, so the
  // day was summed again from its first minute.
  EXPECT_EQ(dynamic_cast<const JQMinuteItem*>(fast.aryItems()[0].get())->average(), 5000u);
}

TEST_F(ChartDataTest, PlaceholderSectionsReportNoChartData) {
  auto data = minuteData(0);
  auto& s = *data->aryDataSections()[0];
  // The slots are still placeholders, so setting the chart flag does not make the section report
  // chart data. The snapshot flag has no such condition and reads back as set.
  s.setHasChartData(true);
  EXPECT_FALSE(s.hasChartData());
  EXPECT_FALSE(s.hasSnapshotData());
  s.setHasSnapshotData(true);
  EXPECT_TRUE(s.hasSnapshotData());
}

}  // namespace
