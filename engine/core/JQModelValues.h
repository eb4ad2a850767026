#pragma once

// Small helpers of the trade models: typed reads of the US JSON records and
// 64-bit money arithmetic that wraps instead of overflowing (server values
// are not trusted to stay in range, and signed overflow is undefined).

#include "engine/core/JQAdditions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace jqmodel {

// A number as a 64-bit integer, as a boxed number reads it (doubles truncate
// and saturate); nullopt for a missing key or another type.
inline std::optional<int64_t> int64Value(const nlohmann::json& dictionary, const char* key) {
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return std::nullopt;
  if (it->is_number_unsigned()) return static_cast<int64_t>(it->get<uint64_t>());
  if (it->is_number_integer()) return it->get<int64_t>();
  if (it->is_number_float()) return JQNumber(it->get<double>()).longLongValue();
  return std::nullopt;
}

inline std::optional<double> doubleValue(const nlohmann::json& dictionary, const char* key) {
  auto it = dictionary.find(key);
  if (it == dictionary.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// A text, or a whole number written in decimal (IDs may come either way).
inline std::optional<std::string> textValue(const nlohmann::json& dictionary, const char* key) {
  auto it = dictionary.find(key);
  if (it == dictionary.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_unsigned()) return std::to_string(it->get<uint64_t>());
  if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
  return std::nullopt;
}

inline int64_t wrapMul(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}
inline int64_t wrapAdd(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t wrapSub(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
// Truncating division; b must not be 0. The one overflowing case wraps.
inline int64_t wrapDiv(int64_t a, int64_t b) {
  if (b == -1) return wrapSub(0, a);
  return a / b;
}
// A double truncated to 64 bits; out of range saturates, NaN gives 0.
inline int64_t truncated(double d) { return JQNumber(d).longLongValue(); }

}  // namespace jqmodel
