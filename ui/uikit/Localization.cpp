/*
 * Keeps one process-wide text table that is replaced as a whole; texts fetched earlier are copies
 * and do not change with it.
 */
#include "ui/uikit/Localization.h"

namespace uikit {

namespace {
std::map<std::string, std::string>& table() {
  // Never freed, so lookups still work during static destruction at exit.
  static auto* t = new std::map<std::string, std::string>;
  return *t;
}
}  // namespace

std::string localized(const std::string& key) {
  const auto& t = table();
  auto it = t.find(key);
  return it == t.end() ? key : it->second;
}

void setLocalizationTable(std::map<std::string, std::string> entries) { table() = std::move(entries); }

}  // namespace uikit
