// The development broker's trade services as a client meets them over the
// wire, with the shipped accounts: the trade password and profile of the
// book, the refusals of lots and steps (each logged with its code), orders
// that wait outside the session, a condition that does not fire at once,
// accounts only where the book gives them, IPO money in the Hong Kong
// account and a restart that keeps what the accounts hold.

#include "devbroker/AccountBook.h"
#include "devbroker/BrokerCodes.h"
#include "devbroker/BrokerStateStore.h"
#include "devbroker/DevBrokerServer.h"
#include "devbroker/HKTradeService.h"
#include "devbroker/IpoService.h"
#include "devbroker/MemberService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "devbroker/TradeSessionService.h"
#include "devbroker/USTradeService.h"
#include "engine/wire/clt_crypt.h"
#include "platform/HttpClient.h"
#include "tests/devbroker/BrokerTradeClient.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

using brokertest::BrokerTradeClient;
using brokertest::TradeFrame;
using namespace devbroker;

// Runs a development broker inside the test process and drives it through real client connections,
// checking both the bytes that come back and the state the services hold. The fixture builds
// server, sessions, market and trade services around one settable clock. Each test logs in, sends
// numbered commands and decodes the replies with the small readers here. Time passes only when a
// test changes the clock, and some tests run matching by hand after that. The restart tests stop
// the broker, attach a state store and start it again, so the store has to be set before the
// services are built.
constexpr int64_t kWednesday0800 = 1797379200;  // 16 December 2026, 08:00 in Hong Kong
constexpr uint64_t kDemo = 880001;

// The answer to a placement: the result, the refusal's code or the order.
struct Placed {
  // The default matches neither the 0 of an accepted order nor the 1 of a refused one, so a
  // placement that got no reply fails both kinds of expectation.
  uint8_t result = 0xFF;
  uint16_t code = 0;
  uint64_t orderID = 0;
  uint8_t status = 0;
  uint64_t filled = 0;
};

// Decodes the reply in wire order: one result byte, eight bytes that are passed over, then either
// a two-byte refusal code or the order's fields. A refusal returns early because no order follows
// the code; its orderID, status and filled keep their zeros. The fields between the ones kept must
// still be read, since each read moves the position on to the next.
Placed placedOf(const std::optional<TradeFrame>& reply) {
  Placed p;
  if (!reply) return p;
  util_byteios_net r(reply->body.data(), static_cast<uint32_t>(reply->body.size()));
  uint64_t ignored = 0;
  r.read_be(p.result).read_be(ignored);
  if (p.result != 0) {
    r.read_be(p.code);
    return p;
  }
  uint8_t sell = 0, type = 0, enabled = 0;
  std::string code, name;
  uint32_t price = 0;
  uint64_t quantity = 0;
  r.read_be(p.orderID).read_be(sell).read_be(type).read_str8(code).read_str8(name).read_be(price);
  r.read_be(quantity).read_be(p.filled).read_be(enabled).read_be(p.status);
  return p;
}

// The US reply's JSON.
nlohmann::json jsonOf(const std::optional<TradeFrame>& reply) {
  // The reply's JSON starts after a four-byte prefix. A missing or shorter reply gives a null
  // value, and text that does not parse gives a discarded value instead of an exception, because
  // the last argument turns exceptions off.
  if (!reply || reply->body.size() < 4) return nlohmann::json();
  return nlohmann::json::parse(reply->body.begin() + 4, reply->body.end(), nullptr, false);
}

class BrokerTradingTest : public ::testing::Test {
 protected:
  void SetUp() override { start(false); }
  void TearDown() override { stopBroker(); }

  // Builds a whole broker from the account fixture and starts listening last, when every service
  // is in place. It returns void because the ASSERT macros need that. With followsCalendar false
  // the market trades whatever the clock says; with true it keeps to session hours. Calling it
  // again needs stopBroker first, as the new server would otherwise replace one that the old
  // services still refer to.
  void start(bool followsCalendar) {
    DevBrokerOptions options;
    auto book = AccountBook::loadFile(testsupport::sourceFile("devbroker/fixtures/accounts.json"));
    ASSERT_TRUE(book);
    options.accounts = std::move(*book);
    server_ = std::make_unique<DevBrokerServer>(std::move(options));
    trade_ = std::make_unique<TradeSessionService>(*server_);
    trade_->setClock([this] { return clock_.load(); });
    quote_ = std::make_unique<QuoteSessionService>(*server_);
    // Prices are whole thousandths, so 380000 is 380.000, and the last number is the lot: 100
    // shares for 00700, 400 for 00005. The order tests pick their prices and quantities from these
    // figures.
    const std::vector<MarketInstrument> universe = {{1000000700, "00700", 1, 1, 1, 380000, 100},
                                                    {1000000005, "00005", 1, 1, 1, 62000, 400},
                                                    {10000000001, "AAPL", 1, 11, 4, 190000, 1}};
    market_ = std::make_unique<SyntheticMarket>(*quote_, universe, 1,
                                                MarketOptions{followsCalendar, [this] { return clock_.load(); }});
    hk_ = std::make_unique<HKTradeService>(*server_, *trade_, *market_, universe);
    us_ = std::make_unique<USTradeService>(*server_, *trade_, *market_, universe);
    ipo_ = std::make_unique<IpoService>(*server_);
    ipo_->setClock([this] { return clock_.load(); });
    ipo_->setIssues(IpoService::defaultIssues(clock_.load()));
    // IPO subscriptions take their money from the Hong Kong accounts through this plain pointer,
    // so hk_ must exist before this call and outlive ipo_.
    ipo_->setFunds(hk_.get());
    // Without a store nothing is carried over to the next start. With one, all four services get
    // it before the server starts, so no client is served from an account that lacks its saved
    // state.
    if (store_) {
      trade_->useStateStore(store_.get());
      hk_->useStateStore(store_.get());
      us_->useStateStore(store_.get());
      ipo_->useStateStore(store_.get());
    }
    ASSERT_TRUE(server_->start());
  }

  // Stops the server first, then destroys the services in the reverse of the order start built
  // them, so none outlives what it was given a reference or pointer to. store_ is left alone: that
  // is what lets a following start find the earlier state. A second call does nothing, so TearDown
  // works after a test that has stopped the broker itself.
  void stopBroker() {
    if (!server_) return;
    server_->stop();
    ipo_.reset();
    us_.reset();
    hk_.reset();
    market_.reset();
    quote_.reset();
    trade_.reset();
    server_.reset();
  }

  // Uses EXPECT because a function that returns a value cannot use ASSERT. The client is therefore
  // returned, never null, even when the connection or the login failed; the test is then already
  // marked as failed.
  std::unique_ptr<BrokerTradeClient> logIn(const std::string& name, const std::string& password) {
    auto client = std::make_unique<BrokerTradeClient>();
    EXPECT_TRUE(client->connect(server_->port(PortKind::kTrade)));
    EXPECT_EQ(client->login(name, password), uint8_t{0});
    return client;
  }

  // Sends a placement and hands back the raw reply, empty if none came, for placedOf to decode.
  // Prices are in thousandths and sell becomes 1 or 0 on the wire. The braces around each literal
  // fix its width in the message, so changing a type here shifts all the fields after it.
  static std::optional<TradeFrame> place(BrokerTradeClient& c, bool sell, uint8_t type, const std::string& code,
                                         uint64_t quantity, uint32_t price) {
    return c.request(2211, [&](util_byteios_net& w) {
      w.write_be(uint8_t{sell ? uint8_t{1} : uint8_t{0}}).write_be(type).write_str8(code);
      w.write_be(quantity).write_be(price).write_be(uint8_t{1});
    });
  }

  // The frozen cash field of the account information.
  static int64_t frozenOf(BrokerTradeClient& c) {
    // The frozen amount lies 59 bytes into the body: 1 for the result, 8 for the user, 2 single
    // bytes, then six fields of 8 bytes each. The skipped reads exist only to get there. No reply,
    // a body that ends too early or a nonzero result gives -1.
    const auto reply = c.request(2021);
    if (!reply) return -1;
    util_byteios_net r(reply->body.data(), static_cast<uint32_t>(reply->body.size()));
    uint8_t result = 0, b = 0;
    uint64_t user = 0;
    int64_t skip = 0, frozen = -1;
    uint8_t f64[8];
    r.read_be(result).read_be(user).read_be(b).read_be(b).read_be(skip).read(f64, 8).read(f64, 8);
    r.read_be(skip).read_be(skip).read_be(skip).read_be(frozen);
    return r.ok() && result == 0 ? frozen : -1;
  }

  // Atomic because the services read it through their clock lambdas while the test thread moves
  // it.
  std::atomic<int64_t> clock_{kWednesday0800 + 2 * 3600};  // 10:00, the morning session
  // Declared before the server and services, so it is destroyed after them; they hold only plain
  // pointers to it. It stays null except in the restart tests.
  std::unique_ptr<BrokerStateStore> store_;
  std::unique_ptr<DevBrokerServer> server_;
  std::unique_ptr<TradeSessionService> trade_;
  std::unique_ptr<QuoteSessionService> quote_;
  std::unique_ptr<SyntheticMarket> market_;
  std::unique_ptr<HKTradeService> hk_;
  std::unique_ptr<USTradeService> us_;
  std::unique_ptr<IpoService> ipo_;
};

// Both halves use one login. The password goes over the wire as its MD5 digest with a length in
// front, never as text, and the profile is read back with command 1031.
TEST_F(BrokerTradingTest, TheBooksTradePasswordIsCheckedAndItsProfileIsTheUserInformation) {
  auto demo = logIn("demo", "demo1234");
  auto unlock = [&](const std::string& password) {
    std::array<uint8_t, 16> digest{};
    clt_md5(password.data(), password.size(), digest.data());
    const auto reply = demo->request(
        2006, [&](util_byteios_net& w) { w.write_be(uint8_t{1}).write_be(uint16_t{16}).write(digest.data(), 16); });
    EXPECT_TRUE(reply);
    return reply ? reply->body : std::vector<uint8_t>{};
  };
  for (const char* wrong : {"000000", "999999", "1"}) {
    SCOPED_TRACE(wrong);
    const auto body = unlock(wrong);
    // A refusal is exactly 11 bytes: the result, eight bytes, then the code with its high byte
    // first at offsets 9 and 10. The size is asserted before those offsets are read.
    ASSERT_EQ(body.size(), 11u);
    EXPECT_EQ(body[0], 255);
    EXPECT_EQ((body[9] << 8) | body[10], BrokerCode::kWrongTradePassword);
  }
  // Success has no code, only the zero result and the user ID in eight big-endian bytes: 0x0D6D81
  // is 880001, the demo user.
  EXPECT_EQ(unlock("135790"), (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x0D, 0x6D, 0x81}));

  const auto info = demo->request(1031);
  ASSERT_TRUE(info);
  util_byteios_net r(info->body.data(), static_cast<uint32_t>(info->body.size()));
  uint8_t result = 1;
  uint64_t user = 0;
  std::string nickName, name, identifier;
  r.read_be(result).read_be(user).read_str8(nickName).read_str8(name).read_str8(identifier);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(result, 0);
  EXPECT_EQ(name, "陈演示");
  EXPECT_EQ(identifier, "88000168");
}

// Places one order for each refusal and one that passes, then compares the service's log with what
// the client was told. 150 shares is no multiple of the 400 lot. At steps of 200, 381100 falls
// between 381000 and 381200, while 381200 is 1906 whole steps. The good order bids 381.2 against a
// market of 380 and so fills at once.
TEST_F(BrokerTradingTest, OddLotsAndOffStepPricesAreRefusedWithTheirCodesAndEveryRequestIsLogged) {
  auto demo = logIn("demo", "demo1234");
  const auto oddLot = placedOf(place(*demo, false, 0, "00005", 150, 62000));  // lot 400
  EXPECT_EQ(oddLot.result, 1);
  EXPECT_EQ(oddLot.code, BrokerCode::kOddLot);
  const auto offStep = placedOf(place(*demo, false, 0, "00700", 100, 381100));  // steps of 0.200 there
  EXPECT_EQ(offStep.result, 1);
  EXPECT_EQ(offStep.code, BrokerCode::kOffTick);
  const auto fine = placedOf(place(*demo, false, 0, "00700", 100, 381200));
  EXPECT_EQ(fine.result, 0);
  EXPECT_EQ(fine.filled, 100u);
  const auto log = hk_->orderLog();
  // The log holds requests in the order they came, refused ones included, so the indexes below
  // follow the three placements. The count has to be taken before the modification, which adds a
  // fourth entry.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].code, "00005");
  EXPECT_EQ(log[0].quantity, 150u);
  EXPECT_EQ(log[0].result, BrokerCode::kOddLot);
  EXPECT_EQ(log[1].price, 381100);
  EXPECT_EQ(log[1].result, BrokerCode::kOffTick);
  EXPECT_EQ(log[2].result, 0);
  EXPECT_EQ(log[2].orderID, fine.orderID);
  EXPECT_EQ(hk_->account(kDemo)->orders().size(), 1u) << "a refused order changes nothing";
  // A modification is checked the same way.
  const auto modify = demo->request(
      2212, [&](util_byteios_net& w) { w.write_be(fine.orderID).write_be(uint64_t{150}).write_be(uint32_t{381200}); });
  ASSERT_TRUE(modify);
  // A refused modification carries its code at offset 17, not 9 as a placement does: eight more
  // bytes stand between the first nine and the code. 150 is an odd lot here too, as 00700 trades
  // in hundreds.
  EXPECT_EQ((modify->body[17] << 8) | modify->body[18], BrokerCode::kOddLot);
  EXPECT_EQ(hk_->orderLog().back().result, BrokerCode::kOddLot);
}

// The client asks for new keys right behind an order, both in one write: the
// order's reply goes out first, so it must be under the keys the client still
// has; what follows the update is under the new ones.
TEST_F(BrokerTradingTest, AReplyWrittenBeforeAKeyUpdateIsUnderTheKeysTheClientStillHas) {
  auto demo = logIn("demo", "demo1234");
  // Each round begins under the keys the round before installed, so the update is tried repeatedly
  // on one connection. The order is an odd lot, so the rounds leave no orders or positions behind.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const auto order = demo->encodeRequest(2211, [](util_byteios_net& w) {
      w.write_be(uint8_t{0}).write_be(uint8_t{0}).write_str8("00005");
      w.write_be(uint64_t{150}).write_be(uint32_t{62000}).write_be(uint8_t{1});  // an odd lot: refused
    });
    // Encoded before anything is sent, so both requests are under the current keys. Encoding this
    // one after the new keys were installed would test a different case.
    const auto update = demo->encodeRequest(1004);
    ASSERT_TRUE(order && update);
    std::vector<uint8_t> both = order->bytes;
    both.insert(both.end(), update->bytes.begin(), update->bytes.end());
    ASSERT_TRUE(demo->sendBytes(both));
    // Collects frames until the reply to the update, which is then the last one. The order's reply
    // is looked up by command and serial, as other frames may stand among them.
    const auto frames = demo->framesUpTo(update->serial);
    const auto orderReply = std::find_if(frames.begin(), frames.end(), [&](const TradeFrame& f) {
      return f.command == 2211 && f.serial == order->serial;
    });
    ASSERT_NE(orderReply, frames.end());
    EXPECT_FALSE(orderReply->body.empty()) << "the order's reply does not decrypt";
    ASSERT_FALSE(frames.empty());
    const TradeFrame& keys = frames.back();
    ASSERT_EQ(keys.serial, update->serial);
    // The new key follows the result byte, so 17 bytes cover the result and 16 of key. The size is
    // checked before the pointer is passed on, because the call below gets no length.
    ASSERT_GE(keys.body.size(), 17u);
    ASSERT_EQ(keys.body[0], 0);
    // From here on the client side uses the new key. It must be installed before the next request
    // and only after the order's reply has been read under the old one.
    set_trade_session_key(keys.body.data() + 1);
    const auto after = place(*demo, false, 0, "00005", 150, 62000);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->body.empty()) << "a reply after the update does not decrypt";
  }
}

// Walks one day's opening by moving the clock: 08:00, 09:16, then 09:31. The limit of 500 is far
// above the market price of 380, so only the closed session can keep that order from filling. The
// second order has type 1 and price 0, the auction order.
TEST_F(BrokerTradingTest, OutsideTheSessionAnOrderWaitsForTheOpening) {
  // SetUp started a broker that ignores session hours. It is replaced by one that follows them,
  // and the clock is set in between because start takes the IPO issues from the current time.
  stopBroker();
  clock_ = kWednesday0800;  // 08:00
  start(true);
  auto demo = logIn("demo", "demo1234");
  const auto early = placedOf(place(*demo, false, 0, "00700", 100, 500000));
  ASSERT_EQ(early.result, 0);
  EXPECT_EQ(early.status, 5) << "waiting for the opening, not filled";
  EXPECT_EQ(early.filled, 0u);
  const auto auction = placedOf(place(*demo, false, 1, "00700", 100, 0));
  EXPECT_EQ(auction.status, 5);
  hk_->matchNow();
  EXPECT_EQ(hk_->account(kDemo)->orders()[0].filled, 0u);
  clock_ = kWednesday0800 + 76 * 60;  // 09:16: the auction order no longer moves
  const auto cancel = demo->request(
      2213, [&](util_byteios_net& w) { w.write_be(auction.orderID).write_be(uint8_t{0}).write_be(uint8_t{0}); });
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->body[0], 1);
  // The refused cancellation has the same layout as a refused modification, with its code at
  // offsets 17 and 18. The order stays in place, which the fill at 09:31 confirms.
  EXPECT_EQ((cancel->body[17] << 8) | cancel->body[18], BrokerCode::kAuctionLocked);
  clock_ = kWednesday0800 + 91 * 60;  // 09:31
  hk_->matchNow();
  // Fetched again after the matching. Orders are in the order of placement: the limit order first,
  // the auction order second.
  const auto orders = hk_->account(kDemo)->orders();
  EXPECT_EQ(orders[0].filled, 100u);
  EXPECT_EQ(orders[1].filled, 100u) << "the auction order at the opening";
}

// The condition's price, 385.6, is above the market's 380, so the buy must not be taken as already
// satisfied just because the market is cheaper. Three matching passes leave the condition in state
// 0 and create no order.
TEST_F(BrokerTradingTest, AConditionalBuyAboveTheMarketWaitsForThePriceToRise) {
  auto demo = logIn("demo", "demo1234");
  const auto placed = demo->request(2241, [&](util_byteios_net& w) {
    w.write_be(uint8_t{0}).write_be(uint8_t{0}).write_be(uint8_t{2}).write_be(uint32_t{385600});
    w.write_be(static_cast<uint64_t>(clock_.load() + 86400)).write_str8("00700");
    w.write_be(uint64_t{200}).write_be(uint32_t{385600}).write_be(uint8_t{1});
  });
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->body[0], 0);
  for (int i = 0; i < 3; ++i) hk_->matchNow();
  const auto account = hk_->account(kDemo);
  ASSERT_EQ(account->triggers().size(), 1u);
  EXPECT_EQ(account->triggers()[0].state, 0) << "the price (380) has not reached 385.6";
  EXPECT_TRUE(account->orders().empty());
}

// Reads, then a trade, go through the US commands for a user whose book entry has no US account.
// The refusal must come back as JSON and also reach the US order log, and the same login must
// still be able to trade in Hong Kong.
TEST_F(BrokerTradingTest, AUserWithoutAUsAccountSeesNoneAndCannotTradeThere) {
  auto trader = logIn("trader2", "p@ss-word 2");
  // A US body: after the token, the JSON's length and text (the user ID in it).
  auto usCall = [&](uint16_t command, nlohmann::json request) {
    // A call with {} passes a null JSON value, which turns into an object on this assignment, so
    // the request always carries the ID of the user logged in.
    request["UserId"] = trader->userID();
    const std::string text = request.dump();
    return jsonOf(trader->rawRequest(command, [&](util_byteios_net& w) {
      w.write_be(static_cast<uint32_t>(text.size())).write(text.data(), static_cast<uint32_t>(text.size()));
    }));
  };
  EXPECT_EQ(usCall(2512, {})["Info"]["State"], 0) << "未开户";
  EXPECT_TRUE(usCall(2521, {})["List"].empty()) << "no cash to show";
  const auto refused =
      usCall(2535, {{"OrderType", 2}, {"Side", 1}, {"Symbol", "AAPL"}, {"OrderQty", 1}, {"Price", 19000000}});
  EXPECT_EQ(refused["Result"], -1);
  EXPECT_EQ(refused["ErrDesc"], "未开通美股账户");
  EXPECT_EQ(us_->orderLog().back().result, -1);
  // Its Hong Kong account trades.
  EXPECT_EQ(placedOf(place(*trader, false, 0, "00700", 100, 380000)).result, 0);
}

// Measures the frozen cash three times: before the IPO history exists, after it is opened, and
// after the subscription. Opening the history first keeps its own held money out of the last
// difference, which must equal exactly the amount the issue lists for this subscription.
TEST_F(BrokerTradingTest, AnIpoSubscriptionFreezesItsAmountInTheHongKongAccount) {
  // The user's IPO history first: its subscription under way holds money too.
  const int64_t bare = frozenOf(*logIn("demo", "demo1234"));
  ipo_->openUser(kDemo);
  auto demo = logIn("demo", "demo1234");
  const int64_t before = frozenOf(*demo);
  ASSERT_GT(before, bare);
  platform::HttpClient::Request request;
  request.method = platform::HttpClient::Method::kPost;
  request.url = server_->http().url(std::string(IpoService::kListPath) +
                                    "?user_id=880001&web_session_key=k&stock_code=02618&stock_name=%E4%BA%AC%E4%B8%9C"
                                    "%E7%89%A9%E6%B5%81&stock_num=1000&stock_price=40360&");
  const auto reply = nlohmann::json::parse(platform::HttpClient::perform(request, {}).body, nullptr, false);
  ASSERT_EQ(reply["result"], 0) << reply.dump();
  const auto issue = ipo_->issues().front();
  EXPECT_EQ(frozenOf(*demo) - before, static_cast<int64_t>(issue.priceList[1].second));
  // The push arrives on its own, not as the answer to a request, so the client reads for a short
  // while before its collected pushes are searched.
  demo->drain(std::chrono::milliseconds(200));
  bool pushed = false;
  for (const auto& p : demo->takePushes()) pushed = pushed || p.command == 2022;
  EXPECT_TRUE(pushed) << "the account's new figures are pushed";
}

// Leaves one of each kind of state behind: a filled buy of 300, a buy at 300.000 that rests
// because the market is at 380, and a sell condition at 400.000. The account's JSON before and
// after the restart must be identical, and the order list is also read over the wire.
TEST_F(BrokerTradingTest, ARestartKeepsTheOrdersPositionsAndConditions) {
  stopBroker();
  store_ = BrokerStateStore::open(testsupport::freshFolder("broker-restart") / "state.db", false);
  ASSERT_TRUE(store_);
  start(false);
  {
    auto demo = logIn("demo", "demo1234");
    ASSERT_EQ(placedOf(place(*demo, false, 0, "00700", 300, 380000)).filled, 300u);
    ASSERT_EQ(placedOf(place(*demo, false, 0, "00700", 100, 300000)).status, 0);
    const auto trigger = demo->request(2241, [&](util_byteios_net& w) {
      w.write_be(uint8_t{1}).write_be(uint8_t{0}).write_be(uint8_t{2}).write_be(uint32_t{400000});
      w.write_be(static_cast<uint64_t>(clock_.load() + 86400)).write_str8("00700");
      w.write_be(uint64_t{100}).write_be(uint32_t{400000}).write_be(uint8_t{1});
    });
    ASSERT_TRUE(trigger);
  }
  const auto kept = hk_->account(kDemo)->toJson();
  stopBroker();
  start(false);
  const auto back = hk_->account(kDemo);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toJson(), kept);
  auto demo = logIn("demo", "demo1234");
  const auto orders = demo->request(2201, [](util_byteios_net& w) { w.write_be(uint32_t{0}); });
  ASSERT_TRUE(orders);
  util_byteios_net r(orders->body.data(), static_cast<uint32_t>(orders->body.size()));
  uint8_t result = 1;
  uint64_t ignored = 0;
  uint32_t next = 0, count = 0;
  r.read_be(result).read_be(ignored).read_be(next).read_be(count);
  EXPECT_EQ(count, 2u) << "today's orders, as before the restart";
  ASSERT_EQ(back->positions().size(), 1u);
  EXPECT_EQ(back->positions()[0].quantity, 300u);
  EXPECT_EQ(back->triggers().size(), 1u);
  // New orders take new numbers.
  const auto after = placedOf(place(*demo, false, 0, "00700", 100, 380000));
  // The comparison needs back, fetched before this placement, to still end with an order from
  // before the restart. A counter that began again would give a number no higher than that one.
  EXPECT_GT(after.orderID, back->orders().back().orderID);
}

// Covers what the trade session service itself keeps: the settings a client uploads and a changed
// trade password. Both are confirmed before the restart, so a failure afterwards points to the
// saving or loading.
TEST_F(BrokerTradingTest, ARestartKeepsTheSessionSettingsAndATradePasswordSetOverTheWire) {
  stopBroker();
  store_ = BrokerStateStore::open(testsupport::freshFolder("broker-session-restart") / "state.db", false);
  ASSERT_TRUE(store_);
  start(false);
  // The recently ordered stocks of each market, as the client uploads them.
  const std::map<uint16_t, std::string> uploaded = {
      {40001, "00700"}, {40002, "00005"}, {40011, "AAPL"}, {2002, "\x01"}};
  // Asks for exactly the uploaded keys and returns those the broker has. Each entry is a key, a
  // length and that many bytes. An entry goes into the map only if it was read whole, and the loop
  // ends at the first short read, so a false count cannot keep it running. No reply gives an empty
  // map.
  auto readBack = [&](BrokerTradeClient& c) {
    std::map<uint16_t, std::string> out;
    const auto reply = c.request(1102, [&](util_byteios_net& w) {
      w.write_be(static_cast<uint16_t>(uploaded.size()));
      for (const auto& [key, value] : uploaded) w.write_be(key);
    });
    if (!reply) return out;
    util_byteios_net r(reply->body.data(), static_cast<uint32_t>(reply->body.size()));
    uint8_t result = 1;
    uint64_t user = 0;
    uint16_t count = 0;
    r.read_be(result).read_be(user).read_be(count);
    for (uint16_t i = 0; i < count && r.ok(); ++i) {
      uint16_t key = 0, length = 0;
      r.read_be(key).read_be(length);
      std::string value(length, '\0');
      r.read(reinterpret_cast<uint8_t*>(value.data()), length);
      if (r.ok()) out[key] = value;
    }
    return out;
  };
  auto unlock = [&](BrokerTradeClient& c, const std::string& password) {
    std::array<uint8_t, 16> digest{};
    clt_md5(password.data(), password.size(), digest.data());
    const auto reply = c.request(
        2006, [&](util_byteios_net& w) { w.write_be(uint8_t{1}).write_be(uint16_t{16}).write(digest.data(), 16); });
    return reply && !reply->body.empty() && reply->body[0] == 0;
  };
  {
    auto demo = logIn("demo", "demo1234");
    const auto stored = demo->request(1101, [&](util_byteios_net& w) {
      w.write_be(static_cast<uint16_t>(uploaded.size()));
      for (const auto& [key, value] : uploaded)
        w.write_be(key)
            .write_be(static_cast<uint16_t>(value.size()))
            .write(reinterpret_cast<const uint8_t*>(value.data()), static_cast<uint32_t>(value.size()));
    });
    ASSERT_TRUE(stored);
    ASSERT_EQ(readBack(*demo), uploaded);
    // A new trade password, as the setup screen sends it.
    std::array<uint8_t, 16> oldDigest{}, newDigest{};
    const std::string chosen = "864213";
    clt_md5(chosen.data(), chosen.size(), newDigest.data());
    // The message holds two digests, the old and then the new, each with its length of 16 in
    // front.
    const auto changed = demo->request(1022, [&](util_byteios_net& w) {
      w.write_be(uint16_t{16}).write(oldDigest.data(), 16).write_be(uint16_t{16}).write(newDigest.data(), 16);
    });
    ASSERT_TRUE(changed && !changed->body.empty() && changed->body[0] == 0);
    ASSERT_TRUE(unlock(*demo, chosen));
  }
  stopBroker();
  start(false);
  auto demo = logIn("demo", "demo1234");
  EXPECT_EQ(readBack(*demo), uploaded) << "what the client uploaded before the restart";
  EXPECT_TRUE(unlock(*demo, "864213"));
  EXPECT_FALSE(unlock(*demo, "135790")) << "the book's password gave way to the one set";
  // Another user's settings are their own.
  demo.reset();
  auto trader = logIn("trader2", "p@ss-word 2");
  // Asks for the same keys that demo stored; an empty answer shows that settings are kept by user
  // and not only by key.
  EXPECT_TRUE(readBack(*trader).empty());
}

// A user who registered on the member API and took the mail's link logs in
// with the new name or address; the account has no trade password until one
// is set over the wire, and the user information says which.
TEST_F(BrokerTradingTest, AnActivatedRegistrationLogsInByNameOrAddressAndSetsItsTradePassword) {
  MemberService members(*server_);
  // The mail is written on the broker's HTTP thread.
  std::mutex mailed;
  std::string mailedLink;
  members.setMailSink([&](const std::string&, const std::string& l) {
    std::lock_guard lock(mailed);
    mailedLink = l;
  });
  // Returns a copy made under the lock, so the caller never reads the string while the HTTP thread
  // is writing it.
  auto link = [&] {
    std::lock_guard lock(mailed);
    return mailedLink;
  };
  std::array<uint8_t, 16> loginDigest{};
  clt_md5("first-pass", 10, loginDigest.data());
  std::string digestHex;
  // Writes each byte as two lower-case digits, the high half first: 0x3F becomes "3f". The digest
  // must be of the same text that is later given to the login, or the activated account would
  // refuse it.
  for (uint8_t b : loginDigest) {
    digestHex += "0123456789abcdef"[b >> 4];
    digestHex += "0123456789abcdef"[b & 15];
  }
  const auto registered = platform::HttpClient::get(
      server_->http().url(std::string(MemberService::kRegisterPath) +
                          "?email=fresh%40example.com&nick=fresh&psw=" + digestHex + "&mkey=M&"));
  ASSERT_EQ(nlohmann::json::parse(registered.body, nullptr, false)["result"], 0);
  {
    BrokerTradeClient early;
    ASSERT_TRUE(early.connect(server_->port(PortKind::kTrade)));
    EXPECT_NE(early.login("fresh", "first-pass"), uint8_t{0}) << "not before the activation";
  }
  ASSERT_FALSE(link().empty());
  ASSERT_EQ(platform::HttpClient::get(link()).status, 200);

  // What 1031 says of the user: whether a trade password is set.
  auto hasTradePassword = [](BrokerTradeClient& c) -> int {
    const auto info = c.request(1031);
    if (!info) return -1;
    util_byteios_net r(info->body.data(), static_cast<uint32_t>(info->body.size()));
    uint8_t result = 1, state = 0, has = 0;
    uint64_t user = 0;
    std::string nick, name, identifier;
    r.read_be(result).read_be(user).read_str8(nick).read_str8(name).read_str8(identifier).read_be(state).read_be(has);
    return r.ok() && result == 0 && user == c.userID() ? has : -1;
  };
  uint64_t userID = 0;
  for (const char* name : {"fresh", "fresh@example.com"}) {
    SCOPED_TRACE(name);
    auto client = logIn(name, "first-pass");
    EXPECT_GE(client->userID(), MemberService::kFirstMemberID);
    // The first pass has no earlier ID to compare with, as userID is still 0; the second must find
    // the same account under the address.
    if (userID) {
      EXPECT_EQ(client->userID(), userID) << "one account, two names";
    }
    userID = client->userID();
    EXPECT_EQ(hasTradePassword(*client), 0) << "the trade-password setup runs";
  }
  auto client = logIn("fresh", "first-pass");
  std::array<uint8_t, 16> none{}, chosen{};
  clt_md5("975310", 6, chosen.data());
  const auto set = client->request(1022, [&](util_byteios_net& w) {
    w.write_be(uint16_t{16}).write(none.data(), 16).write_be(uint16_t{16}).write(chosen.data(), 16);
  });
  ASSERT_TRUE(set && !set->body.empty() && set->body[0] == 0);
  EXPECT_EQ(hasTradePassword(*client), 1);
  const auto unlocked = client->request(
      2006, [&](util_byteios_net& w) { w.write_be(uint8_t{1}).write_be(uint16_t{16}).write(chosen.data(), 16); });
  ASSERT_TRUE(unlocked && !unlocked->body.empty());
  EXPECT_EQ(unlocked->body[0], 0);
  // Its Hong Kong account trades like any other.
  EXPECT_EQ(placedOf(place(*client, false, 0, "00700", 100, 380000)).result, 0);
}

}  // namespace
