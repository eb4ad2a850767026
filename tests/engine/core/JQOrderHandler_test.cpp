// The trade session handler's decoders, fed reply bodies directly.

#include "engine/core/JQOrderHandler.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQCommands.h"
#include "engine/core/JQOrderHandlerErrorTable.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "engine/core/NSPathEx.h"
#include "engine/wire/clt_key_store.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/PumpedMainQueue.h"
#include "platform/UserDefaults.h"
#include "tests/support/TradeManagerTestBases.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/CaseData.h"
#include "tests/support/RefusingDisk.h"
#include <zlib.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One status callback as it arrived. The error may be null, as it is for a redirect, so tests
// assert on the pointer before they read its fields.
struct Report {
  int status;
  platform::ErrorPtr error;
};

// Stands in for the owner of the handler and keeps the status reports in order of arrival. The
// mutex is there because the handler owns a serial queue besides the thread the test calls it
// from, and a report can come from either.
class RecordingDelegate : public JQHandlerStatusDelegate {
 public:
  void handler(JQBaseHandler&, int status, const platform::ErrorPtr& error) override {
    std::lock_guard lock(mutex);
    reports.push_back({status, error});
  }
  // Hands out a copy made under the lock, so a test can index into it while a further report is
  // being added to the original.
  std::vector<Report> all() {
    std::lock_guard lock(mutex);
    return reports;
  }
  std::mutex mutex;
  std::vector<Report> reports;
};

// A Hong Kong manager that notes which decoder the dispatcher picked instead of decoding. Only the
// two order decoders are overridden to leave their own names; another decoder shows up through
// unhandled() with a prefix, so a wrong route appears in the list rather than vanishing.
class RecordingHManager : public tradetest::HTradeManagerTestBase {
 public:
  void setSubAccount(std::shared_ptr<JQSubAccount>) override {}
  std::shared_ptr<JQSubAccount> subAccount() const override { return nullptr; }
  void requestAccountInfo() override {}
  void switchUser() override {}
  void requestOrders() override {}
  void requestTrades() override {}
  void requestTriggerOrders() override {}
  void orderPushDecode(jw_packer&) override { calls.push_back("orderPushDecode"); }
  // The context is what the requester left in the handler's commands() table under the reply's
  // serial number. It is kept apart from the call names so that a test can compare the value
  // itself.
  void ordersRequestDecode(jw_packer&, const platform::Value& context) override {
    calls.push_back("ordersRequestDecode");
    contexts.push_back(context);
  }
  std::vector<std::string> calls;
  std::vector<platform::Value> contexts;

 protected:
  void unhandled(std::string_view decoder) override { calls.push_back("unhandled:" + std::string(decoder)); }
};

// The United States counterpart. A command routed to the wrong market leaves its entry in the
// other manager's list, which is why the tests compare both lists.
class RecordingUManager : public tradetest::UTradeManagerTestBase {
 public:
  void switchUser() override {}
  void requestBasicInfo() override {}
  void requestCashInfo() override {}
  void requestStatistics() override {}
  void requestOrders() override {}
  void requestTrades() override {}
  void requestPositions() override {}
  void basicInfoRequestDecode(jw_packer&) override { calls.push_back("basicInfoRequestDecode"); }
  std::vector<std::string> calls;
};

// A body writer that grows as needed.
struct OrderBody {
  util_byteios_net w = util_byteios_net::growable(1u << 20);
  // Copies up to the write position only. The writer's buffer may be larger than what was written,
  // and trailing bytes would turn a body meant to be cut short into a longer one.
  Bytes bytes() const { return Bytes(w.data(), w.data() + w.write_position()); }
};

// compressBound gives the worst-case size for the buffer, and compress then overwrites n with the
// real length. Without the resize the unused tail would count as part of the stream, and the
// packed size sent in a login body would be wrong.
Bytes zlibCompress(const Bytes& plain) {
  uLongf n = compressBound(plain.size());
  Bytes out(n);
  EXPECT_EQ(::compress(out.data(), &n, plain.data(), plain.size()), Z_OK);
  out.resize(n);
  return out;
}

// The success body up to and including the upgrade flag.
void writeSuccessHead(util_byteios_net& w, uint8_t upgrade, const uint8_t* tradeKey) {
  const uint8_t webKey[16] = {9, 9, 9};
  // Fields are big-endian and positional, so their order here is the wire contract. This line
  // holds the result byte 0 for success, the user ID 880001, a zero field and the service field;
  // the success test expects a service type of 0x02 from the 0x0102 written here.
  w.write_be(uint8_t{0}).write_be(uint64_t{880001}).write_be(uint32_t{0}).write_be(uint32_t{0x0102});
  // The session ID 77 comes first, then two 16-byte keys, trade before web, then the web link
  // prefix behind a one-byte length.
  w.write_be(uint64_t{77}).write(tradeKey, 16).write(webKey, 16).write_str8("http://web/extlogin?");
  // In order: the key interval of 60, the keep-alive interval of 30, the first security token 500
  // and the server's clock in seconds.
  w.write_be(uint16_t{60}).write_be(uint16_t{30}).write_be(uint32_t{500}).write_be(uint64_t{1600000000});
  // The flag decides how a success body ends: the tests use 0 for a plain login, 7 for a suggested
  // upgrade that still logs in, and 3 for a forced upgrade that does not.
  w.write_be(upgrade);
}

// Four host and port pairs. Only the last has a name of its own, so finding quote.host with port
// 9003 on the quote handler proves that the fourth pair was taken and not one of the three before
// it.
void writeServers(util_byteios_net& w) {
  for (int i = 0; i < 4; ++i) w.write_str8(i == 3 ? "quote.host" : "h").write_be(uint16_t(9000 + i));
}

class OrderHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pumped queue must be in place before the data and the handler are built. Work posted to
    // the main queue then waits until a test calls runUntilIdle, which lets the tests look at the
    // state both before and after it is applied.
    main_ = platform::PumpedMainQueue::create();
    previousMain_ = platform::setMainQueue(main_);
    parts_.emplace();
    data_ = &parts_->data();
    user_ = std::make_shared<JQUserData>();
    data_->setUser(user_);
    user_->setLogin("demo");
    handler_ =
        std::make_shared<JQOrderHandler>(platform::SerialQueue::create("cn.quelmo.order.test"), parts_->sharedData());
    // A successful login writes the quote server's host and port into this second handler, so it
    // has to be a real one for the test to read them back.
    quote_ = std::make_shared<JQBaseHandler>(platform::SerialQueue::create("cn.quelmo.quote.test"));
    handler_->setQuoteHandler(quote_);
    handler_->setStatusDelegate(&delegate_);
    handler_->setShouldLogConnectionStatus(false);
    hk_ = std::make_shared<RecordingHManager>();
    us_ = std::make_shared<RecordingUManager>();
    handler_->setTradeManager(hk_);
    handler_->setUsTradeMananger(us_);
  }
  void TearDown() override {
    // The order matters. The handler's queue is drained first because its work may post to the
    // main queue, which is pumped next, while the user and the data still exist. Both checks allow
    // for the test that drops the handler and the data itself.
    if (handler_) drainHandler();
    main_->runUntilIdle();
    if (data_) data_->setUser(nullptr);
    platform::setMainQueue(previousMain_);
  }

  // An accepted login queues its after-login requests on the handler's
  // queue; they finish here, not while the process exits (and OpenSSL's
  // exit handler frees what their encryption uses).
  void drainHandler() {
    // On a serial queue the marker runs after everything queued before it. Work that those tasks
    // add lands behind the first marker, and the second round waits for that too.
    for (int round = 0; round < 2; ++round) {
      std::promise<void> drained;
      handler_->dispatchQueue()->async([&] { drained.set_value(); });
      // The queued lambda refers to the promise on this stack frame, so the wait has to end before
      // the scope does.
      drained.get_future().wait();
    }
  }

  // Calls the login decoder directly on the test's thread, past the dispatcher, so no command
  // number is needed and the status report is there as soon as the call returns.
  void decodeLogin(const Bytes& body) {
    jw_packer packer;
    packer.reader() = util_byteios_net(body.data(), static_cast<uint32_t>(body.size()));
    handler_->sessionLoginDecode(packer);
  }

  void dispatch(uint16_t command, const Bytes& body, uint32_t serial = 0) {
    // The dispatcher reads the command from the incoming header.
    jw_packer packer;
    Bytes frame(32, 0);
    frame[0] = 'J';
    frame[1] = 'W';
    (void)frame;
    packer.reader() = util_byteios_net(body.data(), static_cast<uint32_t>(body.size()));
    // The packer shows its incoming header as const, since it normally comes from the wire. The
    // cast lets a test name the command and the serial without building a whole encoded frame; the
    // serial picks the request's context from the commands() table.
    const_cast<clt_pack_head&>(packer.incoming_head()).command = command;
    const_cast<clt_pack_head&>(packer.incoming_head()).serial = serial;
    handler_->decodePacker(packer);
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previousMain_;
  std::optional<testengine::DataParts> parts_;
  JQAppData* data_ = nullptr;
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<JQOrderHandler> handler_;
  std::shared_ptr<JQBaseHandler> quote_;
  std::shared_ptr<RecordingHManager> hk_;
  std::shared_ptr<RecordingUManager> us_;
  RecordingDelegate delegate_;
};

// The first body byte is the login result: 1 redirects, 2 is busy, 3 forces an upgrade, 255 is a
// refusal with a text, and an unlisted value such as 200 is reported as unknown. Each must give
// exactly one report, with the user-facing text in the description and the detail in the failure
// reason.
TEST_F(OrderHandlerTest, LoginFailuresGiveTheirStatusCodeAndTexts) {
  struct Case {
    const char* what;
    Bytes body;
    int status;
    int code;
    std::string description;
    std::string reason;
  };
  auto busy = [] {
    OrderBody b;
    // The 16-bit number after the result is the delay in seconds, which reappears in the reason
    // text. When it is missing, the case below expects a delay of 0 rather than an unpacking
    // error.
    b.w.write_be(uint8_t{2}).write_be(uint16_t{30});
    return b.bytes();
  }();
  auto refused = [] {
    OrderBody b;
    b.w.write_be(uint8_t{255}).write_str16("密码错误");
    return b.bytes();
  }();
  auto longRefusal = [] {
    OrderBody b;
    // A thousand bytes need the two-byte length, since a one-byte length ends at 255. The whole
    // text must come back in both the description and the reason.
    b.w.write_be(uint8_t{255}).write_str16(std::string(1000, 'x'));
    return b.bytes();
  }();
  auto cutRedirect = [] {
    OrderBody b;
    // The host is there but its port is not, so the redirect must be reported as an unpacking
    // error, code 3, and not as a redirect to half an address.
    b.w.write_be(uint8_t{1}).write_str8("other.host");
    return b.bytes();
  }();
  auto cutAfterKeys = [] {
    OrderBody b;
    const uint8_t key[16] = {1};
    b.w.write_be(uint8_t{0}).write_be(uint64_t{1}).write_be(uint32_t{0}).write_be(uint32_t{0}).write_be(uint64_t{2});
    b.w.write(key, 16).write(key, 16);
    return b.bytes();
  }();
  // Codes from 100 up are answers the server gave: 100 refused, 101 busy, 102 upgrade, 103
  // unknown. The small codes 2, 3 and 7 tell where an unreadable body broke off: inside the
  // success fields, inside the redirect, or before the result byte.
  const std::vector<Case> cases = {
      {"unknown result", {200}, 6, 103, "登录错误，未知登录结果", "未知登录返回结果:200"},
      {"busy", busy, 7, 101, "登录服务器繁忙", "服务器繁忙，需要延时30秒后再连接。"},
      {"busy without delay", {2}, 7, 101, "登录服务器繁忙", "服务器繁忙，需要延时0秒后再连接。"},
      {"refused", refused, 8, 100, "密码错误", "登录失败，服务器提示原因：密码错误"},
      {"refusal above 256 bytes read whole", longRefusal, 8, 100, std::string(1000, 'x'),
       "登录失败，服务器提示原因：" + std::string(1000, 'x')},
      {"forced upgrade result", {3}, 10, 102, "", "登录返回结果：强制升级"},
      {"redirect cut short", cutRedirect, 6, 3, "登录错误", "登录解包错误"},
      {"success cut after the keys", cutAfterKeys, 6, 2, "登录错误", "登录解包错误"},
      {"empty body", {}, 6, 7, "登录错误", "登录解包错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one handler, so each is put back to logging in and the earlier report is
    // dropped. The count of one below then belongs to this case alone.
    handler_->setConnectionStatus(JQHandlerConnectionStatusLoggingIn);
    delegate_.reports.clear();
    decodeLogin(c.body);
    auto reports = delegate_.all();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, c.status);
    ASSERT_TRUE(reports[0].error);
    EXPECT_EQ(reports[0].error->domain, "tradeErrorDomain");
    EXPECT_EQ(reports[0].error->code, c.code);
    EXPECT_EQ(reports[0].error->localizedDescription, c.description);
    EXPECT_EQ(reports[0].error->localizedFailureReason, c.reason);
  }
}

TEST_F(OrderHandlerTest, RedirectSetsTheTargetWithoutError) {
  OrderBody b;
  b.w.write_be(uint8_t{1}).write_str8("other.host").write_be(uint16_t{9600});
  handler_->setConnectionStatus(JQHandlerConnectionStatusLoggingIn);
  decodeLogin(b.bytes());
  auto reports = delegate_.all();
  ASSERT_EQ(reports.size(), 1u);
  // A redirect counts as a normal outcome: the status tells the owner to reconnect, and the host
  // and port are kept on the handler for it to fetch.
  EXPECT_EQ(reports[0].status, JQHandlerConnectionStatusRedirect);
  EXPECT_FALSE(reports[0].error);
  EXPECT_EQ(handler_->redirectedServer(), "other.host");
  EXPECT_EQ(handler_->redirectedPort(), 9600);
}

TEST_F(OrderHandlerTest, ForcedUpgradeFlagAppliesNothing) {
  // The key store is reached through free functions and is not rebuilt by the fixture, so an
  // earlier test may have left a key there. Comparing with a snapshot works whatever the slot
  // holds.
  const auto before = read_key_slot(clt_key_slot::trade_session);
  const uint64_t userBefore = user_->userID();
  OrderBody b;
  const uint8_t key[16] = {0xAB, 0xCD};
  // The body is otherwise a complete success with a new key and user ID 880001. Flag 3 alone must
  // keep both from being applied, so a client that has to upgrade does not end up half logged in.
  writeSuccessHead(b.w, 3, key);
  b.w.write_be(uint8_t{2});
  writeServers(b.w);
  handler_->setConnectionStatus(JQHandlerConnectionStatusLoggingIn);
  decodeLogin(b.bytes());
  auto reports = delegate_.all();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].status, JQHandlerConnectionStatusForceUpgrade);
  ASSERT_TRUE(reports[0].error);
  EXPECT_EQ(reports[0].error->code, 0);
  EXPECT_EQ(reports[0].error->localizedFailureReason, "登录强制升级提示");
  EXPECT_EQ(read_key_slot(clt_key_slot::trade_session), before);
  EXPECT_EQ(user_->userID(), userBefore);
  // The quote server state is applied even so.
  main_->runUntilIdle();
  EXPECT_EQ(user_->quoteServerState(), 2);
}

TEST_F(OrderHandlerTest, SuccessAppliesTheBodyAndStoresTheErrorTable) {
  OrderBody plain;
  // The table starts with its version, 12, and the entry count, 3. Each entry is a 16-bit code
  // with three texts: simplified Chinese, traditional Chinese, English. Code 5 comes twice and the
  // later entry must win; 40000 lies above 32767, so reading it as signed would store it under
  // -25536.
  plain.w.write_be(uint32_t{12}).write_be(uint16_t{3});
  plain.w.write_be(uint16_t{5}).write_str8("旧").write_str8("舊").write_str8("old");
  plain.w.write_be(uint16_t{5}).write_str8("新").write_str8("新").write_str8("new");
  plain.w.write_be(uint16_t{40000}).write_str8("大").write_str8("大").write_str8("big");
  const Bytes table = plain.bytes();
  const Bytes packed = zlibCompress(table);

  OrderBody b;
  const uint8_t key[16] = {0x11, 0x22, 0x33};
  writeSuccessHead(b.w, 7, key);
  b.w.write_be(uint8_t{0});
  writeServers(b.w);
  // The packed size comes before the unpacked size, then the stream itself. The decoder needs
  // both: one to bound the read, the other to check the inflated length.
  b.w.write_be(static_cast<uint32_t>(packed.size())).write_be(static_cast<uint32_t>(table.size()));
  b.w.write(packed.data(), static_cast<uint32_t>(packed.size()));
  handler_->setConnectionStatus(JQHandlerConnectionStatusLoggingIn);
  // The body carries quote state 0, so the user is given real time beforehand. Pumping the queue
  // here settles anything the setter posted before the login adds its own work.
  user_->setQuoteServerState(JQQuoteServerStateRealTime);
  main_->runUntilIdle();
  decodeLogin(b.bytes());

  auto reports = delegate_.all();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].status, JQHandlerConnectionStatusLoginUpgradeSuggested);
  ASSERT_TRUE(reports[0].error);
  EXPECT_EQ(reports[0].error->localizedFailureReason, "登录建议升级提示");
  EXPECT_TRUE(handler_->isLoginSuccess());
  EXPECT_EQ(user_->userID(), 880001u);
  EXPECT_EQ(user_->sessionID(), 77u);
  EXPECT_EQ(handler_->aliveInterval(), 30);
  EXPECT_EQ(handler_->keyInterval(), 60);
  // The after-login requests (1102, 1010, 1031) may already have used tokens.
  EXPECT_GE(handler_->securityToken(), 500u);
  EXPECT_LE(handler_->securityToken(), 503u);
  EXPECT_EQ(quote_->server(), "quote.host");
  EXPECT_EQ(quote_->port(), 9003);
  // Unlike the forced upgrade, a suggested one applies the session key at once, so the first byte
  // of the slot is now the first byte of the key in the body.
  EXPECT_EQ(read_key_slot(clt_key_slot::trade_session)[0], 0x11);
  EXPECT_EQ(data_->webLinkPrefix(), "http://web/extlogin?");
  main_->runUntilIdle();
  EXPECT_EQ(user_->quoteServerState(), 1) << "a zero state leaves the user's as it was";
  EXPECT_EQ(user_->serviceType(), 0x02);
  ASSERT_TRUE(data_->serverTime());
  EXPECT_EQ(*data_->serverTime(), 1600000000.0);

  auto codes = data_->errorCodes();
  ASSERT_TRUE(codes);
  EXPECT_EQ((*codes)["5"]["en"], "new");
  EXPECT_EQ((*codes)["40000"]["zh"], "大");
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().integerForKey(kJQErrorCodeVersion), 12);
  // The table has to survive a restart, so the archive on disk is read back and must equal the one
  // in memory; the version in the user defaults belongs to the same table.
  auto stored = platform::KeyedArchive::unarchiveValueWithFile(std::filesystem::path(NSPathEx::docPath()) / "errors.dat");
  ASSERT_TRUE(stored);
  EXPECT_EQ(*stored, *codes);
}

TEST(ErrorTableInflation, AcceptsOnlyTheExactNamedSizeWithinTenTimes) {
  const Bytes plain(4000, 'a');  // compresses far better than 10:1
  const Bytes packed = zlibCompress(plain);
  Bytes text;
  // 7 is odd, so i * 7 modulo 256 runs through all 256 byte values before it repeats. These 300
  // bytes therefore hardly shrink, and the ratio limit stays out of the way of the exact-size
  // checks.
  for (int i = 0; i < 300; ++i) text.push_back(static_cast<uint8_t>(i * 7));
  const Bytes packedText = zlibCompress(text);

  EXPECT_FALSE(JQOrderHandler::inflateExactly(packed.data(), static_cast<uint32_t>(packed.size()), 4000))
      << "4000 bytes from " << packed.size() << " is beyond ten times";
  auto ok = JQOrderHandler::inflateExactly(packedText.data(), static_cast<uint32_t>(packedText.size()), 300);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, text);
  // One byte too few leaves no room for the output, and one too many is not filled. Both are
  // refused, so a caller gets either exactly the named number of bytes or nothing.
  EXPECT_FALSE(JQOrderHandler::inflateExactly(packedText.data(), static_cast<uint32_t>(packedText.size()), 299));
  EXPECT_FALSE(JQOrderHandler::inflateExactly(packedText.data(), static_cast<uint32_t>(packedText.size()), 301));
  // A zlib stream ends in a four-byte checksum. Cutting three bytes damages only that, so the text
  // itself could still be unpacked, but the stream does not reach its end and must be refused.
  EXPECT_FALSE(JQOrderHandler::inflateExactly(packedText.data(), static_cast<uint32_t>(packedText.size()) - 3, 300))
      << "a cut stream";
  // The low four bits of a zlib stream's first byte name the method, 8 for deflate. 0x5A gives 10,
  // so this input fails at the header.
  const Bytes garbage(64, 0x5A);
  EXPECT_FALSE(JQOrderHandler::inflateExactly(garbage.data(), 64, 100));
  EXPECT_FALSE(JQOrderHandler::inflateExactly(packedText.data(), static_cast<uint32_t>(packedText.size()), 0xFFFFFFFFu));
}

TEST(ErrorTableParsing, RefusesCutEntries) {
  OrderBody b;
  // The header promises two entries but only one follows. The whole table is refused, and the one
  // readable entry is not returned on its own.
  b.w.write_be(uint32_t{1}).write_be(uint16_t{2}).write_be(uint16_t{1}).write_str8("a").write_str8("b").write_str8("c");
  EXPECT_FALSE(JQOrderHandler::parseErrorTable(b.bytes()));
}

// The server's clock from a login or keep-alive reply reaches the data on
// the main queue. A reply decoded as the engine ends leaves that work queued
// after the handler and its data are gone: it must find nothing, and keep
// nothing alive.
TEST_F(OrderHandlerTest, ServerTimesQueuedAsTheEngineEndsReachNoData) {
  OrderBody login;
  const uint8_t key[16] = {0x21};
  writeSuccessHead(login.w, 0, key);
  login.w.write_be(uint8_t{0});
  writeServers(login.w);
  handler_->setConnectionStatus(JQHandlerConnectionStatusLoggingIn);
  decodeLogin(login.bytes());
  OrderBody alive;
  // A keep-alive reply is a result byte and the server's clock, here 100 seconds after the
  // login's. Both times are now waiting on the main queue.
  alive.w.write_be(uint8_t{0}).write_be(uint64_t{1600000100});
  dispatch(JQSessionCommandKeepAlive, alive.bytes());
  ASSERT_FALSE(data_->serverTime()) << "the main queue has not run yet";
  drainHandler();

  // A weak pointer watches the data without holding it. Once the handler and the parts are gone,
  // only a queued closure with a strong reference could keep it from expiring.
  const std::weak_ptr<JQAppData> data = parts_->sharedData();
  handler_.reset();
  data_->setUser(nullptr);
  data_ = nullptr;
  parts_.reset();
  EXPECT_TRUE(data.expired()) << "work queued for the main queue holds the data";
  // The queued clock updates run only now, with their target destroyed, and must end quietly.
  main_->runUntilIdle();
}

TEST_F(OrderHandlerTest, TableClaimingMoreThanTheReplyKeepsTheStoredOne) {
  data_->setErrorCodes(std::make_shared<const nlohmann::json>(nlohmann::json{{"1", {{"zh", "x"}}}}));
  OrderBody b;
  // The packed size claims 4,294,967,280 bytes while only four follow. The decoder must compare
  // the claim with what is left in the reply before it reads, and leave the old table as it was.
  b.w.write_be(uint32_t{0xFFFFFFF0u}).write_be(uint32_t{100}).write_be(uint32_t{1});
  util_byteios_net r(b.w.data(), b.w.write_position());
  EXPECT_FALSE(handler_->sessionLoginDecodeErrorCodes(r));
  EXPECT_EQ((*data_->errorCodes())["1"]["zh"], "x");
}

TEST_F(OrderHandlerTest, TheErrorTableIsStoredThroughTheDataFoldersDisk) {
  // The handler over a data folder opened on a disk the case can fill.
  drainHandler();
  // The old handler goes and the user is detached before emplace destroys the data they refer to.
  // The new handler gets no managers or delegate because only its error table decoder is called.
  handler_.reset();
  data_->setUser(nullptr);
  auto disk = std::make_shared<testsupport::RefusingDisk>();
  parts_.emplace(disk);
  data_ = &parts_->data();
  data_->setUser(user_);
  handler_ =
      std::make_shared<JQOrderHandler>(platform::SerialQueue::create("cn.quelmo.order.test"), parts_->sharedData());

  OrderBody plain;
  plain.w.write_be(uint32_t{3}).write_be(uint16_t{1});
  plain.w.write_be(uint16_t{5}).write_str8("旧").write_str8("舊").write_str8("old");
  const Bytes table = plain.bytes();
  const Bytes packed = zlibCompress(table);
  OrderBody b;
  b.w.write_be(static_cast<uint32_t>(packed.size())).write_be(static_cast<uint32_t>(table.size()));
  b.w.write(packed.data(), static_cast<uint32_t>(packed.size()));
  // Builds a new reader for each call, so the second decode starts at the beginning of the body
  // again.
  const auto decode = [&] {
    util_byteios_net r(b.w.data(), b.w.write_position());
    return handler_->sessionLoginDecodeErrorCodes(r);
  };

  const auto file = std::filesystem::path(NSPathEx::docPath()) / "errors.dat";
  // The disk reports that it is full for this one file. Decoding must still succeed, because the
  // texts are needed in this session whether or not they can be kept for the next.
  disk->refuse(file, ENOSPC);
  ASSERT_TRUE(decode());
  EXPECT_EQ((*data_->errorCodes())["5"]["en"], "old") << "the table is used though it could not be stored";
  EXPECT_FALSE(std::filesystem::exists(file));

  disk->accept();
  ASSERT_TRUE(decode());
  EXPECT_TRUE(std::filesystem::exists(file));
}

TEST_F(OrderHandlerTest, KeyUpdateWithShortKeysKeepsTheOldOnes) {
  const auto before = read_key_slot(clt_key_slot::trade_session);
  OrderBody b;
  b.w.write_be(uint8_t{0});
  // A full update carries 32 bytes after the result, two keys of 16. Twenty would cover the first
  // key and part of the second, and taking only the first would leave a mismatched pair, so
  // neither is applied. The reply still counts as received.
  const Bytes twenty(20, 0x77);
  b.w.write(twenty.data(), 20);
  handler_->setKeyUpdateReceived(false);
  dispatch(1004, b.bytes());
  EXPECT_TRUE(handler_->keyUpdateReceived());
  EXPECT_EQ(read_key_slot(clt_key_slot::trade_session), before);

  OrderBody full;
  full.w.write_be(uint8_t{0});
  const Bytes keys(32, 0x42);
  full.w.write(keys.data(), 32);
  dispatch(1004, full.bytes());
  EXPECT_EQ(read_key_slot(clt_key_slot::trade_session)[0], 0x42);
  // The key that was current moves to the previous slot when a new one is taken, so it can still
  // be read after the change.
  EXPECT_EQ(read_key_slot(clt_key_slot::previous_trade_session), before);
}

TEST_F(OrderHandlerTest, ForcedLogoutPushReportsStatus11WithItsText) {
  handler_->setConnectionStatus(JQHandlerConnectionStatusLoginSuccess);
  // The second byte is the kind of push. Kind 2 is ignored, kind 4 says the password was changed
  // and gives the text below, and a body of two bytes is too short to act on.
  dispatch(1005, {0, 2, 0, 0, 0, 1});
  EXPECT_TRUE(delegate_.all().empty()) << "type 2 does nothing";
  dispatch(1005, {0, 4, 0, 0, 0, 1});
  auto reports = delegate_.all();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].status, JQHandlerConnectionStatusForceLogout);
  EXPECT_EQ(reports[0].error->domain, "order_handler");
  EXPECT_EQ(reports[0].error->localizedDescription,
            "您的登录密码已修改，请重新登录。如果这不是您本人的操作，您的登录密码有可能已经泄漏，建议您修改登录密码。");
  dispatch(1005, {0, 0});
  EXPECT_EQ(delegate_.all().size(), 1u) << "a cut push is dropped";
}

// Values the wire carries outside their enumerations: a quote server state
// of the login reply is kept as it came (and counts as no known kind), and a
// command that is no trade command reaches no decoder; neither is undefined
// behaviour (these suites also run under UBSan).
TEST_F(OrderHandlerTest, WireValuesOutsideTheirEnumerations) {
  for (uint16_t command : {uint16_t{2999}, uint16_t{4026}, uint16_t{10000}, uint16_t{12999}, uint16_t{65535}}) {
    SCOPED_TRACE(command);
    // The context is stored under serial 50, the serial of the reply. It must be removed even when
    // no decoder takes the command, or contexts would pile up in the table.
    handler_->commands()[50] = platform::Value("context");
    dispatch(command, {1, 2, 3}, 50);
    EXPECT_TRUE(hk_->calls.empty());
    EXPECT_TRUE(us_->calls.empty());
    EXPECT_FALSE(handler_->commands().count(50)) << "the context goes with the reply";
  }

  // (After the dispatches: a successful login queues requests that use
  // the handler's table of contexts.)
  for (uint8_t state : {uint8_t{3}, uint8_t{200}, uint8_t{255}}) {
    SCOPED_TRACE(int(state));
    OrderBody b;
    const uint8_t key[16] = {0x42};
    writeSuccessHead(b.w, 0, key);
    b.w.write_be(state);
    writeServers(b.w);
    handler_->setConnectionStatus(JQHandlerConnectionStatusLoggingIn);
    decodeLogin(b.bytes());
    main_->runUntilIdle();
    EXPECT_EQ(user_->quoteServerState(), static_cast<JQQuoteServerState>(state));
    EXPECT_FALSE(user_->isQuoteServerDelay());
    EXPECT_NE(user_->logUserQuoteState().find("未知行情"), std::string::npos);
  }
}

TEST_F(OrderHandlerTest, DispatcherRoutesByCommand) {
  std::mutex logMutex;
  std::vector<std::string> warnings;
  // Records may reach the hook on another thread, hence the mutex. The search text is spelled as
  // the handler writes it; a corrected spelling here would match nothing.
  const int hook = platform::log::addRecordHook([&](const platform::log::Record& record) {
    std::lock_guard lock(logMutex);
    if (record.message.find("not handdled") != std::string::npos) warnings.push_back(record.message);
  });
  handler_->commands()[41] = platform::Value("page-1");
  // Commands above 10000 are handled as the same command less 10000: 12202 and 2202 both reach
  // orderPushDecode, and 12011 reaches the decoder for 2011. Only 2512 in this list goes to the
  // United States manager.
  dispatch(12202, {});
  dispatch(2202, {});
  dispatch(2201, {}, 41);
  dispatch(2203, {});
  dispatch(12011, {});
  dispatch(2512, {});
  dispatch(12203, {});
  // Flushing before the hook is removed brings pending records through it, so the warnings are
  // complete when they are compared.
  platform::log::flush();
  platform::log::removeRecordHook(hook);
  {
    std::lock_guard lock(logMutex);
    EXPECT_EQ(warnings, (std::vector<std::string>{"handler trade command 2203 not handdled",
                                                  "handler trade command 12203 not handdled"}))
        << "the header's command, not less 10000";
  }
  EXPECT_EQ(hk_->calls, (std::vector<std::string>{"orderPushDecode", "orderPushDecode", "ordersRequestDecode",
                                                   "unhandled:switchUserDecode"}));
  ASSERT_EQ(hk_->contexts.size(), 1u);
  EXPECT_EQ(hk_->contexts[0], platform::Value("page-1"));
  EXPECT_EQ(us_->calls, std::vector<std::string>{"basicInfoRequestDecode"});
  EXPECT_TRUE(handler_->commands().empty()) << "each reply's context is removed";
}

}  // namespace
