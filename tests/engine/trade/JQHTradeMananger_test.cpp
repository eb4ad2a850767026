// The Hong Kong trade manager without a server: requests go to a recording
// stand-in handler, replies and pushes are fed to the decoders as frames
// encoded by the server side, and the main queue is pumped by hand.

#include "devbroker/ServerFrameCodec.h"
#include "devbroker/SessionKeys.h"
#include "engine/core/JQBaseHandler.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/trade/JQTradeNotifications.h"
#include "engine/wire/clt_key_store.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/PumpedMainQueue.h"
#include "platform/SerialQueue.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/engine/trade/DatedItems.h"
#include "tests/support/CaseData.h"

#include <algorithm>
#include <bit>
#include <future>
#include <mutex>
#include <random>

namespace {

// One request as it was written: its command number and the bytes of its body, copied so that they
// outlive the packer's buffer.
struct Sent {
  uint16_t command;
  std::vector<uint8_t> body;
};

// Requests are recorded on the handler's queue while the test thread reads them, so hold the mutex
// for each access to `sent`. Packers, handler and fixture share one log through a shared_ptr.
struct SentLog {
  std::mutex mutex;
  std::vector<Sent> sent;
};

// Sees each request as the handler encodes it (every Hong Kong command is
// encrypted, so the key is asked for exactly once per frame).
class RecordingPacker : public jw_packer {
 public:
  explicit RecordingPacker(std::shared_ptr<SentLog> log) : log_(std::move(log)) {}
  // At this point the writer holds the body still unencrypted, so the tests can compare plain
  // fields. The hook is const while the writer is reached through a non-const packer, hence the
  // const_cast. The base class still picks the key, so encoding goes on as usual.
  clt_key key_for_command(uint16_t command) const override {
    auto& self = const_cast<RecordingPacker&>(*this);
    const auto& w = self.writer();
    std::lock_guard lock(log_->mutex);
    log_->sent.push_back({command, std::vector<uint8_t>(w.data(), w.data() + w.write_position())});
    return jw_packer::key_for_command(command);
  }

 private:
  std::shared_ptr<SentLog> log_;
};

class RecordingHandler : public JQBaseHandler {
 public:
  RecordingHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<SentLog> log)
      : JQBaseHandler(std::move(queue)), log_(std::move(log)) {}

 protected:
  // The handler gets its packers from here, so overriding this one factory is enough to have its
  // requests land in the log.
  std::unique_ptr<jw_packer> makePacker() const override { return std::make_unique<RecordingPacker>(log_); }

 private:
  std::shared_ptr<SentLog> log_;
};

// Builds message bodies field by field; each call appends and returns the same object, so a whole
// record reads as one chain. Integers go out big-endian, and only `le` writes the other way round.
// Prices are given in thousandths.
struct Body {
  std::vector<uint8_t> b;
  Body& u8(uint8_t v) { return be(v, 1); }
  Body& u16(uint16_t v) { return be(v, 2); }
  Body& u32(uint32_t v) { return be(v, 4); }
  Body& u64(uint64_t v) { return be(v, 8); }
  // A text is one length byte followed by its bytes, so at most 255 bytes fit; a longer one would
  // have its length cut to the low eight bits.
  Body& str(const std::string& s) {
    u8(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // The factors and the margin ratio travel as the eight bytes of a double, lowest byte first: 1.0
  // is 3FF0000000000000 in hex and goes out as 00 00 00 00 00 00 F0 3F.
  Body& le(double d) {
    uint64_t bits = std::bit_cast<uint64_t>(d);
    for (int i = 0; i < 8; ++i, bits >>= 8) b.push_back(static_cast<uint8_t>(bits));
    return *this;
  }
  // Appends the low n bytes of v, highest first: be(10, 4) gives 00 00 00 0A.
  Body& be(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // The field order must match what JQTradeDecodeHelper::decodeOrder reads. Quantity is fixed at
  // 100 with nothing filled, and the closing u16 is an error code of 0, so the order carries no
  // error.
  Body& order(uint64_t id, uint8_t status, uint64_t created, uint32_t price = 1000) {
    u64(id).u8(0).u8(0).str("00700").str("Tencent").u32(price).u64(100).u64(0).u8(1).u8(status).u64(created);
    return u64(0).u16(0);
  }
  // Here the state comes before the texts, and price and quantity come after them, unlike in an
  // order record. The trigger time is left at 0, which means not fired yet.
  Body& trigger(uint64_t id, uint8_t state) {
    u64(id).u8(0).u8(0).u8(1).u32(1000).u64(0).u8(state).u64(0).u64(0).str("00700").str("Tencent");
    return u32(1000).u64(100).u16(0);
  }
  // The id given here is the trade's own ID, the fourth u64; the order ID in front of it is 1 in
  // each of these records. Merges of trades must therefore go by trade ID.
  Body& trade(uint64_t id, uint64_t time, uint32_t price = 1000) {
    return u64(1).u64(0).u64(0).u64(id).u8(0).str("00700").str("Tencent").u32(price).u64(100).u64(time).u32(1).str("B");
  }
  // Shared by the account push and the account reply. The caller appends the number of positions
  // and the positions themselves; a reply also needs a result byte in front. Signed amounts are
  // sent as their 64-bit pattern.
  Body& accountBlock(uint8_t type, uint8_t cleared, int64_t cashBase, int64_t bought, int64_t sold) {
    u64(0).u8(0).u8(type).u64(500000).le(1.0).le(0.5).u64(0).u64(0).u64(0).u64(0).u8(cleared);
    return u64(static_cast<uint64_t>(cashBase)).u64(static_cast<uint64_t>(bought)).u64(static_cast<uint64_t>(sold)).u64(0);
  }
  // The code doubles as the name. The record ends with a little-endian margin ratio of 0.5, so
  // cutting a few bytes off the end damages just that field.
  Body& position(const std::string& code, uint64_t quantity) {
    str(code).str(code).u64(quantity).u64(quantity).u64(0).u64(0).u64(0).u64(0).u64(0).u64(0).u64(0).u32(2000);
    return le(0.5);
  }
};

// Encodes the body as the server would, under the trade session key from the client's own key
// slot, then decodes it with a fresh packer. Both ends thus use the same key, and the decoder
// under test gets a packer that has been through real framing. Anything but a complete frame gives
// null.
std::unique_ptr<jw_packer> frame(uint16_t command, const Body& body) {
  devbroker::SessionKeys keys;
  keys.setTradeSessionKey(read_key_slot(clt_key_slot::trade_session));
  const auto wire = devbroker::ServerFrameCodec::encode(command, 1, body.b, keys);
  auto in = std::make_unique<jw_packer>();
  in->init_buffers(0, 1u << 20);
  if (in->decode_frame(wire.data(), wire.size()).status != jw_frame_status::complete) return nullptr;
  return in;
}

class HKTradeManagerTest : public ::testing::Test {
 protected:
  // The pumped main queue goes in first, so that everything built afterwards finds it in place.
  // The manager asks for its handler through the lambda, which returns the recording one whatever
  // the flag says.
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previous_ = platform::setMainQueue(main_);
    parts_.emplace();
    queue_ = platform::SerialQueue::create("test.order");
    log_ = std::make_shared<SentLog>();
    handler_ = std::make_shared<RecordingHandler>(queue_, log_);
    // Logged in: orders are written (a session that is not is its own case).
    handler_->setConnectionStatus(JQHandlerConnectionStatusLoginSuccess);
    manager_ = JQHTradeMananger::create(parts_->sharedData(),
                                        [this](bool) -> std::shared_ptr<JQBaseHandler> { return handler_; });
    account_ = std::make_shared<JQHSubAccount>();
    manager_->setSubAccount(account_);
  }
  // The handler's queue is emptied first, since its work may still post to the main queue; that is
  // then pumped, and only afterwards does the earlier main queue come back. In another order,
  // blocks of this test could reach the next one.
  void TearDown() override {
    drain();
    main_->runUntilIdle();
    platform::setMainQueue(previous_);
  }

  // Waits until the handler's queue has run what was queued.
  void drain() {
    std::promise<void> done;
    queue_->async([&] { done.set_value(); });
    done.get_future().wait();
  }
  std::vector<uint16_t> commands() {
    drain();
    std::lock_guard lock(log_->mutex);
    std::vector<uint16_t> out;
    for (const auto& s : log_->sent) out.push_back(s.command);
    return out;
  }
  // The handler's serial number and contexts are read on its own queue. The value stands for what
  // the handler would pass along with a reply to the newest request, so fetch it before sending
  // another one.
  platform::Value contextOfLastRequest() {
    drain();
    std::promise<platform::Value> out;
    queue_->async([&] { out.set_value(handler_->contextForSerial(handler_->serialNumber())); });
    return out.get_future().get();
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previous_;
  std::optional<testengine::DataParts> parts_;
  std::shared_ptr<platform::SerialQueue> queue_;
  std::shared_ptr<SentLog> log_;
  std::shared_ptr<RecordingHandler> handler_;
  std::shared_ptr<JQHTradeMananger> manager_;
  std::shared_ptr<JQHSubAccount> account_;
};

// For example, the account request 2021 becomes 12021 and the history request 4024 becomes 14024,
// while switchUser stays at 2011. The expected list is in call order, which the serial queue
// preserves.
TEST_F(HKTradeManagerTest, TheSimulatedAccountWritesEveryCommandPlus10000ButSwitchUser) {
  account_->setSimulation(true);
  manager_->setSubAccount(account_);
  manager_->switchUser();
  manager_->requestAccountInfo();
  manager_->requestOrders();
  manager_->requestTrades();
  manager_->requestTriggerOrders();
  auto order = std::make_shared<JQHOrder>();
  order->setCode("00700");
  order->setPrice(JQFiveZero(38000000));
  order->setQuantity(100);
  manager_->orderMake(order);
  // With an order ID set, orderMake changes an existing order instead of placing a new one: 12212
  // rather than 12211. The conditional order below does the same with 12242 and 12241.
  order->setOrderID("42");
  manager_->orderMake(order);
  manager_->orderSetting(order, JQOrderSettingActionCancel);
  auto trigger = std::make_shared<JQHOrder>();
  trigger->setTriggerOrder(true);
  trigger->setCode("00700");
  trigger->setPrice(JQFiveZero(38000000));
  trigger->setTriggerPrice(JQFiveZero(37000000));
  trigger->setQuantity(100);
  manager_->orderMake(trigger);
  trigger->setOrderID("43");
  manager_->orderMake(trigger);
  manager_->orderSetting(trigger, JQOrderSettingActionDelete);
  manager_->requestHistoryDatesInYear(2026, platform::Value());
  manager_->historyType(0, 0, 86400, 0, platform::Value());
  // History type 2 goes out as its own command, 14025, where type 0 uses 14024.
  manager_->historyType(2, 0, 86400, 0, platform::Value());
  EXPECT_EQ(commands(), (std::vector<uint16_t>{2011, 12021, 12201, 12101, 12231, 12211, 12212, 12213, 12241, 12242,
                                               12243, 14023, 14024, 14025}));
}

TEST_F(HKTradeManagerTest, RequestsReadTheOrderOnTheCallingThreadAndSendPricesInThousandths) {
  auto order = std::make_shared<JQHOrder>();
  order->setCode("00700");
  order->setOrderType(JQHOrderType::Limit);
  order->setSide(2);
  order->setPrice(JQFiveZero(1000));  // 0.010: ten thousandths on the wire
  order->setQuantity(300);
  manager_->orderMake(order);
  // Changed at once on this thread; the request keeps what it read.
  order->setQuantity(1);
  order->setCode("99999");
  drain();
  std::lock_guard lock(log_->mutex);
  ASSERT_EQ(log_->sent.size(), 1u);
  // Side 2 gives sell flag 1, and the byte 2 after it is the limit type. The price of 1000
  // hundred-thousandths is divided by 100 and goes out as 10; the quantity is still 300 and not
  // the 1 set afterwards.
  const Body expected = Body().u32(1).u64(0).u8(1).u8(2).str("00700").u64(300).u32(10).u8(1);
  EXPECT_EQ(log_->sent[0].body, expected.b);
}

// What the request's fields cannot carry is refused before anything is
// written: a price or trigger price past the u32 of thousandths or finer than
// a thousandth, a quantity or price that is not positive, a code that is
// missing or too long.
TEST_F(HKTradeManagerTest, OrdersTheRequestCannotCarryAreRefusedAndNotWritten) {
  // One order and the refusal text expected for it; no text means that the order must be written.
  // The type is a plain number cast to JQHOrderType, and prices are in hundred-thousandths, so
  // 38000000 is 380.00.
  struct Case {
    const char* name;
    int type;
    bool trigger;
    std::string code;
    int64_t price;
    int64_t quantity;
    uint64_t triggerPrice;
    std::optional<std::string> refusal;
  };
  // Multiplying by 100 turns thousandths into hundred-thousandths: 429,496,729,500 is the highest
  // price accepted. Adding 100 is one thousandth more and no longer fits the u32. The int64_t
  // operand keeps the product from overflowing.
  const int64_t most = int64_t{4'294'967'295} * 100;  // the largest u32 of thousandths
  const Case cases[] = {
      {"a plain order", 0, false, "00700", 38000000, 100, 0, std::nullopt},
      {"the largest price", 0, false, "00700", most, 100, 0, std::nullopt},
      {"one thousandth more", 0, false, "00700", most + 100, 100, 0, "委托价格超出可委托范围"},
      {"a fourth decimal", 0, false, "00700", 38000010, 100, 0, "委托价格最多三位小数"},
      {"a fifth decimal", 0, false, "00700", 1, 100, 0, "委托价格最多三位小数"},
      {"10^9 dollars", 0, false, "00700", int64_t{1'000'000'000} * 100'000, 100, 0, "委托价格超出可委托范围"},
      {"no price", 0, false, "00700", 0, 100, 0, "委托价格须大于0"},
      {"a negative price", 0, false, "00700", -100, 100, 0, "委托价格须大于0"},
      {"an auction order without a price", 1, false, "00700", 0, 100, 0, std::nullopt},
      {"no quantity", 0, false, "00700", 38000000, 0, 0, "委托数量须大于0"},
      {"a negative quantity", 0, false, "00700", 38000000, -100, 0, "委托数量须大于0"},
      {"no code", 0, false, "", 38000000, 100, 0, "股票代码不能为空"},
      {"a code past one byte of length", 0, false, std::string(256, '7'), 38000000, 100, 0, "股票代码过长"},
      {"a conditional order", 5, true, "00700", 38000000, 100, 37000000, std::nullopt},
      {"a conditional order without a trigger price", 5, true, "00700", 38000000, 100, 0, "触发价须大于0"},
      {"a trigger price past the u32", 5, true, "00700", 38000000, 100, static_cast<uint64_t>(most) + 100,
       "触发价超出可委托范围"},
      {"a trigger price with a fourth decimal", 5, true, "00700", 38000000, 100, 37000050, "触发价最多三位小数"},
  };
  std::size_t written = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto order = std::make_shared<JQHOrder>();
    order->setCode(c.code);
    order->setOrderType(static_cast<JQHOrderType>(c.type));
    order->setPrice(JQFiveZero(c.price));
    order->setQuantity(c.quantity);
    order->setTriggerPrice(JQFiveZero(static_cast<int64_t>(c.triggerPrice)));
    // The check is asked on its own first, then orderMake is called regardless of the answer,
    // which shows that orderMake applies the same refusals itself.
    EXPECT_EQ(manager_->orderRefusal(*order), c.refusal);
    manager_->orderMake(order);
    drain();
    // The log is never cleared between cases, so the expected size grows by one for each accepted
    // order and stays put for each refused one.
    if (!c.refusal) ++written;
    std::lock_guard lock(log_->mutex);
    EXPECT_EQ(log_->sent.size(), written);
  }
  // An order of the other class, JQUOrder, must be refused by this manager too; only that there is
  // a refusal is checked, not its text.
  EXPECT_TRUE(manager_->orderRefusal(JQUOrder()).has_value());

  // A session that is not logged in would take the request nowhere: the
  // order is refused as not sent, and nothing is written.
  for (int status : {JQHandlerConnectionStatusNotConnected, JQHandlerConnectionStatusConnected}) {
    handler_->setConnectionStatus(status);
    auto order = std::make_shared<JQHOrder>();
    order->setCode("00700");
    order->setPrice(JQFiveZero(38000000));
    order->setQuantity(100);
    EXPECT_EQ(manager_->orderRefusal(*order), std::optional<std::string>(kJQNotConnectedRefusal));
    manager_->orderMake(order);
    drain();
    std::lock_guard lock(log_->mutex);
    EXPECT_EQ(log_->sent.size(), written);
  }
}

TEST_F(HKTradeManagerTest, AuctionOrdersGoAtPriceZero) {
  auto order = std::make_shared<JQHOrder>();
  order->setCode("00700");
  order->setOrderType(JQHOrderType::Auction);
  order->setPrice(JQFiveZero(380000));
  order->setQuantity(100);
  manager_->orderMake(order);
  // The price is cleared on the caller's own order, and at once, before the queue has run. The
  // 3.80 set above therefore never reaches the request, whose price field is 0.
  EXPECT_EQ(order->price(), JQFiveZero(0));
  drain();
  std::lock_guard lock(log_->mutex);
  const Body expected = Body().u32(1).u64(0).u8(0).u8(1).str("00700").u64(100).u32(0).u8(1);
  EXPECT_EQ(log_->sent.at(0).body, expected.b);
}

// An action outside JQOrderSettingAction travels as its byte and comes back
// in the reply's notification as it went, without undefined behaviour
// (this suite also runs under UBSan).
TEST_F(HKTradeManagerTest, OrderSettingActionsTravelAsTheirByte) {
  std::vector<int64_t> announced;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderSettingResponse, nullptr, [&](const platform::Notification& n) {
        // A notification without the type would be recorded as -1, which equals none of the bytes
        // sent.
        announced.push_back(n.userInfo.getInt64(kJQKeyType).value_or(-1));
      });
  auto order = std::make_shared<JQHOrder>();
  order->setCode("00700");
  order->setOrderID("42");
  const std::vector<uint8_t> actions = {JQOrderSettingActionCancel, JQOrderSettingActionDisable,
                                        JQOrderSettingActionEnable, JQOrderSettingActionDelete, 9, 255};
  for (uint8_t action : actions) {
    SCOPED_TRACE(int(action));
    manager_->orderSetting(order, static_cast<JQOrderSettingAction>(action));
    // The reply built below carries no action, only zeros, so the action announced has to come
    // from this context. It is fetched anew in each round because it belongs to the request just
    // sent.
    const auto context = contextOfLastRequest();
    {
      // `body` refers into the log, so the lock is held while it is examined and released before
      // the reply is decoded.
      std::lock_guard lock(log_->mutex);
      const auto& body = log_->sent.back().body;
      ASSERT_EQ(body.size(), 22u);  // token, user ID, order ID, action, all-orders flag
      // The action sits at offset 20: 4 bytes of token, 8 of user ID and 8 of order ID come before
      // it.
      EXPECT_EQ(body[20], action);
      EXPECT_EQ(body[21], 0);
    }
    manager_->orderSettingDecode(*frame(2213, Body().u8(0).u64(0).u64(0).u16(0)), context);
    main_->runUntilIdle();
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), action);
  }
  EXPECT_EQ(announced.size(), actions.size());
}

TEST_F(HKTradeManagerTest, ARepeatedCursorAbandonsTheLoadAndKeepsTheOrders) {
  auto kept = std::make_shared<JQHOrder>();
  kept->setOrderID("1");
  account_->setOrders({kept});
  int changes = 0;
  // Registered after the list was set, so that first assignment is not counted and any count above
  // 0 comes from the load.
  auto token = account_->observe("orders", platform::ObservingOptions::None, [&](const auto&) { ++changes; });

  manager_->requestOrders();
  auto context = contextOfLastRequest();
  // The u32 ahead of the count is the next cursor. As it is 5 and not seen before, the manager
  // asks for another page, which makes the second 2201.
  manager_->ordersRequestDecode(*frame(2201, Body().u8(0).u64(0).u32(5).u32(1).order(7, 0, 10)), context);
  EXPECT_EQ(commands(), (std::vector<uint16_t>{2201, 2201}));
  context = contextOfLastRequest();
  // The server names page 5 again: the load stops there.
  manager_->ordersRequestDecode(*frame(2201, Body().u8(0).u64(0).u32(5).u32(1).order(8, 0, 11)), context);
  // No third request goes out, and orders 7 and 8, already received, are dropped with the load
  // instead of being shown as a partial list.
  EXPECT_EQ(commands().size(), 2u);
  main_->runUntilIdle();
  EXPECT_EQ(changes, 0);
  ASSERT_EQ(account_->orders().size(), 1u);
  // Compares pointers: the account must still hold the very same object, not an equal copy.
  EXPECT_EQ(account_->orders()[0], kept);
}

TEST_F(HKTradeManagerTest, PushesMergeAsTheListsRequire) {
  auto o1 = std::make_shared<JQHOrder>();
  o1->setOrderID("1");
  o1->setCreatedDate(100.0);
  auto o2 = std::make_shared<JQHOrder>();
  o2->setOrderID("2");
  o2->setCreatedDate(50.0);
  account_->setOrders({o1, o2});
  std::vector<std::string> announced;
  size_t ordersInListWhenAnnounced = 0;
  auto t1 = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderInfoUpdated, nullptr, [&](const platform::Notification& n) {
        // The IDs are collected in the order of the push, and a deleted order is announced like
        // the others, as "2" shows.
        announced.push_back(n.userInfo.getObject<JQHOrder>(kJQKeyOrder)->orderID());
        ordersInListWhenAnnounced = account_->orders().size();
      });
  // Order 2 deleted, order 3 new (newest), order 1 replaced.
  manager_->orderPushDecode(
      *frame(2202, Body().u64(0).u32(3).order(2, 3, 50).order(3, 0, 200).order(1, 1, 100, 2000)));
  main_->runUntilIdle();
  EXPECT_EQ(announced, (std::vector<std::string>{"2", "3", "1"}));
  EXPECT_EQ(ordersInListWhenAnnounced, 2u);  // announced before the merge
  ASSERT_EQ(account_->orders().size(), 2u);
  EXPECT_EQ(account_->orders()[0]->orderID(), "3");
  EXPECT_EQ(account_->orders()[1]->orderID(), "1");
  // A replaced order is a new object in the list; whoever still holds o1 keeps the old values.
  EXPECT_NE(account_->orders()[1], o1);
  EXPECT_EQ(account_->orders()[1]->price(), JQFiveZero(200000));

  auto t9 = std::make_shared<JQHOrder>();
  t9->setOrderID("9");
  t9->setTriggerOrder(true);
  account_->setTriggers({t9});
  // Trigger state 4 removes trigger 9, while 10 is unknown and gets added, both within one push.
  manager_->triggerOrderPushDecode(*frame(2232, Body().u64(0).u32(2).trigger(10, 0).trigger(9, 4)));
  main_->runUntilIdle();
  ASSERT_EQ(account_->triggers().size(), 1u);
  EXPECT_EQ(account_->triggers()[0]->orderID(), "10");

  manager_->tradesPushDecode(*frame(2102, Body().u64(0).u32(2).trade(5, 10).trade(6, 20)));
  // Trade 5 is sent a second time. It is matched by its trade ID and replaced, so the list stays
  // at two.
  manager_->tradesPushDecode(*frame(2102, Body().u64(0).u32(1).trade(5, 10)));
  main_->runUntilIdle();
  ASSERT_EQ(account_->trades().size(), 2u);
  EXPECT_EQ(account_->trades()[0]->tradeID(), "6");  // newest first
}

// Long runs of pushes against the plain merge (copy, replace the first equal
// or add, remove deleted orders, stable sort newest first): the lists must
// match item for item, the pushed object in each place. Few IDs and few
// dates make updates, deletions, moves to other dates, ties and repeats
// within one push common; a list set unsorted in the middle is merged too.
TEST_F(HKTradeManagerTest, PushMergesMatchThePlainMergeOverLongRuns) {
  // The reference model's view of a list item, reduced to what decides the merge and what
  // identifies the pushed object.
  struct Entry {
    std::string id;
    double date;
    int64_t price;  // tells the pushed objects apart
  };
  // The sort has to be stable: items of equal date keep the order in which the merge placed them,
  // and the comparison with the real lists checks that order as well.
  auto newestFirst = [](std::vector<Entry>& list) {
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
  };
  auto listed = [](const auto& models) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const auto& m : models) out.emplace_back(m->orderID(), m->price().count());
    return out;
  };
  auto expected = [](const std::vector<Entry>& list) {
    std::vector<std::pair<std::string, int64_t>> out;
    for (const auto& e : list) out.emplace_back(e.id, e.price);
    return out;
  };

  // The fixed seed repeats the same run each time, so a failure named by its push number can be
  // reproduced. Taking the raw output modulo n, as `pick` does, also gives equal numbers with
  // every standard library.
  std::mt19937 random(2024);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<Entry> orders, trades;
  uint32_t price = 1;
  for (int push = 0; push < 600; ++push) {
    // Only the orders are reloaded; the trades keep their history. The model holds the loaded
    // items in the same unsorted order, so ties after the next merge depend on it in the same way.
    if (push == 300) {
      // A load sets an unsorted list; the next pushes merge into it.
      std::vector<std::shared_ptr<JQOrder>> loaded;
      orders.clear();
      for (int k = 0; k < 12; ++k) {
        auto o = std::make_shared<JQHOrder>();
        o->setOrderID(std::to_string(100 + k));
        o->setCreatedDate(static_cast<double>(pick(6) * 100));
        o->setPrice(JQFiveZero::fromThousandths(JQThousandths(price)));
        orders.push_back({o->orderID(), *o->createdDate(), o->price().count()});
        ++price;
        loaded.push_back(o);
      }
      account_->setOrders(loaded);
    }
    Body orderPush, tradePush;
    const int count = 1 + pick(4);
    orderPush.u64(0).u32(static_cast<uint32_t>(count));
    tradePush.u64(0).u32(static_cast<uint32_t>(count));
    auto orderCopy = orders;
    auto tradeCopy = trades;
    for (int k = 0; k < count; ++k, ++price) {
      // IDs run from 1 to 40 at first and from 1 to 120 after the load, so that later pushes also
      // hit the loaded orders 100 to 111.
      const uint64_t id = static_cast<uint64_t>(1 + pick(push < 300 ? 40 : 120));
      // About one order in seven is a deletion, often of an ID the list does not hold. Trades know
      // no deletion, so the same record is still pushed as a trade.
      const uint8_t status = pick(7) == 0 ? 3 : 1;
      const uint64_t date = static_cast<uint64_t>(pick(6) * 100);
      orderPush.order(id, status, date, price);
      // The price rises with each record and so is unique. It is sent in thousandths and read back
      // in hundred-thousandths: 7 becomes 700.
      const Entry entry{std::to_string(id), static_cast<double>(date), static_cast<int64_t>(price) * 100};
      if (status == 3) {
        std::erase_if(orderCopy, [&](const Entry& e) { return e.id == entry.id; });
      } else if (auto it = std::find_if(orderCopy.begin(), orderCopy.end(), [&](const Entry& e) { return e.id == entry.id; });
                 it != orderCopy.end()) {
        *it = entry;
      } else {
        // A new order goes to the front and a new trade, below, to the back. With equal dates, the
        // later of two new orders therefore comes first, but the later of two new trades comes
        // second.
        orderCopy.insert(orderCopy.begin(), entry);
      }
      tradePush.trade(id, date, price);
      if (auto it = std::find_if(tradeCopy.begin(), tradeCopy.end(), [&](const Entry& e) { return e.id == entry.id; });
          it != tradeCopy.end()) {
        *it = entry;
      } else {
        tradeCopy.push_back(entry);
      }
    }
    // Sorting happens once per push, after all its records; until then a replaced item stays at
    // its old place, which settles ties.
    newestFirst(orderCopy);
    newestFirst(tradeCopy);
    orders = std::move(orderCopy);
    trades = std::move(tradeCopy);
    manager_->orderPushDecode(*frame(2202, orderPush));
    manager_->tradesPushDecode(*frame(2102, tradePush));
    main_->runUntilIdle();
    ASSERT_EQ(listed(account_->orders()), expected(orders)) << "after push " << push;
    std::vector<std::pair<std::string, int64_t>> tradeList;
    for (const auto& t : account_->trades()) tradeList.emplace_back(t->tradeID(), t->price().count());
    ASSERT_EQ(tradeList, expected(trades)) << "after push " << push;
  }
}

// A merge edits the list in place; observers still hear of each change once,
// and a push that changes nothing is not announced as a change.
TEST_F(HKTradeManagerTest, AnInPlaceMergeNotifiesTheListOncePerChangingPush) {
  int changes = 0;
  // The address of the counter serves as the observer's key, and the observer is removed at the
  // end because the account outlives this local variable.
  account_->addObserver(&changes, "orders", platform::ObservingOptions::None,
                        [&](const platform::ObservedChange&) { ++changes; });
  manager_->orderPushDecode(*frame(2202, Body().u64(0).u32(2).order(1, 1, 100).order(2, 1, 200)));
  main_->runUntilIdle();
  manager_->orderPushDecode(*frame(2202, Body().u64(0).u32(1).order(7, 3, 100)));  // deletes an unknown order
  main_->runUntilIdle();
  manager_->orderPushDecode(*frame(2202, Body().u64(0).u32(1).order(1, 3, 100)));
  main_->runUntilIdle();
  // The first push adds two orders and counts as one change, the second finds nothing to delete
  // and counts as none, the third deletes order 1.
  EXPECT_EQ(changes, 2);
  ASSERT_EQ(account_->orders().size(), 1u);
  EXPECT_EQ(account_->orders()[0]->orderID(), "2");
  account_->removeObserver(&changes, "orders");
}

// A push after the lists were replaced by a setter, or after a switch to
// another account, merges into the lists it finds there, even where they hold
// as many items as the lists the last push left.
TEST_F(HKTradeManagerTest, APushMergesIntoTheListsASetterOrAnAccountSwitchLeft) {
  struct Case {
    const char* name;
    bool otherAccount;
  };
  const auto order = tradetest::datedOrder<JQHOrder>;
  const auto trade = tradetest::datedTrade;
  for (const Case& c : {Case{"setter", false}, Case{"account switch", true}}) {
    SCOPED_TRACE(c.name);
    auto first = std::make_shared<JQHSubAccount>();
    manager_->setSubAccount(first);
    first->setOrders(std::vector<std::shared_ptr<JQOrder>>{order("2", 200), order("1", 100)});
    first->setTrades(std::vector<std::shared_ptr<JQTrade>>{trade("2", 200), trade("1", 100)});
    // This push makes the manager merge into the first lists, so that anything it remembers about
    // them is out of date when they are replaced below.
    manager_->orderPushDecode(*frame(2202, Body().u64(0).u32(1).order(1, 1, 100, 11)));
    manager_->tradesPushDecode(*frame(2102, Body().u64(0).u32(1).trade(1, 100, 11)));
    main_->runUntilIdle();
    ASSERT_EQ(first->orders().size(), 2u);

    // Two items again, of other IDs, newest first as the lists are kept.
    auto target = first;
    if (c.otherAccount) {
      target = std::make_shared<JQHSubAccount>();
      manager_->setSubAccount(target);
    }
    target->setOrders(std::vector<std::shared_ptr<JQOrder>>{order("3", 300), order("4", 50)});
    target->setTrades(std::vector<std::shared_ptr<JQTrade>>{trade("3", 300), trade("4", 50)});
    manager_->orderPushDecode(*frame(2202, Body().u64(0).u32(2).order(3, 1, 300, 33).order(1, 1, 100, 44)));
    manager_->tradesPushDecode(*frame(2102, Body().u64(0).u32(2).trade(3, 300, 33).trade(1, 100, 44)));
    main_->runUntilIdle();

    // Order 3 replaced, order 1 added; newest first.
    using Listed = std::vector<std::pair<std::string, int64_t>>;
    Listed orders, trades;
    for (const auto& o : target->orders()) orders.emplace_back(o->orderID(), o->price().count());
    for (const auto& t : target->trades()) trades.emplace_back(t->tradeID(), t->price().count());
    // The pushed prices 33 and 44 arrive as 3300 and 4400; item 4 was not in the push and keeps
    // its price of 0. By date the order is 300, 100, 50.
    const Listed expected{{"3", 3300}, {"1", 4400}, {"4", 0}};
    EXPECT_EQ(orders, expected);
    EXPECT_EQ(trades, expected);
  }
  manager_->setSubAccount(account_);
}

TEST_F(HKTradeManagerTest, TheAccountBlockReadsLittleEndianFactorsAndACutReplyChangesNothing) {
  // Cash 100.000 + 10.000 sold - 30.000 bought; a cash account has no margin amount.
  manager_->accountInfoPushDecode(*frame(2022, Body().accountBlock(0, 2, 100000, 30000, 10000).u32(1).position("00700", 100)));
  main_->runUntilIdle();
  // 100000 + 10000 - 30000 gives 80000 thousandths, which is 8000000 hundred-thousandths.
  EXPECT_EQ(account_->cash(), 8000000);
  EXPECT_DOUBLE_EQ(account_->cashFactor(), 1.0);
  EXPECT_DOUBLE_EQ(account_->positionFactor(), 0.5);
  EXPECT_EQ(account_->loanOrMta(), 50000000);
  EXPECT_EQ(account_->mta(), 0);
  EXPECT_FALSE(account_->cleared());
  ASSERT_EQ(account_->positions().size(), 1u);
  auto position = std::dynamic_pointer_cast<JQHPosition>(account_->positions()[0]);
  ASSERT_TRUE(position);
  EXPECT_DOUBLE_EQ(position->marginRatio(), 0.5);
  EXPECT_TRUE(position->stock());  // set in the main-queue block

  // A push with no positions keeps them; a reply cut inside them changes nothing.
  manager_->accountInfoPushDecode(*frame(2022, Body().accountBlock(1, 1, 100000, 0, 0).u32(0)));
  main_->runUntilIdle();
  EXPECT_EQ(account_->positions().size(), 1u);
  // With account type 1 the margin amount is the block's 500000 thousandths; the type 0 block
  // above left it at 0.
  EXPECT_EQ(account_->mta(), 50000000);
  // The count promises two positions, but only one follows and its ratio loses four bytes. Cash
  // must stay at 10000000 instead of becoming 99900, so nothing may be stored until the whole
  // reply has been read.
  Body cut = Body().u8(0).accountBlock(1, 1, 999, 0, 0).u32(2).position("00700", 100);
  cut.b.resize(cut.b.size() - 4);
  manager_->accountInfoRequestDecode(*frame(2021, cut));
  main_->runUntilIdle();
  EXPECT_EQ(account_->cash(), 10000000);
  EXPECT_EQ(account_->positions().size(), 1u);
  // A reply with no positions empties them.
  manager_->accountInfoRequestDecode(*frame(2021, Body().u8(0).accountBlock(0, 1, 100000, 0, 0).u32(0)));
  main_->runUntilIdle();
  EXPECT_TRUE(account_->positions().empty());
}

TEST_F(HKTradeManagerTest, HistoryBoundsAreWholeHongKongDays) {
  const auto& hk = JQCalendar::defaultHongKongCalendar();
  const int64_t noon = hk.dateFromComponents({2026, 5, 4, 12, 30, 0});
  // Both times lie on 4 May, 12:30 and 13:30 in Hong Kong, and widen to that day's first and last
  // second. The upper bound is 23:59:59 itself, not the next midnight.
  const auto [from, to] = JQHTradeMananger::historyBounds(static_cast<double>(noon), static_cast<double>(noon + 3600));
  EXPECT_EQ(from, hk.dateFromComponents({2026, 5, 4, 0, 0, 0}));
  EXPECT_EQ(to, hk.dateFromComponents({2026, 5, 4, 23, 59, 59}));
  // A deadline at 08:00 likewise moves to the last second of its own day.
  EXPECT_EQ(JQHTradeMananger::expiryForDeadline(static_cast<double>(hk.dateFromComponents({2026, 5, 4, 8, 0, 0}))),
            hk.dateFromComponents({2026, 5, 4, 23, 59, 59}));
}

}  // namespace
