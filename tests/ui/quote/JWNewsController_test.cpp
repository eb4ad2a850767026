/*
 * Tests the news list of a stock with no news service behind it. A queue that holds its tasks
 * takes the fetches, so a test can count them, and each answer is built by hand and given straight
 * to the list. From there the tests follow the headlines through the rows, the button to the full
 * list and a tap to the article screen, which is found by its identifier in the screen registry.
 * Registration with JQStockInfo is checked by stock ID throughout, since a list must leave no
 * observer behind when its stock changes or it goes away.
 */
#include "ui/quote/JWNewsController.h"

#include <gtest/gtest.h>

#include <deque>

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/quote/JQStockInfo.h"
#include "engine/quote/JQStockInfoItem.h"
#include "platform/TaskQueue.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "tests/ui/support/CellCensus.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWPanNavController.h"
#include "ui/quote/JWNewsDetailsShowing.h"
#include "ui/quote/JWNewsTableViewCell.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;

namespace {

constexpr uint32_t kAfternoon = 1'700'033'400;  // 2023-11-15 15:30 in Hong Kong

// Keeps the news service's fetches without running them: these tests hand
// the list its answers themselves.
class HeldQueue final : public platform::TaskQueue {
 public:
  // The constructor is private, which std::make_shared cannot reach, so the object is made with
  // new here.
  static std::shared_ptr<HeldQueue> create() { return std::shared_ptr<HeldQueue>(new HeldQueue); }
  // Tasks are never run, so the size of the deque is the number of fetches asked for so far.
  void async(Task task) override { tasks.push_back(std::move(task)); }
  bool isCurrent() const override { return false; }
  std::deque<Task> tasks;

 private:
  HeldQueue() = default;
};

// Builds an answer for the stock with ids from 1 and each item an hour older than the one before.
// A count of 3 with the prefix "腾讯" gives 腾讯1 at 15:30, 腾讯2 at 14:30 and 腾讯3 at 13:30. The stock's
// ID goes into the answer because the list drops answers for a stock it does not show.
std::shared_ptr<JQStockInfo> answer(const JQStock& stock, int count, const std::string& prefix = "新闻") {
  auto info = std::make_shared<JQStockInfo>(stock.code(), stock.ID(), JQStockMarketTypeHK);
  for (int i = 0; i < count; ++i) {
    auto item = std::make_shared<JQStockInfoNewsItem>(JQStockInfoItem::kTypeNews);
    item->setInfoID(static_cast<uint32_t>(i + 1));
    item->setTitle(prefix + std::to_string(i + 1));
    item->setDate(kAfternoon - 3600.0 * i);
    info->mtAryNewsItem().push_back(std::move(item));
  }
  return info;
}

// An article screen that shows the headline and address it was handed,
// registered in place of the article page (which would load the address).
class ArticleStandIn : public JWBaseViewController, public JWNewsDetailsShowing {
 public:
  // Must be called before the view loads: the headline is read once, in viewDidLoad, and a later
  // item would change only the title.
  void setNewsItem(std::shared_ptr<JQStockInfoItem> item, const std::string& conTitle) override {
    item_ = std::move(item);
    setTitle(conTitle + "-" + localized("资讯"));
  }
  const std::shared_ptr<JQStockInfoItem>& newsItem() const { return item_; }
  void viewDidLoad() override {
    view()->setBackgroundColor(quotestyle::kScreenBackground);
    headline_ = std::make_shared<Label>(Rect{10, 20, 300, 60});
    headline_->setNumberOfLines(0);
    headline_->setFont(quotestyle::news::kTitleFont.withSize(16));
    headline_->setTextColor(quotestyle::kLightText);
    headline_->setBackgroundColor(Color::clear());
    headline_->setText(item_ ? item_->title() : std::string());
    view()->addSubview(headline_);
  }
  // Null until the view has loaded.
  Label* headlineLabel() const { return headline_.get(); }

 private:
  std::shared_ptr<JQStockInfoItem> item_;
  std::shared_ptr<Label> headline_;
};

class NewsControllerTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    fetches_ = HeldQueue::create();
    tencent_ = JQAppData::shareInstance()->stockByCode("00700");
    ASSERT_TRUE(tencent_);
    // Made on the held queue, so setStock leaves a task there and nothing is fetched.
    list_ = std::make_shared<JWNewsController>(fetches_);
  }
  void TearDown() override {
    // The list unregisters its observer as it goes, so it is released before the base class takes
    // its set-up down.
    list_.reset();
    EngineUiTest::TearDown();
  }
  // The list takes an answer in on the main queue, so the rows are not up to date until pump() has
  // run.
  void deliver(std::shared_ptr<JQStockInfo> info) {
    list_->didFetchedStockInfo(std::move(info));
    pump();
  }
  // Asks the list for its rows as the table would, so rows out of sight count too. A cell that is
  // no headline is put in brackets, which keeps the no-data row apart from a headline with the
  // same words.
  std::vector<std::string> shownTitles() {
    std::vector<std::string> out;
    TableView& table = *list_->tableView();
    for (int r = 0; r < list_->numberOfRowsInSection(table, 0); ++r) {
      auto cell = list_->cellForRowAtIndexPath(table, {0, r});
      if (auto news = std::dynamic_pointer_cast<JWNewsTableViewCell>(cell)) {
        out.push_back(news->titleText());
      } else {
        out.push_back("[" + cell->textLabel()->text() + "]");
      }
    }
    return out;
  }
  std::shared_ptr<HeldQueue> fetches_;
  std::shared_ptr<JQStock> tencent_;
  std::shared_ptr<JWNewsController> list_;
};

TEST_F(NewsControllerTest, HeadlinesAreCutAtThirtySevenWidthUnits) {
  const std::string ideograph = "股";  // U+80A1, two units
  std::string twenty, eighteen;
  for (int i = 0; i < 20; ++i) twenty += ideograph;
  for (int i = 0; i < 18; ++i) eighteen += ideograph;
  const std::string latin36(36, 'a');
  // A title is cut before the character that brings its width to 37. Eighteen ideographs make 36
  // units and the nineteenth would make 38, so twenty become eighteen and three dots. Thirty-six
  // Latin letters fit whole, and one more is cut off again.
  const std::pair<std::string, std::string> cases[] = {
      {twenty, eighteen + "..."},
      {latin36, latin36},
      {latin36 + "b", latin36 + "..."},
      {std::string(35, 'x') + ideograph, std::string(35, 'x') + "..."},  // 35 + 2 reaches 37
      {eighteen + "z", eighteen + "..."},                                 // 36 + 1
      {"腾讯（00700）：回购", "腾讯（00700）：回购"},                    // full-width marks count 1
      {"", ""},
      {std::string(40, '\xE4'), std::string(36, '\xE4') + "..."},  // broken UTF-8: a byte a character
  };
  for (const auto& [title, shown] : cases) EXPECT_EQ(JWNewsTableViewCell::shortenedTitle(title), shown) << title;
}

TEST_F(NewsControllerTest, TimesAreShownInTwentyFourHourForm) {
  EXPECT_EQ(JWNewsTableViewCell::timeTextForDate(kAfternoon), "2023-11-15 15:30");
  // Fifteen hours earlier is half past midnight on the same day, where a twelve-hour form would
  // show 12:30.
  EXPECT_EQ(JWNewsTableViewCell::timeTextForDate(kAfternoon - 15 * 3600), "2023-11-15 00:30");
}

TEST_F(NewsControllerTest, ShowsElevenRowsAndTheFullListBehindTheButton) {
  auto nav = std::make_shared<JWPanNavController>(std::make_shared<JWBaseViewController>());
  list_->setNavController(nav);
  list_->setStock(tencent_);
  EXPECT_EQ(JQStockInfo::observerCount(tencent_->ID()), 1u);
  EXPECT_EQ(fetches_->tasks.size(), 1u);
  // The fetch is still held, so the list has only its no-data row.
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"[暂无相关数据]"}));

  deliver(answer(*tencent_, 25));
  // The list keeps all 25 items while it shows 11, because the button hands the whole set on.
  EXPECT_EQ(list_->allNews().size(), 25u);
  EXPECT_EQ(list_->newsItems().size(), 11u);
  EXPECT_EQ(list_->tableView()->numberOfRowsInSection(0), 11);
  EXPECT_EQ(list_->tableView()->frame(), quotestyle::news::kTable);
  EXPECT_FALSE(list_->tableView()->isScrollEnabled());
  EXPECT_EQ(list_->moreButton()->frame(), quotestyle::news::kMoreButton);
  EXPECT_EQ(list_->moreButton()->titleForState(ControlStateNormal), "点击查看更多");

  list_->moreButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
  auto full = std::dynamic_pointer_cast<JWNewsController>(nav->viewControllers().back());
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->isMoreNewsController());
  EXPECT_EQ(full->title(), "腾讯控股-资讯");
  EXPECT_EQ(full->newsItems().size(), 25u);
  EXPECT_EQ(full->tableView()->numberOfRowsInSection(0), 25);
  EXPECT_EQ(full->tableView()->frame(), (Rect{0, 0, 320, 416}));
  EXPECT_TRUE(full->tableView()->isScrollEnabled());
  EXPECT_TRUE(full->moreButton()->isHidden());
  // The bounds change before the next list is made, so that its layout uses the taller screen. 568
  // less 64 gives the 504 expected below, as 480 less 64 gives 416.
  Screen::setBounds({320, 568});
  auto tall = std::make_shared<JWNewsController>();
  tall->setToFitMoreNewsStyleWithAllNews(list_->allNews(), "x");
  EXPECT_EQ(tall->tableView()->frame(), (Rect{0, 0, 320, 504}));
  EXPECT_EQ(full->stockInfoReceiver(), nullptr);  // it asks nothing of the news service
}

TEST_F(NewsControllerTest, EachAnswerReusesTheRowsCells) {
  list_->setStock(tencent_);
  uitest::CellCensus census;
  for (int i = 0; i < 100; ++i) {
    // The prefix alternates so that each answer changes every title and the rows really have to be
    // filled again.
    deliver(answer(*tencent_, 25, i % 2 ? "新闻" : "快讯"));
    census.take(*list_->tableView());
  }
  // Without visible rows the two limits below would hold for an empty census as well.
  EXPECT_EQ(list_->tableView()->indexPathsForVisibleRows().size(), 11u);
  // A hundred answers of eleven rows are 1,100 fillings, and they must be served by at most eleven
  // cells.
  EXPECT_LE(census.distinct(), 11u);
  EXPECT_EQ(census.alive(), census.distinct());
}

TEST_F(NewsControllerTest, AWarrantShowsItsUnderlyingsNews) {
  auto warrant = JQAppData::shareInstance()->stockByCode("10001");
  ASSERT_TRUE(warrant);
  // The rest of the test depends on this link between the two stocks.
  ASSERT_EQ(warrant->underlineID(), tencent_->ID());
  list_->setStock(warrant);
  // setStock swaps the warrant for its underlying before it registers, so the observer stands
  // under the underlying's ID and answers for that ID are accepted.
  EXPECT_EQ(list_->stock(), tencent_);
  EXPECT_EQ(JQStockInfo::observerCount(tencent_->ID()), 1u);
  EXPECT_EQ(JQStockInfo::observerCount(warrant->ID()), 0u);
  deliver(answer(*tencent_, 3, "腾讯"));
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"腾讯1", "腾讯2", "腾讯3"}));
}

TEST_F(NewsControllerTest, KeepsItsRowsOnANilAnswerAndDropsAnswersForOtherStocks) {
  auto hsbc = JQAppData::shareInstance()->stockByCode("00005");
  ASSERT_TRUE(hsbc);
  list_->setStock(tencent_);
  deliver(answer(*tencent_, 2, "腾讯"));
  deliver(nullptr);
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"腾讯1", "腾讯2"}));

  list_->setStock(hsbc);
  EXPECT_EQ(JQStockInfo::observerCount(tencent_->ID()), 0u);
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"[暂无相关数据]"}));  // not the previous stock's
  deliver(answer(*tencent_, 4, "腾讯"));  // late, for the stock shown before
  EXPECT_EQ(list_->newsItems().size(), 0u);
  deliver(answer(*hsbc, 1, "汇丰"));
  // The late answer is tried again now that the list has rows of its own, which it must not
  // replace.
  deliver(answer(*tencent_, 4, "腾讯"));
  EXPECT_EQ(shownTitles(), (std::vector<std::string>{"汇丰1"}));
  EXPECT_EQ(list_->stockInfo()->stockID(), hsbc->ID());
}

TEST_F(NewsControllerTest, NoStockRegistersNothingAndTheSameStockAsksNothing) {
  list_->setStock(tencent_);
  // The list already has this stock, so neither a second fetch nor a second observer may follow.
  list_->setStock(tencent_);
  EXPECT_EQ(fetches_->tasks.size(), 1u);
  EXPECT_EQ(JQStockInfo::observerCount(tencent_->ID()), 1u);
  list_->setStock(nullptr);
  EXPECT_EQ(JQStockInfo::observerCount(tencent_->ID()), 0u);
  EXPECT_EQ(fetches_->tasks.size(), 1u);
  EXPECT_EQ(list_->stock(), nullptr);
  // A list that goes unregisters.
  list_->setStock(tencent_);
  EXPECT_EQ(JQStockInfo::observerCount(tencent_->ID()), 1u);
  list_.reset();
  EXPECT_EQ(JQStockInfo::observerCount(tencent_->ID()), 0u);
}

TEST_F(NewsControllerTest, ATappedHeadlineOpensTheArticle) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  auto quote = std::make_shared<JWBaseViewController>();
  auto nav = std::make_shared<JWPanNavController>(quote);
  window->setRootViewController(nav);
  quote->view()->addSubview(list_->view());
  ScreenRegistry::registerScreen(JWNewsDetailsShowing::kIdentifier, [] { return std::make_shared<ArticleStandIn>(); });
  list_->setNavController(nav);
  list_->setStock(tencent_);
  deliver(answer(*tencent_, 5, "腾讯"));

  // The no-data row of another list does nothing.
  auto empty = std::make_shared<JWNewsController>();
  empty->setNavController(nav);
  // Row 0 is the no-data row while newsItems() is empty, so taking the row as an index would read
  // past the end.
  empty->didSelectRowAtIndexPath(*empty->tableView(), {0, 0});
  EXPECT_EQ(nav->viewControllers().size(), 1u);

  const Rect row = list_->tableView()->rectForRowAtIndexPath({0, 2});
  // A null view means window coordinates, which is what the touch needs. The list's view therefore
  // has to be in the window by now.
  touches().tap(list_->tableView()->convertPointToView({row.midX(), row.midY()}, nullptr));
  advance(0.5);
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  auto article = std::dynamic_pointer_cast<ArticleStandIn>(nav->viewControllers().back());
  ASSERT_TRUE(article);
  // The article gets the very item of the tapped row, not a copy: row 2 is the third headline.
  EXPECT_EQ(article->newsItem(), list_->newsItems()[2]);
  EXPECT_EQ(article->title(), "腾讯控股-资讯");
  EXPECT_EQ(article->headlineLabel()->text(), "腾讯3");
  // The row is deselected after the tap, so it is not still marked when the user comes back.
  EXPECT_FALSE(list_->tableView()->indexPathForSelectedRow());
  ASSERT_TRUE(Window::screenImage(2).writePng((reviewFolder("news") / "article_stand_in.png").string()));
  window->setRootViewController(nullptr);
}

TEST_F(NewsControllerTest, TheRegisteredArticleScreenIsTheOneOpened) {
  struct Article : JWBaseViewController, JWNewsDetailsShowing {
    void setNewsItem(std::shared_ptr<JQStockInfoItem> item, const std::string& title) override {
      shown = item;
      conTitle = title;
    }
    std::shared_ptr<JQStockInfoItem> shown;
    std::string conTitle;
  };
  ScreenRegistry::registerScreen(JWNewsDetailsShowing::kIdentifier, [] { return std::make_shared<Article>(); });
  auto nav = std::make_shared<JWPanNavController>(std::make_shared<JWBaseViewController>());
  list_->setNavController(nav);
  list_->setStock(tencent_);
  deliver(answer(*tencent_, 3));
  // Called directly, so this test needs no window and no touch.
  list_->didSelectRowAtIndexPath(*list_->tableView(), {0, 1});
  auto article = std::dynamic_pointer_cast<Article>(nav->viewControllers().back());
  ASSERT_TRUE(article);
  EXPECT_EQ(article->shown, list_->newsItems()[1]);
  // The list passes the bare name of the stock. The "-资讯" ending is left to the article screen to
  // add.
  EXPECT_EQ(article->conTitle, "腾讯控股");
}

TEST_F(NewsControllerTest, RendersElevenHeadlinesForReview) {
  Screen::setBounds({320, 568});
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 568});
  window->makeKeyAndVisible();
  window->addSubview(list_->view());
  list_->view()->setFrame({0, 20, 320, 519});
  list_->setStock(tencent_);
  auto info = answer(*tencent_, 25);
  // Both new titles are wider than 37 units, one in ideographs and one in Latin letters, so the
  // picture shows each kind cut. They are set before the answer is delivered, as the rows are
  // filled from it then.
  info->mtAryNewsItem()[0]->setTitle("腾讯控股：第三季度收入同比增长百分之十，游戏与广告业务表现强劲");
  info->mtAryNewsItem()[1]->setTitle("Tencent announces share buyback programme of HK$100 billion");
  deliver(info);
  const Image image = Window::screenImage(2);
  ASSERT_TRUE(image.writePng((reviewFolder("news") / "news_list.png").string()));
  // The button's blue title sits below the eleventh row.
  int blue = 0;
  // The image has two pixels to a point. The list's view starts at y 20, so the strip searched
  // runs from point 504 to 539, pixels 1008 to 1077.
  for (int x = 2 * 100; x < 2 * 220; ++x)
    for (int y = 2 * (20 + 484); y < 2 * (20 + 519); ++y) {
      const auto c = rgbAt(image, x, y);
      if (c.b > 120 && c.r < 60) ++blue;
    }
  EXPECT_GT(blue, 50);
  // The window belongs to this test but the list to the fixture, so its view is taken out before
  // the window goes.
  list_->view()->removeFromSuperview();
}

}  // namespace
