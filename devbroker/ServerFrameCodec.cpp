/*
 * Turns client bytes into frames and replies into bytes, picking keys from the connection's
 * SessionKeys by command. The cutter knows the 1001 login with its name in front, the logins with
 * 16 clear bytes in front, and bodies that are wholly encrypted or wholly clear. A malformed frame
 * is kBad, while an unreadable ciphertext still yields a frame, with decrypted false, so the
 * caller can step over it. The encoder applies the same command rules in reverse.
 */
#include "devbroker/ServerFrameCodec.h"

#include "devbroker/AccountBook.h"
#include "engine/wire/clt_crypt.h"
#include "platform/Log.h"

#include <algorithm>
#include <string>

namespace devbroker {

namespace {
uint32_t get32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

std::vector<uint8_t> decrypt(const clt_key& key, const uint8_t* in, uint32_t n) {
  // The output buffer is 32 bytes smaller than the ciphertext, so this floor keeps the unsigned
  // subtraction from wrapping and leaves at least 16 bytes.
  if (n < 48) return {};
  std::vector<uint8_t> out(n - 32);
  const int32_t len = clt_decrypt(key.data(), 128, in, n, out.data(), static_cast<uint32_t>(out.size()));
  if (len < 0) return {};
  out.resize(static_cast<size_t>(len));
  return out;
}

// Decrypts `n` bytes with the current key of the command, then the previous.
bool decryptWithRetry(const SessionKeys& keys, uint16_t command, const uint8_t* in, uint32_t n,
                      std::vector<uint8_t>& out) {
  out = decrypt(keys.keyForCommand(command), in, n);
  if (!out.empty()) return true;
  // A client may have encrypted this before it took over a rotated key. Empty output is the
  // failure signal here.
  out = decrypt(keys.previousKeyForCommand(command), in, n);
  return !out.empty();
}
}  // namespace

bool ServerFrameCodec::isEncryptedCommand(uint16_t command) {
  // Commands above 10000 follow the rule of their base command: 16001 folds to 6001 and is
  // encrypted, 13003 folds to 3003 and is clear.
  const unsigned c = command > 10000 ? command - 10000u : command;
  return c < 3002 || c == 3004 || (c >= 4001 && c <= 5100) || (c >= 6001 && c <= 6004);
}

std::vector<uint8_t> ServerFrameCodec::encrypt(const clt_key& key, std::span<const uint8_t> plaintext) {
  if (plaintext.empty()) return {};
  std::vector<uint8_t> out(static_cast<size_t>(clt_encrypted_length(plaintext.size())));
  const int32_t len = clt_encrypt(key.data(), 128, plaintext.data(), static_cast<uint32_t>(plaintext.size()),
                                  out.data(), static_cast<uint32_t>(out.size()));
  if (len < 0) return {};
  out.resize(static_cast<size_t>(len));
  return out;
}

CutResult ServerFrameCodec::cut(const uint8_t* data, size_t length, SessionKeys& keys, const AccountBook* book,
                                Frame& out) {
  // Nothing is consumed yet; the caller must offer the same bytes again with more appended.
  if (length < clt_pack_head::kSize) return {};
  out.head = clt_pack_head::read_from(data);
  // Checked before waiting for the body, so a nonsense length fails at once instead of stalling
  // the connection.
  if (!out.head.has_magic() || out.head.body_length > kMaxBodyLength) return {CutStatus::kBad, 0};
  const uint64_t total = uint64_t{clt_pack_head::kSize} + out.head.body_length;
  if (total > length) return {};
  const uint8_t* body = data + clt_pack_head::kSize;
  const uint32_t n = out.head.body_length;
  const uint16_t command = out.head.command;
  out.body.clear();
  out.decrypted = true;
  CutResult done{CutStatus::kFrame, static_cast<size_t>(total)};

  if (n == 0) return done;

  if (command == 1001) {
    // [k][name: k][one byte][u32 ciphertext length][ciphertext]
    const uint32_t k = body[0];
    // The fixed parts take 1 + k + 1 + 4 bytes. With a 5-byte name the length field is at offset 7
    // and the ciphertext at 11.
    if (n < k + 6u) return {CutStatus::kBad, 0};
    const uint32_t cipherLen = get32(body + k + 2);
    out.body.assign(body, body + k + 2);
    out.body.insert(out.body.end(), 4, 0);
    if (cipherLen != n - (k + 6)) {
      out.decrypted = false;
      return done;
    }
    const std::string name(reinterpret_cast<const char*>(body + 1), k);
    const BrokerAccount* account = book ? book->find(name) : nullptr;
    if (account == nullptr) {
      out.decrypted = false;
      return done;
    }
    // The key stays installed even if decryption fails, and encode uses it for the 1001 success
    // reply.
    keys.setLoginKey(account->loginKey());
    auto plain = decrypt(keys.slot(clt_key_slot::login), body + k + 6, cipherLen);
    if (plain.empty()) {
      out.decrypted = false;
      return done;
    }
    out.body.insert(out.body.end(), plain.begin(), plain.end());
    return done;
  }

  if (command == 3001 || command == 4001 || command == 6001) {
    // [16 clear bytes][u32 ciphertext length][ciphertext]
    if (n < 20) return {CutStatus::kBad, 0};
    const uint32_t cipherLen = get32(body + 16);
    out.body.assign(body, body + 16);
    out.body.insert(out.body.end(), 4, 0);
    std::vector<uint8_t> plain;
    // The length must match the rest of the body exactly; otherwise no key is tried and only the
    // clear prefix is handed on.
    if (cipherLen != n - 20 || !decryptWithRetry(keys, command, body + 20, cipherLen, plain)) {
      out.decrypted = false;
      return done;
    }
    out.body.insert(out.body.end(), plain.begin(), plain.end());
    return done;
  }

  if (!isEncryptedCommand(command)) {
    out.body.assign(body, body + n);
    return done;
  }
  if (!decryptWithRetry(keys, command, body, n, out.body)) {
    out.body.clear();
    out.decrypted = false;
  }
  return done;
}

// An empty result means failure. An empty body is not one: it gives a frame of just the header.
std::vector<uint8_t> ServerFrameCodec::encode(uint16_t command, uint32_t serial, std::span<const uint8_t> body,
                                              const SessionKeys& keys, bool previousKey) {
  std::vector<uint8_t> wire;
  if (body.empty()) {
    // bare header
  } else if (command == 1001) {
    // The result byte stays in clear; a success carries the rest encrypted
    // with the login key, a failure carries it in clear.
    wire.push_back(body[0]);
    // A success of only the result byte has nothing to encrypt and takes the clear branch.
    if (body[0] == 0 && body.size() > 1) {
      auto enc = encrypt(keys.slot(clt_key_slot::login), body.subspan(1));
      if (enc.empty()) return {};
      wire.insert(wire.end(), enc.begin(), enc.end());
    } else {
      wire.insert(wire.end(), body.begin() + 1, body.end());
    }
  } else if (isEncryptedCommand(command)) {
    wire = encrypt(previousKey ? keys.previousKeyForCommand(command) : keys.keyForCommand(command), body);
    if (wire.empty()) return {};
  } else {
    wire.assign(body.begin(), body.end());
  }
  // Measured after encryption, because the ciphertext is what body_length announces and what the
  // peer must accept.
  if (wire.size() > kMaxBodyLength) {
    LOG_ERROR("devbroker: reply {} of {} bytes is above the frame cap", command, wire.size());
    return {};
  }
  clt_pack_head head;
  head.fixed_a = 11;
  head.fixed_b = 12;
  head.client_version = 209;
  head.serial = serial;
  head.command = command;
  head.body_length = static_cast<uint32_t>(wire.size());
  std::vector<uint8_t> frame(clt_pack_head::kSize + wire.size());
  head.write_to(frame.data());
  if (!wire.empty()) std::copy(wire.begin(), wire.end(), frame.begin() + clt_pack_head::kSize);
  return frame;
}

}  // namespace devbroker
