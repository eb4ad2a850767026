// Sharing across screens in the ownership the program gives them: a logged-in
// root with the watch list in its centre, a quote screen pushed there and a
// today card presented over it, each released as the program releases it
// (the fixture keeps only weak references). A stock share carries the quote
// screen's own picture and closes its panel; what a today card presented
// (the Weibo authorisation, the editor) keeps working after the card has
// closed itself, and leaves nothing behind.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include "devbroker/HttpServer.h"
#include "devbroker/OpenPlatformService.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/quote/QuoteScreenTestSupport.h"
#include "tests/ui/shell/ShellTestSupport.h"
#include "tests/ui/support/FakeWebView.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/JWQuoteNavController.h"
#include "ui/shell/JWMenuController.h"
#include "ui/shell/JWSharedController.h"
#include "ui/shell/JWSharedEditController.h"
#include "ui/shell/JWTodaySharedController.h"
#include "ui/shell/XPSidePanelController.h"
#include "ui/uikit/ScreenRegistry.h"

namespace shelltest {
namespace {

using namespace uikit;

struct SentPicture {
  int width = 0;
  int height = 0;
  QImage image;
};

struct CrossScreenWeChat : JWWeChatClient {
  std::vector<SentPicture>* sent;
  explicit CrossScreenWeChat(std::vector<SentPicture>* s) : sent(s) {}
  void registerApp(const std::string&) override {}
  bool sendImage(const std::string& jpeg, const Image&, const std::string&, int) override {
    SentPicture p;
    p.image = QImage::fromData(QByteArray(jpeg.data(), int(jpeg.size())), "JPG");
    p.width = p.image.width();
    p.height = p.image.height();
    sent->push_back(p);
    return true;
  }
};

class CrossScreenSharingTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    JWStatusBarWindow::disableToAppear(true);
    WebView::registerMaker([](const Rect& frame) { return std::make_shared<uitest::FakeWebView>(frame); });
    ASSERT_TRUE(http_.start());
    JWOpenPlatformsManager::Settings settings;
    settings.apiBaseURL = http_.url("/mobile/");
    settings.session = [] { return JWOpenPlatformsManager::Session{880001, "s+k"}; };
    settings.makeWeChatClient = [this] { return std::make_unique<CrossScreenWeChat>(&sent_); };
    openPlatforms_ = settings;
    JWOpenPlatformsManager::releaseSharedInstance();

    user_ = quoteviewtest::logIn(1);
    user_->setIdentifier("A880001");
    for (uint64_t i = 0; i < 3; ++i) list_.push_back(quoteviewtest::makeStock(300 + i, "XS00" + std::to_string(i)));
    user_->setWatchStocks(list_);
    launch();
    // The quote screen's charts and index panel count registrations instead
    // of reading the chart cache.
    auto charts = charts_;
    ScreenRegistry::registerScreen(JWKLineController::kIdentifier, [charts] {
      auto panel = std::make_shared<JWKLineController>();
      panel->setChartDataController(charts);
      return panel;
    });
    ScreenRegistry::registerScreen(JWIndexController::kIdentifier, [charts] {
      auto panel = std::make_shared<JWIndexController>();
      panel->setChartDataController(charts);
      return panel;
    });
    engine_->loggedIn = JWShellEngine::User{880001, "A880001"};
    delegate_->showMainController();
    advance(0.5);
    ASSERT_NE(menu(), nullptr);
    rootSubviews_ = root()->view()->subviews().size();
  }

  void TearDown() override {
    JWOpenPlatformsManager::releaseSharedInstance();
    WebView::registerMaker({});
    http_.stop();
    quoteviewtest::logOut();
    ShellTest::TearDown();
  }

  JWMenuController* menu() const { return dynamic_cast<JWMenuController*>(root()); }
  JWQuoteNavController& watchListNav() {
    auto* nav = dynamic_cast<JWQuoteNavController*>(menu()->mainMenuSidePanelController()->centerPanel().get());
    EXPECT_NE(nav, nullptr);
    return *nav;
  }

  // Opens the quote screen of a watched stock as a watch-list row does; the
  // navigation controller alone holds it.
  std::weak_ptr<JWQuoteController> openQuote(const std::shared_ptr<JQStock>& stock) {
    auto quote = std::dynamic_pointer_cast<JWQuoteController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
    EXPECT_TRUE(quote);
    quote->setStock(stock);
    quote->setStockFrom(JWQuoteController::kFromWatchList);
    watchListNav().pushViewController(quote, false);
    advance(0.5);
    JWTipsView::removeAllTips();
    delegate_->window()->layoutIfNeeded();  // as a frame drawn would
    return quote;
  }

  // Presents the today card as the capital account does; whoever presented
  // it alone holds it.
  std::weak_ptr<JWTodaySharedController> presentTodayCard() {
    auto card = std::dynamic_pointer_cast<JWTodaySharedController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier("JWTodaySharedController"));
    EXPECT_TRUE(card);
    auto account = std::make_shared<JQSubAccount>();
    account->setCurrency("HKD");
    account->setProfit(123400000);  // 1,234.00000: happy_2
    account->setOpenCash(5000000000);
    card->setSubAccount(account);
    watchListNav().topViewController()->presentViewController(card, true);
    advance(0.6);
    return card;
  }

  static std::size_t panelsIn(const View& v, const View& panelView) {
    return std::size_t(std::count_if(v.subviews().begin(), v.subviews().end(),
                                     [&](const auto& s) { return s.get() == &panelView; }));
  }

  devbroker::HttpServer http_;
  devbroker::OpenPlatformService service_{http_};
  std::vector<SentPicture> sent_;
  std::shared_ptr<JQUserData> user_;
  std::vector<std::shared_ptr<JQStock>> list_;
  std::shared_ptr<quotescreentest::CountingChartData> charts_ = std::make_shared<quotescreentest::CountingChartData>();
  std::size_t rootSubviews_ = 0;
};

TEST_F(CrossScreenSharingTest, AStockShareClosesItsPanelAndCarriesTheQuoteScreensOwnPicture) {
  // First a today card shares the user's day, and closes.
  {
    auto card = presentTodayCard();
    ASSERT_FALSE(card.expired());
    tap(*card.lock()->sharedController()->shareButtons()[0]);
    advance(1.0);
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0].width, 640);
    EXPECT_EQ(sent_[0].height, 880);
    EXPECT_TRUE(card.expired()) << "the card closed itself and was let go";
  }
  EXPECT_TRUE(JWOpenPlatformsManager::sharedInstance()->bigImage().isNull()) << "a used picture is forgotten";

  auto quote = openQuote(list_[1]);
  ASSERT_FALSE(quote.expired());
  auto& screen = *quote.lock();
  tap(*screen.sharedButton());
  advance(0.35);
  auto* panel = dynamic_cast<JWSharedController*>(screen.sharedController());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->view()->superview(), screen.view().get());
  EXPECT_EQ(panel->view()->frame().y(), 216);
  // The picture is taken before the panel comes up: the window, 640 × 960.
  EXPECT_EQ(JWOpenPlatformsManager::sharedInstance()->bigImage().size(), (Size{640, 960}));

  // "取消" closes it; the next share brings the same panel back, once.
  tap(*panel->cancelButton());
  advance(0.35);
  EXPECT_EQ(panel->view()->superview(), nullptr);
  tap(*screen.sharedButton());
  advance(0.35);
  EXPECT_EQ(screen.sharedController(), panel);
  EXPECT_EQ(panelsIn(*screen.view(), *panel->view()), 1u);

  // A share to WeChat friends sends this screen's picture and closes the panel.
  tap(*panel->shareButtons()[0]);
  ASSERT_EQ(sent_.size(), 2u);
  EXPECT_EQ(sent_[1].width, 640);
  EXPECT_EQ(sent_[1].height, 960) << "the quote screen's picture, never the card's";
  sent_[1].image.save(QString::fromStdString(testing::TempDir() + "quote_share_picture.png"));
  // Its tool bar (the bottom 35 points, drawn at two pixels a point) is in the picture.
  const QColor bar = sent_[1].image.pixelColor(632, 952);
  EXPECT_TRUE(uitest::near({bar.red(), bar.green(), bar.blue()}, {38, 42, 50}, 6))
      << bar.red() << "," << bar.green() << "," << bar.blue();
  advance(0.35);
  EXPECT_EQ(panel->view()->superview(), nullptr);
  EXPECT_TRUE(JWOpenPlatformsManager::sharedInstance()->bigImage().isNull());
}

TEST_F(CrossScreenSharingTest, AWeiboShareFromAClosedCardAuthorisesBindsPostsAndLeavesNothing) {
  std::weak_ptr<JWSharedController> panel;
  {
    auto card = presentTodayCard();
    panel = std::static_pointer_cast<JWSharedController>(card.lock()->sharedController()->shared_from_this());
    tap(*card.lock()->sharedController()->shareButtons()[5]);  // Sina Weibo, not bound
    advance(1.0);
    EXPECT_TRUE(card.expired()) << "the card closed itself and was let go";
  }
  // The authorisation page is on screen, and works.
  ASSERT_FALSE(panel.expired()) << "what the panel presented keeps it";
  auto* page = panel.lock()->bindController();
  ASSERT_NE(page, nullptr);
  EXPECT_NE(page->view()->window(), nullptr);
  auto* web = dynamic_cast<uitest::FakeWebView*>(page->webView());
  ASSERT_NE(web, nullptr);
  // The redirect with the token is caught, not loaded.
  const std::string redirect = JWSharedBindController::weiboSettings().redirectURI;
  EXPECT_FALSE(web->navigate(redirect + "#access_token=weibo-token&uid=5566", WebViewDelegate::kOther));
  ASSERT_TRUE(main_->runUntil(
      [&] {
        auto p = panel.lock();
        auto* nav = p ? p->navController() : nullptr;
        return nav && nav->viewControllers().size() == 2;
      },
      std::chrono::seconds(5)));
  const auto received = http_.received();
  EXPECT_TRUE(std::any_of(received.begin(), received.end(), [](const devbroker::HttpRequest& r) {
    return r.path == "/mobile/bind-token" && r.query.count("access_token") && r.query.at("access_token") == "weibo-token";
  }));
  // The editor came after the authorisation; sharing from it posts the card's picture.
  auto* editor = dynamic_cast<JWSharedEditController*>(panel.lock()->navController()->viewControllers().back().get());
  ASSERT_NE(editor, nullptr);
  advance(0.5);
  EXPECT_NE(editor->shareButton()->window(), nullptr) << "its buttons are in the bar";
  tap(*editor->shareButton());
  ASSERT_TRUE(main_->runUntil([&] { return panel.expired() || !panel.lock()->navController(); },
                              std::chrono::seconds(5)));
  const auto posts = http_.received();
  const auto post = std::find_if(posts.begin(), posts.end(),
                                 [](const devbroker::HttpRequest& r) { return r.path == "/mobile/post-share"; });
  ASSERT_NE(post, posts.end());
  const auto img = std::find_if(post->parts.begin(), post->parts.end(), [](const auto& p) { return p.name == "img"; });
  ASSERT_NE(img, post->parts.end());
  const QImage picture = QImage::fromData(QByteArray(img->content.data(), int(img->content.size())), "JPG");
  EXPECT_EQ(picture.size(), QSize(640, 880));
  // Slid out: nothing of it is left over the main screen, and nothing holds it.
  advance(0.5);
  EXPECT_EQ(root()->view()->subviews().size(), rootSubviews_);
  EXPECT_TRUE(panel.expired());
}

TEST_F(CrossScreenSharingTest, TheAuthorisationPageOfAClosedCardCancelsAndLeavesNothing) {
  std::weak_ptr<JWSharedController> panel;
  {
    auto card = presentTodayCard();
    panel = std::static_pointer_cast<JWSharedController>(card.lock()->sharedController()->shared_from_this());
    tap(*card.lock()->sharedController()->shareButtons()[5]);
    advance(1.0);
    ASSERT_TRUE(card.expired());
  }
  ASSERT_FALSE(panel.expired());
  auto* page = panel.lock()->bindController();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(root()->view()->subviews().size(), rootSubviews_ + 1);
  tap(*page->cancelButton());
  advance(0.5);
  EXPECT_EQ(root()->view()->subviews().size(), rootSubviews_);
  EXPECT_TRUE(panel.expired());
}

TEST_F(CrossScreenSharingTest, OnlyThePanelThatSharedAnswersTheAuthorisation) {
  // A quote screen's panel lives on while a today card shares.
  auto quote = openQuote(list_[0]);
  tap(*quote.lock()->sharedButton());
  advance(0.35);
  auto* quotePanel = dynamic_cast<JWSharedController*>(quote.lock()->sharedController());
  ASSERT_NE(quotePanel, nullptr);
  tap(*quotePanel->cancelButton());
  advance(0.35);
  std::weak_ptr<JWSharedController> cardPanel;
  {
    auto card = presentTodayCard();
    cardPanel = std::static_pointer_cast<JWSharedController>(card.lock()->sharedController()->shared_from_this());
    tap(*card.lock()->sharedController()->shareButtons()[5]);
    advance(1.0);
  }
  ASSERT_FALSE(cardPanel.expired());
  EXPECT_NE(cardPanel.lock()->bindController(), nullptr);
  EXPECT_EQ(quotePanel->bindController(), nullptr) << "one authorisation page, not one a panel";
  EXPECT_EQ(root()->view()->subviews().size(), rootSubviews_ + 1);
}

}  // namespace
}  // namespace shelltest
