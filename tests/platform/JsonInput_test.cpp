/*
 * Checks the bounded JSON reader in two layers. The parse functions must refuse documents that are
 * too deep, too large, too wide or malformed and say why, and the field readers must return either
 * a value or the exact problem. The helpers at the top generate texts of a chosen depth or width,
 * so limits can be tested right at their edge, with one case that passes and one just beyond it.
 */
#include "platform/JsonInput.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <string>

namespace {

using platform::jsonin::NumericText;
using platform::jsonin::Problem;
using Json = nlohmann::json;

// nestedArrays(2) gives "[[1]]", so the text is twice the depth plus the inner part.
std::string nestedArrays(std::size_t depth, std::string_view inner = "1") {
  return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

platform::jsonin::Limits limitsOf(std::size_t depth, std::size_t bytes) {
  platform::jsonin::Limits limits;
  limits.maxDepth = depth;
  limits.maxBytes = bytes;
  return limits;
}

// An object of `members` members, each an object of `inner` members.
std::string wideObject(int members, int inner = 0) {
  // With inner 0 the members are plain numbers: wideObject(2) gives {"k0":0,"k1":0}, and
  // wideObject(1, 2) gives {"k0":{"m0":0,"m1":0}}.
  std::string text = "{";
  for (int i = 0; i < members; ++i) {
    if (i) text += ",";
    text += "\"k" + std::to_string(i) + "\":";
    if (inner == 0) {
      text += "0";
    } else {
      text += "{";
      for (int j = 0; j < inner; ++j) text += (j ? ",\"m" : "\"m") + std::to_string(j) + "\":0";
      text += "}";
    }
  }
  return text + "}";
}

// nestedObjects(2) gives {"a":{"a":0}}: the innermost number adds no level.
std::string nestedObjects(std::size_t depth) {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  text += "0";
  text += std::string(depth, '}');
  return text;
}

}  // namespace

TEST(JsonInput, DepthIsBoundedWhileParsing) {
  // The bound counts arrays and objects alike, the outermost included.
  EXPECT_TRUE(platform::jsonin::parse(nestedArrays(64)));
  EXPECT_TRUE(platform::jsonin::parse(nestedObjects(64)));
  std::string why;
  EXPECT_FALSE(platform::jsonin::parse(nestedArrays(65), &why));
  EXPECT_NE(why.find("nested deeper than 64"), std::string::npos) << why;
  EXPECT_FALSE(platform::jsonin::parse(nestedObjects(65)));
  // A bomb of 60,000 levels in 120 KB, inside an otherwise good reply, and
  // an unclosed one: refused without building anything deep.
  const std::string bomb = R"({"result":0,"stock_all":{"a":{"price_list":)" + nestedArrays(60000) + "}}}";
  EXPECT_FALSE(platform::jsonin::parseObject(bomb, &why));
  EXPECT_NE(why.find("nested deeper"), std::string::npos) << why;
  EXPECT_FALSE(platform::jsonin::parseOrderedObject(std::string(120000, '[')));
  // A lower bound of the caller's own.
  EXPECT_FALSE(platform::jsonin::parse(nestedArrays(3), nullptr, limitsOf(2, platform::jsonin::kMaxBytes)));
  EXPECT_TRUE(platform::jsonin::parse(nestedArrays(2), nullptr, limitsOf(2, platform::jsonin::kMaxBytes)));
}

TEST(JsonInput, SizeIsBounded) {
  std::string wide = "[";
  // 200000 zeros, 199999 commas and two brackets make 400001 bytes. A limit of exactly that size
  // passes and one byte less is refused, so the bound is inclusive.
  for (int i = 0; i < 200000; ++i) wide += i ? ",0" : "0";
  wide += "]";
  const auto parsed = platform::jsonin::parse(wide);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->size(), 200000u);
  std::string why;
  EXPECT_FALSE(platform::jsonin::parse(wide, &why, limitsOf(64, wide.size() - 1)));
  EXPECT_NE(why.find("larger than"), std::string::npos) << why;
  EXPECT_TRUE(platform::jsonin::parse(wide, nullptr, limitsOf(64, wide.size())));
}

TEST(JsonInput, OrderedDocumentsBoundTheirObjectsWhichTheyBuildInQuadraticTime) {
  EXPECT_TRUE(platform::jsonin::parseOrderedObject(wideObject(1000)));
  std::string why;
  EXPECT_FALSE(platform::jsonin::parseOrderedObject(wideObject(1001), &why));
  EXPECT_NE(why.find("more than 1000 members"), std::string::npos) << why;
  // Many objects within the bound, too many members in all.
  EXPECT_TRUE(platform::jsonin::parseOrderedObject(wideObject(20, 998)));
  // The total counts outer and inner members: 20 + 20 * 998 = 19980 passes, while 21 + 21 * 999 =
  // 21000 does not, although no single object exceeds 1000.
  EXPECT_FALSE(platform::jsonin::parseOrderedObject(wideObject(21, 999)));
  // A document whose order does not count takes them all.
  const auto plain = platform::jsonin::parseObject(wideObject(100000));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->size(), 100000u);
}

TEST(JsonInput, MalformedAndNonObjectDocumentsAreRefused) {
  // Beside broken syntax, the list holds text after a complete document, a byte that is not valid
  // UTF-8 and a number too large for a double.
  for (const char* text : {"", "{", "{\"a\":}", "[1,]", "{} x", "nul", "\"\xff\"", "1e400", "{\"a\":1,}"}) {
    std::string why;
    EXPECT_FALSE(platform::jsonin::parse(text, &why)) << text;
    EXPECT_FALSE(why.empty()) << text;
  }
  EXPECT_TRUE(platform::jsonin::parse(" {\"a\":1} \n"));
  for (const char* text : {"[]", "1", "\"x\"", "null"}) {
    std::string why;
    EXPECT_FALSE(platform::jsonin::parseObject(text, &why)) << text;
    EXPECT_EQ(why, "not a JSON object") << text;
    // These are valid JSON, so parse() takes them; only the object variant refuses, with a message
    // of its own.
    EXPECT_TRUE(platform::jsonin::parse(text)) << text;
  }
}

TEST(JsonInput, OrderedDocumentsKeepTheMembersInTheOrderOfTheText) {
  const auto parsed = platform::jsonin::parseOrderedObject(R"({"z":1,"a":2,"m":3})");
  ASSERT_TRUE(parsed);
  std::string keys;
  for (const auto& [key, value] : parsed->items()) keys += key;
  // nlohmann's default object type sorts its keys and would give "amz".
  EXPECT_EQ(keys, "zam");
}

TEST(JsonInput, CborIsBoundedToo) {
  std::vector<std::uint8_t> deep(100, 0x81);  // arrays nested 100 deep
  // The innermost item, which brings the input to 101 bytes. The last check below allows 100 and
  // so fails on size, not on depth.
  deep.push_back(0x01);
  EXPECT_FALSE(platform::jsonin::parseCbor(deep));
  EXPECT_TRUE(platform::jsonin::parseCbor(deep, nullptr, limitsOf(100, 1000)));
  EXPECT_FALSE(platform::jsonin::parseCbor(deep, nullptr, limitsOf(100, 100)));
}

TEST(JsonInput, IntegersSayWhyTheyCannotBeRead) {
  const auto doc = *platform::jsonin::parse(R"({
    "int": 42, "neg": -7, "text": " 1200 ", "plus": "+5", "float": 3.0, "frac": 2.5, "null": null,
    "word": "12abc", "big": 18446744073709551615, "huge": 1e308, "ms": 1700000000000, "arr": [1],
    "bigtext": "99999999999999999999", "negtext": "-3", "bool": true, "empty": ""})");
  struct Case {
    const char* key;
    int64_t min, max;
    // Left empty where the read must fail.
    std::optional<int64_t> value;
    Problem problem;
  };
  constexpr int64_t kLow = std::numeric_limits<int64_t>::min(), kHigh = std::numeric_limits<int64_t>::max();
  const Case cases[] = {
      {"int", 0, 100, 42, Problem::kNone},       {"int", 0, 41, {}, Problem::kOutOfRange},
      {"neg", kLow, kHigh, -7, Problem::kNone},  {"neg", 0, kHigh, {}, Problem::kOutOfRange},
      {"text", 0, kHigh, 1200, Problem::kNone},  {"plus", 0, kHigh, 5, Problem::kNone},
      {"float", 0, kHigh, 3, Problem::kNone},    {"frac", 0, kHigh, {}, Problem::kWrongType},
      {"null", 0, kHigh, {}, Problem::kNull},    {"absent", 0, kHigh, {}, Problem::kMissing},
      {"word", 0, kHigh, {}, Problem::kWrongType}, {"big", kLow, kHigh, {}, Problem::kOutOfRange},
      {"huge", kLow, kHigh, {}, Problem::kOutOfRange}, {"ms", 0, 4102444800, {}, Problem::kOutOfRange},
      {"arr", kLow, kHigh, {}, Problem::kWrongType}, {"bigtext", kLow, kHigh, {}, Problem::kOutOfRange},
      {"negtext", kLow, kHigh, -3, Problem::kNone}, {"bool", kLow, kHigh, {}, Problem::kWrongType},
      {"empty", kLow, kHigh, {}, Problem::kWrongType},
  };
  // The rows separate wrong type from out of range. 3.0 is whole and reads as 3, but 2.5 is a
  // wrong type. 18446744073709551615 and the text of twenty nines are proper integers that int64_t
  // cannot hold, so they are out of range. " 1200 " shows that spaces around a numeric text are
  // accepted.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " in " + std::to_string(c.min) + ".." + std::to_string(c.max));
    const auto field = platform::jsonin::integer(doc, c.key, c.min, c.max);
    EXPECT_EQ(field.problem(), c.problem);
    EXPECT_EQ(field.ok(), c.value.has_value());
    // EXPECT does not stop the test, so the field is read only if it holds a value; a mismatch has
    // already been reported above.
    if (c.value && field) {
      EXPECT_EQ(*field, *c.value);
    }
  }
  // The same text that read as 1200 above is a wrong type once numeric texts are refused.
  EXPECT_EQ(platform::jsonin::integer(doc, "text", 0, 9999, NumericText::kRefused).problem(), Problem::kWrongType);
}

TEST(JsonInput, UnsignedIntegersCoverTheWholeRange) {
  const auto doc = *platform::jsonin::parse(
      R"({"max": 18446744073709551615, "maxtext": "18446744073709551615", "neg": -1, "negtext": "-1",
          "over": "18446744073709551616", "one": 1})");
  constexpr uint64_t kAll = std::numeric_limits<uint64_t>::max();
  EXPECT_EQ(*platform::jsonin::unsignedInteger(doc, "max", 0, kAll), kAll);
  EXPECT_EQ(*platform::jsonin::unsignedInteger(doc, "maxtext", 0, kAll), kAll);
  EXPECT_EQ(platform::jsonin::unsignedInteger(doc, "max", 0, 1000000).problem(), Problem::kOutOfRange);
  // A plain conversion would wrap -1 to the largest uint64_t, which lies inside the range given
  // here, so the sign has to be checked first.
  EXPECT_EQ(platform::jsonin::unsignedInteger(doc, "neg", 0, kAll).problem(), Problem::kOutOfRange);
  EXPECT_EQ(platform::jsonin::unsignedInteger(doc, "negtext", 0, kAll).problem(), Problem::kOutOfRange);
  // "over" is one more than kAll and must not wrap round to 0.
  EXPECT_EQ(platform::jsonin::unsignedInteger(doc, "over", 0, kAll).problem(), Problem::kOutOfRange);
  EXPECT_EQ(platform::jsonin::unsignedInteger(doc, "one", 2, kAll).problem(), Problem::kOutOfRange);
}

TEST(JsonInput, TextsAreCutToWholeCharacters) {
  const auto doc = *platform::jsonin::parse(
      R"({"cjk": "港股交易账户", "n": 12, "f": 1.5, "whole": 3.0, "null": null, "obj": {}, "long": ")" +
      std::string(400000, 'x') + "\"}");
  // The limit counts characters, not bytes: these four take 12 bytes in UTF-8.
  EXPECT_EQ(*platform::jsonin::text(doc, "cjk", 4), "港股交易");
  EXPECT_EQ(*platform::jsonin::text(doc, "cjk", 100), "港股交易账户");
  EXPECT_EQ(*platform::jsonin::text(doc, "n", 10), "12");
  // A whole number stored as a float is written without its fraction.
  EXPECT_EQ(*platform::jsonin::text(doc, "whole", 10), "3");
  EXPECT_EQ(*platform::jsonin::text(doc, "f", 10), "1.5");
  // The last argument turns off the reading of numbers as text.
  EXPECT_EQ(platform::jsonin::text(doc, "n", 10, false).problem(), Problem::kWrongType);
  EXPECT_EQ(platform::jsonin::text(doc, "null", 10).problem(), Problem::kNull);
  EXPECT_EQ(platform::jsonin::text(doc, "obj", 10).problem(), Problem::kWrongType);
  EXPECT_EQ(platform::jsonin::text(doc, "none", 10).problem(), Problem::kMissing);
  EXPECT_EQ(platform::jsonin::text(doc, "long", 500)->size(), 500u);
  // Mixed widths: one, two, three and four bytes a character.
  EXPECT_EQ(platform::jsonin::cutText("aé港😀b", 4), "aé港😀");
  // Three characters here are 1 + 2 + 3 = 6 bytes; a cut by bytes could split one in the middle.
  EXPECT_EQ(platform::jsonin::cutText("aé港😀b", 3), "aé港");
  EXPECT_EQ(platform::jsonin::cutText("aé港😀b", 0), "");
  EXPECT_EQ(platform::jsonin::cutText("", 3), "");
}

TEST(JsonInput, ServerTimesMustFallInASaneWindow) {
  const int64_t now = 1796000000;
  EXPECT_TRUE(platform::jsonin::isSaneServerTime(now, now));
  EXPECT_TRUE(platform::jsonin::isSaneServerTime(946684800, now));
  // Both ends of the window are inclusive: the server may be ahead by exactly 86400 s, and one
  // second more is refused.
  EXPECT_TRUE(platform::jsonin::isSaneServerTime(now + 86400, now));
  EXPECT_FALSE(platform::jsonin::isSaneServerTime(now + 86401, now));
  EXPECT_FALSE(platform::jsonin::isSaneServerTime(946684799, now));
  EXPECT_FALSE(platform::jsonin::isSaneServerTime(int64_t(now) * 1000, now));  // milliseconds
  EXPECT_FALSE(platform::jsonin::isSaneServerTime(0, now));
  EXPECT_FALSE(platform::jsonin::isSaneServerTime(-1, now));
}
