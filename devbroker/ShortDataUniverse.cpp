/*
 * Fills the data set that a short-data server answers from, either out of a JSON file or from a
 * bare count. Both ways take the spread tables built in here; a file supplies none of its own. The
 * file route refuses a document that is too large, is not JSON or lacks a stocks array, then goes
 * row by row and leaves out rows that cannot be identified. No state stays behind between calls,
 * so the caller owns the result.
 */
#include "devbroker/ShortDataUniverse.h"

#include "devbroker/BrokerDataFiles.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <unistd.h>

namespace devbroker {

namespace {
constexpr std::uintmax_t kMaxUniverseBytes = 64u << 20;
}

std::optional<ShortDataUniverse> ShortDataUniverse::loadFile(const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // The size is checked before parsing because the whole document is built in memory. A file that
  // does not exist sets ec and ends here too.
  if (ec || size > kMaxUniverseBytes) {
    if (error) *error = "cannot read " + file.string();
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  // With the last argument false a syntax error gives a discarded value instead of an exception,
  // which the next test turns into an error text.
  const auto doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("stocks") || !doc["stocks"].is_array()) {
    if (error) *error = file.string() + " is not a universe file";
    return std::nullopt;
  }
  ShortDataUniverse u;
  u.sequence = doc.value("stockListSequence", uint32_t{1});
  for (const auto& s : doc["stocks"]) {
    if (!s.is_object()) continue;
    ShortDataSecurity sec;
    sec.ID = s.value("id", uint64_t{0});
    // An ID of 0 stands for a row without one, since 0 is the default above.
    if (sec.ID == 0) continue;
    sec.stockType = s.value("stockType", uint8_t{1});
    sec.code = s.value("code", std::string());
    sec.en = s.value("en", std::string());
    sec.zh = s.value("zh", std::string());
    sec.hk = s.value("hk", std::string());
    sec.keyword = s.value("keyword", std::string());
    sec.unit = s.value("unit", uint32_t{0});
    sec.spreadKey = s.value("spreadKey", uint16_t{0});
    sec.listingTime = s.value("listingTime", uint32_t{0});
    sec.marketID = s.value("marketID", uint8_t{1});
    sec.underlying = s.value("underlying", uint64_t{0});
    sec.warrantType = s.value("warrantType", uint8_t{0});
    if (auto p = s.find("plates"); p != s.end() && p->is_array()) {
      for (const auto& plate : *p)
        if (plate.is_number_unsigned()) sec.plates.push_back(plate.get<uint64_t>());
    }
    // A row without its own stamp counts as changed at the list's sequence, which is why that is
    // read before the rows: a list at 5 gives such a row 5.
    sec.changeSequence = s.value("updatedTime", u.sequence);
    u.securities.push_back(std::move(sec));
  }
  if (auto i = doc.find("issuers"); i != doc.end()) u.issuers = issuerEntriesFromJson(*i);
  u.spreads = defaultSpreadTables();
  return u;
}

std::optional<std::filesystem::path> ShortDataUniverse::findDefaultFile() {
  return findDataFile(kDefaultUniverseFile);
}

ShortDataUniverse ShortDataUniverse::synthetic(size_t count, uint32_t sequence) {
  ShortDataUniverse u;
  u.sequence = sequence;
  u.spreads = defaultSpreadTables();
  u.issuers = {{1, "Alpha & Co Products", "阿尔法产品", "阿爾法產品", "AL&C", "阿尔法", "阿爾法", {9001, 9002}},
               {2, "Beta Bank", "贝塔银行", "貝塔銀行", "BB", "贝塔", "貝塔", {9003}}};
  u.securities.reserve(count);
  const uint64_t plateBase = 70000000000ull;
  for (size_t i = 0; i < count; ++i) {
    ShortDataSecurity s;
    s.ID = 2000000000ull + i;
    // The kind repeats every six: 0 is a warrant, 1 and 2 are types 3 and 6, and 3 to 5 are type
    // 1, with 4 in the US market. A warrant's underlying is i + 3, so warrant 6 points at 9, a
    // plain Hong Kong stock.
    const size_t kind = i % 6;
    s.stockType = kind == 0 ? 5 : kind == 1 ? 3 : kind == 2 ? 6 : 1;
    s.marketID = kind == 4 ? 10 : 1;
    s.code = (s.marketID == 10 ? "US" : "") + std::to_string(10000 + i);
    s.en = "SECURITY " + std::to_string(i);
    s.zh = "证券" + std::to_string(i);
    s.hk = "證券" + std::to_string(i);
    s.keyword = "ZQ" + std::to_string(i);
    s.unit = s.marketID == 10 ? 1 : 100;
    s.spreadKey = s.marketID == 10 ? 4 : 1;
    s.listingTime = 1600000000u + static_cast<uint32_t>(i);
    if (s.stockType == 5) {
      s.underlying = 2000000000ull + i + 3;
      s.warrantType = static_cast<uint8_t>(1 + i % 2);
    }
    // Different moduli make the plates overlap in varied ways: i = 9 gets 70000000002 and
    // 70000000104.
    if (s.stockType != 6 && i % 3 == 0) s.plates = {plateBase + i % 7, plateBase + 100 + i % 5};
    s.changeSequence = sequence;
    u.securities.push_back(std::move(s));
  }
  return u;
}

std::vector<ShortDataSpreadTable> ShortDataUniverse::defaultSpreadTables() {
  // Each band's price is its upper bound (thousandths), as the client's
  // price stepping reads the table: 00700 at 380.000 steps by 0.200.
  constexpr uint32_t kAbove = 0xFFFFFFFF;
  // The keys are the values a security's spreadKey refers to; synthetic() relies on 1 and 4 being
  // here.
  return {
      // Hong Kong stocks and warrants: 0.001 up to 0.25, ... 5.00 up to 9,995.
      {1,
       {{250, 1},
        {500, 5},
        {10000, 10},
        {20000, 20},
        {100000, 50},
        {200000, 100},
        {500000, 200},
        {1000000, 500},
        {2000000, 1000},
        {5000000, 2000},
        {9995000, 5000}}},
      // Funds quoted to a thousandth at every price.
      {2, {{kAbove, 1}}},
      // Bonds: 0.001 up to 0.25, 0.005 up to 0.50, 0.010 above.
      {3, {{250, 1}, {500, 5}, {kAbove, 10}}},
      // US stocks: 0.001 up to 1.000, a cent above.
      {4, {{1000, 1}, {kAbove, 10}}},
  };
}

}  // namespace devbroker
