// The client's version and language in every frame header of the trade,
// quote and short data connections, and the texts the broker composes in
// that language.

#include "tests/support/SessionFixture.h"

#include "devbroker/BrokerTexts.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/ShortDataService.h"
#include "devbroker/ShortDataUniverse.h"
#include "engine/core/JQShortHandlerLauncher.h"
#include "engine/core/ShortDataServers.h"

namespace sessiontest {
namespace {

using devbroker::PortKind;

struct LanguageCase {
  JQAppLanguage language;
  const char* refusal;
};

class ClientLanguageTest : public SessionFixture, public ::testing::WithParamInterface<LanguageCase> {
 protected:
  std::shared_ptr<JQEngineParts> engineParts() override { return parts_; }

  void SetUp() override {
    SessionFixture::SetUp();
    if (HasFatalFailure()) return;
    openQuotes();
    short_ = std::make_unique<devbroker::ShortDataService>(*broker_, devbroker::ShortDataUniverse::synthetic(30, 3));
    ShortDataServers servers;
    servers.port = broker_->port(PortKind::kShort);
    servers_->setShortDataServers(servers);
    // The next login starts a short connection to this broker.
    service().stopShortHandler();
    previousLanguage_ = JQAppData::shareInstance()->appLanguage();
    JQAppData::shareInstance()->setAppLanguage(GetParam().language);
  }

  void TearDown() override {
    JQAppData::shareInstance()->setAppLanguage(previousLanguage_);
    service().stopShortHandler();
    SessionFixture::TearDown();
  }
  void releaseBrokerServices() override { short_.reset(); }

  std::shared_ptr<testengine::SessionParts> parts_ = testengine::SessionParts::program();
  std::unique_ptr<devbroker::ShortDataService> short_;
  JQAppLanguage previousLanguage_ = JQAppLanguageSimplifiedChinese;
};

TEST_P(ClientLanguageTest, EveryFrameCarriesTheLanguageAndTheBrokerAnswersInIt) {
  const auto language = static_cast<uint8_t>(GetParam().language);

  // A wrong password: the broker's own refusal text, in the client's language.
  service().sessionLoginWithUsername("demo", "wrong password");
  ASSERT_TRUE(waitForLogin(1));
  ASSERT_FALSE(delegate_->logins.empty());
  EXPECT_EQ(delegate_->logins.back().message, std::optional<std::string>(GetParam().refusal));

  delegate_->logins.clear();
  service().sessionLoginWithUsername("demo", "demo1234");
  ASSERT_TRUE(waitForLogin(0));
  ASSERT_TRUE(waitFor([&] { return !quote_->loggedInConnections().empty(); }));
  // The quote session's after-login requests, and a short data run to its end.
  ASSERT_TRUE(waitFor([&] {
    return broker_->requestCount(PortKind::kQuote) >= 3 && broker_->requestCount(PortKind::kShort) >= 2 &&
           !parts_->shortDataConnection->currentHandler();
  })) << "quote "
      << broker_->requestCount(PortKind::kQuote) << " short " << broker_->requestCount(PortKind::kShort)
      << (parts_->shortDataConnection->currentHandler() ? " running" : " done");

  for (PortKind kind : {PortKind::kTrade, PortKind::kQuote, PortKind::kShort}) {
    SCOPED_TRACE(devbroker::portKindName(kind));
    const auto stamps = broker_->headerStamps(kind);
    ASSERT_EQ(stamps.size(), 1u) << "one version and language on every frame";
    EXPECT_EQ(stamps.begin()->first.clientVersion, 209);
    EXPECT_EQ(stamps.begin()->first.language, language);
    EXPECT_EQ(stamps.begin()->second, broker_->requestCount(kind));
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, ClientLanguageTest,
                         ::testing::Values(LanguageCase{JQAppLanguageSimplifiedChinese, "用户名或密码错误"},
                                           LanguageCase{JQAppLanguageTraditionalChinese, "用戶名或密碼錯誤"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                           return info.param.language == JQAppLanguageTraditionalChinese ? std::string("Traditional")
                                                                                        : std::string("Simplified");
                         });

// The broker's texts: Traditional Chinese for language 1, Simplified for 0
// and for any language it does not know; an unknown text stays as it is.
TEST(BrokerTexts, ChosenByTheHeaderLanguage) {
  struct Case {
    const char* text;
    uint8_t language;
    const char* expected;
  };
  const Case cases[] = {
      {"用户名或密码错误", 1, "用戶名或密碼錯誤"},
      {"用户名或密码错误", 0, "用户名或密码错误"},
      {"用户名或密码错误", 7, "用户名或密码错误"},
      {"订单不可撤销", 1, "訂單不可撤銷"},
      {"可卖数量不足", 1, "可賣數量不足"},
      {"no such text", 1, "no such text"},
  };
  for (const auto& c : cases) EXPECT_EQ(devbroker::brokerText(c.text, c.language), c.expected) << c.text;
  for (auto* t = devbroker::brokerTextsBegin(); t != devbroker::brokerTextsEnd(); ++t)
    EXPECT_EQ(devbroker::brokerText(t->simplified, 1), t->traditional);
}

}  // namespace
}  // namespace sessiontest
