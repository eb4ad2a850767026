// The watch list against the development broker on loopback: download,
// toggle and upload, the server's pushes, and IDs the stock table does not
// know yet kept through all of them.

#include "tests/engine/quote/QuoteServicesFixture.h"

#include <sqlite3.h>

#include <functional>

namespace {

using quotetest::BodyReader;
using quotetest::kTestIDs;

class WatchListTest : public quotetest::QuoteServicesFixture {
 protected:
  std::vector<uint64_t> tableIDs() {
    std::vector<uint64_t> ids;
    data_->withDatabase([&](sqlite3* db) {
      sqlite3_stmt* q = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ID FROM Watchlist WHERE userID=? ORDER BY sequence;", -1, &q, nullptr),
                SQLITE_OK);
      sqlite3_bind_int64(q, 1, static_cast<sqlite3_int64>(kUserID));
      while (sqlite3_step(q) == SQLITE_ROW) ids.push_back(static_cast<uint64_t>(sqlite3_column_int64(q, 0)));
      sqlite3_finalize(q);
    });
    return ids;
  }

  // Logs in with the server holding (A, X, B), X unknown to the stock table.
  void loginWithUnknownInTheMiddle() {
    a_ = makeStock(501);
    b_ = makeStock(502);
    // A fresh ID each time: a test may teach the stock table the previous one.
    static uint64_t nextUnknown = 800;
    x_ = kTestIDs + nextUnknown++;
    watch_->setWatchList(kUserID, {a_->ID(), x_, b_->ID()});
    login();
    ASSERT_TRUE(waitFor([&] { return idsOf(user_->watchStocks()) == std::vector<uint64_t>{a_->ID(), b_->ID()}; }));
  }

  std::shared_ptr<JQStock> a_, b_;
  uint64_t x_ = 0;
};

TEST_F(WatchListTest, DownloadShowsKnownStocksAndKeepsEveryID) {
  loginWithUnknownInTheMiddle();
  BodyReader request{watch_->requests(5101).at(0).body};
  EXPECT_EQ(request.u64(), kUserID);
  EXPECT_EQ(a_->watchIndex(), 0);
  EXPECT_EQ(b_->watchIndex(), 1);
  EXPECT_EQ(stockManager_->watchListIDs(), (std::vector<uint64_t>{a_->ID(), x_, b_->ID()}));
  EXPECT_EQ(tableIDs(), (std::vector<uint64_t>{a_->ID(), x_, b_->ID()}));
}

TEST_F(WatchListTest, ToggleUploadsWithoutLosingUnknownIDs) {
  loginWithUnknownInTheMiddle();
  auto c = makeStock(503);
  auto cbbc = makeStock(504, 1000, 7);

  stockManager_->watchListToggle(c);
  EXPECT_EQ(idsOf(user_->watchStocks()), (std::vector<uint64_t>{c->ID(), a_->ID(), b_->ID()}));
  ASSERT_TRUE(waitFor([&] { return watch_->watchList(kUserID).size() == 4; }));
  EXPECT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{c->ID(), a_->ID(), x_, b_->ID()}));

  stockManager_->watchListToggle(a_);
  EXPECT_EQ(idsOf(user_->watchStocks()), (std::vector<uint64_t>{c->ID(), b_->ID()}));
  ASSERT_TRUE(waitFor([&] { return watch_->watchList(kUserID).size() == 3; }));
  EXPECT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{c->ID(), x_, b_->ID()}));

  // Not allowed in the list: nothing changes, nothing is sent.
  stockManager_->watchListToggle(cbbc);
  // A reordered list from the screen: the hidden ID keeps its place.
  stockManager_->watchListUploadWitchAction(JQStockMananger::kActionReplace, {b_, c});
  ASSERT_TRUE(waitFor([&] { return watch_->requests(5102).size() == 3; }));
  barrier();
  const auto sent = uploads();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].action, 2);
  EXPECT_EQ(sent[0].ids, (std::vector<uint64_t>{c->ID(), a_->ID(), x_, b_->ID()}));
  EXPECT_EQ(sent[1].action, 1);
  EXPECT_EQ(sent[1].ids, (std::vector<uint64_t>{a_->ID()}));
  EXPECT_EQ(sent[2].action, 2);
  EXPECT_EQ(sent[2].ids, (std::vector<uint64_t>{b_->ID(), x_, c->ID()}));
  EXPECT_EQ(idsOf(user_->watchStocks()), (std::vector<uint64_t>{b_->ID(), c->ID()}));
  EXPECT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{b_->ID(), x_, c->ID()}));
}

// Without a connection (never logged in here) every edit is in the table at
// once, so it outlives a kill: the next start reads the edited list.
TEST_F(WatchListTest, AnEditWithoutAConnectionIsStoredAtTheTap) {
  auto a = makeStock(511), b = makeStock(512), c = makeStock(513);
  // As a start shows it: the stored list on screen.
  ASSERT_TRUE(data_->saveWatchList(kUserID, {{a->ID(), 1000, 1000}, {b->ID(), 1000, 1000}}));
  user_->setWatchStocks({a, b});
  const struct {
    const char* edit;
    std::function<void()> act;
    std::vector<uint64_t> stored;
  } steps[] = {
      {"add c", [&] { stockManager_->watchListToggle(c); }, {c->ID(), a->ID(), b->ID()}},
      {"remove a", [&] { stockManager_->watchListToggle(a); }, {c->ID(), b->ID()}},
      {"reorder",
       [&] {
         stockManager_->watchListUploadWitchAction(JQStockMananger::kActionReplace, {b, c});
       },
       {b->ID(), c->ID()}},
      {"remove b from the screen",
       [&] { stockManager_->watchListUploadWitchAction(JQStockMananger::kActionRemove, {b}); },
       {c->ID()}},
      {"add a from the screen",
       [&] { stockManager_->watchListUploadWitchAction(JQStockMananger::kActionAdd, {a}); },
       {c->ID(), a->ID()}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.edit);
    step.act();
    EXPECT_EQ(tableIDs(), step.stored);
  }
  // What the next start reads.
  EXPECT_EQ(data_->watchListIDsForUserID(kUserID), (std::vector<uint64_t>{c->ID(), a->ID()}));
}

TEST_F(WatchListTest, ServerPushesChangeTheListAndTheTable) {
  loginWithUnknownInTheMiddle();
  auto d = makeStock(505);
  const uint64_t y = kTestIDs + 591;  // never made known

  watch_->change(kUserID, 0, {d->ID(), a_->ID()});  // A is there already
  ASSERT_TRUE(waitFor([&] { return user_->watchStocks().size() == 3; }));
  EXPECT_EQ(idsOf(user_->watchStocks()), (std::vector<uint64_t>{a_->ID(), b_->ID(), d->ID()}));
  EXPECT_EQ(tableIDs(), (std::vector<uint64_t>{a_->ID(), x_, b_->ID(), d->ID()}));

  watch_->change(kUserID, 1, {a_->ID()});
  ASSERT_TRUE(waitFor([&] { return user_->watchStocks().size() == 2; }));
  EXPECT_EQ(idsOf(user_->watchStocks()), (std::vector<uint64_t>{b_->ID(), d->ID()}));

  watch_->change(kUserID, 2, {y, d->ID(), b_->ID()});
  ASSERT_TRUE(waitFor([&] { return user_->watchStocks().front() == d; }));
  EXPECT_EQ(idsOf(user_->watchStocks()), (std::vector<uint64_t>{d->ID(), b_->ID()}));
  EXPECT_EQ(d->watchIndex(), 0);
  EXPECT_EQ(b_->watchIndex(), 1);
  EXPECT_EQ(stockManager_->watchListIDs(), (std::vector<uint64_t>{y, d->ID(), b_->ID()}));
  EXPECT_EQ(tableIDs(), (std::vector<uint64_t>{y, d->ID(), b_->ID()}));
}

TEST_F(WatchListTest, AStockListRefreshShowsIDsThatBecameKnown) {
  loginWithUnknownInTheMiddle();
  auto x = std::make_shared<JQStock>();
  x->setID(x_);
  x->setCode("X" + std::to_string(x_));
  data_->cacheStock(x, false);
  platform::NotificationCenter::defaultCenter().post(kJQNotifyStockListUpdated);
  EXPECT_EQ(idsOf(user_->watchStocks()), (std::vector<uint64_t>{a_->ID(), x_, b_->ID()}));
  EXPECT_EQ(x->watchIndex(), 1);
}

}  // namespace
