/*
 * Fills, copies and values holdings. A plain position takes its figures from JSON and computes
 * only its value, while a Hong Kong one derives them from its totals: setStock observes the stock,
 * stockPriceChanged converts each price and recaculateValue works out the figures and posts
 * kJQNotifyProfitChanged. The stock, price and quantity come from the base model. Totals, last
 * day's value and quantity belong in place before setStock, because linking a stock that has a
 * price revalues at once.
 */
#include "engine/core/JQPosition.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQModelValues.h"
#include "engine/core/JQStock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/MainThreadCheck.h"
#include "platform/NotificationCenter.h"

#include <fmt/format.h>

#include <cmath>

using jqmodel::wrapAdd;
using jqmodel::wrapMul;
using jqmodel::wrapSub;

namespace {

// "quantity@average price", the average back in five-zero units.
std::string tradedText(int64_t quantity, int64_t value) {
  constexpr int64_t kUnit = JQFiveZero::kPerUnit;
  // No shares traded gives an average of 0 instead of a division by zero.
  const double average =
      quantity == 0 ? 0.0 : static_cast<double>(value) / static_cast<double>(kUnit) / static_cast<double>(quantity);
  double whole = 0;
  const double fraction = std::modf(average, &whole);
  // Whole and fractional parts are scaled separately and cut, not rounded. For 200 shares and a
  // value of 210,000,000 the average is 10.5, giving 10 x 100,000 + 50,000 = 1,050,000.
  const JQFiveZero price(
      wrapAdd(wrapMul(jqmodel::truncated(whole), kUnit), jqmodel::truncated(fraction * static_cast<double>(kUnit))));
  return fmt::format("{}@{}", static_cast<uint64_t>(quantity), jwFiveZeroMiniTwoFractionString(price));
}

}  // namespace

// --- JQPosition ---

void JQPosition::readDictionary(const nlohmann::json& dictionary) {
  // A key that yields no value leaves its field as it was, so a partial dictionary changes only
  // what it names.
  if (auto v = jqmodel::int64Value(dictionary, "Qty")) setQuantity(*v);
  if (auto v = jqmodel::int64Value(dictionary, "Power")) setQuantityTradeable(*v);
  // The US JSON carries its prices in five-zero already.
  if (auto v = jqmodel::int64Value(dictionary, "CostPrice")) setCostPrice(JQFiveZero(*v));
  if (auto v = jqmodel::int64Value(dictionary, "StockNominal")) setPrice(JQFiveZero(*v));
  if (auto v = jqmodel::int64Value(dictionary, "Profit")) setProfit(*v);
  if (auto v = jqmodel::doubleValue(dictionary, "ProfitRatio")) setProfitRate(*v);
  if (auto v = jqmodel::int64Value(dictionary, "TodayBuyVol")) setTodayBuyQuantity(*v);
  if (auto v = jqmodel::int64Value(dictionary, "TodayBuyTurnover")) setTodayBuyValue(*v);
  if (auto v = jqmodel::int64Value(dictionary, "TodaySellVol")) setTodaySellQuantity(*v);
  if (auto v = jqmodel::int64Value(dictionary, "TodaySellTurnover")) setTodaySellValue(*v);
  if (auto v = jqmodel::int64Value(dictionary, "TodayProfit")) setTodayProfit(*v);
  // Comes last because it needs the price and quantity read above; where those keys were absent it
  // uses the ones already held.
  setValue(wrapMul(price().count(), quantity()));
}

// Turnover, not a balance: buying and selling are added together.
int64_t JQPosition::todayValue() const { return wrapAdd(todayBuyValue_, todaySellValue_); }

std::string JQPosition::todayBuy() const { return tradedText(todayBuyQuantity_, todayBuyValue_); }
std::string JQPosition::todaySell() const { return tradedText(todaySellQuantity_, todaySellValue_); }

bool JQPosition::isEqual(const JQBaseModel& other) const {
  // A model that is not a position is never equal, even with the same symbol.
  const auto* position = dynamic_cast<const JQPosition*>(&other);
  return position && position->symbol() == symbol();
}

int JQPosition::compare(const JQPosition& other) const {
  const int c = symbol().compare(other.symbol());
  // std::string::compare promises only a sign, so the result is brought down to -1, 0 or 1.
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void JQPosition::copyValuesInto(JQBaseModel& target) const {
  JQBaseModel::copyValuesInto(target);
  // A target of another type keeps just the base values copied above. The setters are used so that
  // each change goes through the keyed setValue.
  auto* position = dynamic_cast<JQPosition*>(&target);
  if (!position) return;
  position->setCostPrice(costPrice_);
  position->setProfit(profit_);
  position->setTodayProfit(todayProfit_);
  position->setTodayBuyValue(todayBuyValue_);
  position->setTodaySellValue(todaySellValue_);
  position->setProfitRate(profitRate_);
  position->setQuantityTradeable(quantityTradeable_);
  position->setTodayBuyQuantity(todayBuyQuantity_);
  position->setTodaySellQuantity(todaySellQuantity_);
  position->setValue(value_);
}

// --- JQHPosition ---

JQHPosition::JQHPosition() = default;

// Dropping the token ends the observation (and the quote subscription).
JQHPosition::~JQHPosition() = default;

void JQHPosition::setStock(std::shared_ptr<JQStock> stock) {
  if (!platform::mainQueue()->isCurrent()) {
    // The price observation and its revaluations belong to the main queue.
    std::weak_ptr<JQHPosition> weak = weak_from_this();
    // weak_from_this is empty unless a shared_ptr owns the position. Queuing a raw pointer instead
    // could outlive it, so the link is refused.
    if (weak.expired()) {
      LOG_ERROR("position {} linked off the main queue without an owner; stock not set", symbol());
      return;
    }
    LOG_WARN("position {} linked off the main queue; moved there", symbol());
    // The block holds the stock but only a weak reference to the position, so one released before
    // its turn is skipped.
    platform::mainQueue()->async([weak, stock = std::move(stock)]() mutable {
      if (auto self = weak.lock()) self->setStock(std::move(stock));
    });
    return;
  }
  // The same stock without a token still goes on: copyValuesInto leaves that state, with the stock
  // stored but not yet observed.
  if (stock == this->stock() && (priceToken_ || !stock)) return;
  priceToken_.reset();
  // Must precede observe: the initial delivery runs stockPriceChanged, which reads stock() and
  // would find the old one.
  JQBaseModel::setStock(stock);
  if (stock) {
    // The callback holds a raw `this`, which relies on the token being a member and ending the
    // observation with the position.
    priceToken_ =
        stock->observe(JQStock::kPriceKey, platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                       [this](const platform::ObservedChange&) { stockPriceChanged(); });
  }
}

void JQHPosition::stockPriceChanged() {
  const auto& s = stock();
  if (!s) return;
  const JQThousandths p(s->price());
  // No quote yet: keep the recorded price.
  if (p.isZero()) return;
  // A quote of 10,500 thousandths becomes 1,050,000 five-zero units.
  setPrice(JQFiveZero::fromThousandths(p));
  recaculateValue();
}

void JQHPosition::recaculateValue() {
  // Value comes first because both profits use it, and cost price precedes the rate. With 200
  // shares at 1,050,000, total cost 200,000,000 and no sales, value is 210,000,000, cost price
  // 1,000,000, profit 10,000,000 and rate 0.05. With no shares, value and cost price are 0 and
  // profit is sales minus cost.
  const int64_t q = quantity();
  setValue(wrapMul(price().count(), q));
  setTodayProfit(wrapSub(wrapAdd(wrapSub(todaySellValue(), todayBuyValue()), value()), lastDayValue_));
  // Money over shares: a price in the same five-zero unit.
  setCostPrice(JQFiveZero(q != 0 ? jqmodel::wrapDiv(wrapSub(totalCost_, totalSales_), q) : int64_t{0}));
  const int64_t cost = costPrice().count();
  // Sales that reach or exceed the total cost push the cost price of a held position to zero or
  // below; the rate is then 0 while the profit still counts in full.
  setProfitRate(cost > 0 ? static_cast<double>(wrapSub(price().count(), cost)) / static_cast<double>(cost) : 0.0);
  setProfit(wrapAdd(wrapSub(totalSales_, totalCost_), value()));
  // Positions are revalued on the trade session's queue too; the account
  // that observes this takes it on any thread and moves to the main queue.
  platform::AnyThreadAllowed anyThread;
  platform::NotificationCenter::defaultCenter().post(kJQNotifyProfitChanged, static_cast<const JQPosition*>(this));
}

void JQHPosition::copyValuesInto(JQBaseModel& target) const {
  JQPosition::copyValuesInto(target);
  auto* position = dynamic_cast<JQHPosition*>(&target);
  if (!position) return;
  // The totals go in before the setStock at the end, since linking revalues the copy and would
  // otherwise use the target's old ones.
  position->setTotalCost(totalCost_);
  position->setTotalSales(totalSales_);
  position->setLastDayValue(lastDayValue_);
  position->setMarginRatio(marginRatio_);
  position->setSimulation(simulation_);
  // The base copy stored the stock without observing it.
  position->setStock(position->stock());
}
