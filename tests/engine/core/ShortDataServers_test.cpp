// The short-data hosts of both environments from the settings file.

#include "engine/core/ShortDataServers.h"
#include "engine/core/JQShortHandlerTask.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

TEST(ShortDataServers, ReadsBothHostsAndThePort) {
  const auto s = ShortDataServers::parse(
      R"({"loginPort": 9600, "production": {"shortDataServer": "10.0.0.1"}, "test": {"shortDataServer": "10.0.0.2"}})");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->hostForEnvironment(false), "10.0.0.1");
  EXPECT_EQ(s->hostForEnvironment(true), "10.0.0.2");
  EXPECT_EQ(s->port, 9600);
  const auto own = ShortDataServers::parse(R"({"loginPort": 9600, "shortDataPort": 9700})");
  ASSERT_TRUE(own);
  EXPECT_EQ(own->port, 9700);
  EXPECT_EQ(own->productionHost, "127.0.0.1");
  EXPECT_EQ(own->testHost, "127.0.0.2");
}

TEST(ShortDataServers, RefusesEqualHostsAndWrongTypes) {
  // The first text names only a production host, yet it is refused because that host equals the
  // default of the absent test host, so equality must be judged after the defaults are filled in.
  // Ports 0 and 70000 lie outside 1 to 65535, and the last two texts are no JSON object.
  for (const char* bad : {R"({"production": {"shortDataServer": "127.0.0.2"}})",
                          R"({"test": {"shortDataServer": ""}})", R"({"test": {"shortDataServer": 5}})",
                          R"({"shortDataPort": 0})", R"({"shortDataPort": 70000})", "[1]", "{"}) {
    SCOPED_TRACE(bad);
    std::string error;
    EXPECT_FALSE(ShortDataServers::parse(bad, &error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(ShortDataServers, TheShippedSettingsNameTwoNumericHosts) {
  std::ifstream in(testsupport::sourceFile("config/servers.json"));
  ASSERT_TRUE(in);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const auto s = ShortDataServers::parse(text, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->productionHost, "127.0.0.1");
  EXPECT_EQ(s->testHost, "127.0.0.2");
}

// The flags left unset here print as 0 and the one set prints as 1, so the text shows each field
// whether or not it was touched.
TEST(JQShortHandlerTask, DescriptionNamesTheTypeAndFields) {
  JQShortHandlerTask task(JQShortHandlerTaskTypeSpreads, 6502);
  task.setDidCheckRedirect(true);
  task.setRedirectServer("127.0.0.3");
  task.setRedirectPort(81);
  task.setCheckCount(4);
  EXPECT_EQ(task.description(),
            "type:JQShortHandlerTaskTypeSpreads isDone:0 didCheckRedirect:1 shouldRedirect:0 "
            "redirectServer:127.0.0.3 redirectPort:81 checkCount:4 isForceDone:0");
  // A number without a type of its own still gets a readable name instead of an empty text.
  EXPECT_EQ(NSStringFromJQShortHandlerTaskType(9), "JQShortHandlerTaskTypeUnknown");
  EXPECT_EQ(NSStringFromJQShortHandlerTaskType(3), "JQShortHandlerTaskTypeConfigFileBrokers");
}
