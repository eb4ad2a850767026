// The Hong Kong paper account: fills against given prices, reserves cash
// and shares for working orders, and gives them back on cancel.

#include "devbroker/HKPaperAccount.h"

#include <gtest/gtest.h>

namespace devbroker {
namespace {

struct Market {
  std::map<std::string, uint32_t> prices{{"00700", 380000}};
  HKPaperAccount::PriceSource source() const {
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
  a.setMaxFillPerMatch(100);
  auto buy = a.place(false, 0, "00700", 200, 390000, 1, m.source());
  ASSERT_EQ(buy.error, 0);
  EXPECT_EQ(buy.order->filled, 100u);  // first part at the market price
  ASSERT_EQ(buy.changes.trades.size(), 1u);
  EXPECT_EQ(buy.changes.trades[0].price, 380000u);
  EXPECT_EQ(a.todayBuy(), 38'000'000);
  EXPECT_EQ(a.frozen(), 39'000'000);  // the rest at the order's own price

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
  EXPECT_EQ(a.place(true, 0, "00700", 100, 400000, 3, m.source()).error, BrokerCode::kNotEnoughShares);
  auto cancel = a.setting(sell.order->orderID, 0, false, 4, m.source());
  ASSERT_EQ(cancel.error, 0);
  EXPECT_EQ(cancel.changes.orders.at(0).status, 2);
  EXPECT_EQ(a.position("00700")->tradeable, 200u);
}

TEST(HKPaperAccount, RefusesWhatItCannotDo) {
  Market m;
  HKPaperAccount a(1'000'000);  // 1,000.000
  EXPECT_EQ(a.place(false, 0, "00700", 100, 380000, 1, m.source()).error, HKPaperAccount::kInsufficientFunds);
  EXPECT_EQ(a.place(false, 0, "99999", 1, 1000, 1, m.source()).error, HKPaperAccount::kSystemError);
  EXPECT_EQ(a.modify(12345, 100, 1000, 1, m.source()).error, HKPaperAccount::kNoSuchOrder);
  EXPECT_EQ(a.setting(12345, 0, false, 1, m.source()).error, HKPaperAccount::kNoSuchOrder);
  auto waiting = a.place(false, 0, "00700", 2, 300000, 1, m.source());
  ASSERT_EQ(waiting.error, 0);
  // Modifying to more than the cash allows is refused and changes nothing.
  EXPECT_EQ(a.modify(waiting.order->orderID, 4, 300000, 2, m.source()).error, HKPaperAccount::kInsufficientFunds);
  EXPECT_EQ(a.orders()[0].quantity, 2u);
  auto raised = a.modify(waiting.order->orderID, 2, 380000, 2, m.source());
  ASSERT_EQ(raised.error, 0);
  EXPECT_EQ(a.orders()[0].filled, 2u);  // now at the market: filled
}

}  // namespace
}  // namespace devbroker
