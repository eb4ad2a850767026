#pragma once

// Settings that belong to one user: the number of a setting becomes the
// user-defaults key "<userID>.<number>" with the ID of the user the
// application data holds as logged in (0 when nobody is), so each user sees
// only their own values.
//
// Values go through the platform's user defaults; nothing here writes them
// to disk (callers synchronise where they need to). Safe from any thread.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/UserDefaults.h"

class JQUserDefaults {
 public:
  // The logged-in user's ID, asked of the application data that holds the
  // user (0 before it exists or while nobody is logged in).
  static uint64_t currentUserID();

  // "%llu.%i" of a user's ID and the setting's number.
  static std::string userKey(uint64_t userID, uint16_t key);
  // The key of the current user's setting.
  static std::string userKey(uint16_t key);

  static std::optional<nlohmann::json> objectForUserKey(
      uint16_t key, platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
  static void setObjectForUserKey(const nlohmann::json& object, uint16_t key,
                                  platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());

  // false / 0 when absent.
  static bool boolForUserKey(uint16_t key,
                             platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
  static void setBoolForUserKey(bool value, uint16_t key,
                                platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
  static int64_t integerForUserKey(uint16_t key,
                                   platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
  static void setIntegerForUserKey(int64_t value, uint16_t key,
                                   platform::UserDefaults& defaults = platform::UserDefaults::standardUserDefaults());
};
