/*
 * Exercises the order book view: rows of bids and asks that follow a stock, the logged-in user and
 * a timer. Books are pushed into the stock, and the tests read the rows' texts, colours and redraw
 * counts, or pixels of a picture. What a row may show depends on the user, so the fixture logs one
 * in before a test makes its view. Flashes are cleared by time, which the tests move on by hand
 * with advance. Prices are whole thousandths, so 38'040 stands for 38.040.
 */
#include "ui/quote/JWSpriteView.h"

#include <gtest/gtest.h>

#include "engine/core/JQStock.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/quote/JWSpriteDelegate.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::Rgb;
using uitest::rgbAt;
namespace spritestyle = quotestyle::sprite;

namespace {

const char* const kBookPaths[] = {"spriteData.buyArray", "spriteData.askArray", "clickRefreshSpriteData.buyArray",
                                  "clickRefreshSpriteData.askArray"};

class SpriteViewTest : public uitest::EngineUiTest {
 protected:
  // Tests start with logIn(1), whose user sees the full book of an ordinary stock, and with rises
  // in red. Those about delayed quotes call logIn(2) themselves.
  void SetUp() override {
    EngineUiTest::SetUp();
    logIn(1);
    setRisesGreen(false);
  }
  // The view goes first, while the user it follows is still logged in, so neither the colour reset
  // nor the logout reaches a live view. The base class is torn down last, in reverse of SetUp.
  void TearDown() override {
    view_.reset();
    setRisesGreen(false);
    logOut();
    EngineUiTest::TearDown();
  }
  // The height halves with the number of visible rows: 117 points for five a side, 234 for ten. A
  // second call in a test replaces the view, and references to the earlier one must not be used
  // after it.
  JWSpriteView& makeView(bool five) {
    view_ = std::make_shared<JWSpriteView>(Rect{0, 0, 320, five ? 117.0 : 234.0});
    if (five) view_->setFive(true);
    return *view_;
  }
  static std::vector<std::string> prices(const JWSpriteView::Items& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item->priceText());
    return out;
  }
  static std::vector<std::string> volumesAndCounts(const JWSpriteView& view) {
    std::vector<std::string> out;
    for (const auto* side : {&view.buyItems(), &view.askItems()})
      for (const auto& item : *side) out.push_back(item->volumeText() + "/" + item->countText());
    return out;
  }
  // The volume cell's colour at its top-left corner, clear of its text.
  static Rgb volumeCellPixel(const JWSpriteView& view, const JWSpriteItem& item) {
    const Image image = view.snapshotImage(2, true);
    const Point at = item.convertPointToView({77, 2}, &view);
    return rgbAt(image, int(at.x * 2), int(at.y * 2));
  }
  std::shared_ptr<JWSpriteView> view_;
};

// A row's price format comes from the first price of a stock it shows, and
// stays while the stock does.
TEST_F(SpriteViewTest, FirstPriceOfAStockFixesTheRowsFormat) {
  struct Case {
    uint32_t first;
    const char* firstText;
    const char* format;
    uint32_t later;
    const char* laterText;
  };
  // The decimals shrink as the whole part grows: three for 12.345, two for 123.45, one for 1234.5
  // and none for 12345; at six digits, and for zero, there are three. The later price must keep
  // the first one's format, so 1'234'500 after 12'345 reads 1234.500, though as a first price it
  // reads 1234.5.
  const Case cases[] = {
      {12'345, "12.345", "%.3f", 1'234'500, "1234.500"},       {123'450, "123.45", "%.2f", 12'345'000, "12345.00"},
      {1'234'500, "1234.5", "%.1f", 123'456'000, "123456.0"}, {12'345'000, "12345", "%.0f", 1'000, "1"},
      {123'456'000, "123456.000", "%.3f", 500, "0.500"},       {0, "0.000", "%.3f", 99'999'999, "99999.999"},
  };
  uint64_t offset = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstText);
    JWSpriteView& view = makeView(false);
    ++offset;
    // A new stock for each case, since a row keeps its format while its stock stays the same.
    auto stock = makeStock(offset, "0" + std::to_string(offset));
    view.updateSpriteViewWithStock(stock, 0);
    pushBook(*stock, {{c.first, 1000, 1}}, {{c.first, 2000, 2}});
    for (const auto* side : {&view.buyItems(), &view.askItems()}) {
      EXPECT_EQ(side->front()->priceText(), c.firstText);
      EXPECT_EQ(side->back()->priceFormat(), c.format);
    }
    pushBook(*stock, {{c.later, 1000, 1}}, {{c.later, 2000, 2}});
    EXPECT_EQ(view.buyItems()[3]->priceText(), c.laterText);
    EXPECT_EQ(view.askItems()[0]->priceText(), c.laterText);
  }
}

TEST_F(SpriteViewTest, FewerLevelsThanRowsRepeatTheLastLevel) {
  JWSpriteView& view = makeView(true);
  auto stock = makeStock(1, "00001", 1, 60'000);
  view.updateSpriteViewWithStock(stock, 0);
  pushBook(*stock, {{60'100, 5000, 4}, {60'050, 6000, 5}, {60'000, 7000, 6}}, {});
  // The view keeps ten rows a side even when five are shown, and only the first five are fed. Row
  // i takes level min(i, 2) here, so rows 3 and 4 repeat 60.000 and the last five keep their dash.
  const auto& bids = view.buyItems();
  EXPECT_EQ(prices(bids), (std::vector<std::string>{"60.100", "60.050", "60.000", "60.000", "60.000", "-", "-", "-",
                                                    "-", "-"}));
  EXPECT_EQ(bids[3]->sprite(), stock->spriteData()->buyArray()[2]);
  EXPECT_EQ(bids[4]->sprite(), stock->spriteData()->buyArray()[2]);
  // An empty side gives its rows no level; they stay as made.
  EXPECT_EQ(prices(view.askItems())[0], "-");
  EXPECT_EQ(view.askItems()[0]->sprite(), nullptr);
  // Ten levels are fed once the book has ten rows a side.
  view.setFive(false);
  EXPECT_EQ(view.buyItems()[9]->priceText(), "60.000");
}

TEST_F(SpriteViewTest, DelayedQuotesShowOnlyTheBestPricesUntilClickRefresh) {
  logIn(2);
  JWSpriteView& view = makeView(false);
  EXPECT_FALSE(view.shouldDisplayAllData());
  auto stock = makeStock(2, "00002", 1, 380'000);
  auto index = makeStock(3, "800000", 6, 17'500'000);
  // The helper puts bid i at base - (i + 1) * step and ask i at base + i * step: here the best bid
  // is 379.80 and the best ask 380.00. From 380'200 below, the tenth bid is 380'200 - 10 * 200, or
  // 378.20.
  const auto [bids, asks] = tenLevels(380'000, 200);
  view.updateSpriteViewWithStock(stock, 0);
  pushBook(*stock, bids, asks);
  EXPECT_EQ(prices(view.buyItems()), (std::vector<std::string>{"379.80", "-", "-", "-", "-", "-", "-", "-", "-", "-"}));
  EXPECT_EQ(prices(view.askItems())[0], "380.00");
  for (const auto& text : volumesAndCounts(view)) EXPECT_EQ(text, "-/-");

  // The index shows no price at all.
  view.updateSpriteViewWithStock(index, 0);
  pushBook(*index, {{17'490'000, 10, 1}}, {{17'510'000, 10, 1}});
  EXPECT_EQ(view.buyItems()[0]->priceText(), "-");
  EXPECT_EQ(view.askItems()[0]->priceText(), "-");

  // Click-refresh shows the whole refreshed book.
  view.updateSpriteViewWithStock(stock, 0);
  view.setShouldUseClickRefreshPrice(true);
  EXPECT_TRUE(view.shouldDisplayAllData());
  const auto [refreshedBids, refreshedAsks] = tenLevels(380'200, 200);
  pushClickRefreshBook(*stock, refreshedBids, refreshedAsks);
  EXPECT_EQ(view.buyItems()[9]->priceText(), "378.20");
  EXPECT_EQ(view.buyItems()[9]->volumeText(), "120K");
  EXPECT_EQ(view.askItems()[4]->countText(), "8");
  EXPECT_EQ(view.askItems()[4]->priceColor(), quotestyle::kNeutral);  // refreshed levels carry no change
  // A live push meanwhile feeds the rows from the refreshed lists they hold.
  pushBook(*stock, {{1, 1, 1}}, {{2, 2, 2}});
  EXPECT_EQ(view.buyItems()[0]->priceText(), "380.00");
  // A new stock turns click-refresh off again.
  view.updateSpriteViewWithStock(index, 0);
  EXPECT_FALSE(view.shouldUseClickRefreshPrice());
}

TEST_F(SpriteViewTest, FollowsTheLoggedInUserWhileShown) {
  JWSpriteView& view = makeView(false);
  auto stock = makeStock(4, "00004", 1, 50'000);
  view.updateSpriteViewWithStock(stock, 0);
  const auto [bids, asks] = tenLevels(50'000, 50);
  pushBook(*stock, bids, asks);
  EXPECT_EQ(view.buyItems()[3]->priceText(), "49.800");

  // No book is pushed between the logins, so the rows must be filled again by the change of user
  // itself.
  logIn(2);  // a delayed user logs in
  EXPECT_EQ(view.buyItems()[3]->priceText(), "-");
  EXPECT_EQ(view.buyItems()[0]->priceText(), "49.950");
  logOut();  // nobody logged in: everything shows
  EXPECT_EQ(view.buyItems()[3]->volumeText(), "48K");
}

TEST_F(SpriteViewTest, FollowsTheUsersQuoteStateWhileShown) {
  auto user = logIn(1);
  JWSpriteView& view = makeView(false);
  auto stock = makeStock(5, "00005", 1, 50'000);
  view.updateSpriteViewWithStock(stock, 0);
  const auto [bids, asks] = tenLevels(50'000, 50);
  pushBook(*stock, bids, asks);
  // The user object stays the same here; only its state changes, and the rows follow without a new
  // push or login.
  user->setQuoteServerState(JQQuoteServerStateDelayed);
  EXPECT_EQ(view.buyItems()[3]->priceText(), "-");
  EXPECT_EQ(view.askItems()[0]->volumeText(), "-");
  user->setQuoteServerState(JQQuoteServerStateRealTime);
  EXPECT_EQ(view.buyItems()[3]->priceText(), "49.800");
  user->setQuoteState(JQUserData::kQuoteStateDelayed);  // heard too, and changes nothing by itself
  EXPECT_EQ(view.askItems()[0]->volumeText(), "120.7K");
}

TEST_F(SpriteViewTest, DeeperFuturesLevelsNeedTheUsersFlag) {
  JWSpriteView& view = makeView(false);
  auto futures = makeStock(6, "999000", 6, 17'500'000);
  view.updateSpriteViewWithStock(futures, 0);
  const auto [bids, asks] = tenLevels(17'500'000, 1000, 10);
  pushBook(*futures, bids, asks);
  // A user may see the whole book of an ordinary stock and still get just the best level of these
  // futures; the flag is the second argument of logIn.
  EXPECT_EQ(view.buyItems()[0]->priceText(), "17499");
  EXPECT_EQ(view.buyItems()[1]->priceText(), "-");
  EXPECT_EQ(view.buyItems()[1]->volumeText(), "-");
  EXPECT_EQ(view.askItems()[9]->countText(), "-");

  // Rows change with their levels: the next push shows them in full.
  logIn(1, 1);
  EXPECT_EQ(view.buyItems()[1]->priceText(), "-");
  const auto [bids2, asks2] = tenLevels(17'501'000, 1000, 10);
  pushBook(*futures, bids2, asks2);
  EXPECT_EQ(view.buyItems()[1]->priceText(), "17499");
  EXPECT_EQ(view.askItems()[9]->countText(), "3");
}

// Rises flash in the rise colour of the user's convention, falls in the other.
TEST_F(SpriteViewTest, ChangedVolumesAndCountsFlashInTheUsersConvention) {
  struct Case {
    bool risesGreen;
    uint64_t volume;
    uint16_t count;
    Color volumeFlash;
    Color countFlash;
  };
  // The first push has volume 1000 and count 6. In the first case 1200 is a rise and 5 a fall, so
  // with red rises the volume flashes red and the count green; risesGreen swaps the two.
  const Case cases[] = {
      {false, 1200, 5, spritestyle::kRedFlash, spritestyle::kGreenFlash},
      {true, 1200, 5, spritestyle::kGreenFlash, spritestyle::kRedFlash},
      {false, 800, 7, spritestyle::kGreenFlash, spritestyle::kRedFlash},
      {true, 800, 7, spritestyle::kRedFlash, spritestyle::kGreenFlash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "green " << c.risesGreen << " volume " << c.volume);
    setRisesGreen(c.risesGreen);
    JWSpriteView& view = makeView(true);
    // Volume and flag go into the offset so that the four cases get four different stocks: 1210,
    // 1211, 810 and 811.
    auto stock = makeStock(10 + c.volume + c.risesGreen, "0" + std::to_string(c.volume), 1, 10'000);
    view.updateSpriteViewWithStock(stock, 0);
    pushBook(*stock, {{10'020, 1000, 6}}, {{10'040, 1000, 6}});
    const JWSpriteItem& best = *view.buyItems()[0];
    EXPECT_EQ(best.volumeBackground(), best.rowBackground());  // a new stock never flashes
    pushBook(*stock, {{10'020, c.volume, c.count}}, {{10'040, 1000, 6}});
    EXPECT_EQ(best.volumeBackground(), c.volumeFlash);
    EXPECT_EQ(best.countBackground(), c.countFlash);
    EXPECT_EQ(view.askItems()[0]->volumeBackground(), view.askItems()[0]->rowBackground());
    // The flash colour is translucent, so the pixel is compared with the flash blended over the
    // row's own background.
    EXPECT_TRUE(uitest::near(volumeCellPixel(view, best), blend(best.rowBackground(), c.volumeFlash), 2))
        << volumeCellPixel(view, best);

    // 0.95 s is just short of the one second a flash lasts; the further 0.1 s passes it.
    advance(0.95);
    EXPECT_EQ(best.volumeBackground(), c.volumeFlash);
    advance(0.1);
    EXPECT_EQ(best.volumeBackground(), best.rowBackground());
    EXPECT_FALSE(best.shouldUpdate());
    EXPECT_TRUE(uitest::near(volumeCellPixel(view, best), rgbOf(best.rowBackground()), 2));
  }
}

// However many pushes come, a row has one clear pending, due 1.0 s after
// the last; nothing runs for a row that has gone.
TEST_F(SpriteViewTest, ABurstOfPushesLeavesOneClearDueAfterTheLast) {
  JWSpriteView& view = makeView(true);
  auto stock = makeStock(30, "00030", 1, 10'000);
  view.updateSpriteViewWithStock(stock, 0);
  pushBook(*stock, {{10'020, 1000, 6}}, {});
  // Any clear left by the first push runs out here, so that the timing below starts from an idle
  // row.
  advance(1.1);
  const JWSpriteItem& best = *view.buyItems()[0];
  ASSERT_FALSE(best.isClearPending());
  // Five pushes 0.3 s apart, each with a larger volume, so that every one counts as a rise. After
  // the loop the last is 0.3 s old; 0.65 more makes 0.95 and the flash stays, 0.1 more makes 1.05
  // and it goes.
  for (uint64_t v = 1100; v <= 1500; v += 100) {
    pushBook(*stock, {{10'020, v, 6}}, {});
    advance(0.3);
  }
  // 1.5 s since the first push, 0.3 s since the last: still showing.
  EXPECT_EQ(best.volumeBackground(), spritestyle::kRedFlash);
  EXPECT_EQ(rgbOf(best.volumeBackground()), (uitest::Rgb{243, 46, 56}));  // the red flash, at 0.3
  EXPECT_DOUBLE_EQ(best.volumeBackground().alpha, 0.3);
  EXPECT_TRUE(best.isClearPending());
  advance(0.65);
  EXPECT_EQ(best.volumeBackground(), spritestyle::kRedFlash);
  advance(0.1);
  EXPECT_EQ(best.volumeBackground(), best.rowBackground());
  EXPECT_FALSE(best.isClearPending());

  // Rows gone with their clear still pending run nothing.
  pushBook(*stock, {{10'020, 2000, 6}}, {});
  // Read through the view and not through best, which refers to a row that setFive below replaces.
  ASSERT_TRUE(view.buyItems()[0]->isClearPending());
  view.setFive(false);  // the rows are rebuilt; the old ones go
  view_.reset();
  advance(2);
  EXPECT_EQ(stock->observationCount("spriteData.buyArray"), 0u);
}

// Copies title, selection and price at the moment of the touch, so later changes to the row can't
// alter the record. A row without a level counts as price 0.
class Recorder : public JWSpriteDelegate {
 public:
  void spriteViewSelectIten(JWSpriteItem& item, int selection) override {
    touched.push_back({item.title(), selection, item.sprite() ? item.sprite()->price() : 0u});
  }
  struct Touch {
    std::string title;
    int selection;
    uint32_t price;
    friend bool operator==(const Touch&, const Touch&) = default;
  };
  std::vector<Touch> touched;
};

TEST_F(SpriteViewTest, TouchesSelectTitlePriceOrVolumeAndHighlight) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->makeKeyAndVisible();
  JWSpriteView& view = makeView(false);
  view.setFrame({0, 100, 320, 234});
  window->addSubview(view_);
  auto recorder = std::make_shared<Recorder>();
  view.setDelegate(recorder);
  auto stock = makeStock(40, "00040", 1, 38'000);
  view.updateSpriteViewWithStock(stock, 0);
  const auto [bids, asks] = tenLevels(38'000, 20);
  pushBook(*stock, bids, asks);

  // Window coordinates: the view starts at y 100, and the asks fill the right half from x 160. The
  // third ask is 38'000 + 2 * 20, or 38'040.
  const double rowY = 100 + 2 * spritestyle::kRowHeight + 10;  // "卖3"
  touches().tap({160 + 10, rowY});
  const JWSpriteItem& ask3 = *view.askItems()[2];
  EXPECT_EQ(ask3.titleBackground(), spritestyle::kTouchHighlight);
  // titleBackground is empty on a row that isn't lit, so it is checked before it is dereferenced.
  ASSERT_TRUE(ask3.titleBackground());
  EXPECT_EQ(rgbOf(*ask3.titleBackground()), (uitest::Rgb{28, 90, 147}));
  EXPECT_EQ(ask3.priceBackground(), spritestyle::kTouchHighlight);
  EXPECT_EQ(ask3.volumeBackground(), spritestyle::kTouchHighlight);
  const Image lit = window->snapshotImage(2, true);
  EXPECT_EQ(rgbAt(lit, 2 * 200, int(2 * (rowY - 8))), (uitest::Rgb{28, 90, 147}));  // the whole row
  // Within a half, 50 points in lies on the price, and both 100 and 140 give selection 3.
  touches().tap({160 + 50, rowY});
  touches().tap({160 + 100, rowY});
  touches().tap({160 + 140, rowY});
  touches().tap({50, 100 + 5});  // "买1"'s price
  EXPECT_EQ(recorder->touched, (std::vector<Recorder::Touch>{{"卖3", 1, 38'040},
                                                             {"卖3", 2, 38'040},
                                                             {"卖3", 3, 38'040},
                                                             {"卖3", 3, 38'040},
                                                             {"买1", 2, 37'980}}));
  advance(1.05);
  EXPECT_FALSE(ask3.titleBackground());
  EXPECT_EQ(ask3.volumeBackground(), ask3.rowBackground());
  // The local window goes when the test body ends, before TearDown drops the view, so the view is
  // taken out of it first.
  view_->removeFromSuperview();
}

TEST_F(SpriteViewTest, OneChangedLevelRepaintsOnlyItsRow) {
  JWSpriteView& view = makeView(false);
  auto stock = makeStock(50, "00050", 1, 38'000);
  view.updateSpriteViewWithStock(stock, 0);
  auto [bids, asks] = tenLevels(38'000, 20);
  pushBook(*stock, bids, asks);
  // Bids fill places 0 to 9 and asks 10 to 19, so place 3 is the fourth bid, the one whose volume
  // is changed below.
  const auto counts = [&] {
    std::vector<std::size_t> out;
    for (const auto* side : {&view.buyItems(), &view.askItems()})
      for (const auto& item : *side) out.push_back(item->redrawCount());
    return out;
  };
  const auto before = counts();
  std::get<1>(bids[3]) += 500;
  pushBook(*stock, bids, asks);
  const auto after = counts();
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i] - before[i], i == 3 ? 1u : 0u) << "row " << i;
  // The same book again repaints nothing.
  pushBook(*stock, bids, asks);
  EXPECT_EQ(counts(), after);
}

TEST_F(SpriteViewTest, NoStockEndsTheObservationAndZeroesTheRows) {
  JWSpriteView& view = makeView(false);
  auto stock = makeStock(60, "00060", 1, 38'000);
  view.updateSpriteViewWithStock(stock, 0);
  for (const char* path : kBookPaths) EXPECT_EQ(stock->observationCount(path), 1u) << path;
  pushBook(*stock, {{38'020, 4000, 3}}, {{38'040, 5000, 4}});
  view.updateSpriteViewWithStock(stock, 8);  // the same stock: nothing
  EXPECT_EQ(stock->observationCount("spriteData.buyArray"), 1u);

  view.updateSpriteViewWithStock(nullptr, 0);
  for (const char* path : kBookPaths) EXPECT_EQ(stock->observationCount(path), 0u) << path;
  // With no stock the rows read zeros in the neutral colour, not the dashes of a row that has had
  // no level.
  EXPECT_EQ(view.buyItems()[0]->priceText(), "0.000");
  EXPECT_EQ(view.buyItems()[0]->priceColor(), quotestyle::kNeutral);
  EXPECT_EQ(view.buyItems()[0]->volumeText(), "0");
  EXPECT_EQ(view.askItems()[0]->countText(), "0");

  // A view that goes leaves nothing behind either.
  view.updateSpriteViewWithStock(stock, 0);
  view_.reset();
  for (const char* path : kBookPaths) EXPECT_EQ(stock->observationCount(path), 0u) << path;
}

TEST_F(SpriteViewTest, RendersTenLevelsForReview) {
  JWSpriteView& view = makeView(false);
  auto stock = makeStock(70, "00700", 1, 378'000);
  view.updateSpriteViewWithStock(stock, 0);
  const auto [bids, asks] = tenLevels(380'000, 200, 23'000);
  pushBook(*stock, bids, asks);
  // Raises the second bid's volume so that the saved picture holds a flash. The backgrounds
  // sampled below lie in the first, sixth and tenth rows, away from it.
  auto b2 = bids;
  std::get<1>(b2[1]) += 9000;
  pushBook(*stock, b2, asks);
  const Image image = view.snapshotImage(2, true);
  const auto folder = reviewFolder("sprite");
  ASSERT_TRUE(image.writePng((folder / "order_book_10.png").string()));
  // Backgrounds of the best and of a deeper level on each side.
  EXPECT_EQ(rgbAt(image, 2 * 150, 2 * 2), (uitest::Rgb{36, 51, 71}));
  EXPECT_EQ(rgbAt(image, 2 * 150, int(2 * (5 * spritestyle::kRowHeight + 2))), (uitest::Rgb{33, 42, 50}));
  EXPECT_EQ(rgbAt(image, 2 * 310, 2 * 2), (uitest::Rgb{54, 45, 37}));
  EXPECT_EQ(rgbAt(image, 2 * 310, int(2 * (9 * spritestyle::kRowHeight + 2))), (uitest::Rgb{43, 40, 39}));
  // Prices above the previous close are drawn in the rise colour: some of the
  // price cell's pixels are red.
  int red = 0;
  // This is the price cell of the best bid: 379.80 against a previous close of 378.00.
  for (int x = 2 * 32; x < 2 * 75; ++x)
    for (int y = 2 * 6; y < 2 * 18; ++y) {
      const Rgb c = rgbAt(image, x, y);
      if (c.r > 150 && c.g < 110) ++red;
    }
  EXPECT_GT(red, 20);

  logIn(2);
  ASSERT_TRUE(view.snapshotImage(2, true).writePng((folder / "order_book_delayed.png").string()));
}

}  // namespace
