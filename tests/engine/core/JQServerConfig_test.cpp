// The server configuration file.

#include "engine/core/JQServerConfig.h"

#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace {

TEST(ServerConfig, ParsesEveryKeyAndListsTheTestServerThreeTimes) {
  auto c = JQServerConfig::parse(R"({"loginPort": 9600,
      "production": {"loginServers": ["a.example", "b.example", "c.example"]},
      "test": {"loginServer": "t.example"},
      "staffDomains": ["corp.example", "staff.example"], "webHost": "https://w.example",
      "hongKongServicePhone": "+852-1111-2222", "mainlandServicePhone": "400-111-2222"})");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->loginPort, 9600);
  EXPECT_EQ(c->loginServers(true), (std::vector<std::string>{"a.example", "b.example", "c.example"}));
  // The file names one test server, but the list repeats it so that it is as long as the
  // production list.
  EXPECT_EQ(c->loginServers(false), (std::vector<std::string>{"t.example", "t.example", "t.example"}));
  EXPECT_EQ(c->webHost, "https://w.example");
  EXPECT_EQ(c->hongKongServicePhone, "+852-1111-2222");
  EXPECT_EQ(c->mainlandServicePhone, "400-111-2222");
}

TEST(ServerConfig, MissingKeysKeepTheLoopbackDefaults) {
  auto c = JQServerConfig::parse("{}");
  ASSERT_TRUE(c);
  // An empty object is valid: each missing key falls back on its own, so the list still has three
  // servers and the phone numbers are filled.
  EXPECT_EQ(c->loginPort, 9527);
  EXPECT_EQ(c->loginServers(true).size(), 3u);
  EXPECT_EQ(c->testLoginServer, "127.0.0.1");
  EXPECT_EQ(c->hongKongServicePhone, JQServerConfig::defaults().hongKongServicePhone);
  EXPECT_FALSE(c->mainlandServicePhone.empty());
}

TEST(ServerConfig, RefusesMalformedFiles) {
  // Covers text that is no JSON object, a port outside 1 to 65535 or given as a string, an empty
  // or wrongly typed server list, an empty server name and other values of the wrong type. Each
  // must also leave a reason in the error text.
  for (const char* bad : {"", "[]", "{\"loginPort\": 0}", "{\"loginPort\": 70000}", "{\"loginPort\": \"9527\"}",
                          "{\"production\": {\"loginServers\": []}}", "{\"production\": {\"loginServers\": [1]}}",
                          "{\"test\": {\"loginServer\": \"\"}}", "{\"staffDomains\": \"x\"}", "{\"hongKongServicePhone\": 852}"}) {
    std::string error;
    EXPECT_FALSE(JQServerConfig::parse(bad, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(ServerConfig, StaffDomainNeedsTheAtSign) {
  auto c = JQServerConfig::defaults();
  c.staffDomains = {"corp.example"};
  EXPECT_TRUE(c.isStaffLogin("alice@corp.example"));
  EXPECT_FALSE(c.isStaffLogin("alicecorp.example"));
  // The domain must end the login as well as follow the at sign, so a longer domain that merely
  // starts with it does not count.
  EXPECT_FALSE(c.isStaffLogin("alice@corp.example.org"));
  EXPECT_FALSE(c.isStaffLogin("corp.example"));
}

TEST(ServerConfig, QuelmoConfigNamesTheFile) {
  const auto file = testsupport::freshFolder("config") / "servers.json";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // configuration is read.
  std::ofstream(file) << R"({"loginPort": 9700})";
  const char* before = std::getenv("QUELMO_CONFIG");
  // Copied because setenv may invalidate the pointer that getenv returned; the value is put back
  // at the end.
  const std::string previous = before ? before : "";
  setenv("QUELMO_CONFIG", file.c_str(), 1);
  ASSERT_EQ(JQServerConfig::searchPaths().size(), 1u);
  EXPECT_EQ(JQServerConfig::searchPaths()[0], file);
  // 9700 differs from the default of 9527, so it can only come from the file.
  EXPECT_EQ(JQServerConfig::current()->loginPort, 9700);
  if (before) setenv("QUELMO_CONFIG", previous.c_str(), 1);
  else
    unsetenv("QUELMO_CONFIG");
}

}  // namespace
