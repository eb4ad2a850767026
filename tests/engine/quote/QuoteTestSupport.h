#pragma once

// Frames for feeding a handler's dispatcher directly: a body encoded by the
// server side under the client's current keys, decoded back into a packer
// whose reader holds it.

#include "devbroker/ServerFrameCodec.h"
#include "devbroker/SessionKeys.h"
#include "engine/wire/jw_packer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace quotetest {

inline std::unique_ptr<jw_packer> receivedFrame(uint16_t command, const std::vector<uint8_t>& body) {
  devbroker::SessionKeys keys;
  keys.setTradeSessionKey(read_key_slot(clt_key_slot::trade_session));
  keys.setQuoteSessionKey(read_key_slot(clt_key_slot::quote_session));
  const auto wire = devbroker::ServerFrameCodec::encode(command, 1, body, keys);
  const auto* data = &wire;
  auto in = std::make_unique<jw_packer>();
  in->init_buffers(0, 1u << 20);
  if (!data || in->decode_frame(data->data(), data->size()).status != jw_frame_status::complete) return nullptr;
  return in;
}

// Big-endian byte appends for hand-written bodies.
struct Body {
  std::vector<uint8_t> b;
  Body& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Body& u16(uint16_t v) { return be(v, 2); }
  Body& u32(uint32_t v) { return be(v, 4); }
  Body& u64(uint64_t v) { return be(v, 8); }
  Body& be(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
};

}  // namespace quotetest
