/*
 * Turns message bodies into wire frames and received bytes back into bodies. A request gathers in
 * the writer, then encode_frame lays it out behind the header: command 1001 gets a clear prefix of
 * variable size, the prefixed logins a fixed one, and other bodies are encrypted or clear as a
 * whole. encoded_length mirrors those branches, so a layout change has to be made in both.
 * decode_frame puts the body in a buffer reused between frames and points the reader at it.
 */
#include "engine/wire/jw_packer.h"

#include <algorithm>
#include <cstring>

#include "engine/wire/clt_crypt.h"

namespace {

constexpr uint32_t kHead = clt_pack_head::kSize;
constexpr uint16_t kLogin = 1001;
// Logins whose first 16 body bytes travel in clear before the length field.
constexpr uint32_t kPrefixClear = 16;
constexpr uint32_t kPrefixTotal = 20;
constexpr uint32_t kLoginLengthField = 4;
static_assert(kPrefixTotal == kPrefixClear + kLoginLengthField);

// Tests the command as it stands, without taking off 10000, so 13001 is encrypted whole. Only the
// sending side asks: decode_frame decrypts an incoming 3001 whole too.
bool isPrefixedLogin(uint16_t c) { return c == 3001 || c == 4001 || c == 6001; }

void putU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

}  // namespace

jw_packer::jw_packer(uint16_t client_version, uint8_t language) {
  outgoing_.fixed_a = 11;
  outgoing_.fixed_b = 12;
  outgoing_.client_version = client_version;
  outgoing_.language = language;
}

jw_packer::~jw_packer() = default;

void jw_packer::init_buffers(uint32_t outgoing_capacity, uint32_t incoming_capacity) {
  // Replacing the writer would drop the body written so far, so only the first nonzero capacity
  // counts. Until then the writer is an empty cursor and its first write fails.
  if (outgoing_capacity_ == 0 && outgoing_capacity > 0) {
    outgoing_capacity_ = outgoing_capacity;
    writer_ = util_byteios_net::growable(outgoing_capacity, outgoing_inline_, kInlineBytes);
  }
  if (incoming_capacity_ == 0 && incoming_capacity > 0) incoming_capacity_ = incoming_capacity;
}

clt_key jw_packer::login_key() const { return read_key_slot(clt_key_slot::login); }

clt_key jw_packer::key_for_command(uint16_t command) const {
  return read_key_slot(key_slot_for_command(command));
}

clt_key jw_packer::previous_key_for_command(uint16_t command) const {
  return read_key_slot(previous_key_slot_for_command(command));
}

bool jw_packer::is_encrypted_command(uint16_t command) {
  // 13001 becomes 3001 and is encrypted; 6202 falls outside the ranges and stays clear, as does
  // 10000 itself, which is not reduced.
  const uint32_t c = command > 10000 ? command - 10000u : command;
  return c < 3002 || c == 3004 || (c >= 4001 && c <= 5100) || (c >= 6001 && c <= 6004);
}

uint64_t jw_packer::encoded_length() const {
  if (!writer_.ok()) return 0;
  const uint32_t n = writer_.write_position();
  const uint16_t c = outgoing_.command;
  if (c == kLogin) {
    if (n == 0) return 0;
    const uint32_t k = writer_.data()[0];
    // The count byte, k bytes and one more travel clear, followed by the 4-byte length field. With
    // k = 5 the plaintext starts at 11, so n must be at least 12.
    if (n <= k + 6) return 0;
    return kHead + k + 6 + clt_encrypted_length(n - k - 6);
  }
  if (isPrefixedLogin(c)) {
    if (n <= kPrefixTotal) return 0;
    return kHead + kPrefixTotal + clt_encrypted_length(n - kPrefixTotal);
  }
  if (n == 0) return kHead;
  return kHead + (is_encrypted_command(c) ? clt_encrypted_length(n) : n);
}

int32_t jw_packer::encode_frame(uint8_t* output, uint32_t capacity) {
  if (!writer_.ok() || !output) return -1;
  const uint32_t n = writer_.write_position();
  const uint8_t* body = writer_.data();
  const uint16_t c = outgoing_.command;
  outgoing_.body_length = n;
  // Added in 64 bits so that a large n cannot wrap past the check. A failure from here on leaves
  // the plaintext length in the outgoing header.
  if (uint64_t{n} + kHead > capacity) return 0;

  uint8_t* wire = output + kHead;
  uint32_t wireLength = 0;
  if (c == kLogin) {
    if (n == 0) return -1;
    const uint32_t k = body[0];
    if (n <= k + 6 || uint64_t{kHead} + k + 6 > capacity) return -1;
    // Copies bytes 0 to k + 1 only. The body must still hold four bytes at k + 2 as room for the
    // ciphertext length, which is known only after encrypting and replaces them.
    std::memcpy(wire, body, k + 2);
    const clt_key key = login_key();
    const int32_t l = clt_encrypt(key.data(), 128, body + k + 6, n - k - 6, wire + k + 6,
                                  capacity - kHead - (k + 6));
    if (l < 0) return -1;
    putU32(wire + k + 2, static_cast<uint32_t>(l));
    wireLength = k + 6 + static_cast<uint32_t>(l);
  } else if (isPrefixedLogin(c)) {
    if (n <= kPrefixTotal || capacity < kHead + kPrefixTotal) return -1;
    std::memcpy(wire, body, kPrefixClear);
    const clt_key key = key_for_command(c);
    const int32_t l = clt_encrypt(key.data(), 128, body + kPrefixTotal, n - kPrefixTotal,
                                  wire + kPrefixTotal, capacity - kHead - kPrefixTotal);
    if (l < 0) return -1;
    putU32(wire + kPrefixClear, static_cast<uint32_t>(l));
    wireLength = kPrefixTotal + static_cast<uint32_t>(l);
  } else if (n > 0) {
    if (is_encrypted_command(c)) {
      const clt_key key = key_for_command(c);
      const int32_t l = clt_encrypt(key.data(), 128, body, n, wire, capacity - kHead);
      if (l < 0) return -1;
      wireLength = static_cast<uint32_t>(l);
    } else {
      std::memcpy(wire, body, n);
      wireLength = n;
    }
  }
  // The header is written last because it must carry the wire length, not the plaintext length set
  // above.
  outgoing_.body_length = wireLength;
  outgoing_.write_to(output);
  return static_cast<int32_t>(kHead + wireLength);
}

// Old bytes are not carried into a new block, since the next frame overwrites them. With 256
// allocated and a capacity of 10000, wanting 300 allocates 512 and wanting 5000 allocates 5000.
// The result is 0 when no incoming capacity was set.
uint32_t jw_packer::reserveIncoming(uint64_t want) {
  want = std::min<uint64_t>(want, incoming_capacity_);
  if (want > incoming_allocated_) {
    // Reused for every frame of the block: grow geometrically, never shrink.
    const uint64_t grown = std::min<uint64_t>(incoming_capacity_, uint64_t{incoming_allocated_} * 2);
    const uint64_t size = std::max(want, grown);
    incoming_buffer_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(size));
    incoming_data_ = incoming_buffer_.get();
    incoming_allocated_ = static_cast<uint32_t>(size);
  }
  return std::min(incoming_allocated_, incoming_capacity_);
}

jw_decode_result jw_packer::decode_frame(const uint8_t* data, size_t length) {
  if (!data || length < kHead) return {jw_frame_status::incomplete, 0};
  incoming_ = clt_pack_head::read_from(data);
  // Reset before any later return and before reserveIncoming can free the old block, so a failed
  // decode does not leave the reader on the previous body.
  reader_ = util_byteios_net();
  if (!incoming_.has_magic()) return {jw_frame_status::invalid, 0};
  const uint32_t bodyLength = incoming_.body_length;
  // Checked before waiting for more bytes, so a lying peer cannot make the
  // receive side hold an unbounded tail.
  if (bodyLength > kMaxBodyLength) return {jw_frame_status::invalid, 0};
  if (uint64_t{kHead} + bodyLength > length) return {jw_frame_status::incomplete, 0};
  const uint32_t consumed = kHead + bodyLength;
  if (bodyLength == 0) return {jw_frame_status::complete, consumed};

  const uint8_t* body = data + kHead;
  const uint16_t c = incoming_.command;
  int32_t plain = -1;
  // A leading 0 means the rest of the login reply is encrypted. It is kept in front of the
  // plaintext, hence room - 1 and l + 1: 30 decrypted bytes give a 31-byte body.
  if (c == kLogin && body[0] == 0) {
    const uint32_t room = reserveIncoming(bodyLength);
    if (room < 1) return {jw_frame_status::invalid, 0};
    incoming_data_[0] = 0;
    const clt_key key = login_key();
    const int32_t l = clt_decrypt(key.data(), 128, body + 1, bodyLength - 1,
                                  incoming_data_ + 1, room - 1);
    if (l < 0) return {jw_frame_status::undecryptable, consumed};
    plain = l + 1;
  } else if (c == kLogin || !is_encrypted_command(c)) {
    // reserveIncoming cuts the request down to the capacity, so without this test the copy could
    // run past the buffer.
    if (bodyLength > incoming_capacity_) return {jw_frame_status::invalid, 0};
    reserveIncoming(bodyLength);
    std::memcpy(incoming_data_, body, bodyLength);
    plain = static_cast<int32_t>(bodyLength);
  } else {
    const uint32_t room = reserveIncoming(bodyLength);
    if (room > 0) {
      const clt_key key = key_for_command(c);
      plain = clt_decrypt(key.data(), 128, body, bodyLength, incoming_data_, room);
      if (plain < 0) {
        // Replies the server encrypted before it switched keys.
        const clt_key previous = previous_key_for_command(c);
        plain = clt_decrypt(previous.data(), 128, body, bodyLength, incoming_data_, room);
      }
    }
    if (plain < 0) return {jw_frame_status::undecryptable, consumed};
  }

  // The header now gives the plaintext length, so callers must step by `consumed` to reach the
  // next frame.
  incoming_.body_length = static_cast<uint32_t>(plain);
  reader_ = util_byteios_net(static_cast<const uint8_t*>(incoming_data_),
                             static_cast<uint32_t>(plain));
  return {jw_frame_status::complete, consumed};
}

std::optional<std::vector<uint8_t>> packer_to_data(jw_packer& packer) {
  const uint64_t length = packer.encoded_length();
  if (length == 0 || length > jw_packer::kRequestCapacity) return std::nullopt;
  std::vector<uint8_t> frame(static_cast<size_t>(length));
  // The buffer has exactly the predicted size, so any other result means the frame is dropped.
  if (packer.encode_frame(frame.data(), static_cast<uint32_t>(length)) != static_cast<int32_t>(length))
    return std::nullopt;
  return frame;
}
