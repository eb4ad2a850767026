#pragma once

// The issuer configuration file as the development broker serves it and as
// the seed generator ships it: one XML document and its stamp, the MD5 hex
// digest of the document. Header-only, so the build-time generator uses the
// very same text without linking the broker.

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <cstdint>
#include <string>
#include <vector>

namespace devbroker {

struct IssuerEntry {
  int ID = 0;
  std::string enFullName, scFullName, tcFullName;
  std::string enShortName, scShortName, tcShortName;
  std::vector<int> brokers;
};

// The "issuers" array of the universe file; entries that are not objects are skipped.
inline std::vector<IssuerEntry> issuerEntriesFromJson(const nlohmann::json& issuers) {
  std::vector<IssuerEntry> out;
  if (!issuers.is_array()) return out;
  for (const auto& i : issuers) {
    if (!i.is_object()) continue;
    IssuerEntry e;
    e.ID = i.value("ID", 0);
    e.enFullName = i.value("enFullName", std::string());
    e.scFullName = i.value("scFullName", std::string());
    e.tcFullName = i.value("tcFullName", std::string());
    e.enShortName = i.value("enShortName", std::string());
    e.scShortName = i.value("scShortName", std::string());
    e.tcShortName = i.value("tcShortName", std::string());
    if (auto b = i.find("brokers"); b != i.end() && b->is_array()) {
      for (const auto& n : *b)
        if (n.is_number_integer()) e.brokers.push_back(n.get<int>());
    }
    out.push_back(std::move(e));
  }
  return out;
}

inline std::string xmlAttributeText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c; break;
    }
  }
  return out;
}

inline std::string issuerConfigXml(const std::vector<IssuerEntry>& issuers) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<issuers>\n";
  for (const auto& e : issuers) {
    xml += "  <issuer id=\"" + std::to_string(e.ID) + "\" en_name=\"" + xmlAttributeText(e.enFullName) +
           "\" sc_name=\"" + xmlAttributeText(e.scFullName) + "\" tc_name=\"" + xmlAttributeText(e.tcFullName) +
           "\" en_abbr=\"" + xmlAttributeText(e.enShortName) + "\" sc_abbr=\"" + xmlAttributeText(e.scShortName) +
           "\" tc_abbr=\"" + xmlAttributeText(e.tcShortName) + "\">\n";
    for (int b : e.brokers) xml += "    <broker code=\"" + std::to_string(b) + "\"/>\n";
    xml += "  </issuer>\n";
  }
  xml += "</issuers>\n";
  return xml;
}

// 32 lower-case hex digits; empty when the digest cannot be made.
inline std::string issuerConfigStamp(const std::string& document) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(document.data(), document.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

}  // namespace devbroker
