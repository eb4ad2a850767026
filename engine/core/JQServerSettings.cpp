/*
 * Keeps one set of server settings unchanged for as long as it is held: fixed() wraps the values
 * its caller gives, and fromFile() passes it what the two load() calls read at that moment.
 */
#include "engine/core/JQServerSettings.h"

#include "engine/core/JQServerConfig.h"
#include "engine/core/ShortDataServers.h"

#include <utility>

namespace {

// Both pointers are const and point at const values, so the getters need no lock and return the
// same objects at every call.
class FixedServerSettings final : public JQServerSettings {
 public:
  FixedServerSettings(JQServerConfig config, ShortDataServers shortData)
      : config_(std::make_shared<const JQServerConfig>(std::move(config))),
        shortData_(std::make_shared<const ShortDataServers>(std::move(shortData))) {}
  std::shared_ptr<const JQServerConfig> serverConfig() const override { return config_; }
  std::shared_ptr<const ShortDataServers> shortDataServers() const override { return shortData_; }

 private:
  const std::shared_ptr<const JQServerConfig> config_;
  const std::shared_ptr<const ShortDataServers> shortData_;
};

}  // namespace

std::shared_ptr<const JQServerSettings> JQServerSettings::fromFile() {
  return fixed(JQServerConfig::load(), ShortDataServers::load());
}

std::shared_ptr<const JQServerSettings> JQServerSettings::fixed(JQServerConfig config, ShortDataServers shortData) {
  return std::make_shared<const FixedServerSettings>(std::move(config), std::move(shortData));
}
