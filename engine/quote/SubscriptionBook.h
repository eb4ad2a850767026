#pragma once

// Who wants which push kinds of which stock. Registrations are kept per
// (stock, observer, key path), so removing one key path of an observer keeps
// the kinds its other paths still want; each stock's subscribeType is the
// union of what remains. Holders of live data (tickers, order book, broker
// queue) are created when the first observer of their kind comes and dropped
// when the last one goes.
//
// Threads: main queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class JQStock;
class JQSubscribeStock;

class SubscriptionBook {
 public:
  struct Actions {
    // The stock's mask changed: it must be sent to the server.
    std::function<void(const std::shared_ptr<JQSubscribeStock>&)> subscribeStock;
    // A tick list was created: fetch the latest ticks.
    std::function<void(const std::shared_ptr<JQStock>&)> getTickersForStock;
    // A stock is subscribed: the application data keeps it in its cache.
    std::function<void(const std::shared_ptr<JQStock>&)> cacheStock;
  };

  explicit SubscriptionBook(Actions actions);

  void observerAdded(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer, const std::string& keyPath);
  void observerRemoved(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer,
                       const std::string& keyPath);

  // The OR of the masks of one observer's key paths on a stock.
  uint32_t maskOfObserver(const std::shared_ptr<JQSubscribeStock>& stock, const void* observer) const;
  // Stocks with at least one subscribing registration.
  size_t stockCount() const { return stocks_.size(); }

 private:
  struct ObserverEntry {
    const void* observer;
    std::map<std::string, uint32_t> paths;
  };
  // Observers in order of first registration.
  using StockEntry = std::vector<ObserverEntry>;

  static uint32_t unionOf(const StockEntry& entry);
  void forgetExpiredStocks();

  Actions actions_;
  std::map<std::weak_ptr<JQSubscribeStock>, StockEntry, std::owner_less<std::weak_ptr<JQSubscribeStock>>> stocks_;
};
