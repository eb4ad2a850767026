// The subscription screen as a user walks it, against the broker: the rows
// of the issues and their buttons, the quantity list with its confirmation,
// withdrawal, the prospectus, pull-to-refresh and the way to the records.

#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <algorithm>

#include "tests/ui/ipo/IpoScreenSupport.h"
#include "tests/ui/support/CellCensus.h"
#include "ui/ipo/JWIPOMetrics.h"
#include "ui/ipo/JWIPOQuantListCell.h"
#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/ipo/JWIPOSSubscribeController.h"
#include "ui/ipo/JWIPOStockCell.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/kit/JWURLScreen.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Font.h"

namespace {

using devbroker::IpoService;
using ipotest::Op;
using uikit::IndexPath;
using uikit::Rect;

// The in-app web page lives in the shell, above this layer: a page that
// keeps and shows the address it was handed answers in its place.
class WebPageStandIn : public JWBaseViewController, public JWURLScreen {
 public:
  // The address has to be handed over before the view loads, because viewDidLoad() copies it into
  // the label once and later changes would not show.
  void initWithURLString(const std::string& urlString) override { urlString_ = urlString; }
  const std::string& urlString() const { return urlString_; }
  void viewDidLoad() override {
    JWBaseViewController::viewDidLoad();
    setTitle("网页");
    view()->setBackgroundColor(jwipo::screenBackground());
    auto address = std::make_shared<uikit::Label>(uikit::Rect{15, 20, 290, 120});
    address->setNumberOfLines(0);
    // An address has few or no spaces to break at, so it wraps between characters and over as many
    // lines as it needs.
    address->setLineBreakMode(uikit::LineBreakMode::CharWrap);
    address->setFont(uikit::Font::systemFont(13));
    address->setTextColor(jwipo::lightText());
    address->setBackgroundColor(uikit::Color::clear());
    address->setText(urlString_);
    view()->addSubview(address);
  }

 private:
  std::string urlString_;
};

// The fixture drives the screen by stock code instead of row number. rowOf() finds the row,
// visibleRow() brings it into view, and openQuantities() taps a button and waits until the
// quantity list belongs to that issue. The list's contents arrive later than the tap, so tests
// read quantRow() after that wait.
class SubscribeScreenTest : public ipotest::IpoScreenTest {
 protected:
  void open(bool container = true) {
    screen_ = std::make_shared<JWIPOSSubscribeController>(manager_);
    show(screen_, container);
  }
  JWIPOStockCell* row(int r) {
    return dynamic_cast<JWIPOStockCell*>(screen_->tableView()->cellForRowAtIndexPath({0, r}));
  }
  // Positions in the screen's list of issues equal row numbers in the table. An unknown code gives
  // -1, which visibleRow() turns into null.
  int rowOf(const std::string& code) {
    const auto& list = screen_->enableSubscribeIPOStocks();
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i]->code() == code) return int(i);
    }
    return -1;
  }
  // Scrolls the row into view and returns its cell.
  JWIPOStockCell* visibleRow(const std::string& code) {
    const int r = rowOf(code);
    if (r < 0) return nullptr;
    // The jump is made without animation and followed by a layout pass, so the cell for the row
    // exists when it is looked up.
    screen_->tableView()->scrollToRowAtIndexPath({0, r}, false);
    window_->layoutIfNeeded();
    return row(r);
  }
  // Taps a button of a row and waits for the quantity list of its issue to
  // rest.
  void openQuantities(JWIPOStockCell* cell, uikit::Button* button) {
    ASSERT_TRUE(cell && button);
    ASSERT_FALSE(button->isHidden());
    // The issue is kept before the tap, since opening the list scrolls the table and the cell may
    // be given to another issue by the time the wait compares.
    const auto stock = cell->stock();
    const int64_t tag = button == cell->editButton() ? JWIPOSSubscribeController::kEditTag
                                                     : JWIPOSSubscribeController::kSubscribeTag;
    tap(*button);
    // Four things must hold together: the list exists, its tag matches the button, the issue is
    // the chosen one and the quantities are that issue's, sorted. Checking less could accept a
    // list still showing what an earlier opening left behind.
    ASSERT_TRUE(waitFor([&] {
      return screen_->quantListTableView() && screen_->quantListTableView()->tag() == tag &&
             screen_->subscribeStock() == stock &&
             screen_->subscribeStockQuantList() == JWIPOSSubscribeController::sortedQuantities(stock->priceListDic());
    }));
    advance(0.5);
  }
  JWIPOQuantListCell* quantRow(int r) {
    // The quantity list must be open; the table pointer is used without a check.
    return dynamic_cast<JWIPOQuantListCell*>(screen_->quantListTableView()->cellForRowAtIndexPath({0, r}));
  }

  std::shared_ptr<JWIPOSSubscribeController> screen_;
};

TEST_F(SubscribeScreenTest, AnEmptyStoreShowsOneNoDataRow) {
  open();
  auto* table = screen_->tableView();
  ASSERT_EQ(table->numberOfRowsInSection(0), 1);
  // The placeholder takes the full height of an issue's row, unlike the records screen, where it
  // is 44 high.
  EXPECT_EQ(table->rectForRowAtIndexPath({0, 0}).height(), jwipo::kStockRowHeight);
  auto* cell = dynamic_cast<JWTableViewCell*>(table->cellForRowAtIndexPath({0, 0}));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->textLabel()->text(), "暂无相关数据");
  EXPECT_EQ(screen_->title(), "新股认购");
  ASSERT_TRUE(screen_->navigationItem().rightBarButtonItem);
  EXPECT_EQ(screen_->recordButton()->currentTitle(), "记录");
  EXPECT_EQ(screen_->recordButton()->frame().size, (uikit::Size{45, 25}));
}

TEST_F(SubscribeScreenTest, RowsShowEachIssueAndTheActionsItsStateAllows) {
  open();
  loadList();  // arrives through the store while the screen shows
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 4);
  auto* logistics = row(0);
  ASSERT_TRUE(logistics);
  EXPECT_EQ(logistics->nameLabel()->text(), "京东物流 (02618)");
  EXPECT_EQ(logistics->admissionLabel()->text(), "20,383.35港币");
  EXPECT_EQ(logistics->lotSizeLabel()->text(), "（每手500股）");
  const auto* admission = logistics->admissionLabel();
  // The lot size follows the amount: its x is the amount's x plus the measured width of that text
  // plus 5. A longer amount pushes it to the right, so a fixed position would fail.
  EXPECT_DOUBLE_EQ(logistics->lotSizeLabel()->frame().x(),
                   admission->frame().x() + admission->font().sizeOfText(admission->text()).width + 5);
  EXPECT_EQ(logistics->endTimeLabel()->text(), listed("02618")->endTimeString());
  EXPECT_EQ(logistics->publishTimeLabel()->text(), listed("02618")->boardTimeString());
  EXPECT_EQ(logistics->subscibedLabe()->text(), "0股");
  EXPECT_EQ(visibleRow("09999")->admissionLabel()->text(), "12,726.97港币") << "no currency: 港币";

  struct Case {
    const char* code;
    bool subscribe, edit, cancel;
  };
  // 02160: the new user's subscription, which may still change or go while its issue is open.
  for (const Case& c : {Case{"02618", true, false, false}, Case{"02160", false, true, true}}) {
    auto* cell = visibleRow(c.code);
    ASSERT_TRUE(cell) << c.code;
    EXPECT_EQ(!cell->subcribeButton()->isHidden(), c.subscribe) << c.code;
    EXPECT_EQ(!cell->editButton()->isHidden(), c.edit) << c.code;
    EXPECT_EQ(!cell->cancelButton()->isHidden(), c.cancel) << c.code;
    EXPECT_FALSE(cell->nameButton()->isHidden());
  }
}

TEST_F(SubscribeScreenTest, ASubscribedIssueShowsItsQuantityWithModifyAndWithdraw) {
  // The subscription is entered at the broker before the list is loaded, so the quantity and the
  // buttons come purely from what the list says.
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 1000));
  loadList();
  open();
  auto* cell = visibleRow("02618");
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->subscibedLabe()->text(), "1000股");
  EXPECT_TRUE(cell->subcribeButton()->isHidden());
  ASSERT_FALSE(cell->editButton()->isHidden());
  ASSERT_FALSE(cell->cancelButton()->isHidden());
  const auto shot = picture("subscribed_row");
  // The withdraw button's red and the modify button's grey, beside the title.
  const auto red = uitest::colourAt(shot, *cell->cancelButton(), {6, 14});
  EXPECT_GT(red.r, 180) << red;
  EXPECT_LT(red.g, 110) << red;
  const auto grey = uitest::colourAt(shot, *cell->editButton(), {6, 14});
  EXPECT_NEAR(grey.r, grey.b, 30) << grey;
  EXPECT_GT(grey.g, 100) << grey;
  // The name in the issues' blue on the card's light band.
  EXPECT_TRUE(uitest::near(uitest::colourAt(shot, *cell->bgImageView(), {300, 3}), uitest::Rgb{222, 227, 235}, 6));
}

TEST_F(SubscribeScreenTest, TheQuantityListOpensBelowTheIssueInNumericOrder) {
  // The keys are text but must sort by value. Sorted as text, "1000" and "10000" would come before
  // "200", and "500" would end up last.
  EXPECT_EQ(JWIPOSSubscribeController::sortedQuantities({{"500", 1}, {"1000", 2}, {"10000", 3}, {"200", 4}}),
            (std::vector<std::string>{"200", "500", "1000", "10000"}));
  loadList();
  open();
  openQuantities(visibleRow("06618"), visibleRow("06618")->subcribeButton());
  EXPECT_EQ(screen_->subscribeStock(), listed("06618"));
  EXPECT_EQ(screen_->subscribeStockQuantList(),
            (std::vector<std::string>{"400", "3200", "40000", "400000", "1226800", "10000000"}));
  EXPECT_EQ(screen_->quantListTableView()->tag(), JWIPOSSubscribeController::kSubscribeTag);
  // The list sits at the bottom of a view 416 high: 416 less its own 288 leaves it starting at
  // 128. Inside it, the table begins below a strip of 35 and fills the remaining 253.
  EXPECT_EQ(screen_->quantListPopupView()->frame(), (Rect{0, 416 - 288, 320, 288}));
  EXPECT_EQ(screen_->quantListTableView()->frame(), (Rect{0, 35, 320, 253}));
  EXPECT_FALSE(screen_->tableView()->isScrollEnabled());
  // The chosen issue is the third row, so two row heights of scrolling put it at the top, where it
  // stays readable above the list. Scrolling is switched off meanwhile to hold it there.
  EXPECT_EQ(screen_->tableView()->contentOffset().y, 2 * jwipo::kStockRowHeight) << "the issue's row on top";
  EXPECT_EQ(screen_->quantListTableView()->rectForRowAtIndexPath({0, 0}).height(), 30);

  // Amounts from their integer thousandths, exact at any size.
  const char* costs[] = {"16,384.03", "134,219", "1,654,875", "16,548,750", "50,250,012.5", "413,727,539.2"};
  for (int r = 0; r < 6; ++r) {
    auto* cell = quantRow(r);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->costText(), costs[r]);
    EXPECT_EQ(cell->currency(), "港币:  ");
  }
  const auto shot = picture("quantities");
  // The amounts are drawn in the theme's rise colour.
  bool rise = false;
  auto* cell = quantRow(4);
  // Where the strokes of the digits fall depends on the font, so the area of the amount is
  // searched in half-point steps until one pixel matches. The wide tolerance allows for softened
  // glyph edges.
  for (double x = 182; x < 300 && !rise; x += 0.5) {
    for (double y = 7; y < 22 && !rise; y += 0.5) {
      rise = uitest::near(uitest::colourAt(shot, *cell, {x, y}), uitest::Rgb{224, 53, 0}, 20);
    }
  }
  EXPECT_TRUE(rise);
}

TEST_F(SubscribeScreenTest, OnTheTallScreenTheListIsTaller) {
  // The bounds have to change before the new window is made, because the window takes its size
  // from them. It then replaces the fixture's window, so that the screen opened below is laid out
  // at 568.
  uikit::Screen::setBounds({320, 568});
  window_ = std::make_shared<uikit::Window>(uikit::Screen::bounds());
  uikit::Window::setApplicationWindow(window_.get());
  loadList();
  open();
  openQuantities(visibleRow("09999"), visibleRow("09999")->subcribeButton());
  // The screen's height less 64 leaves 504, and 504 less 376 is 128, the same top edge as on the
  // shorter screen. All the extra height goes to the list, whose table gets 341.
  EXPECT_EQ(screen_->quantListPopupView()->frame(), (Rect{0, 504 - 376, 320, 376}));
  EXPECT_EQ(screen_->quantListTableView()->frame().height(), 376 - 35);
  EXPECT_EQ(quantRow(0)->currency(), "港币:  ") << "an issue without currency reads 港币";
}

TEST_F(SubscribeScreenTest, ConfirmingAQuantitySubscribesAndClosesTheListAtOnce) {
  ipo_.setSeedHistory(false);
  loadList();
  open();
  openQuantities(visibleRow("02618"), visibleRow("02618")->subcribeButton());
  // 500, 1000, ...: the second row.
  tap(*quantRow(1));
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "新股认购确认");
  EXPECT_EQ(alert->message(), "请确认是否认购 1000股 京东物流(02618)");
  EXPECT_EQ(alert->cornerRadius(), 8);
  ASSERT_EQ(alert->items().size(), 2u);
  EXPECT_EQ(alert->items()[0].title, "取消");
  EXPECT_EQ(alert->items()[0].type, JWAlertViewButtonTypeCancel);
  EXPECT_EQ(alert->items()[1].title, "确认认购");
  EXPECT_EQ(alert->items()[1].type, JWAlertViewButtonTypeDefault);
  // Button 0 is the cancel button in this alert. Cancelling must leave the list, the chosen issue
  // and the broker untouched, which lets the same row be tapped again below.
  tapAlertButton(0);
  EXPECT_TRUE(screen_->quantListPopupView()) << "cancel leaves the list open";
  EXPECT_EQ(screen_->subscribeStock(), listed("02618"));
  EXPECT_EQ(ipo_.callCount(Op::kSubscribe), 0u);

  // With the answer held back, whatever closes the list must happen on confirmation, not on the
  // reply.
  ipo_.holdNext(Op::kSubscribe, 1);
  tap(*quantRow(1));
  tapAlertButton(1);
  EXPECT_FALSE(screen_->quantListPopupView()) << "closed before the server answers";
  EXPECT_FALSE(screen_->subscribeStock());
  EXPECT_TRUE(screen_->tableView()->isScrollEnabled());
  ASSERT_TRUE(ipo_.waitForHeld(1, std::chrono::seconds(5)));
  // Index 4 follows from the pair order: user_id, web_session_key, stock_code, stock_name,
  // stock_num.
  EXPECT_EQ(http_.received().back().queryPairs[4], (std::pair<std::string, std::string>{"stock_num", "1000"}));
  ipo_.releaseHeld();
  // The first list request was loadList(); the second is the one the client makes by itself after
  // a successful subscription. The new quantity in the row comes from that one.
  ASSERT_TRUE(settle(Op::kList, 2));
  advance(0.5);
  auto* cell = visibleRow("02618");
  EXPECT_EQ(cell->subscibedLabe()->text(), "1000股");
  EXPECT_FALSE(cell->editButton()->isHidden());
  EXPECT_THAT(notices(), ::testing::Contains("认购申请成功"));
}

TEST_F(SubscribeScreenTest, AnIssueThatTurnsModifiableWhileTheListIsOpenIsModified) {
  ipo_.setSeedHistory(false);
  loadList();
  open();
  openQuantities(visibleRow("02618"), visibleRow("02618")->subcribeButton());
  ASSERT_EQ(screen_->quantListTableView()->tag(), JWIPOSSubscribeController::kSubscribeTag);
  // Subscribed meanwhile (another device); the next list says so.
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 500));
  loadList();
  // row() is used instead of visibleRow() so that the table is not scrolled while the quantity
  // list is open.
  auto* cell = row(rowOf("02618"));
  ASSERT_TRUE(cell);
  ASSERT_FALSE(cell->editButton()->isHidden());
  // Opening again through the other button must turn the open list from subscribing to modifying.
  // If the old tag survived, the confirmation would send a second subscription.
  openQuantities(cell, cell->editButton());
  EXPECT_EQ(screen_->quantListTableView()->tag(), JWIPOSSubscribeController::kEditTag);
  // Pointers are compared, not codes: the second load brought new issue objects, and the screen
  // must hold the current one instead of the one it was opened with.
  EXPECT_EQ(screen_->subscribeStock(), listed("02618")) << "the issue as listed now";
  tap(*quantRow(2));  // 1500
  tapAlertButton(1);
  ASSERT_TRUE(settle(Op::kModify, 1));
  EXPECT_EQ(ipo_.callCount(Op::kSubscribe), 0u);
  EXPECT_EQ(http_.received().back().path, IpoService::kListPath) << "then the list again";
  // Two list requests came from loadList() and the third follows the modification.
  ASSERT_TRUE(settle(Op::kList, 3));
  EXPECT_EQ(listed("02618")->orderQuant(), "1500");
}

TEST_F(SubscribeScreenTest, ReopeningForAnotherIssueTakesItsRows) {
  loadList();
  open();
  openQuantities(visibleRow("02618"), visibleRow("02618")->subcribeButton());
  // Kept for an identity check: the same popup object has to serve the second issue.
  auto* popup = screen_->quantListPopupView();
  // Another issue's button, while the list is still open.
  auto* games = row(rowOf("09999"));
  ASSERT_TRUE(games);
  // The handler is called directly, without a tap that would have to hit the button, so it does
  // not matter what covers the row.
  games->handleSubscribeButton();
  // The two issues differ in their smallest quantity, 500 for the first and 100 for this one, so a
  // leading "100" shows that the new quantities have replaced the old.
  ASSERT_TRUE(waitFor([&] { return screen_->subscribeStockQuantList().front() == "100"; }));
  advance(0.5);
  EXPECT_EQ(screen_->quantListPopupView(), popup) << "the same list, reused";
  EXPECT_EQ(screen_->quantListTableView()->numberOfRowsInSection(0), 7);
  EXPECT_EQ(quantRow(0)->quant(), "100");
}

TEST_F(SubscribeScreenTest, ReopeningTheQuantityListForIssueAfterIssueReusesItsRows) {
  loadList();
  open();
  openQuantities(visibleRow("02618"), visibleRow("02618")->subcribeButton());
  uitest::CellCensus census;
  std::size_t mostShown = 0;
  for (int i = 0; i < 12; ++i) {
    // Even turns open 09999 and odd ones 02618. As 02618 is open before the loop, each turn
    // changes the issue and none merely repeats the last.
    const std::string code = i % 2 ? "02618" : "09999";
    const auto quantities = JWIPOSSubscribeController::sortedQuantities(listed(code)->priceListDic());
    // Each opening scrolls its issue to the top, so the other issue's row
    // may have left the table's view: brought back before its button.
    auto* issue = visibleRow(code);
    ASSERT_TRUE(issue) << code;
    issue->handleSubscribeButton();
    // The issue is chosen at once, its quantities come sorted from another
    // thread: the list is open for it when it holds them.
    ASSERT_TRUE(waitFor([&] { return screen_->subscribeStockQuantList() == quantities; })) << code;
    advance(0.5);
    ASSERT_EQ(screen_->quantListTableView()->numberOfRowsInSection(0), int(quantities.size())) << code;
    ASSERT_TRUE(quantRow(0));
    EXPECT_EQ(quantRow(0)->quant(), quantities.front()) << code;
    census.take(*screen_->quantListTableView());
    // The number of rows in view may differ between the two issues, so the bound uses the larger
    // one.
    mostShown = std::max(mostShown, screen_->quantListTableView()->indexPathsForVisibleRows().size());
  }
  // Made anew, twelve lists would show a dozen times as many row objects;
  // reused, about one list's worth (a row half in view may add one).
  EXPECT_LE(census.distinct(), mostShown + 1);
}

TEST_F(SubscribeScreenTest, ATapOutsideTheButtonsClosesTheListAndScrollsBack) {
  loadList();
  open();
  screen_->tableView()->setContentOffset({0, 40});
  openQuantities(row(1), row(1)->subcribeButton());
  // The offset from before the opening must be what is remembered, not the one after the table has
  // moved the issue to the top. From 40 the table goes to one row height, and closing brings it
  // back to 40.
  const auto remembered = screen_->tableOldContentOffSet();
  EXPECT_EQ(remembered, (uikit::Point{0, 40}));
  EXPECT_EQ(screen_->tableView()->contentOffset().y, jwipo::kStockRowHeight);
  // The card's caption area of the row on top: no button there.
  tapAt(*screen_->tableView(), {40, screen_->tableView()->contentOffset().y + 50});
  advance(1.0);
  EXPECT_FALSE(screen_->quantListPopupView());
  EXPECT_FALSE(screen_->subscribeStock());
  EXPECT_TRUE(screen_->tableView()->isScrollEnabled());
  EXPECT_EQ(screen_->tableView()->contentOffset(), remembered);

  // Without a list open, the same tap goes back to the offset of the last opening.
  screen_->tableView()->setContentOffset({0, 100});
  tapAt(*screen_->tableView(), {40, 185});  // a caption of the second row
  advance(1.0);
  EXPECT_EQ(screen_->tableView()->contentOffset(), remembered);
}

TEST_F(SubscribeScreenTest, TheNameOpensTheProspectusThatTheBrokerServes) {
  uikit::ScreenRegistry::registerScreen("JWWebViewController", [] { return std::make_shared<WebPageStandIn>(); });
  loadList();
  open();
  auto* cell = visibleRow("02160");
  tap(*cell->nameButton());
  advance(0.5);
  auto* page = dynamic_cast<WebPageStandIn*>(nav_->topViewController());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->urlString(), ipo_.prospectusURL("02160"));
  EXPECT_EQ(page->urlString(), listed("02160")->prospectusString());
  // Fetching the address shows that it leads to a real page, not merely that two strings agree. In
  // the page's HTML the "&" of the name is escaped, hence "&amp;" in the search text.
  const auto served = platform::HttpClient::get(page->urlString());
  ASSERT_TRUE(served.ok());
  EXPECT_NE(served.body.find("康&amp;健医疗-B"), std::string::npos);
  picture("prospectus_stand_in");

  // Without a prospectus, nothing.
  nav_->popToRootViewControllerAnimated(false);
  auto bare = std::make_shared<JWIPOStock>();
  bare->setCode("01234");
  bare->setStockState(-1);
  // One issue with no prospectus address replaces the whole list, so row 0 is that issue.
  JWIPOData::sharedInstance()->setEnableSubscribeStocks(JWIPOData::Stocks{bare});
  tap(*row(0)->nameButton());
  advance(0.5);
  // The root is the sole controller left, so the tap pushed nothing.
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(SubscribeScreenTest, WithdrawingAsksFirstThenWithdraws) {
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 1000));
  loadList();
  open();
  tap(*visibleRow("02618")->cancelButton());
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "撤回认购");
  EXPECT_EQ(alert->message(), "您确认撤回已提交的 1000股 京东物流(02618)认购申请吗？");
  ASSERT_EQ(alert->items().size(), 2u);
  // The order is the reverse of the subscription alert: here button 0 confirms and button 1 goes
  // back. The indexes passed to tapAlertButton() below depend on it.
  EXPECT_EQ(alert->items()[0].title, "确定");
  EXPECT_EQ(alert->items()[0].type, JWAlertViewButtonTypeDefault);
  EXPECT_EQ(alert->items()[1].title, "返回");
  EXPECT_EQ(alert->items()[1].type, JWAlertViewButtonTypeCancel);
  tapAlertButton(1);
  // Going back must not reach the broker; the count is checked before the second, confirmed
  // attempt raises it.
  EXPECT_EQ(ipo_.callCount(Op::kCancel), 0u);

  tap(*visibleRow("02618")->cancelButton());
  tapAlertButton(0);
  ASSERT_TRUE(settle(Op::kCancel, 1));
  // Both the withdrawal and the list request that follows it have to finish, since the row returns
  // to "0股" and its subscribe button through the reloaded list.
  ASSERT_TRUE(settle(Op::kList, 2));
  advance(0.5);
  auto* cell = visibleRow("02618");
  EXPECT_FALSE(cell->subcribeButton()->isHidden());
  EXPECT_EQ(cell->subscibedLabe()->text(), "0股");
  EXPECT_THAT(notices(), ::testing::Contains("撤回认购成功"));
}

TEST_F(SubscribeScreenTest, NoWithdrawalOutsideTheRootContainerOrWithoutATradeID) {
  ASSERT_TRUE(ipo_.subscribe(42, "02618", 1000));
  loadList();
  // Shown without the root container, the screen must not ask at all, although the issue itself
  // could be withdrawn.
  open(false);
  tap(*visibleRow("02618")->cancelButton());
  EXPECT_FALSE(JWAlertView::currentAlertView());

  // The screen is shown in the container again, so that when no alert appears below, the cause is
  // the missing trade ID or the empty order and not the way the screen is shown.
  open();
  auto noTrade = std::make_shared<JWIPOStock>();
  noTrade->setStockState(0);
  // The issue has a quantity and looks subscribed, but without a trade ID there is nothing to name
  // in a cancel request.
  noTrade->setOrderQuant("500");
  JWIPOSSubscribeController::showCancelAlertWithIPOStock(noTrade);
  EXPECT_FALSE(JWAlertView::currentAlertView());
  JWIPOSSubscribeController::showCancelAlertWithIPOStock(std::shared_ptr<JWIPOOrder>());
  EXPECT_FALSE(JWAlertView::currentAlertView());
}

TEST_F(SubscribeScreenTest, PullToRefreshAsksForTheListASecondLater) {
  loadList();
  open();
  const size_t before = ipo_.callCount(Op::kList);
  pull(*screen_->tableView());
  EXPECT_TRUE(screen_->reloading());
  // The request is due one second after the pull: at 0.9 the count must be unchanged, at 1.1 the
  // reloading flag is down and the list has been asked for.
  advance(0.9);
  EXPECT_EQ(ipo_.callCount(Op::kList), before);
  advance(0.2);
  EXPECT_FALSE(screen_->reloading());
  ASSERT_TRUE(settle(Op::kList, before + 1));
}

TEST_F(SubscribeScreenTest, AScreenClosedDuringItsRefreshRunsNothingAfterwards) {
  loadList();
  open();
  const size_t before = ipo_.callCount(Op::kList);
  pull(*screen_->tableView());
  ASSERT_TRUE(screen_->reloading());
  // The weak pointer shows whether the screen really goes once the window, nav_ and screen_ have
  // let go of it. Half a second later the refresh is not yet due, so a pending timer that owned
  // the screen would be caught by the expiry check.
  std::weak_ptr<JWIPOSSubscribeController> gone = screen_;
  window_->setRootViewController(std::make_shared<ipotest::PlainRoot>());
  nav_.reset();
  screen_.reset();
  advance(0.5);
  ASSERT_TRUE(gone.expired());
  advance(3);
  EXPECT_EQ(ipo_.callCount(Op::kList), before);
  // A request may have been started without having reached the broker yet, so the client's own
  // count is checked as well as the broker's.
  EXPECT_EQ(client_->requestsUnderWay(), 0u);
}

TEST_F(SubscribeScreenTest, TheRecordsButtonAsksForPageOneAndOpensTheRecords) {
  open();
  tap(*screen_->recordButton());
  ASSERT_TRUE(settle(Op::kRecords, 1));
  // The tap itself asks for the records, and page is the last pair of that request.
  EXPECT_EQ(http_.received().back().queryPairs.back(), (std::pair<std::string, std::string>{"page", "1"}));
  advance(0.5);
  EXPECT_TRUE(dynamic_cast<JWIPOSHistoryController*>(nav_->topViewController()));
}

TEST(IpoQuantityRow, AmountsFromTheirThousandthsAndTheCurrencyText) {
  // Set up first, because this test has no fixture and creates cells further down.
  uitest::application();
  struct Case {
    uint64_t thousandths;
    const char* text;
  };
  // The amount is split into whole units and three decimals, and trailing zeros go: 16384030 is
  // 16384 and 030, so "16,384.03"; 134219000 loses its decimals altogether. Leading zeros stay, so
  // 1 reads 0.001. The largest 64-bit value is exact to the last digit, which a double could not
  // hold.
  for (const Case& c : {Case{16384030, "16,384.03"}, Case{134219000, "134,219"}, Case{50250012500, "50,250,012.5"},
                        Case{3525250, "3,525.25"}, Case{0, "0"}, Case{1, "0.001"}, Case{999, "0.999"},
                        Case{18446744073709551615ull, "18,446,744,073,709,551.615"}}) {
    EXPECT_EQ(JWIPOQuantListCell::costTextFromThousandths(c.thousandths), c.text);
    JWIPOQuantListCell cell;
    cell.setCost(c.thousandths);
    EXPECT_EQ(cell.costText(), c.text);
  }
  JWIPOQuantListCell cell;
  // A new cell whose currency was not set reads three spaces, while one set to no currency reads
  // HKD. That fallback is the cell's own: on the screen, an issue without a currency reads 港币.
  EXPECT_EQ(cell.currency(), "   ");
  cell.setCurrency(std::nullopt);
  EXPECT_EQ(cell.currency(), "HKD:  ");
  cell.setCurrency(std::string("港币"));
  EXPECT_EQ(cell.currency(), "港币:  ");
  EXPECT_EQ(cell.reuseIdentifier(), "PriceListCell");
}

}  // namespace
