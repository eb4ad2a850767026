/*
 * Checks the watch list screen as a whole: its rows and the add row under them, sorting by the
 * header's columns, dragging and moving to the top, redraws, the delay banner and a tip. The
 * fixture holds four stocks, 01001 to 01004, and records what the screen sends out: toggled_ for
 * stocks added or removed, uploads_ for new orders, heldSorts_ for sort answers kept back. Tests
 * touch the screen or change the user's data, then compare shownCodes(), the order on screen, with
 * what they expect. A sort changes the shown order alone; a drag or a move to the top sends a new
 * order and drops the sort.
 */
#include "ui/quote/JWSymbolsController.h"

#include <gtest/gtest.h>

#include <QImage>

#include "tests/ui/quote/WatchListTestSupport.h"
#include "tests/ui/support/CellCensus.h"
#include "ui/kit/JWHUDWindow.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/WatchListArtwork.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using watchlisttest::Stocks;
using watchlisttest::WatchListTest;

namespace {

using SymbolCodes = std::vector<std::string>;

// Gives the codes in the list's order, so that a failed comparison prints codes and not pointers.
std::vector<std::string> symbolsCodesOf(const Stocks& stocks) {
  std::vector<std::string> codes;
  for (const auto& s : stocks) codes.push_back(s->code());
  return codes;
}

}  // namespace

TEST_F(WatchListTest, AnEmptyListShowsOnlyTheAddRowWhichOpensTheSearch) {
  user_->setWatchStocks({});
  openScreen();
  EXPECT_EQ(screen_->title(), "自选股");
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 1);
  auto* add = screen_->tableView()->cellForRowAtIndexPath({0, 0});
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->textLabel()->text(), "+ 添加股票");
  tapAt(rowPoint(0, 160));
  advance(0.6);
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  // The base fixture registers a plain page in the search's place; its type shows where the tap
  // led.
  EXPECT_TRUE(dynamic_cast<watchlisttest::PickerPage*>(nav_->viewControllers().back().get()));
}

TEST_F(WatchListTest, SelectingARowOpensItsQuoteFromTheWatchList) {
  openScreen();
  // Four stocks and the add row. The tap's x, 100, keeps clear of the value column, where a tap
  // switches the value and opens nothing.
  ASSERT_EQ(screen_->tableView()->numberOfRowsInSection(0), 5);
  tapAt(rowPoint(2, 100));
  advance(0.6);
  ASSERT_EQ(nav_->viewControllers().size(), 2u);
  auto* quote = dynamic_cast<JWQuoteController*>(nav_->viewControllers().back().get());
  ASSERT_NE(quote, nullptr);
  EXPECT_EQ(quote->stock(), stocks_[2]);
  EXPECT_EQ(quote->stockFrom(), JWSymbolsController::kFromWatchList);
}

// Pushed prices flash in their own rows: every frame of the flashes redraws
// a part of those rows' rects and nothing else of the screen, and the
// picture kept is the whole redraw's.
TEST_F(WatchListTest, PushedRowsFlashAloneOnTheScreen) {
  openScreen();
  ScreenCompositor compositor(2);
  // Lets the opening settle and takes its redraws away, so that the loop below sees the flashes
  // and nothing older.
  advance(1.0, 0.1);
  compositor.update();
  const auto rowRect = [&](int row) {
    TableView* table = screen_->tableView();
    return table->convertRectToView(table->rectForRowAtIndexPath({0, row}), nullptr);
  };
  const Rect first = rowRect(0), third = rowRect(2);
  stocks_[0]->setPrice(12'100);
  stocks_[2]->setPrice(109'000);
  // Counts redrawn parts, not turns of the loop; the check after the loop keeps the test from
  // passing with no redraw at all.
  int frames = 0;
  for (int i = 0; i < 40; ++i) {
    advance(0.05);
    for (const Rect& part : compositor.update()) {
      ++frames;
      const auto within = [&](const Rect& row) {
        const Rect r = row.insetBy(-1, -1);
        return part.minX() >= r.minX() && part.maxX() <= r.maxX() && part.minY() >= r.minY() && part.maxY() <= r.maxY();
      };
      const bool inRows = within(first) || within(third);
      EXPECT_TRUE(inRows) << part.x() << "," << part.y() << " " << part.width() << "x" << part.height();
    }
  }
  EXPECT_GT(frames, 2);
  EXPECT_EQ(compositor.frame(), *Window::screenImage(2).qimage());
}

TEST_F(WatchListTest, EachColumnCyclesDescendingAscendingAndTheUsersOrder) {
  openScreen();
  const SymbolCodes user{"01001", "01002", "01003", "01004"};
  struct Step {
    int column;
    // Ten times the column plus the direction: 0 the user's order, 1 descending, 2 ascending. 12
    // is column 1 ascending, and a tag ending in 0 goes with no arrow image.
    int tag;
    SymbolCodes order;
  };
  // Percent is the value column's start: 20, -10, 10, 5.
  const Step steps[] = {
      {1, 11, {"01003", "01001", "01004", "01002"}},  // price, descending
      {1, 12, {"01002", "01004", "01001", "01003"}},  // ascending
      {1, 10, user},                                  // the user's order again
      {2, 21, {"01001", "01003", "01004", "01002"}},  // another column starts descending
      {0, 1, {"01004", "01003", "01002", "01001"}},   // code, descending
      {0, 2, {"01001", "01002", "01003", "01004"}},
  };
  // Each step is one header tap on top of those before it. A third tap on a column returns to the
  // user's order, and a tap on another column starts that one at descending.
  for (const Step& step : steps) {
    tapHeaderColumn(step.column);
    EXPECT_EQ(screen_->sortType(), step.tag) << step.tag;
    EXPECT_EQ(screen_->headerCell()->headerView()->sortImageView()->tag(), step.tag);
    EXPECT_EQ(screen_->headerCell()->headerView()->sortImageView()->image().isNull(), step.tag % 10 == 0);
    EXPECT_EQ(shownCodes(), step.order) << step.tag;
  }
  EXPECT_EQ(symbolsCodesOf(user_->watchStocks()), user) << "a sort never reorders the user's list";
}

TEST_F(WatchListTest, TheValueColumnSortsByPercentOrChangeAndSwitchingResortsAtOnce) {
  openScreen();
  tapHeaderColumn(2);
  EXPECT_EQ(shownCodes(), (SymbolCodes{"01001", "01003", "01004", "01002"}));  // 20%, 10%, 5%, -10%
  // One row's tap switches the value type for every row, and the order follows with no tap on the
  // header: 01003 leads with a change of 10.000 though its 10% is below the 20% of 01001.
  cellAt(0)->transformView()->handleTapGes();  // every column to the change
  pump();
  EXPECT_EQ(screen_->valueType(), 0);
  EXPECT_EQ(shownCodes(), (SymbolCodes{"01003", "01001", "01004", "01002"}));  // 10.000, 2.000, 0.500, -1.000
  EXPECT_EQ(screen_->headerCell()->headerView()->thirdLabel()->text(), "涨跌额");
  cellAt(0)->transformView()->handleTapGes();
  pump();
  EXPECT_EQ(screen_->headerCell()->headerView()->thirdLabel()->text(), "涨跌幅");
}

TEST_F(WatchListTest, SortingAgainAndAgainReusesTheRowsAndTheAddRow) {
  openScreen();
  uitest::CellCensus census;
  for (int i = 0; i < 60; ++i) {
    tapHeaderColumn(i % 3);
    screen_->tableView()->layoutIfNeeded();
    census.take(*screen_->tableView());
  }
  const std::size_t shown = screen_->tableView()->indexPathsForVisibleRows().size();
  EXPECT_EQ(shown, 5u);  // four stocks and the add row
  // More distinct cells than rows on show would mean that sorting makes new cells where it should
  // reuse old ones.
  EXPECT_LE(census.distinct(), shown);
  // A reload that moves no row and changes no figure asks for no redraw.
  screen_->tableView()->layoutIfNeeded();
  // Taking the request empties it, so the second take below holds what the reload alone asked for.
  uikit::takeRedrawRequest();
  screen_->tableView()->reloadData();
  screen_->tableView()->layoutIfNeeded();
  const auto request = uikit::takeRedrawRequest();
  EXPECT_FALSE(request.everything);
  EXPECT_TRUE(request.areas.empty());
}

TEST_F(WatchListTest, APriceChangeDoesNotMoveARowWhileSorted) {
  openScreen();
  tapHeaderColumn(1);
  const auto before = shownCodes();
  // 01002 was last by price and would be first if the list sorted again; a price change alone must
  // not start a sort.
  stocks_[1]->setPrice(500'000);  // now by far the dearest
  pump();
  EXPECT_EQ(shownCodes(), before);
}

TEST_F(WatchListTest, DraggingARowUploadsTheNewOrderAndDropsTheSort) {
  openScreen();
  tapHeaderColumn(1);  // price descending: 01003 01001 01004 01002
  swipeRow(0);
  ASSERT_TRUE(screen_->tableView()->isEditing());
  // The drag button's place moves the row two rows down.
  const Point grip = rowPoint(0, 288);
  touches().touchBegan(1, grip);
  // Ten steps of 10.4 make 104, two rows of 52: 01003 goes from index 0 to index 2 of the sorted
  // order.
  for (int i = 1; i <= 10; ++i) touches().touchMoved(1, {grip.x, grip.y + 10.4 * i});
  touches().touchEnded(1, {grip.x, grip.y + 104});
  pump();
  ASSERT_EQ(uploads_.size(), 1u);
  EXPECT_EQ(uploads_[0].first, 2);
  EXPECT_EQ(symbolsCodesOf(uploads_[0].second), (SymbolCodes{"01001", "01004", "01003", "01002"}));
  EXPECT_EQ(shownCodes(), symbolsCodesOf(uploads_[0].second));
  // Unlike a sort, a drag rewrites the user's own list: the order then on screen becomes the new
  // order, with the sort dropped.
  EXPECT_EQ(symbolsCodesOf(user_->watchStocks()), symbolsCodesOf(uploads_[0].second));
  EXPECT_FALSE(screen_->tableView()->isEditing());
  EXPECT_EQ(screen_->sortType(), 0);
  EXPECT_TRUE(screen_->headerCell()->headerView()->sortImageView()->image().isNull());
  // The arrow's tag kept the price sort: its cycle goes on with ascending.
  tapHeaderColumn(1);
  EXPECT_EQ(screen_->sortType(), 12);
}

TEST_F(WatchListTest, ARowDroppedOnTheAddRowBecomesTheLastStock) {
  openScreen();
  auto& table = *screen_->tableView();
  table.setEditing(true);
  // Index 4 is the add row, one past the last stock, so the stock is put at index 3 and the add
  // row stays last.
  screen_->moveRowAtIndexPath(table, {0, 0}, {0, 4});
  ASSERT_EQ(uploads_.size(), 1u);
  EXPECT_EQ(symbolsCodesOf(uploads_[0].second), (SymbolCodes{"01002", "01003", "01004", "01001"}));
  EXPECT_FALSE(screen_->canMoveRowAtIndexPath(table, {0, 4}));
}

TEST_F(WatchListTest, MoveToTopWhileSortedUploadsTheSortedOrderWithThatStockFirst) {
  openScreen();
  tapHeaderColumn(1);  // 01003 01001 01004 01002
  // Row 2 of the sorted list is 01004. It goes to the front and the others keep the sorted order,
  // not the one the user had.
  swipeRow(2);
  ASSERT_NE(cellAt(2)->topButton(), nullptr);
  tapAt(rowPoint(2, 192 + 32));
  ASSERT_EQ(uploads_.size(), 1u);
  EXPECT_EQ(symbolsCodesOf(uploads_[0].second), (SymbolCodes{"01004", "01003", "01001", "01002"}));
  EXPECT_EQ(shownCodes(), symbolsCodesOf(uploads_[0].second));
  EXPECT_EQ(screen_->sortType(), 0);
  EXPECT_FALSE(screen_->tableView()->isEditing());
}

TEST_F(WatchListTest, AStaleSortResultIsDropped) {
  openScreen();
  // From here a sort's answer waits in heldSorts_ until the test runs it, so the test decides what
  // overtakes what.
  holdSorts_ = true;
  tapHeaderColumn(1);
  ASSERT_EQ(heldSorts_.size(), 1u);
  // A move to top overtakes the sort still running.
  screen_->cellDidTouchedTopButton(*cellAt(3));
  const SymbolCodes moved{"01004", "01001", "01002", "01003"};
  EXPECT_EQ(shownCodes(), moved);
  // The sort began before the move, so landing now it would undo what the user did last.
  heldSorts_.front()();
  heldSorts_.pop_front();
  pump();
  EXPECT_EQ(shownCodes(), moved);

  // Two sorts in a row: only the later one lands, whatever the order of arrival.
  tapHeaderColumn(1);  // the price arrow's cycle goes on: ascending
  tapHeaderColumn(2);  // percent, descending
  ASSERT_EQ(heldSorts_.size(), 2u);
  // The later sort answers first and is shown; the earlier one, arriving after it, must not
  // replace it.
  heldSorts_.back()();
  pump();
  const SymbolCodes byPercent{"01001", "01003", "01004", "01002"};
  EXPECT_EQ(shownCodes(), byPercent);
  heldSorts_.front()();
  pump();
  EXPECT_EQ(shownCodes(), byPercent);
}

TEST_F(WatchListTest, ASortResultAfterTheScreenIsGoneDoesNothing) {
  openScreen();
  holdSorts_ = true;
  tapHeaderColumn(2);
  ASSERT_EQ(heldSorts_.size(), 1u);
  // Watches the screen without owning it; expired below means that the waiting sort answer does
  // not keep the screen alive.
  std::weak_ptr<JWSymbolsController> gone = screen_;
  closeScreen();
  advance(0.5);
  ASSERT_TRUE(gone.expired());
  heldSorts_.front()();
  pump();
  EXPECT_TRUE(gone.expired());
}

TEST_F(WatchListTest, TheListFollowsTheUsersListAndTheUserItself) {
  openScreen();
  // 01004 now stands before 01001: the rows take the order of the user's list, not that of the
  // codes.
  user_->setWatchStocks({stocks_[3], stocks_[0]});
  pump();
  EXPECT_EQ(shownCodes(), (SymbolCodes{"01004", "01001"}));
  EXPECT_EQ(screen_->tableView()->numberOfRowsInSection(0), 3);

  auto other = quoteviewtest::logIn(1);
  other->setLogin("other");
  other->setWatchStocks({stocks_[2]});
  pump();
  EXPECT_EQ(shownCodes(), (SymbolCodes{"01003"}));

  quoteviewtest::logOut();
  pump();
  EXPECT_TRUE(screen_->symbols().empty());
  EXPECT_EQ(screen_->tableView()->numberOfRowsInSection(0), 1);
  user_ = quoteviewtest::logIn(1);  // for the tear-down's uploads
}

TEST_F(WatchListTest, TheDefaultStockIsAddedOnceToAUserWithoutALoginName) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // 0 lets the default stock be added; opening the screen changes the key to 2, and the second
  // opening below then adds nothing.
  defaults.setInteger(0, JWSymbolsController::kDefaultStockKey);
  user_->setLogin("");
  user_->setWatchStocks({stocks_[0]});
  auto tencent = JQAppData::shareInstance()->stockByCode(JWSymbolsController::kDefaultStockCode);
  ASSERT_NE(tencent, nullptr) << "the seed stock table holds 00700";
  openScreen();
  ASSERT_EQ(toggled_.size(), 1u);
  EXPECT_EQ(toggled_[0], tencent);
  EXPECT_EQ(shownCodes(), (SymbolCodes{"00700", "01001"}));
  EXPECT_EQ(defaults.integerForKey(JWSymbolsController::kDefaultStockKey), 2);

  // Removed by the user, it stays removed on the next start.
  closeScreen();
  user_->setWatchStocks({stocks_[0]});
  openScreen();
  EXPECT_EQ(toggled_.size(), 1u);
  EXPECT_EQ(shownCodes(), (SymbolCodes{"01001"}));
}

TEST_F(WatchListTest, TheBannerTellsOfDelayedQuotes) {
  openScreen();
  EXPECT_TRUE(screen_->delayedView()->isHidden());  // real-time
  const double fullHeight = screen_->tableView()->frame().height();

  // The banner goes by two states. With the server delayed and the user's own state real time, it
  // offers the button; with both delayed, it says the account lacks real time and hides the
  // button.
  user_->setQuoteServerState(JQQuoteServerStateDelayed);
  user_->setQuoteState(JQUserData::kQuoteStateRealTime);  // display state 1
  pump();
  ASSERT_FALSE(screen_->delayedView()->isHidden());
  EXPECT_EQ(screen_->delayedLabel()->text(), "当前行情延时15分钟");
  EXPECT_EQ(screen_->delayedLabel()->textAlignment(), TextAlignment::Left);
  EXPECT_EQ(screen_->delayedLabel()->frame().x(), 30);
  ASSERT_NE(screen_->useRealtimeButton(), nullptr);
  EXPECT_FALSE(screen_->useRealtimeButton()->isHidden());
  EXPECT_EQ(screen_->tableView()->frame().height(), fullHeight - 25);
  screen_->useRealtimeButton()->sendActionsForControlEvents(ControlEventTouchUpInside);
  EXPECT_EQ(root_->realtimeAsked, 1);

  user_->setQuoteState(JQUserData::kQuoteStateDelayed);  // display state 0
  pump();
  EXPECT_EQ(screen_->delayedLabel()->text(), "您的账号未开通实时，当前行情延时15分钟");
  EXPECT_EQ(screen_->delayedLabel()->textAlignment(), TextAlignment::Center);
  EXPECT_TRUE(screen_->useRealtimeButton()->isHidden());

  // Switched to real time while the progress overlay waits: it closes.
  JWHUDWindow::sharedOverlay()->show();
  user_->setQuoteServerState(JQQuoteServerStateRealTime);
  user_->setQuoteState(JQUserData::kQuoteStateRealTime);
  pump();
  EXPECT_FALSE(JWHUDWindow::existHUD());
  EXPECT_TRUE(screen_->delayedView()->isHidden());
  EXPECT_EQ(screen_->tableView()->frame().height(), fullHeight);
}

TEST_F(WatchListTest, AddingAStockOffersTheEditingTipOnTheCentrePanel) {
  // The record of tips already shown is reset and tips from the opening are cleared, so the one
  // found at the end comes from the added stock.
  JWTipsView::resetKeyToShowTipsAgain();
  openScreen();
  JWTipsView::removeAllTips();
  const int before = root_->centreShown;
  auto added = stocks_;
  added.push_back(stock(5, "01005", 10'000, 10'000));
  user_->setWatchStocks(added);
  pump();
  EXPECT_TRUE(JWTipsView::existTipsWithTipsID(JWSymbolsController::kEditTips));
  EXPECT_EQ(root_->centreShown, before + 1);
  JWTipsView::removeAllTips();
}

TEST_F(WatchListTest, TheScreenDrawsItsRowsAndValueBoxes) {
  openScreen();
  advance(0.5);
  // At scale 2 a point is two pixels, so the points below are doubled before a pixel is read.
  const Image png = Window::screenImage(2);
  ASSERT_TRUE(png.writePng(quoteviewtest::reviewFolder("watchlist").string() + "/watchlist.png"));
  const Point box = rowPoint(0, 270);  // 01001 rises: the rise box
  // 15 points above the row's middle is still inside the value box but clear of its text.
  EXPECT_TRUE(uitest::near(uitest::rgbAt(png, int(2 * box.x), int(2 * (box.y - 15))), {166, 52, 0}))
      << uitest::rgbAt(png, int(2 * box.x), int(2 * (box.y - 15)));
  const Point fall = rowPoint(1, 270);
  EXPECT_TRUE(uitest::near(uitest::rgbAt(png, int(2 * fall.x), int(2 * (fall.y - 15))), {43, 114, 18}))
      << uitest::rgbAt(png, int(2 * fall.x), int(2 * (fall.y - 15)));
  const Point gap = rowPoint(0, 315);  // right of the box: the screen's background
  EXPECT_TRUE(uitest::near(uitest::rgbAt(png, int(2 * gap.x), int(2 * gap.y)), {30, 33, 39}));
}
