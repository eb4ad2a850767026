/*
 * Turns a news-list body into news items, builds the news page addresses and passes registration
 * and fetch calls on to the current engine's registry. The registry is looked up anew at each
 * call, so a call made while no engine is current ends in a default, an empty result or no action.
 * The parser is lenient with single fields and strict about the whole: an unusable number becomes
 * 0, but a body without a list gives no items object at all. Addresses start from the hosts of the
 * registry's deployment or, without a registry, of the server configuration.
 */
#include "engine/quote/JQStockInfo.h"

#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQServerConfig.h"
#include "engine/quote/JQStockInfoRegistry.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The integer value of a JSON number or of a decimal text (leading digits),
// as a u32; anything else or out of range gives 0.
uint32_t integerValue(const nlohmann::json& value) {
  int64_t v = 0;
  if (value.is_number_integer()) {
    // An unsigned value above INT64_MAX is clamped first; cast directly it could turn negative.
    // Either way the range check at the end gives 0.
    v = value.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX))
                                   : value.get<int64_t>();
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    // The range is checked before the cast because converting a NaN or an out-of-range double to
    // an integer is undefined. In range, the fraction is dropped: 12.9 gives 12.
    if (!std::isfinite(d) || d < 0 || d > static_cast<double>(std::numeric_limits<uint32_t>::max())) return 0;
    v = static_cast<int64_t>(d);
  } else if (value.is_string()) {
    // Reading stops at the first character that is not a digit, so " 12ab" gives 12, while "ab"
    // gives 0.
    const auto& s = value.get_ref<const std::string&>();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Eleven digits are enough to leave the u32 range.
    for (size_t n = 0; i < s.size() && n < 11 && s[i] >= '0' && s[i] <= '9'; ++i, ++n) v = v * 10 + (s[i] - '0');
    if (negative) v = -v;
  }
  // Negative values end here as 0, so "-5" and a missing number look the same to the caller.
  if (v < 0 || v > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return 0;
  return static_cast<uint32_t>(v);
}

// Empty parts are kept: "a,,b" gives three entries, and an empty text gives one empty entry, not
// an empty list.
std::vector<std::string> splitSymbols(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// The news list of a stock from the news server's JSON; nullopt when the
// answer has no "data" array.
std::optional<JQStockInfo::Items> parseNewsList(std::string_view body, JQStockMarketType marketType) {
  std::string why;
  const auto parsed = platform::jsonin::parseObject(body, &why);
  if (!parsed) {
    LOG_WARN("news list dropped: {}", why);
    return std::nullopt;
  }
  const auto& root = *parsed;
  const auto data = root.find("data");
  // A missing or mistyped "data" gives nullopt, whereas an empty array gives an empty list, so the
  // caller can tell a bad answer from a stock without news.
  if (data == root.end() || !data->is_array()) return std::nullopt;
  JQStockInfo::Items items;
  items.reserve(std::min(data->size(), JQStockInfo::kMostNewsItems));
  for (const auto& element : *data) {
    // The limit counts items kept, not elements read, so skipped elements do not use it up.
    if (items.size() == JQStockInfo::kMostNewsItems) break;
    if (!element.is_object()) continue;
    auto item = JQStockInfoNewsItem::infoItemWithType(0);
    // Returns null for an absent key. The pointer leads into the parsed document and is good only
    // while that lives, so the values are copied into the item.
    const auto field = [&](const char* key) -> const nlohmann::json* {
      const auto it = element.find(key);
      return it == element.end() ? nullptr : &*it;
    };
    if (const auto* v = field("time")) item->setTime(integerValue(*v));
    // Derived from the stored time, so the two agree even when "time" is absent and both are 0.
    item->setDate(static_cast<double>(item->time()));
    if (const auto title = platform::jsonin::text(field("title"), JQStockInfo::kLongestTitle, false))
      item->setTitle(*title);
    if (const auto* v = field("id")) item->setInfoID(integerValue(*v));
    item->setStockMarketType(marketType);
    if (const auto* v = field("symbol"); v && v->is_string()) {
      // The string check in the condition has to come first, since get_ref throws on a value of
      // another type.
      auto symbols = splitSymbols(v->get_ref<const std::string&>());
      // The count is cut before the texts, so at most kMostSymbols entries go through cutText.
      if (symbols.size() > JQStockInfo::kMostSymbols) symbols.resize(JQStockInfo::kMostSymbols);
      for (auto& symbol : symbols) symbol = platform::jsonin::cutText(symbol, JQStockInfo::kLongestSymbol);
      item->setArySymbol(std::move(symbols));
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

// The public way to the parser, which is otherwise private to this source file.
std::optional<JQStockInfo::Items> JQStockInfo::newsItemsOfBody(std::string_view body, JQStockMarketType marketType) {
  return parseNewsList(body, marketType);
}

JQStockInfo::JQStockInfo(std::string stockCode, uint64_t stockID, JQStockMarketType stockMarketType)
    : stockID_(stockID), stockCode_(std::move(stockCode)), stockMarketType_(stockMarketType) {}

// Without an engine the default is returned, and a value passed to the setter then is dropped, not
// kept for a later engine.
int JQStockInfo::skinType() {
  const auto* registry = JQCurrentEngine::stockInfo();
  return registry ? registry->skinType() : kDefaultSkinType;
}

void JQStockInfo::setSkinType(int type) {
  if (auto* registry = JQCurrentEngine::stockInfo()) registry->setSkinType(type);
}

int JQStockInfo::clientType() {
  const auto* registry = JQCurrentEngine::stockInfo();
  return registry ? registry->clientType() : kDefaultClientType;
}

void JQStockInfo::setClientType(int type) {
  if (auto* registry = JQCurrentEngine::stockInfo()) registry->setClientType(type);
}

std::string JQStockInfo::codeSubfixWithMarketType(uint32_t marketType) {
  switch (marketType) {
    case 0: return "hk";
    case 1: return "us";
    default: return "";
  }
}

// Only 1 selects the US host. Every other value goes to the Hong Kong host, including those for
// which codeSubfixWithMarketType gives an empty text.
std::string JQStockInfo::newsListURLPrefixWithMarketType(uint32_t marketType) {
  const auto hosts = newsHosts();
  return (marketType == 1 ? hosts.usNewsServer : hosts.hkDataServer) + "/newslist.php";
}

std::string JQStockInfo::viewNewsURLPrefixWithMarketType(uint32_t marketType) {
  const auto hosts = newsHosts();
  return (marketType == 1 ? hosts.usNewsServer : hosts.hkDataServer) + "/view.php";
}

// The ID -1 stands in for an article. With the default skin and client types the query reads
// "?id=-1&skin=3&from=1".
std::string JQStockInfo::emptyNewsURLWithMarketType(uint32_t marketType) {
  return fmt::format("{}?id={}&skin={}&from={}", viewNewsURLPrefixWithMarketType(marketType), -1, skinType(),
                     clientType());
}

std::string JQStockInfo::jumpNewsURLPrefix() { return newsHosts().jumpServer + "/jump.php"; }

// The mapping is the identity: the caller gets back the same pointer, null included.
std::shared_ptr<JQStock> JQStockInfo::mappedStockForStock(std::shared_ptr<JQStock> stock) { return stock; }

void JQStockInfo::registerObject(const std::shared_ptr<JQAppData>& data, const Object& object,
                                 const std::optional<std::string>& stockCode) {
  if (auto* registry = JQCurrentEngine::stockInfo()) registry->registerObject(data, object, stockCode);
}

void JQStockInfo::unregisterObject(const std::shared_ptr<JQAppData>& data, const Object& object,
                                   const std::optional<std::string>& stockCode) {
  if (auto* registry = JQCurrentEngine::stockInfo()) registry->unregisterObject(data, object, stockCode);
}

void JQStockInfo::getStockInfoForObject(const std::shared_ptr<JQAppData>& data, const Object& object,
                                        const std::optional<std::string>& stockCode,
                                        const std::shared_ptr<platform::TaskQueue>& fetchQueue, bool forceUpdate) {
  // Without an object there is nobody to answer, so nothing is fetched either.
  if (!object) return;
  if (auto* registry = JQCurrentEngine::stockInfo()) {
    registry->getStockInfoForObject(data, object, stockCode, fetchQueue, forceUpdate);
    return;
  }
  LOG_WARN("getStockInfoForObject:forStockCode:forceUpdate: without an engine");
  // The asker still gets its one answer, here on the calling thread before this method returns.
  object->didFetchedStockInfo(nullptr);
}

void JQStockInfo::didFetchedStockInfo(const JQStockInfoReply& reply) {
  if (auto* registry = JQCurrentEngine::stockInfo()) registry->didFetchedStockInfo(reply);
}

void JQStockInfo::testPrintRegisterInfo(const std::shared_ptr<JQAppData>& data) {
  if (const auto* registry = JQCurrentEngine::stockInfo()) registry->testPrintRegisterInfo(data);
}

// With no registry all three hosts are the configured web host. With no configuration either they
// are empty, and the addresses built from them are bare paths such as "/view.php".
JQStockInfo::NewsHosts JQStockInfo::newsHosts() {
  if (const auto* registry = JQCurrentEngine::stockInfo()) return registry->deployment().hosts;
  const auto config = JQServerConfig::current();
  const std::string web = config ? config->webHost : std::string();
  return NewsHosts{web, web, web};
}

// The fallback is the struct's own defaults: a 15 second timeout and 4 MiB.
JQStockInfo::FetchOptions JQStockInfo::fetchOptions() {
  if (const auto* registry = JQCurrentEngine::stockInfo()) return registry->deployment().options;
  return FetchOptions{};
}

// As with the other table lookups below, having no engine reads as having no entry: null here, 0
// for the counts.
std::shared_ptr<JQStockInfo> JQStockInfo::activeInfoForStockID(uint64_t stockID) {
  const auto* registry = JQCurrentEngine::stockInfo();
  return registry ? registry->activeInfoForStockID(stockID) : nullptr;
}

std::shared_ptr<JQStockInfo> JQStockInfo::deactivatedInfoForStockID(uint64_t stockID) {
  const auto* registry = JQCurrentEngine::stockInfo();
  return registry ? registry->deactivatedInfoForStockID(stockID) : nullptr;
}

std::size_t JQStockInfo::deactivatedCount() {
  const auto* registry = JQCurrentEngine::stockInfo();
  return registry ? registry->deactivatedCount() : 0;
}

std::size_t JQStockInfo::observerCount(uint64_t stockID) {
  const auto* registry = JQCurrentEngine::stockInfo();
  return registry ? registry->observerCount(stockID) : 0;
}
