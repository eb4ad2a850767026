/*
 * Drives the quote screen through a real navigation stack and checks what it shows and does:
 * layout by stock type, the watch-list button, trading, the tabs, scrolling, refresh and the
 * panels that slide up. Most tests make stocks with stock(), open a screen with push() and then
 * press its controls or call its table and delegate methods directly. The screen works through
 * timers and animations, so a test has to pump() or advance() the clock before it reads a result.
 * The application data, the status-bar overlay and the screen registry are reached through static
 * calls rather than owned by a test, which is why some tests look up before they create, or hide
 * what they showed.
 */
#include "ui/quote/JWQuoteController.h"

#include <gtest/gtest.h>

#include "engine/quote/JQQuoteHandler.h"
#include "platform/SerialQueue.h"
#include "tests/ui/quote/QuotePanelStandIn.h"
#include "tests/ui/quote/QuoteScreenTestSupport.h"
#include "tests/ui/support/CellCensus.h"
#include "tests/ui/support/HostDriver.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQStockSimple.h"
#include "ui/kit/JWSegment.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/quote/JWKLineController.h"
#include "ui/quote/JWMiniIndexView.h"
#include "ui/quote/JWMiniStockPriceScrollView.h"
#include "ui/quote/JWNewsController.h"
#include "ui/quote/JWSpriteView.h"
#include "ui/quote/JWQuoteTopController.h"
#include "ui/quote/JWStockNameLabel.h"
#include "ui/quote/JWTickerController.h"
#include "ui/kit/JWTradeViewPresenting.h"

using namespace uikit;
using namespace quoteviewtest;
using namespace quotescreentest;

namespace {

class QuoteControllerTest : public QuoteScreenTest {
 protected:
  // The defaults describe an ordinary Hong Kong stock with no warrant type and no underlying. A
  // warrant needs type 5, a warrant type from 1 to 4 and, for the strip, the ID of a stock that
  // can be found.
  std::shared_ptr<JQStock> stock(uint64_t offset, const std::string& code, int type = 1, int warrant = 0,
                                 uint64_t underlying = 0, JQStockMarketType market = JQStockMarketTypeHK) {
    auto s = makeStock(offset, code, type);
    s->setWarrantType(warrant);
    s->setUnderlineID(underlying);
    s->setStockMarketType(market);
    return s;
  }
};

// Each case opens its own screen and compares every figure that depends on the three flags. The
// strip needs an underlying that resolves, while the taller second section depends on warrant
// types 3 and 4 alone, so the bull contract has both and the bear contract, with underlying 0, has
// only the height.
TEST_F(QuoteControllerTest, FlagsAndHeightsFollowTheStockType) {
  auto underlying = stock(1, "Q0700");
  struct Case {
    const char* name;
    std::shared_ptr<JQStock> stock;
    bool strip, usNews, bullBear;
  };
  const Case cases[] = {
      {"stock", stock(2, "Q0001"), false, false, false},
      {"call with a known underlying", stock(3, "Q1111", 5, 1, underlying->ID()), true, false, false},
      {"put with an unknown underlying", stock(4, "Q2222", 5, 2, kTestIDs + 999), false, false, false},
      {"bull contract", stock(5, "Q3333", 5, 3, underlying->ID()), true, false, true},
      {"bear contract", stock(6, "Q4444", 5, 4), false, false, true},
      {"US stock", stock(7, "QAPL", 1, 0, 0, JQStockMarketTypeUS), false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto quote = push(c.stock);
    TableView& table = *quote->tableView();
    EXPECT_EQ(quote->shouldShowUnderyling(), c.strip);
    EXPECT_EQ(quote->onlyShowNewsForUSStock(), c.usNews);
    EXPECT_EQ(quote->addSecondSectionHeight(), c.bullBear);
    // The strip is the header of section 0, and its 30 points also lengthen the scroll distance:
    // 45 + 30 = 75. The price line still moves 18 points in total, so the scale falls from 18 / 45
    // = 0.4 to 18 / 75 = 0.24.
    EXPECT_EQ(quote->heightForHeaderInSection(table, 0), c.strip ? 30 : 0);
    EXPECT_EQ(quote->exchangeDistance(), c.strip ? 75 : 45);
    EXPECT_DOUBLE_EQ(quote->scrollScale(), 18.0 / (c.strip ? 75 : 45));
    EXPECT_EQ(quote->heightForRowAtIndexPath(table, {1, 0}), c.bullBear ? 320 : 300);
    // Asked for before the frames are read, because the top block and the chart panel are laid out
    // for this row. The 20 points a bull or bear contract adds to the row (300 to 320) go to the
    // top block (110 to 130), and the chart starts right where that block ends.
    auto cell = quote->cellForRowAtIndexPath(table, {1, 0});
    EXPECT_EQ(quote->topController()->view()->frame().height(), c.bullBear ? 130 : 110);
    EXPECT_EQ(quote->chartPanel()->view()->frame().y(), c.bullBear ? 130 : 110);
    auto header = quote->viewForHeaderInSection(table, 2);
    // A US stock has only news below the chart, so the header of section 2 must not be the segment
    // that chooses between details and news.
    EXPECT_EQ(header.get() == quote->segment(), !c.usNews);
    if (c.strip) {
      ASSERT_TRUE(quote->underlyingStrip());
      EXPECT_EQ(quote->underlyingStrip()->underylingStock(), underlying);
    }
    EXPECT_EQ(quote->nameLabel()->text(), c.stock->name());
    EXPECT_EQ(quote->priceLine()->stock(), c.stock);
    // Back to the root page, so that the next case starts from the same stack and the screen of
    // this one no longer takes part.
    nav_->popViewControllerAnimated(false);
    pump();
  }
}

// The expected sizes fit 17 × 134 / width rounded down: 140 gives 16.3, so 16, and 150 gives 15.2,
// so 15. At 400 the ratio would give 5, but 80 percent of 17 is 13.6, which stops it at 13. The
// label moves down once the size is under 90 percent of 17, that is 15.3, so 16 stays and 15
// moves.
TEST_F(QuoteControllerTest, TheNameShrinksToEightyPercentAndMovesDownBelowNinety) {
  struct Case {
    double textWidth;
    double size;
    bool down;
  };
  // Label 134 wide, font 17.
  const Case cases[] = {{100, 17, false}, {134, 17, false}, {140, 16, false}, {150, 15, true}, {160, 14, true}, {400, 13, true}};
  for (const Case& c : cases) {
    // The layout is computed from plain numbers, so no label, font or text has to be measured.
    const auto layout = JWStockNameLabel::layoutForWidth(134, c.textWidth, 17);
    EXPECT_EQ(layout.fontSize, c.size) << c.textWidth;
    EXPECT_EQ(layout.movedDown, c.down) << c.textWidth;
  }
}

// The title and the tag have to change together, since both tell which of the two actions the next
// press takes. The count in toggled_ shows whether a press really changed the list or only led to
// the question.
TEST_F(QuoteControllerTest, TheAddButtonTogglesWithAQuestionOnlyToRemove) {
  auto s = stock(10, "Q0010");
  auto quote = push(s);
  Button& add = *quote->addButton();
  EXPECT_EQ(add.titleForState(ControlStateNormal), "添加自选");
  EXPECT_EQ(add.tag(), JWQuoteController::kAddTag);

  add.sendActionsForControlEvents(ControlEventTouchUpInside);
  ASSERT_EQ(toggled_.size(), 1u) << "adds at once";
  EXPECT_EQ(add.titleForState(ControlStateNormal), "取消自选");
  EXPECT_EQ(add.tag(), JWQuoteController::kDeleteTag);

  add.sendActionsForControlEvents(ControlEventTouchUpInside);
  // Still one: the second press must leave the list alone until the question is answered.
  ASSERT_EQ(toggled_.size(), 1u) << "asks first";
  auto alert = JWAlertView::currentAlertView();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "确认取消自选？");
  ASSERT_EQ(alert->items().size(), 2u);
  EXPECT_EQ(alert->items()[0].title, "返回");
  // The item that goes back carries no action at all, so a caller has to test an item's action
  // before running it.
  EXPECT_FALSE(alert->items()[0].action);
  EXPECT_EQ(alert->items()[1].title, "确定");
  // Runs the confirming item's action directly instead of tapping it, so the test does not depend
  // on where the alert lays out its buttons.
  alert->items()[1].action(*alert);
  EXPECT_EQ(toggled_.size(), 2u);
  EXPECT_EQ(add.titleForState(ControlStateNormal), "添加自选");

  // A change of the list made elsewhere shows too.
  user_->setWatchStocks({s});
  EXPECT_EQ(add.tag(), JWQuoteController::kDeleteTag);
  // An empty list takes the stock off again without a press or a question, so the button has to
  // follow the user's list and not its own last action.
  user_->setWatchStocks({});
  EXPECT_EQ(add.tag(), JWQuoteController::kAddTag);
}

// The market picks the class of the order, and the type decides whether it carries the stock:
// types 6 and 7 open a ticket with none.
TEST_F(QuoteControllerTest, TradeOpensTheTicketOfTheMarketWithoutAStockForIndexes) {
  struct Case {
    int type;
    JQStockMarketType market;
    bool us;
    bool withStock;
  };
  const Case cases[] = {{1, JQStockMarketTypeHK, false, true},
                        {1, JQStockMarketTypeUS, true, true},
                        {6, JQStockMarketTypeHK, false, false},
                        {7, JQStockMarketTypeHK, false, false}};
  uint64_t offset = 20;
  for (const Case& c : cases) {
    // Raised before use, so the cases get offsets 21 to 24 and codes QT21 to QT24, and no two
    // share a stock.
    ++offset;
    auto s = stock(offset, "QT" + std::to_string(offset), c.type, 0, 0, c.market);
    auto quote = push(s);
    quote->tradeButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
    ASSERT_EQ(root_->orders.size(), 1u);
    auto order = root_->orders.back();
    ASSERT_TRUE(order);
    EXPECT_EQ(dynamic_cast<JQUOrder*>(order.get()) != nullptr, c.us) << c.type;
    EXPECT_EQ(dynamic_cast<JQHOrder*>(order.get()) != nullptr, !c.us) << c.type;
    // Checked both ways, against the stock and against null, so an order filled with some other
    // stock fails in either kind of case.
    EXPECT_EQ(order->stock() == s, c.withStock) << c.type;
    EXPECT_EQ(order->stock() == nullptr, !c.withStock) << c.type;
    // Emptied for the next case, whose check expects exactly one order.
    root_->orders.clear();
    nav_->popViewControllerAnimated(false);
    pump();
  }
}

// The test keeps its own pointer to the stock, so the observers can still be counted after the
// screen has let go of it.
TEST_F(QuoteControllerTest, LeavingEndsEveryObservationAndReturningRestoresThem) {
  auto s = stock(30, "Q0030");
  auto quote = push(s);
  // Taken as the reference for the return. The exact number depends on how many panels observe, so
  // only its being above zero is required here.
  const std::size_t shown = observersOf(*s);
  EXPECT_GT(shown, 0u);
  EXPECT_GT(charts_->activeFor(s->ID()), 0u);

  // Covering the screen with another page counts as leaving: the screen stays on the stack but
  // gives up its stock, and with it each observer and chart registration.
  nav_->pushViewController(std::make_shared<RootPage>(), false);
  pump();
  EXPECT_EQ(quote->stock(), nullptr);
  EXPECT_EQ(observersOf(*s), 0u) << "no panel keeps observing";
  EXPECT_EQ(charts_->activeFor(s->ID()), 0u) << "no chart keeps its registration";
  EXPECT_FALSE(nav_->enabledSwitchStock());

  nav_->popViewControllerAnimated(false);
  pump();
  EXPECT_EQ(quote->stock(), s);
  // Equality matters more than being above zero: a panel that registered twice on the way back
  // would raise the count, and one left out would lower it.
  EXPECT_EQ(observersOf(*s), shown);
  EXPECT_GT(charts_->activeFor(s->ID()), 0u);
  EXPECT_TRUE(nav_->enabledSwitchStock());
}

// The news tab does not exist until its segment is first chosen. From then on both tabs live on,
// and the stock moves between them, so the hidden one holds null and does no work for a stock
// nobody sees there.
TEST_F(QuoteControllerTest, SegmentSwapsTheDetailsTabForTheNews) {
  auto s = stock(40, "Q0040");
  auto quote = push(s);
  EXPECT_EQ(quote->detailsTab()->stock(), s);
  EXPECT_EQ(quote->newsTab(), nullptr);
  quote->segment()->setSelectedSegmentIndex(1);
  ASSERT_NE(quote->newsTab(), nullptr);
  EXPECT_EQ(quote->detailsTab()->stock(), nullptr);
  EXPECT_EQ(quote->newsTab()->stock(), s);
  quote->segment()->setSelectedSegmentIndex(0);
  EXPECT_EQ(quote->detailsTab()->stock(), s);
  EXPECT_EQ(quote->newsTab()->stock(), nullptr);
}

// Even turns choose segment 0 and step back, odd turns choose segment 1 and step forward. The
// first step back does nothing, as the screen starts on the first stock; after that the screen
// alternates between the two stocks, each shown with both a tab change and a stock change.
TEST_F(QuoteControllerTest, TabSwitchesAndStockSwitchesKeepTheTwoRowsCells) {
  auto a = stock(41, "Q0041");
  auto b = stock(42, "Q0042");
  user_->setWatchStocks({a, b});
  auto quote = push(a, JWQuoteController::kFromWatchList);
  uitest::CellCensus census;
  for (int i = 0; i < 50; ++i) {
    quote->segment()->setSelectedSegmentIndex(i % 2);
    // The table has to finish its layout before the census looks, or cells replaced by a reload
    // would not be there to be counted.
    window_->layoutIfNeeded();
    census.take(*quote->tableView());
    if (i % 2)
      quote->onNextButton();
    else
      quote->onPreviousButton();
    window_->layoutIfNeeded();
    census.take(*quote->tableView());
  }
  EXPECT_LE(census.distinct(), 2u);  // the chart row and the tab row, each one cell throughout
  // The row below shows the tab chosen, and only it.
  quote->segment()->setSelectedSegmentIndex(1);
  window_->layoutIfNeeded();
  auto* row = quote->tableView()->cellForRowAtIndexPath({2, 0});
  ASSERT_NE(row, nullptr);
  // Exactly one subview shows that the other tab's view was taken out of the reused cell and not
  // just covered.
  ASSERT_EQ(row->contentView()->subviews().size(), 1u);
  EXPECT_EQ(row->contentView()->subviews().front(), quote->newsTab()->view());
  quote->segment()->setSelectedSegmentIndex(0);
  window_->layoutIfNeeded();
  row = quote->tableView()->cellForRowAtIndexPath({2, 0});
  ASSERT_EQ(row->contentView()->subviews().size(), 1u);
  EXPECT_EQ(row->contentView()->subviews().front(), quote->detailsTab()->view());
}

TEST_F(QuoteControllerTest, ScrollingSlidesThePriceLineThroughItsHeight) {
  auto quote = push(stock(50, "Q0050"));
  TableView& table = *quote->tableView();
  const auto lineAt = [&](double y) {
    table.setContentOffset({0, y});
    return quote->priceLine()->contentOffset().y;
  };
  EXPECT_EQ(lineAt(0), 0);
  EXPECT_DOUBLE_EQ(lineAt(22.5), 9);
  EXPECT_DOUBLE_EQ(lineAt(45), 18);
  EXPECT_DOUBLE_EQ(lineAt(90), 18);
  // Called only to leave the line at 20 × 0.4 = 8, a value that is neither end of its range, so
  // the next check can tell an untouched line from one reset to 0.
  lineAt(20);
  EXPECT_DOUBLE_EQ(lineAt(-50), 8) << "-50 or less leaves it alone";
}

// The reload runs its full time with the session up or down; only the notice tells the two apart.
// The handler comes in through the source function, so the test can set its connection status by
// hand.
TEST_F(QuoteControllerTest, PullToRefreshReportsSuccessOnlyWhileTheQuoteSessionIsUp) {
  auto quote = push(stock(60, "Q0060"));
  auto handler = JQQuoteHandler::create(platform::SerialQueue::create("cn.quelmo.quote.test"));
  quote->setQuoteHandlerSource([handler] { return handler; });
  JWStatusBarWindow* overlay = JWStatusBarWindow::sharedOverlay().get();
  // Looks at both message labels, since either may carry the text, and counts it only on a label
  // whose tag is 1. Text left on the other one does not pass for a notice.
  const auto noticeShown = [&] {
    for (int i = 0; i < 2; ++i)
      if (overlay->messageLabel(i)->tag() == 1 && overlay->messageLabel(i)->text() == "个股行情更新成功") return true;
    return false;
  };
  for (bool up : {false, true}) {
    SCOPED_TRACE(up ? "session up" : "session down");
    handler->setConnectionStatus(up ? JQHandlerConnectionStatusLoginSuccess : JQHandlerConnectionStatusNotConnected);
    quote->refreshTableHeaderDidTriggerRefresh(*quote->refreshView());
    EXPECT_TRUE(quote->reloading());
    // 0.9 s and then 0.9 + 0.2 = 1.1 s enclose the end of the reload at about one second. The
    // notice must not come before that end.
    advance(0.9);
    EXPECT_TRUE(quote->reloading());
    EXPECT_FALSE(noticeShown());
    advance(0.2);
    EXPECT_FALSE(quote->reloading());
    EXPECT_EQ(noticeShown(), up);
    // The overlay is shared, so a notice left up would still be there for whatever uses it next.
    // The extra second gives the hiding time to finish.
    JWStatusBarWindow::hide();
    advance(1.0);
  }
}

TEST_F(QuoteControllerTest, ThePositionButtonSlidesUpThePanelAboveTheToolBar) {
  QuotePanelStandIn::registerPositionPanel();
  auto s = stock(70, "Q0070");
  auto quote = push(s);
  quote->positionButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
  auto* panel = dynamic_cast<QuotePanelStandIn*>(quote->positionPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->stock(), s);
  EXPECT_EQ(panel->parentViewController(), quote.get());
  const auto& subviews = quote->view()->subviews();
  // Order in the subview list is order of drawing, so the place right after the tool bar puts the
  // panel over the bar but under anything added later.
  const auto bar = std::find_if(subviews.begin(), subviews.end(), [&](auto& v) { return v.get() == quote->quoteToolBar(); });
  ASSERT_NE(bar + 1, subviews.end());
  EXPECT_EQ((bar + 1)->get(), panel->view().get()) << "just above the tool bar";
  // The panel is 200 high and starts with its top at 416, the bottom of the view, so its centre is
  // at 416 + 100 = 516. When the slide is over its top is at 416 - 200 = 216.
  EXPECT_EQ(panel->view()->presentationState().center.y, 416 + 100) << "slides up from below";
  advance(0.35);
  EXPECT_EQ(panel->view()->frame(), (Rect{0, 216, 320, 200}));
  panel->close();
  advance(0.35);
  // Closing ends with the screen giving the panel up. The raw panel pointer must not be used from
  // here on.
  EXPECT_EQ(quote->positionPanel(), nullptr);
}

TEST_F(QuoteControllerTest, AScreenOpenedByNameShowsTheDefaultStock) {
  // The application data is shared and may already hold a stock with this code. Making a second
  // one could leave the screen and the test with different objects, so one is made only when the
  // lookup finds none.
  auto tencent = JQAppData::shareInstance()->stockByCode(JWQuoteController::kDefaultStockCode);
  if (!tencent) tencent = makeStock(80, JWQuoteController::kDefaultStockCode);
  auto quote = std::dynamic_pointer_cast<JWQuoteController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
  ASSERT_TRUE(quote);
  nav_->pushViewController(quote, false);
  pump();
  EXPECT_EQ(quote->stock(), tencent);
}

}  // namespace

namespace {

// For a US stock the third row holds the news although the segment still stands at 0. Both tabs
// therefore have the stock at once, and a change of stock must reach the news tab without any
// change of segment.
TEST_F(QuoteControllerTest, AUSStockToAnotherKeepsTheNewsTabOnTheNewStock) {
  auto first = stock(90, "QUS1", 1, 0, 0, JQStockMarketTypeUS);
  auto second = stock(91, "QUS2", 1, 0, 0, JQStockMarketTypeUS);
  auto quote = push(first);
  TableView& table = *quote->tableView();
  auto cell = quote->cellForRowAtIndexPath(table, {2, 0});
  ASSERT_NE(quote->newsTab(), nullptr);
  // Compares with the cell just asked for, so the news view has to sit in that row and not merely
  // exist.
  EXPECT_EQ(quote->newsTab()->view()->superview(), cell->contentView());
  EXPECT_EQ(quote->newsTab()->stock(), first);
  EXPECT_EQ(quote->detailsTab()->stock(), first) << "segment 0 still gives the details tab the stock";
  quote->setStock(second);
  EXPECT_EQ(quote->newsTab()->stock(), second);
  EXPECT_TRUE(quote->onlyShowNewsForUSStock());
}

// The strip leads from the warrant to its underlying, which is also first in the watch list. The
// step buttons then walk that list from the new place, and at either end a press leaves the stock
// as it is.
TEST_F(QuoteControllerTest, TheUnderlyingStripAndTheStepButtonsChangeTheStock) {
  auto underlying = stock(100, "Q0100");
  auto warrant = stock(101, "Q1101", 5, 1, underlying->ID());
  user_->setWatchStocks({underlying, warrant});
  auto quote = push(warrant, JWQuoteController::kFromWatchList);
  quote->underylingStockViewDidTouched(*quote->underlyingStrip());
  EXPECT_EQ(quote->stock(), underlying);
  EXPECT_FALSE(quote->shouldShowUnderyling());
  quote->onPreviousButton();
  EXPECT_EQ(quote->stock(), underlying) << "the first has no previous";
  quote->onNextButton();
  EXPECT_EQ(quote->stock(), warrant);
  quote->onNextButton();
  EXPECT_EQ(quote->stock(), warrant) << "the last has no next";
  // The navigation controller must keep up with stocks changed by the buttons, as its own record
  // decides what a swipe does next.
  EXPECT_EQ(nav_->currentStock(), warrant);
  EXPECT_TRUE(nav_->hadNoNext());
}

// The open-platform manager the share panel was handed.
class RecordingPlatforms : public JWQOpenPlatformsSharing {
 public:
  // Keeps just the size asked for and draws nothing, so a test can check how many pictures were
  // requested and how large.
  void creatImageForSharedWithView(const View&, Size size) override { pictures.push_back(size); }
  void getWhetherBindingOpenPlatforms() override { ++bindingsAsked; }
  std::vector<Size> pictures;
  int bindingsAsked = 0;
};

// Unlike the position panel, this one stays with the screen after closing: only its view leaves
// the hierarchy, and the next press slides the same object up again.
TEST_F(QuoteControllerTest, TheSharePanelIsMadeOnceAndClosedByItsOpener) {
  auto platforms = std::make_shared<RecordingPlatforms>();
  // The panel is handed this recorder, so it must be registered before the first press creates the
  // panel.
  QuotePanelStandIn::registerSharePanel(platforms);
  auto quote = push(stock(112, "Q0112"));
  quote->onSharedButton();
  advance(0.35);
  auto* panel = dynamic_cast<QuotePanelStandIn*>(quote->sharedController());
  ASSERT_NE(panel, nullptr);
  // The screen's picture goes to the panel's manager, which is asked for the bound platforms.
  EXPECT_EQ(platforms->pictures, (std::vector<Size>{{640, 960}}));
  EXPECT_EQ(platforms->bindingsAsked, 1);
  EXPECT_EQ(panel->view()->superview(), quote->view().get());
  EXPECT_EQ(panel->view()->frame().y(), 216);
  touches().tap(uitest::centreOnScreen(*panel->closeButton()));
  advance(0.35);
  EXPECT_EQ(panel->view()->superview(), nullptr);
  EXPECT_EQ(panel->view()->frame(), (Rect{0, 416, 320, quote->view()->bounds().height()}))
      << "down to the bottom, as high as the screen's view";
  quote->onSharedButton();
  // Presses again 0.1 s into the slide, before the panel has arrived. A second panel or a second
  // insertion of the same view would show in the checks below.
  advance(0.1);
  quote->onSharedButton();  // again while it slides: still the one panel
  advance(0.35);
  EXPECT_EQ(quote->sharedController(), panel);
  const auto& subviews = quote->view()->subviews();
  // Counts entries in the list, because the superview alone would look right even if the view were
  // listed twice.
  EXPECT_EQ(std::count_if(subviews.begin(), subviews.end(), [&](const auto& v) { return v.get() == panel->view().get(); }),
            1);
  // Closed and opened again at once: the close's end does not take it away.
  panel->close();
  // Opens again while the closing slide still runs. The 0.5 s that follow last longer than the
  // slide, so whatever the close does at its end has happened by the final check, and the view
  // must still be there.
  advance(0.1);
  quote->onSharedButton();
  advance(0.5);
  EXPECT_EQ(panel->view()->superview(), quote->view().get());
}

// A drag of `by` points down from `from` (screen points), lifted there.
void quoteDragDown(TouchDispatcher& touches, Point from, double by) {
  // The first move of 11 points gets the touch recognised as a drag. With by = 100 the finger then
  // goes to 50 and 100 points below the start, and it lifts where it last moved.
  touches.touchBegan(7, from);
  touches.touchMoved(7, {from.x, from.y + 11});
  touches.touchMoved(7, {from.x, from.y + by / 2});
  touches.touchMoved(7, {from.x, from.y + by});
  touches.touchEnded(7, {from.x, from.y + by});
}

// The broker tables and the order book lie inside the screen's own table, and a drag begun on them
// has to move the outer one. Short queues have nothing to scroll; long ones could take the drag
// for themselves, so each place is tried with both.
TEST_F(QuoteControllerTest, DragsOnTheOrderBookAndTheBrokerQueuesScrollTheScreenBack) {
  auto s = stock(113, "Q0113");
  auto quote = push(s);
  TableView& table = *quote->tableView();
  JWTickerController& details = *quote->detailsTab();
  for (const bool manyBrokers : {false, true}) {
    if (manyBrokers) {
      // Longer queues than their tables show: the tables scroll on their own.
      JQHandicapData<JQIssuerBroker>::Array buy, ask;
      for (int i = 0; i < 40; ++i) {
        auto b = std::make_shared<JQIssuerBroker>();
        // Ranks repeat from 0 to 9 over the 40 brokers, while the broker numbers run from 1000 to
        // 1039 and stay distinct. Both queues share the same objects.
        b->setRankPos(int8_t(i % 10));
        b->setBroker(1000 + i);
        buy.push_back(b);
        ask.push_back(b);
      }
      auto queues = std::make_shared<JQHandicapData<JQIssuerBroker>>();
      queues->setBuyArray(buy);
      queues->setAskArray(ask);
      s->setIssuerData(queues);
      // Makes sure the second pass differs from the first: without content taller than the table,
      // it would only repeat the short queues.
      ASSERT_GT(details.buyTableView()->contentSize().height, details.buyTableView()->bounds().height());
    }
    struct Case {
      const char* where;
      View* view;
      Point inView;
    } cases[] = {
        {"order book", details.spriteView(), {150, 40}},
        {"buying brokers", details.buyTableView(), {70, 20}},
        {"selling brokers", details.askTableView(), {70, 20}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.where) + (manyBrokers ? ", long queues" : ""));
      // Each drag starts from the same offset, whatever the one before left behind, with 300
      // points above to scroll back into.
      table.setContentOffset({0, 300});
      advance(0.1);
      // Converting to a null view gives screen points, which the touch dispatcher expects.
      const Point from = c.view->convertPointToView(c.inView, nullptr);
      ASSERT_LT(from.y, 64 + table.frame().maxY() - 100) << "on the screen with room to drag";
      quoteDragDown(touches(), from, 100);
      advance(1.5);
      // From 300, a drag of 100 has to bring the offset down by more than 50. The limit leaves
      // room for the part lost in recognising the drag.
      EXPECT_LT(table.contentOffset().y, 250) << "the screen scrolled back";
      // The inner table was already at its top, so it has nothing to give a downward drag and must
      // not move or stay pulled.
      EXPECT_EQ(details.buyTableView()->contentOffset().y, 0);
    }
  }
}

// An index's five-digit figures in the top block: each value is drawn
// whole and stays clear of the caption that follows it.
TEST_F(QuoteControllerTest, TheTopBlocksFiguresStayClearOfTheNextCaption) {
  // Prices are integers in thousandths, so 17'473'330 is drawn as 17473.33. Five digits before the
  // point make the widest figures these labels get here.
  auto index = stock(112, "Q0112", 6);
  index->setLastClosePrice(17'621'280);
  index->setPrice(17'473'330);
  auto simple = std::make_shared<JQStockSimple>();
  simple->setLastClosePrice(17'621'280);
  simple->setHighestPrice(17'688'880);
  simple->setLowestPrice(17'473'330);
  simple->setOpenPrice(17'601'550);
  index->setSimple(simple);
  auto quote = push(index);
  JWQuoteTopController& top = *quote->topController();
  pump();
  ASSERT_EQ(top.lowLabel()->text(), "17473.33");
  // The right end of the text itself, not of the label's frame, counted from the left edge of the
  // label. A frame may reach further than its text or be too narrow for it.
  const auto drawnRight = [](const Label& label) {
    return label.frame().x() + label.effectiveFont().sizeOfText(label.text()).width;
  };
  struct Row {
    Label* value;
    const Label* next;  // the caption that follows, or none at the right edge
  };
  for (const Row& row : {Row{top.highLabel(), top.locLowLabel()}, Row{top.openPriceLabel(), top.locCloseLabel()},
                         Row{top.lowLabel(), nullptr}, Row{top.closePriceLabel(), nullptr}}) {
    SCOPED_TRACE(row.value->text());
    EXPECT_LE(row.value->effectiveFont().sizeOfText(row.value->text()).width, row.value->bounds().width());
    // Asks for 3 free points before a following caption and 1 before the screen's edge at 320, so
    // a figure at the right may end at 319 at most.
    EXPECT_LE(drawnRight(*row.value) + (row.next ? 3 : 1), row.next ? row.next->frame().x() : 320.0)
        << row.value->effectiveFont().sizeOfText(row.value->text()).width;
  }
  for (const Label* caption : {top.locHighLabel(), top.locLowLabel(), top.locOpenLabel(), top.locCloseLabel()})
    EXPECT_LE(drawnRight(*caption), caption->frame().maxX()) << caption->text();
}

// The watch list opens an index's quote screen from its panel; the quote
// screen leaves the panel without a delegate. The ticker's lines slide up out
// of its strip every five seconds; above the strip lies the end of the
// screen's table (the order book): the slide shows only inside the strip.
TEST_F(QuoteControllerTest, TheIndexPanelOnTheQuoteScreenOpensNothingAndSlidesInsideItsStrip) {
  auto quote = push(stock(110, "Q0110"));
  {
    // Lives only in this inner block, so the pictures are done with before the second half of the
    // test presses on the panel.
    uitest::HostDriver host;
    JWIndexController& panel = *quote->indexPanel();
    ASSERT_FALSE(panel.isExpanded());
    const Point strip = panel.containerView()->convertPointToView({0, 0}, nullptr);
    const QImage before = host.picture();
    // Counts the pixels that differ from the first picture in the 25 rows above the strip, across
    // 270 columns. Nothing else may change there during the slide, or the count would not speak
    // for the ticker.
    const auto changedAbove = [&](const QImage& shot) {
      int n = 0;
      for (int y = int(strip.y) - 25; y < int(strip.y); ++y)
        for (int x = 0; x < 270; ++x) n += shot.pixel(x, y) != before.pixel(x, y);
      return n;
    };
    const JWMiniIndexView* first = panel.miniIndexView1();
    advance(4.95);  // the step comes at 5 s
    int changed = 0;
    // Eight frames of 0.04 s lead from 4.95 s to 5.27 s, which takes in the whole slide from 5.0
    // to 5.2 s. A single picture after it could miss lines drawn outside only on the way.
    for (int i = 0; i < 8; ++i) {  // through its 0.2 s slide, frame by frame
      advance(0.04, 0.04);
      changed += changedAbove(host.picture());
    }
    // Without this, a ticker that never moved would also give a count of zero.
    EXPECT_NE(first->frame(), panel.didAppearFrame()) << "the step ran";
    EXPECT_EQ(changed, 0) << "the slide drew over the table above the strip";
  }
  auto index = JQAppData::shareInstance()->stockByCode(JWIndexController::kHengSengCode);
  if (!index) index = makeStock(111, JWIndexController::kHengSengCode, 6);
  quote->indexPanel()->segmentSelected(nullptr);
  ASSERT_EQ(quote->indexPanel()->selectedIndexStock(), index);
  // A tap on the panel is passed on through the delegate. With none set it opens nothing, so the
  // stack keeps its two pages, the root and this screen.
  EXPECT_EQ(quote->indexPanel()->delegate(), nullptr);
  quote->indexPanel()->onViewTipped(nullptr);
  advance(0.5);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_EQ(nav_->topViewController(), quote.get());
}

}  // namespace

namespace {

// A root container that opens tickets by market only.
class MarketRoot : public ViewController, public JWTradeViewPresenting {
 public:
  // Keeps only the sender's tag, which is how this kind of root learns the market; no order object
  // is handed over.
  void showTradeViewWithOrder(Button& sender) override { tags.push_back(sender.tag()); }
  std::vector<std::int64_t> tags;
};

TEST_F(QuoteControllerTest, ARootThatOpensTicketsByMarketGetsTheMarketOfTheStock) {
  // Takes the place of the fixture's root in the window, so the screen finds a root that presents
  // tickets by market. The screen is therefore made by its identifier and not pushed on the
  // fixture's navigation controller.
  auto marketRoot = std::make_shared<MarketRoot>();
  window_->setRootViewController(marketRoot);
  auto quote = std::dynamic_pointer_cast<JWQuoteController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
  quote->setStock(stock(120, "QUS3", 1, 0, 0, JQStockMarketTypeUS));
  // Loads the view, so that the trade button exists before it is passed on.
  quote->view();
  quote->onTradeInQuote(quote->tradeButton());
  quote->setStock(stock(121, "Q0121"));
  quote->onTradeInQuote(quote->tradeButton());
  // The US stock gives tag 2 and the Hong Kong stock tag 1. The second press shows that the tag
  // follows a change of stock and is not fixed when the view loads.
  EXPECT_EQ(marketRoot->tags, (std::vector<std::int64_t>{2, 1}));
}

}  // namespace
