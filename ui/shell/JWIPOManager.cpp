/*
 * Keeps one manager for the whole process, made on first use, which counts and logs requests.
 */
#include "ui/shell/JWIPOManager.h"

#include "platform/Log.h"

namespace {
std::shared_ptr<JWIPOManager>& shared() {
  static auto* manager = new std::shared_ptr<JWIPOManager>(std::make_shared<JWIPOManager>());
  return *manager;
}
}  // namespace

JWIPOManager& JWIPOManager::sharedInstance() { return *shared(); }

// Replacing releases the old manager, so a reference from sharedInstance must not be kept across
// this call.
void JWIPOManager::setSharedInstance(std::shared_ptr<JWIPOManager> manager) {
  shared() = manager ? std::move(manager) : std::make_shared<JWIPOManager>();
}

void JWIPOManager::requestIpoStockList() {
  ++requests_;
  LOG_INFO("IPO list asked for (IPO subscription is not built yet)");
}
