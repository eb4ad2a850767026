#pragma once

#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

// Typed reads of keyed-archive values. A missing key or a value of another
// type reads as 0, as the keyed archiver's decoder does, and never throws.

inline int64_t keyedInt64(const nlohmann::json& coder, std::string_view key) {
  if (!coder.is_object()) return 0;
  auto it = coder.find(key);
  if (it == coder.end()) return 0;
  if (it->is_number_integer()) {
    if (it->is_number_unsigned()) return static_cast<int64_t>(it->get<uint64_t>());
    return it->get<int64_t>();
  }
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  return 0;
}

// Values archived as 32-bit integers keep their low 32 bits.
inline int32_t keyedInt32(const nlohmann::json& coder, std::string_view key) {
  return static_cast<int32_t>(static_cast<uint32_t>(keyedInt64(coder, key)));
}

inline uint32_t keyedU32(const nlohmann::json& coder, std::string_view key) {
  return static_cast<uint32_t>(keyedInt64(coder, key));
}

inline uint64_t keyedU64(const nlohmann::json& coder, std::string_view key) {
  return static_cast<uint64_t>(keyedInt64(coder, key));
}

inline bool keyedBool(const nlohmann::json& coder, std::string_view key) {
  return keyedInt64(coder, key) != 0;
}

// The archived object under a key; nullptr when absent.
inline const nlohmann::json* keyedObject(const nlohmann::json& coder, std::string_view key) {
  if (!coder.is_object()) return nullptr;
  auto it = coder.find(key);
  return it == coder.end() ? nullptr : &*it;
}
