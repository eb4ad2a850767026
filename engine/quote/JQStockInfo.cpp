#include "engine/quote/JQStockInfo.h"

#include "engine/core/JQAppData.h"
#include "engine/core/JQServerConfig.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQAdditions.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/JsonInput.h"
#include "platform/Log.h"
#include "platform/TaskQueue.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace {

constexpr int kDefaultSkinType = 3;
constexpr int kDefaultClientType = 1;

struct Registry {
  std::atomic<int> skinType{kDefaultSkinType};
  std::atomic<int> clientType{kDefaultClientType};

  // The class lock: guards the three tables and the deployment settings.
  std::mutex lock;
  std::map<uint64_t, std::shared_ptr<JQStockInfo>> active;
  std::map<uint64_t, std::shared_ptr<JQStockInfo>> deactivated;
  std::map<uint64_t, std::vector<std::weak_ptr<JQStockInfoDelegate>>> observers;

  std::optional<JQStockInfo::NewsHosts> hosts;
  JQStockInfo::FetchOptions options;
};

// Lives for the process: fetches may still run while statics are destroyed.
Registry& registry() {
  static Registry* r = new Registry;
  return *r;
}

bool sameObject(const std::weak_ptr<JQStockInfoDelegate>& a, const std::weak_ptr<JQStockInfoDelegate>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// Drops entries whose object is gone; true when none is left.
bool pruneExpired(std::vector<std::weak_ptr<JQStockInfoDelegate>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
  return list.empty();
}

// The server time of the caller's application data; unknown without one.
std::optional<double> serverTime(const JQAppData* data) { return data ? data->serverTime() : std::nullopt; }

// The server time in whole Unix seconds; 0 while it is unknown.
uint32_t serverSeconds(const JQAppData* data) {
  const auto t = serverTime(data);
  if (!t || !std::isfinite(*t) || *t <= 0) return 0;
  if (*t >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(*t);
}

std::shared_ptr<JQStock> lookUpStock(JQAppData* data, const std::optional<std::string>& code) {
  if (!data || !code) return nullptr;
  return JQStockInfo::mappedStockForStock(data->stockByCode(*code));
}

std::string describe(const JQStockInfo::Object& object) { return fmt::format("{}", static_cast<const void*>(object.get())); }

// The integer value of a JSON number or of a decimal text (leading digits),
// as a u32; anything else or out of range gives 0.
uint32_t integerValue(const nlohmann::json& value) {
  int64_t v = 0;
  if (value.is_number_integer()) {
    v = value.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX))
                                   : value.get<int64_t>();
  } else if (value.is_number_float()) {
    const double d = value.get<double>();
    if (!std::isfinite(d) || d < 0 || d > static_cast<double>(std::numeric_limits<uint32_t>::max())) return 0;
    v = static_cast<int64_t>(d);
  } else if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // Eleven digits are enough to leave the u32 range.
    for (size_t n = 0; i < s.size() && n < 11 && s[i] >= '0' && s[i] <= '9'; ++i, ++n) v = v * 10 + (s[i] - '0');
    if (negative) v = -v;
  }
  if (v < 0 || v > static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) return 0;
  return static_cast<uint32_t>(v);
}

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
  if (data == root.end() || !data->is_array()) return std::nullopt;
  JQStockInfo::Items items;
  items.reserve(std::min(data->size(), JQStockInfo::kMostNewsItems));
  for (const auto& element : *data) {
    if (items.size() == JQStockInfo::kMostNewsItems) break;
    if (!element.is_object()) continue;
    auto item = JQStockInfoNewsItem::infoItemWithType(0);
    const auto field = [&](const char* key) -> const nlohmann::json* {
      const auto it = element.find(key);
      return it == element.end() ? nullptr : &*it;
    };
    if (const auto* v = field("time")) item->setTime(integerValue(*v));
    item->setDate(static_cast<double>(item->time()));
    if (const auto title = platform::jsonin::text(field("title"), JQStockInfo::kLongestTitle, false))
      item->setTitle(*title);
    if (const auto* v = field("id")) item->setInfoID(integerValue(*v));
    item->setStockMarketType(marketType);
    if (const auto* v = field("symbol"); v && v->is_string()) {
      auto symbols = splitSymbols(v->get_ref<const std::string&>());
      if (symbols.size() > JQStockInfo::kMostSymbols) symbols.resize(JQStockInfo::kMostSymbols);
      for (auto& symbol : symbols) symbol = platform::jsonin::cutText(symbol, JQStockInfo::kLongestSymbol);
      item->setArySymbol(std::move(symbols));
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

std::optional<JQStockInfo::Items> JQStockInfo::newsItemsOfBody(std::string_view body, JQStockMarketType marketType) {
  return parseNewsList(body, marketType);
}

namespace {

void answer(const JQStockInfo::Object& object, std::shared_ptr<JQStockInfo> info) {
  object->didFetchedStockInfo(std::move(info));
}

// Loads the news list of a stock on `queue` and answers `object`. The load
// holds the application data weakly: one that ended while the load waited
// gives no server time (the new lists count as stale).
void fetchNewsList(const std::weak_ptr<JQAppData>& data, const JQStockInfo::Object& object,
                   const std::shared_ptr<platform::TaskQueue>& queue, std::string code, uint64_t stockID,
                   JQStockMarketType marketType, std::shared_ptr<JQStockInfo> heldInfo) {
  // Held weakly, as the registry holds it: a screen gone while its list
  // loads is neither kept alive nor called.
  std::weak_ptr<JQStockInfoDelegate> weakObject = object;
  if (!queue) {
    // The caller has no queue for fetches (the engine is not built): the
    // held lists answer, marked as a failure.
    LOG_WARN("news list of {} not loaded: no fetch queue", code);
    auto held = heldInfo ? std::make_shared<JQStockInfo>(*heldInfo) : nullptr;
    if (held) held->setLastFetchFailed(true);
    answer(object, std::move(held));
    return;
  }
  queue->async([data, weakObject, code = std::move(code), stockID, marketType, heldInfo = std::move(heldInfo)] {
    if (weakObject.expired()) return;
    const auto answerIfAlive = [&](std::shared_ptr<JQStockInfo> info) {
      if (auto object = weakObject.lock()) answer(object, std::move(info));
    };
    auto& r = registry();
    // What the table holds now, else what it held when asked.
    auto oldInfo = [&] {
      std::lock_guard guard(r.lock);
      const auto it = r.active.find(stockID);
      return it != r.active.end() ? it->second : heldInfo;
    };

    const std::string symbol = code + "." + JQStockInfo::codeSubfixWithMarketType(marketType);
    const uint32_t rndtime = static_cast<uint32_t>(platform::clock()->secondsSince1970());
    const std::string url =
        fmt::format("{}?symbol={}&page=1&n=500&rndtime={}", JQStockInfo::newsListURLPrefixWithMarketType(marketType),
                    jwPercentEncode(symbol), rndtime);
    const auto fetchOptions = JQStockInfo::fetchOptions();
    platform::HttpClient::Options options;
    options.timeout = fetchOptions.timeout;
    options.maxBytes = fetchOptions.maxBytes;
    // A failure answers with the lists held before, marked as a failure on
    // a copy (the held info is shared and never changed).
    const auto answerFailure = [&] {
      auto held = oldInfo();
      if (held) {
        held = std::make_shared<JQStockInfo>(*held);
        held->setLastFetchFailed(true);
      }
      answerIfAlive(std::move(held));
    };
    const auto result = platform::HttpClient::get(url, options);
    if (!result.ok()) {
      LOG_WARN("news list of {} not loaded: status {} {}", symbol, result.status, result.error);
      answerFailure();
      return;
    }
    auto items = parseNewsList(result.body, marketType);
    if (!items) {
      LOG_WARN("news list of {} has no data array", symbol);
      answerFailure();
      return;
    }

    auto info = std::make_shared<JQStockInfo>(code, stockID, marketType);
    info->mtAryNewsItem() = std::move(*items);
    info->setLastSucceeUpdatedTime(serverSeconds(data.lock().get()));
    {
      std::lock_guard guard(r.lock);
      if (r.active.count(stockID) || !r.deactivated.count(stockID)) {
        r.active[stockID] = info;
      } else {
        // The last watcher left while the list loaded: keep the new lists
        // in the pool rather than activating a stock nobody watches.
        info->setDeactivatedTime(r.deactivated[stockID]->deactivatedTime());
        r.deactivated[stockID] = info;
      }
    }
    answerIfAlive(std::move(info));
  });
}

}  // namespace

JQStockInfo::JQStockInfo(std::string stockCode, uint64_t stockID, JQStockMarketType stockMarketType)
    : stockID_(stockID), stockCode_(std::move(stockCode)), stockMarketType_(stockMarketType) {}

int JQStockInfo::skinType() { return registry().skinType.load(); }

void JQStockInfo::setSkinType(int type) {
  if (type >= 1 && type <= 3) registry().skinType.store(type);
}

int JQStockInfo::clientType() { return registry().clientType.load(); }

void JQStockInfo::setClientType(int type) {
  if (type == 1 || type == 2) registry().clientType.store(type);
}

std::string JQStockInfo::codeSubfixWithMarketType(uint32_t marketType) {
  switch (marketType) {
    case 0: return "hk";
    case 1: return "us";
    default: return "";
  }
}

std::string JQStockInfo::newsListURLPrefixWithMarketType(uint32_t marketType) {
  const auto hosts = newsHosts();
  return (marketType == 1 ? hosts.usNewsServer : hosts.hkDataServer) + "/newslist.php";
}

std::string JQStockInfo::viewNewsURLPrefixWithMarketType(uint32_t marketType) {
  const auto hosts = newsHosts();
  return (marketType == 1 ? hosts.usNewsServer : hosts.hkDataServer) + "/view.php";
}

std::string JQStockInfo::emptyNewsURLWithMarketType(uint32_t marketType) {
  return fmt::format("{}?id={}&skin={}&from={}", viewNewsURLPrefixWithMarketType(marketType), -1, skinType(),
                     clientType());
}

std::string JQStockInfo::jumpNewsURLPrefix() { return newsHosts().jumpServer + "/jump.php"; }

std::shared_ptr<JQStock> JQStockInfo::mappedStockForStock(std::shared_ptr<JQStock> stock) { return stock; }

void JQStockInfo::registerObject(const std::shared_ptr<JQAppData>& data, const Object& object,
                                 const std::optional<std::string>& stockCode) {
  if (!object || !stockCode) return;
  const auto stock = lookUpStock(data.get(), stockCode);
  if (!stock) return;
  const uint64_t id = stock->ID();
  auto& r = registry();
  std::lock_guard guard(r.lock);
  std::shared_ptr<JQStockInfo> info;
  if (auto it = r.deactivated.find(id); it != r.deactivated.end()) {
    info = it->second;
    r.deactivated.erase(it);
  } else if (auto found = r.active.find(id); found != r.active.end()) {
    info = found->second;
  } else {
    info = std::make_shared<JQStockInfo>(stock->code(), id, JQStockMarketTypeHK);
  }
  r.active[id] = info;
  auto& list = r.observers[id];
  pruneExpired(list);
  const std::weak_ptr<JQStockInfoDelegate> weak = object;
  if (std::none_of(list.begin(), list.end(), [&](const auto& w) { return sameObject(w, weak); })) list.push_back(weak);
}

void JQStockInfo::unregisterObject(const std::shared_ptr<JQAppData>& data, const Object& object,
                                   const std::optional<std::string>& stockCode) {
  if (!object) return;
  const auto stock = lookUpStock(data.get(), stockCode);
  const std::weak_ptr<JQStockInfoDelegate> weak = object;
  auto& r = registry();
  std::lock_guard guard(r.lock);

  std::vector<uint64_t> emptied;
  auto removeFrom = [&](uint64_t id) {
    auto it = r.observers.find(id);
    if (it != r.observers.end()) {
      auto& list = it->second;
      list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& w) { return sameObject(w, weak); }),
                 list.end());
      if (!pruneExpired(list)) return;
      r.observers.erase(it);
    }
    emptied.push_back(id);
  };
  if (stock) {
    removeFrom(stock->ID());
  } else {
    std::vector<uint64_t> ids;
    for (const auto& [id, list] : r.observers) ids.push_back(id);
    for (uint64_t id : ids) removeFrom(id);
  }
  if (emptied.empty()) return;

  const uint32_t now = serverSeconds(data.get());
  for (uint64_t id : emptied) {
    auto it = r.active.find(id);
    if (it == r.active.end()) continue;
    // A published info is never changed: the pool gets a copy with the time.
    auto moved = std::make_shared<JQStockInfo>(*it->second);
    moved->setDeactivatedTime(now);
    r.active.erase(it);
    r.deactivated[id] = std::move(moved);
  }
  if (r.deactivated.size() >= kPoolTrimThreshold) {
    std::vector<std::pair<uint32_t, uint64_t>> byAge;
    for (const auto& [id, info] : r.deactivated) byAge.emplace_back(info->deactivatedTime(), id);
    std::stable_sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < kPoolTrimCount && i < byAge.size(); ++i) r.deactivated.erase(byAge[i].second);
    LOG_WARN("clean up deactived array item count {}", static_cast<long>(kPoolTrimCount));
  }
}

void JQStockInfo::getStockInfoForObject(const std::shared_ptr<JQAppData>& data, const Object& object,
                                        const std::optional<std::string>& stockCode,
                                        const std::shared_ptr<platform::TaskQueue>& fetchQueue, bool forceUpdate) {
  if (!object) return;
  if (!stockCode) {
    LOG_WARN("stockCode is nil for getStockInfoForObject:forStockCode:forceUpdate:");
    answer(object, nullptr);
    return;
  }
  const auto stock = lookUpStock(data.get(), stockCode);
  if (!stock) {
    LOG_WARN("stock is nil for getStockInfoForObject:forStockCode:forceUpdate:");
    answer(object, nullptr);
    return;
  }
  const JQStockMarketType marketType = stock->stockMarketType();
  const uint64_t id = stock->ID();
  std::shared_ptr<JQStockInfo> info;
  {
    std::lock_guard guard(registry().lock);
    if (auto it = registry().active.find(id); it != registry().active.end()) info = it->second;
  }
  if (!info) {
    LOG_ERROR("stockInfo is not register for object {}  stockCode {}", describe(object), *stockCode);
    answer(object, nullptr);
    return;
  }
  if (!forceUpdate) {
    const auto now = serverTime(data.get());
    if (now && *now - kReuseSeconds < static_cast<double>(info->lastSucceeUpdatedTime())) {
      answer(object, info);
      return;
    }
  }
  fetchNewsList(data, object, fetchQueue, stock->code(), id, marketType, std::move(info));
}

void JQStockInfo::didFetchedStockInfo(const JQStockInfoReply& reply) {
  if (reply.result == 1) return;
  if (reply.result != 0) {
    LOG_WARN("error in didFetchedStockInfo securityID {}", static_cast<long long>(reply.stockID));
    return;
  }
  auto& r = registry();
  std::shared_ptr<JQStockInfo> merged;
  std::vector<Object> watchers;
  {
    std::lock_guard guard(r.lock);
    auto it = r.active.find(reply.stockID);
    if (it == r.active.end()) return;
    // Readers on other threads hold the old info: merge into a new one.
    merged = std::make_shared<JQStockInfo>(*it->second);
    merged->setLocalSequence(reply.serverSequence);
    auto append = [](Items& to, const Items& from) {
      for (const auto& item : from) {
        if (item) to.push_back(item);
      }
    };
    append(merged->mtAryNewsItem(), reply.news);
    append(merged->mtAryBulletinsItem(), reply.bulletins);
    append(merged->mtAryReportsItem(), reply.reports);
    it->second = merged;
    if (auto obs = r.observers.find(reply.stockID); obs != r.observers.end()) {
      for (const auto& weak : obs->second) {
        if (auto object = weak.lock()) watchers.push_back(std::move(object));
      }
    }
  }
  for (const auto& object : watchers) answer(object, merged);
}

void JQStockInfo::testPrintRegisterInfo(const std::shared_ptr<JQAppData>& data) {
  std::vector<std::pair<uint64_t, std::vector<Object>>> rows;
  {
    auto& r = registry();
    std::lock_guard guard(r.lock);
    for (const auto& [id, info] : r.active) {
      std::vector<Object> objects;
      if (auto obs = r.observers.find(id); obs != r.observers.end()) {
        for (const auto& weak : obs->second) {
          if (auto object = weak.lock()) objects.push_back(std::move(object));
        }
      }
      rows.emplace_back(id, std::move(objects));
    }
  }
  LOG_WARN("-------START testPrintRegisterInfo-------");
  for (const auto& [id, objects] : rows) {
    const auto stock = data ? data->stockByID(id) : nullptr;
    std::string list;
    for (const auto& object : objects) list += (list.empty() ? "" : ", ") + describe(object);
    LOG_WARN("{}  {}  ({})", stock ? stock->name() : std::string("(null)"), id, list);
  }
  LOG_WARN("-------END   testPrintRegisterInfo-------");
}

JQStockInfo::NewsHosts JQStockInfo::newsHosts() {
  {
    std::lock_guard guard(registry().lock);
    if (registry().hosts) return *registry().hosts;
  }
  // Until deployed otherwise, the broker's web host serves news too.
  const auto config = JQServerConfig::current();
  const std::string web = config ? config->webHost : std::string();
  return NewsHosts{web, web, web};
}

void JQStockInfo::setNewsHosts(NewsHosts hosts) {
  std::lock_guard guard(registry().lock);
  registry().hosts = std::move(hosts);
}

JQStockInfo::FetchOptions JQStockInfo::fetchOptions() {
  std::lock_guard guard(registry().lock);
  return registry().options;
}

void JQStockInfo::setFetchOptions(FetchOptions options) {
  std::lock_guard guard(registry().lock);
  registry().options = options;
}

void JQStockInfo::resetRegistry() {
  auto& r = registry();
  r.skinType.store(kDefaultSkinType);
  r.clientType.store(kDefaultClientType);
  std::lock_guard guard(r.lock);
  r.active.clear();
  r.deactivated.clear();
  r.observers.clear();
}

std::shared_ptr<JQStockInfo> JQStockInfo::activeInfoForStockID(uint64_t stockID) {
  std::lock_guard guard(registry().lock);
  const auto it = registry().active.find(stockID);
  return it == registry().active.end() ? nullptr : it->second;
}

std::shared_ptr<JQStockInfo> JQStockInfo::deactivatedInfoForStockID(uint64_t stockID) {
  std::lock_guard guard(registry().lock);
  const auto it = registry().deactivated.find(stockID);
  return it == registry().deactivated.end() ? nullptr : it->second;
}

std::size_t JQStockInfo::deactivatedCount() {
  std::lock_guard guard(registry().lock);
  return registry().deactivated.size();
}

std::size_t JQStockInfo::observerCount(uint64_t stockID) {
  std::lock_guard guard(registry().lock);
  const auto it = registry().observers.find(stockID);
  if (it == registry().observers.end()) return 0;
  return std::count_if(it->second.begin(), it->second.end(), [](const auto& w) { return !w.expired(); });
}
