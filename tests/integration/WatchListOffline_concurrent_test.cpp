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

constexpr uint64_t kDemoUserID = 880001;
constexpr uint64_t kHsbcID = 1000000005;
constexpr uint64_t kHkexID = 1000000388;
constexpr uint64_t kTencentID = 1000000700;
constexpr uint64_t kChinaMobileID = 1000000941;

class WatchListOfflineTest : public SessionFixture {
 protected:
  using IDs = std::vector<uint64_t>;

  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }

  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    openQuotes();
    watch_ = std::make_unique<devbroker::WatchListService>(*broker_, *quote_);
    watch_->setWatchList(kDemoUserID, {kTencentID, kHsbcID});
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
    return waitFor([&] {
      return watch_->watchList(kDemoUserID) == expected && shown() == expected && !manager().hasUnsentEdit();
    });
  }

  std::unique_ptr<devbroker::WatchListService> watch_;
};

TEST_F(WatchListOfflineTest, AnEditWhileTheQuoteSessionIsDownReachesTheBrokerWhenItComesBack) {
  loginBoth({kTencentID, kHsbcID});
  cutQuoteConnection();

  manager().watchListToggle(stock(kHkexID));
  manager().watchListToggle(stock(kHsbcID));
  manager().watchListUploadWitchAction(JQStockMananger::kActionReplace, {stock(kTencentID), stock(kHkexID)});
  ASSERT_EQ(shown(), (IDs{kTencentID, kHkexID}));
  EXPECT_EQ(watch_->watchList(kDemoUserID), (IDs{kTencentID, kHsbcID})) << "an edit got through without a connection";

  reconnectQuotes();
  ASSERT_TRUE(agreeWithTheBroker({kTencentID, kHkexID}));
  EXPECT_EQ(watch_->requests(5101).size(), 1u) << "the broker's older list was asked for over the edit";
}

TEST_F(WatchListOfflineTest, AnEditWhileTheQuoteSessionIsDownOutlivesTheEngineAndReachesTheBrokerAtTheNextLogin) {
  loginBoth({kTencentID, kHsbcID});
  cutQuoteConnection();
  manager().watchListToggle(stock(kHkexID));
  manager().watchListToggle(stock(kTencentID));
  ASSERT_EQ(shown(), (IDs{kHkexID, kHsbcID}));

  // The program ends with the edit unsent; the next one starts on the same
  // data folder.
  engine_.reset();
  startEngine();
  loginBoth({kHkexID, kHsbcID});
  ASSERT_TRUE(agreeWithTheBroker({kHkexID, kHsbcID}));
  EXPECT_EQ(watch_->requests(5101).size(), 1u) << "the next engine asked for the broker's older list";
  EXPECT_EQ(service().appData()->watchListIDsForUserID(kDemoUserID), (IDs{kHkexID, kHsbcID}));
}

TEST_F(WatchListOfflineTest, WithNothingUnsentTheBrokersListReplacesThisProgramsAtTheLogin) {
  loginBoth({kTencentID, kHsbcID});
  // Edited online and acknowledged: nothing is left to send.
  manager().watchListToggle(stock(kHkexID));
  ASSERT_TRUE(agreeWithTheBroker({kHkexID, kTencentID, kHsbcID}));

  cutQuoteConnection();
  // Meanwhile another program of the user changes the list.
  watch_->setWatchList(kDemoUserID, {kChinaMobileID, kTencentID});
  reconnectQuotes();
  ASSERT_TRUE(waitFor([&] { return shown() == IDs{kChinaMobileID, kTencentID}; }));
  EXPECT_EQ(watch_->watchList(kDemoUserID), (IDs{kChinaMobileID, kTencentID}));
  EXPECT_EQ(watch_->requests(5102).size(), 1u) << "the acknowledged edit was sent again";
  EXPECT_EQ(service().appData()->watchListIDsForUserID(kDemoUserID), (IDs{kChinaMobileID, kTencentID}));
}

}  // namespace
}  // namespace sessiontest
