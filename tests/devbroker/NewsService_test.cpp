#include "devbroker/NewsService.h"

#include "platform/HttpClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

class NewsServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }
  std::string url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(server.httpPort()) + pathAndQuery;
  }
  nlohmann::json getJson(const std::string& pathAndQuery) {
    const auto result = platform::HttpClient::get(url(pathAndQuery));
    EXPECT_TRUE(result.ok()) << result.status << " " << result.error;
    return nlohmann::json::parse(result.body, nullptr, false);
  }

  devbroker::DevBrokerServer server{devbroker::DevBrokerOptions{}};
  devbroker::NewsService news{server};
};

TEST_F(NewsServiceTest, ServesTheListOfEachSymbolPageByPage) {
  std::vector<devbroker::NewsEntry> list;
  for (uint32_t i = 0; i < 5; ++i) list.push_back({100 + i, 1'400'000'000 - i, "标题 " + std::to_string(i), {"00700.hk", "00005.hk"}});
  news.setNews("00700.hk", list);
  news.setNews("AAPL.us", {});

  const auto all = getJson("/newslist.php?symbol=00700.hk&page=1&n=500&rndtime=1");
  ASSERT_TRUE(all["data"].is_array());
  ASSERT_EQ(all["data"].size(), 5u);
  EXPECT_EQ(all["data"][0]["id"], 100);
  EXPECT_EQ(all["data"][0]["time"], 1'400'000'000);
  EXPECT_EQ(all["data"][0]["title"], "标题 0");
  EXPECT_EQ(all["data"][0]["symbol"], "00700.hk,00005.hk");

  const auto second = getJson("/newslist.php?symbol=00700.hk&page=2&n=2");
  ASSERT_EQ(second["data"].size(), 2u);
  EXPECT_EQ(second["data"][0]["id"], 102);
  EXPECT_EQ(getJson("/newslist.php?symbol=00700.hk&page=9&n=2")["data"].size(), 0u);
  EXPECT_EQ(getJson("/newslist.php?symbol=AAPL.us&page=1&n=500")["data"].size(), 0u);
  EXPECT_EQ(news.requestCount("00700.hk"), 3u);

  // Any other symbol gets the same synthetic list every time.
  const auto once = getJson("/newslist.php?symbol=09988.hk&page=1&n=500");
  EXPECT_EQ(once, getJson("/newslist.php?symbol=09988.hk&page=1&n=500"));
  EXPECT_EQ(once["data"].size(), devbroker::NewsService::syntheticNews("09988.hk").size());
}

TEST_F(NewsServiceTest, BadRequestsAndScriptedFailures) {
  struct Case {
    const char* target;
    long status;
  };
  const Case cases[] = {
      {"/newslist.php", 400},
      {"/newslist.php?symbol=", 400},
      {"/newslist.php?symbol=00700.hk&n=0", 400},
      {"/newslist.php?symbol=00700.hk&page=-1", 400},
      {"/newslist.php?symbol=00700.hk&n=99999999", 400},
      {"/newslist.php?symbol=00700.hk&page=%zz", 400},
      {"/nothing.php", 404},
      {"/ping", 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(platform::HttpClient::get(url(c.target)).status, c.status);
  }

  news.failNextRequests(1);
  EXPECT_EQ(platform::HttpClient::get(url("/newslist.php?symbol=00700.hk")).status, 503);
  news.garbleNextRequests(1);
  const auto garbled = getJson("/newslist.php?symbol=00700.hk");
  EXPECT_FALSE(garbled.contains("data"));
  EXPECT_TRUE(getJson("/newslist.php?symbol=00700.hk")["data"].is_array());
}

}  // namespace
