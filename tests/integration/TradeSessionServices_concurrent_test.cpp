// The trade session's services end to end against the development broker:
// its pushes, the trade-password gate and the settings kept on the server.

#include "tests/support/RecordingPasswordGate.h"
#include "tests/support/SessionFixture.h"

#include "devbroker/QuoteSessionService.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/wire/clt_crypt.h"
#include "engine/wire/util_byteios_net.h"
#include "engine/quote/JQQuoteHandler.h"
#include "tests/support/TestHome.h"

#include <zlib.h>

#include <algorithm>
#include <random>

namespace sessiontest {
namespace {

// The user the settings are read for: the one the engine holds as logged in.
uint64_t loggedInUserID() { return JQUserDefaults::userIDOf(JQAppData::shareInstance()); }

using Bytes = std::vector<uint8_t>;

// Gives body a big-endian writer and copies out only what it wrote, up to write_position(). The
// 4096 is the size the buffer starts with, not the length of the result: a body that writes one
// byte gives a vector of one.
Bytes writeBytes(const std::function<void(util_byteios_net&)>& body) {
  auto w = util_byteios_net::growable(4096);
  body(w);
  return Bytes(w.data(), w.data() + w.write_position());
}

// The digest form the tests compare passwords in: the trade password held by the user and sent in
// 2006, and the login password that opens the web session key.
std::array<uint8_t, 16> md5(const std::string& text) {
  std::array<uint8_t, 16> d{};
  clt_md5(text.data(), text.size(), d.data());
  return d;
}

// Adds to the session fixture a login that waits for its replies, lists of posted notifications
// and a forced reconnect. The tests count logins, commands and notifications, so each helper waits
// for an exact event before it returns; otherwise a late reply would shift the counts taken next.
class TradeSessionServicesTest : public SessionFixture {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return testengine::SessionParts::program(); }

  void SetUp() override {
    SessionFixture::SetUp();
    openQuotes();
  }

  // The observers write into lists in seen_, so they are dropped first and nothing posted while
  // the base tears down is recorded.
  void TearDown() override {
    tokens_.clear();
    SessionFixture::TearDown();
  }

  // Waits for one more status 0 than earlier calls have used up: the first call needs one, the
  // second two, so an old success can't satisfy a new login. A failed ASSERT in here ends only
  // this helper; a caller that must not go on has to check HasFatalFailure() itself.
  void login(const std::string& name = "demo", const std::string& password = "demo1234") {
    service().sessionLoginWithUsername(name, password);
    ASSERT_TRUE(waitFor([&] {
      auto s = delegate_->loginStatuses();
      return std::count(s.begin(), s.end(), 0) > loginsSeen_;
    }));
    ++loginsSeen_;
    // The settings reply comes before the last-login reply on the wire, so
    // once the latter is applied so is the former.
    auto user = JQAppData::shareInstance()->user();
    ASSERT_TRUE(user);
    ASSERT_TRUE(waitFor([&] { return user->lastLoginIp() == "127.0.0.1"; }));
  }

  // Counts over the whole test, not since the last call. Tests therefore take the number before an
  // action and compare it with that number plus one.
  size_t count(uint16_t command) const {
    const auto c = brokerCommands();
    return static_cast<size_t>(std::count(c.begin(), c.end(), command));
  }

  // The returned reference and the one the observer captures both stay valid while other names are
  // added, because a std::map doesn't move its elements. Record a name once per test: a second
  // call adds a second observer to the same list, and each notification would then be stored
  // twice.
  std::vector<platform::Notification>& record(const char* name) {
    auto& list = seen_[name];
    tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [&list](const platform::Notification& n) { list.push_back(n); }));
    return list;
  }

  // Drops the trade connection (running `whileDown` once the session knows)
  // and waits for the next login and for every reply the login started (a
  // user-information pull asked afterwards is answered last); returns the
  // new connection's ID.
  uint64_t reconnect(const std::function<void()>& whileDown = nullptr) {
    // The test must have called record() for this name before. Without an observer this only
    // creates an empty list, and the wait for two more pulls below runs out.
    auto& pulls = seen_[kJQNotifyUserStatePullSuccessed];
    const size_t logins = trade_->logins().size();
    const size_t pulled = pulls.size();
    // The newest connection is the live one; after earlier reconnects the list may also hold
    // connections that are gone.
    broker_->connections(devbroker::PortKind::kTrade).back()->close();
    if (whileDown) {
      // The retry waits for the manual clock, which has not moved.
      EXPECT_TRUE(waitFor(
          [this] { return service().orderHandler()->connectionStatus() == JQHandlerConnectionStatusNotConnected; }));
      whileDown();
    }
    // The broker counting the login is not enough: the handler must also have taken in the reply
    // before a request can be sent on the new session.
    EXPECT_TRUE(advanceWhileWaiting([&] {
      return trade_->logins().size() == logins + 1 && service().orderHandler()->isLoginSuccess();
    }));
    service().orderHandler()->userInfoGet();
    // Two more pulls: one answers the request the login sends by itself, the other the
    // userInfoGet() just above. Waiting for only one could return while replies to the login's
    // requests are still on their way.
    EXPECT_TRUE(waitFor([&] { return pulls.size() >= pulled + 2; }));
    return trade_->logins().back().connection;
  }

  // The broker's list covers the whole test. Filtering by connection separates what a reconnect
  // replayed from what the test sent on an earlier session.
  std::vector<devbroker::TradePasswordRequest> tradePasswordsOn(uint64_t connection) const {
    std::vector<devbroker::TradePasswordRequest> out;
    for (const auto& r : trade_->tradePasswordRequests())
      if (r.connection == connection) out.push_back(r);
    return out;
  }

  std::map<std::string, std::vector<platform::Notification>> seen_;
  std::vector<platform::ObserverToken> tokens_;
  // How many status 0 reports login() has already accounted for.
  long loginsSeen_ = 0;
};

TEST_F(TradeSessionServicesTest, QuoteMoveWithAndWithoutMessage) {
  auto& switches = record(kJQNotifyQuoteServerWillSwitch);
  login();
  ASSERT_TRUE(waitFor([&] { return quote_->logins().size() == 1; }));
  // The move points to the same broker and port the quote session already uses, so the address
  // can't show that it moved. The growing number of quote logins does.
  const uint16_t port = broker_->port(devbroker::PortKind::kQuote);

  // The body is the server with a one-byte length, the port, one zero byte, then a text with a
  // two-byte length. The final uint16_t 0 is that length for an empty text, so no switch
  // notification is expected.
  trade_->pushSessionMessage(0, 8, writeBytes([&](auto& w) {
    w.write_str8("127.0.0.1").write_be(port).write_be(uint8_t{0}).write_be(uint16_t{0});
  }));
  ASSERT_TRUE(waitFor([&] { return quote_->logins().size() == 2; })) << "the quote session moved and logged in again";
  EXPECT_TRUE(switches.empty());

  trade_->pushSessionMessage(0, 8, writeBytes([&](auto& w) {
    w.write_str8("127.0.0.1").write_be(port).write_be(uint8_t{0}).write_str16("行情服务器即将切换");
  }));
  ASSERT_TRUE(waitFor([&] { return quote_->logins().size() == 3 && switches.size() == 1; }));
  EXPECT_EQ(*switches[0].userInfo.getString(kJQResponseErrorMessage), "行情服务器即将切换");
  EXPECT_EQ(service().quoteHandler()->server(), "127.0.0.1");
}

TEST_F(TradeSessionServicesTest, ReloginSequenceRepeatsTheAfterLoginStepsWithoutALogin) {
  auto& pulls = record(kJQNotifyUserStatePullSuccessed);
  login();
  // The login's own steps end with the user information: once its reply is
  // in, the broker has counted all of them, and the counts below hold still.
  ASSERT_TRUE(waitFor([&] { return pulls.size() == 1 && !quote_->requests(6302).empty(); }));
  const size_t settings = count(1102), last = count(1010), info = count(1031), globals = quote_->requests(6302).size();

  trade_->pushSessionMessage(0, 7, {1});
  // 1031 is sent after 1102 and 1010, so once the broker has counted it the other two can be
  // checked without a wait.
  ASSERT_TRUE(waitFor([&] { return count(1031) == info + 1; }));
  EXPECT_EQ(count(1102), settings + 1);
  EXPECT_EQ(count(1010), last + 1);
  EXPECT_EQ(count(1001), 1u) << "no new login";

  trade_->pushSessionMessage(0, 7, {4});
  // The quote session has its own connection, so its request needs a wait of its own and can't be
  // inferred from the trade commands.
  ASSERT_TRUE(waitFor([&] { return quote_->requests(6302).size() == globals + 1; }))
      << "the quote session's after-login steps ran again";

  auto& offers = record(kJQNotifyShouldShowFreeQuoteTips);
  trade_->pushSessionMessage(0, 7, {3});  // nothing
  trade_->pushSessionMessage(0, 11, {});  // a marker: the push before it was taken in
  ASSERT_TRUE(waitFor([&] { return offers.size() == 1; }));
  EXPECT_EQ(count(1031), info + 1);
  EXPECT_EQ(quote_->requests(6302).size(), globals + 1);
}

TEST_F(TradeSessionServicesTest, AccountPushesTipsAndNotices) {
  auto& requests = record(kJQNotifyOrderPasswordRequest);
  auto& tips = record(kJQNotifyTipsCount);
  auto& notices = record(kJQNotifyServerNotice);
  devbroker::TradeSessionService::UserInfo info;
  info.identifier = "HK-880001";
  // Starts as 0 so that the true checked after the pushes can't come from the user information
  // itself.
  info.hasTradePassword = 0;
  trade_->setUserInfo(880001, info);
  login();
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(waitFor([&] { return user->identifier() == std::optional<std::string>("HK-880001"); }));
  EXPECT_FALSE(user->hasTradePassword());

  trade_->pushSessionMessage(0, 5, {0});
  trade_->pushSessionMessage(0, 6, {2});
  // A count of 2, then the pairs 1 → 4 and 300 → 1. The notification keys them by the decimal text
  // of the first number. 300 doesn't fit in one byte, so a reader that cut it short would post the
  // key "44" instead.
  trade_->pushSessionMessage(1, 0, writeBytes([](auto& w) {
    w.write_be(uint16_t{2}).write_be(uint16_t{1}).write_be(uint16_t{4}).write_be(uint16_t{300}).write_be(uint16_t{1});
  }));
  // The text carries two placeholders for the client to fill in. "<uid>" becomes the identifier
  // "HK-880001" and not the numeric user ID 880001, which the prefix check below tells apart.
  trade_->pushSessionMessage(1, 1, writeBytes([](auto& w) {
    w.write_be(uint8_t{0}).write_be(uint32_t{0}).write_be(uint32_t{8}).write_str8("公告").write_str16("<uid>:<key>");
  }));
  ASSERT_TRUE(waitFor([&] { return !requests.empty() && !tips.empty() && !notices.empty(); }));
  EXPECT_TRUE(user->hasTradePassword());
  EXPECT_EQ(requests[0].userInfo.getObject<JQSubAccount>(kJQSubAccount), user->hkAccount());
  ASSERT_TRUE(waitFor([&] { return user->hkAccount()->accountState() == 2; }));
  EXPECT_EQ(tips[0].userInfo.getInteger<uint16_t>("1"), 4);
  EXPECT_EQ(tips[0].userInfo.getInteger<uint16_t>("300"), 1);

  // "<key>" is the web session key, percent-encoded; the broker can read it.
  const std::string content = *notices[0].userInfo.getString("content");
  ASSERT_EQ(content.rfind("HK-880001:", 0), 0u) << content;
  std::string key;
  // Undoes the percent-encoding: "%2B" becomes "+". The i += 2 skips the two hex digits and the
  // loop's own ++i the percent sign, three characters in all.
  for (size_t i = std::string("HK-880001:").size(); i < content.size(); ++i) {
    if (content[i] == '%') {
      key.push_back(static_cast<char>(std::stoi(content.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      key.push_back(content[i]);
    }
  }
  // The key opens with the MD5 of the login password, here the default one of login(). Getting the
  // session ID back shows that it was made for this very session.
  const auto record = devbroker::TradeSessionService::decryptWebSessionKey(key, md5("demo1234"));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->sessionID, user->sessionID());
}

TEST_F(TradeSessionServicesTest, OrderErrorPushMarksTheOrderFailedWithTheFullCodeText) {
  auto& errors = record(kJQNotifyOrderErrorPush);
  login();
  auto user = JQAppData::shareInstance()->user();
  auto order = std::make_shared<JQHOrder>();
  order->setOrderID("7700001");
  // The order has to be in the account before the push, which names it only by number: 7700001
  // must match the order ID "7700001".
  user->hkAccount()->setOrders({order});

  trade_->pushOrderError(2221, 1, 7700001, 300);
  ASSERT_TRUE(waitFor([&] { return errors.size() == 1; }));
  EXPECT_EQ(order->status(), 4);
  EXPECT_EQ(order->lastError(), "下单被拒绝") << "the text of code 300, not of its low byte 44";
  // Compares pointers: the notification carries the very order held by the account, not a copy of
  // it.
  EXPECT_EQ(errors[0].userInfo.getObject<JQOrder>("JQOrder"), order);
}

TEST_F(TradeSessionServicesTest, TradePasswordGateAndItsReplayAfterAReconnect) {
  trade_->setTradePassword(880001, "135790");
  auto& responses = record(kJQNotifyOrderPasswordResponse);
  // One entry is used up per prompt, the wrong password first. A third prompt would make at()
  // throw, so the test also fails if the gate asks again after the unlock.
  std::vector<std::string> attempts = {"000000", "135790"};
  size_t asked = 0;
  testsupport::RecordingPasswordGate gate;
  gate.onAsk = [&](const auto&) { service().orderHandler()->orderPassowrd(attempts.at(asked++)); };
  login();
  auto user = JQAppData::shareInstance()->user();
  int ran = 0;
  gate.checkOrderPasswordSubAccount(user->hkAccount(), [&] { ++ran; });
  ASSERT_TRUE(waitFor([&] { return responses.size() == 1; }));
  EXPECT_EQ(responses[0].userInfo.getInteger<int>(kJQResponseResultCode), 255);
  EXPECT_EQ(*responses[0].userInfo.getString(kJQResponseErrorMessage), "交易密码错误");
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(user->orderPassword());

  // The prompt stays up after a wrong password: the first action still
  // waits, and goes with the second once the password is right.
  gate.checkOrderPasswordSubAccount(user->hkAccount(), [&] { ran += 10; });
  ASSERT_TRUE(waitFor([&] { return responses.size() == 2; }));
  // The first action adds 1 and the second 10, so 11 means that each ran exactly once. Twice the
  // first, or the second alone, would give another sum.
  EXPECT_EQ(ran, 11);
  EXPECT_EQ(user->orderPassword(), md5("135790"));
  gate.checkOrderPasswordSubAccount(user->hkAccount(), [&] { ++ran; });
  EXPECT_EQ(ran, 12) << "unlocked: the action runs at once";

  // A lost connection logs in again and replays the unlock.
  const size_t unlocks = count(2006);
  broker_->connections(devbroker::PortKind::kTrade).back()->close();
  ASSERT_TRUE(advanceWhileWaiting([&] { return trade_->logins().size() == 2 && count(2006) == unlocks + 1; }));
  const auto reqs = trade_->requests();
  // Searches from the end, since the 2006 requests of the two earlier attempts are in the list as
  // well and the replay is the latest.
  const auto replay = std::find_if(reqs.rbegin(), reqs.rend(), [](const auto& r) { return r.command == 2006; });
  ASSERT_NE(replay, reqs.rend());
  const auto digest = md5("135790");
  // 31 bytes in all. The first two fields take 4 + 8 = 12, so index 12 is the single byte that is
  // 1 for an unlock, and the digest fills the last 16.
  ASSERT_EQ(replay->body.size(), 4u + 8u + 1u + 2u + 16u);
  EXPECT_EQ(replay->body[12], 1);
  EXPECT_TRUE(std::equal(digest.begin(), digest.end(), replay->body.end() - 16));
  ASSERT_TRUE(waitFor([&] { return responses.size() == 3; }));
  EXPECT_EQ(responses[2].userInfo.getInteger<int>(kJQResponseResultCode), 0);
}

// The responses run on through the test: 1 wrong, 2 right, 3 replayed, 4 wrong, 5 replayed, 6
// right. Each reconnect that must replay nothing is followed by a check that the count has not
// moved.
TEST_F(TradeSessionServicesTest, OnlyTheAcceptedTradePasswordIsReplayedAfterAReconnect) {
  trade_->setTradePassword(880001, "135790");
  auto& responses = record(kJQNotifyOrderPasswordResponse);
  testsupport::RecordingPasswordGate gate;
  auto& asks = gate.asks;
  // Its list is not used here directly; reconnect() waits on it.
  record(kJQNotifyUserStatePullSuccessed);
  login();
  auto user = JQAppData::shareInstance()->user();
  auto handler = service().orderHandler();
  const auto right = md5("135790");
  auto code = [&](size_t i) { return responses.at(i).userInfo.getInteger<int>(kJQResponseResultCode); };

  // A wrong password given up: a reconnect sends no 2006 and posts nothing.
  handler->orderPassowrd(std::string("000000"));
  ASSERT_TRUE(waitFor([&] { return responses.size() == 1; }));
  EXPECT_EQ(code(0), 255);
  EXPECT_FALSE(user->orderPassword());
  uint64_t connection = reconnect();
  EXPECT_TRUE(tradePasswordsOn(connection).empty());
  EXPECT_EQ(responses.size(), 1u);

  // The right one is replayed, exactly.
  handler->orderPassowrd(std::string("135790"));
  ASSERT_TRUE(waitFor([&] { return responses.size() == 2; }));
  EXPECT_EQ(code(1), 0);
  EXPECT_EQ(user->orderPassword(), right);
  connection = reconnect();
  auto sent = tradePasswordsOn(connection);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].unlock);
  EXPECT_EQ(sent[0].digest, right);
  ASSERT_TRUE(waitFor([&] { return responses.size() == 3; }));
  EXPECT_EQ(code(2), 0);

  // A wrong one after it leaves the right one as what is replayed.
  handler->orderPassowrd(std::string("111111"));
  ASSERT_TRUE(waitFor([&] { return responses.size() == 4; }));
  EXPECT_EQ(code(3), 255);
  EXPECT_EQ(user->orderPassword(), right);
  connection = reconnect();
  sent = tradePasswordsOn(connection);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].digest, right);
  ASSERT_TRUE(waitFor([&] { return responses.size() == 5; }));

  // A lock while the session is down sends nothing and drops the password:
  // the next login replays none.
  const size_t before = trade_->tradePasswordRequests().size();
  connection = reconnect([&] {
    handler->orderPassowrd(std::nullopt);
    EXPECT_TRUE(waitFor([&] { return !user->orderPassword(); }));
  });
  EXPECT_EQ(trade_->tradePasswordRequests().size(), before);
  EXPECT_EQ(responses.size(), 5u);

  // A lock whose reply never comes: after the reconnect the gate is closed.
  handler->orderPassowrd(std::string("135790"));
  ASSERT_TRUE(waitFor([&] { return responses.size() == 6; }));
  ASSERT_EQ(user->orderPassword(), right);
  trade_->setAnswerTradePassword(false);
  handler->orderPassowrd(std::nullopt);
  // Waits until the broker has received the lock, so that the connection is dropped after the
  // request went out and not before.
  ASSERT_TRUE(waitFor([&] {
    const auto all = trade_->tradePasswordRequests();
    return !all.empty() && !all.back().unlock;
  }));
  EXPECT_FALSE(trade_->tradePasswordRequests().back().answered);
  EXPECT_EQ(user->orderPassword(), right) << "unanswered: nothing changed yet";
  // Answers are back on before the reconnect, so a replay would be answered and show up as a
  // seventh response.
  trade_->setAnswerTradePassword(true);
  connection = reconnect();
  EXPECT_TRUE(tradePasswordsOn(connection).empty());
  EXPECT_FALSE(user->orderPassword());
  int ran = 0;
  // This gate has no onAsk, so the prompt stays unanswered: the new ask is counted and the action
  // keeps waiting.
  const size_t asked = asks.size();
  gate.checkOrderPasswordSubAccount(user->hkAccount(), [&] { ++ran; });
  EXPECT_EQ(ran, 0) << "the gate asks for the password again";
  EXPECT_EQ(asks.size(), asked + 1);
  EXPECT_EQ(responses.size(), 6u);
}

TEST_F(TradeSessionServicesTest, TheLoginCarriesTheQuoteServerStateTheQuoteLoginLeft) {
  // Differs from the 1 in the trade login reply, so the value seen later shows which of the two
  // logins wrote it last.
  quote_->setServerState(2);
  login();
  auto user = JQAppData::shareInstance()->user();
  ASSERT_EQ(trade_->logins().size(), 1u);
  EXPECT_EQ(trade_->logins()[0].quoteServerState, 0) << "a fresh user";
  // The trade login reply says 1, the quote login then 2.
  ASSERT_TRUE(waitFor([&] { return quote_->logins().size() == 1 && user->quoteServerState() == 2; }));
  record(kJQNotifyUserStatePullSuccessed);
  reconnect();
  ASSERT_EQ(trade_->logins().size(), 2u);
  EXPECT_EQ(trade_->logins()[1].quoteServerState, 2);
}

TEST_F(TradeSessionServicesTest, SettingsFirstValuesUploadDownloadAndPush) {
  auto hk = std::make_shared<JQStock>();
  hk->setID(700);
  hk->setCode("00700");
  // Both stocks are cached before the login because the settings name them only by code. "XX"
  // belongs to no cached stock and must be left out of the Hong Kong history rather than leave a
  // gap in it.
  JQAppData::shareInstance()->cacheStock(hk, true);
  auto us = std::make_shared<JQStock>();
  us->setID(9000001);
  us->setCode("AAPL");
  JQAppData::shareInstance()->cacheStock(us, true);
  trade_->setSettings(880001, {{40001, {'0', '0', '7', '0', '0'}}, {40002, {'X', 'X'}}, {40011, {'A', 'A', 'P', 'L'}},
                               {2002, {0, 0, 0, 1}}});

  login();
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(waitFor([&] { return user->hkHistoryStocks() && user->usHistoryStocks(); }));
  EXPECT_EQ(*user->hkHistoryStocks(), JQUserData::Stocks{hk});
  EXPECT_EQ(*user->usHistoryStocks(), JQUserData::Stocks{us});
  EXPECT_EQ(JQUserDefaults::integerForUserKey(loggedInUserID(), 2122), 30) << "first values";
  EXPECT_EQ(JQUserDefaults::integerForUserKey(loggedInUserID(), 2002), 1) << "the download replaced the first value";

  // First values are given once per user: a second login keeps what is stored.
  JQUserDefaults::setIntegerForUserKey(45, loggedInUserID(), 2122);
  JQUserDefaults::setBoolForUserKey(false, loggedInUserID(), 2151);
  login();
  EXPECT_EQ(JQUserDefaults::integerForUserKey(loggedInUserID(), 2122), 45);
  EXPECT_FALSE(JQUserDefaults::boolForUserKey(loggedInUserID(), 2151));

  // Upload encodings as the broker stores them.
  std::mt19937 random(3);
  Bytes layout(2000);
  for (auto& b : layout) b = static_cast<uint8_t>(random() % 16);
  service().orderHandler()->sessionSettingsUpload(
      {{2002, platform::Value(false)}, {40001, platform::Value("00005")}, {40011, platform::Value("TSLA")},
       {15001, platform::Value(layout)}, {2171, platform::Value(800)}});
  // 15001 was not among the settings given to the broker at the start, so its presence shows that
  // the upload arrived. Waiting for 2002 or 40001 would pass at once on the old values.
  ASSERT_TRUE(waitFor([&] { return trade_->settingsOf(880001).count(15001) == 1; }));
  auto stored = trade_->settingsOf(880001);
  EXPECT_EQ(stored[2002], (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(stored[40001], (Bytes{'0', '0', '0', '0', '5'}));
  EXPECT_EQ(stored[40011], (Bytes{'T', 'S', 'L', 'A'}));
  // Numbers are stored as four bytes, high byte first: 800 = 3 × 256 + 32, which is 0x03 0x20. A
  // false is the number 0 in the same form.
  EXPECT_EQ(stored[2171], (Bytes{0, 0, 0x03, 0x20}));
  uLongf plainLength = layout.size();
  Bytes plain(layout.size());
  // plainLength goes in as the room available and comes out as the length unpacked. The stored
  // value is a zlib stream, unlike the plain text of the stock codes.
  ASSERT_EQ(uncompress(plain.data(), &plainLength, stored[15001].data(), stored[15001].size()), Z_OK);
  EXPECT_EQ(plain, layout);

  // A push applies at once.
  auto& green = record(kJQNotifyGreenIncreaseChange);
  auto& quantities = record(kJQNotifyQuantityFavChange);
  trade_->pushSettings(880001, {{2002, {0, 0, 0, 1}}, {2172, {0, 0, 0, 5}}, {2173, {0, 0, 0, 6}}});
  ASSERT_TRUE(waitFor([&] { return green.size() == 1 && quantities.size() == 1; }));
  EXPECT_EQ(JQUserDefaults::integerForUserKey(loggedInUserID(), 2173), 6);

  // Another user gets first values of their own.
  login("trader2", "p@ss-word 2");
  // loggedInUserID() is asked anew and now gives the second user. The 45 and the false stored
  // above belong to the first one and must not show here.
  EXPECT_EQ(JQUserDefaults::integerForUserKey(loggedInUserID(), 2122), 30);
  EXPECT_TRUE(JQUserDefaults::boolForUserKey(loggedInUserID(), 2151));
}

}  // namespace
}  // namespace sessiontest

namespace sessiontest {
namespace {

// The shipped accounts as the running program serves them.
class ShippedAccountsTest : public TradeSessionServicesTest {
 protected:
  devbroker::AccountBook brokerAccounts() const override {
    auto book = devbroker::AccountBook::loadFile(testsupport::sourceFile("devbroker/fixtures/accounts.json"));
    EXPECT_TRUE(book);
    // If the file can't be loaded, the check above records the failure and an empty book is
    // returned, so the set-up doesn't read an empty optional.
    return book.value_or(devbroker::AccountBook());
  }
};

TEST_F(ShippedAccountsTest, TheUserNameAndNumberAreTheBooksAndOnlyTheAccountsItGivesTrade) {
  const std::vector<devbroker::MarketInstrument> universe = {{1000000700, "00700", 1, 1, 1, 380000, 100},
                                                             {10000000001, "AAPL", 1, 11, 4, 190000, 1}};
  // The market is opened before the login, so the account data pulled after it finds the
  // instruments and both markets in place.
  openMarket(universe, kHongKongTrading | kUsTrading);
  login("trader2", "p@ss-word 2");
  // A failed ASSERT inside login() returns only from login(). Without this line the test would go
  // on and use a user that may not exist.
  if (HasFatalFailure()) return;
  auto user = JQAppData::shareInstance()->user();
  ASSERT_TRUE(waitFor([&] { return !user->name().empty(); }));
  EXPECT_EQ(user->name(), "李交易");
  EXPECT_EQ(user->identifier(), std::optional<std::string>("88000275"));
  // No US account: shown as not opened, without cash; the Hong Kong one trades.
  ASSERT_TRUE(waitFor([&] { return user->usAccount()->accountState() == 0; }));
  EXPECT_EQ(user->usAccount()->accountStateString(), "未开户");
  EXPECT_EQ(user->usAccount()->cash(), 0);
  EXPECT_EQ(user->usAccount()->puchasingPower(), 0);
  EXPECT_EQ(user->hkAccount()->accountStateString(), "正常");
  // The cash may arrive later than the account state, so it gets a wait of its own.
  ASSERT_TRUE(waitFor([&] { return user->hkAccount()->cash() > 0; }));
}

}  // namespace
}  // namespace sessiontest
