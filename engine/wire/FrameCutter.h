#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/wire/jw_packer.h"

// Cuts frames out of one connection's received byte stream. Complete frames
// are decoded in place from the bytes given; only an incomplete tail is kept
// until more bytes arrive. A frame whose body fails to decrypt is dropped
// alone; a frame with a bad header ends the stream (the caller closes).
class FrameCutter {
 public:
  enum class Outcome { open, close };

  // Decodes every complete frame of the kept tail plus `data`, calling
  // onFrame(packer) for each, in order. `packer` is one fresh packer for this
  // block: its incoming capacity is set to the bytes in hand when unset.
  template <typename OnFrame>
  Outcome feed(jw_packer& packer, const uint8_t* data, size_t length, OnFrame&& onFrame) {
    const Block block = begin(data, length);
    packer.init_buffers(0, block.length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(block.length));
    size_t offset = 0;
    // Each pass consumes at least one 32-byte header or stops.
    while (offset < block.length) {
      const jw_decode_result r = packer.decode_frame(block.bytes + offset, block.length - offset);
      if (r.status == jw_frame_status::incomplete) break;
      if (r.status == jw_frame_status::invalid) {
        reportInvalid(packer.incoming_head().command);
        tail_.clear();
        return Outcome::close;
      }
      if (r.status == jw_frame_status::complete) {
        onFrame(packer);
      } else {
        reportUndecryptable(packer.incoming_head().command);
      }
      offset += r.consumed;
    }
    keep(block, offset);
    return Outcome::open;
  }

  // Forgets a kept tail (the connection is gone).
  void clear() { tail_.clear(); }
  size_t keptBytes() const { return tail_.size(); }

 private:
  struct Block {
    const uint8_t* bytes;
    size_t length;
  };
  Block begin(const uint8_t* data, size_t length);
  void keep(const Block& block, size_t consumed);
  static void reportInvalid(uint16_t command);
  static void reportUndecryptable(uint16_t command);

  std::vector<uint8_t> tail_;
};
