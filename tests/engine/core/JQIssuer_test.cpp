/*
 * Checks the names and broker numbers of warrant issuers under a Traditional Chinese setup. A name
 * is picked by language on first reading and then kept, with English in place of an empty one; the
 * kept name belongs to that object and goes into neither archive nor copy. The environment has to
 * be set before the data singleton is first asked for.
 */
#include "engine/core/JQIssuer.h"

#include "engine/core/JQAppData.h"
#include "platform/PumpedMainQueue.h"

#include <gtest/gtest.h>

#include "tests/support/CaseData.h"

#include "tests/support/FileEnvironment.h"
#include "platform/KeyedArchive.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class JQIssuerTest : public testengine::DataCase {};

// The application language is chosen once, when the data singleton is made:
// this process prefers Traditional Chinese.
struct TraditionalEnvironment : ::testing::Environment {
  void SetUp() override {
    const char* before = getenv("LANGUAGE");
    // The text is copied because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    previous_ = before ? std::optional<std::string>(before) : std::nullopt;
    setenv("LANGUAGE", "en_US:zh_TW", 1);
    platform::setMainQueue(platform::PumpedMainQueue::create());
  }
  // The other files' cases keep the language they started with.
  void TearDown() override {
    // A variable that was unset before is removed again, since an empty value would not be the
    // same state.
    if (previous_)
      setenv("LANGUAGE", previous_->c_str(), 1);
    else
      unsetenv("LANGUAGE");
  }
  std::optional<std::string> previous_;
};
[[maybe_unused]] auto* const gJQIssuerEnv = testsupport::addFileEnvironment(__FILE__, new TraditionalEnvironment);

std::shared_ptr<JQIssuer> issuer(int id, std::vector<int> brokers) {
  auto i = std::make_shared<JQIssuer>();
  i->setID(id);
  i->setEnFullName("UBS AG");
  i->setScFullName("瑞银集团");
  // Left empty on purpose, so that the full name has to fall back to English while the short name
  // does not.
  i->setTcFullName("");
  i->setEnShortName("UB");
  i->setScShortName("瑞银");
  i->setTcShortName("瑞銀");
  i->setBrokers(std::move(brokers));
  return i;
}

TEST_F(JQIssuerTest, NamesFollowTheLanguageOnceAndFallBackToEnglish) {
  ASSERT_EQ(JQAppData::shareInstance()->appLanguage(), 1);
  EXPECT_EQ(JQAppData::shareInstance()->appLanguageKey(), "hk");
  auto i = issuer(2, {9033});
  JQAppData::shareInstance()->setIssuers({i}, {});  // as the short data connection hands them
  EXPECT_EQ(i->fullName(), "UBS AG");  // empty Traditional name
  EXPECT_EQ(i->shortName(), "瑞銀");
  EXPECT_EQ(i->description(), " UBS AG");
  // The name was already chosen by the read above, so a late source text changes nothing;
  // setFullName does replace it.
  i->setTcFullName("瑞銀集團");
  EXPECT_EQ(i->fullName(), "UBS AG");  // kept
  i->setFullName("X");
  EXPECT_EQ(i->fullName(), "X");
}

TEST_F(JQIssuerTest, ArchiveAndCopyLeaveTheKeptNamesOut) {
  auto i = issuer(2, {9033, 9034});
  i->setFullName("kept");
  // The chosen name "kept" is not written out, so the restored issuer picks its full name afresh
  // from its language texts.
  auto back = platform::KeyedArchive::unarchiveObject<JQIssuer>(platform::KeyedArchive::archivedDataWithRootObject(*i));
  ASSERT_NE(back, nullptr);
  JQAppData::shareInstance()->setIssuers({i, back}, {});
  EXPECT_EQ(back->ID(), 2);
  EXPECT_EQ(back->brokers(), (std::vector<int>{9033, 9034}));
  EXPECT_EQ(back->scFullName(), "瑞银集团");
  EXPECT_EQ(back->fullName(), "UBS AG");
  auto copy = i->copy();
  EXPECT_EQ(copy->fullName(), "UBS AG");
  EXPECT_EQ(copy->brokers(), i->brokers());
}

TEST_F(JQIssuerTest, MatchedBrokerNumbers) {
  auto ubs = issuer(2, {9033, 9034});
  auto other = issuer(3, {1330, 8});
  caseData().setIssuers({ubs, other}, {{9033, ubs}, {9034, ubs}, {1330, other}, {8, other}});
  const auto& held = *caseData().idIssuers();
  // The pattern may sit anywhere in the decimal number: "33" is found inside 1330 and at the end
  // of 9033, but not in 9034. Results come in ascending order.
  EXPECT_EQ(JQIssuer::matchedIssuersWithPattern("33", held), (std::vector<int>{1330, 9033}));
  EXPECT_EQ(JQIssuer::matchedIssuersWithPattern("8", held), (std::vector<int>{8}));
  EXPECT_TRUE(JQIssuer::matchedIssuersWithPattern("77", held).empty());
}

}  // namespace
