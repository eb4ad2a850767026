/*
 * Checks the news service over HTTP on a local port: the paged JSON list of a symbol, the HTML
 * page of one article and the jump page of a symbol. Tests hand the service lists with setNews(),
 * fetch them and follow the ids and symbols from list to article to jump page. Others script
 * failed or garbled replies and send malformed queries, which must end in a 400 for the list and a
 * 404 for the pages.
 */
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
  // An empty list still counts as set: AAPL.us answers with no items, not with synthetic ones.
  news.setNews("AAPL.us", {});

  const auto all = getJson("/newslist.php?symbol=00700.hk&page=1&n=500&rndtime=1");
  ASSERT_TRUE(all["data"].is_array());
  ASSERT_EQ(all["data"].size(), 5u);
  EXPECT_EQ(all["data"][0]["id"], 100);
  EXPECT_EQ(all["data"][0]["time"], 1'400'000'000);
  EXPECT_EQ(all["data"][0]["title"], "标题 0");
  EXPECT_EQ(all["data"][0]["symbol"], "00700.hk,00005.hk");

  // Pages count from 1: page 2 of two skips two items and starts at 102. A page past the end is
  // empty, not an error.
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
  // %zz is a broken escape and is refused, not taken literally. n has an upper bound as well: 500
  // passes elsewhere, 99999999 doesn't.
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
  // Each script covers one request. The garbled reply still arrives with an OK status, so a client
  // can notice it only by the body.
  news.garbleNextRequests(1);
  const auto garbled = getJson("/newslist.php?symbol=00700.hk");
  EXPECT_FALSE(garbled.contains("data"));
  EXPECT_TRUE(getJson("/newslist.php?symbol=00700.hk")["data"].is_array());
}

TEST_F(NewsServiceTest, EveryListedItemHasItsArticleWithEscapedTextAndJumpLinks) {
  news.setNews("00700.hk", {{7001, 1'700'000'000, "业绩 <b>\"大增\"</b> & 'x'", {"00700.hk", "00005.hk"}},
                            {7002, 1'699'996'400, "第二条", {"00700.hk"}}});
  const auto set = getJson("/newslist.php?symbol=00700.hk&page=1&n=500");
  const auto synthetic = getJson("/newslist.php?symbol=09988.hk&page=1&n=500");
  ASSERT_EQ(set["data"].size(), 2u);
  ASSERT_FALSE(synthetic["data"].empty());
  for (const auto* list : {&set, &synthetic}) {
    for (const auto& item : (*list)["data"]) {
      // view.php takes the 32-bit ID as a signed number, so one with the top bit set must be sent
      // negative.
      const std::string id = std::to_string(static_cast<int32_t>(item["id"].get<uint32_t>()));
      SCOPED_TRACE(id);
      const auto page = platform::HttpClient::get(url("/view.php?id=" + id + "&skin=1&from=1"));
      ASSERT_EQ(page.status, 200);
      EXPECT_EQ(page.body.rfind("<!DOCTYPE html>", 0), 0u);
      // The first symbol of the comma-joined list. Eight characters fit codes like 00700.hk; a
      // shorter one would drag its comma along.
      const std::string own = item["symbol"].get<std::string>().substr(0, 8);
      EXPECT_NE(page.body.find("<a href=\"/jump.php?symbol=" + own + "\">"), std::string::npos) << page.body;
    }
  }
  const auto first = platform::HttpClient::get(url("/view.php?id=7001&skin=1&from=1")).body;
  EXPECT_NE(first.find("<h1>业绩 &lt;b&gt;&quot;大增&quot;&lt;/b&gt; &amp; &#39;x&#39;</h1>"), std::string::npos) << first;
  EXPECT_EQ(first.find("<b>"), std::string::npos);
  // 1,700,000,000 is 22:13 UTC on 14 November; eight hours more give 06:13 on the 15th.
  EXPECT_NE(first.find("2023-11-15 06:13"), std::string::npos) << "Hong Kong time";
  EXPECT_NE(first.find("<a href=\"/jump.php?symbol=00005.hk\">00005.hk</a>"), std::string::npos);
  // Links stand out on the dark page: light, not the browser's dark blue.
  const std::string style = "<style>a{color:#";
  const auto at = first.find(style);
  ASSERT_NE(at, std::string::npos) << first;
  const unsigned rgb = static_cast<unsigned>(std::stoul(first.substr(at + style.size(), 6), nullptr, 16));
  // The weights add up to 1, so the result runs from 0 to 255. A browser's usual 0000ee gives
  // 0.0722 * 238, about 17, far under the 120 asked for.
  const double luminance = 0.2126 * (rgb >> 16) + 0.7152 * ((rgb >> 8) & 0xff) + 0.0722 * (rgb & 0xff);
  EXPECT_GT(luminance, 120) << first.substr(at, 40);

  // A jump link leads to the page of a symbol the news name, with its articles.
  const auto jump = platform::HttpClient::get(url("/jump.php?symbol=00005.hk"));
  ASSERT_EQ(jump.status, 200);
  EXPECT_NE(jump.body.find("<h1>00005.hk</h1>"), std::string::npos);
  // 00005.hk has no list of its own set; it is found through article 7001, which names it. 7002
  // names 00700.hk alone and must not appear.
  EXPECT_NE(jump.body.find("<a href=\"/view.php?id=7001\">"), std::string::npos) << jump.body;
  EXPECT_EQ(jump.body.find("id=7002"), std::string::npos);
  EXPECT_EQ(platform::HttpClient::get(url("/jump.php?symbol=09988.hk")).status, 200);

  // An item's symbols are escaped into the link, whatever a test set.
  news.setNews("odd", {{7003, 1'700'000'000, "t", {"A&B\"<x>"}}});
  const auto odd = platform::HttpClient::get(url("/view.php?id=7003")).body;
  EXPECT_NE(odd.find("href=\"/jump.php?symbol=A%26B%22%3Cx%3E\">A&amp;B&quot;&lt;x&gt;</a>"), std::string::npos) << odd;
}

TEST_F(NewsServiceTest, UnknownOrMalformedArticlesAndSymbolsAreNotFound) {
  // 0xFFFFFFF0 is 4294967280, which as a signed 32-bit number is 4294967280 - 4294967296 = -16.
  news.setNews("00700.hk", {{7001, 1'700'000'000, "t", {"00700.hk"}}, {0xFFFFFFF0u, 1'700'000'000, "u", {"00700.hk"}}});
  EXPECT_EQ(platform::HttpClient::get(url("/view.php?id=-16")).status, 200) << "ids above 2^31 travel signed";
  // An ID must be in its signed decimal form and nothing more: 4294967280 is refused though -16
  // names that article, and so are a plus sign and a trailing letter. The %00 must not cut the
  // symbol down to a valid 00700.hk.
  const char* targets[] = {
      "/view.php",
      "/view.php?id=",
      "/view.php?id=7002",
      "/view.php?id=-1&skin=1&from=1",
      "/view.php?id=abc",
      "/view.php?id=7001x",
      "/view.php?id=+7001",
      "/view.php?id=4294967280",
      "/view.php?id=99999999999999",
      "/view.php?id=..%2F..%2Fetc%2Fpasswd",
      "/jump.php",
      "/jump.php?symbol=",
      "/jump.php?symbol=99999.hk",
      "/jump.php?symbol=00700",
      "/jump.php?symbol=..%2F00700.hk",
      "/jump.php?symbol=%3Cscript%3E.hk",
      "/jump.php?symbol=00700.hk%00",
  };
  for (const char* target : targets) EXPECT_EQ(platform::HttpClient::get(url(target)).status, 404) << target;
  EXPECT_EQ(platform::HttpClient::get(url("/jump.php?symbol=00700.hk")).status, 200);
}

}  // namespace
