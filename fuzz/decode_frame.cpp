// Feeds arbitrary bytes to the frame decoder, the frame cutter and the
// reply cursor. The first input byte picks how the bytes are split into
// received blocks; decoded bodies are then walked with cursor reads chosen
// by their own bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/JQDecodeHelper.h"
#include "engine/wire/FrameCutter.h"
#include "engine/wire/clt_crypt.h"
#include "engine/wire/jw_packer.h"
#include "platform/Log.h"

namespace {

void installKeys() {
  static const bool done = [] {
    platform::log::setDefaultLevel(0);  // a dropped-frame record per input only slows the run
    clt_key k;
    k.fill(0x42);
    set_trade_session_key(k.data());
    k.fill(0x43);
    set_quote_session_key(k.data());
    k.fill(0x44);
    set_simulation_session_key(k.data());
    set_login_key_from_password("abc", 3);
    return true;
  }();
  (void)done;
}

void walkBody(util_byteios_net& r) {
  // Bounded: every step reads at least one byte or fails the cursor.
  while (r.ok() && r.remaining() > 0) {
    uint8_t op = 0;
    r.read_be(op);
    switch (op % 8) {
      case 0: { uint16_t v; r.read_be(v); break; }
      case 1: { uint32_t v; r.read_be(v); break; }
      case 2: { int64_t v; r.read_be(v); break; }
      case 3: { std::string s; r.read_str8(s); break; }
      case 4: { std::string s; r.read_str16(s); break; }
      case 5: { (void)JQDecodeHelper::decodeString(r); break; }
      case 6: { uint8_t n = 0; r.read_be(n); r.skip(n); break; }
      default: { uint8_t buf[8]; r.read(buf, op % 9); break; }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  installKeys();
  if (size == 0) return 0;
  const size_t chunk = 1 + data[0] % 64;
  ++data;
  --size;

  // Direct decode over the whole input, frame after frame.
  {
    jw_packer packer;
    packer.init_buffers(0, static_cast<uint32_t>(size));
    size_t offset = 0;
    while (offset < size) {
      const jw_decode_result r = packer.decode_frame(data + offset, size - offset);
      if (r.status == jw_frame_status::complete) walkBody(packer.reader());
      if (r.consumed == 0) break;
      offset += r.consumed;
    }
  }

  // The same bytes through the cutter in small blocks.
  {
    FrameCutter cutter;
    for (size_t offset = 0; offset < size; offset += chunk) {
      jw_packer packer;
      const size_t n = size - offset < chunk ? size - offset : chunk;
      if (cutter.feed(packer, data + offset, n, [](jw_packer& p) { walkBody(p.reader()); }) ==
          FrameCutter::Outcome::close)
        break;
    }
  }

  // The raw body cipher on the input as a ciphertext.
  {
    static uint8_t out[1 << 16];
    const uint8_t key[16] = {0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
                             0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42};
    if (size <= sizeof out) clt_decrypt(key, 128, data, static_cast<uint32_t>(size), out, sizeof out);
  }
  return 0;
}
