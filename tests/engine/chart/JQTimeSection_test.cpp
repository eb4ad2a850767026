/*
 * Checks trading-time sections in their two outside forms: the binary list that decodeSections
 * reads from a cursor, and the keyed JSON archive of a group with its nested sections. Decoding
 * reports failure through the cursor's ok(), since an empty result may also be a valid empty list.
 * Archive decoding reports it by returning an absent group.
 */
#include "engine/chart/JQTimeSection.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/wire/util_byteios_net.h"
#include "platform/KeyedArchive.h"

namespace {

TEST(DecodeSections, ReadsBigEndianPairsInWireOrder) {
  const std::vector<uint8_t> body = {0x00, 0x02,                                            // count
                                     0x55, 0x00, 0x00, 0x01, 0x55, 0x00, 0x00, 0x02,        // first
                                     0x55, 0x00, 0x00, 0x03, 0x55, 0x00, 0x00, 0x04, 0xEE}; // second, trailing byte
  // The list takes 2 + 2 × 8 = 18 of the 19 bytes, so one byte must remain afterwards.
  util_byteios_net cursor(body.data(), static_cast<uint32_t>(body.size()));
  const auto sections = decodeSections(cursor);
  ASSERT_TRUE(cursor.ok());
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0]->beginTime(), 0x55000001u);
  EXPECT_EQ(sections[0]->endTime(), 0x55000002u);
  EXPECT_EQ(sections[1]->beginTime(), 0x55000003u);
  EXPECT_EQ(sections[1]->endTime(), 0x55000004u);
  EXPECT_EQ(cursor.remaining(), 1u);  // the cursor stands after the list

  const std::vector<uint8_t> none = {0x00, 0x00};
  util_byteios_net empty(none.data(), 2);
  // A count of zero is a success: the empty list comes with ok() still true.
  EXPECT_TRUE(decodeSections(empty).empty());
  EXPECT_TRUE(empty.ok());
}

TEST(DecodeSections, ShortListFailsTheCursor) {
  // Three pairs announced, one and a half present; and a huge count.
  for (const std::vector<uint8_t>& body :
       {std::vector<uint8_t>{0x00, 0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, std::vector<uint8_t>{0xFF, 0xFF, 1},
        std::vector<uint8_t>{0x00}}) {
    // Three pairs need 24 bytes and 12 are present, and the whole first pair must not be returned
    // either. The second body announces 65535 pairs with one byte left; in the third, the count
    // itself is cut.
    util_byteios_net cursor(body.data(), static_cast<uint32_t>(body.size()));
    EXPECT_TRUE(decodeSections(cursor).empty());
    EXPECT_FALSE(cursor.ok());
  }
}

TEST(TimeSection, KeyedArchivesOfSectionsAndGroups) {
  JQGroupedTimeSection group;
  group.setItemCount(391);
  // Both times lie above the signed 32-bit range, so they show that the archive keeps them
  // unsigned.
  group.aryTimeSection().push_back(std::make_shared<JQTimeSection>(0xF0000000u, 0xF0000010u));
  group.aryTimeSection().push_back(std::make_shared<JQTimeSection>(5, 6));
  nlohmann::json archive = nlohmann::json::object();
  group.encodeWithCoder(archive);
  EXPECT_EQ(archive["aryTimeSection"][1]["beginTime"], 5);
  // Through text and back, as the archive file would hold it.
  auto back = JQGroupedTimeSection::initWithCoder(nlohmann::json::parse(archive.dump()));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->itemCount(), 391u);
  ASSERT_EQ(back->aryTimeSection().size(), 2u);
  EXPECT_EQ(back->aryTimeSection()[0]->beginTime(), 0xF0000000u);
  EXPECT_EQ(back->aryTimeSection()[0]->endTime(), 0xF0000010u);

  // A list of the wrong type, or one holding something other than sections, rejects the whole
  // group, while a missing key below gives a group with no sections.
  EXPECT_FALSE(JQGroupedTimeSection::initWithCoder(nlohmann::json{{"aryTimeSection", 4}}));
  EXPECT_FALSE(JQGroupedTimeSection::initWithCoder(nlohmann::json{{"aryTimeSection", {1, 2}}}));
  auto bare = JQGroupedTimeSection::initWithCoder(nlohmann::json::object());
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->aryTimeSection().empty());
}

TEST(TimeSection, NewSectionAndDescription) {
  JQTimeSection s;
  EXPECT_EQ(s.beginTime(), 0u);
  EXPECT_EQ(s.endTime(), 0u);
  // Time 0 is the epoch, which a zone west of Greenwich would print as 1969.
  EXPECT_EQ(s.description().rfind("JQTimeSection  beginTime: 1970", 0), 0u) << s.description();
  EXPECT_NE(s.description().find(", endTime: 1970"), std::string::npos);
}

}  // namespace
