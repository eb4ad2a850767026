#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/wire/clt_key_store.h"
#include "engine/wire/clt_pack_head.h"
#include "engine/wire/util_byteios_net.h"

// What decode_frame found at the start of the bytes in hand.
enum class jw_frame_status {
  complete,       // a frame: the incoming header and the reader hold it
  incomplete,     // need more bytes; nothing consumed
  invalid,        // wrong magic, over-cap length, clear body above capacity: close
  undecryptable,  // sound header, body fails to decrypt: skip exactly this frame
};

struct jw_decode_result {
  jw_frame_status status;
  // Bytes the frame occupies (32 + wire body length) for complete and
  // undecryptable frames; 0 otherwise.
  uint32_t consumed;
};

// The per-message codec. For a request: set the outgoing header's serial and
// command, write the body through writer(), then packer_to_data(). For
// received bytes: decode_frame() over the bytes in hand, frame after frame,
// reading each body through reader().
//
//   jw_packer p(clientVersion, language);
//   p.init_buffers(jw_packer::kRequestCapacity, 0);
//   p.outgoing_head().serial = serial;
//   p.outgoing_head().command = 2211;
//   p.writer().write_be(userID).write_str8(code);
//   auto frame = packer_to_data(p);   // nothing when the body overran
//
// The key getters are virtual so a server-side codec can choose its own.
class jw_packer {
 public:
  // Limit of a request frame, header included; a limit, never allocated whole.
  static constexpr uint32_t kRequestCapacity = 102400;
  // A peer's body length above this is a bad frame.
  static constexpr uint32_t kMaxBodyLength = 8 * 1024 * 1024;
  static constexpr uint16_t kDefaultClientVersion = 209;

  explicit jw_packer(uint16_t client_version = kDefaultClientVersion, uint8_t language = 0);
  virtual ~jw_packer();
  jw_packer(const jw_packer&) = delete;
  jw_packer& operator=(const jw_packer&) = delete;

  // Sets the outgoing and incoming capacities, each only once (a capacity
  // already set is kept). Bytes are allocated as the body needs them.
  void init_buffers(uint32_t outgoing_capacity, uint32_t incoming_capacity);

  clt_pack_head& outgoing_head() { return outgoing_; }
  const clt_pack_head& incoming_head() const { return incoming_; }
  util_byteios_net& writer() { return writer_; }
  util_byteios_net& reader() { return reader_; }

  virtual clt_key login_key() const;
  virtual clt_key key_for_command(uint16_t command) const;
  virtual clt_key previous_key_for_command(uint16_t command) const;

  // Whether the body of `command` travels encrypted (10000 is taken off
  // commands above 10000 first).
  static bool is_encrypted_command(uint16_t command);

  // The frame length encode_frame() will produce for the body written so
  // far, or 0 when it cannot be encoded (writer failed, bad login layout).
  uint64_t encoded_length() const;

  // Frame length, 0 when the plaintext frame exceeds `capacity`, -1 on any
  // other failure.
  int32_t encode_frame(uint8_t* output, uint32_t capacity);

  // Takes the first frame of `data`. Does not copy `data`; the decoded body
  // lives in the packer until the next decode_frame().
  jw_decode_result decode_frame(const uint8_t* data, size_t length);

 private:
  // Makes at least min(want, incoming capacity) bytes usable; returns how
  // many are.
  uint32_t reserveIncoming(uint64_t want);

  // Most frames are small: their bodies live in the packer itself, so a
  // frame costs no allocation until its body outgrows these.
  static constexpr uint32_t kInlineBytes = 256;

  clt_pack_head outgoing_;
  util_byteios_net writer_;
  uint32_t outgoing_capacity_ = 0;
  uint8_t outgoing_inline_[kInlineBytes];

  clt_pack_head incoming_;
  util_byteios_net reader_;
  std::unique_ptr<uint8_t[]> incoming_buffer_;
  uint8_t* incoming_data_ = incoming_inline_;
  uint32_t incoming_allocated_ = kInlineBytes;
  uint32_t incoming_capacity_ = 0;
  uint8_t incoming_inline_[kInlineBytes];
};

// The encoded request frame, or nothing when the writer failed or the frame
// cannot be encoded within jw_packer::kRequestCapacity.
std::optional<std::vector<uint8_t>> packer_to_data(jw_packer& packer);
