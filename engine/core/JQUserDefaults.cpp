#include "engine/core/JQUserDefaults.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>

#include <fmt/format.h>

namespace {

struct ProviderSlot {
  std::mutex mutex;
  std::shared_ptr<const std::function<uint64_t()>> provider;
};

ProviderSlot& providerSlot() {
  static ProviderSlot slot;
  return slot;
}

}  // namespace

void JQUserDefaults::setCurrentUserIDProvider(std::function<uint64_t()> provider) {
  auto shared = provider ? std::make_shared<const std::function<uint64_t()>>(std::move(provider)) : nullptr;
  ProviderSlot& slot = providerSlot();
  std::lock_guard lock(slot.mutex);
  slot.provider = std::move(shared);
}

uint64_t JQUserDefaults::currentUserID() {
  std::shared_ptr<const std::function<uint64_t()>> provider;
  {
    ProviderSlot& slot = providerSlot();
    std::lock_guard lock(slot.mutex);
    provider = slot.provider;
  }
  // Called outside the lock: the provider may take locks of its own.
  return provider ? (*provider)() : 0;
}

std::string JQUserDefaults::userKey(uint16_t key) { return fmt::format("{}.{}", currentUserID(), key); }

std::optional<nlohmann::json> JQUserDefaults::objectForUserKey(uint16_t key, platform::UserDefaults& defaults) {
  return defaults.objectForKey(userKey(key));
}

void JQUserDefaults::setObjectForUserKey(const nlohmann::json& object, uint16_t key, platform::UserDefaults& defaults) {
  defaults.setObject(object, userKey(key));
}

bool JQUserDefaults::boolForUserKey(uint16_t key, platform::UserDefaults& defaults) {
  return defaults.boolForKey(userKey(key));
}

void JQUserDefaults::setBoolForUserKey(bool value, uint16_t key, platform::UserDefaults& defaults) {
  defaults.setBool(value, userKey(key));
}

int64_t JQUserDefaults::integerForUserKey(uint16_t key, platform::UserDefaults& defaults) {
  return defaults.integerForKey(userKey(key));
}

void JQUserDefaults::setIntegerForUserKey(int64_t value, uint16_t key, platform::UserDefaults& defaults) {
  defaults.setInteger(value, userKey(key));
}
