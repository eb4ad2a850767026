// The watch list of the assembled engine across a lost quote connection and
// a restart, against the development broker: an edit made while the quote
// session is down reaches the broker when it comes back, or at the login of
// the next engine on the same data folder, and the broker's older list does
// not replace it; with nothing unsent, the broker's list replaces this
// program's as at every login.

#include "tests/support/SessionFixture.h"

#include "devbroker/WatchListService.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/JQStockMananger.h"

#include <memory>
#include <vector>

namespace sessiontest {
namespace {

constexpr uint64_t kListUser = 880001;
constexpr uint64_t kListHsbc = 1000000005;
constexpr uint64_t kListHkex = 1000000388;
constexpr uint64_t kListTencent = 1000000700;
constexpr uint64_t kListChinaMobile = 1000000941;

class WatchListOfflineTest : public SessionFixture {
 protected:
  using IDs = std::vector<uint64_t>;

  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }

  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    openQuotes();
    watch_ = std::make_unique<devbroker::WatchListService>(*broker_, *quote_);
    watch_->setWatchList(kListUser, {kListTencent, kListHsbc});
  }

  void releaseBrokerServices() override { watch_.reset(); }

  // Logs in with both sessions and waits for the watch list the login
  // brings: `expected`.
  void loginBoth(const IDs& expected) {
    const size_t quoteLogins = quote_->logins().size();
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    ASSERT_TRUE(
        waitFor([&] { return quote_->logins().size() > quoteLogins && service().quoteHandler()->isLoginSuccess(); }));
    ASSERT_TRUE(waitFor([&] { return shown() == expected; })) << "the login's list did not come";
  }

  // The broker closes the quote connection; the engine waits on the clock
  // to connect it again.
  void cutQuoteConnection() {
    const auto connections = broker_->connections(devbroker::PortKind::kQuote);
    ASSERT_FALSE(connections.empty());
    connections.back()->close();
    ASSERT_TRUE(waitFor([&] {
      return service().quoteHandler()->connectionStatus() == JQHandlerConnectionStatusNotConnected &&
             sessionsWaitOnTheClock();
    }));
  }

  void reconnectQuotes() {
    const size_t before = quote_->logins().size();
    ASSERT_TRUE(advanceWhileWaiting(
        [&] { return quote_->logins().size() > before && service().quoteHandler()->isLoginSuccess(); }));
  }

  IDs shown() const {
    IDs ids;
    if (auto user = service().appData()->user())
      for (const auto& s : user->watchStocks()) ids.push_back(s->ID());
    return ids;
  }

  std::shared_ptr<JQStock> stock(uint64_t id) const { return service().appData()->stockByID(id); }
  JQStockMananger& manager() const { return *service().stockMananger(); }

  // Once the list the engine shows and the broker's are the same, they stay
  // so: the replies to the login's requests have all come.
  bool agreeWithTheBroker(const IDs& expected) {
    return waitFor(
        [&] { return watch_->watchList(kListUser) == expected && shown() == expected && !manager().hasUnsentEdit(); });
  }

  std::unique_ptr<devbroker::WatchListService> watch_;
};

TEST_F(WatchListOfflineTest, AnEditWhileTheQuoteSessionIsDownReachesTheBrokerWhenItComesBack) {
  loginBoth({kListTencent, kListHsbc});
  cutQuoteConnection();

  manager().watchListToggle(stock(kListHkex));
  manager().watchListToggle(stock(kListHsbc));
  manager().watchListUploadWitchAction(JQStockMananger::kActionReplace, {stock(kListTencent), stock(kListHkex)});
  ASSERT_EQ(shown(), (IDs{kListTencent, kListHkex}));
  EXPECT_EQ(watch_->watchList(kListUser), (IDs{kListTencent, kListHsbc})) << "an edit got through without a connection";

  reconnectQuotes();
  ASSERT_TRUE(agreeWithTheBroker({kListTencent, kListHkex}));
  EXPECT_EQ(watch_->requests(5101).size(), 1u) << "the broker's older list was asked for over the edit";
}

TEST_F(WatchListOfflineTest, AnEditWhileTheQuoteSessionIsDownOutlivesTheEngineAndReachesTheBrokerAtTheNextLogin) {
  loginBoth({kListTencent, kListHsbc});
  cutQuoteConnection();
  manager().watchListToggle(stock(kListHkex));
  manager().watchListToggle(stock(kListTencent));
  ASSERT_EQ(shown(), (IDs{kListHkex, kListHsbc}));

  // The program ends with the edit unsent; the next one starts on the same
  // data folder.
  engine_.reset();
  startEngine();
  loginBoth({kListHkex, kListHsbc});
  ASSERT_TRUE(agreeWithTheBroker({kListHkex, kListHsbc}));
  EXPECT_EQ(watch_->requests(5101).size(), 1u) << "the next engine asked for the broker's older list";
  EXPECT_EQ(service().appData()->watchListIDsForUserID(kListUser), (IDs{kListHkex, kListHsbc}));
}

TEST_F(WatchListOfflineTest, WithNothingUnsentTheBrokersListReplacesThisProgramsAtTheLogin) {
  loginBoth({kListTencent, kListHsbc});
  // Edited online and acknowledged: nothing is left to send.
  manager().watchListToggle(stock(kListHkex));
  ASSERT_TRUE(agreeWithTheBroker({kListHkex, kListTencent, kListHsbc}));

  cutQuoteConnection();
  // Meanwhile another program of the user changes the list.
  watch_->setWatchList(kListUser, {kListChinaMobile, kListTencent});
  reconnectQuotes();
  ASSERT_TRUE(waitFor([&] { return shown() == IDs{kListChinaMobile, kListTencent}; }));
  EXPECT_EQ(watch_->watchList(kListUser), (IDs{kListChinaMobile, kListTencent}));
  EXPECT_EQ(watch_->requests(5102).size(), 1u) << "the acknowledged edit was sent again";
  EXPECT_EQ(service().appData()->watchListIDsForUserID(kListUser), (IDs{kListChinaMobile, kListTencent}));
}

}  // namespace
}  // namespace sessiontest
