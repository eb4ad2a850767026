#pragma once

#include <cstdint>
#include <cstring>

// The 32-byte frame header. Kept in host order in memory and converted field
// by field at the wire edge, so no packed-struct tricks are needed.
//
// Wire layout (big-endian multi-byte fields):
//   0 magic "JW" | 2 fixed_a | 3 fixed_b | 4 client_version u16 | 6 language
//   7 spare_u32 | 11 flags | 12 serial u32 | 16 command u16 | 18 body_length u32
//   22 reserved[10]
struct clt_pack_head {
  static constexpr uint32_t kSize = 32;

  char magic[2] = {'J', 'W'};
  uint8_t fixed_a = 0;
  uint8_t fixed_b = 0;
  uint16_t client_version = 0;
  uint8_t language = 0;
  uint32_t spare_u32 = 0;
  uint8_t flags = 0;  // a 1-bit and a 7-bit field on the wire; always 0 from us
  uint32_t serial = 0;
  uint16_t command = 0;
  uint32_t body_length = 0;
  uint8_t reserved[10] = {};

  bool has_magic() const { return magic[0] == 'J' && magic[1] == 'W'; }

  void write_to(uint8_t* out) const {
    out[0] = static_cast<uint8_t>(magic[0]);
    out[1] = static_cast<uint8_t>(magic[1]);
    out[2] = fixed_a;
    out[3] = fixed_b;
    put16(out + 4, client_version);
    out[6] = language;
    put32(out + 7, spare_u32);
    out[11] = flags;
    put32(out + 12, serial);
    put16(out + 16, command);
    put32(out + 18, body_length);
    std::memcpy(out + 22, reserved, sizeof reserved);
  }

  static clt_pack_head read_from(const uint8_t* in) {
    clt_pack_head h;
    h.magic[0] = static_cast<char>(in[0]);
    h.magic[1] = static_cast<char>(in[1]);
    h.fixed_a = in[2];
    h.fixed_b = in[3];
    h.client_version = get16(in + 4);
    h.language = in[6];
    h.spare_u32 = get32(in + 7);
    h.flags = in[11];
    h.serial = get32(in + 12);
    h.command = get16(in + 16);
    h.body_length = get32(in + 18);
    std::memcpy(h.reserved, in + 22, sizeof h.reserved);
    return h;
  }

 private:
  static void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
  }
  static void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
  }
  static uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
  static uint32_t get32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
  }
};
