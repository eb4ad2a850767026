#pragma once

// The server settings an engine connects with: the login servers, staff
// domains, web host and service numbers (JQServerConfig) and the short data
// servers (ShortDataServers). The program's are read once from the settings
// file; a test hands settings of its own. The engine hands them to the parts
// that connect, which ask for them at each login and each short data run.
//
// Threads: read from any thread.

#include <memory>

class JQServerConfig;
class ShortDataServers;

class JQServerSettings {
 public:
  virtual ~JQServerSettings() = default;
  virtual std::shared_ptr<const JQServerConfig> serverConfig() const = 0;
  virtual std::shared_ptr<const ShortDataServers> shortDataServers() const = 0;

  // The settings file's (JQServerConfig::searchPaths), read now.
  static std::shared_ptr<const JQServerSettings> fromFile();
  // These values, for good.
  static std::shared_ptr<const JQServerSettings> fixed(JQServerConfig config, ShortDataServers shortData);
};
