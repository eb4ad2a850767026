/*
 * Turns the issuer XML into issuer objects and keeps them as an archive in the documents folder,
 * one file per file ID. A parsed list can go to brokerMap for lookup by broker number, or to
 * writeStoredFile, whose archive readStoredFile loads again. Each file ID also has a stamp key in
 * the user defaults, kept apart from the archive. When file 1 is absent, the packaged seed is
 * copied into place first and its stamp recorded after.
 */
#include "engine/core/IssuerConfigFile.h"

#include "engine/core/JQIssuer.h"
#include "engine/core/NSPathEx.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/PrivateFiles.h"
#include "platform/Resources.h"
#include "platform/UserDefaults.h"

#include <fmt/format.h>
#include <pugixml.hpp>

#include <cctype>
#include <climits>
#include <fstream>
#include <sstream>

namespace {

constexpr int kSeedFileID = 1;
constexpr size_t kMaxStampBytes = 255;

// The XML parser has already resolved entities once, so this undoes a second escaping: "A
// &amp;amp; B" in the file arrives as "A &amp; B" and leaves as "A & B". Searching on from at + 1
// passes over the ampersand just written, so one call removes only one level.
std::string decodeAmpersand(std::string text) {
  const std::string entity = "&amp;";
  for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1)) {
    text.replace(at, entity.size(), "&");
  }
  return text;
}

// Accepts exactly 32 hex digits in either case; an empty stamp fails on length.
bool isHexStamp(const std::string& s) {
  if (s.size() != 32) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string IssuerConfigFile::stampKey(int fileID) { return fmt::format("JQQConfigFileStamp_{}", fileID); }

std::filesystem::path IssuerConfigFile::storedFilePath(int fileID) {
  return std::filesystem::path(NSPathEx::docPath() + fmt::format("/configFile_{}.dat", fileID));
}

// Lenient parse: null or text without leading digits gives 0, and reading stops at the first other
// character, so " 12ab" gives 12.
int IssuerConfigFile::intValue(const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + (*text - '0');
    // Checked after each digit, so value is at most INT_MAX before the next multiplication and the
    // long long can't overflow. "-2147483648" leaves here as INT_MIN, "2147483648" as INT_MAX.
    if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

// nullopt means the document could not be used; a root without child elements gives an empty list
// instead.
std::optional<JQServerTables::Issuers> IssuerConfigFile::parseDocument(const uint8_t* data, size_t length) {
  pugi::xml_document doc;
  if (data == nullptr || length == 0) return std::nullopt;
  const auto result = doc.load_buffer(data, length);
  if (!result) {
    LOG_ERROR("issuer file is not a well-formed document: {}", result.description());
    return std::nullopt;
  }
  const pugi::xml_node root = doc.document_element();
  if (!root) {
    LOG_ERROR("issuer file has no root element");
    return std::nullopt;
  }
  JQServerTables::Issuers issuers;
  for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
    // Text between the elements is a node too and must not become an issuer.
    if (element.type() != pugi::node_element) continue;
    auto issuer = std::make_shared<JQIssuer>();
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
      const std::string name = a.name();
      if (name == "id") issuer->setID(intValue(a.value()));
      else if (name == "en_name") issuer->setEnFullName(decodeAmpersand(a.value()));
      else if (name == "sc_name") issuer->setScFullName(a.value());
      else if (name == "tc_name") issuer->setTcFullName(a.value());
      else if (name == "en_abbr") issuer->setEnShortName(decodeAmpersand(a.value()));
      else if (name == "sc_abbr") issuer->setScShortName(a.value());
      else if (name == "tc_abbr") issuer->setTcShortName(a.value());
    }
    std::vector<int> brokers;
    for (pugi::xml_node broker = element.first_child(); broker; broker = broker.next_sibling()) {
      if (broker.type() != pugi::node_element) continue;
      // Only the first attribute names the broker; an element without one adds nothing.
      const pugi::xml_attribute first = broker.first_attribute();
      if (first && std::string(first.name()) == "code") brokers.push_back(intValue(first.value()));
    }
    issuer->setBrokers(std::move(brokers));
    issuers.push_back(std::move(issuer));
  }
  return issuers;
}

// The entries share the issuer objects with the list. If two issuers claim the same broker number,
// the later one in the list wins.
JQServerTables::IdIssuers IssuerConfigFile::brokerMap(const JQServerTables::Issuers& issuers) {
  JQServerTables::IdIssuers map;
  for (const auto& issuer : issuers) {
    if (!issuer) continue;
    for (int number : issuer->brokers()) map[number] = issuer;
  }
  return map;
}

std::optional<JQServerTables::Issuers> IssuerConfigFile::readStoredFile(int fileID) {
  auto issuers = platform::KeyedArchive::unarchiveObjectsWithFile<JQIssuer>(storedFilePath(fileID));
  if (!issuers) return std::nullopt;
  return JQServerTables::Issuers(issuers->begin(), issuers->end());
}

bool IssuerConfigFile::writeStoredFile(int fileID, const JQServerTables::Issuers& issuers, const platform::Disk& disk) {
  return platform::KeyedArchive::archiveRootObjects(issuers, storedFilePath(fileID), disk);
}

void IssuerConfigFile::installSeedIfNeeded() {
  const auto stored = storedFilePath(kSeedFileID);
  std::error_code ec;
  // An existing file, seed or download, is left alone together with its stamp.
  if (std::filesystem::exists(stored, ec)) return;
  const auto seed = platform::resourcePath("configFile_1", "dat");
  if (!seed) {
    LOG_ERROR("Can not found packaged configFile_1 file!");
    return;
  }
  if (!platform::copyPrivateFile(*seed, stored)) {
    LOG_ERROR("Copy configFile_1 fail!");
    return;
  }
  // Without its stamp the seed is still used; the server then sends the whole file.
  std::string stamp;
  if (const auto stampFile = platform::resourcePath("configFile_1", "stamp")) {
    std::ifstream in(*stampFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Trailing whitespace has to go before the check: 32 digits and a newline would count as 33
    // characters. A stamp file that can't be read yields empty text, which the check refuses.
    stamp = text.str().substr(0, kMaxStampBytes);
    while (!stamp.empty() && std::isspace(static_cast<unsigned char>(stamp.back()))) stamp.pop_back();
  }
  if (!isHexStamp(stamp)) {
    LOG_ERROR("the seed stamp of configFile_1 is missing or malformed");
    return;
  }
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // Reached only once the copy has succeeded, so a failed copy leaves no stamp for a file that
  // isn't there.
  defaults.setString(stamp, stampKey(kSeedFileID));
  defaults.synchronize();
}
