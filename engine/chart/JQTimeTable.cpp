/*
 * Keeps a list of time sections in step with a server that answers in pages. Preparing a fetch
 * sets its range, and each decoded page then goes through applyFetchedPage, which gathers sections
 * in a separate fetched list. After kComplete, merging that list and stamping the table as updated
 * are two separate calls for the caller to make. Until the merge, aryTimeSection_ is untouched, so
 * a failed fetch costs nothing but its own pages.
 */
#include "engine/chart/JQTimeTable.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/chart/ChartKeyedCoding.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/chart/JQTimeTablePage.h"
#include "engine/core/JQCalendar.h"
#include "platform/Clock.h"
#include "platform/Log.h"

// Clamps before the cast, because converting a double outside the u32 range is undefined behaviour
// in C++.
uint32_t timeTableNow() {
  const double now = platform::clock()->secondsSince1970();
  if (now <= 0) return 0;
  if (now >= 4294967295.0) return 0xFFFFFFFF;
  return static_cast<uint32_t>(now);
}

JQTimeTable::~JQTimeTable() = default;

bool JQTimeTable::fetchedBeforeTodayOrNever(uint32_t now, const JQCalendar& calendar) const {
  // The extra second makes a fetch stamped exactly at midnight still count as yesterday's. A table
  // that was never fetched has an updated time of 0 and falls below the limit too.
  const int64_t todayStart = calendar.startOfDay(now) + 1;
  return static_cast<int64_t>(updatedTime()) < todayStart;
}

bool JQTimeTable::needToUpdateTimeTable(uint32_t now) const {
  const JQCalendar& calendar = JQCalendar::defaultHongKongCalendar();
  if (fetchedBeforeTodayOrNever(now, calendar)) return true;
  if (updatedTime() == kOpenEnd || aryTimeSection_.empty()) return true;
  return !calendar.isDateInSameDay(aryTimeSection_.back()->endTime(), now);
}

bool JQTimeTable::checkAndPrepareTimeTableToUpdate(uint32_t now) {
  if (!needToUpdateTimeTable(now)) return false;
  // Asking again from the last known section's begin, not its end, lets the reply carry that
  // section's current version, which appendNewTimeSection then swaps in.
  const uint32_t start = aryTimeSection_.empty() ? 0 : aryTimeSection_.back()->beginTime();
  prepareTimeTableRequestWithStartTime(start, kOpenEnd);
  return true;
}

void JQTimeTable::prepareTimeTableRequestWithStartTime(uint32_t start, uint32_t end) {
  // The next start moves on with each page, while newRequestStartTime_ keeps the first one for
  // updateTimeTableWithRequestDone to record.
  newRequestNextStartTime_ = start;
  newRequestStartTime_ = start;
  newRequestEndTime_ = end;
  // A fetch that was abandoned must not leak its pages into this one.
  aryFetchedTimeSection_.clear();
  fetchedPageCount_ = 0;
}

void JQTimeTable::appendNewTimeSection(const JQTimeSectionList& sections) {
  if (sections.empty()) return;
  if (aryTimeSection_.empty()) {
    aryTimeSection_.insert(aryTimeSection_.end(), sections.begin(), sections.end());
    return;
  }
  const JQTimeSection& last = *aryTimeSection_.back();
  const uint32_t newFirstBegin = sections.front()->beginTime();
  if (newFirstBegin != last.beginTime())
    LOG_ERROR("appendNewTimeSection oldLastSectionStart != newFirstSectionStart");
  // Relies on the table being in ascending begin order. With begins 100, 200, 300 and a list
  // starting at 200, the section at 100 stays and the list takes the place of the other two.
  if (newFirstBegin <= last.beginTime()) {
    // The server's current version replaces everything from its first begin.
    auto keep = std::find_if(aryTimeSection_.begin(), aryTimeSection_.end(),
                             [&](const auto& s) { return s->beginTime() >= newFirstBegin; });
    aryTimeSection_.erase(keep, aryTimeSection_.end());
    aryTimeSection_.insert(aryTimeSection_.end(), sections.begin(), sections.end());
    return;
  }
  // The list starts later: the table's last section stays, and only what
  // lies after it is new.
  const uint32_t lastEnd = last.endTime();
  // With a last section of 100 to 200 and a list beginning at 150 and 201, the first is skipped as
  // overlapping and the second is added.
  for (const auto& s : sections)
    if (s->beginTime() > lastEnd) aryTimeSection_.push_back(s);
}

void JQTimeTable::updateTimeTableWithFetchedTimeSection() {
  appendNewTimeSection(aryFetchedTimeSection_);
  aryFetchedTimeSection_.clear();
}

void JQTimeTable::updateTimeTableWithRequestDone(uint32_t now) {
  // requestedEndTime_ is also what updatedTime() returns, so this call is what makes the table
  // count as fetched today.
  requestedStartTime_ = newRequestStartTime_;
  requestedEndTime_ = now;
}

JQTimeTable::PageOutcome JQTimeTable::applyFetchedPage(const JQTimeTablePage& page) {
  // All checks run before any member changes, so a rejected page leaves the fetch state as it was.
  // Pages accepted earlier stay in the fetched list until abandonFetch or the next prepare clears
  // it.
  if (!page.complete || !page.success) return PageOutcome::kFailed;
  // Each page must move the fetch on, and a fetch ends after a bounded
  // number of pages, so a peer that repeats itself cannot keep us asking.
  const uint32_t pageStart = newRequestNextStartTime_;
  const bool last = page.nextStartTime >= newRequestEndTime_ || page.nextStartTime == kOpenEnd;
  // The last page is exempt, since its next start only signals the end. Otherwise a page asked for
  // from 500 must answer with at least 501.
  if (!last && page.nextStartTime <= pageStart) {
    LOG_ERROR("time table page does not advance: start {} next {}", pageStart, page.nextStartTime);
    return PageOutcome::kFailed;
  }
  // The 2000th page is still accepted; a 2001st fails the fetch even if it would have been the
  // last.
  if (fetchedPageCount_ >= kMaxPagesPerFetch) {
    LOG_ERROR("time table fetch exceeds {} pages", kMaxPagesPerFetch);
    return PageOutcome::kFailed;
  }
  ++fetchedPageCount_;
  newRequestNextStartTime_ = page.nextStartTime;
  aryFetchedTimeSection_.insert(aryFetchedTimeSection_.end(), page.sections.begin(), page.sections.end());
  return last ? PageOutcome::kComplete : PageOutcome::kNextPage;
}

void JQTimeTable::abandonFetch() { aryFetchedTimeSection_.clear(); }

std::string JQTimeTable::description() const {
  // Limits the text to the last 10 sections; with 25 in the table the loop runs from index 15 to
  // 24.
  const size_t shown = std::min<size_t>(aryTimeSection_.size(), 10);
  std::string lastSections;
  for (size_t i = aryTimeSection_.size() - shown; i < aryTimeSection_.size(); ++i) {
    lastSections += aryTimeSection_[i]->description();
    lastSections += "\n";
  }
  return fmt::format("总区间数:{:5}  \n已请求数据的开始时间:{}    结束时间:{}  \n最后{}个区间:\n{}", aryTimeSection_.size(),
                     stringFromChartTime(requestedStartTime_), stringFromChartTime(requestedEndTime_), shown,
                     lastSections);
}

void JQTimeTable::encodeWithCoder(nlohmann::json& coder) const {
  coder["requestedStartTime"] = static_cast<int32_t>(requestedStartTime_);
  coder["requestedEndTime"] = static_cast<int32_t>(requestedEndTime_);
  nlohmann::json sections = nlohmann::json::array();
  for (const auto& s : aryTimeSection_) {
    nlohmann::json one = nlohmann::json::object();
    s->encodeWithCoder(one);
    sections.push_back(std::move(one));
  }
  coder["aryTimeSection"] = std::move(sections);
}

// Members are filled in as the keys are read, so on false the table may be half loaded and should
// be discarded. An archive without "aryTimeSection" is accepted and gives an empty list.
bool JQTimeTable::decodeBaseWithCoder(const nlohmann::json& coder) {
  if (!coder.is_object()) return false;
  requestedStartTime_ = keyedU32(coder, "requestedStartTime");
  requestedEndTime_ = keyedU32(coder, "requestedEndTime");
  aryTimeSection_.clear();
  if (const nlohmann::json* sections = keyedObject(coder, "aryTimeSection")) {
    if (!sections->is_array()) return false;
    for (const auto& one : *sections) {
      auto s = JQTimeSection::initWithCoder(one);
      if (!s) return false;
      aryTimeSection_.push_back(std::move(s));
    }
  }
  return true;
}
