/*
 * Holds the behaviour of an order and of its two kinds, JQHOrder and JQUOrder: display texts,
 * price steps, sorting, copying and lookup of fields by key. The base class keeps the shared
 * fields, and each kind adds its own status codes, which it turns into texts and into the answers
 * of editable and cancelable. Copying and key lookup are layered: a kind handles its own fields
 * and leaves the rest to JQOrder, which in turn relies on JQBaseModel. JQUOrder can also fill
 * itself from JSON, while JQHOrder keeps its order type and its trigger flag in step through their
 * setters.
 */
#include "engine/core/JQOrder.h"

#include <nlohmann/json.hpp>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQModelSource.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQModelValues.h"
#include "engine/core/JQStock.h"

#include <fmt/format.h>

#include <cctype>
#include <cstdlib>
#include <limits>

namespace {

// The leading integer of a text as a boxed number reads it: blanks, a sign,
// digits; saturates on overflow; 0 without digits.
int64_t integerValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint64_t magnitude = 0;
  // The negative range reaches one further than the positive one, so the limit depends on the
  // sign: 2^63 below zero, 2^63 - 1 above.
  const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // Tests before multiplying, so the uint64_t never passes the limit. With the positive limit
    // 9223372036854775807 and magnitude 922337203685477580, a next digit 7 still fits, while 8
    // gives (limit - 8) / 10 = 922337203685477579, which is smaller than the magnitude, and the
    // result saturates.
    if (magnitude > (limit - digit) / 10) {
      magnitude = limit;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  // A magnitude of 2^63 has no positive int64_t counterpart, so the minimum is returned directly
  // instead of being cast and negated.
  return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

// Prices of numeric (Hong Kong) codes show three decimals, others 2 to 5.
std::string fiveZeroPriceText(const std::string& code, JQFiveZero price) {
  // A code that starts with a letter parses as 0 and takes the variable format; "00700" parses as
  // 700 and takes three decimals.
  if (std::atoll(code.c_str()) < 1) return jwFiveZeroMiniTwoFractionString(price);
  return jwFiveZeroThreeFractionString(price);
}

int compareOptionalDates(const std::optional<double>& a, const std::optional<double>& b) {
  // An undated order sorts as the oldest, which keeps the ordering strict.
  const double x = a.value_or(-std::numeric_limits<double>::infinity());
  const double y = b.value_or(-std::numeric_limits<double>::infinity());
  return x < y ? -1 : (y < x ? 1 : 0);
}

template <class T>
int compareValues(T a, T b) {
  // Comparing instead of subtracting keeps the sign right for values far apart, where a difference
  // could overflow.
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

// --- JQOrder ---

JQOrder::JQOrder() = default;

// A stock that is missing or has a unit of 0 falls back to the class default, so a zero unit is
// not taken from the stock.
uint32_t JQOrder::stockUnit() const {
  const auto& s = stock();
  if (s && s->unit() != 0) return s->unit();
  return classDefaultStockUnit();
}

std::optional<std::string> JQOrder::directionString() const {
  switch (side_) {
    case JQOrderSideBuy: return "买入";
    case JQOrderSideSell: return "卖出";
    case JQOrderSideShortSell: return "卖空";
    default: return std::nullopt;
  }
}

std::optional<std::string> JQOrder::typeText() const { return "未知类型"; }
std::optional<std::string> JQOrder::statusText() const { return "未知状态"; }

std::string JQOrder::oldPriceString() const { return fiveZeroPriceText(code(), oldPrice_); }

// Identity is the order ID text alone; price, status and the kind of order play no part. Two
// orders whose IDs are both still empty therefore compare equal.
bool JQOrder::isEqual(const JQBaseModel& other) const {
  const auto* order = dynamic_cast<const JQOrder*>(&other);
  return order && order->orderID_ == orderID_;
}

// Equal ID texts give equal hashes, as isEqual requires. The reverse does not hold: "7" and "07"
// collide without being equal, and every ID without a leading number hashes to 0.
std::size_t JQOrder::hash() const { return static_cast<std::size_t>(integerValue(orderID_)); }

int JQOrder::compareDateAsc(const JQOrder& other) const {
  return compareOptionalDates(createdDate_, other.createdDate_);
}

int JQOrder::compareStatus(const JQOrder&) const { return 0; }

std::string JQOrder::description() const {
  return fmt::format("{} price:{} quantity:{} {} {}", name(), priceString(), quantity(), typeText().value_or(""),
                     statusText().value_or(""));
}

void JQOrder::copyValuesInto(JQBaseModel& target) const {
  JQBaseModel::copyValuesInto(target);
  // A target that is not a JQOrder keeps just the base model's values. The same test in the
  // subclasses means that copying between the two kinds transfers only the shared fields.
  auto* order = dynamic_cast<JQOrder*>(&target);
  if (!order) return;
  order->setOldPrice(oldPrice_);
  // The copy opens a modification, which starts from the current quantity.
  order->setOldQuantity(quantity());
  order->setSuccessQuantity(successQuantity_);
  order->setOrderID(orderID_);
  order->setSide(side_);
  order->setCodeLock(codeLock_);
  order->setDirectionLock(directionLock_);
  order->setLastError(lastError_);
  order->setCreatedDate(createdDate_);
  order->setUpdatedDate(updatedDate_);
}

// --- JQHOrder ---

JQHOrder::JQHOrder() {
  setDirectionLock(false);
  setCodeLock(false);
}

// Setting the flag forces the conditional type, but clearing it leaves the type as it was. To move
// an order to another type, call setOrderType, which updates both fields.
void JQHOrder::setTriggerOrder(bool v) {
  setValue(triggerOrder_, v, "triggerOrder");
  if (v) setValue(orderType_, JQHOrderType::Conditional, kOrderTypeKey);
}

void JQHOrder::setOrderType(JQHOrderType v) {
  setValue(orderType_, v, kOrderTypeKey);
  setValue(triggerOrder_, v == JQHOrderType::Conditional, "triggerOrder");
}

// Looks up the spread tables through the stock's model source. Without a stock or a source the
// tables are null, and the overload below uses its built-in bands.
JQFiveZero JQHOrder::priceStepForStock(const std::shared_ptr<JQStock>& stock, JQFiveZero price, bool increase) {
  const auto source = stock ? stock->modelSource() : nullptr;
  const auto spreads = source ? source->spreads() : nullptr;
  return priceStepForStock(stock, price, increase, spreads.get());
}

JQFiveZero JQHOrder::priceStepForStock(const std::shared_ptr<JQStock>& stock, JQFiveZero price, bool increase,
                                       const nlohmann::json* spreads) {
  // The bands are in whole thousandths; a price between two counts as the
  // one below it, a negative one as 0.
  const uint64_t p = price.thousandthsBelow();
  uint16_t key = 1;
  if (stock) {
    // A key of 0 counts as unset and is replaced by 1 in the stock itself, so asking for a step
    // can modify the stock passed in.
    if (stock->spreadKey() == 0) stock->setSpreadKey(1);
    key = stock->spreadKey();
  }
  const nlohmann::json* bands = nullptr;
  if (spreads && spreads->is_object()) {
    auto it = spreads->find(std::to_string(key));
    if (it != spreads->end() && it->is_array()) bands = &*it;
  }
  // No tables at all (none downloaded yet, or the stored ones were lost):
  // the exchange's own bands, not a step of 0.001 at every price.
  static const nlohmann::json kExchangeBands = [] {
    const uint32_t kBands[][2] = {{250, 1},        {500, 5},        {10000, 10},    {20000, 20},
                                  {100000, 50},    {200000, 100},   {500000, 200},  {1000000, 500},
                                  {2000000, 1000}, {5000000, 2000}, {9995000, 5000}};
    nlohmann::json out = nlohmann::json::array();
    for (const auto& b : kBands) out.push_back({{"price", b[0]}, {"diff", b[1]}});
    return out;
  }();
  // The built-in bands apply only when there are no tables whatsoever. If tables exist but lack
  // this key, bands stays null and the step remains 1, that is 0.001.
  if (!spreads || spreads->empty()) bands = &kExchangeBands;
  struct Band {
    uint32_t price;
    uint16_t diff;
  };
  auto band = [](const nlohmann::json& entry) -> std::optional<Band> {
    if (!entry.is_object()) return std::nullopt;
    auto price = entry.find("price");
    auto diff = entry.find("diff");
    if (price == entry.end() || diff == entry.end() || !price->is_number_integer() || !diff->is_number_integer()) {
      return std::nullopt;
    }
    // The table holds a u32 bound and a u16 step per band.
    return Band{static_cast<uint32_t>(price->get<uint64_t>()), static_cast<uint16_t>(diff->get<uint64_t>())};
  };

  uint16_t step = 1;
  if (bands && !bands->empty()) {
    // Preset for a downward step from price 0: there prev < p is false for the first band, so the
    // loop would pick nothing.
    if (auto first = band(bands->front())) step = first->diff;
    uint64_t prev = 0;
    // Relies on bands sorted by rising upper bound, since it stops at the first one that reaches
    // the price. Beyond the last bound the last step stays in force. An unreadable entry is
    // skipped without moving prev, so the next readable band also covers its range.
    for (const auto& entry : *bands) {
      auto b = band(entry);
      if (!b) continue;
      // On a bound the direction decides. At 0.500 (p = 500) with the built-in bands, going up
      // passes the 500 band because 500 < 500 is false and takes step 10, or 0.010; going down
      // stops there because 500 <= 500 and takes step 5, or 0.005.
      if (increase) {
        if (prev <= p) step = b->diff;
        if (p < b->price) break;
      } else {
        if (prev < p) step = b->diff;
        if (p <= b->price) break;
      }
      prev = b->price;
    }
  }
  return JQFiveZero::fromThousandths(JQThousandths(step));
}

// Uses the upward direction, so a price exactly on a bound reports the step of the band above it.
JQFiveZero JQHOrder::priceStep() const { return priceStepForStock(stock(), price(), true); }

std::optional<std::string> JQHOrder::triggerDesc() const {
  // Created once on first use and never deleted; all orders share this formatter.
  static const JQHKTDateFormatter* const formatter = [] {
    auto* f = new JQHKTDateFormatter();
    f->setDateFormat("MM/dd");
    return f;
  }();
  if (!triggerExpired_) return std::nullopt;
  return formatter->stringFromDate(jqmodel::truncated(*triggerExpired_)) + "前到达";
}

std::string JQHOrder::triggerPriceString() const { return jwFiveZeroThreeFractionString(triggerPrice_); }

std::string JQHOrder::priceString() const { return carriesPrice() ? JQOrder::priceString() : "竞价"; }

std::optional<std::string> JQHOrder::directionString() const { return isSell() ? "卖出" : "买入"; }

std::optional<std::string> JQHOrder::typeText() const {
  switch (orderType_) {
    case JQHOrderType::Normal: return "普通交易";
    case JQHOrderType::Auction: return "竞价交易";
    case JQHOrderType::Limit: return "限价交易";
    case JQHOrderType::AuctionLimit: return "竞价限价";
    case JQHOrderType::SpecialLimit: return "特别限价";
    case JQHOrderType::Conditional: return "条件交易";
  }
  // Reached when the field holds a number outside the enumerators; leaving out a default case lets
  // compilers warn when a new type is not handled.
  return "未知类型";
}

std::optional<std::string> JQHOrder::statusText() const {
  // For a trigger order the trigger state alone decides the text; status_, enabled_ and the filled
  // quantity are ignored. An unknown state gives no text, which is why description() supplies an
  // empty fallback.
  if (triggerOrder_) {
    switch (triggerState_) {
      case 0: return "等待触发";
      case 1: return "触发成功";
      case 2: return "触发失败";
      case 3: return "已过期";
      case 4: return "已删除";
      default: return std::nullopt;
    }
  }
  // Cancelled (2) and deleted (3) orders keep their more specific text even when disabled.
  if (!enabled_ && status_ != 2 && status_ != 3) return "失效";
  switch (status_) {
    case 0: return "等待成交";
    case 1:
      // Zero is tested first, so an order whose quantity is also 0 reads as waiting rather than
      // fully filled. With quantity 1000, a fill of 400 reads as partial and 1000 as complete.
      if (successQuantity() == 0) return "等待成交";
      if (successQuantity() >= quantity()) return "全部成交";
      return "部分成交";
    // Cancelling ends only the unfilled rest, so an order with 400 of 1000 filled says so instead
    // of appearing wholly cancelled.
    case 2: return successQuantity() <= 0 ? "已撤单" : "部分成交,剩余已撤单";
    case 3: return "已删除";
    case 4: return "下单失败";
    case 5: return "等待开盘";
    default: return "未知状态";
  }
}

bool JQHOrder::removable() const { return triggerOrder_ || successQuantity() == 0; }

bool JQHOrder::editable() const {
  // Only a trigger still waiting (state 0) can be changed; once it has fired, failed, expired or
  // been deleted, this is false whatever status_ says.
  if (triggerOrder_) return triggerState_ == 0;
  if (quantity() == successQuantity()) return false;
  return status_ == 0 || status_ == 1 || status_ == 5;
}

bool JQHOrder::cancelable() const {
  if (triggerOrder_) return triggerState_ == 0;
  if (status_ == 4 || status_ == 2) return false;
  return quantity() != successQuantity();
}

// Sorts by status code, then filled quantity, then creation date, each key deciding only when the
// earlier ones tie. An order of another kind compares as equal.
int JQHOrder::compareStatus(const JQOrder& other) const {
  const auto* o = dynamic_cast<const JQHOrder*>(&other);
  if (!o) return 0;
  if (int c = compareValues(status_, o->status_)) return c;
  if (int c = compareValues(successQuantity(), o->successQuantity())) return c;
  return compareDateAsc(*o);
}

void JQHOrder::copyValuesInto(JQBaseModel& target) const {
  JQOrder::copyValuesInto(target);
  auto* order = dynamic_cast<JQHOrder*>(&target);
  if (!order) return;
  order->setEnabled(enabled_);
  order->setMakeSerialNumber(makeSerialNumber_);
  order->setCancelSerialNumber(cancelSerialNumber_);
  order->setStatus(status_);
  order->setTriggerOrder(triggerOrder_);
  order->setTriggerType(triggerType_);
  order->setTriggerPrice(triggerPrice_);
  order->setTriggerExpired(triggerExpired_);
  order->setTriggerDate(triggerDate_);
  order->setTriggerState(triggerState_);
  order->setTriggerOrderID(triggerOrderID_);
  // Last, so the type decides triggerOrder in the copy.
  order->setOrderType(orderType_);
}

// --- JQUOrder ---

JQUOrder::JQUOrder() = default;

// Each field is set only when its key yields a value, so a partial dictionary updates an existing
// order and leaves the other fields alone.
void JQUOrder::readDictionary(const nlohmann::json& dictionary) {
  if (auto v = jqmodel::int64Value(dictionary, "Side")) setSide(static_cast<int32_t>(*v));
  if (auto v = jqmodel::textValue(dictionary, "OrderId")) setOrderID(*v);
  // The number is cast without a range check, so type_ may hold a value with no enumerator;
  // typeText then answers with its unknown text.
  if (auto v = jqmodel::int64Value(dictionary, "OrderType"))
    setType(static_cast<JQUOrderType>(static_cast<int32_t>(*v)));
  if (auto v = jqmodel::int64Value(dictionary, "OrderStatus")) setStatus(static_cast<int32_t>(*v));
  if (auto v = jqmodel::int64Value(dictionary, "Price")) {
    // The US JSON carries five-zero already.
    setPrice(JQFiveZero(*v));
    // The old price and old quantity are set along with the current ones, so an order just read
    // shows no pending difference between them.
    setOldPrice(JQFiveZero(*v));
  }
  if (auto v = jqmodel::int64Value(dictionary, "OrderQty")) {
    setQuantity(*v);
    setOldQuantity(*v);
  }
  if (auto v = jqmodel::int64Value(dictionary, "CumQty")) setSuccessQuantity(*v);
  if (auto v = jqmodel::textValue(dictionary, "LastError")) setLastError(*v);
  if (auto v = jqmodel::doubleValue(dictionary, "CreateTime")) setCreatedDate(*v);
  if (auto v = jqmodel::doubleValue(dictionary, "UpdateTime")) setUpdatedDate(*v);
}

std::string JQUOrder::priceString() const { return carriesPrice() ? JQOrder::priceString() : "市价"; }
std::string JQUOrder::oldPriceString() const { return carriesPrice() ? JQOrder::oldPriceString() : "市价"; }

std::optional<std::string> JQUOrder::typeText() const {
  switch (type_) {
    case JQUOrderType::Market: return "市价交易";
    case JQUOrderType::Normal: return "普通交易";
    case JQUOrderType::Stop: return "止损交易";
    case JQUOrderType::StopLimit: return "止损限价";
    case JQUOrderType::MarketOnClose: return "收盘价单";
    case JQUOrderType::LimitOnClose: return "收盘价限价单";
  }
  return "未知类型";
}

std::optional<std::string> JQUOrder::statusText() const {
  switch (status_) {
    case 1: return "提交中";
    case 2:
      if (successQuantity() == 0) return "等待成交";
      if (successQuantity() >= quantity()) return "全部成交";
      return "部分成交";
    case 3: return successQuantity() <= 0 ? "已撤单" : "部分成交,剩余已撤单";
    case 4: return "下单失败";
    default: return "未知状态";
  }
}

// Needs status 2 and an unfilled rest, which is narrower than cancelable: an order still being
// submitted (1) can be cancelled but not edited.
bool JQUOrder::editable() const { return successQuantity() < quantity() && status_ == 2; }

bool JQUOrder::cancelable() const {
  // The unsigned cast folds two range checks into one: 0, 1 and 2 pass, while a negative status
  // such as -1 becomes 4294967295 and fails.
  return successQuantity() < quantity() && static_cast<uint32_t>(status_) <= 2;
}

void JQUOrder::copyValuesInto(JQBaseModel& target) const {
  JQOrder::copyValuesInto(target);
  auto* order = dynamic_cast<JQUOrder*>(&target);
  if (!order) return;
  order->setType(type_);
  order->setStatus(status_);
}

// --- observation ---

std::optional<platform::Value> JQOrder::valueForKey(std::string_view key) const {
  using platform::toValue;
  // The keys must match the names the setters pass to setValue, so that an observer can read the
  // value it was told about. A field with a new key needs a line here too.
  if (key == "oldPrice") return toValue(oldPrice_);
  if (key == "oldQuantity") return toValue(oldQuantity_);
  if (key == "successQuantity") return toValue(successQuantity_);
  if (key == "orderID") return toValue(orderID_);
  if (key == "side") return toValue(side_);
  if (key == "codeLock") return toValue(codeLock_);
  if (key == kDirectionLockKey) return toValue(directionLock_);
  if (key == "lastError") return toValue(lastError_);
  if (key == "createdDate") return toValue(createdDate_);
  if (key == "updatedDate") return toValue(updatedDate_);
  return JQBaseModel::valueForKey(key);
}

std::optional<platform::Value> JQHOrder::valueForKey(std::string_view key) const {
  using platform::toValue;
  if (key == "enabled") return toValue(enabled_);
  // JQOrder has no status of its own, so both kinds answer this key themselves, each with its own
  // numbering: 2 means cancelled here but a live order in JQUOrder.
  if (key == "status") return toValue(status_);
  if (key == "triggerOrder") return toValue(triggerOrder_);
  if (key == kTriggerTypeKey) return toValue(triggerType_);
  if (key == kTriggerPriceKey) return toValue(triggerPrice_);
  if (key == kTriggerExpiredKey) return toValue(triggerExpired_);
  if (key == "triggerDate") return toValue(triggerDate_);
  if (key == kTriggerStateKey) return toValue(triggerState_);
  if (key == kOrderTypeKey) return toValue(orderType_);
  return JQOrder::valueForKey(key);
}

std::optional<platform::Value> JQUOrder::valueForKey(std::string_view key) const {
  using platform::toValue;
  if (key == kTypeKey) return toValue(type_);
  if (key == "status") return toValue(status_);
  return JQOrder::valueForKey(key);
}
