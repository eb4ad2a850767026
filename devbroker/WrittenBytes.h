#pragma once

#include "engine/wire/util_byteios_net.h"

#include <cstdint>
#include <vector>

namespace devbroker {

// What a reply writer holds so far, as the body to send.
inline std::vector<uint8_t> bytesOf(const util_byteios_net& w) {
  return std::vector<uint8_t>(w.data(), w.data() + w.write_position());
}

}  // namespace devbroker
