// The K-line overview strip: year lines and their labels, the price line
// and area, the mask over the visible bars, and histories or sizes that give
// no scale (flat prices, no prices, no width, no height).

#include "ui/chart/JWQKlineSnapshotView.h"

#include <gtest/gtest.h>

#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/chart/KlineTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWTheme.h"

using namespace charttestui;
using uikit::Rect;

namespace {

class KlineSnapshotTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    stock_ = cachedStock(700, "00700", 1, 320000, 321000);
  }

  // A strip of `width` × 60 over `days` weekdays from the given date, the
  // newest `visible` of them shown.
  std::shared_ptr<JWQKlineSnapshotView> strip(double width, int y, unsigned m, unsigned d, int days, int32_t visible = 20) {
    tables_.addSessions(2, weekdays(y, m, d, days));
    data_ = filledChartData(tables_, 700, 2);
    range_ = std::make_shared<JQChartDataSectionRangeItem>(data_);
    range_->updateRangeWithItemCount(visible, 0, 0, false);
    auto s = std::make_shared<JWQKlineSnapshotView>(Rect{0, 0, width, 60});
    s->setDataRangeItem(range_);
    s->snapshotItemDidChanged();
    return s;
  }

  static klinetest::RecordingContext draw(JWQKlineSnapshotView& s) {
    klinetest::RecordingContext c;
    c.save();
    s.drawInContext(c);
    return c;
  }

  Tables tables_;
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JQChartData> data_;
  std::shared_ptr<JQChartDataSectionRangeItem> range_;
};

TEST_F(KlineSnapshotTest, OneYearHasNoYearLine) {
  auto s = strip(320, 2014, 3, 3, 120);
  ASSERT_EQ(s->aryItems().size(), 120u);
  EXPECT_TRUE(s->dicYearXPositionAndLabel().empty());
  EXPECT_EQ(s->gridLineGap(), 0);
  EXPECT_TRUE(s->yearLabels().empty());
  // The frame only: one rectangle.
  ASSERT_TRUE(s->gridOfYearsPath());
  EXPECT_EQ(klinetest::subpathCount(*s->gridOfYearsPath()), 1u);
}

TEST_F(KlineSnapshotTest, YearLinesAndLabels) {
  // One year change: the gap stays negative, so the label has two digits.
  auto one = strip(320, 2013, 12, 2, 40);
  ASSERT_EQ(one->dicYearXPositionAndLabel().size(), 1u);
  const double x2014 = one->dicYearXPositionAndLabel().at(2014);
  EXPECT_EQ(x2014, std::floor(280.0 / 40 * 22));  // the 23rd weekday is 2 January
  EXPECT_EQ(one->gridLineGap(), -x2014);
  ASSERT_EQ(one->yearLabels().size(), 1u);
  EXPECT_EQ(one->yearLabels()[0].text, "14");
  EXPECT_EQ(one->yearLabels()[0].x, x2014 - 6);

  // Two year lines far apart: four digits, 12 points left of the line.
  auto wide = strip(320, 2013, 6, 3, 600);
  ASSERT_EQ(wide->dicYearXPositionAndLabel().size(), 2u);
  EXPECT_GT(wide->gridLineGap(), 100);
  const auto labels = wide->yearLabels();
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0].text, "2014");
  EXPECT_EQ(labels[1].text, "2015");
  EXPECT_EQ(labels[1].x, wide->dicYearXPositionAndLabel().at(2015) - 12);

  // Closer than a four-digit year plus 4 points: every label two digits.
  auto narrow = strip(100, 2004, 6, 1, 600);
  ASSERT_EQ(narrow->dicYearXPositionAndLabel().size(), 2u);
  EXPECT_LT(narrow->gridLineGap(), 30);
  EXPECT_GT(narrow->gridLineGap(), 0);
  std::vector<std::string> texts;
  for (const auto& l : narrow->yearLabels()) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"05", "06"}));
}

TEST_F(KlineSnapshotTest, PriceLineHasAtMostOnePointPerPointOfWidth) {
  auto s = strip(320, 2010, 1, 4, 1500);
  ASSERT_TRUE(s->priceTrendLinePath());
  const auto points = klinetest::pointsOf(*s->priceTrendLinePath());
  EXPECT_LE(points.size(), 281u);
  EXPECT_GT(points.size(), 200u);
  for (size_t i = 1; i < points.size(); ++i) EXPECT_GE(points[i].x - points[i - 1].x, 1.0 - 1e-9);
  for (const auto& p : points) {
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y, 60);
  }
  // The area closes along the bottom.
  ASSERT_TRUE(s->priceTrendAreaPath());
  EXPECT_EQ(klinetest::pointsOf(*s->priceTrendAreaPath()).size(), points.size() + 4);
}

TEST_F(KlineSnapshotTest, MaskCoversTheVisibleBars) {
  auto s = strip(320, 2014, 3, 3, 140, 20);
  // The newest bar is visible: the mask runs to the graph's right edge.
  EXPECT_DOUBLE_EQ(s->widthRate(), 2);
  EXPECT_EQ(s->maskRect(), (Rect{240, 0, 40, 60}));
  // Ten bars back: (e - s) × rate.
  range_->updateRangeWithItemCount(20, 0, data_->arySectionIndex()[129]->time(), false);
  s->updateDisplayWithRangeChanged();
  EXPECT_EQ(s->maskRect(), (Rect{220, 0, 38, 60}));
  const auto c = draw(*s);
  bool filled = false;
  for (const auto& op : c.ops) filled |= op.kind == klinetest::RecordingContext::Kind::FillRect && op.rect == s->maskRect();
  EXPECT_TRUE(filled);
  EXPECT_EQ(c.strokesIn(JWTheme::currentTheme().chartSnapshotMaskArrowColor()).size(), 1u);
  // Area and price line smoothed; frame, year lines, mask and arrows not.
  const auto& theme = JWTheme::currentTheme();
  ASSERT_EQ(c.fillsIn(theme.chartSnapshotContentColor()).size(), 1u);
  EXPECT_TRUE(c.fillsIn(theme.chartSnapshotContentColor())[0]->antialias);
  ASSERT_EQ(c.strokesIn(theme.chartSnapshotLineColor()).size(), 1u);
  EXPECT_TRUE(c.strokesIn(theme.chartSnapshotLineColor())[0]->antialias);
  ASSERT_FALSE(c.strokesIn(theme.chartGridColor()).empty());
  for (const auto* op : c.strokesIn(theme.chartGridColor())) EXPECT_FALSE(op->antialias);
  EXPECT_FALSE(c.strokesIn(theme.chartSnapshotMaskArrowColor())[0]->antialias);
  // A range outside the index: no mask, and none drawn.
  range_->setChartData(
      JQChartData::chartDataWithStockID(700, 2, ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this())));
  s->updateDisplayWithRangeChanged();
  EXPECT_TRUE(s->maskRect().isEmpty());
  EXPECT_TRUE(draw(*s).strokesIn(JWTheme::currentTheme().chartSnapshotMaskArrowColor()).empty());
}

TEST_F(KlineSnapshotTest, FlatOrUnpricedHistoriesAndEmptySizesStayFinite) {
  // A suspended stock: every price equal, no scale; only the first point,
  // at the bottom left.
  auto flat = strip(320, 2014, 3, 3, 60);
  for (const auto& section : data_->aryDataSections())
    for (const auto& item : section->aryItems()) item->setPrice(50000);
  flat->checkToUpdateItemsWithForce(true);
  flat->updateDrawingParamaters();
  EXPECT_EQ(flat->highestValue(), flat->lowestValue());
  ASSERT_TRUE(flat->priceTrendLinePath());
  EXPECT_EQ(klinetest::pointsOf(*flat->priceTrendLinePath()), (std::vector<uikit::Point>{{0, 0}}));
  EXPECT_TRUE(draw(*flat).allFinite());

  // Nothing priced: the scan finds no range. A strip that had one keeps it,
  // a new strip falls back to 0 to 100.
  auto priced = strip(320, 2014, 3, 3, 60);
  const uint32_t high = priced->highestValue(), low = priced->lowestValue();
  ASSERT_GT(high, low);
  for (const auto& section : data_->aryDataSections())
    for (const auto& item : section->aryItems()) item->setPrice(0);
  priced->checkToUpdateItemsWithForce(true);
  EXPECT_EQ(priced->highestValue(), high);
  EXPECT_EQ(priced->lowestValue(), low);
  auto unpriced = std::make_shared<JWQKlineSnapshotView>(Rect{0, 0, 320, 60});
  unpriced->setDataRangeItem(range_);
  unpriced->snapshotItemDidChanged();
  EXPECT_EQ(unpriced->highestValue(), 100u);
  EXPECT_EQ(unpriced->lowestValue(), 0u);
  EXPECT_TRUE(draw(*unpriced).allFinite());

  // No width (the margin takes it all) and no height: zero pitch, zero scale.
  for (const Rect& frame : {Rect{0, 0, 40, 60}, Rect{0, 0, 320, 0}, Rect{0, 0, 0, 0}}) {
    auto s = strip(320, 2013, 12, 2, 40);
    s->setFrame(frame);
    s->updateDisplayWithRangeChanged();
    EXPECT_TRUE(draw(*s).allFinite()) << frame.width() << " × " << frame.height();
    EXPECT_TRUE(std::isfinite(s->maskRect().x()) && std::isfinite(s->maskRect().width()));
  }

  // No items: no paths, nothing but the mask.
  auto empty = std::make_shared<JWQKlineSnapshotView>(Rect{0, 0, 320, 60});
  empty->snapshotItemDidChanged();
  EXPECT_FALSE(empty->priceTrendLinePath());
  EXPECT_EQ(draw(*empty).pathCalls(), 0u);
}

}  // namespace
