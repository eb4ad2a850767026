#pragma once

// What still reads in a damaged CBOR file of our own (the user defaults, a
// keyed archive). CBOR cannot be read past a damaged byte by itself, so the
// data items are found by their extents: an item that reads whole is kept,
// one that does not is passed over. Nothing here throws; nesting is bounded
// by kMaxCborDepth.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace platform {

// The offset just past the CBOR data item that starts at `offset`, or
// nullopt when the item is malformed, runs past the end or nests too deeply.
std::optional<std::size_t> cborItemEnd(std::span<const std::uint8_t> bytes, std::size_t offset);

struct SalvagedCborMap {
  nlohmann::json entries = nlohmann::json::object();
  // False when some of the map could not be read.
  bool complete = false;
};

// The entries of a (possibly damaged) CBOR map with text keys: those before
// the damage, then the longest run of entries after it that reads through to
// the end of the data. Data that is not a map gives no entry.
SalvagedCborMap salvageCborMap(std::span<const std::uint8_t> bytes);

// Every data item, not overlapping and earliest first, that reads whole and
// that `accept` takes, found by trying each offset of the data in turn.
std::vector<nlohmann::json> salvageCborItems(std::span<const std::uint8_t> bytes,
                                             const std::function<bool(const nlohmann::json&)>& accept);

}  // namespace platform
