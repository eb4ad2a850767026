// The trade session's service decoders, fed hand-built bodies.

#include "engine/core/JQOrderHandler.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "engine/core/JQUserDefaults.h"
#include "engine/wire/clt_crypt.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"

#include <future>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a packet body field by field, numbers in big-endian order. bytes() copies only what has
// been written, up to the write position, so a test can end a body early to play a message that
// was cut short.
struct Body {
  util_byteios_net w = util_byteios_net::growable(1u << 16);
  Bytes bytes() const { return Bytes(w.data(), w.data() + w.write_position()); }
};

// The digest to compare with orderPassword(), which holds the MD5 of the trade password and not
// its text.
std::array<uint8_t, 16> md5(const std::string& text) {
  std::array<uint8_t, 16> d{};
  clt_md5(text.data(), text.size(), d.data());
  return d;
}

// Every notification of the names given, in order.
class Recorder {
 public:
  // The callbacks store through this, so a Recorder has to stay at the address where it was built.
  // It sees only what is posted after its construction and has to exist before the push it should
  // record.
  explicit Recorder(std::vector<std::string> names) {
    for (auto& name : names)
      tokens_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) { seen.push_back(n); }));
  }
  // Returns copies in order of arrival. An index here counts within one name, while an index into
  // seen runs across all the names observed.
  std::vector<platform::Notification> named(const std::string& name) const {
    std::vector<platform::Notification> out;
    for (const auto& n : seen)
      if (n.name == name) out.push_back(n);
    return out;
  }
  std::vector<platform::Notification> seen;

 private:
  // Declared after seen, so on destruction the tokens go first and the list the callbacks write to
  // goes last.
  std::vector<platform::ObserverToken> tokens_;
};

class OrderHandlerServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    // Created once the pumped main queue is in place. data_ below is a plain pointer into parts_
    // and is valid only while parts_ holds its value.
    parts_.emplace();
    data_ = &parts_->data();
    user_ = std::make_shared<JQUserData>();
    data_->setUser(user_);
    user_->setLogin("demo");
    // A user of its own per test: settings are kept per user.
    user_->setUserID(880001 + counter_++);
    handler_ = std::make_shared<JQOrderHandler>(platform::SerialQueue::create("cn.quelmo.order.services"),
                                                parts_->sharedData());
    quote_ = std::make_shared<JQBaseHandler>(platform::SerialQueue::create("cn.quelmo.quote.services"));
    handler_->setQuoteHandler(quote_);
    handler_->setSubAccount(user_->hkAccount());
    handler_->setShouldLogConnectionStatus(false);
    // Each text is the same in all three languages, so the tests do not depend on the language in
    // use. Codes 300 and 44 are both present on purpose: 300 is 0x12C and its low byte is 0x2C, or
    // 44, so reading one byte too few gives a different text.
    auto codes = std::make_shared<nlohmann::json>(nlohmann::json::object());
    for (auto [code, text] : {std::pair{7, "交易密码错误"}, {44, "订单不存在"}, {300, "下单被拒绝"}})
      (*codes)[std::to_string(code)] = {{"zh", text}, {"hk", text}, {"en", text}};
    data_->setErrorCodes(codes);
  }
  void TearDown() override {
    // Tasks still waiting on the main queue run while the user and the test's queue are in place;
    // only then is the user taken away and the earlier queue put back.
    main_->runUntilIdle();
    data_->setUser(nullptr);
    platform::setMainQueue(previousMain_);
  }

  // Hands a body straight to decodePacker(), with no socket involved. The serial matters for
  // replies that are matched to a request, such as 2006. The main queue is pumped before
  // returning, so notifications the decoder posted there have arrived when the caller checks them.
  void dispatch(uint16_t command, const Bytes& body, uint32_t serial = 0) {
    jw_packer packer;
    packer.reader() = util_byteios_net(body.data(), static_cast<uint32_t>(body.size()));
    const_cast<clt_pack_head&>(packer.incoming_head()).command = command;
    const_cast<clt_pack_head&>(packer.incoming_head()).serial = serial;
    handler_->decodePacker(packer);
    main_->runUntilIdle();
  }

  // Runs what the handler's queue holds (and what that queued in turn);
  // returns the serial of the last request written.
  uint32_t drained() {
    for (int round = 0; round < 2; ++round) {
      std::promise<void> done;
      // The queue is serial, so once this marker runs, everything queued before it is done. The
      // second round does the same for tasks which those tasks added.
      handler_->dispatchQueue()->async([&] { done.set_value(); });
      done.get_future().wait();
    }
    return handler_->serialNumber();
  }

  // Each 1005 push starts with category, type and a 4-byte number, 1 + 1 + 4 = 6 bytes; rest adds
  // what belongs to the type. Without rest the body ends there, which is how a missing value is
  // tested.
  static Bytes push1005(uint8_t category, uint8_t type, const std::function<void(util_byteios_net&)>& rest = nullptr) {
    Body b;
    b.w.write_be(category).write_be(type).write_be(uint32_t{9});
    if (rest) rest(b.w);
    return b.bytes();
  }

  // Static because GoogleTest builds a new fixture object for each test. As a plain member it
  // would start at 0 each time, and two tests would share user 880001 and its stored settings.
  static inline uint64_t counter_ = 0;
  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::optional<testengine::DataParts> parts_;
  JQAppData* data_ = nullptr;
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<JQOrderHandler> handler_;
  std::shared_ptr<JQBaseHandler> quote_;
};

TEST_F(OrderHandlerServicesTest, ReloginValuesAndInertTypes) {
  int quoteSteps = 0;
  handler_->setQuoteUserDidLogined([&] { ++quoteSteps; });
  Recorder all({kJQNotifyOrderPasswordRequest, kJQNotifyShouldShowFreeQuoteTips, kJQNotifyQuoteServerWillSwitch});
  // Of the type 7 values tried here, 4 runs the quote step and 3 does nothing.
  dispatch(1005, push1005(0, 7, [](auto& w) { w.write_be(uint8_t{4}); }));
  EXPECT_EQ(quoteSteps, 1);
  dispatch(1005, push1005(0, 7, [](auto& w) { w.write_be(uint8_t{3}); }));
  dispatch(1005, push1005(0, 7));  // value missing
  dispatch(1005, push1005(0, 2));
  dispatch(1005, push1005(2, 0));
  // Still the one step from value 4: value 3, the missing value, type 2 and category 2 added none,
  // posted nothing and left the connection status alone.
  EXPECT_EQ(quoteSteps, 1);
  EXPECT_TRUE(all.seen.empty());
  EXPECT_EQ(handler_->connectionStatus(), JQHandlerConnectionStatusNotConnected);

  // A type that does post. It also shows that the recorder was listening, which gives the empty
  // list above its meaning.
  dispatch(1005, push1005(0, 11));
  EXPECT_EQ(all.named(kJQNotifyShouldShowFreeQuoteTips).size(), 1u);
}

TEST_F(OrderHandlerServicesTest, QuoteMoveWithAndWithoutMessage) {
  Recorder moves({kJQNotifyQuoteServerWillSwitch});
  // Host, port, one byte, then a message with a 2-byte length. Length 0 is an empty message: the
  // quote handler still gets the new server and port, but nobody is notified.
  dispatch(1005, push1005(0, 8, [](auto& w) {
    w.write_str8("127.0.0.1").write_be(uint16_t{1}).write_be(uint8_t{0}).write_be(uint16_t{0});
  }));
  EXPECT_EQ(quote_->server(), "127.0.0.1");
  EXPECT_EQ(quote_->port(), 1);
  EXPECT_TRUE(moves.seen.empty());

  dispatch(1005, push1005(0, 8, [](auto& w) {
    w.write_str8("127.0.0.2").write_be(uint16_t{2}).write_be(uint8_t{0}).write_str16("行情服务器切换");
  }));
  EXPECT_EQ(quote_->server(), "127.0.0.2");
  ASSERT_EQ(moves.seen.size(), 1u);
  EXPECT_EQ(*moves.seen[0].userInfo.getString(kJQResponseErrorMessage), "行情服务器切换");

  // A message cut short drops the whole push.
  dispatch(1005, push1005(0, 8, [](auto& w) {
    // The length announces 10 bytes and only 2 follow. The host and port before it are complete,
    // yet they must not be applied, so the server stays at 127.0.0.2.
    w.write_str8("127.0.0.3").write_be(uint16_t{3}).write_be(uint8_t{0}).write_be(uint16_t{10}).write("ab", 2);
  }));
  EXPECT_EQ(quote_->server(), "127.0.0.2");
  EXPECT_EQ(moves.seen.size(), 1u);
}

TEST_F(OrderHandlerServicesTest, TradePasswordSetAccountStateTipsAndNotice) {
  Recorder r({kJQNotifyOrderPasswordRequest, kJQNotifyTipsCount, kJQNotifyServerNotice,
              kJQNotifyQuoteMainlandCardUsedOverseas});
  // The push turns on the user's trade password flag and asks for the password; the request
  // carries the sub-account it is meant for.
  dispatch(1005, push1005(0, 5, [](auto& w) { w.write_be(uint8_t{0}); }));
  EXPECT_TRUE(user_->hasTradePassword());
  ASSERT_EQ(r.named(kJQNotifyOrderPasswordRequest).size(), 1u);
  EXPECT_EQ(r.named(kJQNotifyOrderPasswordRequest)[0].userInfo.getObject<JQSubAccount>(kJQSubAccount),
            user_->hkAccount());

  dispatch(1005, push1005(0, 6, [](auto& w) { w.write_be(uint8_t{1}); }));
  EXPECT_EQ(user_->hkAccount()->accountState(), 1);

  dispatch(1005, push1005(1, 0, [](auto& w) {
    // A count of 3, then pairs of kind and number: (5, 2), (6, 1) and (5, 9). The kinds become
    // text keys, so the repeated 5 leaves two entries, with 9 in place of 2.
    w.write_be(uint16_t{3}).write_be(uint16_t{5}).write_be(uint16_t{2}).write_be(uint16_t{6}).write_be(uint16_t{1});
    w.write_be(uint16_t{5}).write_be(uint16_t{9});
  }));
  ASSERT_EQ(r.named(kJQNotifyTipsCount).size(), 1u);
  const auto tips = r.named(kJQNotifyTipsCount)[0].userInfo;
  EXPECT_EQ(tips.size(), 2u);
  EXPECT_EQ(tips.getInteger<uint16_t>("5"), 9) << "a later pair of the same kind wins";
  EXPECT_EQ(tips.getInteger<uint16_t>("6"), 1);

  // The identifier and the key source have to be there before the notice arrives, because its
  // placeholders are filled in when it is decoded.
  user_->setIdentifier("U-42");
  handler_->setWebSessionKeySource([] { return std::optional<std::string>("a+b/c="); });
  dispatch(1005, push1005(1, 1, [](auto& w) {
    // After the first byte and a 4-byte zero comes the display time, 15, then the title with a
    // short length and the content with a long one.
    w.write_be(uint8_t{0}).write_be(uint32_t{0}).write_be(uint32_t{15}).write_str8("通知");
    w.write_str16("<uid> and <uid>: http://x/?k=<key>");
  }));
  ASSERT_EQ(r.named(kJQNotifyServerNotice).size(), 1u);
  const auto notice = r.named(kJQNotifyServerNotice)[0];
  EXPECT_EQ(notice.object, handler_.get());
  EXPECT_EQ(*notice.userInfo.getString("title"), "通知");
  // Both <uid> marks are replaced, not only the first. The key goes into a link and is
  // percent-encoded: + becomes %2B, / becomes %2F and = becomes %3D.
  EXPECT_EQ(*notice.userInfo.getString("content"), "U-42 and U-42: http://x/?k=a%2Bb%2Fc%3D");
  EXPECT_EQ(notice.userInfo.getInteger<uint32_t>("displayDuration"), 15u);

  dispatch(1005, push1005(0, 10, [](auto& w) { w.write_str16("内地卡"); }));
  ASSERT_EQ(r.named(kJQNotifyQuoteMainlandCardUsedOverseas).size(), 1u);
}

TEST_F(OrderHandlerServicesTest, OrderErrorPushMarksTheOrderFailedWithTheFullCodeText) {
  auto order = std::make_shared<JQHOrder>();
  order->setOrderID("123456789012");
  auto other = std::make_shared<JQHOrder>();
  other->setOrderID("5");
  // The order that is meant stands second in the list, so only a match by ID finds it; taking the
  // first would mark the wrong one.
  user_->hkAccount()->setOrders({other, order});
  Recorder r({kJQNotifyOrderErrorPush});
  auto push = [&](uint8_t type, uint64_t id, uint16_t code) {
    Body b;
    b.w.write_be(uint64_t{0}).write_be(type).write_be(id).write_be(code);
    dispatch(2251, b.bytes());
  };
  push(1, 123456789012ull, 300);
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(order->status(), 4);
  EXPECT_EQ(order->lastError(), "下单被拒绝") << "code 300, not its low byte 44";
  EXPECT_EQ(r.seen[0].userInfo.getObject<JQOrder>("JQOrder"), order);
  EXPECT_EQ(other->status(), 0);

  // No order has the ID 999. The notification still goes out with the text for its code, but
  // without an order, so an observer has to check for the key before using it.
  push(1, 999, 44);
  ASSERT_EQ(r.seen.size(), 2u);
  EXPECT_FALSE(r.seen[1].userInfo.contains("JQOrder"));
  EXPECT_EQ(*r.seen[1].userInfo.getString(kJQResponseErrorMessage), "订单不存在");

  // ID 5 does exist, so the unchanged status comes from the error type and not from a failed
  // search.
  push(0, 5, 44);  // error type 0 is only logged
  EXPECT_EQ(r.seen.size(), 2u);
  EXPECT_EQ(other->status(), 0);
}

TEST_F(OrderHandlerServicesTest, TradePasswordRepliesAndPasswordChanges) {
  Recorder r({kJQNotifyOrderPasswordResponse, kJQNotifyPasswordChangeResponsed});
  // The body holds the result, an 8-byte number and, for some refusals, a 2-byte error code. The
  // serial travels in the packet head and ties the reply to its request.
  auto reply2006 = [&](uint32_t serial, uint8_t result, std::optional<uint16_t> code) {
    Body b;
    b.w.write_be(result).write_be(uint64_t{1});
    if (code) b.w.write_be(*code);
    dispatch(2006, b.bytes(), serial);
  };
  // Sends a password and returns the serial of that request. drained() waits for the handler's
  // queue first, since the serial is known only once the request has been written.
  auto attempt = [&](const std::string& password) {
    handler_->orderPassowrd(password);
    return drained();
  };
  // Result 3 comes without an error code, so observers get the number but no message, and no
  // password is stored.
  reply2006(attempt("135790"), 3, std::nullopt);
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(r.seen[0].userInfo.getInteger<int>(kJQResponseResultCode), 3);
  EXPECT_FALSE(r.seen[0].userInfo.contains(kJQResponseErrorMessage));
  EXPECT_FALSE(user_->orderPassword());

  reply2006(attempt("135790"), 255, 7);
  EXPECT_EQ(*r.seen[1].userInfo.getString(kJQResponseErrorMessage), "交易密码错误");
  EXPECT_FALSE(user_->orderPassword());

  const uint32_t accepted = attempt("135790");
  const uint32_t wrong = attempt("000000");
  EXPECT_TRUE(handler_->hasOrderPasswordDigest()) << "two attempts unanswered";
  // Two attempts are open, and the reply is for the first. The digest kept must be that of 135790,
  // found through the serial; using the latest one typed would store 000000.
  reply2006(accepted, 0, std::nullopt);
  EXPECT_EQ(user_->orderPassword(), md5("135790")) << "only the digest is kept";
  reply2006(wrong, 255, 7);
  EXPECT_EQ(user_->orderPassword(), md5("135790")) << "a refused attempt leaves the accepted password";
  EXPECT_FALSE(handler_->hasOrderPasswordDigest()) << "answered attempts are forgotten";

  // A zero reply that answers no request of ours changes nothing.
  reply2006(accepted, 0, std::nullopt);
  reply2006(9999, 0, std::nullopt);
  EXPECT_EQ(user_->orderPassword(), md5("135790"));
  // Strays are still announced although they change nothing: results 3 and 255, the accepted and
  // the wrong attempt, then the two strays make six.
  EXPECT_EQ(r.named(kJQNotifyOrderPasswordResponse).size(), 6u);

  // A lock while the session is not logged in sends nothing and drops the
  // password; logged in, it is sent and its zero reply clears the password.
  const uint32_t before = drained();
  // No password means lock. The unchanged serial number shows that no request was written.
  handler_->orderPassowrd(std::nullopt);
  EXPECT_EQ(drained(), before);
  EXPECT_FALSE(user_->orderPassword());
  // Puts a password back, so that the lock sent in the logged-in state has something to clear.
  user_->setOrderPassword(md5("135790"));
  handler_->setConnectionStatus(JQHandlerConnectionStatusLoginSuccess);
  handler_->orderPassowrd(std::nullopt);
  const uint32_t lock = drained();
  // Exactly one request was written for the lock. Its serial is needed below, where the reply has
  // to match it before the password is dropped.
  EXPECT_EQ(lock, before + 1);
  EXPECT_EQ(user_->orderPassword(), md5("135790")) << "cleared by the reply, not before";
  reply2006(lock, 0, std::nullopt);
  EXPECT_FALSE(user_->orderPassword());
  EXPECT_EQ(r.named(kJQNotifyOrderPasswordResponse).size(), 7u);
  handler_->setConnectionStatus(JQHandlerConnectionStatusNotConnected);

  // 1021 success changes nothing; 1022 success sets the new trade password.
  handler_->sessionChangePasswordFrom("old", "newlogin", false);
  Body ok;
  ok.w.write_be(uint8_t{0}).write_be(uint64_t{1});
  dispatch(1021, ok.bytes());
  EXPECT_FALSE(user_->orderPassword());
  // Turned off first, so that finding it on afterwards can only come from the 1022 success.
  user_->setHasTradePassword(false);
  handler_->sessionChangePasswordFrom("", "246800", true);
  dispatch(1022, ok.bytes());
  EXPECT_TRUE(user_->hasTradePassword());
  EXPECT_EQ(user_->orderPassword(), md5("246800")) << "the user's password is what later logins replay";
  EXPECT_FALSE(handler_->hasOrderPasswordDigest()) << "the pending change's digest is gone";
  handler_->sessionChangePasswordFrom("", "135799", true);
  EXPECT_TRUE(handler_->hasOrderPasswordDigest());

  Body refused;
  // The error code here is a single byte, unlike the 2-byte code in a 2006 reply, and the text is
  // wrapped together with its number.
  refused.w.write_be(uint8_t{1}).write_be(uint64_t{1}).write_be(uint8_t{7});
  dispatch(1021, refused.bytes());
  // An empty body has not even a result byte. It counts as a failure with the text for an unknown
  // error and is still announced, so someone waiting for the answer is not left without one.
  dispatch(1022, {});
  const auto changes = r.named(kJQNotifyPasswordChangeResponsed);
  // Two successes, the refused 1021 and the empty 1022, in that order; entries 2 and 3 below rely
  // on it.
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_FALSE(changes[0].userInfo.contains(kJQResponseErrorMessage));
  EXPECT_EQ(*changes[2].userInfo.getString(kJQResponseErrorMessage), "ServerError code:7 description:交易密码错误");
  EXPECT_EQ(*changes[3].userInfo.getString(kJQResponseErrorMessage), "未知错误");

  handler_->clearOrderPassword();
  EXPECT_FALSE(handler_->hasOrderPasswordDigest());
}

TEST_F(OrderHandlerServicesTest, UserInformationAndLastLogin) {
  Recorder r({kJQNotifyUserStatePullSuccessed});
  Body refused;
  // Any fields would come after a zero result byte. With result 1 nothing is announced.
  refused.w.write_be(uint8_t{1});
  dispatch(1031, refused.bytes());
  EXPECT_TRUE(r.seen.empty());

  Body b;
  b.w.write_be(uint8_t{0}).write_be(uint64_t{1}).write_str8("nick").write_str8("陈大文").write_str8("ID-7");
  // Trade password flag 1, account state 1, VIP level 3 and a free period end of 0. The zero means
  // no such date, so freeExpiredTime() is empty and does not show 1970.
  b.w.write_be(uint8_t{1}).write_be(uint8_t{1}).write_be(uint32_t{3}).write_be(uint64_t{0});
  dispatch(1031, b.bytes());  // cut after the free period end
  ASSERT_EQ(r.seen.size(), 1u);
  EXPECT_EQ(user_->nickName(), "nick");
  EXPECT_EQ(user_->name(), "陈大文");
  EXPECT_EQ(user_->identifier(), std::optional<std::string>("ID-7"));
  EXPECT_TRUE(user_->hasTradePassword());
  EXPECT_EQ(user_->vipLevel(), 3u);
  EXPECT_FALSE(user_->freeExpiredTime());
  EXPECT_EQ(user_->hkAccount()->accountState(), 1);
  EXPECT_EQ(user_->quoteState(), JQUserData::kQuoteStateUnknown) << "quote fields unchanged";

  Body push;
  // The 1032 push has the same fields as the 1031 reply but no result byte in front, so the two
  // cannot be read from the same offset.
  push.w.write_be(uint64_t{1}).write_str8("n2").write_str8("m").write_str8("ID-8");
  push.w.write_be(uint8_t{0}).write_be(uint8_t{0}).write_be(uint32_t{0}).write_be(uint64_t{1700000000});
  // The quote part that the reply above left out: state 11, the card, two times and the future
  // flag. The second time, 200, is the end date.
  push.w.write_be(uint8_t{11}).write_str8("CARD").write_be(uint64_t{100}).write_be(uint64_t{200}).write_be(uint8_t{1});
  dispatch(1032, push.bytes());
  EXPECT_EQ(user_->quoteState(), 11);
  EXPECT_EQ(user_->quoteCard(), "CARD");
  EXPECT_EQ(user_->quoteEndDate(), std::optional<double>(200));
  EXPECT_EQ(user_->futureFlag(), 1);
  EXPECT_EQ(user_->freeExpiredTime(), std::optional<double>(1700000000));

  Body last;
  last.w.write_be(uint8_t{0}).write_be(uint64_t{1}).write_be(uint64_t{1600000000}).write_str8("10.0.0.1").write_str8("香港");
  dispatch(1010, last.bytes());
  EXPECT_EQ(user_->lastLoginIp(), "10.0.0.1");
  EXPECT_EQ(user_->lastLoginAddress(), "香港");
  EXPECT_EQ(user_->lastLoginTime(), std::optional<double>(1600000000));
}

TEST_F(OrderHandlerServicesTest, SettingsFirstValuesAndArrivingSettings) {
  handler_->initDefaultSettings();
  EXPECT_EQ(JQUserDefaults::integerForUserKey(user_->userID(), 2122), 30);
  EXPECT_TRUE(JQUserDefaults::boolForUserKey(user_->userID(), 2156));
  EXPECT_FALSE(JQUserDefaults::boolForUserKey(user_->userID(), 2002));
  // Changes a value away from its default, false. If the second initDefaultSettings() wrote the
  // defaults again, the user's own choice would be lost.
  JQUserDefaults::setBoolForUserKey(true, user_->userID(), 2002);
  handler_->initDefaultSettings();
  EXPECT_TRUE(JQUserDefaults::boolForUserKey(user_->userID(), 2002)) << "the first values are written once per user";

  // Both stocks are cached before the settings arrive, because a history list is built by looking
  // up stored codes among the known stocks.
  auto known = std::make_shared<JQStock>();
  known->setID(700);
  known->setCode("00700");
  data_->cacheStock(known, true);
  auto older = std::make_shared<JQStock>();
  older->setID(5);
  older->setCode("00005");
  data_->cacheStock(older, true);
  // A code stored under another key before anything arrives; it has to show up in the rebuilt list
  // behind the new one.
  JQUserDefaults::setObjectForUserKey("00005", user_->userID(), 40003);

  Recorder r({kJQNotifyGreenIncreaseChange, kJQNotifyQuantityFavChange});
  // An 8-byte number and a count, then for each entry its key, its length and its bytes, both in 2
  // bytes. The length lets text and numbers of different sizes share one body.
  auto body = [](const std::vector<std::pair<uint16_t, Bytes>>& entries) {
    Body b;
    b.w.write_be(uint64_t{1}).write_be(static_cast<uint16_t>(entries.size()));
    for (const auto& [k, v] : entries)
      b.w.write_be(k).write_be(static_cast<uint16_t>(v.size())).write(v.data(), static_cast<uint32_t>(v.size()));
    return b.bytes();
  };
  dispatch(1103, body({{2002, {0, 0, 0, 1}}}));
  // The four bytes 0, 0, 0, 1 are stored as the number 1 and replace the boolean written earlier
  // under the same key.
  EXPECT_EQ(JQUserDefaults::objectForUserKey(user_->userID(), 2002), nlohmann::json(1u));
  EXPECT_EQ(r.named(kJQNotifyGreenIncreaseChange).size(), 1u);
  EXPECT_FALSE(user_->hkHistoryStocks()) << "no list rebuilt";

  // A nonzero result byte still applies the body.
  Bytes reply{1};
  // Three codes end up stored, 00700, 99999 and the earlier 00005, but no stock is known for
  // 99999, so the list below holds two.
  const Bytes settings = body({{40001, {'0', '0', '7', '0', '0'}}, {40002, {'9', '9', '9', '9', '9'}},
                               {2171, {0, 0, 0, 100}}, {2173, {0, 0, 1, 0}}});
  // The 1102 reply is the 1103 body with one result byte in front.
  reply.insert(reply.end(), settings.begin(), settings.end());
  dispatch(1102, reply);
  ASSERT_TRUE(user_->hkHistoryStocks());
  ASSERT_EQ(user_->hkHistoryStocks()->size(), 2u);
  EXPECT_EQ((*user_->hkHistoryStocks())[0], known);
  EXPECT_EQ((*user_->hkHistoryStocks())[1], older) << "codes stored earlier stay in the list";
  // None of the codes that arrived belongs to the US list, so it stays unset and does not become
  // an empty list.
  EXPECT_FALSE(user_->usHistoryStocks());
  EXPECT_EQ(JQUserDefaults::objectForUserKey(user_->userID(), 40002), nlohmann::json("99999"))
      << "an unknown code stays stored";
  // Read in big-endian order, 0, 0, 1, 0 is 1 × 256 = 256; the other byte order would give 65536.
  EXPECT_EQ(JQUserDefaults::objectForUserKey(user_->userID(), 2173), nlohmann::json(256u));
  // The body carries both 2171 and 2173, yet observers hear of it once, after which they can read
  // both values.
  EXPECT_EQ(r.named(kJQNotifyQuantityFavChange).size(), 1u) << "once per body";
}

}  // namespace
