/*
 * Fills an order from a record object and derives from it the progress step and the actions
 * allowed. Values pass through the setters, so the amount, the count and the two times get their
 * text or date along with the number. Step and actions are not stored: they are worked out from
 * state_ and userOrderState_ at each call, so a change to either shows at once.
 */
#include "ui/ipo/JWIPOOrder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "engine/core/JQAdditions.h"
#include "ui/ipo/JWIPOJson.h"
#include "ui/uikit/Localization.h"

namespace {

// The latest second the date type holds (in 2262 with nanosecond ticks);
// later stamps are bad input.
constexpr uint64_t kLatestSeconds =
    uint64_t(std::chrono::duration_cast<std::chrono::seconds>(JWIPOOrder::Date::max().time_since_epoch()).count());

// The cap comes before the conversion: a larger count would overflow the clock's ticks, and one
// above INT64_MAX would turn negative in the cast.
JWIPOOrder::Date dateOf(uint64_t seconds) {
  return JWIPOOrder::Date(std::chrono::seconds(int64_t(std::min(seconds, kLatestSeconds))));
}

}  // namespace

// The two exact values come first because both are above 39 and would otherwise give 4. State 19
// gives 1, 25 gives 2, 35 gives 3, 40 gives 4 and 1000 gives 5.
int JWIPOOrder::orderState() const {
  if (state_ == kWithdrawnState) return 6;
  if (state_ == 1000) return 5;
  if (state_ > 39) return 4;
  if (state_ >= 30) return 3;
  if (state_ >= 20) return 2;
  if (state_ >= 0) return 1;
  return 0;
}

// True for states below 20, negative ones included, unless the user's own order state says
// withdrawn.
bool JWIPOOrder::cancelable() const {
  const int step = orderState();
  return (step == 0 || step == 1) && userOrderState_ != uint32_t(kWithdrawnState);
}

bool JWIPOOrder::removeable() const { return orderState() == 6 || userOrderState_ == uint32_t(kWithdrawnState); }

// Changes this object alone and sends nothing. Both states are set, and the text with them, so
// that the step, the actions and the caption agree.
void JWIPOOrder::cancelOrder() {
  userOrderState_ = kWithdrawnState;
  state_ = kWithdrawnState;
  stateStr_ = uikit::localized("已撤回");
}

void JWIPOOrder::setBuyAmount(uint64_t v) {
  buyAmount_ = v;
  buyAmountStr_ = jwPriceDisplayString(v);
}

void JWIPOOrder::setBuyCount(uint64_t v) {
  buyCount_ = v;
  buyCountStr_ = jwString(v);
}

void JWIPOOrder::setCreated(uint64_t v) {
  created_ = v;
  createdDate_ = dateOf(v);
}

void JWIPOOrder::setModified(uint64_t v) {
  modified_ = v;
  modifiedDate_ = dateOf(v);
}

std::shared_ptr<JWIPOOrder> JWIPOOrder::orderWithJSON(const jwipojson::Json& record) {
  using namespace jwipojson;
  auto o = std::make_shared<JWIPOOrder>();
  if (!record.is_object()) return o;
  auto m = [&record](std::string_view key) { return member(record, key); };
  o->setAuthor(shownText(m("author")));
  o->setBoardDateStr(shownText(m("board_time_s")));
  o->setBuyAmount(unsignedInteger(m("buy_amount")));
  o->setBuyCount(unsignedInteger(m("buy_count")));
  o->setCreated(unsignedInteger(m("created")));
  o->setCreatedStr(shownText(m("created_s")));
  o->setEndDateStr(shownText(m("end_date_s")));
  // Capped before narrowing: 4294967296 would otherwise be cut to 0.
  o->setFlowState(uint32_t(std::min<uint64_t>(unsignedInteger(m("flow_state")), UINT32_MAX)));
  // A missing or null value leaves the number at 0 and the date at the epoch.
  if (const auto* modified = m("modified"); modified && !modified->is_null()) o->setModified(unsignedInteger(modified));
  o->setNoticeDateStr(shownText(m("notice_date_s")));
  o->setNoticeTimeStr(shownText(m("notice_time_s")));
  o->setPublicDateStr(shownText(m("publish_time_s")));
  o->setSid(text(m("sid")));
  // Clamped before narrowing, since 4294969296 would otherwise wrap to 2000 and read as withdrawn.
  o->setState(int32_t(std::clamp<int64_t>(integer(m("state")), INT32_MIN, INT32_MAX)));
  o->setStateStr(shownText(m("state_s")));
  o->setStockCodeStr(text(m("stock_code")));
  o->setStockName(shownText(m("stock_name")));
  o->setTidStr(text(m("tid")));
  o->setUidStr(text(m("uid")));
  o->setUserOrderState(uint32_t(std::min<uint64_t>(unsignedInteger(m("user_order_state")), UINT32_MAX)));
  return o;
}
