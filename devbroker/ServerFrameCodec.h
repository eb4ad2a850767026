#pragma once

// The server's view of the framed protocol: it reads what a client writes
// (including the login layouts of 1001, 3001, 4001 and 6001) and writes what a
// client reads (including the 1001 reply whose first byte stays in clear).

#include "devbroker/SessionKeys.h"
#include "engine/wire/clt_pack_head.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace devbroker {

class AccountBook;

// A peer's body above this is not a frame we accept.
inline constexpr uint32_t kMaxBodyLength = 8u * 1024u * 1024u;

struct Frame {
  clt_pack_head head;
  // The plaintext body, laid out as the client's request writer filled it
  // (the login layouts keep their clear prefix and a zero length field).
  std::vector<uint8_t> body;
  // False when an encrypted body could not be read (unknown login name,
  // wrong key): the body then holds only the clear prefix, if any.
  bool decrypted = true;
};

enum class CutStatus { kNeedMore, kFrame, kBad };

struct CutResult {
  CutStatus status = CutStatus::kNeedMore;
  size_t consumed = 0;  // bytes the frame occupied (kFrame only)
};

class ServerFrameCodec {
 public:
  // Whether a command's body travels encrypted.
  static bool isEncryptedCommand(uint16_t command);

  // Cuts the first frame of `data`. A 1001 request looks the login name up in
  // `book` and installs that account's login key in `keys` before decrypting.
  static CutResult cut(const uint8_t* data, size_t length, SessionKeys& keys, const AccountBook* book, Frame& out);

  // A reply or push frame as the client expects it. With `previousKey` the
  // body is encrypted with the session's previous key (for key-change tests).
  static std::vector<uint8_t> encode(uint16_t command, uint32_t serial, std::span<const uint8_t> body,
                                     const SessionKeys& keys, bool previousKey = false);

  // Encrypts a body with a key, as the cipher lays it out; empty on failure.
  static std::vector<uint8_t> encrypt(const clt_key& key, std::span<const uint8_t> plaintext);
};

}  // namespace devbroker
