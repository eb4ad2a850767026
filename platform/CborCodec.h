#pragma once

// CBOR through nlohmann, for the files we write ourselves (user defaults,
// keyed archives). Decoding never throws and refuses nesting deeper than
// kMaxCborDepth, so a hostile file cannot exhaust the stack.

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

inline constexpr std::size_t kMaxCborDepth = 256;

std::vector<std::uint8_t> encodeCbor(const nlohmann::json& value);

// The value, or nullopt (with `error`) for malformed, truncated or too deeply
// nested input, or trailing bytes.
std::optional<nlohmann::json> decodeCbor(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace platform
