/*
 * Handles a run of time sections as one unit: finds its ends, splits off its later part, counts
 * its items and stores it in two formats. The section list is expected in time order, since the
 * ends come from the first and last entries and the split scans forward. The item count is a
 * stored value that does not follow changes to the list; updateItemCountWithChartType has to be
 * called to refresh it.
 */
#include "engine/chart/JQGroupedTimeSection.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "engine/chart/ChartKeyedCoding.h"
#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/core/JQCalendar.h"

uint32_t JQGroupedTimeSection::groupBeginTime() const {
  return aryTimeSection_.empty() ? 0 : aryTimeSection_.front()->beginTime();
}

uint32_t JQGroupedTimeSection::groupEndTime() const {
  return aryTimeSection_.empty() ? 0 : aryTimeSection_.back()->endTime();
}

std::shared_ptr<JQGroupedTimeSection> JQGroupedTimeSection::splitNewGroupedTimeSectionWithBeginTime(
    uint32_t time, int chartType, uint8_t marketID) const {
  const size_t n = aryTimeSection_.size();
  size_t index = 0;
  bool containing = false;
  for (; index < n; ++index) {
    const JQTimeSection& s = *aryTimeSection_[index];
    // Both ends are inclusive, so a time shared by two sections belongs to the earlier one. A time
    // in a gap stops the scan at the next later section with containing still false, and that
    // section is then taken whole.
    if (s.beginTime() <= time && time <= s.endTime()) {
      containing = true;
      break;
    }
    if (s.beginTime() > time) break;
  }
  // Reached for an empty group as well as for a time after the last section.
  if (index == n) return nullptr;

  auto group = std::make_shared<JQGroupedTimeSection>();
  if (containing && (isMinuteChartType(chartType) || isMinuteKLineChartType(chartType))) {
    // An intraday chart always lays out whole trading days.
    const JQCalendar& calendar = JQCalendar::calendarWithMarketID(marketID);
    // With sections 9:30-12:00 and 13:00-16:00 on one day, 14:00 is found in the second, and the
    // loop steps back to the first because its begin has the same day.
    const int day = calendar.components(time).day;
    while (index > 0 && calendar.components(aryTimeSection_[index - 1]->beginTime()).day == day) --index;
  } else if (containing) {
    // The shortened section is a new object, because the source group still shares the original.
    // The increment then keeps the original from being appended as well.
    group->aryTimeSection_.push_back(
        std::make_shared<JQTimeSection>(time, aryTimeSection_[index]->endTime()));
    ++index;
  }
  group->aryTimeSection_.insert(group->aryTimeSection_.end(),
                                aryTimeSection_.begin() + static_cast<std::ptrdiff_t>(index),
                                aryTimeSection_.end());
  return group;
}

void JQGroupedTimeSection::updateItemCountWithChartType(int chartType, uint8_t marketID) {
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(marketID);
  // Counted from zero each time, so repeated calls do not add up.
  uint32_t count = 0;
  for (const auto& s : aryTimeSection_)
    count += static_cast<uint32_t>(
        chartItemCountInSection(s->beginTime(), s->endTime(), chartType, calendar));
  itemCount_ = count;
}

std::string JQGroupedTimeSection::description() const {
  std::string text = fmt::format("组合时间分段 {}({})\n", aryTimeSection_.size(), itemCount_);
  if (!aryTimeSection_.empty()) {
    text += fmt::format("开始 {}  \n", aryTimeSection_.front()->description());
    text += fmt::format("结束 {}  ", aryTimeSection_.back()->description());
  }
  return text;
}

bool JQGroupedTimeSection::encodeWithChartCoder(ChartCodingWriter& coder) const {
  // The reader takes the fields in this same order, and sizeForChartCoding counts 4 bytes for this
  // one; all three must change together.
  coder.putU32(itemCount_);
  return coder.ok() && encodeArrayWithChartCoder(aryTimeSection_, coder);
}

size_t JQGroupedTimeSection::sizeForChartCoding() const {
  return 4 + sizeForChartCodingOfArray(aryTimeSection_);
}

std::shared_ptr<JQGroupedTimeSection> JQGroupedTimeSection::initWithChartCoder(ChartCodingReader& coder) {
  const uint32_t itemCount = coder.getU32();
  if (!coder.ok()) return nullptr;
  auto sections = decodeArrayWithChartCoder<JQTimeSection>(coder);
  if (!sections) return nullptr;
  // Built only after both parts have decoded, so a failed read gives nullptr and not a half-filled
  // group.
  auto group = std::make_shared<JQGroupedTimeSection>();
  group->itemCount_ = itemCount;
  group->aryTimeSection_ = std::move(*sections);
  return group;
}

void JQGroupedTimeSection::encodeWithCoder(nlohmann::json& coder) const {
  coder["itemCount"] = static_cast<int32_t>(itemCount_);
  nlohmann::json sections = nlohmann::json::array();
  for (const auto& s : aryTimeSection_) {
    nlohmann::json one = nlohmann::json::object();
    s->encodeWithCoder(one);
    sections.push_back(std::move(one));
  }
  coder["aryTimeSection"] = std::move(sections);
}

std::shared_ptr<JQGroupedTimeSection> JQGroupedTimeSection::initWithCoder(const nlohmann::json& coder) {
  if (!coder.is_object()) return nullptr;
  auto group = std::make_shared<JQGroupedTimeSection>();
  group->itemCount_ = keyedU32(coder, "itemCount");
  // A missing array leaves a group without sections, but a value of another type or one
  // undecodable section rejects the whole group.
  if (const nlohmann::json* sections = keyedObject(coder, "aryTimeSection")) {
    if (!sections->is_array()) return nullptr;
    for (const auto& one : *sections) {
      auto s = JQTimeSection::initWithCoder(one);
      if (!s) return nullptr;
      group->aryTimeSection_.push_back(std::move(s));
    }
  }
  return group;
}
