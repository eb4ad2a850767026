#pragma once

// Hosts and ports of the deployment: the trade login servers of both
// environments, the staff e-mail domains that choose the test environment
// the web host and the customer-service telephone numbers. Read from one JSON file, "config/servers.json":
// $QUELMO_CONFIG when set, else "servers.json" or "config/servers.json" next
// to the program or in one of the three folders above it (the build tree).
// Without a readable file every value points at the development broker on
// loopback. An engine is made with the settings it connects with
// (JQServerSettings.h); the program's are read from this file.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class JQServerConfig {
 public:
  static constexpr uint16_t kDefaultLoginPort = 9527;

  // Three production hosts, tried in order.
  std::vector<std::string> productionLoginServers;
  // The one test address; the connection manager lists it three times.
  std::string testLoginServer;
  uint16_t loginPort = kDefaultLoginPort;
  std::vector<std::string> staffDomains;
  std::string webHost;
  // The customer-service numbers the telephone sheet dials.
  std::string hongKongServicePhone;
  std::string mainlandServicePhone;

  // The trade login servers of an environment (always three entries).
  std::vector<std::string> loginServers(bool production) const;
  // Whether the login name ends with "@" and one of the staff domains.
  bool isStaffLogin(std::string_view loginName) const;

  static JQServerConfig defaults();
  // Missing keys keep their defaults; wrong types or an empty host list are
  // an error.
  static std::optional<JQServerConfig> parse(std::string_view json, std::string* error = nullptr);
  static std::optional<JQServerConfig> loadFile(const std::filesystem::path& path, std::string* error = nullptr);
  // Where the file is looked for, in order.
  static std::vector<std::filesystem::path> searchPaths();

  // The first readable file of searchPaths(), read now; the defaults
  // without one.
  static JQServerConfig load();
  // The configuration of the current engine (JQCurrentEngine.h), which the
  // screens read; without one, the settings file's, read at each call.
  // Safe from any thread.
  static std::shared_ptr<const JQServerConfig> current();
};
