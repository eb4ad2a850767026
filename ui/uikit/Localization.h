#pragma once

// The localisation lookup: every user-visible text is looked up with its
// Simplified Chinese form as the key; a key without an entry is its own text.
// Main thread only.

#include <map>
#include <string>

namespace uikit {

std::string localized(const std::string& key);
// Replaces the table (for another language).
void setLocalizationTable(std::map<std::string, std::string> table);

}  // namespace uikit
