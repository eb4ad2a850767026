/*
 * Checks what an account derives from its cash, positions and trades: total value, purchasing
 * power, cash to recover and profit rate, and the largest buy or sell it allows for an order.
 * Money is in integer five-zero units. Setting the inputs does not yet value the account;
 * recaculateValue does, called by the test or set off by a change in one of the account's
 * positions. The order limits are then worked out on demand from the purchasing power or the
 * tradeable quantity, in whole lots.
 */
#include "engine/core/JQSubAccount.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQUserData.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"

namespace {

class JQSubAccountTest : public testengine::DataCase {};
class JQHSubAccountTest : public testengine::DataCase {};

struct JQHSubAccountEnvironment : ::testing::Environment {
  void SetUp() override {
    main = platform::PumpedMainQueue::create();
    platform::setMainQueue(main);
  }
  std::shared_ptr<platform::PumpedMainQueue> main;
};
[[maybe_unused]] auto* const gJQHSubAccountEnv = testsupport::addFileEnvironment(__FILE__, new JQHSubAccountEnvironment);

constexpr int64_t kOneUnit = 100000;

// Price and today's profit are in five-zero units, the quantity in shares. The position comes back
// without a valuation of its own, since recaculateValue is not called here.
std::shared_ptr<JQHPosition> position(const std::string& symbol, int64_t price, int64_t quantity, double marginRatio,
                                      int64_t todayProfit = 0) {
  auto p = std::make_shared<JQHPosition>();
  p->setSymbol(symbol);
  p->setCode(symbol);
  p->setPrice(JQFiveZero(price));
  p->setQuantity(quantity);
  p->setMarginRatio(marginRatio);
  p->setTodayProfit(todayProfit);
  return p;
}

TEST_F(JQSubAccountTest, StateTexts) {
  // States without a text of their own, here 7 and -1, read the same as state 3, which is also
  // what a new account starts with.
  const std::pair<int, const char*> cases[] = {{0, "未开户"},   {1, "请求开户"},   {2, "即将开通"}, {3, "正常"},
                                               {4, "禁止交易"}, {5, "禁止登录"},   {6, "交易未开启"}, {7, "正常"},
                                               {-1, "正常"}};
  JQSubAccount account;
  EXPECT_EQ(account.accountState(), 3);
  EXPECT_EQ(account.accountStateString(), "正常");
  for (const auto& [state, text] : cases) {
    account.setAccountState(state);
    EXPECT_EQ(account.accountStateString(), text) << state;
  }
  // An empty currency is stored as one space, so the getter does not return an empty text.
  account.setCurrency("");
  EXPECT_EQ(account.currency(), " ");
}

TEST_F(JQSubAccountTest, TypeAndMarketTextsBelongToTheUsersAccounts) {
  auto user = std::make_shared<JQUserData>();
  // The texts depend on whose account this is: the account is looked for among those of the user
  // held by the shared data. Once that user is cleared at the end, the same account object has no
  // text any more.
  JQAppData::shareInstance()->setUser(user);
  EXPECT_EQ(user->hkAccount()->accountTypeString(), "港股现金账户");
  user->hkAccount()->setAccountType(1);
  EXPECT_EQ(user->hkAccount()->accountTypeString(), "保证金账户");
  // Type 1 alone gets the margin text. Type 2 reads as a cash account here, while the valuation
  // further down treats it as margin.
  user->hkAccount()->setAccountType(2);
  EXPECT_EQ(user->hkAccount()->accountTypeString(), "港股现金账户");
  EXPECT_EQ(user->hkAccount()->accountMarketString(), "港股");
  EXPECT_EQ(user->usAccount()->accountTypeString(), "美股现金账户");
  EXPECT_EQ(user->usAccount()->accountMarketString(), "美股");
  EXPECT_EQ(user->usAccount()->description(), "美股");
  EXPECT_EQ(user->hkSimulationAccount()->accountTypeString(), std::nullopt);
  EXPECT_EQ(user->hkSimulationAccount()->accountMarketString(), std::nullopt);
  JQAppData::shareInstance()->setUser(nullptr);
  EXPECT_EQ(user->hkAccount()->accountTypeString(), std::nullopt);
}

TEST_F(JQHSubAccountTest, CashAccountValuation) {
  auto account = std::make_shared<JQHSubAccount>();
  account->setCash(-100 * kOneUnit);
  account->setPositions({position("A", 2 * kOneUnit, 100, 0.5, 3 * kOneUnit), position("B", kOneUnit, 50, 0.5, -kOneUnit)});
  account->setTrades({std::make_shared<JQTrade>(), std::make_shared<JQTrade>()});
  account->setTodayBuy(7);
  account->setTodaySell(8);
  account->setOpenCash(100 * kOneUnit);
  account->setOpenMarketVal(300 * kOneUnit);
  // Profit adds up the positions' today's profits, 3 - 1 = 2, and the value is 2 x 100 + 1 x 50 =
  // 250, which with cash of -100 leaves a balance of 150. A cash account gives its positions no
  // margin value despite their ratio of 0.5, so negative cash means no purchasing power and the
  // whole 100 to recover. The rate is 2 over the opening total, 100 + 300.
  account->recaculateValue();
  EXPECT_EQ(account->profit(), 2 * kOneUnit);
  EXPECT_EQ(account->positionValue(), 250 * kOneUnit);
  EXPECT_EQ(account->balance(), 150 * kOneUnit);
  EXPECT_EQ(account->positionMarginValue(), 0);
  EXPECT_EQ(account->puchasingPower(), 0);
  EXPECT_EQ(account->recoverCash(), 100 * kOneUnit);
  EXPECT_DOUBLE_EQ(account->profitRate(), 2.0 / 400.0);
  EXPECT_EQ(account->tradesCount(), 2u);
  EXPECT_EQ(account->turnover(), 15);

  account->setCash(500 * kOneUnit);
  account->setFreezeCash(100 * kOneUnit);
  account->setLoanOrMta(50 * kOneUnit);
  account->setOpenCash(0);
  account->setOpenMarketVal(0);
  // Purchasing power is now cash less frozen cash plus the loan or MTA amount: 500 - 100 + 50 =
  // 450. With an opening total of 0 there is nothing to divide by, so the earlier rate stays.
  account->recaculateValue();
  EXPECT_EQ(account->puchasingPower(), 450 * kOneUnit);
  EXPECT_EQ(account->recoverCash(), 0);
  EXPECT_DOUBLE_EQ(account->profitRate(), 2.0 / 400.0);  // no opening value: kept
}

struct MarginCase {
  uint8_t type;
  int64_t cash;
  int64_t positionValue;  // one position at price 1.0, margin ratio 1
  // Credit is cash times the first factor plus the positions' margin value times the second. In
  // the first case that is 1000 x 1.0 + 800 x 0.5 = 1400.
  double cashFactor, positionFactor;
  // The upper limit for the credit; cash that is already higher is not cut down to it.
  int64_t line;
  // When debt exceeds the positions, power is 0 and recover is the gap: the last case has a credit
  // of -500 + 200 x 0.5 = -400, so no power, and 500 - 200 = 300 to recover.
  int64_t power, recover;
};

TEST_F(JQHSubAccountTest, MarginAccountValuation) {
  const MarginCase cases[] = {
      // Credit 1,400 capped by the line of 1,200, above the cash.
      {1, 1000 * kOneUnit, 800 * kOneUnit, 1.0, 0.5, 1200 * kOneUnit, 1200 * kOneUnit, 0},
      // Every type other than 0 is valued as margin.
      {2, 1000 * kOneUnit, 800 * kOneUnit, 1.0, 0.5, 1200 * kOneUnit, 1200 * kOneUnit, 0},
      // Cash above the credit keeps the cash.
      {1, 1000 * kOneUnit, 0, 0.5, 0.5, 2000 * kOneUnit, 1000 * kOneUnit, 0},
      // Nothing at all: no power, nothing to recover.
      {1, 0, 0, 1.0, 0.5, 500 * kOneUnit, 0, 0},
      // Debt covered by the positions: the credit, capped.
      {1, -100 * kOneUnit, 400 * kOneUnit, 1.0, 0.5, 1000 * kOneUnit, 100 * kOneUnit, 0},
      // Debt above the positions: recover the difference.
      {1, -500 * kOneUnit, 200 * kOneUnit, 1.0, 0.5, 1000 * kOneUnit, 0, 300 * kOneUnit},
  };
  for (const auto& c : cases) {
    auto account = std::make_shared<JQHSubAccount>();
    account->setAccountType(c.type);
    account->setCash(c.cash);
    account->setCashFactor(c.cashFactor);
    account->setPositionFactor(c.positionFactor);
    account->setLoanOrMta(c.line);
    // At a price of 1.0 the quantity equals the value in whole units, and a margin ratio of 1
    // makes the margin value the same as the plain value, which the first check below relies on.
    account->setPositions({position("A", kOneUnit, c.positionValue / kOneUnit, 1.0)});
    account->recaculateValue();
    SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " cash " << c.cash << " value " << c.positionValue);
    EXPECT_EQ(account->positionMarginValue(), c.positionValue);
    EXPECT_EQ(account->puchasingPower(), c.power);
    EXPECT_EQ(account->recoverCash(), c.recover);
  }
}

TEST_F(JQHSubAccountTest, RevaluesWhenOneOfItsPositionsChanges) {
  auto account = std::make_shared<JQHSubAccount>();
  auto mine = position("00005.HK", kOneUnit, 100, 0);
  account->setPositions({mine});
  auto stranger = position("00001.HK", kOneUnit, 100, 0);
  // A revalued position announces its change, and the account must react to its own positions
  // only. The total still being 0 also shows that setPositions alone does not value the account.
  stranger->recaculateValue();
  EXPECT_EQ(account->positionValue(), 0);
  mine->setPrice(JQFiveZero(3 * kOneUnit));
  mine->recaculateValue();
  EXPECT_EQ(account->positionValue(), 300 * kOneUnit);
}

TEST_F(JQSubAccountTest, LargestBuy) {
  auto stock = std::make_shared<JQStock>();
  stock->setUnit(100);
  stock->setLastClosePrice(1000);
  JQSubAccount account;
  account.setPuchasingPower(1000 * kOneUnit);

  JQHOrder order;
  order.setPrice(JQFiveZero(3 * kOneUnit));
  // 1000 / 3.0 pays for 333 shares, cut down to whole lots of 100.
  EXPECT_EQ(account.maxBuyForOrder(order), 300u);  // no stock: lot 0 means 100
  order.setStock(stock);
  EXPECT_EQ(account.maxBuyForOrder(order), 300u);
  order.setPrice(JQFiveZero(0));
  EXPECT_EQ(account.maxBuyForOrder(order), 0u);
  order.setPrice(JQFiveZero(-kOneUnit));
  EXPECT_EQ(account.maxBuyForOrder(order), 0u);
  // Auction: 130 % of the previous close 1.000, whatever the price.
  order.setOrderType(JQHOrderType::Auction);
  // The stock's close of 1000 thousandths is 1.000, so a share is reckoned at 1.3: 1000 / 1.3 =
  // 769, or 700 in whole lots. The order's own price is still negative and plays no part.
  EXPECT_EQ(account.maxBuyForOrder(order), 700u);
  order.setOrderType(JQHOrderType::Limit);
  // A modification adds what the working order holds back: 200 x 2.0.
  order.setPrice(JQFiveZero(3 * kOneUnit));
  // An order ID marks the order as a modification. Its unfilled 300 - 100 = 200 shares at the old
  // price 2.0 give back 400, so 1400 / 3.0 = 466, or 400 in whole lots.
  order.setOrderID("5");
  order.setOldPrice(JQFiveZero(2 * kOneUnit));
  order.setOldQuantity(300);
  order.setSuccessQuantity(100);
  EXPECT_EQ(account.maxBuyForOrder(order), 400u);
  // A working sell holds no cash, and a conditional order holds nothing
  // until it fires: neither gives anything back.
  order.setSide(2);
  EXPECT_EQ(account.maxBuyForOrder(order), 300u);
  order.setSide(1);
  order.setOrderType(JQHOrderType::Conditional);
  EXPECT_EQ(account.maxBuyForOrder(order), 300u);
  order.setOrderType(JQHOrderType::Limit);

  JQUOrder us;  // US default lot is 1
  us.setPrice(JQFiveZero(3 * kOneUnit));
  EXPECT_EQ(account.maxBuyForOrder(us), 333u);
  // The result is unsigned, so negative power has to end at 0 and not wrap into a huge quantity.
  account.setPuchasingPower(-10 * kOneUnit);
  EXPECT_EQ(account.maxBuyForOrder(us), 0u);
  // A lot costing more than any power buys nothing instead of overflowing.
  account.setPuchasingPower(INT64_MAX);
  // This order is still a modification that gives back 400, yet the expected figure counts
  // INT64_MAX alone: the sum has to stop there and not overflow.
  EXPECT_EQ(account.maxBuyForOrder(order), static_cast<uint64_t>(INT64_MAX / (3 * kOneUnit * 100) * 100));
  order.setPrice(JQFiveZero(INT64_MAX));
  EXPECT_EQ(account.maxBuyForOrder(order), 0u);
}

TEST_F(JQSubAccountTest, LargestSell) {
  JQSubAccount account;
  auto held = position("00700", kOneUnit, 500, 0);
  held->setQuantityTradeable(50);
  auto blank = position("", kOneUnit, 500, 0);
  // This position stands first in the list with an empty code and plenty of shares, so an order
  // without a code would pick it up if empty codes were allowed to match.
  blank->setQuantityTradeable(999);
  account.setPositions({blank, held});
  auto stock = std::make_shared<JQStock>();
  stock->setCode("00700");
  stock->setUnit(50);

  JQHOrder order;
  order.setStock(stock);
  // The limit follows the 50 tradeable shares, not the 500 held.
  EXPECT_EQ(account.maxSellForOrder(order), 50u);
  // Modification of a partly filled buy order: it holds no shares.
  order.setOrderID("9");
  order.setOldQuantity(300);
  order.setSuccessQuantity(100);
  EXPECT_EQ(account.maxSellForOrder(order), 50u);
  // A conditional sell holds none until it fires.
  order.setSide(2);
  order.setOrderType(JQHOrderType::Conditional);
  EXPECT_EQ(account.maxSellForOrder(order), 50u);
  // A working sell: old 300, filled 100, tradeable 50.
  order.setOrderType(JQHOrderType::Normal);
  // The unfilled part of the working sell is added to what is tradeable: 300 - 100 + 50 = 250,
  // which is five lots of 50. With lots of 100 the same 250 shares give 200.
  EXPECT_EQ(account.maxSellForOrder(order), 250u);
  stock->setUnit(100);
  EXPECT_EQ(account.maxSellForOrder(order), 200u);
  stock->setUnit(0);  // lot 0: the Hong Kong default 100
  EXPECT_EQ(account.maxSellForOrder(order), 200u);

  JQHOrder unknown;
  unknown.setCode("99999");
  EXPECT_EQ(account.maxSellForOrder(unknown), 0u);
  JQHOrder noCode;  // an empty code matches no position
  EXPECT_EQ(account.maxSellForOrder(noCode), 0u);
  // A negative tradeable quantity must give 0, since the result is unsigned. The US order's lot of
  // 1 keeps lot rounding from hiding a wrong sign.
  held->setQuantityTradeable(-150);
  JQUOrder negative;
  negative.setCode("00700");
  EXPECT_EQ(account.maxSellForOrder(negative), 0u);
}

TEST_F(JQSubAccountTest, ReleasedRealAccountClearsPositionMarks) {
  auto stock = std::make_shared<JQStock>();
  stock->setHasPosition(true);
  auto p = std::make_shared<JQPosition>();
  p->setStock(stock);
  {
    // Each account lives in its own block, so its destructor has run before the mark is checked. A
    // simulated account leaves the stock's mark alone; a real one clears it.
    JQSubAccount simulated;
    simulated.setSimulation(true);
    simulated.setPositions({p});
  }
  EXPECT_TRUE(stock->hasPosition());
  { JQSubAccount real; real.setPositions({p}); }
  EXPECT_FALSE(stock->hasPosition());
}

}  // namespace
