// The quote views on a quote session with the development broker's synthetic
// market: they subscribe by observing, show what the market pushes, and are
// rendered for review.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "devbroker/DevBrokerServer.h"
#include "devbroker/QuoteRequestService.h"
#include "devbroker/QuoteSessionService.h"
#include "devbroker/SyntheticMarket.h"
#include "engine/core/JQIssuer.h"
#include "engine/core/JQIssuerBroker.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "engine/core/JQTicker.h"
#include "engine/core/JQWarrantSimple.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/wire/clt_key_store.h"
#include "tests/ui/chart/KeptPictureCheck.h"
#include "tests/ui/quote/QuoteBrokerTestSupport.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "tests/support/TestHome.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/quote/JWIssuerCell.h"
#include "ui/quote/JWMiniStockPriceScrollView.h"
#include "ui/quote/JWSpriteStrengthView.h"
#include "ui/quote/JWSpriteView.h"
#include "ui/quote/JWStockSimpleView.h"
#include "ui/quote/JWTickerController.h"
#include "ui/quote/JWTickerView.h"
#include "ui/quote/JWTransactionView.h"
#include "ui/quote/JWWarrantKingController.h"
#include "ui/quote/JWWarrantsTableView.h"
#include "ui/quote/QuoteScreens.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;

namespace {

using quotebroker::kTencent;

// Formats one number the way a label is expected to show it: "%.2f" with 379.8 gives "379.80".
// Text beyond 63 characters would be cut off.
std::string printed(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// The views are members rather than locals of a test, so TearDown can release them before the
// session even when a failed ASSERT leaves the test body early.
class QuoteViewsBrokerTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    user_ = logIn(1);
    user_->setUserID(880001);
    user_->setSessionID(0x5E55000000000001ull);

    // The user with his IDs is in place before the session starts. The broker support does its
    // waiting through the fixture's waitFor, passed in here.
    ASSERT_TRUE(quote_.start([&](const std::function<bool()>& p) { return waitFor(p); }));

    tencent_ = JQAppData::shareInstance()->stockByCode("00700");
    ASSERT_TRUE(tencent_);
  }

  void TearDown() override {
    // Every view goes before the session.
    if (window_) window_->setRootViewController(nullptr);
    window_.reset();
    tab_.reset();
    grid_.reset();
    strip_.reset();
    ticks_.reset();
    book_.reset();
    // Stopping goes on pumping the main loop, and the user is logged out only after it, so the
    // last callbacks still find him.
    quote_.stop([&] { pump(); });
    logOut();
    UiTest::TearDown();
  }

  // The batched subscription goes out on its 1.0 s timer.
  bool subscribed(uint64_t id) {
    advance(1.0);
    // False when the wait runs out. Each call also moves the clock on by a second, so asking for
    // five stocks in turn takes five seconds of test time.
    return waitFor([&] { return quote_.subscribed(id); });
  }

  // Members are destroyed in reverse order, which would end quote_ before the views declared above
  // it; that is why TearDown resets the views by hand.
  std::shared_ptr<Window> window_;
  std::shared_ptr<JWTickerController> tab_;
  std::shared_ptr<JWStockSimpleView> grid_;
  std::shared_ptr<JWMiniStockPriceScrollView> strip_;
  std::shared_ptr<JWTickerView> ticks_;
  std::shared_ptr<JWSpriteView> book_;
  std::shared_ptr<JQUserData> user_;
  quotebroker::QuoteBroker quote_;
  std::shared_ptr<JQStock> tencent_;
};

TEST_F(QuoteViewsBrokerTest, TheViewsOfAStockFollowTheMarket) {
  Screen::setBounds({320, 568});
  window_ = std::make_shared<Window>(Rect{0, 0, 320, 568});
  window_->makeKeyAndVisible();
  tab_ = std::make_shared<JWTickerController>();
  window_->setRootViewController(tab_);
  tab_->handleExchangeSpriteStateButton();  // ten levels
  // Lets the change to ten levels finish before the rows are read and their pixels measured.
  advance(0.35);
  grid_ = std::make_shared<JWStockSimpleView>(Rect{0, 0, 320, 51});
  strip_ = std::make_shared<JWMiniStockPriceScrollView>(Rect{0, 0, 180, 18});
  ticks_ = std::make_shared<JWTickerView>(Rect{0, 0, 320, 100});
  auto& tab = tab_;
  auto& grid = grid_;
  auto& strip = strip_;
  auto& ticks = ticks_;
  tab->setStock(tencent_);
  grid->setStock(tencent_);
  strip->setStock(tencent_);
  ticks->setStock(tencent_);
  ASSERT_TRUE(subscribed(kTencent));

  // Each step is waited for before the next, so the pushes arrive one by one. A step that leaves
  // the price unchanged passes its wait at once, which is why the records themselves are awaited
  // below.
  for (int i = 0; i < 8; ++i) {
    quote_.market->step();
    ASSERT_TRUE(waitFor([&] { return tencent_->price() == quote_.market->priceOf(kTencent); }));
  }
  // The price alone does not tell that the rest has come: the book, the broker queues, the key
  // figures and the ticks are each waited for before they are read.
  ASSERT_TRUE(waitFor([&] {
    return tencent_->spriteData() && tencent_->spriteData()->buyArray().size() == 10 && tencent_->issuerData() &&
           !tencent_->issuerData()->askArray().empty() && tencent_->simple() && tencent_->tickers() &&
           tencent_->tickers()->size() >= 8;
  }));

  // The order book shows the pushed levels.
  const auto& bids = tencent_->spriteData()->buyArray();
  JWSpriteView& book = *tab->spriteView();
  // Book prices are in thousandths and shown with two decimals here, so 379800 reads "379.80". The
  // levels are read by reference from the current book; nothing may pump until the comparisons are
  // done, or a push could replace that book.
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(book.buyItems()[i]->priceText(), printed("%.2f", bids[i]->price() / 1000.0)) << i;
    // The row has to hold the very level object of the stock's book, not one with equal figures.
    EXPECT_EQ(book.buyItems()[i]->sprite(), bids[i]);
  }
  const auto best = [](const JQHandicapData<JQSprite>::Array& side) { return double(side.front()->volume()); };
  const auto& asks = tencent_->spriteData()->askArray();
  // The strength is the best bid's share of the volume at the two best levels: 30000 bid against
  // 10000 asked gives 0.75. Deeper levels do not enter.
  EXPECT_FLOAT_EQ(tab->strengthView()->value(), float(best(bids) / (best(bids) + best(asks))));
  // The broker queues name the firms.
  ASSERT_GT(tab->buyIssuers().size(), 0u);
  // Rows are asked of the controller itself, so those scrolled out of sight count too. Cells of
  // another class and cells without a name are passed over; one named firm is enough.
  int named = 0;
  for (const auto* table : {tab->buyTableView(), tab->askTableView()}) {
    for (int r = 0; r < tab->numberOfRowsInSection(*const_cast<TableView*>(table), 0); ++r) {
      auto cell = std::dynamic_pointer_cast<JWIssuerCell>(tab->cellForRowAtIndexPath(*const_cast<TableView*>(table), {0, r}));
      if (cell && !cell->issuerName().empty()) ++named;
    }
  }
  EXPECT_GT(named, 0);
  // The key figures, the title strip and the ticks follow the stock.
  EXPECT_EQ(grid->valueAtIndex(5).text, std::optional<std::string>("100股"));
  EXPECT_TRUE(grid->valueAtIndex(0).text.has_value());
  // Three decimals here against two in the book: 379800 reads "379.800" in the strip.
  EXPECT_EQ(strip->contentView()->priceLabel()->text(), printed("%.3f", tencent_->price() / 1000.0));
  EXPECT_EQ(ticks->verticalTickerses().front().size(), 5u);

  const auto folder = reviewFolder("broker");
  const Image screen = Window::screenImage(2);
  ASSERT_TRUE(screen.writePng((folder / "details_tab.png").string()));
  ASSERT_TRUE(grid->snapshotImage(2, true).writePng((folder / "key_figures.png").string()));
  // The strip is 18 points high, so this offset moves it on by exactly one height before the
  // picture is taken.
  strip->setContentOffset({0, 18});
  ASSERT_TRUE(strip->snapshotImage(2, true).writePng((folder / "price_title.png").string()));
  ASSERT_TRUE(ticks->snapshotImage(2, true).writePng((folder / "ticks.png").string()));
  // The strength bar's bid part and the book's best bid row, where the tab
  // puts them below the status bar.
  const Point bar = tab->view()->convertPointToView({8, 36}, nullptr);
  // Converting to nullptr gives window coordinates, and the picture has two pixels to a point: a
  // window point (8, 56) is read at pixel (16, 112).
  EXPECT_TRUE(uitest::near(rgbAt(screen, int(2 * bar.x), int(2 * bar.y)), rgbOf(quotestyle::strength::kBid), 2));
  const Point row = tab->view()->convertPointToView({5 + 50, 46 + 2}, nullptr);  // clear of any flash
  EXPECT_EQ(rgbAt(screen, int(2 * row.x), int(2 * row.y)), rgbOf(quotestyle::sprite::kBidFirstBackground));
}

// A warrant's snapshot is the warrant record of its terms: the key-figure
// grid shows maturity, strike, break-even, outstanding, premium and implied
// volatility (the broker once pushed a stock's snapshot and left them empty).
TEST_F(QuoteViewsBrokerTest, AWarrantsKeyFiguresAreItsTerms) {
  std::vector<devbroker::MarketInstrument> pair;
  for (auto& i : devbroker::SyntheticMarket::loadUniverse(testsupport::sourceFile("resources/universe.json")))
    if (i.code == "00700" || i.code == "10001") pair.push_back(std::move(i));
  // Stops here if the resource lacks either code, before a market is opened that could not push
  // the warrant.
  ASSERT_EQ(pair.size(), 2u);
  quote_.openMarket(pair);
  auto warrant = JQAppData::shareInstance()->stockByCode("10001");
  ASSERT_TRUE(warrant);
  ASSERT_EQ(warrant->stockType(), 5);
  grid_ = std::make_shared<JWStockSimpleView>(Rect{0, 0, 320, 51});
  grid_->setStock(warrant);
  ASSERT_TRUE(subscribed(warrant->ID()));
  quote_.market->step();
  // Waits for the record's class, not just for a record: a plain stock snapshot makes the cast
  // null and the wait goes on.
  ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<const JQWarrantSimple>(warrant->simple()) != nullptr; }));
  const auto simple = std::dynamic_pointer_cast<const JQWarrantSimple>(warrant->simple());
  EXPECT_EQ(simple->priceStrike(), 399000u);
  ASSERT_TRUE(simple->maturityDate());
  // The bound rules out a zero or tiny date that would still count as present.
  EXPECT_GT(*simple->maturityDate(), 1.7e9);
  // The grid of a call warrant: 到期日, 街货量, 溢价, 行权价, 打和点 and 引伸波幅 all shown.
  for (std::size_t cell : {1u, 2u, 4u, 6u, 7u, 8u}) {
    // Zeros are refused as well as missing texts, since a figure that never arrived may be printed
    // as "0.000" or "0.000%".
    const auto value = grid_->valueAtIndex(cell);
    ASSERT_TRUE(value.text.has_value()) << cell;
    EXPECT_FALSE(value.text->empty()) << cell;
    EXPECT_NE(*value.text, "0.000%") << cell;
    EXPECT_NE(*value.text, "0.000") << cell;
  }
  // The strike is in thousandths like the prices: 399000 reads "399.000".
  EXPECT_EQ(grid_->valueAtIndex(6).text, std::optional<std::string>("399.000"));
}

TEST_F(QuoteViewsBrokerTest, ADelayedUserSeesTheWholeRefreshedBook) {
  user_->setQuoteServerState(JQQuoteServerStateDelayed);
  book_ = std::make_shared<JWSpriteView>(Rect{0, 0, 320, 234});
  auto& book = book_;
  book->updateSpriteViewWithStock(tencent_, 0);
  book->setShouldUseClickRefreshPrice(true);
  ASSERT_TRUE(subscribed(kTencent));
  quote_.market->step();
  // The live book has to be there first; only then do the zeros below show that the view does not
  // fall back on it.
  ASSERT_TRUE(waitFor([&] { return tencent_->spriteData() && !tencent_->spriteData()->buyArray().empty(); }));
  EXPECT_EQ(book->buyItems()[0]->priceText(), "0.000");  // nothing refreshed yet: a level of zeros

  std::vector<devbroker::BookLevel> bids, asks;
  // Each level differs in price, volume and count, so a row mix-up shows. At index 9 the bid is
  // 379800 - 1800 = 378000 with a volume of 10000 + 9000 = 19000, read as "378.00" and "19K"; the
  // ask there has a count of 9 + 2 = 11.
  for (uint16_t i = 0; i < 10; ++i) {
    bids.push_back({379'800u - 200u * i, 10'000u + 1'000u * i, static_cast<uint16_t>(i + 1)});
    asks.push_back({380'000u + 200u * i, 20'000u - 1'000u * i, static_cast<uint16_t>(i + 2)});
  }
  quote_.requests->setClickBook(kTencent, 379'900, 378'000, {{1, asks}, {2, bids}});
  // The stock may be one an earlier case refreshed: the answer is a book of its own.
  const auto earlier = tencent_->clickRefreshSpriteData();
  quote_.handler->getClickPriceOfStockID(kTencent);
  ASSERT_TRUE(waitFor([&] {
    const auto refreshed = tencent_->clickRefreshSpriteData();
    return refreshed && refreshed != earlier;
  }));
  EXPECT_EQ(book->buyItems()[9]->priceText(), "378.00");
  EXPECT_EQ(book->buyItems()[9]->volumeText(), "19K");
  EXPECT_EQ(book->askItems()[9]->countText(), "11");
  const auto live = tencent_->spriteData();
  quote_.market->step();  // live pushes do not replace the refreshed book
  // The old book is still held in live, so its address cannot be used again and a different
  // pointer means that a new push has arrived.
  ASSERT_TRUE(waitFor([&] { return tencent_->spriteData() != live; }));
  EXPECT_EQ(book->askItems()[0]->priceText(), "380.00");
  ASSERT_TRUE(book->snapshotImage(2, true).writePng((reviewFolder("broker") / "click_refresh.png").string()));
}

TEST_F(QuoteViewsBrokerTest, OnePullOfTheTicksPanelBringsOnePageOnce) {
  auto stock = makeStock(900, "09900", 1, 1'000);
  std::vector<devbroker::HistoryTick> history;
  // Prices are 1000 plus the key, so a tick can be told by its price. The panel starts with keys
  // 140 to 149, and its next key 140 asks for what lies before them.
  for (uint64_t key = 1; key <= 150; ++key)
    history.push_back({key, static_cast<uint32_t>(1'700'000'000 + key), static_cast<uint32_t>(1000 + key), 100, 0, 1});
  quote_.requests->setTickHistory(stock->ID(), history);
  JQStock::Tickers recent;
  for (uint64_t key = 140; key < 150; ++key) {
    auto t = std::make_shared<JQTicker>();
    t->setKey(key);
    t->setPrice(static_cast<uint32_t>(1000 + key));
    recent.push_back(std::move(t));
  }
  stock->setTickers(std::move(recent));
  stock->setTickerNextKey(140);

  auto panel = std::make_shared<JWTransactionView>(Rect{0, 0, 130, 150});
  panel->setOlderTicksRequester([this](const std::shared_ptr<JQStock>& s) { quote_.handler->getTickersForStock(s); });
  panel->setStock(stock);
  const auto sent = [&] { return quote_.requests->requests(6126).size(); };

  // A pull fires many scroll callbacks past the top: one request, one page.
  quote_.requests->holdReplies(6126, true);
  // Thirty offsets, from -2 to -60, while the reply is held: the first request stays unanswered
  // throughout, so any further one would come from the same pull.
  for (double y = -2; y >= -60; y -= 2) panel->tableView()->setContentOffset({0, y});
  ASSERT_TRUE(waitFor([&] { return sent() >= 1; }));
  ASSERT_TRUE(waitFor([&] { return quote_.requests->heldReplies(6126) == 1; }));
  quote_.requests->releaseReplies(6126, false);
  // The page brings the hundred keys 40 to 139, which moves the next key from 140 to 40 and makes
  // 10 + 100 = 110 ticks.
  ASSERT_TRUE(waitFor([&] { return stock->tickerNextKey() == 40; }));
  pump();
  // Checked again after the page has landed and the loop has been pumped, so that a late second
  // request would be seen.
  EXPECT_EQ(sent(), 1u);
  EXPECT_EQ(panel->tickerCount(), 110);
  EXPECT_EQ(panel->ticks().front()->key(), 40u);
  std::set<uint64_t> keys;
  for (const auto& t : panel->ticks()) keys.insert(t->key());
  // As many different keys as ticks: no tick of the page was added twice.
  EXPECT_EQ(keys.size(), 110u);

  // A failed reply does not block the next pull.
  quote_.requests->holdReplies(6126, false);
  quote_.requests->setTickFailure(stock->ID(), 3);
  panel->tableView()->setContentOffset({0, -10});
  ASSERT_TRUE(waitFor([&] { return sent() == 2; }));
  ASSERT_TRUE(waitFor([&] { return quote_.requests->requests(6126).size() == 2 && quote_.requests->heldReplies(6126) == 0; }));
  // The failure is lifted only after the failed request has been counted, so the pulls below can
  // succeed.
  quote_.requests->setTickFailure(stock->ID(), 0);
  bool second = false;
  // Nothing above shows when the panel has taken in the failed reply, so the pull is repeated up
  // to 50 times, 200 ms each. The offset changes every time, because setting the same one again
  // might not count as a scroll.
  for (int i = 0; i < 50 && !second; ++i) {
    panel->tableView()->setContentOffset({0, -12.0 - i});
    second = main_->runUntil([&] { return stock->tickerNextKey() == 0; }, std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(second);
  // The last page is short: keys 1 to 39 make 110 + 39 = 149 ticks, and next key 0 means nothing
  // older is left.
  EXPECT_EQ(panel->tickerCount(), 149);
  EXPECT_EQ(panel->ticks().front()->key(), 1u);

  // The stock stays in the application data's cache, so the panel is taken off it before it goes.
  panel->setStock(nullptr);
  panel.reset();
}

// The warrant finder as the side menu opens it: an underlying chosen lists
// its warrants, the rows on screen subscribe them, and the figures the
// market pushes appear in those rows on the screen the program keeps,
// without a scroll; again for a second underlying chosen after a scroll.
TEST_F(QuoteViewsBrokerTest, TheFindersRowsShowTheirWarrantsFiguresAsTheyArrive) {
  const auto universe = devbroker::SyntheticMarket::loadUniverse(testsupport::sourceFile("resources/universe.json"));
  quote_.openMarket(universe);
  // The request service gets a plain pointer to the market, so it is set after openMarket, and its
  // answers come from the same instruments as the pushes.
  quote_.requests->setMarket(universe, quote_.market.get());
  registerQuoteScreens();

  Screen::setBounds({320, 568});
  window_ = std::make_shared<Window>(Rect{0, 0, 320, 568});
  auto finder = std::dynamic_pointer_cast<JWWarrantKingController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWWarrantKingController::kIdentifier));
  ASSERT_TRUE(finder);
  // Runs the finder's background work at once on the calling thread, so no test step races a
  // worker.
  finder->setBackgroundRunner([](std::function<void()> work) { work(); });
  window_->setRootViewController(JWBaseNavController::initWithCoder(finder));
  window_->makeKeyAndVisible();
  pump();
  ScreenCompositor compositor(2);
  // Draws the starting picture, so that later updates work on a kept one as in the program.
  compositor.update();
  JWWarrantsTableView& list = *finder->tableView();
  list.setQuoteHandlerSource([this] { return quote_.handler; });

  for (const char* code : {"00700", "00005"}) {
    SCOPED_TRACE(code);
    const auto underlying = JQAppData::shareInstance()->stockByCode(code);
    ASSERT_TRUE(underlying);
    // Keyed on the finder's keypad, then picked from its pop-over.
    finder->onKeyBoardTouched("", kJWKeyClear);
    // One key press per digit, with its text and its number: '7' gives "7" and 7.
    for (const char c : std::string(code)) finder->onKeyBoardTouched(std::string(1, c), c - '0');
    ASSERT_TRUE(waitFor([&] { return !finder->stocks().empty() && finder->stocks().front() == underlying; }));
    // Row 0 is the underlying just waited for; it is picked only if the finder has not already
    // taken it.
    if (finder->underylingStock() != underlying) finder->didSelectRowAtIndexPath(*finder->stocksTable(), {0, 0});
    // A filled list is not enough: on the second pass it still holds the first underlying's
    // warrants until the new ones arrive.
    ASSERT_TRUE(waitFor([&] {
      return !list.filtedWarrants().empty() && list.filtedWarrants().front()->underlineID() == underlying->ID();
    }));
    // Brings the layout up to date before the visible rows are asked for, so they belong to the
    // new list.
    compositor.update();
    const auto rows = list.indexPathsForVisibleRows();
    ASSERT_GT(rows.size(), 3u);
    std::vector<std::shared_ptr<JQStock>> shown;
    for (const auto& path : rows) shown.push_back(list.filtedWarrants()[std::size_t(path.row)]);
    for (const auto& w : shown) ASSERT_TRUE(subscribed(w->ID())) << w->code();
    quote_.market->step();
    ASSERT_TRUE(waitFor([&] {
      return std::all_of(shown.begin(), shown.end(), [](const auto& w) {
        return std::dynamic_pointer_cast<const JQWarrantSimple>(w->simple()) != nullptr;
      });
    }));
    compositor.update();
    // No scroll came between the push and this update, so a row shows its figures only if their
    // arrival had it drawn again.
    EXPECT_EQ(charttestui::keptApartFromWhole(compositor), 0u) << "rows left as they were before their figures came";
    for (const auto& path : rows) {
      // Named through TableView to get the base table's answer, not that of a function of the same
      // name in the list's own class.
      auto* row = dynamic_cast<JWWarrantScrollCell*>(list.TableView::cellForRowAtIndexPath(path));
      ASSERT_NE(row, nullptr);
      EXPECT_FALSE(JWWarrantScrollContentView::columnsFor(*row->warrant(), true).empty()) << path.row;
    }
    ASSERT_TRUE(
        compositor.frameImage().writePng((reviewFolder("broker") / (std::string("finder_") + code + ".png")).string()));
    list.setContentOffset({0, 60});  // the user scrolls before choosing again
    compositor.update();
  }

  // The finder leaves the window while the broker still runs, and the local pointer to it ends
  // with this body, before TearDown stops the session.
  window_->setRootViewController(nullptr);
  window_.reset();
  pump();
}

}  // namespace
