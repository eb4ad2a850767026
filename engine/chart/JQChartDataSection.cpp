/*
 * Keeps the time slots of one chart section and the data in them. A new section gets one plain
 * snapshot item for each item time of its trading sessions; fetched minute or K-line items later
 * take their place, and pushed items are then written into the slots with the same time. Minute
 * averages come from running sums that are cached for each slot, so a push recalculates only from
 * the lowest changed slot. The cache is tied to the item array, the data version and the last
 * close, and the merge must lower its valid range whenever it changes a slot. The section is also
 * written to and read from the chart cache in a fixed field order.
 */
#include "engine/chart/JQChartDataSection.h"

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQSubscribedKLineItem.h"
#include "engine/chart/JQSubscribedMinuteItem.h"
#include "engine/chart/ChartDataEnvironment.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQStock.h"
#include "platform/Log.h"

#include <algorithm>
#include <typeinfo>

// Exact class tests are needed because minute and K-line items are snapshot items too, so a
// dynamic_cast would not tell an unfilled slot from a filled one. Null fails all three.
bool isExactlySnapshotItem(const JQSnapshotItem* item) { return item && typeid(*item) == typeid(JQSnapshotItem); }
bool isExactlyMinuteItem(const JQSnapshotItem* item) { return item && typeid(*item) == typeid(JQMinuteItem); }
bool isExactlyKLineItem(const JQSnapshotItem* item) { return item && typeid(*item) == typeid(JQKLineItem); }

namespace {

// For these two codes the average line simply follows the price. An unknown stock counts as
// ordinary.
bool isSpecialIndexCode(const ChartDataEnvironment& environment, uint64_t stockID) {
  const auto stock = environment.stockByID(stockID);
  return stock && (stock->code() == "800000" || stock->code() == "800100");
}

// Time types other than finished, now and suspended leave the slot's type alone, so a future slot
// stays future.
int itemTypeForTimeType(int timeType, int current) {
  if (timeType == JQSubscribedChartItemTypeFinished || timeType == JQSubscribedChartItemTypeNow)
    return JQChartDataItemTypeNormal;
  if (timeType == JQSubscribedChartItemTypeSuspended) return JQChartDataItemTypeSuspended;
  return current;
}

}  // namespace

std::shared_ptr<JQChartDataSection> JQChartDataSection::dataSectionWithStockID(
    uint64_t stockID, int chartType, std::shared_ptr<JQGroupedTimeSection> group, ChartDataEnvironment environment) {
  auto section = std::make_shared<JQChartDataSection>();
  section->environment_ = std::move(environment);
  section->stockID_ = stockID;
  section->type_ = chartType;
  section->groupedTimeSection_ = std::move(group);
  // Needs the environment, stock, type and group set above, as the slot times depend on all of
  // them.
  section->fillChartDataItemWithSnapshot(true);
  section->subscribedDataUpdateRange_ = JQChartRange{kJQNotFound, 0};
  return section;
}

// The flag alone is not enough: while the first slot is still a plain snapshot item the section
// counts as having no chart data, even if a reply has set the flag.
bool JQChartDataSection::hasChartData() const {
  if (!aryItems_.empty() && isExactlySnapshotItem(aryItems_.front().get())) return false;
  return hasChartData_;
}

std::shared_ptr<JQSnapshotItem> JQChartDataSection::aNewChartDataItemSnapshot(bool snapshot) const {
  if (snapshot) return std::make_shared<JQSnapshotItem>();
  if (isMinuteChartType(type_)) return std::make_shared<JQMinuteItem>();
  return std::make_shared<JQKLineItem>();
}

void JQChartDataSection::fillChartDataItemWithSnapshot(bool snapshot) {
  // Only an empty section is laid out, so calling this again can't add the slots twice.
  if (!groupedTimeSection_ || groupedTimeSection_->aryTimeSection().empty() || !aryItems_.empty()) return;
  // Types outside 1 to 11 step by 0 and would never reach a session's end.
  if (type_ < 1 || type_ > 11) return;
  const JQCalendar& calendar = environment_.calendarForStockID(stockID_);
  for (const auto& session : groupedTimeSection_->aryTimeSection()) {
    if (!session) continue;
    const uint32_t end = session->endTime();
    uint32_t t = firstItemTimeOfChartData(session->beginTime(), type_, end, calendar);
    while (t <= end) {
      auto item = aNewChartDataItemSnapshot(snapshot);
      item->setTime(t);
      aryItems_.push_back(std::move(item));
      const uint32_t next = nextItemTimeOfChartData(type_, t, true, end, calendar);
      // A next time that does not move forward ends the session, since the loop would otherwise
      // never finish.
      if (next <= t) break;
      t = next;
    }
  }
  if (groupedTimeSection_->itemCount() != aryItems_.size())
    LOG_VERBOSE("self.groupedTimeSection.itemCount != self.aryItems.count");
}

void JQChartDataSection::recalculateMinuteAverage() { recalculateMinuteAverageFrom(0); }

// The cached sums are valid only for the same array, item count, last close, data version and
// stock. An item exchanged within the array goes unnoticed here, which is why the items' addresses
// are compared separately before sums are reused.
bool JQChartDataSection::averageSumsMatch() const {
  const AverageSums& c = averageSums_;
  return c.built && c.itemsData == aryItems_.data() && c.count == aryItems_.size() && c.lastClose == lastClosePrice_ &&
         c.dataVersion == dataVersion_ && c.stockID == stockID_;
}

// Recalculates the averages from the given slot to the end, starting earlier if the cached sums
// don't reach that far. Does nothing unless the first and last items are plain minute items.
void JQChartDataSection::recalculateMinuteAverageFrom(size_t first) {
  if (aryItems_.empty() || !isExactlyMinuteItem(aryItems_.front().get()) ||
      !isExactlyMinuteItem(aryItems_.back().get()))
    return;
  AverageSums& c = averageSums_;
  const size_t n = aryItems_.size();
  if (!averageSumsMatch()) {
    c.built = true;
    c.itemsData = aryItems_.data();
    c.count = n;
    c.lastClose = lastClosePrice_;
    c.dataVersion = dataVersion_;
    c.stockID = stockID_;
    c.index = isSpecialIndexCode(environment_, stockID_);
    c.timesIncreasing = true;
    // Remembered so that slotOfTime knows whether a binary search is allowed.
    for (size_t i = 1; i < n && c.timesIncreasing; ++i)
      c.timesIncreasing = aryItems_[i - 1]->time() < aryItems_[i]->time();
    c.validUpTo = 0;
    c.after.assign(n, {});
    c.items.assign(n, nullptr);
  }
  // Sums at and beyond validUpTo are out of date, so the work can't start after it. Asked for slot
  // 50 with validUpTo at 40, it starts at 40.
  first = std::min(first, c.validUpTo);
  // The state carried in must still be the one the item before shows.
  if (first > 0 && !c.index) {
    const JQSnapshotItem* previous = aryItems_[first - 1].get();
    const auto* m = dynamic_cast<const JQMinuteItem*>(previous);
    // The merge also writes averages directly. If the previous slot holds another item, or shows
    // an average the sums did not produce, the carried state is not used and the calculation
    // starts from slot 0.
    if (previous != c.items[first - 1] || (m && m->average() != c.after[first - 1].average)) first = 0;
  }
  if (c.index) {
    for (size_t i = first; i < n; ++i) {
      if (auto* m = dynamic_cast<JQMinuteItem*>(aryItems_[i].get())) m->setAverage(m->price());
      c.items[i] = aryItems_[i].get();
    }
    c.validUpTo = n;
    return;
  }
  // The average before the first trade is the last close, which later slots carry on until a price
  // or volume replaces it.
  AverageSums::After state = first == 0 ? AverageSums::After{0, 0, lastClosePrice_} : c.after[first - 1];
  for (size_t i = first; i < n; ++i) {
    JQSnapshotItem* item = aryItems_[i].get();
    c.items[i] = item;
    if (auto* m = dynamic_cast<JQMinuteItem*>(item)) {
      state.volume += m->validVolume();
      state.turnover += m->validTurnover();
      uint32_t candidate = m->price();
      // With a last close of 500, a first minute without price or volume keeps 500. A second one
      // with turnover 103000 and volume 200 gives 515. Before any volume, a minute's own price is
      // its average.
      if (state.volume != 0) {
        const float value = static_cast<float>(state.turnover) / static_cast<float>(state.volume);
        // Converting a float outside the range of uint32_t is undefined in C++, so such a value
        // becomes 0, and 0 keeps the average carried so far. The fraction is cut off, not rounded.
        candidate = (value > 0 && value < 4294967295.0f) ? static_cast<uint32_t>(value) : 0;
      }
      if (candidate != 0) state.average = candidate;
      m->setAverage(state.average);
    }
    c.after[i] = state;
  }
  c.validUpTo = n;
}

// Finds the slot with exactly this time at or after the cursor and returns the item count if there
// is none. Without a matching cache the order of the times is unknown, so the slots are scanned
// one by one.
size_t JQChartDataSection::slotOfTime(size_t cursor, uint32_t time) const {
  const size_t count = aryItems_.size();
  if (averageSumsMatch() && averageSums_.timesIncreasing) {
    auto it = std::lower_bound(aryItems_.begin() + static_cast<std::ptrdiff_t>(std::min(cursor, count)),
                               aryItems_.end(), time, [](const auto& item, uint32_t t) { return item->time() < t; });
    return it != aryItems_.end() && (*it)->time() == time ? static_cast<size_t>(it - aryItems_.begin()) : count;
  }
  for (size_t j = cursor; j < count; ++j)
    if (aryItems_[j]->time() == time) return j;
  return count;
}

// Merges pushed items into the slots of equal time and returns whether any slot changed. Pushed
// items without a slot are skipped; no slots are added.
bool JQChartDataSection::updateWithSubscribedItems(const JQChartItems& pushed) {
  if (pushed.empty()) return false;
  size_t cursor = 0;
  uint32_t first = kJQNotFound;
  uint32_t matched = 0;
  bool changed = false;
  size_t lowestChanged = aryItems_.size();
  const size_t count = aryItems_.size();
  for (size_t k = 0; k < pushed.size(); ++k) {
    const auto* p = pushed[k].get();
    if (!p) continue;
    const bool isLast = k + 1 == pushed.size();
    const size_t j = slotOfTime(cursor, p->time());
    if (j == count) {
      if (count > 0) cursor = count - 1;
      continue;
    }
    // The item scanned last before the slot, none when the slot is the cursor.
    const JQSnapshotItem* before = j > cursor ? aryItems_[j - 1].get() : nullptr;
    // If the slot before the first pushed item is still future, minutes are missing in between.
    // Nothing has been written at this point, so the push is refused whole and the caller's
    // completeness check can have the section fetched.
    if (k == 0 && j >= 1 && aryItems_[j - 1]->itemType() == JQChartDataItemTypeFuture) return false;
    if (first == kJQNotFound) first = static_cast<uint32_t>(j);
    ++matched;
    JQSnapshotItem* s = aryItems_[j].get();
    // The pushed item is shared with the stock: its completion is a copy.
    uint32_t price = p->price();
    // A missing price is taken from the slot itself, then from the slot scanned before it, then
    // from the last close. It must be called before the slot's price is overwritten.
    auto completedPrice = [&]() {
      if (price != 0) return price;
      if (s->price() != 0) return s->price();
      if (before) return before->price();
      return lastClosePrice_;
    };
    if (auto* bar = dynamic_cast<JQKLineItem*>(s); bar && isExactlyKLineItem(s)) {
      const auto* pb = dynamic_cast<const JQSubscribedKLineItem*>(p);
      if (!pb) {
        cursor = j;
        continue;
      }
      // Taken before the setters below change the bar, and only for the last pushed item.
      if (isLast) subscribedUpdatedLastOldItem_ = bar->sameNewItem();
      bar->setItemType(itemTypeForTimeType(pb->timeType(), bar->itemType()));
      uint32_t open = pb->openPrice(), high = pb->highestPrice(), low = pb->lowestPrice();
      // Only a push without a price has its gaps filled. With a bar at price 520, open 510 and
      // high 0, an empty push keeps open 510 and sets the high to 520. With a price, the pushed
      // open, high and low are used as they are.
      if (price == 0) {
        price = completedPrice();
        if (open == 0) open = bar->openPrice() != 0 ? bar->openPrice() : price;
        if (high == 0) high = bar->highestPrice() != 0 ? bar->highestPrice() : price;
        if (low == 0) low = bar->lowestPrice() != 0 ? bar->lowestPrice() : price;
      }
      bar->setOpenPrice(open);
      bar->setPrice(price);
      bar->setHighestPrice(high);
      bar->setLowestPrice(low);
      bar->setVolume(pb->volume());
      bar->setTurnover(pb->turnover());
      changed = true;
    } else if (auto* minute = dynamic_cast<JQMinuteItem*>(s); minute && isExactlyMinuteItem(s)) {
      const auto* pm = dynamic_cast<const JQSubscribedMinuteItem*>(p);
      if (!pm) {
        cursor = j;
        continue;
      }
      price = completedPrice();
      bool recalculate = false;
      if (isLast) {
        subscribedUpdatedLastOldItem_ = minute->sameNewItem();
        // Compared before the setters run. The averages are recalculated only if the last pushed
        // minute really differs from what the slot held.
        recalculate = price != minute->price() || pm->validVolume() != minute->validVolume() ||
                      pm->validTurnover() != minute->validTurnover();
      }
      // Marks the sums from this slot on as out of date even if this push does not recalculate, so
      // the next calculation starts no later than here.
      averageSums_.validUpTo = std::min(averageSums_.validUpTo, j);
      lowestChanged = std::min(lowestChanged, j);
      minute->setItemType(itemTypeForTimeType(pm->timeType(), minute->itemType()));
      minute->setPrice(price);
      minute->setVolume(pm->volume());
      minute->setValidVolume(pm->validVolume());
      minute->setTurnover(pm->turnover());
      minute->setValidTurnover(pm->validTurnover());
      if (j == 0) {
        minute->setAverage(price);
      } else {
        const JQSnapshotItem* q = aryItems_[j - 1].get();
        // A provisional average: where the previous minute's average equals its price the new one
        // follows its own price, otherwise the previous average is carried on. The recalculation
        // below replaces it if it runs.
        if (const auto* qm = dynamic_cast<const JQMinuteItem*>(q))
          minute->setAverage(qm->average() == qm->price() ? price : qm->average());
        else
          minute->setAverage(q->price());
      }
      if (recalculate) recalculateMinuteAverageFrom(lowestChanged);
      changed = true;
    }
    // The cursor stays on the matched slot instead of moving past it, so a second pushed item with
    // the same time overwrites the first.
    cursor = j;
  }
  // Holds the first matched slot and the number of matches: slots 40, 41 and 42 give 40 and 3. It
  // stays unchanged if no earlier state of the last item was kept.
  if (changed && subscribedUpdatedLastOldItem_) subscribedDataUpdateRange_ = JQChartRange{first, matched};
  return changed;
}

bool JQChartDataSection::checkChartDataCompletion() {
  const uint32_t now = environment_.quoteNow().value_or(0);
  // Examines the items at most once a minute and answers true in between. A missing quote time
  // counts as 0 and therefore also gives true. The sum is made in 64 bits so that it can't wrap.
  if (static_cast<uint64_t>(now) <= static_cast<uint64_t>(lastCheckCompleteTime_) + 60) return true;
  const bool intraday = isMinuteChartType(type_) || isMinuteKLineChartType(type_);
  if (!intraday || aryItems_.empty()) {
    lastCheckCompleteTime_ = now;
    return true;
  }
  bool complete = true;
  for (const auto& item : aryItems_) {
    // Only slots before now must be filled; the running one and those after it may still be empty.
    if (item->time() >= now) break;
    const bool rightClass =
        isMinuteChartType(type_) ? isExactlyMinuteItem(item.get()) : isExactlyKLineItem(item.get());
    if (!rightClass || item->itemType() == JQChartDataItemTypeFuture) {
      complete = false;
      break;
    }
  }
  if (complete) {
    lastCheckCompleteTime_ = now;
    return true;
  }
  const auto stock = environment_.stockByID(stockID_);
  LOG_WARN("checkChartDataCompletion check result: {}  {}  {}  {}", "不完整", chartDataTypeName(type_),
           stock ? stock->name() : std::string("null"), stringFromChartTime(lastCheckCompleteTime_));
  // Recorded for a failed check too, so the caller refetches at most once a minute while the gap
  // remains.
  lastCheckCompleteTime_ = now;
  return false;
}

std::string JQChartDataSection::description() const {
  return "JQChartDataSection " + chartDataTypeName(type_) + " stockID " + std::to_string(stockID_) + " items " +
         std::to_string(aryItems_.size()) + " " + stringFromChartTime(beginTime()) + " - " +
         stringFromChartTime(endTime());
}

size_t JQChartDataSection::sizeForChartCoding() const {
  // The fixed fields of encodeWithChartCoder: type 1, stock ID 8, last close 4, three flags of 1
  // each and two times of 4 each make 24 bytes. A field added there has to be counted here.
  size_t size = 24;
  size += groupedTimeSection_ ? groupedTimeSection_->sizeForChartCoding()
                              : JQGroupedTimeSection::classSizeForChartCoding();
  size += sizeForChartCodingOfArray(aryItems_);
  return size;
}

// The order and widths must match initWithChartCoder exactly, as the record carries no field
// names. A section without a time group is refused before anything is written.
bool JQChartDataSection::encodeWithChartCoder(ChartCodingWriter& coder) const {
  if (!groupedTimeSection_) return false;
  coder.putU8(static_cast<uint8_t>(type_));
  coder.putU64(stockID_);
  coder.putU32(lastClosePrice_);
  coder.putU8(hasSnapshotData_ ? 1 : 0);
  coder.putU8(hasChartData_ ? 1 : 0);
  coder.putU8(didUpdatedSuspendStatus_ ? 1 : 0);
  coder.putU32(dataUpdatedTime_);
  coder.putU32(indicatorUpdatedTime_);
  if (!coder.ok()) return false;
  const bool groupOK = groupedTimeSection_->encodeWithChartCoder(coder);
  const bool itemsOK = groupOK && encodeArrayWithChartCoder(aryItems_, coder);
  return groupOK && itemsOK && coder.ok();
}

// Returns null for a record that is cut short or damaged. The environment is not part of the
// record, so the section comes back with a default one.
std::shared_ptr<JQChartDataSection> JQChartDataSection::initWithChartCoder(ChartCodingReader& coder) {
  auto section = std::make_shared<JQChartDataSection>();
  section->type_ = coder.getU8();
  section->stockID_ = coder.getU64();
  section->lastClosePrice_ = coder.getU32();
  section->hasSnapshotData_ = coder.getU8() != 0;
  section->hasChartData_ = coder.getU8() != 0;
  section->didUpdatedSuspendStatus_ = coder.getU8() != 0;
  section->dataUpdatedTime_ = coder.getU32();
  section->indicatorUpdatedTime_ = coder.getU32();
  if (!coder.ok()) return nullptr;
  section->groupedTimeSection_ = JQGroupedTimeSection::initWithChartCoder(coder);
  if (!section->groupedTimeSection_ || !coder.ok()) return nullptr;
  auto items = decodeArrayWithChartCoder<JQSnapshotItem>(coder);
  if (!items) return nullptr;
  // Stored data is untrusted: the items must keep the section's invariants
  // (one class throughout, ascending times) or the record is damaged.
  for (size_t i = 1; i < items->size(); ++i) {
    if ((*items)[i]->time() <= (*items)[i - 1]->time()) {
      coder.fail();
      return nullptr;
    }
  }
  section->aryItems_ = std::move(*items);
  // The version is not stored either; a loaded section starts again at 1.
  section->dataVersion_ = 1;
  section->subscribedDataUpdateRange_ = JQChartRange{0, 0};
  return section;
}
