// The paper accounts answer a modification of an order that no longer works
// with what became of it (cancelled, deleted, filled or expired), and with
// partial fills on they fill an order of a few lots in parts.

#include "devbroker/BrokerCodes.h"
#include "devbroker/HKPaperAccount.h"
#include "devbroker/USPaperAccount.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace devbroker {
namespace {

// Wednesday 16 December 2026 at 08:00 in Hong Kong (19:00 the evening before in New York).
constexpr uint64_t kStatesWednesday0800 = 1797379200;
// The constant is 08:00, so 10:00 adds 7,200 seconds. An hour before 8 makes a negative offset,
// which wraps in the unsigned sum and still gives the right time.
constexpr uint64_t hongKongAt(int hour, int minute) { return kStatesWednesday0800 + (hour - 8) * 3600 + minute * 60; }
constexpr uint32_t kTencent = 380000;  // thousandths

HKPaperAccount::PriceSource tencentAt(uint32_t price) {
  return [price](const std::string& code) -> std::optional<uint32_t> {
    if (code != "00700") return std::nullopt;
    return price;
  };
}

// Each case brings an order in a fresh account to its end and returns its ID; the loop then tries
// the same modification on it and expects the code for that end, with the order untouched.
TEST(PaperOrderStates, AHongKongModificationOfAnOrderNoLongerWorkingNamesWhatBecameOfIt) {
  struct Case {
    const char* what;
    // Places the order and ends it; returns its ID.
    std::function<uint64_t(HKPaperAccount&)> end;
    uint16_t expected;
  };
  // The market stands at 380.000: an order at 300.000 waits, one at 390.000 fills at once.
  const auto prices = tencentAt(kTencent);
  const auto t = hongKongAt(10, 0);
  const std::vector<Case> cases = {
      {"cancelled",
       [&](HKPaperAccount& a) {
         const uint64_t id = a.place(false, 0, "00700", 200, 300000, t, prices).order->orderID;
         // setting() with 0 cancels the order; the deleted case below passes 3.
         EXPECT_EQ(a.setting(id, 0, false, t, prices).error, 0);
         return id;
       },
       BrokerCode::kOrderCancelled},
      {"partly filled, then cancelled",
       [&](HKPaperAccount& a) {
         // At most 100 of the 200 fill at placement, so an open rest is left to cancel. The answer
         // is then cancelled, not filled.
         a.setMaxFillPerMatch(100);
         const uint64_t id = a.place(false, 0, "00700", 200, 390000, t, prices).order->orderID;
         EXPECT_EQ(a.setting(id, 0, false, t, prices).error, 0);
         return id;
       },
       BrokerCode::kOrderCancelled},
      {"deleted",
       [&](HKPaperAccount& a) {
         const uint64_t id = a.place(false, 0, "00700", 200, 300000, t, prices).order->orderID;
         EXPECT_EQ(a.setting(id, 3, false, t, prices).error, 0);
         return id;
       },
       BrokerCode::kOrderDeleted},
      {"filled",
       [&](HKPaperAccount& a) {
         const auto placed = a.place(false, 0, "00700", 200, 390000, t, prices);
         EXPECT_EQ(placed.order->filled, 200u);
         return placed.order->orderID;
       },
       BrokerCode::kOrderFilled},
      {"expired at the close",
       [&](HKPaperAccount& a) {
         a.setHours(TradingHours(1, false));
         const uint64_t id = a.place(false, 0, "00700", 200, 300000, t, prices).order->orderID;
         // The match at 16:01 is what expires the order. The modification later passes 10:01, so
         // the answer must come from what the match recorded and not from the time given.
         a.match(hongKongAt(16, 1), prices);
         return id;
       },
       BrokerCode::kExpired},
      {"never placed", [](HKPaperAccount&) { return uint64_t{12345}; }, BrokerCode::kNoSuchOrder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HKPaperAccount a;
    const uint64_t id = c.end(a);
    // A copy, since orders() is read again after the modification. It is empty in the case of the
    // order never placed.
    const std::vector<HKPaperOrder> before = a.orders();
    // 400 at 310.000 differs from every order placed above in both quantity and price, so a change
    // made in spite of the refusal would show.
    const auto modified = a.modify(id, 400, 310000, t + 60, prices);
    EXPECT_EQ(modified.error, c.expected);
    EXPECT_TRUE(modified.changes.orders.empty());
    ASSERT_EQ(a.orders().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(a.orders()[i].quantity, before[i].quantity) << "the refused modification changed the order";
      EXPECT_EQ(a.orders()[i].price, before[i].price);
      EXPECT_EQ(a.orders()[i].status, before[i].status);
    }
  }
}

// Here three ends share the result kRefused, so the text alone tells them apart.
TEST(PaperOrderStates, AUsModificationOfAnOrderNoLongerWorkingNamesWhatBecameOfIt) {
  struct Case {
    const char* what;
    std::function<std::string(USPaperAccount&)> end;
    int result;
    std::string text;
  };
  const double evening = static_cast<double>(kStatesWednesday0800) + 24 * 60;  // 19:24 in New York
  const double opening = evening + 14 * 3600 + 6 * 60;                         // Wednesday 09:30 in New York
  const std::vector<Case> cases = {
      {"cancelled",
       [&](USPaperAccount& a) {
         // Order prices run a hundred times finer than the price source: 18,000,000 is 180 against
         // a market of 190, given as 190000, and waits, while 20,000,000 is 200 and fills.
         const std::string id = a.place(2, 1, "AAPL", 10, 18'000'000, opening).orderID;
         EXPECT_EQ(a.cancel(id, opening).result, 0);
         return id;
       },
       USPaperAccount::kRefused, "订单已撤销"},
      {"filled",
       [&](USPaperAccount& a) {
         const std::string id = a.place(2, 1, "AAPL", 10, 20'000'000, opening).orderID;
         EXPECT_EQ(a.order(id)->filled, 10);
         return id;
       },
       USPaperAccount::kRefused, "订单已全部成交"},
      {"expired at the close",
       [&](USPaperAccount& a) {
         const std::string id = a.place(2, 1, "AAPL", 10, 18'000'000, opening).orderID;
         a.match(opening + 6.5 * 3600 + 60);
         return id;
       },
       USPaperAccount::kRefused, "当日未成交，订单已失效"},
      {"never placed", [](USPaperAccount&) { return std::string("123"); }, USPaperAccount::kNoSuchOrder, "订单不存在"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    USPaperAccount a(880001, [](const std::string& s) { return s == "AAPL" ? 190000u : 0u; });
    a.setHours(TradingHours(10, false));
    const std::string id = c.end(a);
    // Copied, so that a change the modification makes to the order can't reach this snapshot. An
    // unknown ID leaves it empty.
    const std::optional<USPaperAccount::Order> before =
        a.order(id) ? std::optional<USPaperAccount::Order>(*a.order(id)) : std::nullopt;
    // Sent at 16:30, after the close, yet the answer must still name how the order itself ended,
    // such as cancelled or filled.
    const auto modified = a.modify(id, 2, 1, "AAPL", 20, 19'500'000, opening + 7 * 3600);
    EXPECT_EQ(modified.result, c.result);
    EXPECT_EQ(modified.error.value_or(""), c.text);
    EXPECT_TRUE(modified.changes.empty());
    if (before) {
      EXPECT_EQ(a.order(id)->quantity, before->quantity) << "the refused modification changed the order";
      EXPECT_EQ(a.order(id)->price, before->price);
      EXPECT_EQ(a.order(id)->status, before->status);
    }
  }
}

// The parts one order fills in, the first at its placement and one at each
// match after.
std::vector<uint64_t> hongKongParts(uint64_t quantity, uint64_t lot, bool partial) {
  HKPaperAccount a;
  if (partial) a.setPartialFills([lot](const std::string&) { return lot; });
  const auto prices = tencentAt(kTencent);
  a.place(false, 0, "00700", quantity, 390000, 1, prices);
  // Twenty matches are the limit, so an order that stops filling ends the loop with too few parts
  // and doesn't hang the test.
  for (int match = 0; match < 20 && a.orders()[0].remaining() > 0; ++match) a.match(2 + match, prices);
  std::vector<uint64_t> parts;
  for (const auto& trade : a.trades()) parts.push_back(trade.quantity);
  return parts;
}

TEST(PaperPartialFills, AHongKongOrderFillsAQuarterInWholeLotsAtEachMatch) {
  struct Case {
    uint64_t quantity, lot;
    std::vector<uint64_t> parts;
  };
  // Each part is a quarter of the whole order, rounded up to full lots, and the last takes what is
  // left. 1000 in lots of 100: 250 becomes 300, three times, then 100. 2500 in lots of 500: 625
  // becomes 1000, twice, then 500.
  const std::vector<Case> cases = {
      {1000, 100, {300, 300, 300, 100}}, {400, 100, {100, 100, 100, 100}}, {200, 100, {100, 100}}, {100, 100, {100}},
      {2500, 500, {1000, 1000, 500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.quantity) + " in lots of " + std::to_string(c.lot));
    EXPECT_EQ(hongKongParts(c.quantity, c.lot, true), c.parts);
    EXPECT_EQ(hongKongParts(c.quantity, c.lot, false), std::vector<uint64_t>{c.quantity}) << "without, all at once";
  }
}

TEST(PaperPartialFills, AUsOrderFillsAQuarterAtEachPass) {
  struct Case {
    int64_t quantity;
    std::vector<int64_t> parts;
  };
  // The quarter rounds up to whole shares: 10 gives 2.5, so 3, 3, 3 and the last 1.
  const std::vector<Case> cases = {{100, {25, 25, 25, 25}}, {10, {3, 3, 3, 1}}, {2, {1, 1}}, {1, {1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quantity);
    for (const bool partial : {true, false}) {
      USPaperAccount a(880001, [](const std::string& s) { return s == "AAPL" ? 190000u : 0u; });
      a.setPartialFills(partial);
      a.place(2, 1, "AAPL", c.quantity, 20'000'000, 1);
      // All twenty passes run even after the order is filled, so a surplus fill would show up in
      // parts.
      for (int pass = 0; pass < 20; ++pass) a.match(2 + pass);
      std::vector<int64_t> parts;
      for (const auto& fill : a.fills()) parts.push_back(fill.quantity);
      EXPECT_EQ(parts, partial ? c.parts : std::vector<int64_t>{c.quantity});
    }
  }
}

}  // namespace
}  // namespace devbroker
