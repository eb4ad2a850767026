/*
 * Turns one issue object of the list reply into a JWIPOStock and derives local day texts from its
 * publish and start stamps. stockWithJSON reads each value by key through the jwipojson helpers
 * and hands it to a setter. The two stamp setters keep stamp, date and day text in step. State -1
 * stands for no subscription: parsing then leaves the order quantity and amount empty, and
 * cancelOrder brings an existing object to the same condition.
 */
#include "ui/ipo/JWIPOStock.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "platform/JsonInput.h"
#include "ui/ipo/JWIPOJson.h"
#include "ui/uikit/Localization.h"

namespace {

// The latest second the date type holds (in 2262 with nanosecond ticks);
// later stamps are bad input.
constexpr uint64_t kStockLatestSeconds =
    uint64_t(std::chrono::duration_cast<std::chrono::seconds>(JWIPOStock::Date::max().time_since_epoch()).count());

// The clamp comes before the conversion because Date may count finer ticks than seconds, and a
// huge stamp would overflow there. UINT64_MAX, for one, gives the latest whole second.
JWIPOStock::Date stockDateOf(uint64_t seconds) {
  return JWIPOStock::Date(std::chrono::seconds(int64_t(std::min(seconds, kStockLatestSeconds))));
}

}  // namespace

JWIPOStock::JWIPOStock() {
  // The shared day formatter is the C library's; nothing to make here.
  setPublishTimestamp(0);
  // Going through the setters fills the day texts too: both start as the local day of the epoch,
  // 1970/01/01 or, west of UTC, 1969/12/31, not as empty strings.
  setStartTimestamp(0);
}

std::string JWIPOStock::dayText(Date date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm local{};
  // Fails when the year does not fit the calendar fields; the text is then empty.
  if (!localtime_r(&seconds, &local)) return {};
  char out[32];
  const size_t n = std::strftime(out, sizeof out, "%Y/%m/%d", &local);
  return std::string(out, n);
}

void JWIPOStock::setPublishTimestamp(uint64_t v) {
  // The raw stamp stays as given; only the date and the text use the clamped value.
  publishTimestamp_ = v;
  publishDate_ = stockDateOf(v);
  publishTimeString_ = dayText(publishDate_);
}

void JWIPOStock::setStartTimestamp(uint64_t v) {
  startTimestamp_ = v;
  startDate_ = stockDateOf(v);
  startTimeString_ = dayText(startDate_);
}

std::string JWIPOStock::currency() const { return currency_ ? *currency_ : uikit::localized("港币"); }

void JWIPOStock::cancelOrder() {
  // -1 makes subscribable() true and both editable() and cancelable() false.
  stockState_ = -1;
  orderQuant_.clear();
  orderAmount_.clear();
}

std::shared_ptr<JWIPOStock> JWIPOStock::stockWithJSON(const jwipojson::Json& issue) {
  using namespace jwipojson;
  auto s = std::make_shared<JWIPOStock>();
  if (!issue.is_object()) return s;
  auto m = [&issue](std::string_view key) { return member(issue, key); };
  s->setCode(text(m("stock_code")));
  s->setName(shownText(m("stock_name")));
  s->setCompanyInfoURLString(text(m("company_info")));
  s->setHangye(shownText(m("hangye")));
  s->setLotSize(unsignedInteger(m("lot_size")));
  s->setPrice(unsignedInteger(m("price")));
  s->setAddmission(unsignedInteger(m("admission")));
  s->setAddmissionString(shownText(m("admission_s")));
  s->setBoardTimestamp(unsignedInteger(m("board_time")));
  s->setBoardTimeString(shownText(m("board_time_s")));
  s->setEndTimestamp(unsignedInteger(m("end_time")));
  s->setEndTimeString(shownText(m("end_time_s")));
  s->setEndDateZHString(shownText(m("end_date")));
  s->setCreated(unsignedInteger(m("created")));
  if (auto currency = optionalText(m("currency"))) {
    s->setCurrency(platform::jsonin::cutText(*currency, kShownText));
  } else {
    s->setCurrency(std::nullopt);
  }
  s->setDisplay(truthValue(m("display")));
  s->setPriceEarningString(shownText(m("pe")));
  std::map<std::string, uint64_t> prices;
  if (const auto* list = m("price_list"); list && list->is_object()) {
    // The keys stay text, so the map orders them as strings, "1000" before "200"; a caller that
    // needs numeric order has to sort them itself.
    for (const auto& [quantity, amount] : list->items()) prices[quantity] = unsignedInteger(&amount);
  }
  s->setPriceListDic(std::move(prices));
  s->setPriceMaxString(shownText(m("price_max")));
  s->setPriceMinString(shownText(m("price_min")));
  s->setProspectusString(text(m("prospectus")));
  s->setPublishTimestamp(unsignedInteger(m("publish_time")));
  // Only the low byte is kept: 257 becomes 1 and -1 becomes 255.
  s->setSort(uint8_t(uint64_t(integer(m("sort"))) & 0xFF));
  s->setStartTimestamp(unsignedInteger(m("start_time")));
  const int64_t state = integer(m("state"));
  // A plain cast could wrap 4294967295 to -1, which reads as no subscription. Clamped to INT32_MAX
  // it meets none of the state rules.
  s->setStockState(int32_t(std::clamp<int64_t>(state, INT32_MIN, INT32_MAX)));
  s->setTidStr(text(m("tid")));
  if (s->stockState() != -1) {
    s->setOrderQuant(text(m("buy_count")));
    s->setOrderAmount(shownText(m("buy_amount")));
  }
  return s;
}
