#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/chart/JQTimeSection.h"
#include "platform/Object.h"

struct JQTimeTablePage;

// Now, as u32 Unix seconds, from the platform clock.
uint32_t timeTableNow();

// A suspension table's fetch ended (main queue, object none). userInfo:
// kJQResponseData the JQTimeTableSuspend; kJQKeyTimeTableFetchFailed true
// when the fetch failed (the table was left as it was, not marked updated).
inline constexpr const char* kJQNotifySuspendTimeTableData = "kJQNotifySuspendTimeTableData";
inline constexpr const char* kJQKeyTimeTableFetchFailed = "kJQKeyTimeTableFetchFailed";

// The time sections the quote server knows for one subject, with the
// bookkeeping of the fetch under way and of the last completed one.
//
// Not thread-safe: a table belongs to one queue at a time. The fetch hands
// page results back to the queue of the table's owner.
class JQTimeTable : public platform::Object {
 public:
  // A fetch asks at most this many pages; a peer that keeps paging past it
  // ends the fetch as failed.
  static constexpr uint32_t kMaxPagesPerFetch = 2000;
  static constexpr uint32_t kOpenEnd = 0xFFFFFFFF;

  JQTimeTable() = default;
  JQTimeTable(const JQTimeTable&) = default;
  JQTimeTable& operator=(const JQTimeTable&) = default;
  ~JQTimeTable() override;

  uint32_t newRequestNextStartTime() const { return newRequestNextStartTime_; }
  void setNewRequestNextStartTime(uint32_t v) { newRequestNextStartTime_ = v; }
  uint32_t newRequestStartTime() const { return newRequestStartTime_; }
  void setNewRequestStartTime(uint32_t v) { newRequestStartTime_ = v; }
  uint32_t newRequestEndTime() const { return newRequestEndTime_; }
  void setNewRequestEndTime(uint32_t v) { newRequestEndTime_ = v; }
  const JQTimeSectionList& aryFetchedTimeSection() const { return aryFetchedTimeSection_; }
  void setAryFetchedTimeSection(JQTimeSectionList v) { aryFetchedTimeSection_ = std::move(v); }
  uint32_t requestedStartTime() const { return requestedStartTime_; }
  void setRequestedStartTime(uint32_t v) { requestedStartTime_ = v; }
  uint32_t requestedEndTime() const { return requestedEndTime_; }
  void setRequestedEndTime(uint32_t v) { requestedEndTime_ = v; }
  const JQTimeSectionList& aryTimeSection() const { return aryTimeSection_; }
  void setAryTimeSection(JQTimeSectionList v) { aryTimeSection_ = std::move(v); }
  // Pages received by the fetch under way.
  uint32_t fetchedPageCount() const { return fetchedPageCount_; }

  uint32_t updatedTime() const { return requestedEndTime_; }

  // Out of date (base rule, Hong Kong calendar): fetched before today's
  // 00:00:01, or without sections, or its last section does not end today.
  // "Today" is the day of `now`; the owner passes the clock its fetches are
  // judged by (the trading-time controller the server's), and the plain
  // form takes the platform clock.
  virtual bool needToUpdateTimeTable(uint32_t now) const;
  bool needToUpdateTimeTable() const { return needToUpdateTimeTable(timeTableNow()); }
  // When out of date, prepares a fetch from the begin of the last section
  // (0 without sections) to the open end.
  bool checkAndPrepareTimeTableToUpdate(uint32_t now);
  bool checkAndPrepareTimeTableToUpdate() { return checkAndPrepareTimeTableToUpdate(timeTableNow()); }
  // A new fetch: the next and first page start, the end; the fetched list
  // and the page count start empty.
  void prepareTimeTableRequestWithStartTime(uint32_t start, uint32_t end);

  // Merges a list into the table. Every table section that begins at or
  // after the list's first begin is replaced by the list; a list that begins
  // after the table's last section began keeps that section and adds only
  // the sections that begin after its end. No session is dropped or doubled.
  void appendNewTimeSection(const JQTimeSectionList& sections);
  void updateTimeTableWithFetchedTimeSection();
  // requestedStartTime takes the fetch's start, requestedEndTime `now`
  // (the plain form: the platform clock).
  void updateTimeTableWithRequestDone(uint32_t now);
  void updateTimeTableWithRequestDone() { updateTimeTableWithRequestDone(timeTableNow()); }

  // What a received page does to the fetch.
  enum class PageOutcome { kNextPage, kComplete, kFailed };
  // Applies a decoded page: a failed, cut-short or non-advancing page, or
  // one past kMaxPagesPerFetch, fails the fetch (its sections are not kept);
  // else the sections are appended to the fetched list and the next start
  // stored, and the fetch asks again while the next start is below the end
  // and not the open end.
  PageOutcome applyFetchedPage(const JQTimeTablePage& page);
  // The failure path of a fetch: the fetched list emptied; the requested
  // times stay as they were.
  void abandonFetch();

  virtual std::string description() const;

  // Keyed archive: "requestedStartTime", "requestedEndTime", "aryTimeSection".
  virtual void encodeWithCoder(nlohmann::json& coder) const;

 protected:
  // Reads the base keys; false when the archive is malformed.
  bool decodeBaseWithCoder(const nlohmann::json& coder);
  // Out of date before the section test, in the given calendar.
  bool fetchedBeforeTodayOrNever(uint32_t now, const class JQCalendar& calendar) const;

 private:
  uint32_t newRequestNextStartTime_ = 0;
  uint32_t newRequestStartTime_ = 0;
  uint32_t newRequestEndTime_ = 0;
  JQTimeSectionList aryFetchedTimeSection_;
  uint32_t requestedStartTime_ = 0;
  uint32_t requestedEndTime_ = 0;
  JQTimeSectionList aryTimeSection_;
  uint32_t fetchedPageCount_ = 0;
};
