#include "platform/CborCodec.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "platform/JsonInput.h"

namespace platform {

std::vector<std::uint8_t> encodeCbor(const nlohmann::json& value) { return nlohmann::json::to_cbor(value); }

std::optional<nlohmann::json> decodeCbor(std::span<const std::uint8_t> bytes, std::string* error) {
  // The caller bounds the size when it reads the file.
  jsonin::Limits limits;
  limits.maxDepth = kMaxCborDepth;
  limits.maxBytes = std::numeric_limits<std::size_t>::max();
  return jsonin::parseCbor(bytes, error, limits);
}

}  // namespace platform
