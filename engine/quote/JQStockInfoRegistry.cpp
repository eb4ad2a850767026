/*
 * Holds one news info per watched stock and answers watchers with it, either from the table, after
 * an HTTP load, or when a quote reply is merged in. A stock has to be registered before it can be
 * asked for: registering puts its info in the active table, and when its last watcher leaves, a
 * time-stamped copy moves to the deactivated pool. Requests find the active info, reuse it while
 * it is fresh and otherwise queue a load whose result is swapped into the table. All three tables
 * share one lock, which is released before a watcher is called.
 */
#include "engine/quote/JQStockInfoRegistry.h"

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "platform/Clock.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/TaskQueue.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Compares the control blocks rather than the pointers, so the test still works for an entry that
// has expired, where lock() would give null for every dead object.
bool newsSameObject(const std::weak_ptr<JQStockInfoDelegate>& a, const std::weak_ptr<JQStockInfoDelegate>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

// Drops entries whose object is gone; true when none is left.
bool newsPruneExpired(std::vector<std::weak_ptr<JQStockInfoDelegate>>& list) {
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }), list.end());
  return list.empty();
}

// The server time of the caller's application data; unknown without one.
std::optional<double> newsServerTime(const JQAppData* data) { return data ? data->serverTime() : std::nullopt; }

// The server time in whole Unix seconds; 0 while it is unknown.
uint32_t newsServerSeconds(const JQAppData* data) {
  const auto t = newsServerTime(data);
  // NaN, infinity and values out of range must not reach the cast below, since converting them to
  // an unsigned integer is undefined. A time of 1000.9 becomes 1000, and one past the 32-bit limit
  // becomes the limit.
  if (!t || !std::isfinite(*t) || *t <= 0) return 0;
  if (*t >= static_cast<double>(std::numeric_limits<uint32_t>::max())) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(*t);
}

// Resolves a code to the mapped stock whose ID keys the tables. A null result covers missing data,
// a missing code and a code that gives no stock, so callers need one check only.
std::shared_ptr<JQStock> newsLookUpStock(JQAppData* data, const std::optional<std::string>& code) {
  if (!data || !code) return nullptr;
  return JQStockInfo::mappedStockForStock(data->stockByCode(*code));
}

std::string newsDescribe(const JQStockInfo::Object& object) {
  return fmt::format("{}", static_cast<const void*>(object.get()));
}

// The object must not be null. Call it without lock_ held: the mutex is not recursive, so a
// delegate that calls back into the registry from its answer would deadlock.
void newsAnswer(const JQStockInfo::Object& object, std::shared_ptr<JQStockInfo> info) {
  object->didFetchedStockInfo(std::move(info));
}

}  // namespace

JQStockInfoRegistry::JQStockInfoRegistry(DeploymentSource deployment)
    : deployment_(std::move(deployment)),
      skinType_(JQStockInfo::kDefaultSkinType),
      clientType_(JQStockInfo::kDefaultClientType) {}

// An empty source gives default hosts and options, where calling it would throw
// std::bad_function_call.
JQStockInfoRegistry::Deployment JQStockInfoRegistry::deployment() const {
  return deployment_ ? deployment_() : Deployment{};
}

void JQStockInfoRegistry::setSkinType(int type) {
  if (type >= 1 && type <= 3) skinType_.store(type);
}

void JQStockInfoRegistry::setClientType(int type) {
  if (type == 1 || type == 2) clientType_.store(type);
}

// Makes the stock active and adds the object to its watchers without answering it; the lists come
// through getStockInfoForObject. A null object, a missing code or an unknown stock changes
// nothing.
void JQStockInfoRegistry::registerObject(const std::shared_ptr<JQAppData>& data, const JQStockInfo::Object& object,
                                         const std::optional<std::string>& stockCode) {
  if (!object || !stockCode) return;
  const auto stock = newsLookUpStock(data.get(), stockCode);
  if (!stock) return;
  const uint64_t id = stock->ID();
  std::lock_guard guard(lock_);
  std::shared_ptr<JQStockInfo> info;
  // The pool is looked at first, so a stock watched again gets back the lists it had. The entry is
  // moved, not copied: an ID must never be in both tables, because loadNewsList uses its place to
  // decide where a finished load goes.
  if (auto it = deactivated_.find(id); it != deactivated_.end()) {
    info = it->second;
    deactivated_.erase(it);
  } else if (auto found = active_.find(id); found != active_.end()) {
    info = found->second;
  } else {
    info = std::make_shared<JQStockInfo>(stock->code(), id, JQStockMarketTypeHK);
  }
  active_[id] = info;
  auto& list = observers_[id];
  newsPruneExpired(list);
  const std::weak_ptr<JQStockInfoDelegate> weak = object;
  // Registering the same object twice keeps one entry, so a merge answers it once.
  if (std::none_of(list.begin(), list.end(), [&](const auto& w) { return newsSameObject(w, weak); }))
    list.push_back(weak);
}

// Takes the object off one stock, or off every watched stock when the code is missing or resolves
// to nothing. Stocks left without a live watcher then go from the active table to the pool in a
// second pass.
void JQStockInfoRegistry::unregisterObject(const std::shared_ptr<JQAppData>& data, const JQStockInfo::Object& object,
                                           const std::optional<std::string>& stockCode) {
  if (!object) return;
  const auto stock = newsLookUpStock(data.get(), stockCode);
  const std::weak_ptr<JQStockInfoDelegate> weak = object;
  std::lock_guard guard(lock_);

  std::vector<uint64_t> emptied;
  auto removeFrom = [&](uint64_t id) {
    // A stock with no watcher list at all also counts as emptied, so an active info that nobody is
    // registered for is pooled too. Only a list that still has a live watcher ends the lambda
    // early.
    auto it = observers_.find(id);
    if (it != observers_.end()) {
      auto& list = it->second;
      list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& w) { return newsSameObject(w, weak); }),
                 list.end());
      if (!newsPruneExpired(list)) return;
      observers_.erase(it);
    }
    emptied.push_back(id);
  };
  if (stock) {
    removeFrom(stock->ID());
  } else {
    // The IDs are copied first because removeFrom erases from observers_, which would invalidate
    // the iterator of a loop running over it.
    std::vector<uint64_t> ids;
    for (const auto& [id, list] : observers_) ids.push_back(id);
    for (uint64_t id : ids) removeFrom(id);
  }
  if (emptied.empty()) return;

  const uint32_t now = newsServerSeconds(data.get());
  for (uint64_t id : emptied) {
    auto it = active_.find(id);
    if (it == active_.end()) continue;
    // A published info is never changed: the pool gets a copy with the time.
    auto moved = std::make_shared<JQStockInfo>(*it->second);
    moved->setDeactivatedTime(now);
    active_.erase(it);
    deactivated_[id] = std::move(moved);
  }
  if (deactivated_.size() >= JQStockInfo::kPoolTrimThreshold) {
    // Evicts the entries left longest ago. A time of 0, stored when the server time was unknown,
    // sorts first, and equal times stay in ID order because the sort is stable and the map is
    // ordered. Pooled times of 500 for ID 3, 0 for ID 7 and 400 for ID 9 are dropped in the order
    // 7, 9, 3.
    std::vector<std::pair<uint32_t, uint64_t>> byAge;
    for (const auto& [id, info] : deactivated_) byAge.emplace_back(info->deactivatedTime(), id);
    std::stable_sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < JQStockInfo::kPoolTrimCount && i < byAge.size(); ++i) deactivated_.erase(byAge[i].second);
    LOG_WARN("clean up deactived array item count {}", static_cast<long>(JQStockInfo::kPoolTrimCount));
  }
}

// Every path with a non-null object either answers it at once on the calling thread or hands over
// to fetchNewsList. The answer is null when the code is missing, the stock is unknown or the stock
// is not active, so registerObject has to come first.
void JQStockInfoRegistry::getStockInfoForObject(const std::shared_ptr<JQAppData>& data,
                                                const JQStockInfo::Object& object,
                                                const std::optional<std::string>& stockCode,
                                                const std::shared_ptr<platform::TaskQueue>& fetchQueue,
                                                bool forceUpdate) {
  if (!object) return;
  if (!stockCode) {
    LOG_WARN("stockCode is nil for getStockInfoForObject:forStockCode:forceUpdate:");
    newsAnswer(object, nullptr);
    return;
  }
  const auto stock = newsLookUpStock(data.get(), stockCode);
  if (!stock) {
    LOG_WARN("stock is nil for getStockInfoForObject:forStockCode:forceUpdate:");
    newsAnswer(object, nullptr);
    return;
  }
  const JQStockMarketType marketType = stock->stockMarketType();
  const uint64_t id = stock->ID();
  std::shared_ptr<JQStockInfo> info;
  {
    // The lock covers only the copy of the pointer. The info can be read after it is released
    // because later updates replace the table entry instead of changing the object.
    std::lock_guard guard(lock_);
    if (auto it = active_.find(id); it != active_.end()) info = it->second;
  }
  if (!info) {
    LOG_ERROR("stockInfo is not register for object {}  stockCode {}", newsDescribe(object), *stockCode);
    newsAnswer(object, nullptr);
    return;
  }
  if (!forceUpdate) {
    const auto now = newsServerTime(data.get());
    // With a reuse time of 60 and a load at 1000, a request at 1059 gives 999 < 1000 and reuses
    // the info, while one at 1060 gives 1000 < 1000 and loads again. With no server time the age
    // cannot be judged, so the list is loaded.
    if (now && *now - JQStockInfo::kReuseSeconds < static_cast<double>(info->lastSucceeUpdatedTime())) {
      newsAnswer(object, info);
      return;
    }
  }
  fetchNewsList(data, object, fetchQueue, stock->code(), id, marketType, std::move(info));
}

// Loads the news list of a stock on `queue` and answers `object`. The load
// holds the application data weakly: one that ended while the load waited
// gives no server time (the new lists count as stale). It holds the registry,
// so a load still queued when the engine ends answers all the same.
void JQStockInfoRegistry::fetchNewsList(const std::weak_ptr<JQAppData>& data, const JQStockInfo::Object& object,
                                        const std::shared_ptr<platform::TaskQueue>& queue, std::string code,
                                        uint64_t stockID, JQStockMarketType marketType,
                                        std::shared_ptr<JQStockInfo> heldInfo) {
  // Held weakly, as the registry holds it: a screen gone while its list
  // loads is neither kept alive nor called.
  std::weak_ptr<JQStockInfoDelegate> weakObject = object;
  if (!queue) {
    // The caller has no queue for fetches (the engine is not built): the
    // held lists answer, marked as a failure.
    LOG_WARN("news list of {} not loaded: no fetch queue", code);
    auto held = heldInfo ? std::make_shared<JQStockInfo>(*heldInfo) : nullptr;
    if (held) held->setLastFetchFailed(true);
    newsAnswer(object, std::move(held));
    return;
  }
  queue->async(
      [self = shared_from_this(), data, weakObject, code = std::move(code), stockID, marketType,
       heldInfo = std::move(heldInfo)] { self->loadNewsList(data, weakObject, code, stockID, marketType, heldInfo); });
}

void JQStockInfoRegistry::loadNewsList(const std::weak_ptr<JQAppData>& data,
                                       const std::weak_ptr<JQStockInfoDelegate>& weakObject, const std::string& code,
                                       uint64_t stockID, JQStockMarketType marketType,
                                       const std::shared_ptr<JQStockInfo>& heldInfo) {
  // Skips the request when the asker went away while the load was queued. If it goes away later,
  // during the request, the result is still stored in the table and only the answer is dropped.
  if (weakObject.expired()) return;
  const auto answerIfAlive = [&](std::shared_ptr<JQStockInfo> info) {
    if (auto object = weakObject.lock()) newsAnswer(object, std::move(info));
  };
  // What the table holds now, else what it held when asked.
  auto oldInfo = [&] {
    std::lock_guard guard(lock_);
    const auto it = active_.find(stockID);
    return it != active_.end() ? it->second : heldInfo;
  };

  const Deployment where = deployment();
  const std::string symbol = code + "." + JQStockInfo::codeSubfixWithMarketType(marketType);
  // Taken from the local clock, not the server time, so it is available even before the server
  // time is known. It makes the URL differ between loads made in different seconds.
  const uint32_t rndtime = static_cast<uint32_t>(platform::clock()->secondsSince1970());
  // Market type 1 uses the US host and every other type the HK one. The path is appended to the
  // host string as it stands, so the configured host has to be a complete URL prefix without a
  // trailing slash.
  const std::string prefix = (marketType == 1 ? where.hosts.usNewsServer : where.hosts.hkDataServer) + "/newslist.php";
  const std::string url = fmt::format("{}?symbol={}&page=1&n=500&rndtime={}", prefix, jwPercentEncode(symbol), rndtime);
  platform::HttpClient::Options options;
  options.timeout = where.options.timeout;
  options.maxBytes = where.options.maxBytes;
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
  auto items = JQStockInfo::newsItemsOfBody(result.body, marketType);
  if (!items) {
    LOG_WARN("news list of {} has no data array", symbol);
    answerFailure();
    return;
  }

  auto info = std::make_shared<JQStockInfo>(code, stockID, marketType);
  info->mtAryNewsItem() = std::move(*items);
  info->setLastSucceeUpdatedTime(newsServerSeconds(data.lock().get()));
  {
    std::lock_guard guard(lock_);
    // The result becomes active unless the stock is only in the pool. A stock in neither table,
    // for instance one trimmed during the load, becomes active as well. In the pool the entry
    // keeps its old deactivated time, so a late load does not make it look younger to the trim in
    // unregisterObject.
    if (active_.count(stockID) || !deactivated_.count(stockID)) {
      active_[stockID] = info;
    } else {
      // The last watcher left while the list loaded: keep the new lists
      // in the pool rather than activating a stock nobody watches.
      info->setDeactivatedTime(deactivated_[stockID]->deactivatedTime());
      deactivated_[stockID] = info;
    }
  }
  answerIfAlive(std::move(info));
}

// Merges the items of a quote reply into an active stock and answers all its live watchers. Result
// 1 ends quietly, any other non-zero result is logged, and a reply for a stock that is not active
// is dropped.
void JQStockInfoRegistry::didFetchedStockInfo(const JQStockInfoReply& reply) {
  if (reply.result == 1) return;
  if (reply.result != 0) {
    LOG_WARN("error in didFetchedStockInfo securityID {}", static_cast<long long>(reply.stockID));
    return;
  }
  std::shared_ptr<JQStockInfo> merged;
  std::vector<JQStockInfo::Object> watchers;
  {
    // Copying, appending and swapping happen under one hold of the lock. If it were released in
    // between, a load or another merge could swap in its own info and one of the two updates would
    // be lost.
    std::lock_guard guard(lock_);
    auto it = active_.find(reply.stockID);
    if (it == active_.end()) return;
    // Readers on other threads hold the old info: merge into a new one.
    merged = std::make_shared<JQStockInfo>(*it->second);
    merged->setLocalSequence(reply.serverSequence);
    auto append = [](JQStockInfo::Items& to, const JQStockInfo::Items& from) {
      for (const auto& item : from) {
        if (item) to.push_back(item);
      }
    };
    append(merged->mtAryNewsItem(), reply.news);
    append(merged->mtAryBulletinsItem(), reply.bulletins);
    append(merged->mtAryReportsItem(), reply.reports);
    it->second = merged;
    if (auto obs = observers_.find(reply.stockID); obs != observers_.end()) {
      for (const auto& weak : obs->second) {
        // The strong references keep the watchers alive until they have been answered, after the
        // lock is gone.
        if (auto object = weak.lock()) watchers.push_back(std::move(object));
      }
    }
  }
  for (const auto& object : watchers) newsAnswer(object, merged);
}

// Collects IDs and live watchers under the lock, then resolves names and logs without it, so
// neither the application data nor the log is called while the tables are blocked.
void JQStockInfoRegistry::testPrintRegisterInfo(const std::shared_ptr<JQAppData>& data) const {
  std::vector<std::pair<uint64_t, std::vector<JQStockInfo::Object>>> rows;
  {
    std::lock_guard guard(lock_);
    for (const auto& [id, info] : active_) {
      std::vector<JQStockInfo::Object> objects;
      if (auto obs = observers_.find(id); obs != observers_.end()) {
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
    for (const auto& object : objects) list += (list.empty() ? "" : ", ") + newsDescribe(object);
    LOG_WARN("{}  {}  ({})", stock ? stock->name() : std::string("(null)"), id, list);
  }
  LOG_WARN("-------END   testPrintRegisterInfo-------");
}

// The returned pointer stays valid after a later swap, but then shows the older lists; ask again
// to see the new ones.
std::shared_ptr<JQStockInfo> JQStockInfoRegistry::activeInfoForStockID(uint64_t stockID) const {
  std::lock_guard guard(lock_);
  const auto it = active_.find(stockID);
  return it == active_.end() ? nullptr : it->second;
}

std::shared_ptr<JQStockInfo> JQStockInfoRegistry::deactivatedInfoForStockID(uint64_t stockID) const {
  std::lock_guard guard(lock_);
  const auto it = deactivated_.find(stockID);
  return it == deactivated_.end() ? nullptr : it->second;
}

std::size_t JQStockInfoRegistry::deactivatedCount() const {
  std::lock_guard guard(lock_);
  return deactivated_.size();
}

// Counts live watchers only. Expired entries stay in the list until the next register or
// unregister call for that stock prunes them, so the list can be longer than this count.
std::size_t JQStockInfoRegistry::observerCount(uint64_t stockID) const {
  std::lock_guard guard(lock_);
  const auto it = observers_.find(stockID);
  if (it == observers_.end()) return 0;
  return std::count_if(it->second.begin(), it->second.end(), [](const auto& w) { return !w.expired(); });
}
