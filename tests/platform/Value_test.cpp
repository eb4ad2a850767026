/*
 * Checks what Value and Dictionary promise their callers: which reads succeed for each stored
 * kind, when an integer converts, and what counts as equal. A read that doesn't fit comes back
 * empty, as an empty optional or a null pointer, and the cases test for that as often as for a
 * hit. The Value cases come first. The Dictionary cases then go through the keyed getters, which
 * are expected to refuse a wrong type just as the direct readers do. The cases share no state and
 * can run in any order.
 */
#include "platform/Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using platform::Bytes;
using platform::Dictionary;
using platform::List;
using platform::Value;

// Two separate branches under platform::Object: HongKongAccount derives from ValueAccount, while
// Order is related to neither. This gives the object case a cast to a base that must succeed and a
// cast across branches that must fail.
struct ValueAccount : platform::Object {
  int id = 0;
};
struct HongKongAccount : ValueAccount {};
struct Order : platform::Object {};

// Every row is put to every reader, so a kind that starts answering to a second type fails here.
// The integer row alone has two flags set: -7 also reads as a double, while 2.5 does not read as
// an integer.
TEST(Value, EachKindReadsOnlyAsItsOwnType) {
  struct Case {
    const char* name;
    Value value;
    Value::Type type;
    bool isInteger, isDouble, isBool, isString, isBytes, isList, isDict, isObject;
  };
  const Case cases[] = {
      {"null", Value(), Value::Type::Null, false, false, false, false, false, false, false, false},
      {"int", Value(-7), Value::Type::Integer, true, true, false, false, false, false, false, false},
      {"double", Value(2.5), Value::Type::Double, false, true, false, false, false, false, false, false},
      {"bool", Value(true), Value::Type::Bool, false, false, true, false, false, false, false, false},
      {"literal", Value("abc"), Value::Type::String, false, false, false, true, false, false, false, false},
      {"bytes", Value(Bytes{1, 2}), Value::Type::Bytes, false, false, false, false, true, false, false, false},
      {"list", Value(List{1, "x"}), Value::Type::List, false, false, false, false, false, true, false, false},
      {"dict", Value(Dictionary{{"a", 1}}), Value::Type::Dictionary, false, false, false, false, false, false, true,
       false},
      {"object", Value(std::make_shared<Order>()), Value::Type::Object, false, false, false, false, false, false,
       false, true},
  };
  for (const auto& c : cases) {
    // All rows share the same checks, so the trace is what names the failing row.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.type(), c.type);
    EXPECT_EQ(c.value.isNull(), c.type == Value::Type::Null);
    EXPECT_EQ(c.value.asInt64().has_value(), c.isInteger);
    EXPECT_EQ(c.value.asDouble().has_value(), c.isDouble);
    EXPECT_EQ(c.value.asBool().has_value(), c.isBool);
    EXPECT_EQ(c.value.asString() != nullptr, c.isString);
    EXPECT_EQ(c.value.asBytes() != nullptr, c.isBytes);
    EXPECT_EQ(c.value.asList() != nullptr, c.isList);
    EXPECT_EQ(c.value.asDictionary() != nullptr, c.isDict);
    EXPECT_EQ(c.value.asObject() != nullptr, c.isObject);
  }
}

TEST(Value, IntegersReadExactlyOrNotAtAll) {
  // This is 2^64 - 1, which is above the int64 maximum. The signed read must come back empty
  // instead of wrapping to -1.
  const std::uint64_t allOnes = std::numeric_limits<std::uint64_t>::max();
  Value big(allOnes);
  EXPECT_EQ(big.asUInt64(), allOnes);
  EXPECT_FALSE(big.asInt64().has_value());

  Value negative(-1);
  EXPECT_EQ(negative.asInt64(), -1);
  EXPECT_FALSE(negative.asUInt64().has_value());
  // A plain cast would turn -1 into 65535, so the range has to be checked before narrowing.
  EXPECT_FALSE(negative.asInteger<std::uint16_t>().has_value());

  Value count(std::uint16_t{65535});
  EXPECT_EQ(count.asInteger<std::uint16_t>(), 65535);
  // The int16 maximum is 32767. The same 16 bits read as signed would give -1, so this read must
  // be empty too.
  EXPECT_FALSE(count.asInteger<std::int16_t>().has_value());
  EXPECT_EQ(count.asInt64(), 65535);

  // Equal numbers compare equal whatever type they were made from.
  EXPECT_EQ(Value(5u), Value(std::int64_t{5}));
  // Both have the same 64-bit pattern, so equality must take the sign into account and not just
  // compare the raw bits.
  EXPECT_NE(Value(allOnes), Value(-1));
  // The kind is part of equality: 1, true and 1.0 are three different values, even though an
  // integer can be read with asDouble().
  EXPECT_NE(Value(1), Value(true));
  EXPECT_NE(Value(1), Value(1.0));
}

// An enumeration is stored as its number, not converted to bool, whatever
// its value (one outside its list included).
TEST(Value, EnumerationsAreTheirNumbers) {
  // The fixed underlying type is what makes 200 a valid value below. Without it, an enumeration of
  // 0 and 2 would cover only 0 to 3 and the cast would be undefined behaviour.
  enum Plain : std::uint8_t { kZero = 0, kTwo = 2 };
  enum class Scoped : std::int32_t { kMinus = -3 };
  struct Case {
    const char* what;
    Value value;
    std::int64_t expected;
  };
  const Case cases[] = {
      {"unscoped", Value(kTwo), 2},
      {"zero", Value(kZero), 0},
      {"outside the list", Value(static_cast<Plain>(200)), 200},
      {"scoped, negative", Value(Scoped::kMinus), -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.value.type(), Value::Type::Integer);
    EXPECT_EQ(c.value.asInt64(), c.expected);
  }
  // The enumerator is converted implicitly inside the initializer list here. Had it been stored as
  // a bool, getInt64 would find nothing.
  Dictionary d{{"state", kTwo}};
  EXPECT_EQ(d.getInt64("state"), 2);
}

TEST(Value, TextAndBytesKeepTheirContent) {
  EXPECT_EQ(*Value("漢字").asString(), "漢字");
  EXPECT_EQ(*Value(std::string_view("ab")).asString(), "ab");
  // The explicit length 3 keeps the NUL in the middle; built from the bare literal, the
  // std::string would end after "a".
  EXPECT_EQ(*Value(std::string("a\0b", 3)).asString(), std::string("a\0b", 3));
  EXPECT_EQ(*Value(Bytes{0, 255}).asBytes(), (Bytes{0, 255}));
  // A null character pointer gives an empty string, not a Null value: asString() must return a
  // pointer that can be dereferenced.
  EXPECT_EQ(*Value(static_cast<const char*>(nullptr)).asString(), "");
}

TEST(Value, ObjectsComeBackUnderAnyOfTheirBasesAndNotAsOtherTypes) {
  auto account = std::make_shared<HongKongAccount>();
  account->id = 42;
  Value v(account);
  // A fatal check, because the next line dereferences the result.
  ASSERT_NE(v.asObject<ValueAccount>(), nullptr);
  EXPECT_EQ(v.asObject<ValueAccount>()->id, 42);
  EXPECT_EQ(v.asObject<HongKongAccount>(), account);
  EXPECT_EQ(v.asObject<Order>(), nullptr);
  // An empty shared_ptr is stored as Null, so a value of type Object has an object behind it.
  EXPECT_EQ(Value(std::shared_ptr<Order>()).type(), Value::Type::Null);

  // Identity, not content.
  EXPECT_EQ(v, Value(account));
  EXPECT_NE(v, Value(std::make_shared<HongKongAccount>()));
}

TEST(Dictionary, TypedGettersAndNesting) {
  Dictionary inner{{"title", "notice"}, {"displayDuration", std::uint32_t{30}}};
  Dictionary info;
  info.set("inner", inner);
  info.set("list", List{1, 2.5, "three"});
  info.set("flag", false);
  info.set("order", std::make_shared<Order>());

  // Fatal for the same reason as above: the lines after it dereference the nested dictionary.
  ASSERT_NE(info.getDictionary("inner"), nullptr);
  EXPECT_EQ(*info.getDictionary("inner")->getString("title"), "notice");
  EXPECT_EQ(info.getDictionary("inner")->getInteger<std::uint32_t>("displayDuration"), 30u);
  ASSERT_NE(info.getList("list"), nullptr);
  EXPECT_EQ(info.getList("list")->size(), 3u);
  EXPECT_EQ((*info.getList("list"))[1].asDouble(), 2.5);
  // The comparison is with an optional, so it passes only if the flag is present and false; an
  // absent flag would not equal false.
  EXPECT_EQ(info.getBool("flag"), false);
  EXPECT_NE(info.getObject<Order>("order"), nullptr);

  // Missing keys and wrong types read as absent, never throw.
  EXPECT_FALSE(info.getInt64("missing").has_value());
  EXPECT_FALSE(info.getInt64("flag").has_value());
  EXPECT_EQ(info.getString("list"), nullptr);
  EXPECT_EQ(info.getDictionary("list"), nullptr);
  EXPECT_EQ(info.getObject<ValueAccount>("order"), nullptr);
  EXPECT_EQ(info.getBytes("inner"), nullptr);

  // A wrapped dictionary is a copy: changing the original leaves it alone.
  inner.set("title", "changed");
  EXPECT_EQ(*info.getDictionary("inner")->getString("title"), "notice");

  // remove() reports whether the key was there. Four entries were set and one is taken out, so
  // three remain after the second, failed removal.
  EXPECT_TRUE(info.remove("flag"));
  EXPECT_FALSE(info.remove("flag"));
  EXPECT_EQ(info.size(), 3u);
}

TEST(Dictionary, NumberKeyedEntriesUseDecimalText) {
  // A tips-count style map: kind -> count.
  Dictionary counts;
  // Three sets on two different keys leave two entries, and "3" holds 9, the later value, instead
  // of 7.
  counts.set(Dictionary::keyForNumber(std::uint16_t{3}), std::uint16_t{7});
  counts.set(Dictionary::keyForNumber(std::uint16_t{65535}), std::uint16_t{1});
  counts.set(Dictionary::keyForNumber(std::uint16_t{3}), std::uint16_t{9});  // a later pair wins
  EXPECT_EQ(counts.size(), 2u);
  EXPECT_EQ(counts.getInteger<std::uint16_t>("3"), 9);
  EXPECT_EQ(counts.getInteger<std::uint16_t>("65535"), 1);
  EXPECT_EQ(Dictionary::keyForNumber(std::int64_t{-12}), "-12");
}

TEST(Dictionary, EqualityIsDeep) {
  // a and b are built separately, so they are equal only if the comparison descends from
  // dictionary to list to inner dictionary. c differs in the innermost string alone.
  Dictionary a{{"l", List{1, Dictionary{{"x", "y"}}}}};
  Dictionary b{{"l", List{1, Dictionary{{"x", "y"}}}}};
  Dictionary c{{"l", List{1, Dictionary{{"x", "z"}}}}};
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(Value(a), Value(b));
  EXPECT_NE(Value(a), Value(c));
}

}  // namespace
