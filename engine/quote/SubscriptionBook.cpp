/*
 * Turns observers coming and going on key paths into the subscription mask of each stock. Adding a
 * registration widens the mask; removing one recomputes it from the registrations left. In both
 * cases the mask is stored on the stock before the subscribe action runs, and a registration that
 * leaves the mask as it was sends nothing. Key paths that map to no push kind are ignored.
 */
#include "engine/quote/SubscriptionBook.h"

#include "engine/core/JQHandicapData.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQSubscribeStock.h"
#include "engine/quote/JQSubscribeType.h"

#include <algorithm>
#include <limits>

namespace {
// Set as the next key both when a tick list is created and when it is dropped, so no key of an
// earlier list carries over.
constexpr uint64_t kNoTickerKeyYet = std::numeric_limits<uint64_t>::max();
}

SubscriptionBook::SubscriptionBook(Actions actions) : actions_(std::move(actions)) {}

// Recomputed rather than cleared bit by bit, because kinds can overlap: with masks 0b01 and 0b11,
// removing the second path must still leave 0b01.
uint32_t SubscriptionBook::unionOf(const StockEntry& entry) {
  uint32_t u = 0;
  for (const auto& o : entry)
    for (const auto& [path, mask] : o.paths) u |= mask;
  return u;
}

void SubscriptionBook::forgetExpiredStocks() {
  // Expired keys stay correctly ordered in the map, since owner_less compares ownership and not
  // the pointed-to stock.
  std::erase_if(stocks_, [](const auto& item) { return item.first.expired(); });
}

void SubscriptionBook::observerAdded(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer,
                                     const std::string& keyPath) {
  if (!stock) return;
  const uint32_t mask = subscribeTypeForKeyPath(keyPath);
  if (mask == 0) return;
  // A stock that died with observers still registered leaves an entry
  // behind; sweep those when a new stock comes in.
  auto it = stocks_.find(stock);
  if (it == stocks_.end()) {
    forgetExpiredStocks();
    it = stocks_.emplace(stock, StockEntry{}).first;
  }
  StockEntry& entry = it->second;
  auto o = std::find_if(entry.begin(), entry.end(), [&](const ObserverEntry& e) { return e.observer == observer; });
  if (o == entry.end()) {
    entry.push_back({observer, {{keyPath, mask}}});
  } else {
    // Registering the same path twice keeps one record, so a single removal ends it.
    o->paths[keyPath] = mask;
  }

  const auto current = static_cast<uint32_t>(stock->subscribeType());
  // The registration above is kept even so; a later removal must find it to know the kind is still
  // wanted.
  if ((current & mask) == mask) return;  // already subscribed to these kinds
  const uint32_t next = current | mask;
  stock->setSubscribeType(static_cast<int>(next));

  // One holder per new registration, the first that is missing.
  if ((next & JQSubscribeTypeTicker) && !stock->tickers()) {
    stock->setTickers(JQStock::Tickers{});
    stock->setTickerNextKey(kNoTickerKeyYet);
    // Runs with the empty list and the reset key already in place.
    if (actions_.getTickersForStock) actions_.getTickersForStock(stock);
  } else if ((next & JQSubscribeTypeOrderQueue) && !stock->spriteData()) {
    stock->setSpriteData(std::make_shared<JQHandicapData<JQSprite>>());
  } else if ((next & JQSubscribeTypeBroker) && !stock->issuerData()) {
    stock->setIssuerData(std::make_shared<JQHandicapData<JQIssuerBroker>>());
  }

  if (actions_.cacheStock) actions_.cacheStock(stock);
  if (actions_.subscribeStock) actions_.subscribeStock(stock);
}

void SubscriptionBook::observerRemoved(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer,
                                       const std::string& keyPath) {
  if (!stock) return;
  if (subscribeTypeForKeyPath(keyPath) == 0) return;
  auto it = stocks_.find(stock);
  if (it == stocks_.end()) return;
  StockEntry& entry = it->second;
  auto o = std::find_if(entry.begin(), entry.end(), [&](const ObserverEntry& e) { return e.observer == observer; });
  // An unknown observer or path leaves here with nothing changed.
  if (o == entry.end() || o->paths.erase(keyPath) == 0) return;
  if (o->paths.empty()) entry.erase(o);

  // Taken before the erase below, which destroys the entry this reference points to.
  const uint32_t remaining = unionOf(entry);
  if (entry.empty()) stocks_.erase(it);
  if (remaining == static_cast<uint32_t>(stock->subscribeType())) return;
  stock->setSubscribeType(static_cast<int>(remaining));
  if (actions_.subscribeStock) actions_.subscribeStock(stock);

  // Drop the data nobody watches any more.
  if ((remaining & kJQSubscribeMaskSimple) != kJQSubscribeMaskSimple) stock->setSimple(nullptr);
  if (!(remaining & JQSubscribeTypeExtremum)) stock->setExtremum(nullptr);
  if (!(remaining & JQSubscribeTypeTicker)) {
    if (stock->tickers()) stock->setTickers(std::nullopt);
    stock->setTickerNextKey(kNoTickerKeyYet);
  }
  if (!(remaining & JQSubscribeTypeOrderQueue)) stock->setSpriteData(nullptr);
  if (!(remaining & JQSubscribeTypeBroker)) stock->setIssuerData(nullptr);
}

uint32_t SubscriptionBook::maskOfObserver(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer) const {
  auto it = stocks_.find(stock);
  if (it == stocks_.end()) return 0;
  for (const auto& o : it->second)
    if (o.observer == observer) {
      uint32_t m = 0;
      for (const auto& [path, mask] : o.paths) m |= mask;
      return m;
    }
  return 0;
}
