#pragma once

// Settings that belong to one user: the number of a setting becomes the
// user-defaults key "<userID>.<number>" with the ID of the user they belong
// to (0 when nobody is logged in), so each user sees only their own values.
// The caller names the user: the logged-in user of its application data
// (userIDOf).
//
// Values go through the platform's user defaults; nothing here writes them
// to disk (callers synchronise where they need to). Safe from any thread.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/UserDefaults.h"

class JQAppData;

class JQUserDefaults {
 public:
  // The ID of the user `data` holds as logged in (0 without data or while
  // nobody is logged in).
  static uint64_t userIDOf(const JQAppData* data);

  // "%llu.%i" of a user's ID and the setting's number.
  static std::string userKey(uint64_t userID, uint16_t key);

  static std::optional<nlohmann::json> objectForUserKey(
      uint64_t userID, uint16_t key, platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
  static void setObjectForUserKey(const nlohmann::json& object, uint64_t userID, uint16_t key,
                                  platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());

  // false / 0 when absent.
  static bool boolForUserKey(uint64_t userID, uint16_t key,
                             platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
  static void setBoolForUserKey(bool value, uint64_t userID, uint16_t key,
                                platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
  static int64_t integerForUserKey(uint64_t userID, uint16_t key,
                                   platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
  static void setIntegerForUserKey(int64_t value, uint64_t userID, uint16_t key,
                                   platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
};
