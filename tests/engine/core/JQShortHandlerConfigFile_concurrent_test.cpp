// The issuer file over loopback: chunks, compression, the stamp, the seed,
// and files that must never replace the stored one.

#include "tests/engine/core/ShortDataFixture.h"
#include "tests/support/TestHome.h"

#include "devbroker/IssuerConfigDocument.h"

using namespace shortdatatest;

namespace {

// How the test service sends the issuer file: the number of chunks, and whether the content is
// compressed.
struct Layout {
  size_t chunks;
  bool compressed;
};

// Keeps only the file requests, in the order the service received them, so that other traffic does
// not disturb the counts.
std::vector<ShortDataRequest> configRequests(const std::vector<ShortDataRequest>& all) {
  std::vector<ShortDataRequest> out;
  for (const auto& r : all)
    if (r.command == 6901) out.push_back(r);
  return out;
}

// file ID (u16), stamp (str8), begin, total of a 6901 request.
struct ConfigAsk {
  std::string stamp;
  uint32_t begin = 0, total = 0;
};
ConfigAsk ask(const ShortDataRequest& r) {
  ConfigAsk a;
  // The byte after the u16 file ID holds the stamp's length n. The stamp starts at offset 3, begin
  // at 3 + n and total at 7 + n: offsets 3 and 7 for an empty stamp, 35 and 39 for one of 32
  // characters.
  const size_t n = r.body.size() > 2 ? r.body[2] : 0;
  a.stamp.assign(r.body.begin() + 3, r.body.begin() + 3 + static_cast<long>(n));
  a.begin = bodyU32(r, 3 + n);
  a.total = bodyU32(r, 7 + n);
  return a;
}

}  // namespace

class ConfigFileLayout : public ShortDataTest, public ::testing::WithParamInterface<Layout> {};

// Runs a first download in each layout and follows the result to the stored stamp, the stored file
// and the published issuers, then runs again to see that a current stamp avoids a second download.
TEST_P(ConfigFileLayout, DownloadsParsesStoresAndPublishes) {
  service_->setConfigFileLayout(GetParam().chunks, GetParam().compressed);
  ASSERT_TRUE(run());
  // Publishing goes through the main queue, so it has to be drained before the shared data is
  // read.
  main_->runUntilIdle();

  const auto asks = configRequests(service_->requests());
  ASSERT_EQ(asks.size(), GetParam().chunks);
  // Later requests ask for the bytes after those received, with the total
  // the first chunk gave.
  EXPECT_EQ(ask(asks[0]).begin, 0u);
  // The total is not known before the first chunk, so the first request sends the highest u32 in
  // its place.
  EXPECT_EQ(ask(asks[0]).total, 0xFFFFFFFFu);
  for (size_t i = 0; i < asks.size(); ++i) EXPECT_EQ(ask(asks[i]).stamp, "") << "the stamp held before the download";
  if (asks.size() > 1) {
    const uint32_t total = ask(asks[1]).total;
    // Rounded up, so the last chunk may be shorter: a total of 1,000 in three chunks gives 334,
    // and the requests begin at 0, 334 and 668.
    const uint32_t chunk = static_cast<uint32_t>((total + asks.size() - 1) / asks.size());
    for (size_t i = 1; i < asks.size(); ++i) {
      EXPECT_EQ(ask(asks[i]).total, total);
      EXPECT_EQ(ask(asks[i]).begin, chunk * i);
    }
  }

  auto& defaults = platform::UserDefaults::standardUserDefaults();
  EXPECT_EQ(defaults.stringForKey(IssuerConfigFile::stampKey(1)), service_->configFileStamp());
  const auto stored = IssuerConfigFile::readStoredFile(1);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 2u);
  EXPECT_EQ((*stored)[0]->enFullName(), "Alpha & Co Products");
  EXPECT_EQ((*stored)[0]->enShortName(), "AL&C");
  EXPECT_EQ((*stored)[0]->tcFullName(), "阿爾法產品");
  EXPECT_EQ((*stored)[1]->brokers(), (std::vector<int>{9003}));

  const auto published = JQAppData::shareInstance()->issuers();
  ASSERT_TRUE(published);
  ASSERT_EQ(published->size(), 2u);
  const auto map = JQAppData::shareInstance()->idIssuers();
  ASSERT_TRUE(map);
  // The map is keyed by broker number, so two issuers fill three entries; 9002 leads to issuer 1.
  EXPECT_EQ(map->size(), 3u);
  EXPECT_EQ(map->at(9002)->ID(), 1);

  // With the stamp current, one request and nothing written.
  const auto writtenAt = std::filesystem::last_write_time(IssuerConfigFile::storedFilePath(1));
  clearRequests();
  ASSERT_TRUE(run());
  const auto again = configRequests(service_->requests());
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(ask(again[0]).stamp, service_->configFileStamp());
  EXPECT_EQ(std::filesystem::last_write_time(IssuerConfigFile::storedFilePath(1)), writtenAt);
}

INSTANTIATE_TEST_SUITE_P(Chunks, ConfigFileLayout,
                         ::testing::Values(Layout{1, false}, Layout{1, true}, Layout{3, false}, Layout{3, true}),
                         [](const auto& info) {
                           // Forms names such as "3Zlib"; GoogleTest needs each one to be unique
                           // and made of letters, digits or underscores.
                           return std::to_string(info.param.chunks) + (info.param.compressed ? "Zlib" : "Plain");
                         });

TEST_F(ShortDataTest, AChunkOutOfPlaceRestartsTheDownloadFromZero) {
  service_->setConfigFileLayout(3, true);
  // Faults apply to successive replies: the first chunk is good and the second has a wrong begin.
  // Two requests are spent before the restart and three more fetch the whole file, which makes
  // five.
  service_->scriptFaults(6901, {ShortDataFault::kNone, ShortDataFault::kWrongBegin});
  ASSERT_TRUE(run());
  const auto asks = configRequests(service_->requests());
  ASSERT_EQ(asks.size(), 5u);
  EXPECT_EQ(ask(asks[2]).begin, 0u);
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(IssuerConfigFile::stampKey(1)),
            service_->configFileStamp());
}

// The server calls the file current by its stamp, but the stored file no
// longer reads: the client asks again without the stamp and stores the file
// the server then sends whole.
TEST_F(ShortDataTest, AStoredFileThatNoLongerReadsIsDownloadedWhole) {
  ASSERT_TRUE(run());
  const auto file = IssuerConfigFile::storedFilePath(1);
  // Half the file remains while its stamp stays in the defaults, so the first request still claims
  // to hold the current file.
  std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
  clearRequests();
  ASSERT_TRUE(run());
  main_->runUntilIdle();
  const auto asks = configRequests(service_->requests());
  ASSERT_EQ(asks.size(), 2u);
  EXPECT_EQ(ask(asks[0]).stamp, service_->configFileStamp());
  EXPECT_EQ(ask(asks[1]).stamp, "");
  ASSERT_TRUE(IssuerConfigFile::readStoredFile(1));
  EXPECT_EQ(platform::UserDefaults::standardUserDefaults().stringForKey(IssuerConfigFile::stampKey(1)),
            service_->configFileStamp());
  EXPECT_EQ(JQAppData::shareInstance()->issuers()->size(), IssuerConfigFile::readStoredFile(1)->size());
}

// One way for a download to fail: the test's name, whether the file is sent compressed, and the
// faults for the successive replies.
struct BadFile {
  const char* name;
  bool compressed;
  std::vector<ShortDataFault> faults;
};

class IssuerFileRefused : public ShortDataTest, public ::testing::WithParamInterface<BadFile> {};

// A good first run stores two issuers. The service then offers a file with only one, spoiled by
// the scripted faults, so a count of 2 afterwards shows that neither the stored file nor the
// published list took it over.
TEST_P(IssuerFileRefused, KeepsTheStoredFileAndStampAndEndsTheTask) {
  ASSERT_TRUE(run());
  main_->runUntilIdle();
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  const auto stamp = defaults.stringForKey(IssuerConfigFile::stampKey(1));
  const auto writtenAt = std::filesystem::last_write_time(IssuerConfigFile::storedFilePath(1));
  service_->setIssuers({{5, "Gamma", "伽马", "伽馬", "GM", "伽马", "伽馬", {9100}}});
  service_->setConfigFileLayout(1, GetParam().compressed);
  service_->scriptFaults(6901, GetParam().faults);

  // A refused file still counts as a finished run.
  ASSERT_TRUE(run()) << "the task ends without waiting for the check timer";
  main_->runUntilIdle();
  EXPECT_EQ(defaults.stringForKey(IssuerConfigFile::stampKey(1)), stamp);
  // An unchanged write time also rules out a rewrite with the same content.
  EXPECT_EQ(std::filesystem::last_write_time(IssuerConfigFile::storedFilePath(1)), writtenAt);
  const auto stored = IssuerConfigFile::readStoredFile(1);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->size(), 2u);
  EXPECT_EQ(JQAppData::shareInstance()->issuers()->size(), 2u);
}

// A body that does not inflate and one that inflates but does not parse fail at different steps,
// so both are covered. The zero length is scripted for four replies, so that requests sent again
// meet it too.
INSTANTIATE_TEST_SUITE_P(
    Files, IssuerFileRefused,
    ::testing::Values(BadFile{"NotInflatable", true, {ShortDataFault::kBadZlib}},
                      BadFile{"NotADocument", false, {ShortDataFault::kBadDocument}},
                      BadFile{"NotADocumentCompressed", true, {ShortDataFault::kBadDocument}},
                      BadFile{"ChunksOfLengthZero", false,
                              {ShortDataFault::kZeroLength, ShortDataFault::kZeroLength, ShortDataFault::kZeroLength,
                               ShortDataFault::kZeroLength}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShortDataTest, TheSeedMatchesTheBrokersFileOfTheSameUniverse) {
  auto universe = ShortDataUniverse::loadFile(testsupport::sourceFile("resources/universe.json"));
  ASSERT_TRUE(universe);
  // Read before the universe is moved into the service, since it cannot be relied on afterwards.
  const size_t issuerCount = universe->issuers.size();
  ASSERT_GT(issuerCount, 0u);
  serve(std::move(*universe));

  // A client without issuers installs the seed before the download check.
  JQAppData::shareInstance()->setIssuers({}, {});
  main_->runUntilIdle();
  ASSERT_TRUE(run());
  // Waits for the issuers to appear, since they may be published after the run has returned.
  main_->runUntil([] { return JQAppData::shareInstance()->issuers()->size() > 0; }, kWait);

  const auto stamp = platform::UserDefaults::standardUserDefaults().stringForKey(IssuerConfigFile::stampKey(1));
  ASSERT_TRUE(stamp);
  EXPECT_EQ(stamp->size(), 32u);
  EXPECT_EQ(*stamp, service_->configFileStamp());
  const auto asks = configRequests(service_->requests());
  // One request carrying the current stamp means that no file was downloaded, so the published
  // issuers come from the seed. Their count must match the universe that the service was given.
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(ask(asks[0]).stamp, *stamp) << "the seed's stamp is current";
  EXPECT_EQ(JQAppData::shareInstance()->issuers()->size(), issuerCount);
}
