#pragma once

// The facts about this device and installation that JQAppData hands out:
// where the seed resources are, the user's languages and the client
// language chosen from them, the versions, the device identifier, the
// web-link prefix, the manual sign-out flag and the device information.
//
// Threads: every value is read from any queue; each is an atomic or an
// immutable value swapped whole. The application version is set once at
// creation, before the data singleton is handed out.

#include "engine/core/SharedSlot.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class JQDeviceInfo;

// The client language, announced in every frame header (one byte there).
enum JQAppLanguage : int {
  JQAppLanguageSimplifiedChinese = 0,
  JQAppLanguageTraditionalChinese = 1,
};

class JQDeviceFacts {
 public:
  static constexpr int kClientVersion = 209;

  // The user's preferred languages as "zh-Hans"/"zh-Hant"-style tags.
  static std::vector<std::string> preferredLanguages();
  // {appLanguage, appLanguageKey} for an ordered list of preferred languages.
  static std::pair<JQAppLanguage, std::string> languageForPreferredLanguages(const std::vector<std::string>& languages);

  JQDeviceFacts();
  JQDeviceFacts(const JQDeviceFacts&) = delete;
  JQDeviceFacts& operator=(const JQDeviceFacts&) = delete;

  // The language from the preferred languages and the versions of this build.
  void init();

  std::string webLinkPrefix() const { return *webLinkPrefix_.load(); }
  void setWebLinkPrefix(std::string prefix) {
    webLinkPrefix_.store(std::make_shared<const std::string>(std::move(prefix)));
  }
  std::string appMac() const;
  void setAppMac(std::string mac);
  const std::string& appVersionString() const { return appVersionString_; }
  int clientVersion() const { return clientVersion_.load(); }
  void setClientVersion(int v) { clientVersion_.store(v); }
  JQAppLanguage appLanguage() const { return appLanguage_.load(); }
  void setAppLanguage(JQAppLanguage language) { appLanguage_.store(language); }
  std::string appLanguageKey() const { return appLanguage() == JQAppLanguageTraditionalChinese ? "hk" : "zh"; }
  bool manualSignout() const { return manualSignout_.load(); }
  void setManualSignout(bool v) { manualSignout_.store(v); }
  std::shared_ptr<JQDeviceInfo> deviceInfo() const { return deviceInfo_.load(); }
  void setDeviceInfo(std::shared_ptr<JQDeviceInfo> info) { deviceInfo_.store(std::move(info)); }

 private:
  SharedSlot<const std::string> webLinkPrefix_;
  SharedSlot<const std::string> appMac_;
  std::string appVersionString_;
  std::atomic<int> clientVersion_{kClientVersion};
  std::atomic<JQAppLanguage> appLanguage_{JQAppLanguageSimplifiedChinese};
  std::atomic<bool> manualSignout_{false};
  SharedSlot<JQDeviceInfo> deviceInfo_;
};
