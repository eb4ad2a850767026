// The quote session against the development broker on loopback: login under
// the trade key, the quote key after it, subscription requests, pushes and
// reconnection.

#include "engine/quote/JQQuoteHandler.h"

#include "devbroker/QuotePushBuilder.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQHandicapData.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/core/JQTicker.h"
#include "engine/core/JQUserData.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/PumpedMainQueue.h"
#include "tests/support/LoopbackQuoteSession.h"
#include "tests/support/TestHome.h"

#include <fstream>

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

using devbroker::QuotePushBuilder;
using devbroker::QuoteSessionService;
using devbroker::QuoteSubscribeEntry;
using devbroker::SyntheticMarket;

// The upper limit of a wait for the broker, in contrast to the manual clock, which moves only when
// a test advances it.
constexpr auto kWait = std::chrono::seconds(10);

// Keeps the status and the error of each report at the same index of two lists. The lock lets
// reports arrive on one thread while the test counts on another.
class StatusRecorder : public JQHandlerStatusDelegate {
 public:
  void handler(JQBaseHandler&, int status, const platform::ErrorPtr& error) override {
    std::lock_guard lock(mutex_);
    statuses_.push_back(status);
    errors_.push_back(error);
  }
  int count(int status) const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(statuses_.begin(), statuses_.end(), status));
  }
  // Null means either that nothing was reported yet or that the latest report carried no error, so
  // a test waits for the status it expects before reading this.
  platform::ErrorPtr lastError() const {
    std::lock_guard lock(mutex_);
    return errors_.empty() ? nullptr : errors_.back();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> statuses_;
  std::vector<platform::ErrorPtr> errors_;
};

// Logs the service calls in the order they came, so a test can check the sequence as well as the
// content. all() hands out a copy, which can be compared after the lock is released.
class Calls {
 public:
  void add(std::string s) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(s));
  }
  std::vector<std::string> all() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Runs a real handler against a loopback broker, with the clock and the main queue in the test's
// hands. A test logs in, observes paths on stocks, advances the clock to send the waiting
// subscriptions, and then pumps the main queue until the broker or the stock shows the result.
class QuoteSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pumped queue takes the main queue's place before the data and the handler are set up, so
    // what they post there is run by this test's own waits.
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    parts_.emplace();
    data_ = &parts_->data();
    user_ = std::make_shared<JQUserData>();
    // The login carries this user ID and the session ID below; the login test reads both back on
    // the broker's side.
    user_->setUserID(880001);
    user_->setSessionID(0x5E55000000000001ull);
    user_->setQuoteServerState(JQQuoteServerStateRealTime);
    user_->setQuoteState(JQUserData::kQuoteStateRealTime);
    data_->setUser(user_);

    ASSERT_TRUE(quote_.start());
    quote_.openHandler(true, &recorder_);
    JQQuoteHandlerServices services;
    services.watchListDownload = [this] { calls_.add("watchList"); };
    services.updateTimeTableTrade = [this](uint32_t, const std::optional<std::map<std::string, uint64_t>>& info) {
      // The two kinds of update differ in whether a map comes along; the one that follows a login
      // brings none.
      calls_.add(info ? "timeTable:push" : "timeTable:login");
    };
    services.getTickersForStock = [this](const std::shared_ptr<JQStock>& s) { calls_.add("tickers:" + s->code()); };
    services.getClickPriceInfo = [this] { calls_.add("clicks"); };
    quote_.handler->setServices(services);
  }

  void TearDown() override {
    // The session stops while the recorder and the call log still exist: the handler holds a
    // pointer to the recorder and services that capture the fixture, and both members are
    // destroyed before quote_ because they are declared after it. The previous main queue returns
    // last, since stopping still pumps this one.
    quote_.stop([&] { main_->runUntilIdle(); });
    platform::setMainQueue(previousMain_);
  }

  bool waitFor(const std::function<bool()>& predicate) { return main_->runUntil(predicate, kWait); }

  // The recorder never forgets a login, so `logins` is the total for the whole test: a second
  // login must pass 2, or the first one would satisfy the wait at once. A failed assertion leaves
  // this helper only, and the calling test runs on.
  void login(int logins = 1) {
    quote_.handler->connect();
    ASSERT_TRUE(waitFor([&] { return recorder_.count(JQHandlerConnectionStatusLoginSuccess) >= logins; }));
  }

  // A stock that subscribes through the session's handler.
  std::shared_ptr<JQSubscribeStock> makeStock(uint64_t id) {
    auto s = std::make_shared<JQSubscribeStock>(quote_.handler);
    s->setID(id);
    s->setCode(std::to_string(id));
    // Held until the fixture goes, so a stock outlives the statement that made it and stays
    // subscribed; tests also reach it by its position here.
    stocks_.push_back(s);
    return s;
  }
  void observe(const std::shared_ptr<JQSubscribeStock>& s, const std::string& path) {
    // The fixture's address is the observer's identity, so removeObserver(this, path) takes back
    // exactly what was registered here.
    s->addObserver(this, path, platform::ObservingOptions::None, [](const platform::ObservedChange&) {});
  }
  // One second is enough for the handler's timer to send the subscriptions that wait for it; the
  // queue is then run so that the work due is done on return.
  void advanceTimer() {
    clock_->advance(std::chrono::seconds(1));
    main_->runUntilIdle();
  }

  // The clock and its scope are declared ahead of quote_, so the manual clock is in place before
  // the session is built and stays until after it is destroyed.
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::ScopedClock scoped_{clock_};
  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::optional<testengine::DataParts> parts_;
  // Borrowed from parts_, which owns the data; valid from SetUp for as long as parts_ holds its
  // value.
  JQAppData* data_ = nullptr;
  std::shared_ptr<JQUserData> user_;
  sessiontest::LoopbackQuoteSession quote_;
  StatusRecorder recorder_;
  Calls calls_;
  std::vector<std::shared_ptr<JQSubscribeStock>> stocks_;
};

TEST_F(QuoteSessionTest, LogsInUnderTheTradeKeyThenUsesTheQuoteKey) {
  data_->setMarketState(JQMarketStateNotOpen);
  login();
  const auto logins = quote_.session->logins();
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_TRUE(logins[0].decrypted);
  EXPECT_TRUE(logins[0].accepted);
  EXPECT_EQ(logins[0].userID, 880001u);
  EXPECT_EQ(logins[0].sessionID, 0x5E55000000000001ull);
  const auto serverSide = quote_.broker->connections(devbroker::PortKind::kQuote).at(0);
  // Both ends must hold the same key after the login: the left side is the client's slot, the
  // right side the broker's slot for this connection.
  EXPECT_EQ(read_key_slot(clt_key_slot::quote_session), serverSide->keys().slot(clt_key_slot::quote_session));

  // After the login: watch list first, then the global information (which
  // sets the market states), the time tables and the re-subscription.
  ASSERT_TRUE(waitFor([&] { return data_->marketState() == 3 && data_->usMarketState() == 5; }));
  EXPECT_EQ(calls_.all(), (std::vector<std::string>{"watchList", "timeTable:login"}));

  // Two in a row show that the token in the body counts up by one from 0x51000001, and that the
  // broker can decrypt requests sent after the login.
  quote_.handler->keepAlive();
  quote_.handler->keepAlive();
  ASSERT_TRUE(waitFor([&] { return quote_.session->requests(6003).size() == 2; }));
  for (size_t i = 0; i < 2; ++i) {
    const auto r = quote_.session->requests(6003)[i];
    EXPECT_TRUE(r.decrypted);
    ASSERT_EQ(r.body.size(), 4u);
    // The token is big-endian: the bytes 51 00 00 01 read as 0x51000001, and the second request
    // must give 0x51000002.
    const uint32_t token = (uint32_t(r.body[0]) << 24) | (uint32_t(r.body[1]) << 16) | (uint32_t(r.body[2]) << 8) | r.body[3];
    EXPECT_EQ(token, 0x51000001u + i);
  }

  // Cleared first, so that only the update requested below can satisfy the wait. The key must then
  // differ from the one before, and one more keep-alive that still decrypts proves that both ends
  // changed over.
  quote_.handler->setKeyUpdateReceived(false);
  const clt_key before = read_key_slot(clt_key_slot::quote_session);
  quote_.handler->keyUpdate();
  ASSERT_TRUE(waitFor([&] { return quote_.handler->keyUpdateReceived(); }));
  EXPECT_NE(read_key_slot(clt_key_slot::quote_session), before);
  quote_.handler->keepAlive();
  ASSERT_TRUE(waitFor([&] { return quote_.session->requests(6003).size() == 3; }));
  EXPECT_TRUE(quote_.session->requests(6003)[2].decrypted);
}

// A success reply too short to be complete is reported as a login error with code 2. The slot is
// read before connecting and must be unchanged afterwards, so no part of such a reply ends up as a
// key.
TEST_F(QuoteSessionTest, ShortSuccessReplyInstallsNoKey) {
  quote_.session->scriptLogins({devbroker::QuoteLoginOutcome::shortReply()});
  const clt_key before = read_key_slot(clt_key_slot::quote_session);
  quote_.handler->connect();
  ASSERT_TRUE(waitFor([&] { return recorder_.count(JQHandlerConnectionStatusLoginError) == 1; }));
  ASSERT_NE(recorder_.lastError(), nullptr);
  EXPECT_EQ(recorder_.lastError()->code, 2);
  EXPECT_EQ(read_key_slot(clt_key_slot::quote_session), before);
}

// Nine stocks stay below the limit of ten and wait for the timer; a tenth waiting stock sends the
// batch without it.
TEST_F(QuoteSessionTest, WaitingStocksGoOutByTimerOrByTen) {
  login();
  for (uint64_t id = 1; id <= 9; ++id) observe(makeStock(id), "price");
  main_->runUntilIdle();
  EXPECT_EQ(quote_.handler->waitingStockCount(), 9u);
  advanceTimer();
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscribeRequests().size() == 1; }));
  const auto first = quote_.session->subscribeRequests()[0];
  // Each stock takes two entries, so nine make 18. Operation 2 drops the bits not wanted
  // (0x7FFFFFFF ^ 0xC1807 = 0x7FF3E7F8), then operation 1 asks for those that are, 0xC1807 for the
  // price.
  ASSERT_EQ(first.size(), 18u);
  EXPECT_EQ(first[0].operation, 2);
  EXPECT_EQ(first[0].mask, 0x7FFFFFFFu ^ 0xC1807u);
  EXPECT_EQ(first[1].operation, 1);
  EXPECT_EQ(first[1].mask, 0xC1807u);

  // IDs 11 to 20 are ten stocks, so the request leaves although the clock stands still: 20
  // entries, and 9 + 10 = 19 stocks subscribed in all. Observing the tickers also asks the service
  // for each stock's list, the last time for stock 20.
  for (uint64_t id = 11; id <= 20; ++id) observe(makeStock(id), "tickers");
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscribeRequests().size() == 2; }));
  EXPECT_EQ(quote_.session->subscribeRequests()[1].size(), 20u);
  EXPECT_EQ(calls_.all().back(), "tickers:20");
  EXPECT_EQ(quote_.session->subscriptions(quote_.connection()).size(), 19u);
}

// Changes made while a stock waits are merged, and the request carries just the state at sending.
// Five changes to two stocks become one pair of entries for each.
TEST_F(QuoteSessionTest, TheFinalMaskWins) {
  login();
  auto changing = makeStock(31);
  auto dropped = makeStock(32);
  observe(changing, "price");
  observe(changing, "tickers");
  changing->removeObserver(this, "price");
  observe(dropped, "simple.volume");
  dropped->removeObserver(this, "simple.volume");
  advanceTimer();
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscribeRequests().size() == 1; }));
  const auto entries = quote_.session->subscribeRequests()[0];
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].key, 31u);
  // For stock 31 only the tickers bit 0x80 is left. Stock 32 has no observer any more, yet it
  // still goes out: operation 2 drops all bits and operation 1 adds none.
  EXPECT_EQ(entries[1].mask, 0x80u);
  EXPECT_EQ(entries[2].key, 32u);
  EXPECT_EQ(entries[2].mask, 0x7FFFFFFFu);
  EXPECT_EQ(entries[2].operation, 2);
  EXPECT_EQ(entries[3].mask, 0u);
  EXPECT_EQ(entries[3].operation, 1);
}

TEST_F(QuoteSessionTest, RemovingOneOfTwoPathsKeepsTheOtherPushesFlowing) {
  login();
  auto s = makeStock(700);
  int tickerChanges = 0;
  s->addObserver(this, "price", platform::ObservingOptions::None, [](const platform::ObservedChange&) {});
  s->addObserver(this, "tickers", platform::ObservingOptions::None,
                 [&](const platform::ObservedChange&) { ++tickerChanges; });
  advanceTimer();
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscriptions(quote_.connection()).count(700) == 1; }));
  // The two paths combine by OR: 0xC1807 for the price and 0x80 for the tickers give 0xC1887.
  EXPECT_EQ(quote_.session->subscriptions(quote_.connection()).at(700), 0xC1887u);

  s->removeObserver(this, "price");
  advanceTimer();
  // The index operator on the returned map yields 0 when the stock is absent, so the wait goes on
  // where at() would throw.
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscriptions(quote_.connection())[700] == 0x80u; }));
  ASSERT_NE(s->tickers(), nullptr);
  // Only notifications from here on count, whatever the subscribing itself caused before.
  const int before = tickerChanges;

  QuotePushBuilder push;
  push.stock(700).cell(0x80, QuotePushBuilder::ticks({{1, 100, 352400, 500, 0, 1}}));
  // The price bit is no longer subscribed, but the test pushes a summary all the same and the
  // stock still takes its price, 352400, from it. It comes second in the frame, after the ticks.
  push.stock(700).cell(0x1, QuotePushBuilder::summary(350000, 352400));
  ASSERT_TRUE(quote_.session->push(quote_.connection(), push.build()));
  ASSERT_TRUE(waitFor([&] { return s->tickers() && s->tickers()->size() == 1; }));
  EXPECT_EQ(tickerChanges, before + 1);
  EXPECT_EQ(s->price(), 352400u);
  // Read before the summary of the same frame set the close, the tick counts from 0.
  EXPECT_EQ((*s->tickers())[0]->change(), 352400);
}

TEST_F(QuoteSessionTest, AReconnectSendsEverySubscriptionAgain) {
  login();
  for (uint64_t id : {41, 42, 43}) observe(makeStock(id), "price");
  // The first stock, 41, gets a second path, so its mask differs from the others: 0xC1807 | 0x20 =
  // 0xC1827. A resend that used one mask for all would be noticed.
  observe(stocks_[0], "spriteData.buyArray");
  advanceTimer();
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscriptions(quote_.connection()).size() == 3; }));
  const auto subscribed = quote_.session->subscriptions(quote_.connection());

  // No observer is touched between here and the next login, so whatever the broker holds
  // afterwards was sent again by the handler on its own.
  quote_.handler->disconnect();
  ASSERT_TRUE(waitFor([&] { return quote_.handler->connectionStatus() == JQHandlerConnectionStatusNotConnected; }));
  // The client's side closes first; the broker drops the old session when it
  // reads the close, which a loaded machine may delay past the next login.
  ASSERT_TRUE(waitFor([&] { return quote_.session->loggedInConnections().empty(); }));
  login(2);
  ASSERT_EQ(quote_.session->loggedInConnections().size(), 1u);
  // Comparing the whole map checks the masks along with the stocks. The wait is needed because the
  // requests follow the login's success.
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscriptions(quote_.connection()) == subscribed; }));
  EXPECT_EQ(subscribed.at(41), 0xC1827u);
}

TEST_F(QuoteSessionTest, AChangedServerStateResetsHoldersBeforeTheUsersState) {
  login();
  auto s = makeStock(5);
  observe(s, "spriteData.buyArray");
  observe(s, "simple.volume");
  advanceTimer();
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscriptions(quote_.connection()).count(5) == 1; }));
  QuotePushBuilder push;
  // Both holders are filled before the reconnect; otherwise finding them empty later would prove
  // nothing.
  push.stock(5).cell(0x8, QuotePushBuilder::simple({})).cell(0x20, QuotePushBuilder::orderBook({{2, {{1, 2, 3}}}}));
  ASSERT_TRUE(quote_.session->push(quote_.connection(), push.build()));
  ASSERT_TRUE(waitFor([&] { return s->simple() && !s->spriteData()->buyArray().empty(); }));

  bool resetFirst = false;
  // Looks at the stock at the very moment the user's state changes. The flag turns true only if
  // the simple data is already gone and the sprite data is still there with an empty buy side.
  user_->addObserver(this, "quoteServerState", platform::ObservingOptions::None, [&](const platform::ObservedChange&) {
    resetFirst = !s->simple() && s->spriteData() && s->spriteData()->buyArray().empty();
  });
  // The broker's new state reaches the client through a fresh login, hence the disconnect and the
  // second login.
  quote_.session->setServerState(2);
  quote_.handler->disconnect();
  ASSERT_TRUE(waitFor([&] { return quote_.handler->connectionStatus() == JQHandlerConnectionStatusNotConnected; }));
  login(2);
  ASSERT_TRUE(waitFor([&] { return user_->quoteServerState() == 2; }));
  EXPECT_TRUE(resetFirst);
  // The observer refers to locals of this test while the user lives on in the fixture, so it must
  // go before the test returns.
  user_->removeObserver(this, "quoteServerState");
}

TEST_F(QuoteSessionTest, TheSyntheticMarketMovesWhatIsObserved) {
  login();
  devbroker::SyntheticMarket market(
      *quote_.session, {{1000000700, "00700", 1, 1, 1, 380000}, {3000800000, "800000", 6, 3, 0, 17500000}});
  auto tencent = makeStock(1000000700);
  auto hsi = makeStock(3000800000);
  // makeStock uses the ID's digits as the code; the index gets the code its market entry carries
  // instead.
  hsi->setCode("800000");
  observe(tencent, "price");
  observe(tencent, "spriteData.buyArray");
  observe(tencent, "tickers");
  observe(hsi, "price");
  observe(hsi, "subscribedChartDataDic.1");
  advanceTimer();
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscriptions(quote_.connection()).size() == 2; }));

  market.step();
  // All conditions are polled together because the pieces for the two stocks may arrive in any
  // order, and one step must bring them all.
  ASSERT_TRUE(waitFor([&] {
    return tencent->price() == market.priceOf(1000000700) && hsi->price() == market.priceOf(3000800000) &&
           hsi->subscribedChartDataDic().count("1") == 1 && tencent->tickers() && tencent->tickers()->size() == 1;
  }));
  EXPECT_EQ(tencent->spriteData()->askArray().size(), 10u);
  EXPECT_EQ(tencent->spriteData()->buyArray().size(), 10u);
  // The price has to sit on the tick grid, with no remainder; near 380000 the tick is 200.
  EXPECT_EQ(tencent->price() % SyntheticMarket::tickSize({0, "", 1, 1, 1, 0}, tencent->price()), 0u);
  EXPECT_EQ(tencent->lastClosePrice(), 380000u);
  EXPECT_GT(hsi->raiseCount(), 0);
  EXPECT_EQ(tencent->simple(), nullptr);  // not asked for, not sent
}

// The index panel's six codes: the broker's index summary, read by the
// client's decoder, gives each its previous close, price and breadth, with
// no cell dropped as unreadable.
TEST_F(QuoteSessionTest, IndexSummariesOfThePanelsIndicesReachTheirStocks) {
  std::vector<std::string> errors;
  std::mutex errorsMutex;
  // The hook gathers error records only. It locks because a record may be logged on another thread
  // than the test's.
  const int hook = platform::log::addRecordHook([&](const platform::log::Record& r) {
    if (r.flag != platform::log::kError) return;
    std::lock_guard lock(errorsMutex);
    errors.push_back(r.message);
  });
  login();
  const std::vector<devbroker::MarketInstrument> indices = {
      {3000800000, "800000", 6, 3, 0, 17'500'000},  {3000800100, "800100", 6, 3, 0, 6'100'000},
      {3000999000, "999000", 6, 3, 0, 17'480'000},  {13000000066, ".DJI", 6, 13, 0, 37'000'000},
      {13000000067, ".IXIC", 6, 13, 0, 14'500'000}, {13000000068, ".INX", 6, 13, 0, 4'600'000}};
  devbroker::SyntheticMarket market(*quote_.session, indices);
  std::vector<std::shared_ptr<JQSubscribeStock>> stocks;
  for (const auto& i : indices) {
    auto s = makeStock(i.ID);
    s->setCode(i.code);
    observe(s, "price");
    stocks.push_back(s);
  }
  advanceTimer();
  ASSERT_TRUE(waitFor([&] { return quote_.session->subscriptions(quote_.connection()).size() == indices.size(); }));
  // Bit 0x4 is part of the 0xC1807 that observing a price asks for, so it must be set for each of
  // the indices.
  for (const auto& [id, mask] : quote_.session->subscriptions(quote_.connection())) EXPECT_TRUE(mask & 0x4) << id;

  market.step();
  ASSERT_TRUE(waitFor([&] {
    // A count of 0 means that no breadth has arrived yet; testing it along with the price keeps
    // the wait from ending before each index has both.
    for (size_t i = 0; i < indices.size(); ++i)
      if (stocks[i]->price() != market.priceOf(indices[i].ID) || stocks[i]->raiseCount() == 0) return false;
    return true;
  }));
  for (size_t i = 0; i < indices.size(); ++i) {
    SCOPED_TRACE(indices[i].code);
    EXPECT_EQ(stocks[i]->lastClosePrice(), indices[i].lastClose);
    // The cast avoids integer division. A tolerance of 0.05 lets 17,500,000 move between
    // 16,625,000 and 18,375,000.
    EXPECT_NEAR(double(stocks[i]->price()) / indices[i].lastClose, 1.0, 0.05);
    EXPECT_GT(stocks[i]->fallCount(), 0);
    EXPECT_GT(stocks[i]->parityCount(), 0);
  }
  // Flushing first lets records still under way reach the hook; the hook then goes before the
  // locals it refers to do. Only errors naming the index summary decoder count against the test.
  platform::log::flush();
  platform::log::removeRecordHook(hook);
  std::lock_guard lock(errorsMutex);
  for (const auto& e : errors) EXPECT_EQ(e.find("decodeIndexSummary"), std::string::npos) << e;
}

// The tick grows with the price under one spread key (1 at 200, 10 at 9990, 200 at 380000), and
// another key has steps of its own.
TEST(SyntheticMarket, SpreadTableAndUniverse) {
  const devbroker::MarketInstrument hk{0, "", 1, 1, 1, 0};
  EXPECT_EQ(devbroker::SyntheticMarket::tickSize(hk, 200), 1u);
  EXPECT_EQ(devbroker::SyntheticMarket::tickSize(hk, 9990), 10u);
  EXPECT_EQ(devbroker::SyntheticMarket::tickSize(hk, 380000), 200u);
  EXPECT_EQ(devbroker::SyntheticMarket::tickSize({0, "", 1, 10, 2, 0}, 150000), 10u);

  const auto file = testsupport::freshFolder("universe") / "universe.json";
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before it is loaded. The bare 5 among the stocks is skipped, while the second entry counts
  // even without marketID and spreadKey, which makes two.
  std::ofstream(file) << R"({"stocks": [{"id": 1000000700, "code": "00700", "marketID": 1, "stockType": 1,
      "spreadKey": 1, "price": 380000}, {"id": 70000000001, "code": "BK1001", "stockType": 7, "price": 0}, 5],
      "fundamentals": {"1000000700": {"shares": 9200000000, "eps": 22000}, "70000000001": 7}})";
  const auto universe = devbroker::SyntheticMarket::loadUniverse(file);
  ASSERT_EQ(universe.size(), 2u);
  EXPECT_EQ(universe[0].code, "00700");
  EXPECT_EQ(universe[0].lastClose, 380000u);
  EXPECT_EQ(universe[0].shares, 9'200'000'000u);
  EXPECT_EQ(universe[0].eps, 22'000u);
  EXPECT_EQ(universe[1].shares, 0u) << "a malformed entry reads as unknown";
  std::string error;
  // A missing file gives an empty list and a reason rather than an exception. The error argument
  // is optional, as the call above shows.
  EXPECT_TRUE(devbroker::SyntheticMarket::loadUniverse(file.parent_path() / "missing.json", &error).empty());
  EXPECT_FALSE(error.empty());
}

}  // namespace
