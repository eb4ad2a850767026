/*
 * Combines a user's ID and a setting's number into one key and passes the read or write on to the
 * given defaults store. Nothing here remembers who is logged in, so the same ID must be given for
 * reading as for writing.
 */
#include "engine/core/JQUserDefaults.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"

uint64_t JQUserDefaults::userIDOf(const JQAppData* data) {
  const auto user = data ? data->user() : nullptr;
  return user ? user->userID() : 0;
}

// User 42 and setting 7 give "42.7"; the dot keeps user 4 with setting 27 ("4.27") apart from it.
// Stored values are found by this exact text, so another format would leave them unread.
std::string JQUserDefaults::userKey(uint64_t userID, uint16_t key) { return fmt::format("{}.{}", userID, key); }

std::optional<nlohmann::json> JQUserDefaults::objectForUserKey(uint64_t userID, uint16_t key,
                                                               platform::UserDefaults& defaults) {
  return defaults.objectForKey(userKey(userID, key));
}

void JQUserDefaults::setObjectForUserKey(const nlohmann::json& object, uint64_t userID, uint16_t key,
                                         platform::UserDefaults& defaults) {
  defaults.setObject(object, userKey(userID, key));
}

bool JQUserDefaults::boolForUserKey(uint64_t userID, uint16_t key, platform::UserDefaults& defaults) {
  return defaults.boolForKey(userKey(userID, key));
}

void JQUserDefaults::setBoolForUserKey(bool value, uint64_t userID, uint16_t key, platform::UserDefaults& defaults) {
  defaults.setBool(value, userKey(userID, key));
}

int64_t JQUserDefaults::integerForUserKey(uint64_t userID, uint16_t key, platform::UserDefaults& defaults) {
  return defaults.integerForKey(userKey(userID, key));
}

void JQUserDefaults::setIntegerForUserKey(int64_t value, uint64_t userID, uint16_t key,
                                          platform::UserDefaults& defaults) {
  defaults.setInteger(value, userKey(userID, key));
}
