#include "engine/core/JQUserDefaults.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"

uint64_t JQUserDefaults::currentUserID() {
  const JQAppData* data = JQAppData::existingInstance();
  const auto user = data ? data->user() : nullptr;
  return user ? user->userID() : 0;
}

std::string JQUserDefaults::userKey(uint64_t userID, uint16_t key) { return fmt::format("{}.{}", userID, key); }

std::string JQUserDefaults::userKey(uint16_t key) { return userKey(currentUserID(), key); }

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
