// The issuer file's XML rules and the broker map.

#include "engine/core/IssuerConfigFile.h"

#include "engine/core/JQIssuer.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <string>

namespace {

// The length travels with the pointer, so the empty string in the refusal case arrives as a
// zero-byte document.
std::optional<JQServerTables::Issuers> parse(const std::string& xml) {
  return IssuerConfigFile::parseDocument(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
}

}  // namespace

TEST(IssuerConfigFile, ReadsTheNamedAttributesAndDecodesAmpersandOnlyInEnglishNames) {
  // The ampersands are escaped twice: XML parsing turns "A &amp;amp; B" into "A &amp; B", and a
  // second decoding, applied to the English names alone, gives "A & B". The Chinese name keeps its
  // "&amp;".
  const auto issuers = parse(
      "<list><i id=' 12abc' en_name='A &amp;amp; B' sc_name='甲&amp;amp;乙' tc_name='甲乙' en_abbr='A&amp;amp;B' "
      "sc_abbr='甲' tc_abbr='乙' other='x'><b code='9061'/><b code='-4'/></i></list>");
  ASSERT_TRUE(issuers);
  ASSERT_EQ(issuers->size(), 1u);
  const auto& i = *(*issuers)[0];
  EXPECT_EQ(i.ID(), 12);
  EXPECT_EQ(i.enFullName(), "A & B");
  EXPECT_EQ(i.enShortName(), "A&B");
  EXPECT_EQ(i.scFullName(), "甲&amp;乙");
  EXPECT_EQ(i.tcFullName(), "甲乙");
  EXPECT_EQ(i.brokers(), (std::vector<int>{9061, -4}));
}

TEST(IssuerConfigFile, OnlyAFirstAttributeNamedCodeAddsABroker) {
  const auto issuers = parse(
      "<r><i id='1'><b name='x' code='1'/><b/><b code='7' name='y'/><b code='abc'/></i><i id='2'/></r>");
  ASSERT_TRUE(issuers);
  ASSERT_EQ(issuers->size(), 2u);
  // The first b is skipped because name comes before code, and the second has no attributes. The
  // third adds 7; "abc" has no leading number, so it adds 0 rather than nothing.
  EXPECT_EQ((*issuers)[0]->brokers(), (std::vector<int>{7, 0}));
  EXPECT_TRUE((*issuers)[1]->brokers().empty());
}

TEST(IssuerConfigFile, RefusesWhatIsNotADocumentWithARootElement) {
  for (const std::string bad : {"", "not xml", "<a><b></a>", "<?xml version='1.0'?>", "<!-- only -->"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse(bad));
  }
  // A root without children is a valid document: the result holds an empty list, unlike the
  // refused texts, which give no list at all.
  const auto empty = parse("<root/>");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(IssuerConfigFile, ABrokerListedTwiceMapsToTheLaterIssuer) {
  const auto issuers = parse("<r><i id='1'><b code='5'/><b code='6'/></i><i id='2'><b code='6'/></i></r>");
  ASSERT_TRUE(issuers);
  // Broker 6 appears under both issuers and the later entry replaces the earlier, so three
  // listings make two keys.
  const auto map = IssuerConfigFile::brokerMap(*issuers);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(5)->ID(), 1);
  EXPECT_EQ(map.at(6)->ID(), 2);
}

TEST(IssuerConfigFile, IntValueFollowsTheLeadingNumber) {
  EXPECT_EQ(IssuerConfigFile::intValue("  42x"), 42);
  EXPECT_EQ(IssuerConfigFile::intValue("-7"), -7);
  EXPECT_EQ(IssuerConfigFile::intValue("+3"), 3);
  EXPECT_EQ(IssuerConfigFile::intValue("x1"), 0);
  // 99999999999 does not fit a 32-bit int and is held at the maximum instead of wrapping.
  EXPECT_EQ(IssuerConfigFile::intValue("99999999999"), INT_MAX);
  EXPECT_EQ(IssuerConfigFile::intValue(nullptr), 0);
}

TEST(IssuerConfigFile, StoredFileRoundTripsAndADamagedFileReadsAsAbsent) {
  const auto issuers = parse("<r><i id='3' en_name='E' sc_name='S'><b code='11'/></i></r>");
  ASSERT_TRUE(issuers);
  ASSERT_TRUE(IssuerConfigFile::writeStoredFile(7, *issuers, *platform::Disk::system()));
  const auto back = IssuerConfigFile::readStoredFile(7);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->size(), 1u);
  EXPECT_EQ((*back)[0]->ID(), 3);
  EXPECT_EQ((*back)[0]->scFullName(), "S");
  EXPECT_EQ((*back)[0]->brokers(), (std::vector<int>{11}));
  EXPECT_EQ(IssuerConfigFile::storedFilePath(7).filename(), "configFile_7.dat");
  EXPECT_EQ(IssuerConfigFile::stampKey(7), "JQQConfigFileStamp_7");

  // Truncating replaces the stored content, so the next read meets a file that exists but cannot
  // be decoded.
  std::ofstream(IssuerConfigFile::storedFilePath(7), std::ios::trunc) << "garbage";
  EXPECT_FALSE(IssuerConfigFile::readStoredFile(7));
}
