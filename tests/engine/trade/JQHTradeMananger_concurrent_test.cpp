// The Hong Kong trade manager against the development broker over loopback:
// the trade service logs in, the broker's paper account answers and pushes,
// decoding runs on the trade queue and every change lands on the pumped
// main queue.

#include "tests/support/HongKongTradeParts.h"
#include "tests/support/SessionFixture.h"

#include "devbroker/HKTradeService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/trade/JQTradeNotifications.h"

#include <chrono>
#include <map>

namespace {

using sessiontest::SessionFixture;

// The user the login leads to. The request checks read it back as the eight bytes that follow the
// four-byte token.
constexpr uint64_t kUser = 880001;
// 380.000 a share, so 100 shares cost 38,000,000 thousandths, the amount the cash check below
// takes off. Buys at this price fill at once, while the buys at 300000 stay waiting.
constexpr uint32_t kTencentPrice = 380000;  // thousandths

// Every notification of the trade managers, in arrival order (main queue).
struct Recorder {
  struct Entry {
    std::string name;
    // Kept for identity checks against the account's address and not dereferenced, so it may
    // outlive the sender.
    const void* object;
    platform::Dictionary info;
  };
  // Grows for the whole test and is not cleared between steps. A push_back may move the entries,
  // so a pointer from last() must be used up before the main queue is pumped again.
  std::vector<Entry> entries;
  // Declared after the entries, so the tokens are destroyed before the vector the callbacks append
  // to.
  std::vector<platform::ObserverToken> tokens;

  Recorder() {
    for (const char* name :
         {kJQNotifyAccountInfoResponsed, kJQNotifyOrderTodayResponsed, kJQNotifyOrderInfoUpdated,
          kJQNotifyTradeTodayResponsed, kJQNotifyTriggersResponsed, kJQNotifyTriggerInfoUpdated,
          kJQNotifyOrderMakeResponse, kJQNotifyOrderEditResponse, kJQNotifyOrderSettingResponse,
          kJQNotifyDateHistoryResponsed, kJQNotifyOrderHistoryResponsed, kJQNotifyTradeHistoryResponsed}) {
      // The callback captures this, so a Recorder must stay at one address; the fixture holds it
      // through a unique_ptr for that. The sender goes into the entry, where tests can compare it
      // with the account.
      tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this](const platform::Notification& n) { entries.push_back({n.name, n.object, n.userInfo}); }));
    }
  }
  // Counts from the start of the test. A wait for a new answer therefore compares with a count
  // taken earlier, or with the exact total expected so far.
  size_t count(const std::string& name) const {
    return static_cast<size_t>(std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; }));
  }
  // Searches from the newest entry backwards and gives null when no notification of that name has
  // arrived, so callers wait for a count first or check the result.
  const Entry* last(const std::string& name) const {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
};

// Gives each test a session with a two-stock market and a recorder. A test that needs scripted
// behaviour from the start, such as a fill limit, can set it on hk_ before calling logIn().
class HKTradeTest : public SessionFixture {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return sessiontest::hongKongTradeParts(); }

  // The base class comes first because the market is opened on its session. The recorder is
  // attached before any login, so the notifications that logIn() waits for cannot slip past it.
  void SetUp() override {
    SessionFixture::SetUp();
    const std::vector<devbroker::MarketInstrument> universe = {{1000000700, "00700", 1, 1, 1, kTencentPrice},
                                                         {1000000005, "00005", 1, 1, 1, 60000}};
    openMarket(universe, kHongKongTrading);
    recorder_ = std::make_unique<Recorder>();
  }

  // Undoes SetUp in reverse: the recorder goes while the session it listened to is still up.
  void TearDown() override {
    recorder_.reset();
    SessionFixture::TearDown();
  }

  // The cast gives null if the service holds another kind of manager. Tests dereference the result
  // directly, so the engine parts above must provide this type.
  std::shared_ptr<JQHTradeMananger> manager() {
    return std::dynamic_pointer_cast<JQHTradeMananger>(service().hkTradeMananger());
  }
  // Looked up from the current user on each call, so no test works on an account object kept from
  // before the login.
  std::shared_ptr<JQHSubAccount> account() { return JQAppData::shareInstance()->user()->hkAccount(); }

  // Logs in and waits for the account and the three lists.
  void logIn() {
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    // The four answers are counted separately because each has its own notification; the wait does
    // not depend on which comes last.
    ASSERT_TRUE(waitFor([&] {
      return recorder_->count(kJQNotifyAccountInfoResponsed) >= 1 && recorder_->count(kJQNotifyOrderTodayResponsed) >= 1 &&
             recorder_->count(kJQNotifyTradeTodayResponsed) >= 1 && recorder_->count(kJQNotifyTriggersResponsed) >= 1;
    }));
  }

  // Side 1 is a buy. The price is given in thousandths, as the broker counts, and converted to the
  // model's five decimals: 380000 becomes 38,000,000.
  std::shared_ptr<JQHOrder> newOrder(const std::string& code, int side, uint32_t priceThousandths, int64_t quantity) {
    auto order = std::make_shared<JQHOrder>();
    order->setStock(JQAppData::shareInstance()->stockByCode(code));
    // Without a known stock the order has nothing to take its code from, so the code is set
    // directly.
    if (!order->stock()) order->setCode(code);
    order->setOrderType(JQHOrderType::Normal);
    order->setSide(side);
    order->setPrice(JQFiveZero::fromThousandths(JQThousandths(priceThousandths)));
    order->setQuantity(quantity);
    return order;
  }

  // Returns the object now in the list, or null. A push replaces the listed order with another
  // object, so the waits call this again on each try instead of holding on to one result.
  std::shared_ptr<JQHOrder> orderWithID(const std::string& id) {
    for (const auto& o : account()->orders())
      if (o->orderID() == id) return std::dynamic_pointer_cast<JQHOrder>(o);
    return nullptr;
  }

  // Places `order` and waits for the answer; returns the placed order's ID.
  std::string place(const std::shared_ptr<JQHOrder>& order) {
    // Taken before sending, so an answer to an earlier order cannot end the wait.
    const size_t before = recorder_->count(kJQNotifyOrderMakeResponse);
    manager()->orderMake(order);
    // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile in a
    // function that returns a string.
    EXPECT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyOrderMakeResponse) > before; }));
    const auto* e = recorder_->last(kJQNotifyOrderMakeResponse);
    // A refused placement carries no order, so the caller then gets an empty ID.
    auto placed = e ? e->info.getObject<JQHOrder>(kJQKeyOrder) : nullptr;
    return placed ? placed->orderID() : std::string();
  }

  // Keeps the order in which the broker lists its requests, so back() is the latest of that
  // command and an index counts from the login. The entries are copies and stay valid while the
  // broker goes on receiving.
  std::vector<devbroker::TradeRequest> hkRequests(uint16_t command) const {
    std::vector<devbroker::TradeRequest> out;
    for (auto& r : hk_->requests())
      if (r.command == command) out.push_back(r);
    return out;
  }

  std::unique_ptr<Recorder> recorder_;
};

// Reads n bytes, at most 8, with the highest byte first: 00 04 A7 68 gives 305000. at() throws on
// a body that is too short, so a truncated request fails the test instead of reading past the end.
uint64_t be(const std::vector<uint8_t>& b, size_t at, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b.at(at + static_cast<size_t>(i));
  return v;
}

TEST_F(HKTradeTest, StartsWithTheAccountThenSwitchUserThenThePagedLists) {
  logIn();
  std::vector<uint16_t> commands;
  for (const auto& r : hk_->requests()) commands.push_back(r.command);
  // Must stop the test when it fails, since the next check takes an iterator five places in.
  ASSERT_GE(commands.size(), 5u);
  EXPECT_EQ(std::vector<uint16_t>(commands.begin(), commands.begin() + 5),
            (std::vector<uint16_t>{2021, 2011, 2201, 2101, 2231}));
  // Token then the user ID, and page 0 for the lists.
  const auto orders = hkRequests(2201);
  // One request is enough here: the new account's orders fit in the first page.
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(be(orders[0].body, 4, 8), kUser);
  EXPECT_EQ(be(orders[0].body, 12, 4), 0u);

  // The figures of the paper account: cash 1,000,000.000 and the two
  // factors that travel as little-endian doubles.
  EXPECT_EQ(account()->cash(), 1'000'000'000LL * 100);
  EXPECT_DOUBLE_EQ(account()->cashFactor(), 1.0);
  EXPECT_DOUBLE_EQ(account()->positionFactor(), 0.5);
  EXPECT_TRUE(account()->cleared());
  EXPECT_EQ(recorder_->last(kJQNotifyAccountInfoResponsed)->object, account().get());
}

TEST_F(HKTradeTest, ABuyAtTheMarketFillsAndTheOrderIsModifiedCancelledAndFoundInHistory) {
  logIn();
  // Buy 100 at the current price: filled at once.
  const std::string first = place(newOrder("00700", 1, kTencentPrice, 100));
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(recorder_->last(kJQNotifyOrderMakeResponse)->info.getInteger<int>(kJQResponseResultCode), 0);
  // The answer to the placement does not mean that the execution and the position have arrived.
  // They are changes of their own, so each is waited for before it is read.
  ASSERT_TRUE(waitFor([&] { return !account()->trades().empty() && !account()->positions().empty(); }));
  ASSERT_TRUE(waitFor([&] {
    auto o = orderWithID(first);
    return o && o->status() == 1 && o->successQuantity() == 100;
  }));
  EXPECT_EQ(orderWithID(first)->statusText(), "全部成交");
  EXPECT_EQ(account()->trades()[0]->orderID(), first);
  EXPECT_EQ(account()->trades()[0]->quantity(), 100);
  // The execution's price in the models' five decimals: the market's price
  // (thousandths) times 100; its value is what the cash gave.
  EXPECT_EQ(account()->trades()[0]->price(), JQFiveZero::fromThousandths(JQThousandths(kTencentPrice)));
  auto position = std::dynamic_pointer_cast<JQHPosition>(account()->positions()[0]);
  ASSERT_TRUE(position);
  EXPECT_EQ(position->code(), "00700");
  EXPECT_EQ(position->quantity(), 100);
  EXPECT_DOUBLE_EQ(position->marginRatio(), 0.5);
  EXPECT_TRUE(position->stock());  // linked on the main queue
  // 100 shares at 380000 cost 38,000,000 thousandths, which leaves 962,000,000, or 96,200,000,000
  // in five decimals.
  ASSERT_TRUE(waitFor([&] { return account()->cash() == (1'000'000'000LL - 38'000'000LL) * 100; }));
  // The ordered stock leads the recently ordered list.
  auto history = JQAppData::shareInstance()->user()->hkHistoryStocks();
  ASSERT_TRUE(history && !history->empty());
  EXPECT_EQ(history->front()->code(), "00700");

  // A second buy below the market waits; modify it, then cancel it.
  const std::string second = place(newOrder("00700", 1, 300000, 200));
  ASSERT_TRUE(waitFor([&] { return orderWithID(second) != nullptr; }));
  // A copy, so that editing the ticket leaves the listed order alone. It keeps the order ID, and
  // that makes orderMake() send a modification instead of a new placement.
  auto ticket = std::dynamic_pointer_cast<JQHOrder>(orderWithID(second)->copy());
  ticket->setPrice(JQFiveZero::fromThousandths(JQThousandths(310000u)));
  ticket->setQuantity(300);
  manager()->orderMake(ticket);
  ASSERT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyOrderEditResponse) == 1; }));
  const auto* edit = recorder_->last(kJQNotifyOrderEditResponse);
  EXPECT_EQ(edit->info.getInteger<int>(kJQResponseResultCode), 0);
  // The answer hands back the very ticket that was passed in, not the order from the list.
  EXPECT_EQ(edit->info.getObject<JQHOrder>(kJQKeyOrder), ticket);
  EXPECT_FALSE(edit->info.contains(kJQResponseErrorMessage));
  // The list gets the new quantity separately from the answer, so it needs its own wait.
  ASSERT_TRUE(waitFor([&] { auto o = orderWithID(second); return o && o->quantity() == 300; }));
  EXPECT_EQ(orderWithID(second)->price(), JQFiveZero::fromThousandths(JQThousandths(310000u)));
  // The two are the placements of the first and the second order.
  EXPECT_EQ(hkRequests(2211).size(), 2u);  // the modification never places

  manager()->orderSetting(orderWithID(second), JQOrderSettingActionCancel);
  ASSERT_TRUE(waitFor([&] { auto o = orderWithID(second); return o && o->status() == 2; }));
  const auto* setting = recorder_->last(kJQNotifyOrderSettingResponse);
  ASSERT_TRUE(setting);
  EXPECT_EQ(setting->info.getInteger<int>(kJQKeyType), 0);
  EXPECT_EQ(setting->info.getInteger<int>(kJQResponseResultCode), 0);
  // Cancel body: order ID, action 0, all-flag 0.
  const auto cancel = hkRequests(2213).back().body;
  // The ID is a decimal string in the model and an eight-byte number in the body. It starts at 12,
  // after the token (4 bytes) and the user ID (8).
  EXPECT_EQ(std::to_string(be(cancel, 12, 8)), second);
  EXPECT_EQ(cancel.at(20), 0);
  EXPECT_EQ(cancel.at(21), 0);

  // Both orders in today's list after a fresh load, and in history.
  manager()->requestOrders();
  // Reading the count after the request is still early enough: notifications land on the main
  // queue, which this test pumps in the wait below.
  const size_t loads = recorder_->count(kJQNotifyOrderTodayResponsed);
  ASSERT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyOrderTodayResponsed) > loads; }));
  ASSERT_TRUE(orderWithID(first) && orderWithID(second));

  // Whole seconds, taken after both orders were placed, so the day that ends here takes them in.
  const double now = static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
  // Type 0 asks for orders and type 1 for executions. The last argument comes back with the result
  // as its context; an empty value leaves that key out.
  manager()->historyType(0, now - 86400, now, 0, platform::Value("orders-screen"));
  manager()->historyType(1, now - 86400, now, 0, platform::Value());
  ASSERT_TRUE(waitFor([&] {
    return recorder_->count(kJQNotifyOrderHistoryResponsed) == 1 && recorder_->count(kJQNotifyTradeHistoryResponsed) == 1;
  }));
  const auto* orders = recorder_->last(kJQNotifyOrderHistoryResponsed);
  EXPECT_EQ(orders->info.getInteger<int32_t>(kJQKeyPageFlag), -1);
  EXPECT_EQ(*orders->info.getString(kJQKeyContext), "orders-screen");
  std::vector<std::string> ids;
  for (const auto& v : *orders->info.getList(kJQKeyRecords)) ids.push_back(v.asObject<JQHOrder>()->orderID());
  EXPECT_EQ(ids, (std::vector<std::string>{first, second}));
  const auto* trades = recorder_->last(kJQNotifyTradeHistoryResponsed);
  EXPECT_FALSE(trades->info.contains(kJQKeyContext));
  // Only the first order was filled. The second was cancelled while waiting and left no execution.
  ASSERT_EQ(trades->info.getList(kJQKeyRecords)->size(), 1u);
  EXPECT_EQ(trades->info.getList(kJQKeyRecords)->front().asObject<JQTrade>()->orderID(), first);

  // The day of both is a day with history.
  const auto& hk = JQCalendar::defaultHongKongCalendar();
  // The year is the one in Hong Kong, not in UTC: at 17:00 UTC on 31 December it is already 01:00
  // on 1 January there.
  manager()->requestHistoryDatesInYear(static_cast<uint16_t>(hk.components(static_cast<int64_t>(now)).year),
                                       platform::Value());
  ASSERT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyDateHistoryResponsed) == 1; }));
  const auto* dates = recorder_->last(kJQNotifyDateHistoryResponsed);
  EXPECT_FALSE(dates->info.contains(kJQKeyContext));
  ASSERT_TRUE(dates->info.getList(kJQKeyTimes));
  EXPECT_FALSE(dates->info.getList(kJQKeyTimes)->empty());
}

TEST_F(HKTradeTest, ALargeOrderFillsInPartsAndThePushesMergeIntoTheLists) {
  // Set before the order is placed, so that 300 shares fill as 100 at placement and 100 in each of
  // the two matchNow() calls.
  hk_->setMaxFillPerMatch(100);
  logIn();
  const std::string id = place(newOrder("00700", 1, kTencentPrice, 300));
  ASSERT_TRUE(waitFor([&] { auto o = orderWithID(id); return o && o->successQuantity() == 100; }));
  EXPECT_EQ(orderWithID(id)->statusText(), "部分成交");
  hk_->matchNow();
  hk_->matchNow();
  ASSERT_TRUE(waitFor([&] { auto o = orderWithID(id); return o && o->successQuantity() == 300; }));
  // One execution for each part, while the order and the position stay single entries whose
  // quantities grow.
  ASSERT_TRUE(waitFor([&] { return account()->trades().size() == 3; }));
  EXPECT_EQ(account()->orders().size(), 1u);  // one order, replaced by each push
  ASSERT_TRUE(waitFor([&] { return !account()->positions().empty() && account()->positions()[0]->quantity() == 300; }));
  EXPECT_EQ(account()->positions().size(), 1u);
  // Every pushed order was announced before its merge.
  EXPECT_GE(recorder_->count(kJQNotifyOrderInfoUpdated), 3u);
}

TEST_F(HKTradeTest, ATwoPageLoadSetsTheOrdersOnceAndACutPageChangesNothing) {
  logIn();
  // Both prices lie below the market (380000 and 60000), so the orders wait and no fill changes
  // the list during the reloads.
  const std::string a = place(newOrder("00700", 1, 300000, 100));
  const std::string b = place(newOrder("00005", 1, 50000, 100));
  ASSERT_TRUE(waitFor([&] { return account()->orders().size() == 2; }));

  // With one order to a page, the two orders need pages 0 and 1.
  hk_->setPageSize(1);
  int changes = 0;
  // Attached once both orders are listed, so it counts only what the reloads do. The token is held
  // to the end of the test.
  auto token = account()->observe("orders", platform::ObservingOptions::None,
                                  [&](const platform::ObservedChange&) { ++changes; });
  const size_t before = hkRequests(2201).size();
  const size_t loads = recorder_->count(kJQNotifyOrderTodayResponsed);
  // A page cut inside its records abandons that load; the next one completes.
  hk_->scriptCut(2201, 30);
  manager()->requestOrders();
  // The first load ends at its cut page 0 and the second fetches pages 0 and 1. That makes three
  // requests but one notification and one change of the list.
  manager()->requestOrders();
  ASSERT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyOrderTodayResponsed) == loads + 1; }));
  // Lets work that is still queued run, so that a surplus notification or change would show in the
  // exact counts below.
  main_->runUntilIdle();
  ASSERT_EQ(hkRequests(2201).size(), before + 3);
  EXPECT_EQ(changes, 1);
  const auto pages = hkRequests(2201);
  EXPECT_EQ(be(pages[before].body, 12, 4), 0u);
  EXPECT_EQ(be(pages[before + 1].body, 12, 4), 0u);
  EXPECT_EQ(be(pages[before + 2].body, 12, 4), 1u);
  ASSERT_EQ(account()->orders().size(), 2u);
  EXPECT_EQ(account()->orders()[0]->orderID(), a);  // in the order received
  EXPECT_EQ(account()->orders()[1]->orderID(), b);
}

TEST_F(HKTradeTest, OrderActionsReportFailuresWithTheirUserDataAndError102StaysSilent) {
  logIn();
  // Refusals are used up in the order they are scripted: the first placement gets error 102, the
  // second error 5. Only the second is announced, with its text.
  hk_->scriptRefusal(2211, 1, 102);
  hk_->scriptRefusal(2211, 1, 5);
  manager()->orderMake(newOrder("00700", 1, kTencentPrice, 100));
  manager()->orderMake(newOrder("00700", 1, kTencentPrice, 100));
  ASSERT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyOrderMakeResponse) == 1; }));
  // The single notification could be counted without knowing what became of the other order. Both
  // requests must have reached the broker, and the queue must be idle, before the count of one
  // proves the silence.
  ASSERT_TRUE(waitFor([&] { return hkRequests(2211).size() == 2; }));
  main_->runUntilIdle();
  EXPECT_EQ(recorder_->count(kJQNotifyOrderMakeResponse), 1u);
  const auto* refused = recorder_->last(kJQNotifyOrderMakeResponse);
  EXPECT_EQ(refused->info.getInteger<int>(kJQResponseResultCode), 1);
  EXPECT_EQ(*refused->info.getString(kJQResponseErrorMessage), "资金不足");
  EXPECT_FALSE(refused->info.contains(kJQKeyOrder));
  EXPECT_EQ(refused->object, account().get());

  // A waiting order to act on.
  const std::string id = place(newOrder("00700", 1, 300000, 100));
  ASSERT_TRUE(waitFor([&] { return orderWithID(id) != nullptr; }));

  // A modification refused without an error code still goes back to the
  // old price and quantity.
  auto ticket = std::dynamic_pointer_cast<JQHOrder>(orderWithID(id)->copy());
  ticket->setPrice(JQFiveZero::fromThousandths(JQThousandths(320000u)));
  ticket->setQuantity(400);
  // An old text that the refusal must clear. Error code 0 has no text of its own, so the ticket
  // ends with an empty error.
  ticket->setLastError("stale");
  hk_->scriptRefusal(2212, 1, 0);
  manager()->orderMake(ticket);
  ASSERT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyOrderEditResponse) == 1; }));
  const auto* edit = recorder_->last(kJQNotifyOrderEditResponse);
  EXPECT_EQ(edit->info.getInteger<int>(kJQResponseResultCode), 1);
  EXPECT_EQ(edit->info.getObject<JQHOrder>(kJQKeyOrder), ticket);
  EXPECT_FALSE(edit->info.contains(kJQResponseErrorMessage));
  // The ticket asked for 320000 and 400 shares and is back at the 300000 and 100 the order was
  // placed with.
  EXPECT_EQ(ticket->price(), JQFiveZero::fromThousandths(JQThousandths(300000u)));
  EXPECT_EQ(ticket->quantity(), 100);
  EXPECT_EQ(ticket->lastError(), "");

  // Refused with a code: the text is kept and reported.
  ticket->setPrice(JQFiveZero::fromThousandths(JQThousandths(320000u)));
  hk_->scriptRefusal(2212, 1, 44);
  manager()->orderMake(ticket);
  ASSERT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyOrderEditResponse) == 2; }));
  EXPECT_EQ(*recorder_->last(kJQNotifyOrderEditResponse)->info.getString(kJQResponseErrorMessage), "订单不存在");
  EXPECT_EQ(ticket->lastError(), "订单不存在");
  EXPECT_EQ(ticket->price(), JQFiveZero::fromThousandths(JQThousandths(300000u)));

  // A refused setting carries the action, the order and the text.
  auto order = orderWithID(id);
  hk_->scriptRefusal(2213, 1, 44);
  manager()->orderSetting(order, JQOrderSettingActionDisable);
  ASSERT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyOrderSettingResponse) == 1; }));
  const auto* setting = recorder_->last(kJQNotifyOrderSettingResponse);
  EXPECT_EQ(setting->info.getInteger<int>(kJQKeyType), 1);
  EXPECT_EQ(setting->info.getInteger<int>(kJQResponseResultCode), 1);
  EXPECT_EQ(setting->info.getObject<JQHOrder>(kJQKeyOrder), order);
  EXPECT_EQ(*setting->info.getString(kJQResponseErrorMessage), "订单不存在");
  // The text is stored on the order object that was passed in, which is the one the list held.
  EXPECT_EQ(order->lastError(), "订单不存在");

  // A setting for all orders carries no order and no text.
  hk_->scriptRefusal(2213, 1, 44);
  // A null order stands for all orders: the body then has order ID 0 and the all-flag, the byte
  // after the action, set to 1.
  manager()->orderSetting(nullptr, JQOrderSettingActionCancel);
  ASSERT_TRUE(waitFor([&] { return recorder_->count(kJQNotifyOrderSettingResponse) == 2; }));
  const auto* all = recorder_->last(kJQNotifyOrderSettingResponse);
  EXPECT_FALSE(all->info.contains(kJQKeyOrder));
  EXPECT_FALSE(all->info.contains(kJQResponseErrorMessage));
  const auto body = hkRequests(2213).back().body;
  EXPECT_EQ(be(body, 12, 8), 0u);
  EXPECT_EQ(body.at(21), 1);
}

TEST_F(HKTradeTest, AConditionalOrderDeadlineBefore8AmEndsTheDayBefore) {
  logIn();
  const auto& hk = JQCalendar::defaultHongKongCalendar();
  // 07:59:59 is one second before the limit, so 10 March moves back to 23:59:59 on 9 March.
  const int64_t deadline = hk.dateFromComponents({2027, 3, 10, 7, 59, 59});
  auto order = newOrder("00700", 1, 300000, 100);
  order->setTriggerOrder(true);
  order->setTriggerType(1);
  order->setTriggerPrice(JQFiveZero::fromThousandths(JQThousandths(305000u)));
  order->setTriggerExpired(static_cast<double>(deadline));
  const std::string id = place(order);
  ASSERT_FALSE(id.empty());
  const int64_t expected = hk.dateFromComponents({2027, 3, 9, 23, 59, 59});
  // The deadline is moved on the caller's own order, not just in the bytes sent, so the order
  // shows what the broker was told.
  EXPECT_EQ(order->triggerExpired(), std::optional<double>(static_cast<double>(expected)));
  // A conditional order has its own command, 2241, not the 2211 of a plain one. Its fields start
  // at 12, after the token and the user ID.
  const auto body = hkRequests(2241).at(0).body;
  EXPECT_EQ(body.at(12), 0);     // sell flag
  EXPECT_EQ(body.at(13), 0);     // a conditional order is sent as type 0
  EXPECT_EQ(body.at(14), 1);     // trigger type
  // The trigger price travels in thousandths, although the model holds it in five decimals.
  EXPECT_EQ(be(body, 15, 4), 305000u);
  // The adjusted deadline, in seconds, fills the eight bytes after the four of the price.
  EXPECT_EQ(be(body, 19, 8), static_cast<uint64_t>(expected));
  // The reply carries the conditional-order record; the push lists it.
  const auto placed = recorder_->last(kJQNotifyOrderMakeResponse)->info.getObject<JQHOrder>(kJQKeyOrder);
  ASSERT_TRUE(placed);
  EXPECT_TRUE(placed->triggerOrder());
  ASSERT_TRUE(waitFor([&] { return account()->triggers().size() == 1; }));
  EXPECT_EQ(account()->triggers()[0]->orderID(), id);
  // Deleting it removes it from the list.
  manager()->orderSetting(account()->triggers()[0], JQOrderSettingActionDelete);
  ASSERT_TRUE(waitFor([&] { return account()->triggers().empty(); }));
  // Deleting a conditional order goes out as 2243, while the settings of plain orders use 2213.
  EXPECT_EQ(hkRequests(2243).size(), 1u);
}

TEST_F(HKTradeTest, ANewlyHeldStockJoinsTheWatchListAndAWatchedOneStays) {
  logIn();
  auto user = JQAppData::shareInstance()->user();
  auto hsbc = JQAppData::shareInstance()->stockByCode("00005");
  ASSERT_TRUE(hsbc);
  // Only 00005 is watched at first, so the two buys cover both cases: a stock already in the list
  // and one that has to join it.
  user->setWatchStocks({hsbc});
  place(newOrder("00005", 1, 60000, 100));
  place(newOrder("00700", 1, kTencentPrice, 100));
  ASSERT_TRUE(waitFor([&] { return account()->positions().size() == 2; }));
  // Only a push joins a stock: a second full reply (after a new login) would
  // have listed them first.
  ASSERT_EQ(hkRequests(2021).size(), 1u) << "the account was asked for again";
  std::vector<std::string> watched;
  for (const auto& s : user->watchStocks()) watched.push_back(s->code());
  // Sorted because the place at which a stock joins is not checked here. The comparison is still
  // exact, so a second 00005 would make it fail.
  std::sort(watched.begin(), watched.end());
  EXPECT_EQ(watched, (std::vector<std::string>{"00005", "00700"}));
  // The flag is read from the stock object fetched before the buy, so the position must have
  // marked that shared object and not a copy.
  EXPECT_TRUE(hsbc->hasPosition());
}

}  // namespace
