/*
 * Reads a length-prefixed string from a reply cursor and hands it on only when its bytes form
 * strict UTF-8. The cursor is tested before the text, so a failed read and badly encoded text give
 * different results.
 */
#include "engine/core/JQDecodeHelper.h"

#include <cstdint>
#include <string_view>

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    // min is the smallest code point that needs this sequence length. The bytes C0 80 decode to 0,
    // below 0x80, and are refused as overlong.
    size_t extra = 0;
    uint32_t cp = 0;
    uint32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // n - i counts the lead byte too, so it must exceed extra for the sequence to fit.
    if (n - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const unsigned char c = p[i + k];
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> JQDecodeHelper::decodeString(util_byteios_net& cursor) {
  std::string s;
  cursor.read_str8(s);
  if (!cursor.ok()) return std::string();
  if (!isValidUtf8(s)) return std::nullopt;
  return s;
}
