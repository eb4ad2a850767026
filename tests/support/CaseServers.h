#pragma once

// The server settings a test hands the engine (or the part) it makes, and
// changes as its case goes on: the settings file's (the test process's,
// whose ports lead nowhere) until the case says otherwise. The sessions read
// them at each login and each short data run.

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "engine/core/JQServerConfig.h"
#include "engine/core/JQServerSettings.h"
#include "engine/core/ShortDataServers.h"

namespace testengine {

class CaseServers final : public JQServerSettings {
 public:
  CaseServers()
      : config_(std::make_shared<const JQServerConfig>(JQServerConfig::load())),
        shortData_(std::make_shared<const ShortDataServers>(ShortDataServers::load())) {}

  std::shared_ptr<const JQServerConfig> serverConfig() const override {
    std::lock_guard lock(mutex_);
    return config_;
  }
  std::shared_ptr<const ShortDataServers> shortDataServers() const override {
    std::lock_guard lock(mutex_);
    return shortData_;
  }

  void setServerConfig(JQServerConfig config) {
    auto made = std::make_shared<const JQServerConfig>(std::move(config));
    std::lock_guard lock(mutex_);
    config_ = std::move(made);
  }
  void setShortDataServers(ShortDataServers servers) {
    auto made = std::make_shared<const ShortDataServers>(std::move(servers));
    std::lock_guard lock(mutex_);
    shortData_ = std::move(made);
  }
  // The web host alone (member, sharing, news and IPO calls).
  void setWebHost(std::string host) {
    auto config = *serverConfig();
    config.webHost = std::move(host);
    setServerConfig(std::move(config));
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const JQServerConfig> config_;
  std::shared_ptr<const ShortDataServers> shortData_;
};

}  // namespace testengine
