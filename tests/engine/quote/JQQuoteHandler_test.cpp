/*
 * Feeds hand-built frames for commands 6001, 6004, 6301 and 6302 straight into the quote handler
 * and checks what each leaves behind. A frame goes from a Body through receivedFrame into
 * decodePacker on the test thread, and its results show up in the shared application data, the
 * case's user, the key store, the notifications or the status delegate. The fixture swaps in a
 * main queue that only runs when pumped, so a case calls runUntilIdle before it checks anything
 * that may have travelled through that queue. Application data and keys belong to the process,
 * which is why setup and teardown reset what the cases touch.
 */
#include "engine/quote/JQQuoteHandler.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQNetConnectionManager.h"
#include "engine/core/JQUserData.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "platform/UserDefaults.h"
#include "tests/engine/quote/QuoteTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using quotetest::Body;
using quotetest::receivedFrame;

// Both vectors grow by one entry per call, so the same index in each describes the same status
// change. The error may be null, so it is stored even when there is none.
class RecordingDelegate : public JQHandlerStatusDelegate {
 public:
  void handler(JQBaseHandler&, int status, const platform::ErrorPtr& error) override {
    statuses.push_back(status);
    errors.push_back(error);
  }
  std::vector<int> statuses;
  std::vector<platform::ErrorPtr> errors;
};

// The application data is one shared instance, so setup resets only the user and the two market
// states. A case that depends on other values, such as the stock list sequence, sets them itself.
class JQQuoteHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The key store is the process's: every case starts from the keys of a
    // fresh start (all zero) and leaves them so.
    clear_all_keys();
    main_ = platform::PumpedMainQueue::create();
    // The queue that was installed before is kept so that TearDown can put it back for the tests
    // that follow.
    previous_ = platform::setMainQueue(main_);
    data_ = JQAppData::shareInstance();
    user_ = std::make_shared<JQUserData>();
    data_->setUser(user_);
    data_->setMarketState(JQMarketStateNotOpen);
    data_->setUsMarketState(JQMarketStateNotOpen);
    handler_ = JQQuoteHandler::create(platform::SerialQueue::create("cn.quelmo.quote.test"));
    handler_->setStatusDelegate(&delegate_);
    handler_->setShouldLogConnectionStatus(false);
    JQQuoteHandlerServices services;
    // The callback captures the fixture, which is sound only because TearDown lets go of the
    // handler while the fixture's members still exist.
    services.updateTimeTableTrade = [this](uint32_t time, const std::optional<std::map<std::string, uint64_t>>& info) {
      timeTableCalls_.emplace_back(time, info);
    };
    handler_->setServices(services);
  }
  // The order matters: the delegate is detached first, then the handler is released, then tasks
  // still waiting on the pumped queue run while the fixture is alive. Only after that does the
  // earlier main queue return.
  void TearDown() override {
    handler_->setStatusDelegate(nullptr);
    handler_.reset();
    main_->runUntilIdle();
    platform::setMainQueue(previous_);
    clear_all_keys();
  }

  // A failed ASSERT here leaves only this helper, not the case that called it, so the case goes on
  // and its own checks fail as well.
  void feed(uint16_t command, const Body& body) {
    auto packer = receivedFrame(command, body.b);
    ASSERT_NE(packer, nullptr);
    handler_->decodePacker(*packer);
  }

  int posts(const char* name) {
    int n = 0;
    auto token = platform::NotificationCenter::defaultCenter().addObserver(
        name, nullptr, [&n](const platform::Notification&) { ++n; });
    main_->runUntilIdle();
    return n;
  }

  // Must stay declared above scoped_, which is built from it: members are initialised in
  // declaration order.
  std::shared_ptr<platform::ManualClock> clock_ = std::make_shared<platform::ManualClock>();
  platform::ScopedClock scoped_{clock_};
  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previous_;
  JQAppData* data_ = nullptr;
  std::shared_ptr<JQUserData> user_;
  std::shared_ptr<JQQuoteHandler> handler_;
  RecordingDelegate delegate_;
  // The optional is stored as received, so a case can tell a call with no map from a call with an
  // empty one.
  std::vector<std::pair<uint32_t, std::optional<std::map<std::string, uint64_t>>>> timeTableCalls_;
};

TEST_F(JQQuoteHandlerTest, MarketStatesAreSetOnceAndOtherMarketsIgnored) {
  Body push;
  // The body opens with the item count, and each item is a type, a byte length and its content.
  // Here type 3 with length 5 holds two pairs: market 1 gets state 3 and market 10 gets state 5.
  // The second item has one pair for market 2, which must touch neither value.
  push.u16(2).u16(3).u16(5).u8(2).u8(1).u8(3).u8(10).u8(5);
  push.u16(3).u16(3).u8(1).u8(2).u8(7);  // market 2 only
  feed(6301, push);
  EXPECT_EQ(data_->marketState(), 3);
  EXPECT_EQ(data_->usMarketState(), 5);
  feed(6301, push);
  EXPECT_EQ(data_->marketState(), 3);
  EXPECT_EQ(data_->usMarketState(), 5);
}

TEST_F(JQQuoteHandlerTest, NewStockListSequenceIsStoredAndAnnounced) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  data_->setStocklistSequence(40);
  int announced = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyShouldCheckToUpdateStockList, nullptr, [&](const platform::Notification&) { ++announced; });

  // The sequence equals the stored 40, so nothing is newer and no announcement is due.
  feed(6302, Body().u16(1).u16(1).u16(4).u32(40));
  main_->runUntilIdle();
  EXPECT_EQ(announced, 0);

  // Two items in one frame, 41 and 42, are both above 40 and each is announced on its own. The
  // later one is what ends up in the defaults.
  feed(6302, Body().u16(2).u16(1).u16(4).u32(41).u16(1).u16(4).u32(42));
  main_->runUntilIdle();
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(defaults.integerForKey(kJQKeyStockListServerSequence), 42);
}

TEST_F(JQQuoteHandlerTest, MarketTimesReachTheTradingTimeController) {
  // The first item's length is 11: one count byte plus two entries of a market byte and a
  // four-byte time. Market numbers turn into decimal text keys, so 10 becomes "10". The second
  // item holds a count of zero and still produces a call, with an empty map.
  feed(6301, Body().u16(2).u16(5).u16(11).u8(2).u8(1).u32(100).u8(10).u32(200).u16(5).u16(1).u8(0));
  ASSERT_EQ(timeTableCalls_.size(), 2u);
  EXPECT_EQ(timeTableCalls_[0].first, handler_->didLoginTime());
  ASSERT_TRUE(timeTableCalls_[0].second.has_value());
  EXPECT_EQ(*timeTableCalls_[0].second, (std::map<std::string, uint64_t>{{"1", 100}, {"10", 200}}));
  EXPECT_TRUE(timeTableCalls_[1].second->empty());
}

TEST_F(JQQuoteHandlerTest, ClickQuotaIsSetUnlessCutShort) {
  int finished = 0;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyQuoteClickRefreshInfoFinish, nullptr, [&](const platform::Notification&) { ++finished; });
  // Eight bytes make a full quota: a four-byte time, then the total and the remaining clicks at
  // two bytes each.
  feed(6301, Body().u16(1).u16(6).u16(8).u32(1700000000).u16(20).u16(17));
  main_->runUntilIdle();
  EXPECT_EQ(user_->refreshPriceLastClickTime(), 1700000000u);
  EXPECT_EQ(user_->refreshPriceTotalClickCount(), 20);
  EXPECT_EQ(user_->refreshPriceLeftClickCount(), 17);
  EXPECT_EQ(finished, 1);

  // Cut after the total count: the quota stays as it was.
  feed(6301, Body().u16(1).u16(6).u16(6).u32(1).u16(2));
  main_->runUntilIdle();
  // The cut item carried a total of 2, so finding 20 shows that no field is applied before all of
  // them have been read.
  EXPECT_EQ(user_->refreshPriceTotalClickCount(), 20);
  EXPECT_EQ(finished, 1);
}

// Every item is read within its declared length: an unknown type, an item
// longer than its layout and one shorter than it never misread the next.
TEST_F(JQQuoteHandlerTest, ItemsAreSkippedByTheirLength) {
  Body body;
  body.u16(4);
  body.u16(77).u16(5).u8(9).u8(9).u8(9).u8(9).u8(9);       // unknown type
  // The item ends after its market byte. A reader that ignored the length would take the state
  // from the first byte of the next item's type.
  body.u16(3).u16(2).u8(1).u8(1);                          // shorter than its one pair
  body.u16(3).u16(5).u8(1).u8(10).u8(6).u8(0xEE).u8(0xEE);  // two spare bytes
  // This last item acts only if the reader's position is still right after the three odd ones
  // before it.
  body.u16(3).u16(3).u8(1).u8(1).u8(4);
  feed(6301, body);
  EXPECT_EQ(data_->usMarketState(), 6);
  EXPECT_EQ(data_->marketState(), 4);

  // An item running past the body stops there.
  data_->setMarketState(JQMarketStateNotOpen);
  // The second item claims 30 bytes but only one follows. The first item was complete, so its
  // state 2 stands.
  feed(6301, Body().u16(2).u16(3).u16(3).u8(1).u8(1).u8(2).u16(3).u16(30).u8(1));
  EXPECT_EQ(data_->marketState(), 2);
}

// Values the wire carries outside their enumerations are kept as they came,
// with no text and no meaning, and read without undefined behaviour (these
// suites also run under UBSan).
TEST_F(JQQuoteHandlerTest, WireValuesOutsideTheirEnumerationsAreKept) {
  // The expected states are those after the case has run, including what earlier cases left
  // behind. The second case, for example, sends only a US state and still expects Hong Kong at 8.
  struct Case {
    const char* what;
    Body body;
    JQMarketState hk, us;
    bool hkText, usText;
  };
  const std::vector<Case> cases = {
      {"Hong Kong state 8", Body().u16(1).u16(3).u16(3).u8(1).u8(1).u8(8), static_cast<JQMarketState>(8),
       JQMarketStateNotOpen, false, true},
      {"US state 255", Body().u16(1).u16(3).u16(3).u8(1).u8(10).u8(255), static_cast<JQMarketState>(8),
       static_cast<JQMarketState>(255), false, false},
      {"back inside the list", Body().u16(1).u16(3).u16(5).u8(2).u8(1).u8(7).u8(10).u8(3), JQMarketStateHoliday,
       JQMarketStateMorning, true, true},
      // Item types 0, 7 and 65535 are no global-information type: skipped
      // by their lengths, the item after them acts.
      {"unknown item types",
       Body().u16(4).u16(0).u16(1).u8(9).u16(7).u16(2).u16(0x0308).u16(0xFFFF).u16(0).u16(3).u16(3).u8(1).u8(1).u8(6),
       JQMarketStateClosed, JQMarketStateMorning, true, true},
  };
  for (const auto& c : cases) {  // one after the other
    SCOPED_TRACE(c.what);
    feed(6301, c.body);
    main_->runUntilIdle();
    EXPECT_EQ(int{data_->marketState()}, int{c.hk});
    EXPECT_EQ(int{data_->usMarketState()}, int{c.us});
    EXPECT_EQ(data_->marketStateString().has_value(), c.hkText);
    EXPECT_EQ(data_->usMarketStateString().has_value(), c.usText);
  }

  // A quote server state outside the list: kept, counted as neither delayed
  // nor known.
  clt_key key;
  key.fill(0x3C);
  Body login;
  // A successful login reply is a zero result byte, the key, three numbers and finally the quote
  // server state, here 9.
  login.u8(0);
  for (uint8_t byte : key) login.u8(byte);
  login.u16(60).u16(30).u32(7).u8(9);
  handler_->setConnectionStatus(JQHandlerConnectionStatusLoggingIn);
  feed(6001, login);
  // The after-login steps run on the handler's queue: let them finish
  // while this fixture lives.
  std::promise<void> drained;
  // The handler's queue is serial, so this task, added last, runs only after the steps the login
  // has already queued.
  handler_->dispatchQueue()->async([&] { drained.set_value(); });
  drained.get_future().wait();
  main_->runUntilIdle();
  EXPECT_EQ(delegate_.statuses.back(), JQHandlerConnectionStatusLoginSuccess);
  EXPECT_EQ(user_->quoteServerState(), static_cast<JQQuoteServerState>(9));
  EXPECT_FALSE(user_->isQuoteServerDelay());
  EXPECT_EQ(user_->userQuoteDisplayState(), 2);
  EXPECT_NE(user_->logUserQuoteState().find("未知行情"), std::string::npos);
}

TEST_F(JQQuoteHandlerTest, LoginRepliesThatFail) {
  struct Case {
    Body body;
    int status;
    int code;
  };
  std::vector<Case> cases;
  cases.push_back({Body(), 6, 2});                                            // no result byte
  // The bytes in the key's place are not zero, so a key stored before the length check would show
  // in the comparison after the loop.
  cases.push_back({Body().u8(0).u64(1).u64(2).u32(3), 6, 2});                 // 21 of 25 bytes
  cases.push_back({Body().u8(1).u8(9), 6, 1});                                // redirect without a host
  cases.push_back({Body().u8(2).u16(30), 7, 101});                            // busy
  cases.push_back({Body().u8(0xFF).u16(3).u8('b').u8('a').u8('d'), 8, 100});  // refused
  cases.push_back({Body().u8(5), 6, 103});                                    // unknown result
  const clt_key before = read_key_slot(clt_key_slot::quote_session);
  for (const auto& c : cases) {
    delegate_.statuses.clear();
    delegate_.errors.clear();
    // The lists were cleared just before this call, and exactly one status is expected after the
    // reply, so setting the status here must not itself reach the delegate.
    handler_->setConnectionStatus(JQHandlerConnectionStatusLoggingIn);
    feed(6001, c.body);
    ASSERT_EQ(delegate_.statuses.size(), 1u) << c.code;
    EXPECT_EQ(delegate_.statuses[0], c.status);
    ASSERT_NE(delegate_.errors[0], nullptr);
    EXPECT_EQ(delegate_.errors[0]->code, c.code);
    EXPECT_EQ(delegate_.errors[0]->domain, "quoteErrorDomain");
  }
  EXPECT_EQ(read_key_slot(clt_key_slot::quote_session), before);
  EXPECT_EQ(delegate_.errors.back()->localizedDescription, "登录错误，未知登录结果");

  delegate_.statuses.clear();
  // A complete redirect: the host's length 4, its four characters, then the port. The earlier
  // failing case announced nine characters and sent none.
  feed(6001, Body().u8(1).u8(4).u8('h').u8('o').u8('s').u8('t').u16(9528));
  EXPECT_EQ(delegate_.statuses, (std::vector<int>{9}));
  EXPECT_EQ(handler_->redirectedServer(), "host");
  EXPECT_EQ(handler_->redirectedPort(), 9528);
}

TEST_F(JQQuoteHandlerTest, KeyUpdateReplies) {
  clt_key key;
  key.fill(0x5A);
  handler_->setKeyUpdateReceived(false);
  Body refused;
  // The refused reply carries a full-length key, so it is the result byte alone that must keep the
  // key out of the store.
  refused.u8(1);
  for (uint8_t b : key) refused.u8(b);
  feed(6004, refused);
  EXPECT_FALSE(handler_->keyUpdateReceived());
  EXPECT_NE(read_key_slot(clt_key_slot::quote_session), key);

  Body accepted;
  accepted.u8(0);
  for (uint8_t b : key) accepted.u8(b);
  feed(6004, accepted);
  EXPECT_TRUE(handler_->keyUpdateReceived());
  EXPECT_EQ(read_key_slot(clt_key_slot::quote_session), key);
}

}  // namespace
