// The stock-list refresh over loopback: pages, transactions, compression,
// stale rows, and the failures that must leave the table and sequence alone.

#include "tests/engine/core/ShortDataFixture.h"
#include "engine/core/JQStock.h"

#include <map>
#include <mutex>

using namespace shortdatatest;

namespace {

// Rows inserted or replaced per committed transaction on the app database.
class CommitRecorder {
 public:
  // SQLite keeps one update hook and one commit hook per connection, so a second recorder alive at
  // the same time would take over the hooks of the first. Both hooks get this object as a raw
  // pointer.
  CommitRecorder() {
    JQAppData::shareInstance()->withDatabase([this](sqlite3* db) {
      sqlite3_update_hook(db, &CommitRecorder::onUpdate, this);
      sqlite3_commit_hook(db, &CommitRecorder::onCommit, this);
    });
  }
  // Clears both hooks while the object still exists. Otherwise the next write to the app database
  // would call into a destroyed recorder.
  ~CommitRecorder() {
    JQAppData::shareInstance()->withDatabase([](sqlite3* db) {
      sqlite3_update_hook(db, nullptr, nullptr);
      sqlite3_commit_hook(db, nullptr, nullptr);
    });
  }
  // Insert counts of the transactions that inserted anything, in order.
  std::vector<int> insertsPerCommit() {
    // The hooks run on whichever thread writes to the database, so the list is copied under the
    // lock instead of being handed out by reference.
    std::lock_guard lock(mutex_);
    return commits_;
  }

 private:
  // Runs once per changed row. Inserts into Stock count; updates, deletes and writes to other
  // tables do not.
  static void onUpdate(void* self, int op, const char*, const char* table, sqlite3_int64) {
    auto* r = static_cast<CommitRecorder*>(self);
    std::lock_guard lock(r->mutex_);
    if (op == SQLITE_INSERT && std::string(table) == "Stock") ++r->pending_;
  }
  // Runs as a transaction commits and closes the count for it. A commit without Stock inserts,
  // such as one that only deletes, adds no entry. Returning 0 lets the commit proceed; any other
  // value would turn it into a rollback.
  static int onCommit(void* self) {
    auto* r = static_cast<CommitRecorder*>(self);
    std::lock_guard lock(r->mutex_);
    if (r->pending_ > 0) r->commits_.push_back(r->pending_);
    r->pending_ = 0;
    return 0;
  }
  std::mutex mutex_;
  int pending_ = 0;
  std::vector<int> commits_;
};

// Reads the first 32-bit value of each 6083 body as the number of ids asked for, in the order the
// pages were sent.
std::vector<uint32_t> pageSizes(const std::vector<ShortDataRequest>& requests) {
  std::vector<uint32_t> sizes;
  for (const auto& r : requests)
    if (r.command == 6083) sizes.push_back(bodyU32(r, 0));
  return sizes;
}

}  // namespace

TEST_F(ShortDataTest, FullRefreshFetchesPagesOf200WithOneTransactionEachAndOneNotification) {
  // Must exist before the run so that it sees the first commit.
  CommitRecorder commits;
  ASSERT_TRUE(run());

  const auto requests = service_->requests();
  // 450 securities in pages of at most 200 give 200, 200 and 50, and each page must show up as its
  // own commit below.
  EXPECT_EQ(pageSizes(requests), (std::vector<uint32_t>{200, 200, 50}));
  EXPECT_EQ(commits.insertsPerCommit(), (std::vector<int>{200, 200, 50}));
  EXPECT_EQ(listUpdated_, 1);
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 5u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE debug=0"), 450);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE updatedTime=5"), 450);

  // Each task asks 6020 first, naming its own command.
  std::vector<std::pair<uint16_t, uint32_t>> order;
  // The 6083 pages were checked above and are left out. The second value is the command a 6020
  // question names, and 0 for other requests.
  for (const auto& r : requests)
    if (r.command != 6083) order.emplace_back(r.command, r.command == 6020 ? bodyU32(r, 0) : 0);
  const std::vector<std::pair<uint16_t, uint32_t>> expected = {{6020, 6021}, {6021, 0}, {6082, 0}, {6020, 6502},
                                                               {6502, 0},    {6020, 6901}, {6901, 0}};
  EXPECT_EQ(order, expected);
}

TEST_F(ShortDataTest, RowsCarryTheRecordFieldsAndWarrantsKeepTheirUnderlying) {
  ASSERT_TRUE(run());
  // Synthetic security 0 is a warrant with plates 70000000000 and 70000000100,
  // underlying 2000000003; security 3 is a stock with plates.
  const int64_t warrantUnderlying = scalar("SELECT underlineID FROM Stock WHERE ID=2000000000");
  EXPECT_EQ(warrantUnderlying, 2000000003);
  EXPECT_EQ(scalar("SELECT warrantType FROM Stock WHERE ID=2000000000"), 1);
  // For a stock with plates this column holds a plate's id, so underlineID is an underlying
  // security only where warrantType is not 0.
  EXPECT_EQ(scalar("SELECT underlineID FROM Stock WHERE ID=2000000003"), 70000000003);
  EXPECT_EQ(scalar("SELECT warrantType FROM Stock WHERE ID=2000000003"), 0);
  // A record without plates keeps 0 and an empty list.
  EXPECT_EQ(scalar("SELECT underlineID FROM Stock WHERE ID=2000000001"), 0);

  const auto rows = stockRows();
  ASSERT_FALSE(rows.empty());
  // Compares a whole row at once, including the comma that follows every plate id, the last one
  // too.
  EXPECT_EQ(rows.front(),
            "2000000000|10000|1|0|1600000000|5|SECURITY 0|证券0|證券0|证券0#證券0#ZQ0|100|1|2000000003|1|"
            "70000000000,70000000100,|");
  // A US security gets market type 1.
  EXPECT_EQ(scalar("SELECT marketType FROM Stock WHERE ID=2000000004"), 1);
}

TEST_F(ShortDataTest, CompressedAndPlainRepliesGiveTheSameRows) {
  ASSERT_TRUE(run());
  const auto plain = stockRows();
  // Keeps the comparison below from passing on two empty tables.
  ASSERT_EQ(plain.size(), 450u);

  // Without the reset the client would already hold sequence 5, fetch no page and pass without
  // having inflated anything.
  resetClient();
  service_->setStockListCompressed(true);
  ASSERT_TRUE(run());
  EXPECT_EQ(stockRows(), plain);
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 5u);
}

TEST_F(ShortDataTest, IncrementalRefreshFetchesChangesConfirmsTheRestAndDeletesStaleRows) {
  ASSERT_TRUE(run());
  clearRequests();
  service_->advanceSequence(3);                          // 6: securities 0..2 change
  const uint32_t latest = service_->removeSecurity(2000000010);  // 7
  listUpdated_ = 0;
  ASSERT_TRUE(run());

  // Only the three changed securities are fetched. With the 446 confirmed rows, 449 carry the new
  // sequence 7, and the removed one is gone.
  EXPECT_EQ(pageSizes(service_->requests()), (std::vector<uint32_t>{3}));
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), latest);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE ID=2000000010"), 0);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE debug=0"), 449);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE updatedTime=" + std::to_string(latest)), 449);
  // The names end in the sequence of their change, 6, while the removal moved the latest to 7.
  // This shows that the fetched contents were stored, not just the stamp.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE en LIKE '% rev 6'"), 3);
  EXPECT_EQ(listUpdated_, 1);
  // The search index follows the pages: the removed security is gone from
  // it, the others are found through it.
  EXPECT_TRUE(JQAppData::shareInstance()->searchIndexInStep());
  const auto removed = JQAppData::shareInstance()->matchedStockWithPattern("證券10#");
  ASSERT_TRUE(removed.has_value());
  EXPECT_TRUE(removed->empty());
  // The closing # ends the name, so the pattern finds security 11 but not 110 to 119.
  const auto kept = JQAppData::shareInstance()->matchedStockWithPattern("證券11#");
  ASSERT_TRUE(kept.has_value() && kept->size() == 1u);
  EXPECT_EQ(kept->front()->ID(), 2000000011u);

  // Equal sequences: no 6082 at all.
  clearRequests();
  ASSERT_TRUE(run());
  EXPECT_EQ(service_->requestCount(6021), 1u);
  EXPECT_EQ(service_->requestCount(6082), 0u);
}

TEST_F(ShortDataTest, NothingChangedStillDeletesUnlistedRowsWithoutNotification) {
  ASSERT_TRUE(run());
  // A removal moves the sequence but changes no remaining record. The id list alone must then be
  // enough to delete the row and store the new sequence.
  const uint32_t latest = service_->removeSecurity(2000000020);
  listUpdated_ = 0;
  clearRequests();
  ASSERT_TRUE(run());
  EXPECT_EQ(service_->requestCount(6083), 0u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE ID=2000000020"), 0);
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), latest);
  EXPECT_EQ(listUpdated_, 0);
}

// The faults are used up one per reply to the command, in order; kNone lets a reply through
// unharmed, and replies after the last fault are normal.
struct FailureCase {
  const char* name;
  bool compressed;
  uint16_t command;
  std::vector<ShortDataFault> faults;
};

class StockListFailure : public ShortDataTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StockListFailure, DeletesNothingAndKeepsTheSequence) {
  ASSERT_TRUE(run());
  const auto before = stockRows();
  // 250 changes need two pages, 200 and 50, so a case can let the first page through and fail the
  // second.
  service_->advanceSequence(250);
  service_->removeSecurity(2000000400);
  service_->setStockListCompressed(GetParam().compressed);
  service_->scriptFaults(GetParam().command, GetParam().faults);
  clearRequests();

  ASSERT_TRUE(run()) << "the chain must end without waiting for the check timer";
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 5u);
  // The removed security's row must survive, since unlisted rows may go only after the whole
  // refresh has succeeded.
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE ID=2000000400"), 1);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE debug=0"), 450);
  // The other tasks still ran.
  EXPECT_EQ(service_->requestCount(6502), 1u);
  for (uint32_t n : pageSizes(service_->requests())) EXPECT_GT(n, 0u) << "an empty page was sent";
  // A failed id list must leave every row as it was. When a page fails, earlier pages may already
  // be committed, so rows are not compared for those cases.
  if (GetParam().command == 6082) {
    EXPECT_EQ(stockRows(), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE updatedTime=5"), 450) << "no row may be confirmed";
  }
}

// Three bad replies in a row exhaust a page's tries, which is why the 6083 cases list three
// faults; PageKeepsFailing puts kNone first so that the second page is the one that fails. The
// kBadZlib cases need compressed replies. The names become test names, so they may hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Replies, StockListFailure,
    ::testing::Values(
        FailureCase{"IdsDoNotInflate", true, 6082, {ShortDataFault::kBadZlib}},
        FailureCase{"IdsCutShort", false, 6082, {ShortDataFault::kCutShort}},
        FailureCase{"IdsCutShortCompressed", true, 6082, {ShortDataFault::kCutShort}},
        FailureCase{"PageKeepsFailing", false, 6083,
                    {ShortDataFault::kNone, ShortDataFault::kErrorResult, ShortDataFault::kErrorResult,
                     ShortDataFault::kErrorResult}},
        FailureCase{"PageKeepsArrivingCut", true, 6083,
                    {ShortDataFault::kCutShort, ShortDataFault::kCutShort, ShortDataFault::kCutShort}},
        FailureCase{"PageDoesNotInflate", true, 6083,
                    {ShortDataFault::kBadZlib, ShortDataFault::kBadZlib, ShortDataFault::kBadZlib}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShortDataTest, AFailedPageIsSentAgainWithTheSameIds) {
  // The first page succeeds, the second gets an error and then a cut reply, and its third try
  // succeeds. With the last page that makes five requests, of which indexes 1 to 3 must be
  // identical.
  service_->scriptFaults(6083, {ShortDataFault::kNone, ShortDataFault::kErrorResult, ShortDataFault::kCutShort});
  ASSERT_TRUE(run());
  const auto requests = service_->requests();
  std::vector<std::vector<uint8_t>> pages;
  for (const auto& r : requests)
    if (r.command == 6083) pages.push_back(r.body);
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[1], pages[2]);
  EXPECT_EQ(pages[2], pages[3]);
  EXPECT_NE(pages[0], pages[1]);
  EXPECT_EQ(JQAppData::shareInstance()->stocklistSequence(), 5u);
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM Stock WHERE debug=0"), 450);
  // The repeated pages must not add notifications of their own.
  EXPECT_EQ(listUpdated_, 1);
}
