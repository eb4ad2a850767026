#pragma once

// The tables the short data servers hand JQAppData: the texts of server
// error codes, the price-tick (spread) tables, the warrant issuers and the
// plate lists, each as stored by the last connection until a new one comes.
//
// Threads: each table is an immutable value swapped whole, read from any
// queue.

#include "engine/core/SharedSlot.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DataFolderStores;
class JQIssuer;

class JQServerTables {
 public:
  using Issuers = std::vector<std::shared_ptr<JQIssuer>>;
  using IdIssuers = std::map<int, std::shared_ptr<JQIssuer>>;
  using PlateIDs = std::vector<uint64_t>;

  JQServerTables() = default;
  JQServerTables(const JQServerTables&) = delete;
  JQServerTables& operator=(const JQServerTables&) = delete;

  // The error texts, spreads and plate lists stored in `folder`, read
  // through `stores`. A missing or unreadable table loses its version, so the
  // next connection downloads it whole.
  void loadStored(const std::filesystem::path& folder, DataFolderStores& stores);

  std::shared_ptr<const nlohmann::json> errorCodes() const { return errorCodes_.load(); }
  void setErrorCodes(std::shared_ptr<const nlohmann::json> codes) { errorCodes_.store(std::move(codes)); }
  // The text of a server error code in the language of `languageKey` ("zh",
  // "hk"), looked up by the full code; "未知错误<code>" when the table has none.
  std::string errorMessageForCode(int code, const std::string& languageKey) const;

  std::shared_ptr<const nlohmann::json> spreads() const { return spreads_.load(); }
  void setSpreads(std::shared_ptr<const nlohmann::json> spreads) { spreads_.store(std::move(spreads)); }
  std::shared_ptr<const Issuers> issuers() const;
  std::shared_ptr<const IdIssuers> idIssuers() const;
  // Both change together.
  void setIssuers(Issuers issuers, IdIssuers idIssuers);
  std::shared_ptr<const PlateIDs> hkPlateIDs() const { return hkPlateIDs_.load(); }
  void setHkPlateIDs(std::shared_ptr<const PlateIDs> ids) { hkPlateIDs_.store(std::move(ids)); }
  std::shared_ptr<const PlateIDs> usPlateIDs() const { return usPlateIDs_.load(); }
  void setUsPlateIDs(std::shared_ptr<const PlateIDs> ids) { usPlateIDs_.store(std::move(ids)); }

 private:
  struct IssuerSet {
    Issuers issuers;
    IdIssuers idIssuers;
  };
  SharedSlot<const IssuerSet> issuerSet_;
  SharedSlot<const nlohmann::json> errorCodes_;
  SharedSlot<const nlohmann::json> spreads_;
  SharedSlot<const PlateIDs> hkPlateIDs_;
  SharedSlot<const PlateIDs> usPlateIDs_;
};
