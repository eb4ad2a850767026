/*
 * Exercises the framing of requests and replies: a 32-byte big-endian header followed by a body
 * that is clear, encrypted, or clear in front and encrypted behind, depending on the command.
 * Requests go in through outgoing_head() and writer() and come out of packer_to_data or
 * encode_frame; received bytes go through decode_frame and come out of incoming_head() and
 * reader(). The key comes from the global key slots, so the fixture must fill them before a test
 * encodes or decodes. Frames and ciphertexts are also built by hand here, so that an error shared
 * by encoder and decoder cannot hide.
 */
#include "engine/wire/jw_packer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/wire/clt_crypt.h"
#include "tests/engine/wire/WireTestHex.h"

using wiretest::bytesOf;
using wiretest::fromHex;
using wiretest::toHex;

namespace {

const std::vector<uint8_t> kPackerKeyB = fromHex("2b7e151628aed2a6abf7158809cf4f3c");

clt_key filledKey(uint8_t v) {
  clt_key k;
  k.fill(v);
  return k;
}

// A received frame built byte by byte, independent of clt_pack_head.
std::vector<uint8_t> frame(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body,
                           uint32_t declaredLength) {
  // Twelve fixed bytes put the serial at offset 12, the command at 16 and the body length at 18.
  // 0x00d1 is version 209.
  std::vector<uint8_t> f = {'J', 'W', 11, 12, 0x00, 0xd1, 0, 0, 0, 0, 0, 0};
  for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<uint8_t>(serial >> s));
  f.push_back(static_cast<uint8_t>(command >> 8));
  f.push_back(static_cast<uint8_t>(command));
  // The declared length is a separate argument, so a test can announce more bytes than it
  // supplies.
  for (int s = 24; s >= 0; s -= 8) f.push_back(static_cast<uint8_t>(declaredLength >> s));
  // The fields end at offset 22; the padding adds ten zero bytes to reach the 32-byte header.
  f.resize(32, 0);
  f.insert(f.end(), body.begin(), body.end());
  return f;
}

std::vector<uint8_t> frame(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body) {
  return frame(command, serial, body, static_cast<uint32_t>(body.size()));
}

std::vector<uint8_t> encryptWith(const clt_key& key, const std::vector<uint8_t>& plain) {
  // Ciphertext is the plaintext rounded up to 16 bytes plus 32, so it grows by at most 47 bytes
  // for a non-empty body and 64 spare bytes are enough.
  std::vector<uint8_t> out(plain.size() + 64);
  const int32_t n = clt_encrypt(key.data(), 128, plain.data(), static_cast<uint32_t>(plain.size()),
                                out.data(), static_cast<uint32_t>(out.size()));
  // A failed encryption yields an empty vector, which a caller sees as a missing body rather than
  // as leftover zero bytes.
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

// Decrypts a wire body; nullopt when it does not decrypt with `key`.
std::optional<std::vector<uint8_t>> decryptWith(const clt_key& key, const uint8_t* wire, size_t n) {
  std::vector<uint8_t> out(n);
  const int32_t got = clt_decrypt(key.data(), 128, wire, static_cast<uint32_t>(n), out.data(),
                                  static_cast<uint32_t>(out.size()));
  // Any negative result means the key or the data did not fit; otherwise the result is the
  // plaintext length, shorter than the wire bytes.
  if (got < 0) return std::nullopt;
  out.resize(static_cast<size_t>(got));
  return out;
}

uint32_t beU32(const uint8_t* p) {
  // Each byte is widened before the shift, because a byte of 0x80 or more shifted left by 24 as a
  // signed int would not fit.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Runs the whole sending path for one body and returns the finished frame, or nullopt when the
// packer refuses it. The incoming capacity is 0 since nothing is decoded here.
std::optional<std::vector<uint8_t>> request(uint16_t command, uint32_t serial, const std::vector<uint8_t>& body) {
  jw_packer p;
  p.init_buffers(jw_packer::kRequestCapacity, 0);
  p.outgoing_head().command = command;
  p.outgoing_head().serial = serial;
  p.writer().write(body.data(), static_cast<uint32_t>(body.size()));
  return packer_to_data(p);
}

// Drains the reader: it takes what remains and moves the read position to the end, so a second
// call without a new decode returns nothing.
std::vector<uint8_t> readerBytes(jw_packer& p) {
  std::vector<uint8_t> out(p.reader().remaining());
  p.reader().read(out.data(), static_cast<uint32_t>(out.size()));
  return out;
}

// SetUp runs before each test and gives every session its own key, so a frame encrypted with the
// wrong slot cannot pass. Setting a key also shifts the one before it into the previous slot, so
// previous slots may hold keys left by an earlier test.
class JwPackerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trade_ = filledKey(0x71);
    simulation_ = filledKey(0x72);
    quote_ = filledKey(0x73);
    set_trade_session_key(trade_.data());
    set_simulation_session_key(simulation_.data());
    set_quote_session_key(quote_.data());
    set_login_key_from_password("abc", 3);  // MD5 900150983cd24fb0d6963f7d28e17f72
  }
  clt_key trade_, simulation_, quote_;
  clt_key data_{};  // 3002..4000: a slot nothing fills
};

}  // namespace

// Header written by hand from the field table: magic, 11, 12, version 209,
// language 1, spare 0, flags 0, serial, command 6201 (0x1839), length 3,
// ten zero bytes; 6201 travels in clear.
TEST_F(JwPackerTest, HeaderLayoutOfAClearRequest) {
  jw_packer p(209, 1);
  p.init_buffers(jw_packer::kRequestCapacity, 0);
  p.outgoing_head().serial = 0x01020304;
  p.outgoing_head().command = 6201;
  p.writer().write("abc", 3);
  const auto data = packer_to_data(p);
  ASSERT_TRUE(data);
  EXPECT_EQ(toHex(*data),
            "4a570b0c00d101000000000001020304183900000003"
            "00000000000000000000"
            "616263");
}

// Neighbours with different answers mark the edges: 3003 is clear and 3004 encrypted, 5100
// encrypted and 5101 clear, 6004 encrypted and 6005 clear. The login commands 1001, 3001, 4001 and
// 6001 count as encrypted although the front of their body travels in clear.
TEST_F(JwPackerTest, CommandClasses) {
  const std::pair<uint16_t, bool> cases[] = {
      {0, true},      {1001, true},   {2211, true},   {2999, true},   {3001, true},  {3002, false},
      {3003, false},  {3004, true},   {3005, false},  {4000, false},  {4001, true},  {4023, true},
      {4525, true},   {5005, true},   {5100, true},   {5101, false},  {5103, false}, {6000, false},
      {6001, true},   {6004, true},   {6005, false},  {6020, false},  {6201, false}, {9001, false},
      {10000, false}, {12011, true},  {15101, false}, {16004, true},
  };
  for (auto [command, encrypted] : cases) EXPECT_EQ(jw_packer::is_encrypted_command(command), encrypted) << command;
}

// An empty body is not padded or encrypted, even for an encrypted command such as 2211: the frame
// is 32 bytes and declares length 0.
TEST_F(JwPackerTest, EmptyBodyIsABareHeaderExceptLogins) {
  for (uint16_t command : {2211, 6201, 6004, 5005, 9001, 12011}) {
    const auto data = request(command, 9, {});
    ASSERT_TRUE(data) << command;
    ASSERT_EQ(data->size(), 32u) << command;
    EXPECT_EQ(beU32(data->data() + 18), 0u);
  }
  // Logins need something to encrypt behind their clear prefix, so an empty body is an error:
  // packer_to_data gives nullopt and encode_frame gives -1, even with 256 bytes of room.
  for (uint16_t command : {1001, 3001, 4001, 6001}) {
    EXPECT_FALSE(request(command, 9, {})) << command;
    jw_packer p;
    p.init_buffers(jw_packer::kRequestCapacity, 0);
    p.outgoing_head().command = command;
    uint8_t out[256];
    EXPECT_EQ(p.encode_frame(out, sizeof out), -1) << command;
  }
}

TEST_F(JwPackerTest, EncryptedBodiesGrowToWholeBlocksPlus32) {
  struct Case {
    uint16_t command;
    size_t n;
    size_t wire;
    const clt_key* key;
  };
  // The wire size is the body rounded up to 16 bytes plus 32: 16 gives 16 + 32 = 48, 17 gives 32 +
  // 32 = 64, and a single byte still costs 48.
  const Case cases[] = {
      {2211, 16, 48, &trade_}, {2211, 17, 64, &trade_}, {2211, 1, 48, &trade_},
      {12011, 17, 64, &simulation_}, {5005, 5, 48, &quote_}, {6004, 16, 48, &quote_},
      {3004, 3, 48, &data_}, {4004, 2, 48, &simulation_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<uint8_t> body(c.n);
    for (size_t i = 0; i < c.n; ++i) body[i] = static_cast<uint8_t>(i + 1);
    const auto data = request(c.command, 5, body);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), 32 + c.wire);
    // The header declares the ciphertext length, not the plaintext length, since the receiver
    // needs it to find the end of the frame.
    EXPECT_EQ(beU32(data->data() + 18), c.wire);
    // Comparing with the original body also proves that the padding is removed and the exact
    // length restored.
    EXPECT_EQ(decryptWith(*c.key, data->data() + 32, c.wire), body);
    // Only the chosen key opens it.
    for (const clt_key* other : {&trade_, &simulation_, &quote_, &data_}) {
      if (other != c.key) {
        EXPECT_FALSE(decryptWith(*other, data->data() + 32, c.wire));
      }
    }
  }
  for (uint16_t clear : {5101, 3005, 6201}) {
    const auto data = request(clear, 5, bytesOf("plain"));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin() + 32, data->end()), "plain") << clear;
  }
}

// 1001: [k][name k bytes][1 byte][4 bytes not sent][rest] goes out as
// [k][name][1 byte][u32 L][L bytes of ciphertext under the login key].
TEST_F(JwPackerTest, LoginLayout) {
  const std::string name = "alice";
  const std::vector<uint8_t> secret = bytesOf("device-and-version-fields");
  // Built in one piece: appending to a one-byte vector trips a false
  // -Warray-bounds of g++ 12 at -O2.
  std::vector<uint8_t> body(1 + name.size() + 1 + 4 + secret.size(), 0);
  // The name is 5 bytes, so the body has the count at 0, the name at 1 to 5, the single byte at 6,
  // a four-byte gap at 7 to 10 and the secret from 11.
  body[0] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), body.begin() + 1);
  body[1 + name.size()] = 0x02;
  std::copy(secret.begin(), secret.end(), body.begin() + 1 + std::ptrdiff_t(name.size()) + 1 + 4);

  const auto data = request(1001, 1, body);
  ASSERT_TRUE(data);
  const uint8_t* wire = data->data() + 32;
  // The length field takes the place of the four unsent bytes, so it sits at 1 + 5 + 1 = 7 and the
  // ciphertext starts at 11, the same offset as the secret in the body.
  const uint32_t l = beU32(wire + 7);
  EXPECT_EQ(l, 64u);  // 25 bytes -> 32 + 32
  // 5 + 6 is the name plus the count, the single byte and the four length bytes, so the body is 11
  // + 64 = 75 bytes and the frame 107.
  EXPECT_EQ(beU32(data->data() + 18), 5 + 6 + l);
  ASSERT_EQ(data->size(), 32 + 5 + 6 + l);
  EXPECT_EQ(std::vector<uint8_t>(wire, wire + 7), std::vector<uint8_t>(body.begin(), body.begin() + 7));
  const clt_key loginKey = read_key_slot(clt_key_slot::login);
  EXPECT_EQ(toHex(loginKey.data(), 16), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(decryptWith(loginKey, wire + 11, l), secret);

  // Nothing after the clear prefix and length field: refused.
  body.resize(1 + 5 + 1 + 4);
  EXPECT_FALSE(request(1001, 1, body));
}

// 3001/4001/6001: 16 clear bytes, u32 ciphertext length, then the rest
// (from body offset 20) encrypted with the trade session key.
TEST_F(JwPackerTest, PrefixedLoginLayout) {
  std::vector<uint8_t> body;
  for (int i = 0; i < 16; ++i) body.push_back(static_cast<uint8_t>(0xA0 + i));
  // Four placeholder bytes at offset 16 reserve the room where the encoder writes the ciphertext
  // length; their own value is not sent.
  body.insert(body.end(), 4, 0);
  const std::vector<uint8_t> secret = bytesOf("quote login");
  body.insert(body.end(), secret.begin(), secret.end());
  for (uint16_t command : {6001, 4001, 3001}) {
    SCOPED_TRACE(command);
    const auto data = request(command, 3, body);
    ASSERT_TRUE(data);
    const uint8_t* wire = data->data() + 32;
    EXPECT_EQ(std::vector<uint8_t>(wire, wire + 16), std::vector<uint8_t>(body.begin(), body.begin() + 16));
    // The 11 secret bytes round up to 16 and gain 32, which makes 48; the whole frame is 32 + 20 +
    // 48 = 100 bytes.
    EXPECT_EQ(beU32(wire + 16), 48u);
    EXPECT_EQ(beU32(data->data() + 18), 20u + 48u);
    ASSERT_EQ(data->size(), 32u + 20u + 48u);
    EXPECT_EQ(decryptWith(trade_, wire + 20, 48), secret);
  }
  // Cutting the body to 20 bytes leaves the prefix and the length field but nothing to encrypt, so
  // the request is refused.
  body.resize(20);
  EXPECT_FALSE(request(6001, 3, body));
}

// kRequestCapacity limits the whole frame, header included, and separately the bytes the writer
// accepts. A body can therefore pass the writer and still be refused later, when the header or the
// growth from encryption is added.
TEST_F(JwPackerTest, RequestSizeLimit) {
  // A clear frame may fill the limit exactly, not one byte more.
  EXPECT_TRUE(request(6201, 1, std::vector<uint8_t>(jw_packer::kRequestCapacity - 32, 1)));
  jw_packer p;
  p.init_buffers(jw_packer::kRequestCapacity, 0);
  p.outgoing_head().command = 6201;
  // One byte too many: 32 + (capacity - 31) is capacity + 1.
  std::vector<uint8_t> big(jw_packer::kRequestCapacity - 31, 1);
  p.writer().write(big.data(), static_cast<uint32_t>(big.size()));
  EXPECT_TRUE(p.writer().ok());  // the body fits the writer, the frame does not
  EXPECT_FALSE(packer_to_data(p));
  // A body beyond the writer's capacity fails the writer itself.
  jw_packer w;
  w.init_buffers(jw_packer::kRequestCapacity, 0);
  w.outgoing_head().command = 6201;
  big.resize(jw_packer::kRequestCapacity + 1);
  w.writer().write(big.data(), static_cast<uint32_t>(big.size()));
  EXPECT_FALSE(w.writer().ok());
  // A failed writer makes the packer refuse the request, so a body that was not fully written
  // never goes out.
  EXPECT_FALSE(packer_to_data(w));
  // An encrypted body that fits as plaintext but not as ciphertext.
  EXPECT_FALSE(request(2211, 1, std::vector<uint8_t>(jw_packer::kRequestCapacity - 40, 1)));
  // encode_frame itself: 0 when the plaintext frame does not fit.
  jw_packer q;
  q.init_buffers(jw_packer::kRequestCapacity, 0);
  q.outgoing_head().command = 2211;
  q.writer().write("0123456789", 10);
  uint8_t out[80];
  // The plaintext frame needs 32 + 10 = 42 bytes, one more than offered.
  EXPECT_EQ(q.encode_frame(out, 41), 0);
  EXPECT_EQ(q.encode_frame(out, 42), -1);  // plaintext fits, ciphertext does not
  // Ten bytes encrypt to 16 + 32 = 48, so 80 is the exact size. The earlier failed calls left the
  // outgoing body intact, which is why the same packer can still encode it.
  EXPECT_EQ(q.encode_frame(out, 80), 80);
}

// A 6004 reply whose body was built with the openssl command line tool
// (see clt_crypt_test: "JW body test vector!" under the FIPS-197 B key).
TEST_F(JwPackerTest, DecodesAnIndependentlyBuiltFrame) {
  // A 6004 frame is opened with the quote session key, so the fixture's key is replaced by the one
  // the vector was made with.
  set_quote_session_key(kPackerKeyB.data());
  const std::vector<uint8_t> body = fromHex(
      "d89e387bd2c7dd7680a3d0c55292ea2c5f80e17a6d886ddd4f189ca67a37b68f"
      "8b599eab61ca24f6cb045584a1e314af8a6be7277a8107d1d26112063754b045");
  const std::vector<uint8_t> f = frame(6004, 7, body);
  jw_packer p;
  p.init_buffers(0, static_cast<uint32_t>(f.size()));
  const jw_decode_result r = p.decode_frame(f.data(), f.size());
  ASSERT_EQ(r.status, jw_frame_status::complete);
  // The whole frame was used: 32 header bytes plus 64 of ciphertext.
  EXPECT_EQ(r.consumed, 96u);
  EXPECT_EQ(p.incoming_head().serial, 7u);
  EXPECT_EQ(p.incoming_head().command, 6004);
  EXPECT_EQ(p.incoming_head().client_version, 209);
  // After decoding, body_length holds the 20 plaintext bytes, not the 64 declared on the wire.
  EXPECT_EQ(p.incoming_head().body_length, 20u);
  EXPECT_EQ(readerBytes(p), bytesOf("JW body test vector!"));
}

// The login reply: result 0 then a body under the login key (vector built
// with openssl, see clt_crypt_test); any other result is all clear.
TEST_F(JwPackerTest, DecodesLoginReplies) {
  std::vector<uint8_t> ok = {0x00};
  const std::vector<uint8_t> cipher = fromHex(
      "65402f249f80ed6f96bba47e7e814d02481928cb084c1a66b0f228e4c3dfb646"
      "b6a4fc5e6e67c5ecbafb056b852cda7b");
  // The result byte stays in clear in front of the ciphertext, so the encrypted part starts at
  // body offset 1 and the body is not a whole number of blocks.
  ok.insert(ok.end(), cipher.begin(), cipher.end());
  const std::vector<uint8_t> f = frame(1001, 1, ok);
  jw_packer p;
  p.init_buffers(0, static_cast<uint32_t>(f.size()));
  ASSERT_EQ(p.decode_frame(f.data(), f.size()).status, jw_frame_status::complete);
  // The reader presents the result byte and the decrypted text as one continuous body, so a parser
  // needs no special case for the login reply.
  std::vector<uint8_t> expected = {0x00};
  const std::vector<uint8_t> text = bytesOf("OK-session");
  expected.insert(expected.end(), text.begin(), text.end());
  EXPECT_EQ(readerBytes(p), expected);

  const std::vector<uint8_t> refused = {0x03, 'b', 'u', 's', 'y'};
  const std::vector<uint8_t> g = frame(1001, 1, refused);
  jw_packer q;
  q.init_buffers(0, static_cast<uint32_t>(g.size()));
  ASSERT_EQ(q.decode_frame(g.data(), g.size()).status, jw_frame_status::complete);
  EXPECT_EQ(readerBytes(q), refused);

  // Result 0 but the wrong login key: skip this frame only.
  set_login_key_from_password("abd", 3);
  // The frame was encrypted under the login key of "abc", which has just been replaced. Unlike a
  // session key, the replaced login key gets no second attempt.
  jw_packer s;
  s.init_buffers(0, static_cast<uint32_t>(f.size()));
  const jw_decode_result r = s.decode_frame(f.data(), f.size());
  EXPECT_EQ(r.status, jw_frame_status::undecryptable);
  EXPECT_EQ(r.consumed, f.size());
}

// A frame encrypted just before a key change may be decoded after it, so decoding falls back to
// the previous slot. The fallback reaches one key back and no further.
TEST_F(JwPackerTest, PreviousKeyStillDecryptsAnOlderOneDoesNot) {
  const clt_key k1 = filledKey(0x01), k2 = filledKey(0x02), k3 = filledKey(0x03);
  const std::vector<uint8_t> plain = bytesOf("push under the old key");
  set_trade_session_key(k1.data());
  // encryptWith takes the key directly and does not look at the slots, so the frame stays tied to
  // k1 whatever is set afterwards.
  const std::vector<uint8_t> f1 = frame(2202, 0, encryptWith(k1, plain));
  set_trade_session_key(k2.data());
  const std::vector<uint8_t> f2 = frame(2202, 0, encryptWith(k2, plain));

  // Each call uses a fresh packer, so only the global slots carry over between attempts. Bytes are
  // read only after a complete decode; otherwise the vector is empty.
  auto decode = [](const std::vector<uint8_t>& f) {
    jw_packer p;
    p.init_buffers(0, static_cast<uint32_t>(f.size()));
    const jw_decode_result r = p.decode_frame(f.data(), f.size());
    return std::make_pair(r, r.status == jw_frame_status::complete ? readerBytes(p) : std::vector<uint8_t>{});
  };
  EXPECT_EQ(decode(f1).second, plain);  // previous key, second attempt
  EXPECT_EQ(decode(f2).second, plain);  // current key

  set_trade_session_key(k3.data());
  const auto [r, bytes] = decode(f1);  // k1 is now two keys back
  EXPECT_EQ(r.status, jw_frame_status::undecryptable);
  EXPECT_EQ(r.consumed, f1.size());
  // With k3 current, k2 has moved to the previous slot and f2 still opens.
  EXPECT_EQ(decode(f2).second, plain);
}

// incomplete means that more bytes may finish the frame, invalid that no further bytes can. In
// both cases nothing is consumed, so the caller still holds the same input.
TEST_F(JwPackerTest, BadHeadersAndIncompleteFrames) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    jw_frame_status status;
  };
  std::vector<uint8_t> wrongMagic = frame(6201, 1, bytesOf("abc"));
  wrongMagic[1] = 'X';
  const std::vector<uint8_t> full = frame(6201, 1, bytesOf("abcdef"));
  // The full frame has 38 bytes, 32 of header and 6 of body. The two huge lengths guard the size
  // sum: in 32 bits 0xFFFFFFE0 + 32 wraps to 0 and 0xFFFFFFFF + 32 to 31, so a wrapped total would
  // make a bare header look like a finished frame.
  const Case cases[] = {
      {"empty", {}, jw_frame_status::incomplete},
      {"31 bytes", std::vector<uint8_t>(full.begin(), full.begin() + 31), jw_frame_status::incomplete},
      {"header only", std::vector<uint8_t>(full.begin(), full.begin() + 32), jw_frame_status::incomplete},
      {"body short by one", std::vector<uint8_t>(full.begin(), full.end() - 1), jw_frame_status::incomplete},
      {"wrong magic", wrongMagic, jw_frame_status::invalid},
      {"length at the cap", frame(6201, 1, {}, jw_packer::kMaxBodyLength), jw_frame_status::incomplete},
      {"length above the cap", frame(6201, 1, {}, jw_packer::kMaxBodyLength + 1), jw_frame_status::invalid},
      {"length that overflows 32 bits", frame(6201, 1, {}, 0xFFFFFFFFu), jw_frame_status::invalid},
      {"length 0xFFFFFFE0", frame(2211, 1, {}, 0xFFFFFFE0u), jw_frame_status::invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    jw_packer p;
    p.init_buffers(0, 1 << 20);
    const jw_decode_result r = p.decode_frame(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.consumed, 0u);
  }
}

// When the header is sound the frame's end is known, so a body that does not decrypt costs only
// that frame: consumed covers all of it and the next frame can follow. The shortest ciphertext is
// 48 bytes, which is why 32 is too short.
TEST_F(JwPackerTest, SoundHeaderWithUndecryptableBodyIsSkipped) {
  const std::vector<std::vector<uint8_t>> bodies = {
      std::vector<uint8_t>(50, 0x11),                 // not whole blocks
      std::vector<uint8_t>(32, 0x11),                 // too short
      std::vector<uint8_t>(64, 0x11),                 // garbage
      encryptWith(filledKey(0x99), bytesOf("foreign")),  // a key we never had
  };
  for (const auto& body : bodies) {
    const std::vector<uint8_t> f = frame(2211, 4, body);
    jw_packer p;
    p.init_buffers(0, static_cast<uint32_t>(f.size()));
    const jw_decode_result r = p.decode_frame(f.data(), f.size());
    EXPECT_EQ(r.status, jw_frame_status::undecryptable);
    EXPECT_EQ(r.consumed, f.size());
    // A failed decryption must leave no partial plaintext for a caller to read.
    EXPECT_EQ(p.reader().size(), 0u);
  }
}

// All 132 bytes are present, but a clear body of 100 does not fit an incoming capacity of 99. The
// answer is invalid, not incomplete, because waiting for more input would not help.
TEST_F(JwPackerTest, ClearBodyLargerThanIncomingCapacityIsBad) {
  const std::vector<uint8_t> f = frame(6201, 1, std::vector<uint8_t>(100, 1));
  jw_packer p;
  p.init_buffers(0, 99);
  EXPECT_EQ(p.decode_frame(f.data(), f.size()).status, jw_frame_status::invalid);
}

// 2202 is otherwise decrypted with the trade key, but a body of length 0 has no ciphertext and
// completes without it. The reader starts out ok and fails only at the first read.
TEST_F(JwPackerTest, EmptyReplyBodyGivesAnEmptyReader) {
  const std::vector<uint8_t> f = frame(2202, 12, {});
  jw_packer p;
  p.init_buffers(0, 32);
  const jw_decode_result r = p.decode_frame(f.data(), f.size());
  ASSERT_EQ(r.status, jw_frame_status::complete);
  EXPECT_EQ(r.consumed, 32u);
  EXPECT_TRUE(p.reader().ok());
  EXPECT_EQ(p.reader().size(), 0u);
  uint8_t u = 5;
  p.reader().read_be(u);
  EXPECT_FALSE(p.reader().ok());
}

// Our encoder and decoder agree for every command class and many lengths.
TEST_F(JwPackerTest, EncodeDecodeRoundTrips) {
  for (uint16_t command : {2211, 12211, 6004, 5005, 6201, 3004}) {
    // The lengths straddle the 16-byte block (15, 16, 17) and reach well past it; the serial is
    // set to n so that the header is checked along with the body.
    for (uint32_t n : {1u, 15u, 16u, 17u, 255u, 1000u, 20000u}) {
      std::vector<uint8_t> body(n);
      for (uint32_t i = 0; i < n; ++i) body[i] = static_cast<uint8_t>(i * 13 + command);
      const auto data = request(command, n, body);
      ASSERT_TRUE(data);
      jw_packer p;
      p.init_buffers(0, static_cast<uint32_t>(data->size()));
      const jw_decode_result r = p.decode_frame(data->data(), data->size());
      ASSERT_EQ(r.status, jw_frame_status::complete) << command << "/" << n;
      EXPECT_EQ(r.consumed, data->size());
      EXPECT_EQ(p.incoming_head().serial, n);
      EXPECT_EQ(readerBytes(p), body) << command << "/" << n;
    }
  }
  // One packer through small, large and small frames again: bodies move
  // between its own bytes and the heap and each reads back whole.
  jw_packer p;
  // init_buffers is called once, so each decode_frame must replace the earlier body and rewind the
  // reader; bytes left from a 3000-byte body would show up in the 40-byte one after it.
  p.init_buffers(0, 1u << 20);
  for (uint32_t n : {40u, 3000u, 40u, 200u, 70000u, 1u}) {
    std::vector<uint8_t> body(n);
    for (uint32_t i = 0; i < n; ++i) body[i] = static_cast<uint8_t>(i * 7 + n);
    const auto data = request(2211, n, body);
    ASSERT_TRUE(data);
    ASSERT_EQ(p.decode_frame(data->data(), data->size()).status, jw_frame_status::complete) << n;
    EXPECT_EQ(readerBytes(p), body) << n;
  }
}
