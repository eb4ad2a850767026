/*
 * Runs the fetcher against a development broker over loopback and compares what arrives with the
 * broker's own tables. Trade tables are prepared, sent and read on a queue of their own, and their
 * completion hands over the fetched list before any merge. Suspension tables are handled on the
 * main queue, and a notification announces them after the merge. Scripted faults make the broker
 * fail chosen pages, and its request log shows how many were asked for. Waits go through the
 * pumped main queue, and a queue is drained before its results are read.
 */
#include "engine/chart/TimeTableFetcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "engine/chart/JQChartDataType.h"
#include "engine/core/JQBaseHandler.h"
#include "platform/NotificationCenter.h"
#include "tests/engine/chart/TimeTableBrokerFixture.h"

using devbroker::TimeTableFault;
using timetabletest::hk;

namespace {

using Pairs = std::vector<std::pair<int64_t, int64_t>>;

// Widens the engine's 32-bit times to 64 bits, so they compare directly with the broker's sessions
// from the overload below.
Pairs fetchedPairsOf(const JQTimeSectionList& list) {
  Pairs out;
  for (const auto& s : list) out.emplace_back(s->beginTime(), s->endTime());
  return out;
}

Pairs fetchedPairsOf(const std::vector<devbroker::TradingSession>& list) {
  Pairs out;
  for (const auto& s : list) out.emplace_back(s.begin, s.end);
  return out;
}

// Fetches trade tables with a completion on tableQueue_. The callback stores the result there, and
// the test thread reads it only after the count has risen and the queue has been drained.
class TradeFetch : public timetabletest::TimeTableBrokerFixture {
 protected:
  void SetUp() override {
    // Must come first: it creates fetcher_, on which the completion is set.
    TimeTableBrokerFixture::SetUp();
    tableQueue_ = platform::SerialQueue::create("tables");
    fetcher_->setTradeCompletion(tableQueue_, [this](const std::shared_ptr<JQTimeTableTrade>& table) {
      // The table's queue: reading it here is the owner's read.
      finished_.push_back(table ? fetchedPairsOf(table->aryFetchedTimeSection()) : Pairs{});
      // Raised after the result is stored, so a waiter that sees the new count finds the result in
      // place.
      completions_.fetch_add(1);
    });
  }
  void TearDown() override {
    // The completion captures this and writes to members, so callbacks already queued must run
    // before the fixture is taken down.
    drain(tableQueue_);
    TimeTableBrokerFixture::TearDown();
  }

  // Fetches the market's day runs from `start`; the fetched sections.
  Pairs fetchDays(uint32_t start) {
    auto table = std::make_shared<JQTimeTableTrade>(1, JQChartDataTypeKDay);
    // Counted before the request goes out: a fast reply must not be missed.
    const int before = completions_.load();
    // The table belongs to this queue, so it is prepared and sent here. The block holds a shared
    // pointer, which keeps the table alive until it has run.
    tableQueue_->async([this, table, start] {
      table->prepareTimeTableRequestWithStartTime(start, JQTimeTable::kOpenEnd);
      fetcher_->getTimeTableTrade(table);
    });
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one.
    EXPECT_TRUE(main_->runUntil([&] { return completions_.load() > before; }, kWait));
    // The count rises inside the callback; draining waits until the callback has returned as well.
    drain(tableQueue_);
    return finished_.empty() ? Pairs{} : finished_.back();
  }

  std::shared_ptr<platform::SerialQueue> tableQueue_;
  std::atomic<int> completions_{0};
  std::vector<Pairs> finished_;  // table queue, read after a drain
};

}  // namespace

TEST_F(TradeFetch, PagesUntilTheOpenEndWithAFreshSerialEach) {
  service_->setPageSize(3);
  const uint32_t start = hk(2023, 11, 1);
  // The end is the last second of 13 March in Hong Kong, the day on which the fixture's clock
  // stands.
  const auto expected = service_->tradeTable(1, 2, start, hk(2024, 3, 14) - 1);
  ASSERT_GT(expected.size(), 9u);
  EXPECT_EQ(fetchDays(start), fetchedPairsOf(expected));

  const auto requests = service_->requests(6150);
  // Rounds up: 10 sections at 3 a page give (10 + 2) / 3 = 4 requests. No extra empty page may be
  // asked for when the count divides evenly.
  ASSERT_EQ(requests.size(), (expected.size() + 2) / 3);
  EXPECT_EQ(requests[0].startTime, start);
  for (size_t i = 1; i < requests.size(); ++i) {
    // Page i starts after i full pages, so the second request asks from the begin of expected[3].
    EXPECT_EQ(requests[i].startTime, expected[i * 3].begin) << "each page asks from the next start named";
    EXPECT_EQ(requests[i].endTime, JQTimeTable::kOpenEnd);
    EXPECT_EQ(requests[i].marketID, 1);
    EXPECT_EQ(requests[i].klineType, 2);
  }
}

TEST_F(TradeFetch, FailuresStillCompleteAndKeepEarlierPages) {
  service_->setPageSize(2);
  const uint32_t start = hk(2024, 1, 2);
  const auto all = service_->tradeTable(1, 2, start, hk(2024, 3, 14) - 1);
  ASSERT_GT(all.size(), 6u);
  const Pairs firstPage = fetchedPairsOf({all[0], all[1]});
  // The faults are used up one for each reply, in order; requests is how many the fetch may send
  // before it stops.
  struct Case {
    const char* name;
    std::vector<TimeTableFault> faults;
    Pairs fetched;
    size_t requests;
  };
  // In a trade page the next start fills bytes 3 to 6 and the sections begin at byte 9, so a cut
  // at 5 falls in the first and a cut at 14 in the second. Whatever the fault, pages accepted
  // before it are still delivered.
  const std::vector<Case> cases = {
      {"failure result on the first page", {TimeTableFault::failure(3)}, {}, 1},
      {"failure result on the second page", {TimeTableFault::none(), TimeTableFault::failure(1)}, firstPage, 2},
      {"page cut inside its sections", {TimeTableFault::none(), TimeTableFault::cutShort(14)}, firstPage, 2},
      {"page cut inside the next start", {TimeTableFault::cutShort(5)}, {}, 1},
      {"next start that does not advance", {TimeTableFault::none(), TimeTableFault::repeatNext()}, firstPage, 2},
  };
  size_t seen = 0;
  for (const auto& c : cases) {
    service_->scriptFaults(6150, c.faults);
    EXPECT_EQ(fetchDays(start), c.fetched) << c.name;
    const size_t now = service_->requests(6150).size();
    // The broker's log keeps growing over the cases, so the requests of earlier ones are taken
    // off.
    EXPECT_EQ(now - seen, c.requests) << c.name;
    seen = now;
  }
}

// The values lie next to the allowed ones and far from them: 6 and 9, 11, then 40 and 255. A null
// table must also be refused quietly.
TEST_F(TradeFetch, RefusesMarketsOtherThanZeroToFiveAndTenWithoutSending) {
  tableQueue_->async([this] {
    for (auto [market, type] : std::vector<std::pair<uint8_t, int>>{{6, 1}, {9, 2}, {11, 2}, {40, 1}, {255, 3}}) {
      auto table = std::make_shared<JQTimeTableTrade>(market, type);
      table->prepareTimeTableRequestWithStartTime(0, JQTimeTable::kOpenEnd);
      fetcher_->getTimeTableTrade(table);
    }
    fetcher_->getTimeTableTrade(nullptr);
  });
  // The order matters: the table queue makes the calls, and only after that can the quote queue
  // hold work they left behind.
  drain(tableQueue_);
  drain(quoteQueue_);
  // One good request behind them proves the bad ones were not just slow.
  EXPECT_FALSE(fetchDays(hk(2024, 3, 1)).empty());
  // The log holds just the good fetch, which fits in one page at the broker's default page size.
  EXPECT_EQ(service_->requests(6150).size(), 1u);
}

namespace {

// Records each suspension announcement. The observer adds to outcomes_ while the main queue is
// pumped, so the tests read it without a lock.
class SuspendFetch : public timetabletest::TimeTableBrokerFixture {
 protected:
  struct Outcome {
    std::shared_ptr<JQTimeTableSuspend> table;
    bool failed = false;
  };

  void SetUp() override {
    TimeTableBrokerFixture::SetUp();
    token_ = platform::NotificationCenter::defaultCenter().addObserver(
        kJQNotifySuspendTimeTableData, nullptr, [this](const platform::Notification& n) {
          Outcome o;
          // The notification carries the table under its base type, so it is looked up as
          // JQTimeTable first and then cast. Another kind of table would give null.
          o.table = std::dynamic_pointer_cast<JQTimeTableSuspend>(n.userInfo.getObject<JQTimeTable>(kJQResponseData));
          // A notification without the flag counts as a success.
          o.failed = n.userInfo.getBool(kJQKeyTimeTableFetchFailed).value_or(false);
          outcomes_.push_back(o);
        });
  }

  // On the main queue, as the chart-data controller asks.
  Outcome fetch(const std::shared_ptr<JQTimeTableSuspend>& table, uint32_t start) {
    // Taken before the request, so the wait ends on a new announcement and not on one left from an
    // earlier fetch.
    const size_t before = outcomes_.size();
    table->prepareTimeTableRequestWithStartTime(start, JQTimeTable::kOpenEnd);
    fetcher_->getTimeTableSuspend(table);
    EXPECT_TRUE(main_->runUntil([&] { return outcomes_.size() > before; }, kWait));
    return outcomes_.empty() ? Outcome{} : outcomes_.back();
  }

  platform::ObserverToken token_;
  std::vector<Outcome> outcomes_;  // main queue
};

}  // namespace

TEST_F(SuspendFetch, PagedSuspensionsCompleteAndAreMerged) {
  service_->setPageSize(2);
  const uint64_t stock = 1001;
  auto table = std::make_shared<JQTimeTableSuspend>(stock);
  const uint32_t start = hk(2022, 1, 1);
  const auto expected = service_->calendar().suspensions(stock, 1, start, hk(2024, 3, 14) - 1);
  ASSERT_GT(expected.size(), 4u);
  const Outcome o = fetch(table, start);
  EXPECT_EQ(o.table, table);
  EXPECT_FALSE(o.failed);
  // Unlike the trade completion, the announcement comes after the merge: the sections are in the
  // table's own list and the fetched list is empty.
  EXPECT_EQ(fetchedPairsOf(table->aryTimeSection()), fetchedPairsOf(expected));
  EXPECT_TRUE(table->aryFetchedTimeSection().empty());
  EXPECT_EQ(table->requestedStartTime(), start);
  // The manual clock does not move by itself, so the time can be compared exactly.
  EXPECT_EQ(table->updatedTime(), startTime());
  // Two sections a page, rounded up: 5 sections need (5 + 1) / 2 = 3 requests.
  EXPECT_EQ(service_->requests(6152).size(), (expected.size() + 1) / 2);
}

TEST_F(SuspendFetch, NoSuspensionCompletesWithoutSections) {
  // Result 1 is no failure here: it says the stock has no suspensions. The table is marked as
  // updated although it stays empty.
  service_->scriptFaults(6152, {TimeTableFault::failure(1)});
  auto table = std::make_shared<JQTimeTableSuspend>(7);
  const Outcome o = fetch(table, hk(2024, 1, 1));
  EXPECT_FALSE(o.failed);
  EXPECT_TRUE(table->aryTimeSection().empty());
  EXPECT_EQ(table->updatedTime(), startTime());
}

TEST_F(SuspendFetch, FailuresEndTheFetchAndAreAnnounced) {
  service_->setPageSize(1);
  // The second case has already received a good page when it fails. Unlike a trade fetch, a failed
  // suspension fetch drops such pages, so neither list may hold a section.
  const std::vector<std::pair<const char*, std::vector<TimeTableFault>>> cases = {
      {"result above 1", {TimeTableFault::failure(2)}},
      {"error after a good page", {TimeTableFault::none(), TimeTableFault::failure(9)}},
      {"cut short", {TimeTableFault::cutShort(11)}},
      {"next start that does not advance", {TimeTableFault::repeatNext()}},
  };
  for (const auto& [name, faults] : cases) {
    auto table = std::make_shared<JQTimeTableSuspend>(1001);
    const uint32_t start = hk(2022, 1, 1);
    service_->scriptFaults(6152, faults);
    const Outcome o = fetch(table, start);
    EXPECT_EQ(o.table, table) << name;
    EXPECT_TRUE(o.failed) << name;
    EXPECT_TRUE(table->aryFetchedTimeSection().empty()) << name;
    EXPECT_TRUE(table->aryTimeSection().empty()) << name;
    EXPECT_EQ(table->updatedTime(), 0u) << name << ": not marked updated";
    // The requested range is still on the table after the failure, so whoever is told can see what
    // was asked for.
    EXPECT_EQ(table->newRequestStartTime(), start) << name;
    EXPECT_EQ(table->newRequestEndTime(), JQTimeTable::kOpenEnd) << name;
  }
}

// A fetch asked for while the quote connection is being made: its request
// goes out before the handler's login runs, and the login must not take
// the pending table away from the reply.
TEST_F(SuspendFetch, ARequestQueuedWhileConnectingStillGetsItsReply) {
  handler_->disconnectWithoutStatusFeedback();
  // Lets the work of the old connection finish, so that it cannot run between the steps below.
  drain(quoteQueue_);
  service_->setPageSize(2);
  const uint64_t stock = 1001;
  const uint32_t start = hk(2022, 1, 1);
  const auto expected = service_->calendar().suspensions(stock, 1, start, hk(2024, 3, 14) - 1);
  // More than two sections at two a page means a second request, so the fetch has to go on paging
  // after the login too.
  ASSERT_GT(expected.size(), 2u);

  // The handler's queue is held so the request is queued ahead of the
  // connect callback whatever the speed of the loopback connect.
  std::promise<void> connecting;
  // Blocks the quote queue until the promise is set. The shared future can be copied, so the block
  // that captures it can be too. Draining this queue before set_value would wait in vain.
  quoteQueue_->async([gate = connecting.get_future().share()] { gate.wait(); });
  auto table = std::make_shared<JQTimeTableSuspend>(stock);
  const size_t before = outcomes_.size();
  table->prepareTimeTableRequestWithStartTime(start, JQTimeTable::kOpenEnd);
  fetcher_->getTimeTableSuspend(table);
  handler_->connect();
  // Opens the gate once both steps are in place: the request runs first, and the connect callback
  // with its login comes behind it.
  connecting.set_value();

  ASSERT_TRUE(main_->runUntil([&] { return outcomes_.size() > before; }, kWait));
  // The reply must reach the same table object that was pending before the login.
  EXPECT_EQ(outcomes_.back().table, table);
  EXPECT_FALSE(outcomes_.back().failed);
  EXPECT_EQ(fetchedPairsOf(table->aryTimeSection()), fetchedPairsOf(expected));
}
