/*
 * Tests the article page: what it loads, which tapped links it lets through, and how a jump link
 * to a known stock replaces the article with that stock's quote screen. The first fixture puts a
 * fake web view under the page and reads the loads it recorded. The second uses the text web view
 * against a broker on loopback, so an article travels from the server through the HTML reader to
 * the link buttons. The web view's maker must be registered before a page is made, since the page
 * gets its view from it.
 */
#include "ui/quote/JWNewsDetailsController.h"

#include <gtest/gtest.h>

#include "devbroker/DevBrokerServer.h"
#include "devbroker/NewsService.h"
#include "engine/quote/JQStockInfo.h"
#include "engine/quote/JQStockInfoItem.h"
#include "tests/ui/quote/QuoteScreenTestSupport.h"
#include "tests/ui/support/FakeWebView.h"
#include "ui/quote/JWTextWebView.h"

using namespace uikit;
using namespace quoteviewtest;
using namespace quotescreentest;

namespace {

using uitest::FakeWebView;

class ArticlePageTest : public QuoteScreenTest {
 protected:
  void SetUp() override {
    QuoteScreenTest::SetUp();
    // Comes before the page is made, or the cast to FakeWebView below would give null.
    WebView::registerMaker([](const Rect& frame) { return std::make_shared<FakeWebView>(frame); });
    tencent_ = JQAppData::shareInstance()->stockByCode("00700");
    // Falls back to a made stock when the app data has none for the code.
    if (!tencent_) tencent_ = makeStock(400, "00700");
    // The stack an article is read in: the quote screen, then its article.
    quote_ = push(makeStock(401, "Q0401"));
    page_ = std::make_shared<JWNewsDetailsController>();
    nav_->pushViewController(page_, false);
    pump();
    web_ = dynamic_cast<FakeWebView*>(page_->webView());
    ASSERT_NE(web_, nullptr);
  }
  void TearDown() override {
    // The maker outlives the fixture, so the fake is taken out and the text view put back for
    // later tests.
    WebView::registerMaker({});
    JWTextWebView::registerAsWebView();
    QuoteScreenTest::TearDown();
  }
  // A link tapped in the page: whether it loaded, and the screens stacked after.
  bool tapLink(const std::string& url) {
    const auto before = web_->loads.size();
    web_->loadRequest(url, WebViewDelegate::kLinkClicked);
    pump();
    return web_->loads.size() > before;
  }
  static std::string jump(const std::string& query) { return JQStockInfo::jumpNewsURLPrefix() + query; }

  std::shared_ptr<JQStock> tencent_;
  std::shared_ptr<JWQuoteController> quote_;
  std::shared_ptr<JWNewsDetailsController> page_;
  // Not owned. It belongs to the page, which page_ keeps alive even after a jump link has taken it
  // off the stack.
  FakeWebView* web_ = nullptr;
};

TEST(JumpLinks, TheCodeLiesBetweenSymbolAndTheFollowingHk) {
  const std::string prefix = "http://news.example/jump.php";
  struct Case {
    std::string url;
    std::optional<std::string> code;
  };
  // The address must start with the prefix, and the code runs from after "symbol=" to the next
  // ".hk". It counts only with 4 to 7 characters, so "?a=1&symbol=0005.hk&b=2" gives 0005 while
  // 700 and 12345678 give nothing.
  const Case cases[] = {
      {prefix + "?symbol=00700.hk", "00700"},
      {prefix + "?a=1&symbol=0005.hk&b=2", "0005"},
      {prefix + "?symbol=1234567.hk", "1234567"},
      {prefix + "?symbol=700.hk", std::nullopt},            // 3 characters
      {prefix + "?symbol=12345678.hk", std::nullopt},       // 8 characters
      {prefix + "?symbol=AAPL", std::nullopt},              // a US symbol
      {prefix + "?x.hk&symbol=00700", std::nullopt},        // ".hk" only before "symbol="
      {prefix + "?x.hk&symbol=00700.hk", "00700"},          // the one after counts
      {"http://other.example/jump.php?symbol=00700.hk", std::nullopt},
      {prefix, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(JWNewsDetailsController::jumpCodeOfURL(c.url, prefix), c.code) << c.url;
}

TEST_F(ArticlePageTest, OnlyWebAddressesLoadInsideThePage) {
  EXPECT_TRUE(tapLink("http://news.example/view.php?id=3"));
  // The scheme is compared without regard to case.
  EXPECT_TRUE(tapLink("HTTPS://news.example/view.php?id=4"));
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "tel://123", "ftp://x/y", "about:blank"})
    EXPECT_FALSE(tapLink(url)) << url;
  // Root, quote screen and article: a refused link opens no other screen either.
  EXPECT_EQ(nav_->viewControllers().size(), 3u);
}

TEST_F(ArticlePageTest, AJumpLinkToAKnownCodeOpensItsQuoteScreenOverTheRootAndDoesNotLoad) {
  // The jump is handled in place of the load. Of the three screens only the root stays, and a new
  // quote screen goes on top of it.
  EXPECT_FALSE(tapLink(jump("?symbol=00700.hk&from=1")));
  const auto& stack = nav_->viewControllers();
  ASSERT_EQ(stack.size(), 2u) << "the article and the screen below it leave";
  EXPECT_TRUE(dynamic_cast<RootPage*>(stack[0].get()));
  auto opened = std::dynamic_pointer_cast<JWQuoteController>(stack[1]);
  ASSERT_TRUE(opened);
  advance(0.5);
  EXPECT_EQ(opened->stock(), tencent_);
  EXPECT_EQ(opened->stockFrom(), 0);
}

TEST_F(ArticlePageTest, OtherJumpLinksLeaveTheStackAndLoadAsPages) {
  // 99999 is a well-formed code with no stock behind it, and the other three yield no code at all.
  // In both cases the link is treated as an ordinary page.
  for (const std::string& url : {jump("?symbol=99999.hk"), jump("?x.hk&symbol=00700"), jump("?symbol=AAPL"),
                                 jump("?symbol=700.hk")}) {
    EXPECT_TRUE(tapLink(url)) << url;
    EXPECT_EQ(nav_->viewControllers().size(), 3u) << url;
  }
}

TEST_F(ArticlePageTest, TheSameItemIsNotLoadedAgainButTheTitleIs) {
  auto item = std::make_shared<JQStockInfoItem>();
  item->setStrURL("http://news.example/view.php?id=7");
  page_->setNewsItem(item, "腾讯控股");
  EXPECT_EQ(page_->title(), "腾讯控股-资讯");
  ASSERT_EQ(web_->loads.size(), 1u);
  EXPECT_EQ(web_->loads[0], item->strURL());
  // The same item with another name: the title follows the name, but a second load would fetch the
  // same article again.
  page_->setNewsItem(item, "其他");
  EXPECT_EQ(page_->title(), "其他-资讯");
  EXPECT_EQ(web_->loads.size(), 1u);
}

TEST(TextWebPage, TextAndAbsoluteLinksOfAPage) {
  const auto page = JWTextWebView::pageOfHtml(
      "<html><head><style>p{color:red}</style><script>var a='<b>';</script></head><body>"
      "<h1>腾讯 &amp; 市场</h1><p>第一段   文字</p><a href=\"/jump.php?symbol=00700.hk\">腾讯控股</a>"
      "<a href='more.php?id=2'>更多</a><a href=\"https://x.example/a\">x</a></body></html>",
      "http://news.example/news/view.php?id=1");
  // The style and the script leave no text, not even the "<b>" inside the script's string.
  // Entities are decoded and runs of spaces become one. The heading ends with a blank line, the
  // paragraph with one line break, and links run on without a gap.
  EXPECT_EQ(page.text, "腾讯 & 市场\n\n第一段 文字\n腾讯控股更多x");
  ASSERT_EQ(page.links.size(), 3u);
  EXPECT_EQ(page.links[0].url, "http://news.example/jump.php?symbol=00700.hk");
  EXPECT_EQ(page.links[0].text, "腾讯控股");
  // A relative address is resolved against the page's directory, /news/, while the one with a
  // leading slash above starts from the host.
  EXPECT_EQ(page.links[1].url, "http://news.example/news/more.php?id=2");
  EXPECT_EQ(page.links[2].url, "https://x.example/a");
}

// The article page against the development broker's news pages on loopback,
// shown by the text stand-in of the web view.
class BrokerArticlePageTest : public QuoteScreenTest {
 protected:
  static constexpr auto kWait = std::chrono::seconds(10);

  void SetUp() override {
    QuoteScreenTest::SetUp();
    JWTextWebView::registerAsWebView();
    broker_ = std::make_unique<devbroker::DevBrokerServer>(devbroker::DevBrokerOptions{});
    news_ = std::make_unique<devbroker::NewsService>(*broker_);
    ASSERT_TRUE(broker_->start());
    // The port is read after start(), when the server is listening, so the web host can only be
    // set from here on.
    const std::string host = "http://127.0.0.1:" + std::to_string(broker_->httpPort());
    servers().setWebHost(host);
    // The first title holds <, > and &, so it reads correctly only if the page escapes them and
    // the text view decodes them again.
    news_->setNews("00700.hk", {{8101, 1'700'040'000, "腾讯控股 <季度> 业绩 & 展望", {"00700.hk", "00005.hk"}},
                                {8102, 1'700'036'400, "腾讯控股 回购股份", {"00700.hk"}}});
  }
  void TearDown() override {
    // The server stops first, so no request can reach the news service while it is being
    // destroyed. The service was built on the broker and so goes before it.
    broker_->stop();
    QuoteScreenTest::TearDown();
    news_.reset();
    broker_.reset();
  }
  // The article screen of an item, pushed over a quote screen, once its page is in.
  std::shared_ptr<JWNewsDetailsController> openArticle(uint32_t id, const std::string& shows) {
    auto item = JQStockInfoNewsItem::infoItemWithType(JQStockInfoItem::kTypeNews);
    item->setInfoID(id);
    item->setStockMarketType(JQStockMarketTypeHK);
    auto page = std::make_shared<JWNewsDetailsController>();
    nav_->pushViewController(page, false);
    pump();
    page->setNewsItem(item, "腾讯控股");
    auto* web = dynamic_cast<JWTextWebView*>(page->webView());
    EXPECT_TRUE(web);
    // ASSERT_ macros need a function that returns void, so a failed cast is reported by EXPECT_
    // and left by hand.
    if (!web) return page;
    EXPECT_EQ(web->currentURL(), item->strURL());
    // The page comes over HTTP, so the main queue is run until the expected words are in the text
    // or ten seconds have passed.
    EXPECT_TRUE(main_->runUntil([&] { return web->page().text.find(shows) != std::string::npos; }, kWait))
        << web->page().text;
    return page;
  }

  std::unique_ptr<devbroker::DevBrokerServer> broker_;
  std::unique_ptr<devbroker::NewsService> news_;
};

TEST_F(BrokerArticlePageTest, EachListedArticleLoadsAndItsJumpLinkOpensTheStock) {
  struct Case {
    uint32_t id;
    std::string shows;
  };
  // The second turn starts from the stack the first one left, root and quote screen, and must end
  // with two screens again.
  for (const Case& c : {Case{8101, "腾讯控股 <季度> 业绩 & 展望"}, Case{8102, "腾讯控股 回购股份"}}) {
    SCOPED_TRACE(c.id);
    // This hold keeps the article and its web view alive after the tap has taken them off the
    // stack.
    auto page = openArticle(c.id, c.shows);
    auto* web = static_cast<JWTextWebView*>(page->webView());
    const std::string jump = JQStockInfo::jumpNewsURLPrefix() + "?symbol=00700.hk";
    const auto& links = web->page().links;
    const auto link = std::find_if(links.begin(), links.end(), [&](const auto& l) { return l.url == jump; });
    ASSERT_NE(link, links.end());
    EXPECT_EQ(JWNewsDetailsController::jumpCodeOfURL(link->url, JQStockInfo::jumpNewsURLPrefix()), "00700");

    // Tapping it leaves the article for the stock's quote screen over the root.
    const auto at = std::size_t(link - links.begin());
    web->linkButtons().at(at)->sendActionsForControlEvents(ControlEventTouchUpInside);
    pump();
    ASSERT_EQ(nav_->viewControllers().size(), 2u);
    auto opened = std::dynamic_pointer_cast<JWQuoteController>(nav_->viewControllers()[1]);
    ASSERT_TRUE(opened);
    advance(0.5);
    EXPECT_EQ(opened->stock(), JQAppData::shareInstance()->stockByCode("00700"));
  }
}

TEST_F(BrokerArticlePageTest, AnUnknownArticleShowsTheLoadFailure) {
  auto page = openArticle(9999, "页面加载失败");
  EXPECT_TRUE(static_cast<JWTextWebView*>(page->webView())->page().links.empty());
  // Asks the server directly as well, to show that the failure text came from a 404 and not from a
  // server out of reach.
  EXPECT_EQ(platform::HttpClient::get(static_cast<JWTextWebView*>(page->webView())->currentURL()).status, 404);
}

}  // namespace
