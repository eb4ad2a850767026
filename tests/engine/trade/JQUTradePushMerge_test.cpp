// The US trade manager's order and execution pushes without a server: the
// pushes are fed to the decoders as frames encoded by the server side, and
// the lists are checked against the plain merge written out here.

#include "devbroker/ServerFrameCodec.h"
#include "devbroker/SessionKeys.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQUserData.h"
#include "engine/trade/JQUTradeMananger.h"
#include "engine/wire/clt_key_store.h"
#include "platform/MainQueue.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/trade/DatedItems.h"
#include "tests/support/CaseData.h"

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// A US push: u32 length and the JSON text, in a frame as the server sends it.
std::unique_ptr<jw_packer> usPushFrame(uint16_t command, const nlohmann::json& body) {
  const std::string text = body.dump();
  std::vector<uint8_t> bytes;
  for (int i = 3; i >= 0; --i) bytes.push_back(static_cast<uint8_t>(text.size() >> (8 * i)));
  bytes.insert(bytes.end(), text.begin(), text.end());
  devbroker::SessionKeys keys;
  keys.setTradeSessionKey(read_key_slot(clt_key_slot::trade_session));
  const auto wire = devbroker::ServerFrameCodec::encode(command, 1, bytes, keys);
  auto in = std::make_unique<jw_packer>();
  in->init_buffers(0, 1u << 20);
  if (in->decode_frame(wire.data(), wire.size()).status != jw_frame_status::complete) return nullptr;
  return in;
}

class USPushMergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = platform::PumpedMainQueue::create();
    previous_ = platform::setMainQueue(main_);
    parts_.emplace();
    parts_->sharedData()->setUser(std::make_shared<JQUserData>());
    manager_ = JQUTradeMananger::create(parts_->sharedData(), [] { return std::shared_ptr<JQBaseHandler>(); });
    account_ = manager_->usAccount();
    ASSERT_TRUE(account_);
  }
  void TearDown() override {
    main_->runUntilIdle();
    parts_->sharedData()->setUser(nullptr);
    platform::setMainQueue(previous_);
  }

  // One order push and one execution push of these lists, decoded and
  // merged; false when a frame could not be built.
  bool pushLists(const nlohmann::json& orderList, const nlohmann::json& tradeList) {
    auto orders = usPushFrame(2534, nlohmann::json{{"List", orderList}});
    auto trades = usPushFrame(2532, nlohmann::json{{"List", tradeList}});
    if (!orders || !trades) return false;
    manager_->ordersPushDecode(*orders);
    manager_->tradesPushDecode(*trades);
    main_->runUntilIdle();
    return true;
  }

  std::shared_ptr<platform::PumpedMainQueue> main_;
  std::shared_ptr<platform::MainQueue> previous_;
  std::optional<testengine::DataParts> parts_;
  std::shared_ptr<JQUTradeMananger> manager_;
  std::shared_ptr<JQSubAccount> account_;
};

// Long runs of pushes against the plain merge (copy, remove the first equal
// and append, stable sort: orders newest first, executions oldest first):
// the lists must match item for item, the pushed object in each place. Few
// IDs and few dates make replacements, moves to other dates, ties and
// repeats within one push common; lists set unsorted, and with an ID twice,
// are merged too.
TEST_F(USPushMergeTest, PushMergesMatchThePlainMergeOverLongRuns) {
  struct Entry {
    std::string id;
    double date;
    int64_t price;  // tells the pushed objects apart
  };
  using Listed = std::vector<std::pair<std::string, int64_t>>;
  auto expected = [](const std::vector<Entry>& list) {
    Listed out;
    for (const auto& e : list) out.emplace_back(e.id, e.price);
    return out;
  };
  auto plainMerge = [](std::vector<Entry>& list, const Entry& pushed) {
    auto it = std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.id == pushed.id; });
    if (it != list.end()) list.erase(it);
    list.push_back(pushed);
  };

  std::mt19937 random(2534);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  std::vector<Entry> orders, trades;
  int64_t price = 1;
  for (int push = 0; push < 600; ++push) {
    if (push == 200 || push == 400) {
      // A load sets lists out of order (at 400 with one ID twice); the next
      // pushes merge into them.
      std::vector<std::shared_ptr<JQOrder>> loadedOrders;
      std::vector<std::shared_ptr<JQTrade>> loadedTrades;
      orders.clear();
      trades.clear();
      for (int k = 0; k < 12; ++k, ++price) {
        const std::string id = std::to_string(push == 400 && k == 11 ? 100 : 100 + k);
        const double date = static_cast<double>(pick(6) * 100);
        auto o = tradetest::datedOrder<JQUOrder>(id, date);
        o->setPrice(JQFiveZero(price));
        loadedOrders.push_back(o);
        orders.push_back({id, date, price});
        auto t = tradetest::datedTrade(id, date);
        t->setPrice(JQFiveZero(price));
        loadedTrades.push_back(t);
        trades.push_back({id, date, price});
      }
      account_->setOrders(loadedOrders);
      account_->setTrades(loadedTrades);
    }
    nlohmann::json orderList = nlohmann::json::array(), tradeList = nlohmann::json::array();
    const int count = 1 + pick(4);
    for (int k = 0; k < count; ++k, ++price) {
      const std::string id = std::to_string(1 + pick(push < 200 ? 40 : 120));
      const int date = pick(6) * 100;
      orderList.push_back({{"OrderId", id}, {"Symbol", "AAPL"}, {"CreateTime", date}, {"Price", price}});
      tradeList.push_back({{"OrderFillId", id}, {"OrderId", "1"}, {"CreateTime", date}, {"ExecPrice", price}});
      plainMerge(orders, {id, static_cast<double>(date), price});
      plainMerge(trades, {id, static_cast<double>(date), price});
    }
    std::stable_sort(orders.begin(), orders.end(), [](const Entry& a, const Entry& b) { return a.date > b.date; });
    std::stable_sort(trades.begin(), trades.end(), [](const Entry& a, const Entry& b) { return a.date < b.date; });
    ASSERT_TRUE(pushLists(orderList, tradeList));
    Listed gotOrders, gotTrades;
    for (const auto& o : account_->orders()) gotOrders.emplace_back(o->orderID(), o->price().count());
    for (const auto& t : account_->trades()) gotTrades.emplace_back(t->tradeID(), t->price().count());
    ASSERT_EQ(gotOrders, expected(orders)) << "after push " << push;
    ASSERT_EQ(gotTrades, expected(trades)) << "after push " << push;
  }
}

// A push after a setter replaced the lists merges into the new ones, even
// where they hold as many items as the lists the last push left.
TEST_F(USPushMergeTest, APushAfterASetterMergesIntoTheNewLists) {
  const auto order = tradetest::datedOrder<JQUOrder>;
  const auto trade = tradetest::datedTrade;
  auto pushItems = [&](const std::vector<std::pair<std::string, int>>& items) {
    nlohmann::json orderList = nlohmann::json::array(), tradeList = nlohmann::json::array();
    for (const auto& [id, price] : items) {
      const int date = id == "3" ? 300 : 100;
      orderList.push_back({{"OrderId", id}, {"Symbol", "AAPL"}, {"CreateTime", date}, {"Price", price}});
      tradeList.push_back({{"OrderFillId", id}, {"OrderId", "1"}, {"CreateTime", date}, {"ExecPrice", price}});
    }
    ASSERT_TRUE(pushLists(orderList, tradeList));
  };
  account_->setOrders(std::vector<std::shared_ptr<JQOrder>>{order("2", 200), order("1", 100)});
  account_->setTrades(std::vector<std::shared_ptr<JQTrade>>{trade("1", 100), trade("2", 200)});
  pushItems({{"1", 11}});
  ASSERT_EQ(account_->orders().size(), 2u);

  // Two items again, of other IDs, each list in its own order.
  account_->setOrders(std::vector<std::shared_ptr<JQOrder>>{order("3", 300), order("4", 50)});
  account_->setTrades(std::vector<std::shared_ptr<JQTrade>>{trade("4", 50), trade("3", 300)});
  pushItems({{"3", 33}, {"1", 44}});

  // Item 3 replaced, item 1 added: orders newest first, executions oldest first.
  using Listed = std::vector<std::pair<std::string, int64_t>>;
  Listed orders, trades;
  for (const auto& o : account_->orders()) orders.emplace_back(o->orderID(), o->price().count());
  for (const auto& t : account_->trades()) trades.emplace_back(t->tradeID(), t->price().count());
  EXPECT_EQ(orders, (Listed{{"3", 33}, {"1", 44}, {"4", 0}}));
  EXPECT_EQ(trades, (Listed{{"4", 0}, {"1", 44}, {"3", 33}}));
}

// A merge may edit the list in place; observers still hear of each push once.
TEST_F(USPushMergeTest, EachPushIsOneChangeOfTheList) {
  int orderChanges = 0, tradeChanges = 0;
  account_->addObserver(&orderChanges, "orders", platform::ObservingOptions::None,
                        [&](const platform::ObservedChange&) { ++orderChanges; });
  account_->addObserver(&tradeChanges, "trades", platform::ObservingOptions::None,
                        [&](const platform::ObservedChange&) { ++tradeChanges; });
  for (int push = 0; push < 3; ++push) {
    // Order 7 again with a later time, and a new order each time.
    nlohmann::json orderList = nlohmann::json::array();
    orderList.push_back({{"OrderId", "7"}, {"CreateTime", 100 + push}});
    orderList.push_back({{"OrderId", std::to_string(push)}, {"CreateTime", 50}});
    nlohmann::json tradeList = nlohmann::json::array();
    tradeList.push_back({{"OrderFillId", "7"}, {"CreateTime", 100 + push}});
    ASSERT_TRUE(pushLists(orderList, tradeList));
  }
  EXPECT_EQ(orderChanges, 3);
  EXPECT_EQ(tradeChanges, 3);
  ASSERT_EQ(account_->orders().size(), 4u);
  EXPECT_EQ(account_->orders()[0]->orderID(), "7");
  ASSERT_EQ(account_->trades().size(), 1u);
  EXPECT_EQ(*account_->trades()[0]->date(), 102.0);
  account_->removeObserver(&orderChanges, "orders");
  account_->removeObserver(&tradeChanges, "trades");
}

}  // namespace
