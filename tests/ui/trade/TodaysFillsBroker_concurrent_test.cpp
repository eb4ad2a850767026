// Today's fills against the development broker, in both markets: one order
// filled in part and one filled whole, each bought with a limit above the
// market, so every fill is at the market price and below the limit. The
// filled tab of the orders screen lists those orders with their own (limit)
// price and the filled quantity; the executions of today carry the traded
// price, the very figures the history's execution list shows for the day.

#include "tests/ui/trade/TradeScreensBrokerFixture.h"

#include <algorithm>
#include <map>
#include <string>

#include "engine/core/JQCalendar.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQUserData.h"
#include "ui/trade/JWHistoryController.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderController.h"
#include "ui/trade/JWRecordsController.h"
#include "ui/trade/JWTradeCell.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"

namespace sessiontest {
namespace {

constexpr uint64_t kFillsTencent = 1000000700;
constexpr uint64_t kFillsApple = 10000000001;

// What one market's screens show for the two orders.
struct FillsMarket {
  bool us;
  const char* screen;
  int64_t partLimit, wholeLimit;  // five-zero limits, both above the market
  int64_t partQuantity, wholeQuantity, fillSize;
  std::string partLimitText, wholeLimitText;  // the order rows' price
  int64_t traded;                             // five-zero market price
  std::string tradedText;                     // the execution rows' price
};

class TodaysFillsTest : public TradeScreensBrokerTest {
 protected:
  using TradeScreensBrokerTest::TradeScreensBrokerTest;

  void login() {
    service().sessionLoginWithUsername("demo", "demo1234");
    ASSERT_TRUE(waitForLogin(0));
    user_ = JQAppData::shareInstance()->user();
    ASSERT_TRUE(user_);
    user_->setOrderPassword(JQUserData::PasswordDigest{7});
  }

  std::shared_ptr<JQSubAccount> account(bool us) const {
    return us ? user_->usAccount() : std::static_pointer_cast<JQSubAccount>(user_->hkAccount());
  }

  void buy(const FillsMarket& m, const char* code, int64_t price, int64_t quantity) {
    std::shared_ptr<JQOrder> order;
    if (m.us) {
      auto o = std::make_shared<JQUOrder>();
      o->setType(JQUOrderType::Normal);
      order = o;
    } else {
      auto o = std::make_shared<JQHOrder>();
      o->setOrderType(JQHOrderType::Normal);
      order = o;
    }
    order->setStock(JQAppData::shareInstance()->stockByCode(code));
    ASSERT_TRUE(order->stock()) << code;
    order->setSide(1);
    order->setPrice(JQFiveZero(price));
    order->setQuantity(quantity);
    if (m.us)
      service().usTradeMananger()->orderMake(order);
    else
      service().hkTradeMananger()->orderMake(order);
  }

  // Places both orders, waits for their fills, then walks the orders screen.
  void check(const FillsMarket& m, const char* code) {
    auto acct = account(m.us);
    buy(m, code, m.partLimit, m.partQuantity);
    ASSERT_TRUE(waitFor([&] { return acct->trades().size() == 1 && acct->orders().size() == 1; }));
    buy(m, code, m.wholeLimit, m.wholeQuantity);
    ASSERT_TRUE(waitFor([&] {
      return acct->trades().size() == 2 && acct->orders().size() == 2 &&
             std::all_of(acct->orders().begin(), acct->orders().end(),
                         [](const auto& o) { return o->successQuantity() > 0; });
    }));
    std::map<std::string, JQFiveZero> limitOf;
    for (const auto& o : acct->orders()) limitOf[o->orderID()] = o->oldPrice();
    for (const auto& t : acct->trades()) {
      EXPECT_EQ(t->price(), JQFiveZero(m.traded)) << "executions of today at the market price";
      EXPECT_GT(limitOf[t->orderID()], t->price()) << "below the order's limit";
      EXPECT_EQ(t->quantity(), m.fillSize);
    }

    auto nav = std::dynamic_pointer_cast<uikit::NavigationController>(
        uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(m.screen));
    ASSERT_TRUE(nav);
    auto screen = std::dynamic_pointer_cast<JWHistoryController>(nav->viewControllers().front());
    ASSERT_TRUE(screen);
    window_->setRootViewController(nav);
    window_->makeKeyAndVisible();
    window_->layoutIfNeeded();
    uiAdvance(0.6);

    // The filled tab: today's orders with a fill, each at its own price.
    tap(*screen->successButton());
    uiAdvance(0.3);
    auto* today = screen->todayOrderController();
    ASSERT_EQ(today->todayOrders().size(), 2u);
    std::map<std::string, std::string> rowPrices, rowFilled;
    for (int r = 0; r < 2; ++r) {
      auto* cell = dynamic_cast<JWOrderCell*>(today->tableView()->cellForRowAtIndexPath({0, r}));
      ASSERT_TRUE(cell);
      rowPrices[cell->order()->orderID()] = cell->priceLabel()->text();
      rowFilled[cell->order()->orderID()] = cell->successLabel()->text();
    }
    for (const auto& o : acct->orders()) {
      const bool part = o->oldQuantity() == m.partQuantity;
      EXPECT_EQ(rowPrices[o->orderID()], part ? m.partLimitText : m.wholeLimitText);
      EXPECT_EQ(rowFilled[o->orderID()], std::to_string(m.fillSize));
      EXPECT_EQ(o->successQuantity() < o->oldQuantity(), part) << "one in part, one whole";
    }

    // The records tab, today: the executions at the traded price.
    tap(*screen->tradesButton());
    uiAdvance(0.3);
    auto* records = screen->recordsController();
    ASSERT_TRUE(waitFor([&] { return !records->enableYears().empty(); }));
    uiAdvance(0.1);
    tap(*records->dateSelectedButton());
    uiAdvance(0.6);
    ASSERT_TRUE(records->todayButton());
    tap(*records->todayButton());
    uiAdvance(0.6);
    ASSERT_EQ(records->mode(), 0);
    ASSERT_EQ(records->traders().size(), 2u);
    auto tradeRows = [&] {
      std::map<std::string, std::string> out;
      auto* table = records->tradesHistoryTableView();
      for (int r = 0; r < table->numberOfRowsInSection(0); ++r) {
        table->scrollToRowAtIndexPath({0, r}, false);
        auto* cell = dynamic_cast<JWTradeCell*>(table->cellForRowAtIndexPath({0, r}));
        if (!cell || !cell->trade()) continue;
        out[cell->trade()->tradeID()] = cell->priceLabel()->text() + " x" + cell->quantLabel()->text();
      }
      return out;
    };
    const auto todayRows = tradeRows();
    ASSERT_EQ(todayRows.size(), 2u);
    for (const auto& [id, text] : todayRows)
      EXPECT_EQ(text, m.tradedText + " x" + std::to_string(m.fillSize)) << id;

    // The same day from the history: the same executions, figure for figure.
    const auto when = acct->trades().front()->date();
    ASSERT_TRUE(when);
    const JQDateComponents day = acct->calendar().components(int64_t(*when));
    records->didPickDateComponents(*records->calendarView(), day, false);
    ASSERT_EQ(records->mode(), 1);
    ASSERT_TRUE(waitFor([&] { return !records->fetching(); }));
    uiAdvance(0.1);
    ASSERT_EQ(records->traders().size(), 2u);
    for (const auto& h : records->traders()) {
      const auto live = std::find_if(acct->trades().begin(), acct->trades().end(),
                                     [&](const auto& t) { return t->tradeID() == h->tradeID(); });
      ASSERT_NE(live, acct->trades().end()) << h->tradeID();
      EXPECT_EQ(h->price(), (*live)->price());
      EXPECT_EQ(h->quantity(), (*live)->quantity());
      EXPECT_EQ(h->orderID(), (*live)->orderID());
    }
    EXPECT_EQ(tradeRows(), todayRows) << "the history's execution list reads as today's";
  }

  std::shared_ptr<JQUserData> user_;
};

class HongKongFillsTest : public TodaysFillsTest {
 protected:
  HongKongFillsTest() : TodaysFillsTest({{kFillsTencent, "00700", 1, 1, 1, 380000}}, kHongKongTrading) {}
};

class UsFillsTest : public TodaysFillsTest {
 protected:
  UsFillsTest() : TodaysFillsTest({{kFillsApple, "AAPL", 1, 11, 4, 190000}}, kUsTrading) {}
};

TEST_F(HongKongFillsTest, FilledOrdersShowTheirLimitAndTodaysExecutionsTheTradedPriceAsTheHistoryDoes) {
  // Each match fills at most 100 shares: 300 is filled in part, 100 whole.
  hk_->setMaxFillPerMatch(100);
  login();
  if (HasFatalFailure()) return;
  check({false, "JWHistoryController_nav", 400'00000, 390'00000, 300, 100, 100, "400.000", "390.000", 380'00000,
         "380.000"},
        "00700");
}

TEST_F(UsFillsTest, FilledOrdersShowTheirLimitAndTodaysExecutionsTheTradedPriceAsTheHistoryDoes) {
  us_->setLiquidity(10);
  login();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitFor([&] { return user_->usAccount()->puchasingPower() > 0; }));
  check({true, "JWUHistoryController_nav", 200'00000, 195'00000, 30, 10, 10, "200", "195", 190'00000, "190.00"},
        "AAPL");
}

}  // namespace
}  // namespace sessiontest
