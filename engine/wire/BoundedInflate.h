#pragma once

// zlib (RFC 1950) inflation with a ceiling on the output, for replies whose
// compressed blocks come from the network: a block that would inflate beyond
// the ceiling, is damaged or stops early counts as not inflatable.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace compression {

// The whole inflated stream, or nothing when it is damaged, incomplete or
// longer than `maxOutput` bytes.
std::optional<std::vector<uint8_t>> inflateBounded(const uint8_t* data, size_t length, size_t maxOutput);

}  // namespace compression
