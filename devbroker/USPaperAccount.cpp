/*
 * Runs one user's simulated US stock account in memory. An order is checked against a market price
 * and against free cash or unsold shares, stored, and tried at once; later passes of match retry
 * it until it fills, is cancelled or expires. Cash held and shares promised are not stored but
 * recomputed from the orders, so an order's status and filled quantity decide what can still be
 * spent or sold. A fill moves cash, position and turnover together and notes the touched ids in a
 * Changes value, from which the caller knows what to announce. The record functions turn this
 * state into JSON.
 */
#include "devbroker/USPaperAccount.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQCalendar.h"

#include <algorithm>
#include <cmath>

namespace devbroker {

namespace {

// The checked builtin turns an overflowing product into nullopt instead of undefined signed
// overflow. Callers then either refuse the action or count the amount as 0.
std::optional<int64_t> times(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) return std::nullopt;
  return out;
}

std::optional<int64_t> plus(int64_t a, int64_t b) {
  int64_t out = 0;
  if (__builtin_add_overflow(a, b, &out)) return std::nullopt;
  return out;
}

// Any side but 1 counts as a sell here, so place rejects values other than 1 and 2 before an order
// is stored.
bool isBuy(int side) { return side == 1; }

// What an order its day closed on unfilled carries.
constexpr const char* kExpiredText = "当日未成交，订单已失效";

}  // namespace

// Order ids are searched for first because the same order can appear in both sets of changes.
// Fills are appended unchecked, as each execution gets its own id.
void USPaperAccount::Changes::merge(const Changes& other) {
  for (const auto& o : other.orders)
    if (std::find(orders.begin(), orders.end(), o) == orders.end()) orders.push_back(o);
  fills.insert(fills.end(), other.fills.begin(), other.fills.end());
  symbols.insert(other.symbols.begin(), other.symbols.end());
  cash = cash || other.cash;
}

// openCash_ starts equal to the cash, so an account without positions begins with a profit of 0.
USPaperAccount::USPaperAccount(uint64_t userID, PriceSource prices, int64_t cash)
    : userID_(userID), prices_(std::move(prices)), cash_(cash), openCash_(cash) {}

// Converts thousandths to the five-zero scale: 12.34 arrives as 12340 and becomes 1234000. The
// value is widened to 64 bits before multiplying. Without a price source the result is 0, which
// callers treat as an unknown symbol.
int64_t USPaperAccount::marketPrice(const std::string& symbol) const {
  const uint32_t thousandths = prices_ ? prices_(symbol) : 0;
  return static_cast<int64_t>(thousandths) * 100;
}

// Just the unfilled part of a working buy holds cash. A buy of 100 at 10.00 (1000000) with 40
// filled holds 60 * 1000000 = 60000000, which is 600.00. Sells and orders in another status hold
// 0.
std::optional<int64_t> USPaperAccount::reserveOf(const Order& order) {
  if (!isBuy(order.side) || order.status != 2) return 0;
  return times(order.reservedPrice, order.quantity - order.filled);
}

// Reserves stay inside cash_ and are added up afresh on each call, so ending or filling an order
// frees its cash without a separate step. An overflowing reserve would count as 0, but place and
// modify refuse such orders.
int64_t USPaperAccount::held() const {
  int64_t total = 0;
  for (const auto& o : orders_) total += reserveOf(o).value_or(0);
  return total;
}

// Values positions at the current price, not at cost; a symbol without a price adds 0.
int64_t USPaperAccount::stockValue() const {
  int64_t total = 0;
  for (const auto& [symbol, p] : positions_) total += times(p.quantity, marketPrice(symbol)).value_or(0);
  return total;
}

// Shares promised to working sells, counting just their unfilled part. The except id leaves out an
// order that is being changed, which would otherwise compete with itself for shares.
int64_t USPaperAccount::openSellQuantity(const std::string& symbol, const std::string& except) const {
  int64_t total = 0;
  for (const auto& o : orders_)
    if (o.status == 2 && !isBuy(o.side) && o.symbol == symbol && o.orderID != except) total += o.quantity - o.filled;
  return total;
}

// The pointer refers into orders_, so it must not be kept across a push_back, which may move the
// orders.
USPaperAccount::Order* USPaperAccount::findOrder(const std::string& orderID) {
  for (auto& o : orders_)
    if (o.orderID == orderID) return &o;
  return nullptr;
}

const USPaperAccount::Order* USPaperAccount::order(const std::string& orderID) const {
  for (const auto& o : orders_)
    if (o.orderID == orderID) return &o;
  return nullptr;
}

// Null means the symbol was never touched. A position that was sold out stays in the map and is
// returned with quantity 0, so callers must look at the quantity too.
const USPaperAccount::Position* USPaperAccount::position(const std::string& symbol) const {
  auto it = positions_.find(symbol);
  return it == positions_.end() ? nullptr : &it->second;
}

// A refusal carries empty changes and no order id, so there is nothing to announce. A nullopt
// error leaves the client with the code alone.
USPaperAccount::Outcome USPaperAccount::refuse(int result, std::optional<std::string> error) const {
  Outcome out;
  out.result = result;
  out.error = std::move(error);
  return out;
}

// All checks come before the first change of state, so a refused order leaves no trace in the
// account. An accepted one may already be partly or fully filled when this returns.
USPaperAccount::Outcome USPaperAccount::place(int type, int side, const std::string& symbol, int64_t quantity,
                                              int64_t price, double now) {
  if (type != 1 && type != 2) return refuse(kRefused, "不支持的订单类型");
  if (side != 1 && side != 2) return refuse(kRefused, "不支持的买卖方向");
  // The price is needed for limit orders too: a symbol priced at 0 is refused as unknown, whatever
  // limit was sent.
  const int64_t market = marketPrice(symbol);
  if (market <= 0) return refuse(kRefused, "股票代码无效");
  if (quantity <= 0 || quantity > kMaxQuantity) return refuse(kRefused, "数量无效");
  if (type == 2 && (price <= 0 || price > kMaxPrice)) return refuse(kRefused, "价格无效");
  // A price sent along with a market order is dropped, so its record shows 0.
  if (type == 1) price = 0;

  Order order;
  order.symbol = symbol;
  order.side = side;
  order.type = type;
  order.price = price;
  order.quantity = quantity;
  // A market order has no limit to hold cash at, so today's price stands in for it. The fill may
  // happen at a higher price, which fillOrder checks for separately.
  order.reservedPrice = type == 1 ? market : price;
  order.createTime = order.updateTime = now;
  // Fixed when the order is placed; match compares it with the clock to decide when the order
  // expires.
  order.day = hours_.orderDay(static_cast<int64_t>(now));
  if (isBuy(side)) {
    const auto reserve = reserveOf(order);
    // The new order is not in orders_ yet, so held() covers the other orders alone. With 1,000.00
    // in cash and 300.00 held, a buy needing 800.00 is refused because 700.00 is free.
    if (!reserve || *reserve > cash_ - held()) return refuse(kInsufficientFunds, std::nullopt);
  } else {
    const Position* p = position(symbol);
    // With 100 shares held and 30 of them in working sells, 70 can still be offered.
    const int64_t available = (p ? p->quantity : 0) - openSellQuantity(symbol, {});
    if (quantity > available) return refuse(kRefused, "可卖数量不足");
  }
  // Numbered after the checks, so refusals use up no id. The first order of a new account is
  // 70000001, and the counter is saved with the account so that ids do not repeat after a reload.
  order.orderID = std::to_string(70000000 + nextOrder_++);
  orders_.push_back(order);

  Outcome out;
  // The day must turn before the fill. Otherwise the fill would be added to the old day's figures
  // and then cleared with them.
  startDay(now, out.changes);
  out.orderID = order.orderID;
  out.changes.orders.push_back(order.orderID);
  // Set even without a fill, because a waiting buy already changes the cash held and the buying
  // power.
  out.changes.cash = true;
  // Works on the stored copy; the local order would not keep the filled quantity.
  fillOrder(orders_.back(), now, out.changes);
  return out;
}

// Moves the daily figures to the day of now. The first day seen, or a clock that went back, just
// sets day_ and resets nothing. A later day resets the figures, and the same day does nothing, so
// repeated calls are harmless.
void USPaperAccount::startDay(double now, Changes& changes) {
  const int32_t today = hours_.localDay(static_cast<int64_t>(now));
  if (day_ == TradingHours::kAnyDay || today < day_) {
    day_ = today;
    return;
  }
  if (today == day_) return;
  // A new day: its figures start from the cash and positions as they stand.
  openCash_ = cash_;
  turnover_ = 0;
  for (auto& [symbol, p] : positions_) {
    p.todayBuyQuantity = p.todayBuyValue = p.todaySellQuantity = p.todaySellValue = 0;
    // Sold-out positions are reset as well but not reported, since there is no holding left to
    // show.
    if (p.quantity > 0) changes.symbols.insert(symbol);
  }
  changes.cash = true;
  day_ = today;
}

// Replaces price, type and total quantity of a working order while keeping its id, filled part,
// creation time and trading day. The edits are made on a copy that is written back after the last
// check, so a refusal leaves the order as it was.
USPaperAccount::Outcome USPaperAccount::modify(const std::string& orderID, int type, int side,
                                               const std::string& symbol, int64_t quantity, int64_t price,
                                               double now) {
  Order* o = findOrder(orderID);
  if (!o) return refuse(kNoSuchOrder, "订单不存在");
  // Cancelled, expired or filled meanwhile (from another session, or by the
  // market): the refusal says which.
  if (o->status == 3) return refuse(kRefused, o->lastError == kExpiredText ? kExpiredText : "订单已撤销");
  // A completely filled order keeps status 2; it is recognised by filled having reached quantity.
  if (o->status == 2 && o->filled >= o->quantity) return refuse(kRefused, "订单已全部成交");
  if (o->status != 2) return refuse(kRefused, "订单不可修改");
  if (o->symbol != symbol || o->side != side) return refuse(kRefused, "不可更改股票或方向");
  if (type != 1 && type != 2) return refuse(kRefused, "不支持的订单类型");
  // The quantity is the order's new total, not the remainder. An order for 100 with 40 filled can
  // be cut to 41 but not to 40.
  if (quantity <= o->filled || quantity > kMaxQuantity) return refuse(kRefused, "数量无效");
  if (type == 2 && (price <= 0 || price > kMaxPrice)) return refuse(kRefused, "价格无效");
  if (type == 1) price = 0;

  Order changed = *o;
  changed.type = type;
  changed.price = price;
  changed.quantity = quantity;
  changed.reservedPrice = type == 1 ? marketPrice(symbol) : price;
  if (isBuy(side)) {
    const auto reserve = reserveOf(changed);
    // held() still includes this order's present reserve, so it is added back before comparing.
    // With 1,000.00 in cash, 600.00 held by this order and 100.00 by another, 900.00 is free for
    // the changed order.
    const int64_t free = cash_ - held() + reserveOf(*o).value_or(0);
    if (!reserve || *reserve > free) return refuse(kInsufficientFunds, std::nullopt);
  } else {
    const Position* p = position(symbol);
    const int64_t available = (p ? p->quantity : 0) - openSellQuantity(symbol, orderID);
    // Shares already sold have left the position, so just the remainder needs cover. After 20 of a
    // 50-share sell have filled from a holding of 100, raising the order to 100 needs 80 shares,
    // exactly what is left.
    if (quantity - o->filled > available) return refuse(kRefused, "可卖数量不足");
  }
  changed.updateTime = now;
  changed.lastError.clear();
  *o = changed;

  Outcome out;
  out.orderID = orderID;
  out.changes.orders.push_back(orderID);
  out.changes.cash = true;
  // The new terms may match the market right away, so the order is tried now instead of at the
  // next pass.
  fillOrder(*o, now, out.changes);
  return out;
}

// No cash is paid back, because a reserve was never taken out of cash_. Status 3 is enough:
// reserveOf and openSellQuantity both stop counting the order.
USPaperAccount::Outcome USPaperAccount::cancel(const std::string& orderID, double now) {
  Order* o = findOrder(orderID);
  if (!o) return refuse(kNoSuchOrder, "订单不存在");
  if (o->status != 2) return refuse(kRefused, "订单不可撤销");
  o->status = 3;
  o->updateTime = now;
  Outcome out;
  out.orderID = orderID;
  out.changes.orders.push_back(orderID);
  out.changes.cash = true;
  return out;
}

// Finding nothing to cancel is still a success with result 0, and the changes then stay empty.
USPaperAccount::Outcome USPaperAccount::cancelAll(double now) {
  Outcome out;
  for (auto& o : orders_) {
    if (o.status != 2) continue;
    o.status = 3;
    o.updateTime = now;
    out.changes.orders.push_back(o.orderID);
    out.changes.cash = true;
  }
  return out;
}

// The day turns first so that fills count toward the new day. Expiry runs over all orders before
// any fill, so an outdated order cannot fill at the next opening and its held cash is already free
// for the others.
USPaperAccount::Changes USPaperAccount::match(double now) {
  Changes changes;
  startDay(now, changes);
  for (auto& o : orders_) {
    // Completely filled orders also have status 2, so they are skipped here to keep them from
    // being marked expired.
    if (o.status != 2 || o.filled >= o.quantity || !hours_.expired(o.day, static_cast<int64_t>(now))) continue;
    o.status = 3;
    o.lastError = kExpiredText;
    o.updateTime = now;
    changes.orders.push_back(o.orderID);
    changes.cash = true;
  }
  // Orders are tried in the order they were placed, so the older one gets first claim on cash and
  // shares.
  for (auto& o : orders_) fillOrder(o, now, changes);
  return changes;
}

// Attempts one execution at the market price and returns false when there is none. Each test that
// can fail comes before cash, position or order is changed, so a failed attempt leaves the amounts
// intact and the order waiting for the next pass.
bool USPaperAccount::fillOrder(Order& order, double now, Changes& changes) {
  if (order.status != 2 || order.filled >= order.quantity) return false;
  // Outside the session it waits; at the opening it takes the opening price.
  if (!hours_.trading(static_cast<int64_t>(now))) return false;
  const int64_t market = marketPrice(order.symbol);
  if (market <= 0) return false;
  const bool buy = isBuy(order.side);
  // The limit decides whether to trade, not at what price: a buy limited to 10.00 fills at 9.80
  // when the market stands there.
  const bool marketable = order.type == 1 || (buy ? order.price >= market : order.price <= market);
  if (!marketable) return false;
  int64_t quantity = order.quantity - order.filled;
  if (liquidity_ > 0) quantity = std::min(quantity, liquidity_);
  // The quarter is taken from the whole order and rounded up, not from what remains. An order for
  // 10 allows 10 / 4 + 1 = 3 per pass and so fills as 3, 3, 3 and 1.
  if (partialFills_)
    quantity = std::min(quantity, std::max<int64_t>(order.quantity / 4 + (order.quantity % 4 != 0), 1));
  // Creates an empty entry on the first attempt for a symbol, which stays even if the attempt
  // fails below. Lists of holdings therefore filter on quantity.
  Position& p = positions_[order.symbol];
  p.symbol = order.symbol;
  // Caps a sell at the shares really held, so a position cannot go negative.
  if (!buy) quantity = std::min(quantity, p.quantity);
  if (quantity <= 0) return false;
  const auto value = times(market, quantity);
  if (!value) return false;

  if (buy) {
    // The order's own reserve is freed by the fill; the rest must stay covered.
    const auto reserved = times(order.reservedPrice, quantity);
    // held() still contains this order's reserve, so just the excess over it must fit into free
    // cash. A market buy of 100 reserved at 10.00 that now costs 10.50 needs 50.00 more; with
    // 30.00 free it is not filled and keeps waiting.
    if (!reserved || *value - *reserved > cash_ - held()) return false;
    const auto cost = plus(p.cost, *value);
    if (!cost) return false;
    cash_ -= *value;
    p.quantity += quantity;
    p.cost = *cost;
    p.todayBuyQuantity += quantity;
    p.todayBuyValue += *value;
  } else {
    // Takes the sold shares' part of the total cost, rounded down, with a 128-bit product so that
    // it cannot overflow. Selling 1 of 3 shares that cost 100 units removes 33 and leaves 67;
    // selling the other 2 removes all 67, so a closed position ends at cost 0.
    const int64_t costPart =
        static_cast<int64_t>(static_cast<__int128>(p.cost) * quantity / std::max<int64_t>(p.quantity, 1));
    cash_ += *value;
    p.cost -= costPart;
    p.realized += *value - costPart;
    p.quantity -= quantity;
    p.todaySellQuantity += quantity;
    p.todaySellValue += *value;
  }
  // Buys and sells both add to the turnover.
  turnover_ += *value;
  // This also shrinks the order's reserve, so it has to follow the cash check above.
  order.filled += quantity;
  order.updateTime = now;

  Fill fill;
  fill.fillID = std::to_string(90000000 + nextFill_++);
  fill.orderID = order.orderID;
  fill.symbol = order.symbol;
  fill.side = order.side;
  fill.quantity = quantity;
  fill.price = market;
  fill.time = now;
  fills_.push_back(fill);

  // place and modify have already listed the order, while match has not; the search keeps it from
  // being announced twice.
  if (std::find(changes.orders.begin(), changes.orders.end(), order.orderID) == changes.orders.end())
    changes.orders.push_back(order.orderID);
  changes.fills.push_back(fill.fillID);
  changes.symbols.insert(order.symbol);
  changes.cash = true;
  return true;
}

// ---- records

nlohmann::json USPaperAccount::orderRecord(const Order& o) const {
  // StockName repeats the symbol, as an order keeps no other name.
  return {{"Symbol", o.symbol},        {"StockName", o.symbol},   {"Side", o.side},
          {"OrderId", o.orderID},      {"OrderType", o.type},     {"OrderStatus", o.status},
          {"Price", o.price},          {"OrderQty", o.quantity},  {"CumQty", o.filled},
          {"LastError", o.lastError},  {"CreateTime", o.createTime}, {"UpdateTime", o.updateTime}};
}

nlohmann::json USPaperAccount::fillRecord(const Fill& f) const {
  return {{"Symbol", f.symbol},   {"StockName", f.symbol}, {"Side", f.side},         {"OrderId", f.orderID},
          {"OrderFillId", f.fillID}, {"ExecQty", f.quantity}, {"ExecPrice", f.price}, {"CreateTime", f.time}};
}

nlohmann::json USPaperAccount::positionRecord(const Position& p) const {
  const int64_t market = marketPrice(p.symbol);
  const int64_t value = times(p.quantity, market).value_or(0);
  // Adds the gain on shares still held to what earlier sales brought. Buy 100 at 10.00, sell 40 at
  // 12.00, and with the market at 11.00 this is 660.00 - 600.00 + 80.00 = 140.00.
  const int64_t profit = value - p.cost + p.realized;
  // Power is what can still be offered for sale, after working sells. CostPrice is the average
  // cost with the fraction cut off, and both divisions are guarded for a position with no shares
  // or cost. ProfitRatio leaves out realized profit: 60.00 on 600.00 gives 0.1.
  return {{"Symbol", p.symbol},
          {"StockName", p.symbol},
          {"Qty", p.quantity},
          {"Power", p.quantity - openSellQuantity(p.symbol, {})},
          {"CostPrice", p.quantity > 0 ? p.cost / p.quantity : 0},
          {"StockNominal", market},
          {"Profit", profit},
          {"ProfitRatio", p.cost > 0 ? static_cast<double>(value - p.cost) / static_cast<double>(p.cost) : 0.0},
          {"TodayBuyVol", p.todayBuyQuantity},
          {"TodayBuyTurnover", p.todayBuyValue},
          {"TodaySellVol", p.todaySellQuantity},
          {"TodaySellTurnover", p.todaySellValue},
          {"TodayProfit", profit}};
}

// held() is taken once, so Power and OnHold add up to Balance within a record.
nlohmann::json USPaperAccount::cashRecord() const {
  const int64_t hold = held();
  return {{"Balance", cash_},        {"Power", cash_ - hold},       {"OnHold", hold},
          {"LoanMax", 0},            {"DebitRecover", 0},           {"Drawable", cash_ - hold},
          {"StockValue", stockValue()}, {"Settled", 1}};
}

nlohmann::json USPaperAccount::statisticsRecord(double now) const {
  const int64_t profit = cash_ + stockValue() - openCash_;
  return {{"Date", now},
          {"OpenBalance", openCash_},
          {"OpenStockValue", 0},
          {"OrderFillCount", fills_.size()},
          {"Turnover", turnover_},
          {"Profit", profit},
          {"ProfitRatio", openCash_ > 0 ? static_cast<double>(profit) / static_cast<double>(openCash_) : 0.0}};
}

// Orders are appended as they are placed, so walking backwards lists the newest first.
std::vector<nlohmann::json> USPaperAccount::orderRecords() const {
  std::vector<nlohmann::json> out;
  for (auto it = orders_.rbegin(); it != orders_.rend(); ++it)
    if (it->status == 2 || day_ == TradingHours::kAnyDay ||
        hours_.localDay(static_cast<int64_t>(it->createTime)) >= day_)
      out.push_back(orderRecord(*it));
  return out;
}

// The day is that of the execution, so today's fill of an order placed earlier is listed.
std::vector<nlohmann::json> USPaperAccount::fillRecords() const {
  std::vector<nlohmann::json> out;
  for (const auto& f : fills_)
    if (day_ == TradingHours::kAnyDay || hours_.localDay(static_cast<int64_t>(f.time)) >= day_)
      out.push_back(fillRecord(f));
  return out;
}

// Expires and fills nothing; that is left to the next match.
USPaperAccount::Changes USPaperAccount::beginDay(double now) {
  Changes changes;
  startDay(now, changes);
  return changes;
}

std::vector<nlohmann::json> USPaperAccount::positionRecords() const {
  std::vector<nlohmann::json> out;
  for (const auto& [symbol, p] : positions_)
    if (p.quantity > 0) out.push_back(positionRecord(p));
  return out;
}

// An unknown id gives an empty object rather than null.
nlohmann::json USPaperAccount::orderRecordOf(const std::string& orderID) const {
  const Order* o = order(orderID);
  return o ? orderRecord(*o) : nlohmann::json::object();
}

nlohmann::json USPaperAccount::fillRecordOf(const std::string& fillID) const {
  for (const auto& f : fills_)
    if (f.fillID == fillID) return fillRecord(f);
  return nlohmann::json::object();
}

// Unlike positionRecords, this also returns a sold-out position, so the update after the last sale
// can show a quantity of 0.
nlohmann::json USPaperAccount::positionRecordOf(const std::string& symbol) const {
  const Position* p = position(symbol);
  return p ? positionRecord(*p) : nlohmann::json::object();
}

// Both ends are included, but times can have fractions: with end 100, an order made at 100.5 is
// left out.
std::vector<nlohmann::json> USPaperAccount::orderHistory(int64_t begin, int64_t end) const {
  std::vector<nlohmann::json> out;
  for (const auto& o : orders_)
    if (o.createTime >= static_cast<double>(begin) && o.createTime <= static_cast<double>(end))
      out.push_back(orderRecord(o));
  return out;
}

std::vector<nlohmann::json> USPaperAccount::fillHistory(int64_t begin, int64_t end) const {
  std::vector<nlohmann::json> out;
  for (const auto& f : fills_)
    if (f.time >= static_cast<double>(begin) && f.time <= static_cast<double>(end)) out.push_back(fillRecord(f));
  return out;
}

// The set merges orders and fills of the same day and returns the days in ascending order. The
// year is that of the US calendar, so 03:00 UTC on 1 January still belongs to the previous year.
std::vector<int64_t> USPaperAccount::historyDays(int year) const {
  const JQCalendar& calendar = JQCalendar::defaultUSCalendar();
  std::set<int64_t> days;
  auto add = [&](double time) {
    const auto t = static_cast<int64_t>(std::floor(time));
    if (calendar.components(t).year == year) days.insert(calendar.startOfDay(t));
  };
  for (const auto& o : orders_) add(o.createTime);
  for (const auto& f : fills_) add(f.time);
  return {days.begin(), days.end()};
}

// ---- the state file's record

nlohmann::json USPaperAccount::toJson() const {
  using nlohmann::json;
  // Liquidity, partial fills, trading hours and the user id are not written; whoever reads the
  // account back has to supply them again.
  json orders = json::array(), fills = json::array(), positions = json::array();
  for (const auto& o : orders_)
    orders.push_back({{"id", o.orderID},
                      {"symbol", o.symbol},
                      {"side", o.side},
                      {"type", o.type},
                      {"status", o.status},
                      {"price", o.price},
                      {"quantity", o.quantity},
                      {"filled", o.filled},
                      {"reserved", o.reservedPrice},
                      {"error", o.lastError},
                      {"created", o.createTime},
                      {"updated", o.updateTime},
                      {"day", o.day}});
  for (const auto& f : fills_)
    fills.push_back({{"id", f.fillID},
                     {"order", f.orderID},
                     {"symbol", f.symbol},
                     {"side", f.side},
                     {"quantity", f.quantity},
                     {"price", f.price},
                     {"time", f.time}});
  // Sold-out positions are written too, since they still carry realized profit and the day's
  // sales.
  for (const auto& [symbol, p] : positions_)
    positions.push_back({{"symbol", p.symbol},
                         {"quantity", p.quantity},
                         {"cost", p.cost},
                         {"realized", p.realized},
                         {"buyQuantity", p.todayBuyQuantity},
                         {"buyValue", p.todayBuyValue},
                         {"sellQuantity", p.todaySellQuantity},
                         {"sellValue", p.todaySellValue}});
  return {{"cash", cash_},
          {"openCash", openCash_},
          {"nextOrder", nextOrder_},
          {"nextFill", nextFill_},
          {"turnover", turnover_},
          {"day", day_},
          {"orders", std::move(orders)},
          {"fills", std::move(fills)},
          {"positions", std::move(positions)}};
}

// Each field is read with at(), so a missing key or a wrong type rejects the whole record instead
// of leaving a half-filled account. A field added to toJson and required here would therefore make
// previously saved records unreadable.
std::optional<USPaperAccount> USPaperAccount::fromJson(const nlohmann::json& r, uint64_t userID, PriceSource prices) {
  try {
    USPaperAccount a(userID, std::move(prices), r.at("cash").get<int64_t>());
    a.openCash_ = r.at("openCash").get<int64_t>();
    a.nextOrder_ = r.at("nextOrder").get<uint64_t>();
    a.nextFill_ = r.at("nextFill").get<uint64_t>();
    a.turnover_ = r.at("turnover").get<int64_t>();
    a.day_ = r.at("day").get<int32_t>();
    for (const auto& j : r.at("orders")) {
      Order o;
      o.orderID = j.at("id").get<std::string>();
      o.symbol = j.at("symbol").get<std::string>();
      o.side = j.at("side").get<int>();
      o.type = j.at("type").get<int>();
      o.status = j.at("status").get<int>();
      o.price = j.at("price").get<int64_t>();
      o.quantity = j.at("quantity").get<int64_t>();
      o.filled = j.at("filled").get<int64_t>();
      o.reservedPrice = j.at("reserved").get<int64_t>();
      o.lastError = j.at("error").get<std::string>();
      o.createTime = j.at("created").get<double>();
      o.updateTime = j.at("updated").get<double>();
      o.day = j.at("day").get<int32_t>();
      a.orders_.push_back(std::move(o));
    }
    for (const auto& j : r.at("fills")) {
      Fill f;
      f.fillID = j.at("id").get<std::string>();
      f.orderID = j.at("order").get<std::string>();
      f.symbol = j.at("symbol").get<std::string>();
      f.side = j.at("side").get<int>();
      f.quantity = j.at("quantity").get<int64_t>();
      f.price = j.at("price").get<int64_t>();
      f.time = j.at("time").get<double>();
      a.fills_.push_back(std::move(f));
    }
    for (const auto& j : r.at("positions")) {
      Position p;
      p.symbol = j.at("symbol").get<std::string>();
      p.quantity = j.at("quantity").get<int64_t>();
      p.cost = j.at("cost").get<int64_t>();
      p.realized = j.at("realized").get<int64_t>();
      p.todayBuyQuantity = j.at("buyQuantity").get<int64_t>();
      p.todayBuyValue = j.at("buyValue").get<int64_t>();
      p.todaySellQuantity = j.at("sellQuantity").get<int64_t>();
      p.todaySellValue = j.at("sellValue").get<int64_t>();
      // The key is copied into the map before the move assignment empties p. Of two entries with
      // the same symbol the later one wins.
      a.positions_[p.symbol] = std::move(p);
    }
    return a;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

}  // namespace devbroker
