/*
 * Decodes UTF-8 by hand into code points, on which the UTF-16 length is built, and sorts single
 * code points into digits, letters and the rest. Malformed input never fails: it yields U+FFFD.
 */
#include "ui/shell/JWFormText.h"

#include <QChar>

namespace jwformtext {

std::vector<char32_t> codePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = 0;
    char32_t c = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, c = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, c = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, c = lead & 0x07, min = 0x10000;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    // False when the sequence is cut off: a three-byte lead with one byte after it gives i + 2 ==
    // size.
    bool ok = i + std::size_t(extra) < utf8.size();
    for (int k = 0; ok && k < extra; ++k, ++j) {
      const auto b = static_cast<unsigned char>(utf8[j]);
      if ((b & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past Unicode's end. Only the lead is skipped,
    // so C0 80 gives two U+FFFD.
    if (!ok || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(c);
    i = j;
  }
  return out;
}

std::size_t utf16Length(std::string_view utf8) {
  std::size_t n = 0;
  for (char32_t c : codePoints(utf8)) n += c > 0xFFFF ? 2 : 1;
  return n;
}

CharClass classify(char32_t c) {
  // Qt's Unicode tables, by code point: no locale, no char promotion.
  if (QChar::isDigit(c)) return CharClass::Digit;
  if (QChar::isLetter(c)) return CharClass::Letter;
  return CharClass::Other;
}

}  // namespace jwformtext
