#pragma once

// Where the short data connection goes: the numeric host of each
// environment's short-data server and the port both listen on. Read from the
// same settings file as the login servers ("config/servers.json"):
//   "production": {"shortDataServer": "127.0.0.1"},
//   "test": {"shortDataServer": "127.0.0.2"},
//   "shortDataPort": 9527          (absent: "loginPort", then 9527)
// The environment of a connection is told by comparing the connected peer's
// numeric address with these hosts as text, so the two must differ.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class ShortDataServers {
 public:
  std::string productionHost = "127.0.0.1";
  std::string testHost = "127.0.0.2";
  uint16_t port = 9527;

  const std::string& hostForEnvironment(bool test) const { return test ? testHost : productionHost; }

  // Missing keys keep their defaults; wrong types, empty hosts or equal hosts
  // are an error.
  static std::optional<ShortDataServers> parse(std::string_view json, std::string* error = nullptr);
  // The values of the settings file (JQServerConfig::searchPaths), read now;
  // the defaults without one. An engine is made with the values it connects
  // with (JQServerSettings.h).
  static ShortDataServers load();
};
