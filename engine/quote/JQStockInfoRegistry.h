#pragma once

// The per-stock news registry of one engine: the lists of the stocks that
// screens watch (the active table), of those left lately (the pool) and the
// watching objects, with the class values the news screen sets (skin and
// client type). The engine makes it with the news hosts and load options its
// deployment names, hands it to the quote handler for the information-list
// replies, and makes it current: JQStockInfo's class methods forward to it.
//
// Threads: registration runs on the main queue, loads on the queue the asker
// hands, merges on the quote queue. The tables are guarded by one lock; a
// published info is never changed: a load or a merge builds a new info and
// swaps it in under the lock.

#include "engine/quote/JQStockInfo.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class JQAppData;
namespace platform {
class TaskQueue;
}

class JQStockInfoRegistry : public std::enable_shared_from_this<JQStockInfoRegistry> {
 public:
  // Where and how the news lists load, asked at each load.
  struct Deployment {
    JQStockInfo::NewsHosts hosts;
    JQStockInfo::FetchOptions options;
  };
  using DeploymentSource = std::function<Deployment()>;

  explicit JQStockInfoRegistry(DeploymentSource deployment);
  JQStockInfoRegistry(const JQStockInfoRegistry&) = delete;
  JQStockInfoRegistry& operator=(const JQStockInfoRegistry&) = delete;

  Deployment deployment() const;

  int skinType() const { return skinType_.load(); }
  // 1 to 3; other values are ignored.
  void setSkinType(int type);
  int clientType() const { return clientType_.load(); }
  // 1 or 2; other values are ignored.
  void setClientType(int type);

  // What JQStockInfo's class methods of the same names do, on this registry.
  void registerObject(const std::shared_ptr<JQAppData>& data, const JQStockInfo::Object& object,
                      const std::optional<std::string>& stockCode);
  void unregisterObject(const std::shared_ptr<JQAppData>& data, const JQStockInfo::Object& object,
                        const std::optional<std::string>& stockCode);
  void getStockInfoForObject(const std::shared_ptr<JQAppData>& data, const JQStockInfo::Object& object,
                             const std::optional<std::string>& stockCode,
                             const std::shared_ptr<platform::TaskQueue>& fetchQueue, bool forceUpdate);
  void didFetchedStockInfo(const JQStockInfoReply& reply);
  void testPrintRegisterInfo(const std::shared_ptr<JQAppData>& data) const;

  // Snapshots of the tables (diagnostics).
  std::shared_ptr<JQStockInfo> activeInfoForStockID(uint64_t stockID) const;
  std::shared_ptr<JQStockInfo> deactivatedInfoForStockID(uint64_t stockID) const;
  std::size_t deactivatedCount() const;
  std::size_t observerCount(uint64_t stockID) const;

 private:
  void fetchNewsList(const std::weak_ptr<JQAppData>& data, const JQStockInfo::Object& object,
                     const std::shared_ptr<platform::TaskQueue>& queue, std::string code, uint64_t stockID,
                     JQStockMarketType marketType, std::shared_ptr<JQStockInfo> heldInfo);
  // Runs on the fetch queue.
  void loadNewsList(const std::weak_ptr<JQAppData>& data, const std::weak_ptr<JQStockInfoDelegate>& weakObject,
                    const std::string& code, uint64_t stockID, JQStockMarketType marketType,
                    const std::shared_ptr<JQStockInfo>& heldInfo);

  const DeploymentSource deployment_;
  std::atomic<int> skinType_;
  std::atomic<int> clientType_;

  // Guards the three tables.
  mutable std::mutex lock_;
  std::map<uint64_t, std::shared_ptr<JQStockInfo>> active_;
  std::map<uint64_t, std::shared_ptr<JQStockInfo>> deactivated_;
  std::map<uint64_t, std::vector<std::weak_ptr<JQStockInfoDelegate>>> observers_;
};
