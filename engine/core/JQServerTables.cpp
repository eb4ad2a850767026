/*
 * Holds the server tables as immutable values in slots that are swapped whole. loadStored() fills
 * the error texts, spreads and plate lists from disk, and the setters replace them later. A reader
 * gets a shared pointer that keeps its table alive after a swap, or null while the slot is empty.
 */
#include "engine/core/JQServerTables.h"

#include <nlohmann/json.hpp>

#include "engine/core/DataFolderStores.h"

#include <fmt/format.h>

#include <optional>
#include <utility>

namespace {

bool isObject(const nlohmann::json& value) { return value.is_object(); }
bool isArray(const nlohmann::json& value) { return value.is_array(); }

// Null means no stored table, while a table without integers gives an empty list. Other entries
// are passed over: [101, "x", 7] becomes {101, 7}.
std::shared_ptr<const JQServerTables::PlateIDs> plateIDsOf(std::optional<nlohmann::json> value) {
  if (!value) return nullptr;
  auto ids = std::make_shared<JQServerTables::PlateIDs>();
  for (const auto& v : *value) {
    if (v.is_number_unsigned() || v.is_number_integer()) ids->push_back(v.get<uint64_t>());
  }
  return ids;
}

std::shared_ptr<const nlohmann::json> sharedObject(std::optional<nlohmann::json> value) {
  return value ? std::make_shared<const nlohmann::json>(std::move(*value)) : nullptr;
}

}  // namespace

void JQServerTables::loadStored(const std::filesystem::path& folder, DataFolderStores& stores) {
  errorCodes_.store(sharedObject(stores.readDownloadedTable(DataStore::kErrorTexts, folder / "errors.dat", isObject)));
  spreads_.store(sharedObject(stores.readDownloadedTable(DataStore::kSpreads, folder / "spreads.dat", isObject)));
  hkPlateIDs_.store(
      plateIDsOf(stores.readDownloadedTable(DataStore::kHkPlates, folder / "hk_plate_list_ids.dat", isArray)));
  usPlateIDs_.store(
      plateIDsOf(stores.readDownloadedTable(DataStore::kUsPlates, folder / "us_plate_list_ids.dat", isArray)));
}

std::string JQServerTables::errorMessageForCode(int code, const std::string& languageKey) const {
  const auto codes = errorCodes();
  if (codes && codes->is_object()) {
    // The JSON object is keyed by the code as decimal text, so 1234 is looked up as "1234". A
    // missing code, a missing language or a text of the wrong type ends in the fallback,
    // "未知错误1234".
    auto entry = codes->find(std::to_string(code));
    if (entry != codes->end() && entry->is_object()) {
      auto text = entry->find(languageKey);
      if (text != entry->end() && text->is_string()) return text->get<std::string>();
    }
  }
  return fmt::format("未知错误{}", code);
}

std::shared_ptr<const JQServerTables::Issuers> JQServerTables::issuers() const {
  auto set = issuerSet_.load();
  // The returned pointer addresses the member but shares ownership of the whole set, so the list
  // outlives a later setIssuers().
  return set ? std::shared_ptr<const Issuers>(set, &set->issuers) : nullptr;
}

std::shared_ptr<const JQServerTables::IdIssuers> JQServerTables::idIssuers() const {
  auto set = issuerSet_.load();
  return set ? std::shared_ptr<const IdIssuers>(set, &set->idIssuers) : nullptr;
}

void JQServerTables::setIssuers(Issuers issuers, IdIssuers idIssuers) {
  // One store publishes the list and the map, so no reader finds a set with only one of them
  // replaced.
  issuerSet_.store(std::make_shared<const IssuerSet>(IssuerSet{std::move(issuers), std::move(idIssuers)}));
}
