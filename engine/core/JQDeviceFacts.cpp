/*
 * Derives the client language from the environment and stores the device facts as values that are
 * replaced whole. init passes the result of preferredLanguages to languageForPreferredLanguages
 * and keeps the language it picks. It must finish before the object is shared, because the version
 * string is a plain member.
 */
#include "engine/core/JQDeviceFacts.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace {

// The trade login replaces it with the server's prefix.
constexpr const char* kDefaultWebLinkPrefix = "http://127.0.0.1/user/extlogin?";
constexpr const char* kAppVersion = "2.0.9";

}  // namespace

// webLinkPrefix() dereferences the slot directly, so the slot needs a value from the start;
// appMac() instead turns an empty slot into an empty string.
JQDeviceFacts::JQDeviceFacts() { webLinkPrefix_.store(std::make_shared<const std::string>(kDefaultWebLinkPrefix)); }

void JQDeviceFacts::init() {
  auto [language, key] = languageForPreferredLanguages(preferredLanguages());
  // The key is dropped because appLanguageKey() derives it from the stored language.
  appLanguage_.store(language);
  (void)key;
  appVersionString_ = kAppVersion;
  clientVersion_.store(kClientVersion);
}

std::vector<std::string> JQDeviceFacts::preferredLanguages() {
  // POSIX locales name the script by region: zh_CN and zh_SG write
  // Simplified, zh_TW, zh_HK and zh_MO Traditional.
  auto tagFor = [](std::string locale) -> std::string {
    // Drops the encoding and modifier, so "zh_TW.UTF-8" is compared as "zh_TW".
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "zh_CN" || locale == "zh_SG" || locale == "zh_Hans" || locale.starts_with("zh-Hans"))
      return "zh-Hans";
    if (locale == "zh_TW" || locale == "zh_HK" || locale == "zh_MO" || locale == "zh_Hant" ||
        locale.starts_with("zh-Hant"))
      return "zh-Hant";
    for (char& c : locale) {
      if (c == '_') c = '-';
    }
    return locale;
  };
  std::vector<std::string> languages;
  // LANGUAGE is a colon-separated list in order of preference, so its entries go ahead of the
  // single locale added below.
  if (const char* list = std::getenv("LANGUAGE"); list != nullptr && *list != '\0') {
    std::string_view rest(list);
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      // Empty entries are skipped: "zh_TW::en" yields two tags.
      if (!entry.empty()) languages.push_back(tagFor(std::string(entry)));
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  // The first of these that is set and not empty wins, which is the POSIX order of precedence for
  // messages.
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(var); value != nullptr && *value != '\0') {
      languages.push_back(tagFor(value));
      break;
    }
  }
  return languages;
}

std::pair<JQAppLanguage, std::string> JQDeviceFacts::languageForPreferredLanguages(
    const std::vector<std::string>& languages) {
  // Other languages are passed over rather than ending the search, so "en-US" followed by
  // "zh-Hant" chooses Traditional. Only these exact tags match.
  for (const std::string& language : languages) {
    if (language == "zh-Hans") return {JQAppLanguageSimplifiedChinese, "zh"};
    if (language == "zh-Hant") return {JQAppLanguageTraditionalChinese, "hk"};
  }
  return {JQAppLanguageSimplifiedChinese, "zh"};
}

std::string JQDeviceFacts::appMac() const {
  // The local pointer keeps the string alive while it is copied, even if setAppMac replaces it
  // meanwhile.
  auto mac = appMac_.load();
  return mac ? *mac : std::string();
}

void JQDeviceFacts::setAppMac(std::string mac) { appMac_.store(std::make_shared<const std::string>(std::move(mac))); }
