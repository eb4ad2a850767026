// The Hong Kong paper account: fills against given prices, reserves cash
// and shares for working orders, and gives them back on cancel.

#include "devbroker/HKPaperAccount.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace devbroker {
namespace {

// The prices the account trades against, in thousandths: 380000 is 380.000. A test moves the
// market by changing `prices` between calls.
struct Market {
  std::map<std::string, uint32_t> prices{{"00700", 380000}};
  HKPaperAccount::PriceSource source() const {
    // The source captures `this` and reads the map at each call, so it sees later price changes,
    // but the Market must outlive it. A code without an entry gives no price instead of zero.
    return [this](const std::string& code) -> std::optional<uint32_t> {
      auto it = prices.find(code);
      if (it == prices.end()) return std::nullopt;
      return it->second;
    };
  }
};

TEST(HKPaperAccount, FillsAtTheMarketInPartsAndMovesCashAndShares) {
  Market m;
  HKPaperAccount a(100'000'000);  // 100,000.000
  // One match may fill at most 100 shares, so the order for 200 needs two.
  a.setMaxFillPerMatch(100);
  auto buy = a.place(false, 0, "00700", 200, 390000, 1, m.source());
  ASSERT_EQ(buy.error, 0);
  EXPECT_EQ(buy.order->filled, 100u);  // first part at the market price
  ASSERT_EQ(buy.changes.trades.size(), 1u);
  EXPECT_EQ(buy.changes.trades[0].price, 380000u);
  EXPECT_EQ(a.todayBuy(), 38'000'000);
  // The 100 shares still open are held at 390000 each, 39,000,000, though the first 100 cost only
  // 380000 each. The limit is the most they can cost.
  EXPECT_EQ(a.frozen(), 39'000'000);  // the rest at the order's own price

  // The second part also trades at 380000, so the total spent is 200 x 380000 = 76,000,000 and the
  // whole reserve of 39,000,000 is released, including the 1,000,000 that wasn't needed.
  auto rest = a.match(2, m.source());
  ASSERT_EQ(rest.trades.size(), 1u);
  EXPECT_EQ(a.orders()[0].status, 1);
  EXPECT_EQ(a.orders()[0].filled, 200u);
  EXPECT_EQ(a.frozen(), 0);
  EXPECT_EQ(a.cash(), 100'000'000 - 76'000'000);
  EXPECT_EQ(a.position("00700")->quantity, 200u);

  // A sell above the market waits and reserves its shares until cancelled.
  auto sell = a.place(true, 0, "00700", 150, 400000, 3, m.source());
  ASSERT_EQ(sell.error, 0);
  EXPECT_EQ(sell.order->filled, 0u);
  EXPECT_EQ(a.position("00700")->tradeable, 50u);
  // Of 200 shares 150 are reserved, which leaves 50. A second sell of 100 is measured against
  // those 50 and not against the position's quantity.
  EXPECT_EQ(a.place(true, 0, "00700", 100, 400000, 3, m.source()).error, BrokerCode::kNotEnoughShares);
  auto cancel = a.setting(sell.order->orderID, 0, false, 4, m.source());
  ASSERT_EQ(cancel.error, 0);
  EXPECT_EQ(cancel.changes.orders.at(0).status, 2);
  EXPECT_EQ(a.position("00700")->tradeable, 200u);
}

TEST(HKPaperAccount, RefusesWhatItCannotDo) {
  Market m;
  HKPaperAccount a(1'000'000);  // 1,000.000
  // 100 x 380000 is 38,000,000, far above the 1,000,000 in the account.
  EXPECT_EQ(a.place(false, 0, "00700", 100, 380000, 1, m.source()).error, HKPaperAccount::kInsufficientFunds);
  // One share at 1000 is easily paid for, so this refusal comes from the missing price and not
  // from the cash.
  EXPECT_EQ(a.place(false, 0, "99999", 1, 1000, 1, m.source()).error, HKPaperAccount::kSystemError);
  EXPECT_EQ(a.modify(12345, 100, 1000, 1, m.source()).error, HKPaperAccount::kNoSuchOrder);
  EXPECT_EQ(a.setting(12345, 0, false, 1, m.source()).error, HKPaperAccount::kNoSuchOrder);
  // Priced below the market, the order stays open and reserves 2 x 300000 = 600,000.
  auto waiting = a.place(false, 0, "00700", 2, 300000, 1, m.source());
  ASSERT_EQ(waiting.error, 0);
  // Modifying to more than the cash allows is refused and changes nothing.
  EXPECT_EQ(a.modify(waiting.order->orderID, 4, 300000, 2, m.source()).error, HKPaperAccount::kInsufficientFunds);
  EXPECT_EQ(a.orders()[0].quantity, 2u);
  // The new value is 760,000 while only 400,000 is free. It is accepted because the order's own
  // reserve of 600,000 counts as available when the order is changed. At 380000 the limit meets
  // the market, so the modify also fills it.
  auto raised = a.modify(waiting.order->orderID, 2, 380000, 2, m.source());
  ASSERT_EQ(raised.error, 0);
  EXPECT_EQ(a.orders()[0].filled, 2u);  // now at the market: filled
}

}  // namespace
}  // namespace devbroker

namespace devbroker {
namespace {

// Wednesday 16 December 2026, a Hong Kong trading day, at hh:mm Hong Kong time.
constexpr uint64_t kWednesday0800 = 1797379200;
// Counts from the 08:00 base: `at(9, 30)` adds 3600 + 1800 seconds. Adding 86400 to a result gives
// the same time on Thursday.
constexpr uint64_t at(int hour, int minute) { return kWednesday0800 + (hour - 8) * 3600 + minute * 60; }

// An account that follows the trading sessions. The accounts in the tests above set no hours and
// fill at any time, even at second 1.
HKPaperAccount calendarAccount() {
  HKPaperAccount a(1'000'000'000);
  a.setHours(TradingHours(1, false));
  return a;
}

// Follows orders through a whole day by calling `match` with later and later times. The account
// acts on the time it is given, so nothing happens between two calls, and expiry too shows only in
// the next `match`.
TEST(HKPaperAccountHours, OutsideTheSessionAnOrderWaitsFillsAtTheOpeningAndExpiresAtTheClose) {
  Market m;
  auto a = calendarAccount();
  // 08:00: a buy above the market waits for the opening instead of filling.
  auto early = a.place(false, 0, "00700", 100, 390000, at(8, 0), m.source());
  ASSERT_EQ(early.error, 0);
  EXPECT_EQ(early.order->status, 5);
  EXPECT_EQ(early.order->filled, 0u);
  EXPECT_EQ(a.frozen(), 39'000'000) << "its cash is held while it waits";
  auto low = a.place(false, 0, "00700", 100, 300000, at(8, 0), m.source());
  ASSERT_EQ(low.error, 0);
  EXPECT_TRUE(a.match(at(9, 20), m.source()).empty()) << "nothing trades in the auction's quiet minutes";
  EXPECT_EQ(a.orders()[0].status, 5);
  // 09:30: the opening; the first fills, the second works on.
  auto open = a.match(at(9, 30), m.source());
  EXPECT_EQ(a.orders()[0].filled, 100u);
  EXPECT_EQ(a.orders()[1].status, 0);
  // Both orders changed, one by filling and one by going from status 5 (waiting) to 0 (working),
  // so both are reported.
  EXPECT_EQ(open.orders.size(), 2u);
  // The lunch break: a new order waits for the afternoon, then fills.
  auto lunch = a.place(false, 0, "00700", 100, 380000, at(12, 30), m.source());
  EXPECT_EQ(lunch.order->status, 5);
  a.match(at(13, 1), m.source());
  EXPECT_EQ(a.orders()[2].filled, 100u);
  // After the close the unfilled order expires and frees its cash.
  EXPECT_TRUE(a.match(at(16, 0), m.source()).orders.empty()) << "the closing minute still belongs to the day";
  auto closed = a.match(at(16, 1), m.source());
  // Only the buy at 300000 was still open. The filled orders don't expire, and its reserve of
  // 30,000,000 was the last one held.
  ASSERT_EQ(closed.orders.size(), 1u);
  EXPECT_EQ(closed.orders[0].status, 2);
  EXPECT_EQ(closed.orders[0].errorCode, BrokerCode::kExpired);
  EXPECT_EQ(a.frozen(), 0);
  // An order after the close is good for the next trading day (Thursday).
  auto evening = a.place(false, 0, "00700", 100, 300000, at(17, 0), m.source());
  EXPECT_EQ(evening.order->status, 5);
  EXPECT_EQ(evening.order->day, a.orders()[0].day + 1);
  EXPECT_TRUE(a.match(at(23, 59), m.source()).orders.empty()) << "it is not expired before its own day";
}

TEST(HKPaperAccountHours, AnAuctionOrderWaitsForItsAuctionAndIsLockedFrom0915) {
  Market m;
  auto a = calendarAccount();
  // An order of type 1 is placed with price 0, as it has no limit of its own and takes the opening
  // price.
  auto auction = a.place(false, 1, "00700", 100, 0, at(8, 4), m.source());
  ASSERT_EQ(auction.error, 0);
  EXPECT_EQ(auction.order->status, 5) << "an auction order never fills on the spot";
  const uint64_t id = auction.order->orderID;
  EXPECT_EQ(a.modify(id, 200, 0, at(9, 10), m.source()).error, 0) << "before 9:15 it may change";
  EXPECT_EQ(a.modify(id, 300, 0, at(9, 16), m.source()).error, BrokerCode::kAuctionLocked);
  EXPECT_EQ(a.setting(id, 0, false, at(9, 16), m.source()).error, BrokerCode::kAuctionLocked);
  // The size is that of the modify at 9:10, so the refused one at 9:16 left nothing behind.
  EXPECT_EQ(a.orders()[0].quantity, 200u);
  a.match(at(9, 30), m.source());
  EXPECT_EQ(a.orders()[0].filled, 200u) << "filled at the opening price";
  EXPECT_EQ(a.trades().back().price, 380000u);
  // Placed after the auction's order input closed: tomorrow's auction.
  auto late = a.place(false, 1, "00700", 100, 0, at(9, 25), m.source());
  EXPECT_EQ(late.order->day, a.orders()[0].day + 1);
  a.match(at(10, 0), m.source());
  // The auction order for Thursday is still waiting although the market is open and has a price.
  EXPECT_EQ(a.orders()[1].status, 5);
}

// Whether a condition waits for a rise or a fall isn't passed in: it follows from the side of the
// price the trigger lies on when it is placed. With the price at 381000, a trigger at 385500 fires
// at 385600, and one at 378000 fires at 377800 but not at 384000. Reaching the trigger exactly is
// enough, as the sell at 385000 shows.
TEST(HKPaperAccountHours, AConditionFiresWhenThePriceReachesItFromWhereItStoodAndOnlyWhileTrading) {
  struct Case {
    const char* what;
    bool sell;
    uint32_t trigger;
    uint32_t moveTo;
    bool fires;
  };
  // The price stands at 381.000 when each is placed.
  const Case cases[] = {{"buy above, never reached", false, 385500, 383000, false},
                        {"buy above, reached", false, 385500, 385600, true},
                        {"buy below, reached on the way down", false, 378000, 377800, true},
                        {"buy below, price rises", false, 378000, 384000, false},
                        {"sell above, reached", true, 385000, 385000, true},
                        {"sell below, not reached", true, 370000, 375000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Market m;
    m.prices["00700"] = 381000;
    auto a = calendarAccount();
    a.place(false, 0, "00700", 1000, 381000, at(10, 0), m.source());  // shares to sell
    auto t = a.placeTrigger(c.sell, 2, c.trigger, at(23, 59), "00700", 100, c.trigger, at(10, 0), m.source());
    ASSERT_EQ(t.error, 0);
    // The price hasn't moved yet, so a trigger that took the wrong direction would fire here.
    EXPECT_TRUE(a.match(at(10, 1), m.source()).triggers.empty()) << "never at once";
    m.prices["00700"] = c.moveTo;
    // 12:30 lies in the lunch break. The price has already moved, yet the condition has to stay
    // untouched until a match in the afternoon session.
    a.match(at(12, 30), m.source());
    EXPECT_EQ(a.triggers()[0].state, 0) << "not while the market rests";
    a.match(at(13, 5), m.source());
    EXPECT_EQ(a.triggers()[0].state, c.fires ? 1 : 0);
  }
}

TEST(HKPaperAccountIpo, SubscriptionsFreezeThenPayAndAllottedSharesArriveOnce) {
  Market m;
  HKPaperAccount a(100'000'000);
  EXPECT_TRUE(a.setIpoMoney("IPO1", 20'000'000, 0));
  EXPECT_FALSE(a.setIpoMoney("IPO1", 20'000'000, 0)) << "nothing new";
  EXPECT_EQ(a.available(), 80'000'000) << "a subscription lowers the buying power";
  // 250 x 380000 is 95,000,000, which the cash of 100,000,000 would cover but the 80,000,000 left
  // after the subscription doesn't.
  EXPECT_EQ(a.place(false, 0, "00700", 250, 380000, 1, m.source()).error, HKPaperAccount::kInsufficientFunds);
  // The two amounts, frozen and paid, replace what was set before for the same offering; they
  // aren't added to it. Setting paid to 5,000,000 later therefore brings 15,000,000 back.
  a.setIpoMoney("IPO1", 0, 20'000'000);
  EXPECT_EQ(a.cash(), 80'000'000);
  EXPECT_EQ(a.frozen(), 0);
  a.setIpoMoney("IPO1", 0, 5'000'000);  // the rest refunded
  EXPECT_EQ(a.cash(), 95'000'000);
  HKPaperChanges changes;
  EXPECT_TRUE(a.deliverIpoShares("IPO1", "02618", "京东物流", 500, 5'000'000, 10000, 10500, changes));
  EXPECT_FALSE(a.deliverIpoShares("IPO1", "02618", "京东物流", 500, 5'000'000, 10000, 10500, changes));
  ASSERT_TRUE(a.position("02618"));
  EXPECT_EQ(a.position("02618")->quantity, 500u);
  EXPECT_EQ(a.position("02618")->tradeable, 500u);
  EXPECT_EQ(a.position("02618")->name, "京东物流");
  // 500 shares x 10500, the last close, not the 10000 paid for each.
  EXPECT_EQ(a.position("02618")->lastDayValue, 5'250'000) << "today's profit starts from the last close";
}

TEST(HKPaperAccountState, ANewDaySettlesYesterdayAndTheRecordReadsBackWhole) {
  Market m;
  auto a = calendarAccount();
  a.place(false, 0, "00700", 200, 380000, at(10, 0), m.source());
  // The trigger at 400000 lies above the price and runs until Thursday night, so it is still
  // waiting when the record is written.
  a.placeTrigger(true, 2, 400000, at(23, 59) + 86400, "00700", 100, 400000, at(10, 0), m.source());
  a.setIpoMoney("IPO7", 1'000, 2'000);
  HKPaperChanges changes;
  a.deliverIpoShares("IPO7", "02618", "", 500, 2'000, 10000, 10000, changes);
  // Only the order counts, 200 x 380000; allotted shares are not a purchase of the day.
  EXPECT_EQ(a.todayBuy(), 76'000'000);
  EXPECT_EQ(a.todayOrders().size(), 1u);
  EXPECT_EQ(a.todayTrades().size(), 1u);
  auto json = a.toJson();
  // Goes through text and back, as a record kept on disk would, so a value that doesn't survive
  // printing shows up as a difference.
  auto back = HKPaperAccount::fromJson(nlohmann::json::parse(json.dump()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->toJson(), json);
  EXPECT_EQ(back->orders().size(), 1u);
  EXPECT_EQ(back->triggers().size(), 1u);
  EXPECT_EQ(back->cash(), a.cash());
  // A field of the wrong type gives no account, rather than one with a default in its place.
  EXPECT_FALSE(HKPaperAccount::fromJson(nlohmann::json::parse(R"({"cashBase": "lots"})")));
  // Thursday: yesterday's trading is in the cash, today's figures start at 0.
  back->setHours(TradingHours(1, false));
  const int64_t cash = back->cash();
  // The first match with a time on the next day turns the day over. The cash must stay equal
  // because the purchase was already taken off it; it only moves from today's figures into the
  // settled balance.
  back->match(at(9, 0) + 86400, m.source());
  EXPECT_EQ(back->todayBuy(), 0);
  EXPECT_EQ(back->cash(), cash);
  EXPECT_EQ(back->position("00700")->buyQuantity, 0u);
  EXPECT_EQ(back->position("00700")->lastDayValue, 76'000'000);
  EXPECT_TRUE(back->todayOrders().empty()) << "yesterday's filled order is history";
  EXPECT_TRUE(back->todayTrades().empty());
}

}  // namespace
}  // namespace devbroker
