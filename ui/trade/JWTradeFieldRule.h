#pragma once

// What a ticket's field may show, one rule per kind of field, whichever way
// the characters arrive: a key of our keypad, the desktop keyboard, an input
// method's committed text or a paste. The rule judges the whole text the
// field would show, so a key and a paste are refused alike when the result is
// not a value the order can carry on the wire. A comma key in a price is its
// decimal point (a second point is refused like any); a comma in a pasted
// price, which may group thousands, is refused; a comma typed in a quantity
// is refused, since the field groups its digits itself and a comma there may
// as well be a decimal one.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tradeform {

enum class FieldKind { Code, Price, Quantity };

struct FieldRule {
  FieldKind kind = FieldKind::Code;
  // Prices: the most digits before and after the point, the largest whole
  // part, and the longest text (0 for no bound of that sort).
  std::size_t integerDigits = 0;
  std::size_t fractionDigits = 0;
  int64_t integerMax = 0;
  std::size_t textMax = 0;
  // Codes: a Hong Kong code may still end in the ".HK" of a chosen stock.
  bool codeMayEndInHK = false;

  // Whether the field may show `text`. The empty text always may.
  bool accepts(const std::string& text) const;
  // Whether typed or pasted characters may go in at all, before the whole
  // text is judged: a quantity takes commas only as a pasted number grouped
  // in threes ("1,000").
  bool acceptsTyped(const std::string& typed) const;
  // The text a field takes from typed characters: capitals for the letters
  // of a code, the point for a price's comma key; a quantity takes its
  // characters unchanged.
  std::string normalized(const std::string& typed) const;
};

// The longest code either market lists is well under this; the code goes on
// the wire with a one-byte length in Hong Kong.
inline constexpr std::size_t kCodeTextMax = 10;
// Quantities: nine digits, grouped with "," as the field shows them.
inline constexpr std::size_t kQuantityDigitsMax = 9;

FieldRule codeRule(bool hongKong);
FieldRule quantityRule();
// Hong Kong prices go out as thousandths: four digits before the point at
// most (9999), three after, seven characters in all.
FieldRule hongKongPriceRule();
// US prices: six digits before the point and five after.
FieldRule usPriceRule();

// The characters (code points) of UTF-8 text: one key types one.
std::size_t characterCount(const std::string& text);

// `text` with the characters [location, location + length) replaced by
// `replacement`; the range is clamped to the text.
std::string replacedText(const std::string& text, std::size_t location, std::size_t length,
                         const std::string& replacement);

}  // namespace tradeform
