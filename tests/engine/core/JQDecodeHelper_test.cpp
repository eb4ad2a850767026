/*
 * Reads length-prefixed strings from a byte cursor and checks that two kinds of bad input stay
 * apart: text that isn't valid UTF-8 gives no value but leaves the cursor good, while a missing or
 * too large count gives an empty string and a failed cursor.
 */
#include "engine/core/JQDecodeHelper.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/engine/wire/WireTestHex.h"

using wiretest::fromHex;

TEST(JQDecodeHelperTest, DecodesStr8Strings) {
  struct Case {
    const char* hex;
    std::optional<std::string> expected;
    bool ok;
  };
  const Case cases[] = {
      {"06e6b8afe882a1", std::string("港股"), true},
      {"00", std::string(), true},
      {"03414243", std::string("ABC"), true},
      {"02c328", std::nullopt, true},          // broken two-byte sequence
      {"02c0af", std::nullopt, true},          // overlong '/'
      {"03eda080", std::nullopt, true},        // a surrogate
      {"04f4908080", std::nullopt, true},      // above U+10FFFF
      {"0441", std::string(), false},          // count beyond the body
      {"", std::string(), false},              // no count at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const std::vector<uint8_t> bytes = fromHex(c.hex);
    util_byteios_net r(bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(JQDecodeHelper::decodeString(r), c.expected);
    EXPECT_EQ(r.ok(), c.ok);
  }
}

TEST(JQDecodeHelperTest, FailedCursorCountsLengthAsZero) {
  const std::vector<uint8_t> bytes = fromHex("03414243");
  util_byteios_net r(bytes.data(), static_cast<uint32_t>(bytes.size()));
  uint64_t tooBig = 0;
  // Eight bytes are asked for and four are there, so the read fails without moving the cursor; the
  // count byte 03 must then not be taken.
  r.read_be(tooBig);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(JQDecodeHelper::decodeString(r), std::string());
  EXPECT_EQ(r.read_position(), 0u);
}
