// A watch-list edit the server has not acknowledged is kept until it has:
// stored with its mark, uploaded whole at the next login in place of the
// download, kept over a download or push that arrives before the server
// has it, and marked again when the upload is refused or lost. Against the
// development broker on loopback; what the broker holds is the far end's
// word.

#include "tests/engine/quote/QuoteServicesFixture.h"

namespace {

using quotetest::BodyReader;

class WatchListUnsentTest : public quotetest::QuoteServicesFixture {
 protected:
  void SetUp() override {
    QuoteServicesFixture::SetUp();
    if (HasFatalFailure()) return;
    a_ = makeStock(601);
    b_ = makeStock(602);
    c_ = makeStock(603);
    d_ = makeStock(604);
  }

  // The user's list as an earlier session left it: stored, on screen, and
  // in step with the server.
  void storedList(const std::vector<std::shared_ptr<JQStock>>& stocks) {
    std::vector<JQAppData::WatchlistRow> rows;
    for (const auto& s : stocks) rows.push_back({s->ID(), 1000, 1000});
    ASSERT_TRUE(data_->saveWatchList(kUserID, rows));
    user_->setWatchStocks(stocks);
    watch_->setWatchList(kUserID, idsOf(stocks));
  }

  // The quote connection drops and the session logs in again.
  void reconnect() {
    const int before = logins_.logins.load();
    dropConnection();
    handler_->connect();
    ASSERT_TRUE(waitFor([&] { return logins_.logins.load() > before && quote_.loggedIn(); }));
    barrier();
  }

  void dropConnection() {
    handler_->disconnect();
    ASSERT_TRUE(waitFor([&] {
      return handler_->connectionStatus() == JQHandlerConnectionStatusNotConnected &&
             quote_.session->loggedInConnections().empty();
    }));
  }

  // The list of this program once the replies so far are taken in.
  std::vector<uint64_t> shown() { return idsOf(user_->watchStocks()); }

  std::shared_ptr<JQStock> a_, b_, c_, d_;
};

// Edits made before any connection, kept through a new manager (as after a
// restart), reach the server at the login; the server's older list does not
// come back over them.
TEST_F(WatchListUnsentTest, AnEditWithoutAConnectionIsUploadedAtTheLoginInPlaceOfTheDownload) {
  storedList({a_, b_});
  stockManager_->watchListToggle(c_);
  stockManager_->watchListToggle(a_);
  ASSERT_EQ(shown(), (std::vector<uint64_t>{c_->ID(), b_->ID()}));
  EXPECT_TRUE(data_->watchListUnsent(kUserID));

  stockManager_ = std::make_shared<JQStockMananger>(parts_->sharedData());
  JQStockMananger::bindToHandler(stockManager_, handler_);
  login();
  ASSERT_TRUE(waitFor([&] { return !watch_->requests(5102).empty(); }));
  barrier();

  EXPECT_TRUE(watch_->requests(5101).empty()) << "the server's list was asked for over the edit";
  // (An edit's own upload may go out as the connection opens, before the
  // login: the broker takes nothing from a connection not logged in.)
  EXPECT_EQ(uploads().back(), (Upload{2, {c_->ID(), b_->ID()}}));
  EXPECT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{c_->ID(), b_->ID()}));
  EXPECT_EQ(shown(), (std::vector<uint64_t>{c_->ID(), b_->ID()}));
  EXPECT_FALSE(stockManager_->hasUnsentEdit());
  EXPECT_FALSE(data_->watchListUnsent(kUserID));
}

// An acknowledged edit leaves no mark: the next login takes the server's
// list, changed meanwhile elsewhere.
TEST_F(WatchListUnsentTest, WithEveryEditAcknowledgedTheDownloadWins) {
  storedList({a_, b_});
  login();
  stockManager_->watchListToggle(c_);
  stockManager_->watchListToggle(a_);
  ASSERT_TRUE(waitFor([&] { return watch_->requests(5102).size() == 2; }));
  barrier();
  ASSERT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{c_->ID(), b_->ID()}));
  EXPECT_FALSE(data_->watchListUnsent(kUserID));

  dropConnection();
  watch_->setWatchList(kUserID, {d_->ID(), a_->ID()});
  reconnect();
  EXPECT_EQ(watch_->requests(5101).size(), 2u);
  EXPECT_EQ(watch_->requests(5102).size(), 2u) << "an acknowledged edit was sent again";
  EXPECT_EQ(shown(), (std::vector<uint64_t>{d_->ID(), a_->ID()}));
  EXPECT_EQ(data_->watchListIDsForUserID(kUserID), (std::vector<uint64_t>{d_->ID(), a_->ID()}));
}

// The server takes the first of two edits and the connection drops before
// it has read the second: the acknowledgement of the first leaves the list
// marked, so the next login sends both.
TEST_F(WatchListUnsentTest, AnEditMadeWhileAnUploadIsUnansweredStaysMarked) {
  storedList({a_, b_, c_});
  login();
  watch_->holdRequests(true);
  stockManager_->watchListToggle(a_);
  stockManager_->watchListToggle(b_);
  ASSERT_TRUE(waitFor([&] { return watch_->heldRequests() == 2; }));
  ASSERT_EQ(watch_->releaseHeldRequests(1), 1u);
  barrier();
  ASSERT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{b_->ID(), c_->ID()}));
  EXPECT_TRUE(stockManager_->hasUnsentEdit());
  EXPECT_TRUE(data_->watchListUnsent(kUserID));

  dropConnection();
  watch_->holdRequests(false);  // the second upload's connection is gone: it reaches nothing
  ASSERT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{b_->ID(), c_->ID()}));
  reconnect();
  EXPECT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{c_->ID()}));
  EXPECT_EQ(shown(), (std::vector<uint64_t>{c_->ID()}));
  EXPECT_EQ(uploads().back(), (Upload{2, {c_->ID()}}));
  EXPECT_FALSE(data_->watchListUnsent(kUserID));
}

// A refused upload keeps the edit and its mark; the next login sends the
// whole list again, and the server's list does not replace it.
TEST_F(WatchListUnsentTest, ARefusedUploadIsSentAgainAtTheNextLogin) {
  storedList({a_, b_});
  login();
  watch_->setUploadResult(4);
  stockManager_->watchListToggle(c_);
  ASSERT_TRUE(waitFor([&] { return watch_->requests(5102).size() == 1; }));
  barrier();
  ASSERT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{a_->ID(), b_->ID()}));
  EXPECT_EQ(shown(), (std::vector<uint64_t>{c_->ID(), a_->ID(), b_->ID()}));
  EXPECT_TRUE(data_->watchListUnsent(kUserID));

  watch_->setUploadResult(0);
  reconnect();
  EXPECT_EQ(watch_->requests(5101).size(), 1u) << "the login asked for the server's list over the edit";
  EXPECT_EQ(uploads().back(), (Upload{2, {c_->ID(), a_->ID(), b_->ID()}}));
  EXPECT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{c_->ID(), a_->ID(), b_->ID()}));
  EXPECT_EQ(shown(), (std::vector<uint64_t>{c_->ID(), a_->ID(), b_->ID()}));
  EXPECT_FALSE(data_->watchListUnsent(kUserID));
}

// The server's list read before an edit reached it, and a change pushed
// from elsewhere before it did: each is the list under the edit, which
// stays over it; once acknowledged, this program shows what the server holds.
TEST_F(WatchListUnsentTest, ADownloadOrPushOlderThanTheEditKeepsTheEditOverIt) {
  struct Case {
    const char* what;
    bool pushBeforeTheEdit;  // else: the login's download is answered after the edit
  };
  for (const Case& c : {Case{"download", false}, Case{"push", true}}) {
    SCOPED_TRACE(c.what);
    storedList({a_, b_});
    if (c.pushBeforeTheEdit) {
      login();
      watch_->holdRequests(true);
      stockManager_->watchListToggle(a_);
      ASSERT_TRUE(waitFor([&] { return watch_->heldRequests() == 1; }));
      // Elsewhere, the whole list replaced before the server reads the edit.
      watch_->change(kUserID, 2, {a_->ID(), b_->ID(), d_->ID()});
      ASSERT_TRUE(waitFor([&] { return shown().size() == 2 && shown().back() == d_->ID(); }));
    } else {
      watch_->setWatchList(kUserID, {a_->ID(), b_->ID(), d_->ID()});  // changed elsewhere meanwhile
      watch_->holdRequests(true);
      login();
      ASSERT_TRUE(waitFor([&] { return watch_->heldRequests() == 1; }));
      stockManager_->watchListToggle(a_);
      ASSERT_TRUE(waitFor([&] { return watch_->heldRequests() == 2; }));
    }
    EXPECT_EQ(shown(),
              c.pushBeforeTheEdit ? (std::vector<uint64_t>{b_->ID(), d_->ID()}) : (std::vector<uint64_t>{b_->ID()}));
    watch_->holdRequests(false);
    barrier();
    ASSERT_TRUE(waitFor([&] { return !stockManager_->hasUnsentEdit(); }));
    EXPECT_EQ(watch_->watchList(kUserID), (std::vector<uint64_t>{b_->ID(), d_->ID()}));
    EXPECT_EQ(shown(), watch_->watchList(kUserID));
    EXPECT_EQ(data_->watchListIDsForUserID(kUserID), watch_->watchList(kUserID));
    dropConnection();
  }
}

}  // namespace
