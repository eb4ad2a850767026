/*
 * These tests pin the byte format of chart items, time sections and arrays of them, and check that
 * damaged input is refused instead of misread. Builder functions make records with known field
 * values, and encodeArray and decodeArray run them through a writer or reader and insist that the
 * buffer is used up exactly. Single records go through encodeChartBlob and decodeChartBlob
 * instead. The first tests fix layouts and sizes, the next ones prove round trips and type codes,
 * and the last ones cut, edit or randomly damage good bytes and decode them again.
 */
#include "engine/chart/JQChartCodingProtocol.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/chart/ChartDataCodingUtilities.h"
#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQSubscribedKLineItem.h"
#include "engine/chart/JQSubscribedMinuteItem.h"
#include "engine/chart/JQTimeSection.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Apart from type and time, the fields hold distinct byte patterns, so a swapped field or a wrong
// byte order changes the encoded bytes visibly.
std::shared_ptr<JQMinuteItem> minuteItem(uint32_t time) {
  auto m = std::make_shared<JQMinuteItem>();
  m->setItemType(JQChartDataItemTypeNoReal);
  m->setTime(time);
  m->setPrice(0x0A0B0C0D);
  m->setVolume(0x1112131415161718ull);
  m->setTurnover(0x2122232425262728ull);
  m->setValidVolume(0x3132333435363738ull);
  m->setValidTurnover(0x4142434445464748ull);
  m->setAverage(0x51525354);
  return m;
}

// The price is a plain 100, which encodes as 0x64 0 0 0; the other values use byte patterns so
// that their place in the layout can be recognised.
std::shared_ptr<JQKLineItem> klineItem(uint32_t time) {
  auto k = std::make_shared<JQKLineItem>();
  k->setItemType(JQChartDataItemTypeSuspended);
  k->setTime(time);
  k->setPrice(100);
  k->setOpenPrice(0x61626364);
  k->setHighestPrice(0x71727374);
  k->setLowestPrice(0x81828384);
  k->setVolume(0x9192939495969798ull);
  k->setTurnover(0xA1A2A3A4A5A6A7A8ull);
  return k;
}

// Section i runs from 1000i+1 to 1000i+500, so i = 2 gives 2001 to 2500. The item count is a fixed
// 331 whatever n is, because the coder stores it independently of the sections.
JQGroupedTimeSection groupOf(int n) {
  JQGroupedTimeSection g;
  g.setItemCount(331);
  for (int i = 0; i < n; ++i)
    g.aryTimeSection().push_back(std::make_shared<JQTimeSection>(1000u * i + 1, 1000u * i + 500));
  return g;
}

// The buffer gets exactly the computed size, and the final position must equal it. This ties
// sizeForChartCodingOfArray to what the writer really emits: a size too small fails the encode,
// one too large fails the position check.
template <class T>
Bytes encodeArray(const std::vector<std::shared_ptr<T>>& array) {
  Bytes bytes(sizeForChartCodingOfArray(array));
  ChartCodingWriter writer(bytes.data(), bytes.size());
  EXPECT_TRUE(encodeArrayWithChartCoder(array, writer));
  EXPECT_EQ(writer.position(), bytes.size());
  return bytes;
}

// Bytes left over after a successful decode also count as failure here, so a result means that the
// array filled the input exactly. The size is passed separately from the vector.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>> decodeArray(const Bytes& bytes, size_t size) {
  ChartCodingReader reader(bytes.data(), size);
  auto result = decodeArrayWithChartCoder<T>(reader);
  if (result && reader.remaining() != 0) return std::nullopt;
  return result;
}

TEST(ChartCoder, ItemLayoutsAreExactLittleEndian) {
  JQSnapshotItem s;
  s.setItemType(2);
  s.setTime(0x01020304);
  s.setPrice(0x0A0B0C0D);
  EXPECT_EQ(s.sizeForChartCoding(), 9u);
  // One type byte, then time and price as four bytes each, lowest byte first: 1 + 4 + 4 = 9.
  EXPECT_EQ(*encodeChartBlob(s), (Bytes{0x02, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A}));

  const Bytes m = *encodeChartBlob(*minuteItem(0x01020304));
  // The 9 snapshot bytes come first, then four 8-byte amounts and the 4-byte average: 9 + 32 + 4 =
  // 45.
  ASSERT_EQ(m.size(), 45u);
  const Bytes expectedMinute = {0x02, 0x04, 0x03, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A,  // snapshot
                                0x18, 0x17, 0x16, 0x15, 0x14, 0x13, 0x12, 0x11,        // volume
                                0x28, 0x27, 0x26, 0x25, 0x24, 0x23, 0x22, 0x21,        // turnover
                                0x38, 0x37, 0x36, 0x35, 0x34, 0x33, 0x32, 0x31,        // validVolume
                                0x48, 0x47, 0x46, 0x45, 0x44, 0x43, 0x42, 0x41,        // validTurnover
                                0x54, 0x53, 0x52, 0x51};                               // average
  EXPECT_EQ(m, expectedMinute);

  const Bytes k = *encodeChartBlob(*klineItem(7));
  // 9 snapshot bytes, three 4-byte prices and two 8-byte amounts: 9 + 12 + 16 = 37.
  ASSERT_EQ(k.size(), 37u);
  const Bytes expectedKLine = {0x01, 0x07, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00,  // snapshot
                               0x64, 0x63, 0x62, 0x61, 0x74, 0x73, 0x72, 0x71,        // open, highest
                               0x84, 0x83, 0x82, 0x81,                                // lowest
                               0x98, 0x97, 0x96, 0x95, 0x94, 0x93, 0x92, 0x91,        // volume
                               0xA8, 0xA7, 0xA6, 0xA5, 0xA4, 0xA3, 0xA2, 0xA1};       // turnover
  EXPECT_EQ(k, expectedKLine);

  EXPECT_EQ(*encodeChartBlob(JQTimeSection(0x01020304, 0xA0B0C0D0)),
            (Bytes{0x04, 0x03, 0x02, 0x01, 0xD0, 0xC0, 0xB0, 0xA0}));
}

TEST(ChartCoder, SizesOfEmptyAndFilledRecords) {
  EXPECT_EQ(JQSnapshotItem::classSizeForChartCoding(), 9u);
  EXPECT_EQ(JQMinuteItem::classSizeForChartCoding(), 45u);
  EXPECT_EQ(JQKLineItem::classSizeForChartCoding(), 37u);
  EXPECT_EQ(JQTimeSection::classSizeForChartCoding(), 8u);
  EXPECT_EQ(JQGroupedTimeSection::classSizeForChartCoding(), 9u);

  const std::vector<std::shared_ptr<JQSnapshotItem>> none;
  // An array starts with a 4-byte count and a 1-byte element code. With no element to take a code
  // from, the code is 0 as well.
  EXPECT_EQ(encodeArray(none), (Bytes{0, 0, 0, 0, 0}));
  auto empty = decodeArray<JQSnapshotItem>(Bytes{0, 0, 0, 0, 0}, 5);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  const JQGroupedTimeSection group = groupOf(3);
  // 4 bytes of item count, 5 of array header and 8 for each of the three sections make 33.
  EXPECT_EQ(group.sizeForChartCoding(), 4u + 5u + 3u * 8u);
  const Bytes g = *encodeChartBlob(group);
  ASSERT_EQ(g.size(), 33u);
  // 331 is 0x14B, hence 4B 01 00 00. The section count 3 follows, then 104, the code of
  // JQTimeSection.
  EXPECT_EQ(Bytes(g.begin(), g.begin() + 9), (Bytes{0x4B, 0x01, 0, 0, 3, 0, 0, 0, 104}));
  EXPECT_EQ(encodeChartBlob(JQGroupedTimeSection())->size(), 9u);
}

TEST(ChartCoder, RoundTrips) {
  const JQGroupedTimeSection group = groupOf(4);
  auto decoded = decodeChartBlob<JQGroupedTimeSection>(*encodeChartBlob(group));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->itemCount(), 331u);
  ASSERT_EQ(decoded->aryTimeSection().size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(decoded->aryTimeSection()[i]->beginTime(), group.aryTimeSection()[i]->beginTime());
    EXPECT_EQ(decoded->aryTimeSection()[i]->endTime(), group.aryTimeSection()[i]->endTime());
  }

  // Placeholders, minute items and K-line items each with their own code.
  std::vector<std::shared_ptr<JQSnapshotItem>> placeholders, minutes, bars;
  for (uint32_t i = 0; i < 3; ++i) {
    auto p = std::make_shared<JQSnapshotItem>();
    p->setItemType(JQChartDataItemTypeFuture);
    p->setTime(60 * i);
    placeholders.push_back(p);
    auto m = minuteItem(60 * i);
    m->dicIndicatorItems()[1] = nullptr;  // indicator values are not stored
    minutes.push_back(m);
    bars.push_back(klineItem(86400 * i));
  }
  struct Case {
    std::vector<std::shared_ptr<JQSnapshotItem>>* items;
    uint8_t code;
    size_t each;
  };
  // The same base-typed vector must yield a different code for each concrete class. Total sizes
  // are 5 + 27 = 32, 5 + 135 = 140 and 5 + 111 = 116 bytes.
  for (const Case& c : {Case{&placeholders, 105, 9}, Case{&minutes, 106, 45}, Case{&bars, 107, 37}}) {
    const Bytes bytes = encodeArray(*c.items);
    ASSERT_EQ(bytes.size(), 5 + 3 * c.each);
    EXPECT_EQ(bytes[4], c.code);
    // Decoding as the base class must still create the concrete class named by the code, which the
    // typeid comparison on the dereferenced items checks.
    auto back = decodeArray<JQSnapshotItem>(bytes, bytes.size());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const auto& got = *(*back)[i];
      const auto& want = *(*c.items)[i];
      EXPECT_EQ(typeid(got), typeid(want));
      EXPECT_EQ(*encodeChartBlob(got), *encodeChartBlob(want));
      EXPECT_TRUE(got.dicIndicatorItems().empty());
    }
  }
  // The typed decode refuses elements of an unrelated class.
  const Bytes bytes = encodeArray(bars);
  EXPECT_FALSE(decodeArray<JQTimeSection>(bytes, bytes.size()));
  // K-line and minute items share the snapshot base, yet one is not accepted as the other; a match
  // on the base alone is not enough.
  EXPECT_FALSE(decodeArray<JQMinuteItem>(bytes, bytes.size()));
  EXPECT_TRUE(decodeArray<JQKLineItem>(bytes, bytes.size()));
}

TEST(ChartCoder, ArraysOfMixedOrUncodedClassesDoNotEncode) {
  // An array carries a single code for all its elements, so they must have exactly the same class
  // and that class must have a code. A base item beside a derived one, a subscribed item on its
  // own and a null element all break this rule.
  const std::vector<std::vector<std::shared_ptr<JQSnapshotItem>>> cases = {
      {minuteItem(1), klineItem(2)},
      {std::make_shared<JQSnapshotItem>(), minuteItem(2)},
      {std::make_shared<JQSubscribedMinuteItem>()},
      {std::make_shared<JQSubscribedKLineItem>()},
      {minuteItem(1), std::make_shared<JQSubscribedMinuteItem>()},
      {minuteItem(1), nullptr},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    // The size function runs before the encoder gets to refuse, so it has to return for these
    // arrays too, including the one with a null element.
    Bytes bytes(sizeForChartCodingOfArray(cases[i]));
    ChartCodingWriter writer(bytes.data(), bytes.size());
    EXPECT_FALSE(encodeArrayWithChartCoder(cases[i], writer)) << i;
  }
  // A buffer too small fails rather than writing past its end.
  Bytes small(8);
  // A group with one section needs 4 + 5 + 8 = 17 bytes, and only 8 are offered.
  ChartCodingWriter writer(small.data(), small.size());
  EXPECT_FALSE(groupOf(1).encodeWithChartCoder(writer));
}

TEST(ChartCoder, TypeCodes) {
  EXPECT_EQ(ChartDataCodingUtilities::itemTypeForClass(typeid(JQGroupedTimeSection)), 103);
  EXPECT_EQ(ChartDataCodingUtilities::itemTypeForClass(typeid(JQTimeSection)), 104);
  EXPECT_EQ(ChartDataCodingUtilities::itemTypeForClass(typeid(JQSnapshotItem)), 105);
  EXPECT_EQ(ChartDataCodingUtilities::itemTypeForClass(typeid(JQMinuteItem)), 106);
  EXPECT_EQ(ChartDataCodingUtilities::itemTypeForClass(typeid(JQKLineItem)), 107);
  // 1 is the answer for a class without a code of its own. A subscribed item gets it just like int
  // does, and does not take over the code of the minute item.
  EXPECT_EQ(ChartDataCodingUtilities::itemTypeForClass(typeid(JQSubscribedMinuteItem)), 1);
  EXPECT_EQ(ChartDataCodingUtilities::itemTypeForClass(typeid(int)), 1);
  // In the other direction an unassigned code gives a null class, including 99 and 108 just
  // outside the range of codes tested here.
  EXPECT_EQ(ChartDataCodingUtilities::classForItemType(0), nullptr);
  EXPECT_EQ(ChartDataCodingUtilities::classForItemType(99), nullptr);
  EXPECT_EQ(ChartDataCodingUtilities::classForItemType(108), nullptr);
  ASSERT_NE(ChartDataCodingUtilities::classForItemType(106), nullptr);
  EXPECT_STREQ(ChartDataCodingUtilities::classForItemType(106)->name, "JQMinuteItem");
}

TEST(ChartCoder, EveryTruncationIsRejected) {
  const Bytes group = *encodeChartBlob(groupOf(3));
  // Starts at length 0, so empty input must fail too instead of reading as an empty group. At
  // length 9 the header is whole but the three promised sections are absent.
  for (size_t n = 0; n < group.size(); ++n) {
    Bytes cut(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(decodeChartBlob<JQGroupedTimeSection>(cut)) << n;
  }
  std::vector<std::shared_ptr<JQSnapshotItem>> items = {minuteItem(1), minuteItem(2)};
  const Bytes array = encodeArray(items);
  for (size_t n = 0; n < array.size(); ++n) {
    // Each prefix in a buffer of exactly its size, so ASan sees any overread.
    Bytes cut(array.begin(), array.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(decodeArray<JQSnapshotItem>(cut, cut.size())) << n;
  }
  // A trailing byte is damage too.
  Bytes longer = group;
  longer.push_back(0);
  EXPECT_FALSE(decodeChartBlob<JQGroupedTimeSection>(longer));
}

TEST(ChartCoder, CorruptedCountsAndCodesAreRejected) {
  // Offsets in this blob: 0 to 3 hold the item count, 4 to 7 the section count, 8 the element
  // code, and the sections start at 9.
  const Bytes good = *encodeChartBlob(groupOf(3));
  // The undamaged bytes must decode, or the rejections below would prove nothing about the edited
  // byte.
  ASSERT_TRUE(decodeChartBlob<JQGroupedTimeSection>(good));
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
  };
  // The count is little-endian, so offset 7 is its highest byte and offset 4 its lowest. Claiming
  // 4 sections needs 8 bytes more than there are, while claiming 2 leaves 8 unread.
  const std::vector<Case> cases = {
      {"huge count", 7, 0xFF},       // 0xFF000003 sections claimed
      {"count one more", 4, 4},      // runs off the end
      {"count one less", 4, 2},      // leaves bytes over
      {"unknown code", 8, 99},       //
      {"code 0 with elements", 8, 0},
      {"item code", 8, 105},         // not a time section
      {"group code inside", 8, 103}, // a group where sections belong
  };
  for (const auto& c : cases) {
    Bytes bad = good;
    bad[c.offset] = c.value;
    EXPECT_FALSE(decodeChartBlob<JQGroupedTimeSection>(bad)) << c.name;
  }
  // A count of 0 whatever the code reads as an empty array.
  Bytes empty = {0, 0, 0, 0, 0, 0, 0, 0, 77};
  // The code 77 is not looked up as an error here because there is no element to create.
  auto decoded = decodeChartBlob<JQGroupedTimeSection>(empty);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(decoded->aryTimeSection().empty());
}

TEST(ChartCoder, RandomDamageNeverReadsOutOfBounds) {
  std::vector<std::shared_ptr<JQSnapshotItem>> items = {klineItem(1), klineItem(2), klineItem(3)};
  const Bytes good = encodeArray(items);
  // The fixed seed repeats the same damage on every run, so a failing round can be reproduced.
  std::mt19937 rng(12345);
  int decodedCount = 0;
  for (int round = 0; round < 3000; ++round) {
    Bytes bad = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    // Between one and four writes, which may hit the same byte twice or store the value already
    // there, so a round can leave the content intact.
    for (int f = 0; f < flips; ++f) bad[rng() % bad.size()] = static_cast<uint8_t>(rng());
    // The new length ranges from 0 to the full 116 bytes; the + 1 is what keeps the uncut length
    // possible.
    bad.resize(rng() % (bad.size() + 1));
    auto result = decodeArray<JQSnapshotItem>(bad, bad.size());
    if (result) {
      ++decodedCount;
      // Whatever decodes accounts for exactly the bytes it was given.
      EXPECT_EQ(sizeForChartCodingOfArray(*result), bad.size());
    }
  }
  // Some damage, such as a changed price at full length, still decodes legitimately, so the test
  // only requires that at least one round was refused.
  EXPECT_LT(decodedCount, 3000);
}

}  // namespace
