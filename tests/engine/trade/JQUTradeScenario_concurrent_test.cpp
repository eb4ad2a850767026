// A US trading session end to end against the development broker: buy at the
// market price and see the fill, the position and the cash; modify and cancel
// a second order; read both in today's lists and in the history.

#include "tests/engine/trade/JQUTradeFixture.h"

#include "engine/core/JQCalendar.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQTrade.h"

#include <chrono>

namespace ustradetest {
namespace {

// Adds look-ups by stock code over the fixture's account. They read the account's current lists on
// each call, so a wait can poll them while pushes change the lists.
class JQUTradeScenarioTest : public USTradeFixture {
 protected:
  // Gives the first order in list order with this code, so each test keeps to one order per stock.
  // Null means not listed yet.
  std::shared_ptr<JQUOrder> listed(const std::string& code) {
    for (const auto& o : account_->orders())
      if (o->code() == code) return std::dynamic_pointer_cast<JQUOrder>(o);
    return nullptr;
  }
  // Null until a position in the stock is listed; callers wait for it before they use the result.
  std::shared_ptr<JQPosition> held(const std::string& code) {
    for (const auto& p : account_->positions())
      if (p->code() == code) return p;
    return nullptr;
  }
};

TEST_F(JQUTradeScenarioTest, BuyModifyCancelAndReadTodayAndHistory) {
  login();
  // Read after login and before the first order, since the later cash checks are relative to it.
  const int64_t start = account_->cash();
  const int64_t aapl = priceOf(kAAPL);
  manager()->orderMake(newOrder("AAPL", 2, 1, 10, aapl));
  // The checks below read both lists, so the wait covers the position and the execution.
  ASSERT_TRUE(waitFor([&] { return held("AAPL") && account_->trades().size() == 1; }));
  settle();
  auto bought = listed("AAPL");
  ASSERT_TRUE(bought);
  EXPECT_EQ(bought->successQuantity(), 10);
  EXPECT_EQ(bought->statusText(), "全部成交");
  EXPECT_EQ(held("AAPL")->quantity(), 10);
  EXPECT_EQ(held("AAPL")->costPrice(), JQFiveZero(aapl));
  EXPECT_EQ(account_->trades()[0]->price(), JQFiveZero(aapl));
  // Ten shares at the market price move 10 * aapl from cash to position value, so the balance
  // stays at its start.
  EXPECT_EQ(account_->cash(), start - 10 * aapl);
  EXPECT_EQ(account_->positionValue(), 10 * aapl);
  EXPECT_EQ(account_->balance(), start);
  EXPECT_EQ(account_->tradesCount(), 1u);

  // A second order below the market waits; its cash is held.
  const int64_t low = priceOf(kMSFT) / 2;
  // Half the market price keeps this buy from filling, so it can still be modified and cancelled.
  manager()->orderMake(newOrder("MSFT", 2, 1, 20, low));
  ASSERT_TRUE(waitFor([&] { return listed("MSFT") != nullptr; }));
  settle();
  // The hold is counted apart: cash itself stays the same and only the purchasing power drops by
  // 20 * low.
  EXPECT_EQ(account_->freezeCash(), 20 * low);
  EXPECT_EQ(account_->puchasingPower(), account_->cash() - 20 * low);

  // The change is made on a copy. Editing the listed order itself would meet the wait for quantity
  // 30 before the broker had answered.
  auto change = std::dynamic_pointer_cast<JQUOrder>(listed("MSFT")->copy());
  change->setQuantity(30);
  change->setPrice(JQFiveZero(low - 100));
  manager()->orderMake(change);
  ASSERT_TRUE(waitFor([&] { return listed("MSFT")->quantity() == 30; }));
  settle();
  EXPECT_EQ(listed("MSFT")->price(), JQFiveZero(low - 100));
  // The new hold replaces the old one of 20 * low and is not added to it.
  EXPECT_EQ(account_->freezeCash(), 30 * (low - 100));
  ASSERT_EQ(postedNamed(kJQNotifyOrderEditResponse).size(), 1u);
  EXPECT_EQ(postedNamed(kJQNotifyOrderEditResponse)[0].info.getInt64(kJQResponseResultCode), 0);

  // Kept for the history check at the end, which expects the cancelled order too.
  const std::string secondID = listed("MSFT")->orderID();
  manager()->orderSetting(listed("MSFT"), JQOrderSettingActionCancel);
  ASSERT_TRUE(waitFor([&] { return listed("MSFT")->status() == 3; }));
  settle();
  EXPECT_EQ(listed("MSFT")->statusText(), "已撤单");
  // Cancelling releases the whole hold. Cash was never reduced by it, so only the first purchase
  // still shows.
  EXPECT_EQ(account_->freezeCash(), 0);
  EXPECT_EQ(account_->cash(), start - 10 * aapl);

  // Today's lists loaded afresh hold both orders and the one execution.
  manager()->requestOrders();
  manager()->requestTrades();
  manager()->requestPositions();
  settle();
  ASSERT_EQ(account_->orders().size(), 2u);
  EXPECT_EQ(account_->trades().size(), 1u);
  ASSERT_EQ(account_->positions().size(), 1u);
  ASSERT_TRUE(account_->positions()[0]->stock());
  EXPECT_TRUE(account_->positions()[0]->stock()->hasPosition());

  // Both orders and the execution in today's history.
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  // The same moment is passed as both times, yet the whole day's records are expected. The last
  // argument comes back under kJQKeyContext and tells the answers apart.
  manager()->historyType(0, now, now, 0, platform::Value("orders"));
  manager()->historyType(1, now, now, 0, platform::Value("trades"));
  // Year and start of day both come from the US calendar, so the machine's own time zone does not
  // shift the expected date.
  const int year = JQCalendar::defaultUSCalendar().components(static_cast<int64_t>(now)).year;
  manager()->requestHistoryDatesInYear(static_cast<uint16_t>(year), platform::Value("dates"));
  ASSERT_TRUE(waitFor([&] {
    return postedNamed(kJQNotifyOrderHistoryResponsed).size() == 1 &&
           postedNamed(kJQNotifyTradeHistoryResponsed).size() == 1 && postedNamed(kJQNotifyDateHistoryResponsed).size() == 1;
  }));
  auto orders = postedNamed(kJQNotifyOrderHistoryResponsed)[0].info;
  EXPECT_EQ(*orders.getString(kJQKeyContext), "orders");
  EXPECT_EQ(orders.getInt64(kJQKeyPageFlag), -1);
  std::vector<std::string> ids;
  for (const auto& v : *orders.getList(kJQKeyRecords)) ids.push_back(v.asObject<JQUOrder>()->orderID());
  // The comparison is ordered: the order placed first comes first.
  EXPECT_EQ(ids, (std::vector<std::string>{bought->orderID(), secondID}));
  auto trades = postedNamed(kJQNotifyTradeHistoryResponsed)[0].info;
  // The cancelled order never filled, so it adds no execution.
  ASSERT_EQ(trades.getList(kJQKeyRecords)->size(), 1u);
  auto trade = trades.getList(kJQKeyRecords)->front().asObject<JQTrade>();
  ASSERT_TRUE(trade);
  EXPECT_EQ(trade->orderID(), bought->orderID());
  EXPECT_EQ(trade->quantity(), 10);
  auto dates = postedNamed(kJQNotifyDateHistoryResponsed)[0].info;
  EXPECT_EQ(dates.getInt64(kJQKeyYear), year);
  ASSERT_TRUE(dates.getList(kJQKeyTimes));
  const int64_t today = JQCalendar::defaultUSCalendar().startOfDay(static_cast<int64_t>(now));
  EXPECT_EQ(*dates.getList(kJQKeyTimes), (platform::List{platform::Value(today)}));
}

TEST_F(JQUTradeScenarioTest, ALargeOrderFillsInPartsThenASaleReturnsCash) {
  // Each matching pass fills at most 4 shares, so an order for 10 takes three passes: 4, 4 and 2.
  us_->setLiquidity(4);
  login();
  const int64_t start = account_->cash();
  const int64_t aapl = priceOf(kAAPL);
  manager()->orderMake(newOrder("AAPL", 2, 1, 10, aapl));
  // The first pass comes with the order itself. The order may not be listed yet when the wait
  // first polls, hence the null check.
  ASSERT_TRUE(waitFor([&] { return listed("AAPL") && listed("AAPL")->successQuantity() == 4; }));
  EXPECT_EQ(listed("AAPL")->statusText(), "部分成交");
  // Two more passes bring the filled quantity from 4 to 8 and then to 10.
  us_->matchOrders();
  us_->matchOrders();
  ASSERT_TRUE(waitFor([&] { return listed("AAPL")->successQuantity() == 10; }));
  settle();
  EXPECT_EQ(listed("AAPL")->statusText(), "全部成交");
  ASSERT_EQ(account_->trades().size(), 3u);
  std::vector<int64_t> parts;
  for (const auto& t : account_->trades()) parts.push_back(t->quantity());
  // Sorted so that the check does not depend on the order in which the executions are listed.
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<int64_t>{2, 4, 4}));
  EXPECT_EQ(held("AAPL")->quantity(), 10);
  EXPECT_EQ(account_->tradesCount(), 3u);

  // Selling at the market hands back the cash (the price has not moved).
  manager()->orderMake(newOrder("AAPL", 1, 2, 4, 0));
  // Four shares fit in one pass, so no further matching is needed. Six remain, so the position
  // stays listed and can be read here.
  ASSERT_TRUE(waitFor([&] { return held("AAPL")->quantity() == 6; }));
  settle();
  // 10 * aapl was paid and 4 * aapl came back.
  EXPECT_EQ(account_->cash(), start - 6 * aapl);
  EXPECT_EQ(held("AAPL")->todaySellQuantity(), 4);
}

}  // namespace
}  // namespace ustradetest
