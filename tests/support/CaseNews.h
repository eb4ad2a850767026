#pragma once

// The per-stock news registry of a case below engine/root, made as an engine
// makes its own and current beside the case's application data while it
// lives: the news hosts and load options are the case's, which it may change
// as it goes (they are read at each load).
//
//   class MyTest : public testengine::DataCase {
//    protected:
//     testengine::CaseNews news_;
//   };

#include <memory>
#include <mutex>
#include <utility>

#include "engine/core/JQCurrentEngine.h"
#include "engine/quote/JQStockInfo.h"
#include "engine/quote/JQStockInfoRegistry.h"

namespace testengine {

class CaseNews {
 public:
  CaseNews()
      : registry_(std::make_shared<JQStockInfoRegistry>([deployment = deployment_] {
          std::lock_guard lock(deployment->mutex);
          return deployment->value;
        })),
        current_(withRegistry(registry_.get())) {}
  CaseNews(const CaseNews&) = delete;
  CaseNews& operator=(const CaseNews&) = delete;

  JQStockInfoRegistry& registry() const { return *registry_; }
  const std::shared_ptr<JQStockInfoRegistry>& sharedRegistry() const { return registry_; }

  void setNewsHosts(JQStockInfo::NewsHosts hosts) {
    std::lock_guard lock(deployment_->mutex);
    deployment_->value.hosts = std::move(hosts);
  }
  void setFetchOptions(JQStockInfo::FetchOptions options) {
    std::lock_guard lock(deployment_->mutex);
    deployment_->value.options = options;
  }

 private:
  static JQCurrentEngineParts withRegistry(JQStockInfoRegistry* registry) {
    auto parts = JQCurrentEngine::parts();
    parts.stockInfo = registry;
    return parts;
  }

  // Shared with the registry, which a load still queued may keep a while.
  struct Deployment {
    std::mutex mutex;
    JQStockInfoRegistry::Deployment value;
  };
  const std::shared_ptr<Deployment> deployment_ = std::make_shared<Deployment>();
  std::shared_ptr<JQStockInfoRegistry> registry_;
  JQCurrentEngine::Scope current_;
};

}  // namespace testengine
