/*
 * Drives the index panel through its two states, the collapsed ticker and the expanded chart, and
 * checks labels, frames, colours and subscriptions. The fixture makes sure the six stocks exist
 * and opens a window; a test usually sets prices first, then calls load(), then moves the panel on
 * with advance(), expand() or the segmented control. Subscriptions are read as observation counts
 * on the stocks, so a panel that forgets to drop an old index shows up as a number too high. Time
 * is the test clock's, which lets checks fall just before, during or after a slide.
 */
#include "ui/quote/JWIndexController.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>

#include "engine/chart/JQChartData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQStockSimple.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "tests/ui/support/HostDriver.h"
#include "ui/chart/JWQChartDataControlling.h"
#include "ui/chart/JWQChartView.h"
#include "ui/quote/JWMiniIndexView.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using namespace quoteviewtest;
using uitest::rgbAt;
namespace indexpanelstyle = quotestyle::indexpanel;

namespace {

// The order matters: it is the ticker's order and also that of the segments, so segment 2 is
// 999000 and segment 5 is .INX.
const char* const kCodes[] = {"800000", "800100", "999000", ".DJI", ".IXIC", ".INX"};

// Charts of the panel register here instead of with the chart cache.
class QuietChartData : public JWQChartDataControlling {
 public:
  // A view without a stock, or with stock ID 0, gets no data object. Any other gets one for its
  // stock and chart type, whose environment holds the application data weakly.
  std::shared_ptr<JQChartData> registerView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    if (!view->stock() || view->stockID() == 0) return nullptr;
    return JQChartData::chartDataWithStockID(view->stockID(), view->chartType(),
                                             ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
  }
  void unRegisterView(const std::shared_ptr<JQChartDataViewProtocol>&) override {}
  // Both fetches answer false and start nothing, so a chart in these tests has only what the stock
  // already holds.
  bool fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>&) override { return false; }
  bool fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>&) override { return false; }
};

class Host : public JWIndexControllerDelegate {
 public:
  // Keeps the selection as it is at the moment of the tap; a later change of segment does not
  // alter what was recorded.
  void indexControllerTapped(JWIndexController& controller) override { opened.push_back(controller.selectedIndexStock()); }
  std::vector<std::shared_ptr<JQStock>> opened;
};

class IndexControllerTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    // The loop starts at 1 because index 0 comes from the seed tables. A stock that already exists
    // is kept; a missing one is made with ID 100 + i, so 999000 would get 102.
    EngineUiTest::SetUp();
    // The seed tables hold the Hang Seng index; a test may take it out first.
    for (uint64_t i = 1; i < 6; ++i) {
      auto stock = JQAppData::shareInstance()->stockByCode(kCodes[i]);
      if (!stock) stock = makeStock(100 + i, kCodes[i], 6, 10'000'000);
    }
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // The timer is stopped before the view leaves the window and the panel is let go. Both checks
    // for null are needed, since some tests release the panel themselves.
    if (panel_) panel_->invalidateTimer();
    if (panel_) panel_->view()->removeFromSuperview();
    panel_.reset();
    setRisesGreen(false);
    EngineUiTest::TearDown();
  }
  static std::shared_ptr<JQStock> stock(const char* code) { return JQAppData::shareInstance()->stockByCode(code); }

  // As the hosts place it: bottom-aligned, 50 high collapsed and 236 expanded.
  void load() {
    // The chart controller and both frames are set before view() is first asked for. The two
    // frames share a bottom edge at the window's height: 430 + 50 and 244 + 236 are both 480.
    panel_ = std::make_shared<JWIndexController>();
    panel_->setChartDataController(std::make_shared<QuietChartData>());
    panel_->setMiniViewFrame({0, 430, 320, 50});
    panel_->setDetailsViewFrame({0, 244, 320, 236});
    panel_->view()->setFrame(panel_->miniViewFrame());
    window_->addSubview(panel_->view());
    pump();
  }
  void expand() {
    panel_->onChangeStatusButton(panel_->expandButton());
    // Runs the clock past the change of size, so a test can compare final frames straight after
    // the call. The same wait is used for collapsing.
    advance(0.4);
  }
  void collapse() {
    panel_->onChangeStatusButton(panel_->collapseButton());
    advance(0.4);
  }
  std::string showing() const {
    // Goes by position, not by which line is which, since the two lines swap places at each step.
    // The frame must match exactly, so with no line in place the answer is "none".
    for (const JWMiniIndexView* line : {panel_->miniIndexView1(), panel_->miniIndexView2()}) {
      if (line->frame() == panel_->didAppearFrame()) return line->nameLabel()->text();
    }
    return "none";
  }

  std::shared_ptr<Window> window_;
  // Null until load(), and again after a test that destroys the panel.
  std::shared_ptr<JWIndexController> panel_;
};

TEST_F(IndexControllerTest, TheTickerShowsTheSixIndicesInTurnEveryFiveSeconds) {
  // With every count at zero before load(), the counts checked later belong to the panel alone.
  for (const char* code : kCodes) EXPECT_EQ(stock(code)->observationCount("price"), 0u) << code;
  load();
  // The index is that of the line waiting below, not of the one showing: at the start 0 shows and
  // 1 waits.
  EXPECT_EQ(panel_->index(), 1);
  EXPECT_EQ(panel_->miniIndexView1()->frame(), (Rect{0, 0, 290, 25}));
  EXPECT_EQ(panel_->miniIndexView2()->frame(), (Rect{0, 25, 290, 25}));
  EXPECT_EQ(showing(), "恒生指数");
  // Two ticker indices and the index the premium is taken against.
  EXPECT_EQ(stock("800000")->observationCount("price"), 2u);
  EXPECT_EQ(stock("800100")->observationCount("price"), 1u);
  EXPECT_EQ(stock("999000")->observationCount("price"), 0u);

  // Shifted by one against kCodes: names[step] is the name of kCodes[step + 1], and the last entry
  // wraps round to the first index.
  const char* const names[] = {"国企指数", "恒指期货", "道琼斯", "纳斯达克", "标普500", "恒生指数"};
  // Moves the checks off the 5 s beat. The first pair falls at 4.8 s, before the step, and at 5.3
  // s, when the slide begun at 5.0 has ended at 5.2.
  advance(0.3);
  for (int step = 0; step < 6; ++step) {
    advance(4.5);
    EXPECT_EQ(showing(), step == 0 ? "恒生指数" : names[step - 1]) << "before step " << step + 1;
    advance(0.5);  // the step and its 0.2 s slide
    EXPECT_EQ(showing(), names[step]) << "after step " << step + 1;
    EXPECT_EQ(panel_->index(), (step + 2) % 6);
    // The line that left waits below with the index after the one showing.
    const JWMiniIndexView* waiting = panel_->miniIndexView1()->frame() == panel_->willAppearFrame()
                                         ? panel_->miniIndexView1()
                                         : panel_->miniIndexView2();
    EXPECT_EQ(waiting->frame(), (Rect{0, 25, 290, 25}));
    // Code and name use different offsets for the same index because names is shifted: after step
    // 0 both give 999000, as kCodes[2] and names[1].
    EXPECT_EQ(waiting->stock(), stock(kCodes[(step + 2) % 6]));
    EXPECT_EQ(waiting->nameLabel()->text(), names[(step + 1) % 6]);
  }
  // Only the two lines' indices (and the premium's index) are subscribed.
  std::size_t observed = 0;
  // After six steps the lines hold indices 0 and 1 again, so 800000 counts twice, for its line and
  // the premium, and 800100 once.
  for (const char* code : kCodes) observed += stock(code)->observationCount("price");
  EXPECT_EQ(observed, 3u);
}

TEST_F(IndexControllerTest, OffTheScreenTheTickerRunsNoSlide) {
  load();
  // Keeps the checks 0.3 s off the beat, so the single 5 s wait after the view returns covers one
  // step and its slide.
  advance(0.3);
  panel_->view()->removeFromSuperview();  // a screen pushed over its host
  for (int step = 0; step < 4; ++step) {
    advance(5.0);
    EXPECT_EQ(uikit::Animator::runningCount(), 0u) << step;
    EXPECT_EQ(panel_->index(), 1) << "the ticker waits where it was";
  }
  window_->addSubview(panel_->view());
  advance(5.0);
  EXPECT_EQ(panel_->index(), 2);
  EXPECT_EQ(showing(), "国企指数");
}

TEST_F(IndexControllerTest, TickerLinesShowPriceChangeAndPercentInTheChangeColour) {
  auto hsi = stock("800000");
  // Prices are in thousandths: 17'250'500 reads 17250.50, and 250.50 over a last close of 17000 is
  // 1.47 percent.
  hsi->setLastClosePrice(17'000'000);
  hsi->setPrice(17'250'500);
  load();
  const JWMiniIndexView* line = panel_->miniIndexView1();
  EXPECT_EQ(line->priceLabel()->text(), "17250.50");
  EXPECT_EQ(line->changeLabel()->text(), "+250.50");
  EXPECT_EQ(line->percentLabel()->text(), "+1.47%");
  EXPECT_EQ(line->priceLabel()->textColor(), JWPhoneTheme::colorForValue(1));
  // Set after load(), so the line has to follow the change through its subscription and not
  // through its first filling.
  hsi->setPrice(16'900'000);
  EXPECT_EQ(line->changeLabel()->text(), "-100.00");
  EXPECT_EQ(line->percentLabel()->textColor(), JWPhoneTheme::colorForValue(-1));
  EXPECT_EQ(line->nameLabel()->frame(), indexpanelstyle::line::kName);
}

TEST_F(IndexControllerTest, ExpandingChartsTheChosenIndexAndCollapsingStopsTheChart) {
  load();
  auto hsi = stock("800000");
  EXPECT_EQ(panel_->selectedIndexStock(), nullptr);
  EXPECT_EQ(panel_->minuteChartView(), nullptr);
  EXPECT_EQ(hsi->observationCount("simple"), 0u);

  expand();
  EXPECT_TRUE(panel_->isExpanded());
  EXPECT_EQ(panel_->view()->frame(), panel_->detailsViewFrame());
  EXPECT_TRUE(panel_->miniView()->isHidden());
  EXPECT_FALSE(panel_->detailsView()->isHidden());
  // The first expansion chooses the first segment; before it nothing is selected and no chart view
  // exists.
  EXPECT_EQ(panel_->selectedIndexStock(), hsi);
  ASSERT_NE(panel_->minuteChartView(), nullptr);
  EXPECT_EQ(panel_->minuteChartView()->stock(), hsi);
  EXPECT_EQ(panel_->minuteChartView()->chartType(), 1);
  EXPECT_EQ(panel_->minuteChartView()->frame(), panel_->salverView()->bounds());
  EXPECT_EQ(hsi->observationCount("simple"), 1u);
  EXPECT_EQ(panel_->segmentedControl()->frame(), (Rect{0, 25.5, 280, 24}));

  // Another index: the previous one is no longer observed by the panel.
  panel_->segmentedControl()->setSelectedSegmentIndex(3);
  auto dji = stock(".DJI");
  EXPECT_EQ(panel_->selectedIndexStock(), dji);
  EXPECT_EQ(panel_->minuteChartView()->stock(), dji);
  EXPECT_EQ(hsi->observationCount("simple"), 0u);
  EXPECT_EQ(dji->observationCount("simple"), 1u);
  // No ticker line holds .DJI this early, with the first step due at 5 s, so both subscriptions
  // come from the expanded part.
  EXPECT_EQ(dji->observationCount("price"), 2u);  // the panel's and the chart's

  collapse();
  EXPECT_FALSE(panel_->isExpanded());
  EXPECT_EQ(panel_->view()->frame(), panel_->miniViewFrame());
  // The chart view itself stays and only loses its stock, which ends its price subscription. The
  // selection is kept, so the next expansion returns to .DJI and not to the first segment.
  EXPECT_EQ(panel_->minuteChartView()->stock(), nullptr);
  EXPECT_EQ(dji->observationCount("simple"), 1u);  // kept while collapsed
  EXPECT_EQ(dji->observationCount("price"), 1u);

  expand();
  EXPECT_EQ(panel_->selectedIndexStock(), dji);
  EXPECT_EQ(panel_->minuteChartView()->stock(), dji);
}

TEST_F(IndexControllerTest, TheChosenIndexShowsItsFiguresAndBreadth) {
  auto hsi = stock("800000");
  hsi->setLastClosePrice(17'000'000);
  hsi->setPrice(17'100'000);
  hsi->setRaiseCount(38);
  hsi->setParityCount(4);
  hsi->setFallCount(7);
  auto simple = std::make_shared<JQStockSimple>();
  simple->setLastClosePrice(17'000'000);
  simple->setHighestPrice(17'200'000);
  simple->setLowestPrice(16'950'000);
  simple->setOpenPrice(17'000'000);
  load();
  // Expanded before the snapshot comes: its figures show when it does, on
  // the picture the window shows.
  uitest::HostDriver screen;
  expand();
  // Counts bright pixels inside the four value labels, in window coordinates. The strongest
  // channel decides, so red or green text counts as well as white.
  const auto valuePixels = [&] {
    const QImage shot = screen.picture();
    int n = 0;
    for (const Label* label :
         {panel_->highestLabel(), panel_->lowestLabel(), panel_->openLabel(), panel_->lastCloseLabel()}) {
      const Point o = label->convertPointToView({0, 0}, nullptr);
      for (int y = int(o.y); y < int(o.y + label->bounds().height()); ++y)
        for (int x = int(o.x); x < int(o.x + label->bounds().width()); ++x) {
          const QRgb p = shot.pixel(x, y);
          n += std::max({qRed(p), qGreen(p), qBlue(p)}) > 150;
        }
    }
    return n;
  };
  // Zero here also shows that the background stays under the threshold, so the pixels counted
  // later are the figures.
  EXPECT_EQ(valuePixels(), 0) << "no snapshot yet";
  hsi->setSimple(simple);
  pump();
  EXPECT_GT(valuePixels(), 100) << "the four figures drawn";
  EXPECT_EQ(panel_->priceLabel()->text(), "17100.00");
  EXPECT_EQ(panel_->changeLabel()->text(), "+100.00");
  EXPECT_EQ(panel_->percentLabel()->text(), "+0.59%");
  EXPECT_EQ(panel_->upLabel()->text(), "38");
  // Counts are padded to two characters, hence the leading space before a single digit.
  EXPECT_EQ(panel_->sameLabel()->text(), " 4");
  EXPECT_EQ(panel_->downLabel()->text(), " 7");
  EXPECT_EQ(panel_->openLabel()->text(), "17000.00");
  EXPECT_EQ(panel_->lastCloseLabel()->text(), "17000.00");
  // Each figure is coloured against the last close of 17000: the high of 17200 is a rise, the low
  // of 16950 a fall, and the open equals it.
  EXPECT_EQ(panel_->highestLabel()->textColor(), JWPhoneTheme::colorForValue(1));
  EXPECT_EQ(panel_->lowestLabel()->textColor(), JWPhoneTheme::colorForValue(-1));
  EXPECT_EQ(panel_->openLabel()->textColor(), JWPhoneTheme::colorForValue(0));
  EXPECT_EQ(panel_->upLabel()->textColor(), JWPhoneTheme::colorForValue(1));
  EXPECT_TRUE(panel_->diffView()->isHidden());

  // The change and the percent on one line, a gap between (a fall of
  // three-digit points; a Dow move of four digits).
  hsi->setPrice(16'852'050);
  auto dji = stock(".DJI");
  dji->setLastClosePrice(34'100'000);
  dji->setPrice(35'334'560);
  // The changes are -147.95 for segment 0 and +1234.56 for segment 3, the two widths the row has
  // to hold.
  for (int segment : {0, 3}) {
    panel_->segmentedControl()->setSelectedSegmentIndex(segment);
    const Label& change = *panel_->changeLabel();
    const Label& percent = *panel_->percentLabel();
    SCOPED_TRACE(change.text() + percent.text());
    const double changeWidth = change.effectiveFont().sizeOfText(change.text()).width;
    const double percentWidth = percent.effectiveFont().sizeOfText(percent.text()).width;
    EXPECT_LE(changeWidth, change.bounds().width());
    EXPECT_LE(percentWidth, percent.bounds().width());
    // Finds where the text starts, not the label: right-aligned text begins its own width before
    // the label's right edge.
    const double percentLeft =
        percent.textAlignment() == TextAlignment::Right ? percent.frame().maxX() - percentWidth : percent.frame().x();
    EXPECT_GE(percentLeft - (change.frame().x() + changeWidth), 4) << changeWidth << " and " << percentWidth;
  }
  panel_->segmentedControl()->setSelectedSegmentIndex(0);

  // Every other index has no breadth.
  for (int segment : {1, 2, 3, 4, 5}) {
    panel_->segmentedControl()->setSelectedSegmentIndex(segment);
    for (const Label* label : {panel_->upLabel(), panel_->sameLabel(), panel_->downLabel()})
      EXPECT_EQ(label->text(), "-") << segment;
  }

  // The tap asks the host to open the chosen index.
  auto host = std::make_shared<Host>();
  panel_->setDelegate(host);
  panel_->onViewTipped();
  ASSERT_EQ(host->opened.size(), 1u);
  // The loop above ended on segment 5, so .INX is the index chosen at the tap.
  EXPECT_EQ(host->opened[0], stock(".INX"));

  Image image = panel_->view()->snapshotImage(2, false);
  EXPECT_TRUE(image.writePng((reviewFolder("index") / "expanded.png").string()));
}

TEST_F(IndexControllerTest, TheContractShowsItsPremiumInWholePoints) {
  auto hsi = stock("800000");
  auto futures = stock("999000");
  load();
  expand();
  panel_->segmentedControl()->setSelectedSegmentIndex(2);
  EXPECT_FALSE(panel_->diffView()->isHidden());
  struct Case {
    uint32_t futures, index;
    const char* caption;
    const char* value;
    float sign;
  };
  // The fraction is cut, not rounded: 40.9 points read 40 and 12.9 read 12. A discount shows in
  // the caption and colour, with no minus sign, and a difference of zero takes the premium's
  // caption.
  const Case cases[] = {{17'540'900, 17'500'000, "高水:", "40", 1},
                        {17'487'100, 17'500'000, "低水:", "12", -1},
                        {17'500'000, 17'500'000, "高水:", "0", 0}};
  for (const Case& c : cases) {
    futures->setPrice(c.futures);
    hsi->setPrice(c.index);  // a change of either updates the row
    EXPECT_EQ(panel_->diffNameLabel()->text(), c.caption);
    EXPECT_EQ(panel_->diffValueLabel()->text(), c.value);
    EXPECT_EQ(panel_->diffValueLabel()->textColor(), JWPhoneTheme::colorForValue(c.sign));
  }
  panel_->segmentedControl()->setSelectedSegmentIndex(1);
  EXPECT_TRUE(panel_->diffView()->isHidden());
}

TEST_F(IndexControllerTest, WithoutTheIndexThePremiumRowShowsItsCaptionAlone) {
  // Has to come before load(), so that the panel finds no such stock when it looks for its
  // indices.
  const StockRowsSetAside noIndex("800000");
  ASSERT_EQ(stock("800000"), nullptr);
  stock("999000")->setPrice(17'540'000);
  load();
  EXPECT_EQ(panel_->hengzhiStock(), nullptr);
  expand();
  EXPECT_EQ(panel_->selectedIndexStock(), nullptr);  // nothing to chart
  panel_->segmentedControl()->setSelectedSegmentIndex(2);
  EXPECT_EQ(panel_->diffNameLabel()->text(), "高水:");
  EXPECT_EQ(panel_->diffValueLabel()->text(), "");
  EXPECT_EQ(panel_->priceLabel()->text(), "17540.00");
}

TEST_F(IndexControllerTest, NothingRunsOnAPanelDestroyedWithItsTimerArmed) {
  load();
  std::weak_ptr<JWIndexController> weak = panel_;
  panel_->view()->removeFromSuperview();
  panel_.reset();
  // Holds only if the test had the last strong reference, so a timer that owned the panel would
  // fail here. The 11 s that follow span two beats, at 5 and 10 s.
  EXPECT_TRUE(weak.expired());  // the timer does not keep it
  advance(11);
}

TEST_F(IndexControllerTest, NothingRunsOnAPanelDestroyedMidStep) {
  load();
  // The test's own reference keeps the line alive after the panel is gone, so its state can still
  // be read.
  auto line = std::static_pointer_cast<JWMiniIndexView>(panel_->miniIndexView1()->shared_from_this());
  // The step starts at 5.0 s and slides for 0.2 s, so the panel goes with 0.15 s of the slide
  // left; the 1 s wait below runs well past that.
  advance(5.05);  // line 1 is sliding out
  EXPECT_EQ(line->stock(), stock("800000"));
  panel_->view()->removeFromSuperview();
  panel_.reset();
  advance(1);
  // The completion would have moved it below with the third index.
  EXPECT_EQ(line->stock(), stock("800000"));
  EXPECT_NE(line->frame(), (Rect{0, 25, 290, 25}));
}

TEST_F(IndexControllerTest, TouchesLeftOfTheTabReachTheHost) {
  auto hsi = stock("800000");
  hsi->setLastClosePrice(17'000'000);
  hsi->setPrice(17'250'500);
  load();
  auto* root = panel_->view().get();
  // Points are in the panel's own coordinates, 50 high when collapsed: beside the tab the upper
  // part lets touches through, while the strip below takes them.
  EXPECT_EQ(root->hitTest({100, 10}), nullptr);
  EXPECT_NE(root->hitTest({300, 10}), nullptr);
  EXPECT_NE(root->hitTest({100, 40}), nullptr);
  Image image = root->snapshotImage(2, false);
  EXPECT_TRUE(image.writePng((reviewFolder("index") / "collapsed.png").string()));
  // The picture has two pixels to a point, hence the factor 2 on each coordinate.
  EXPECT_EQ(rgbAt(image, 2 * 150, 2 * 48), rgbOf(indexpanelstyle::kStripBackground));
  // The first line is drawn in the strip: its price in the rise colour.
  int rising = 0;
  // Scans the part of the strip where the price stands, 80 to 150 across and 28 to 48 down. The
  // tolerance of 40 admits pixels close to the rise colour, such as softened glyph edges.
  for (int x = 2 * 80; x < 2 * 150; ++x)
    for (int y = 2 * 28; y < 2 * 48; ++y) rising += uitest::near(rgbAt(image, x, y), rgbOf(JWPhoneTheme::colorForValue(1)), 40);
  EXPECT_GT(rising, 20);
}

}  // namespace
