// The cross-hair overlay: where the detail panel and the value boxes go, the
// texts and colours of the panel's rows (signed changes, the volume and
// turnover units), the bottom box's date, the flashing dot on the manual
// clock, and a few pixels of the drawn overlay.

#include "ui/chart/JWQCrossInfoView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/core/JQCalendar.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQUserDefaults.h"
#include "tests/support/TestHome.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWTheme.h"

using charttestui::hk;
using uikit::Color;
using uikit::Point;
using uikit::Rect;
using uikit::Size;
using uitest::Rgb;
using uitest::rgbAt;
using Class = JWQCrossInfoView::ColorClass;

namespace {

const JQCalendar& hongKongCalendar() { return JQCalendar::defaultHongKongCalendar(); }

void setGreenUp(bool on) {
  JQUserDefaults::setBoolForUserKey(on, JQUserDefaults::userIDOf(JQAppData::shareInstance()),
                                    JWTheme::kGreenIncreaseUserKey);
}

TEST(CrossInfoPanelTest, ThePanelKeepsClearOfTheFinger) {
  struct Case {
    const char* name;
    Size view;
    int32_t type;
    Size left, right;
    double crossX;
    Rect panel;
  };
  const Case cases[] = {
      {"finger right: top left of the plot", {320, 200}, 0, {40, 18}, {}, 200, {40, 88, 80, 112}},
      {"finger near the left: top right", {320, 200}, 0, {40, 18}, {}, 129, {240, 88, 80, 112}},
      {"just clear of it", {320, 200}, 0, {40, 18}, {}, 130, {40, 88, 80, 112}},
      {"right column kept free", {320, 200}, 0, {40, 18}, {40, 18}, 100, {200, 88, 80, 112}},
      {"no left column: x 0", {320, 200}, 0, {}, {}, 200, {0, 88, 80, 112}},
      {"minute panel", {320, 200}, 1, {40, 18}, {}, 200, {40, 100, 80, 100}},
      {"short view: y 0", {320, 100}, 0, {40, 18}, {}, 200, {40, 0, 80, 112}},
      {"unknown type: no size", {320, 200}, 7, {40, 18}, {}, 200, {40, 200, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JWQCrossInfoView::detailInfoItemRect(c.view, c.type, c.left, c.right, {c.crossX, 50}), c.panel) << c.name;
  }
}

TEST(CrossInfoPanelTest, MinuteRowsInOrderWithThePlaceholderSkipped) {
  JWQCrossDetailInfoItem item;
  item.infoType = 1;
  item.time = hk(2021, 3, 2, 10, 15);
  item.closePrice = 321500;
  item.lastClosePrice = 320000;
  item.averagePrice = 320800;
  item.volume = 12345000;
  item.turnover = 3968707500000ull;
  const Rect panelRect{40, 100, 80, 100};
  const auto panel = JWQCrossInfoView::detailPanel(item, false, hongKongCalendar(), panelRect);
  EXPECT_FALSE(panel.dateRow);
  ASSERT_EQ(panel.rows.size(), 8u);
  struct Row {
    const char* label;
    const char* value;
    Class color;
    bool drawn;
  };
  const Row expected[] = {
      {"时间", "03/02 10:15", JWQCrossInfoView::kNormal, true},
      {"价格", "321.500", JWQCrossInfoView::kRising, true},
      {"均价", "320.800", JWQCrossInfoView::kRising, true},
      {"占位符", "", JWQCrossInfoView::kNormal, false},
      {"涨跌额", "+1.500", JWQCrossInfoView::kRising, true},
      {"涨跌幅", "+0.469%", JWQCrossInfoView::kRising, true},
      {"成交量", "1234.5万股", JWQCrossInfoView::kNormal, true},
      {"成交额", "39.687亿", JWQCrossInfoView::kNormal, true},
  };
  const double r = 100.0 / 7;
  int slot = 0;
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(expected[i].label);
    const auto& row = panel.rows[i];
    EXPECT_EQ(row.label, expected[i].label);
    EXPECT_EQ(row.value, expected[i].value);
    EXPECT_EQ(row.colorClass, expected[i].color);
    EXPECT_EQ(row.drawn, expected[i].drawn);
    if (!row.drawn) continue;
    const double y = 2 + slot++ * r;
    EXPECT_NEAR(row.labelRect.y(), y, 1e-9);
    EXPECT_NEAR(row.valueRect.y(), y, 1e-9);
    EXPECT_EQ(row.labelRect.x(), 41);
    EXPECT_EQ(row.valueRect.x(), 40);
    EXPECT_EQ(row.labelRect.size, (Size{29, r}));
    EXPECT_EQ(row.valueRect.size, (Size{79, r}));
  }
  EXPECT_EQ(slot, 7);
}

TEST(CrossInfoPanelTest, KLineRowsUnderACentredDateRow) {
  JWQCrossDetailInfoItem item;
  item.infoType = 0;
  item.time = hk(2021, 3, 2);  // a Tuesday
  item.openPrice = 318000;
  item.highestPrice = 323000;
  item.lowestPrice = 317500;
  item.closePrice = 316000;  // below the last close: the change is negative, not wrapped
  item.lastClosePrice = 320000;
  item.volume = 9999;
  item.turnover = 3200000000ull;
  const Rect panelRect{240, 88, 80, 112};
  const auto panel = JWQCrossInfoView::detailPanel(item, false, hongKongCalendar(), panelRect);
  const double r = 112.0 / 9;
  ASSERT_TRUE(panel.dateRow);
  EXPECT_EQ(panel.dateRow->value, "2021/03/02 周二");
  EXPECT_EQ(panel.dateRow->valueRect, (Rect{240, 2, 80, r}));
  const std::pair<std::string, Class> expected[] = {
      {"318.000", JWQCrossInfoView::kFalling}, {"323.000", JWQCrossInfoView::kRising},
      {"317.500", JWQCrossInfoView::kFalling}, {"316.000", JWQCrossInfoView::kFalling},
      {"-4.000", JWQCrossInfoView::kFalling},  {"-1.250%", JWQCrossInfoView::kFalling},
      {"9999股", JWQCrossInfoView::kNormal},    {"320.0万", JWQCrossInfoView::kNormal},
  };
  const char* labels[] = {"开盘", "最高", "最低", "收盘", "涨跌额", "涨跌幅", "成交量", "成交额"};
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(labels[i]);
    EXPECT_EQ(panel.rows[i].label, labels[i]);
    EXPECT_EQ(panel.rows[i].value, expected[i].first);
    EXPECT_EQ(panel.rows[i].colorClass, expected[i].second);
    EXPECT_TRUE(panel.rows[i].drawn);
    EXPECT_NEAR(panel.rows[i].valueRect.y(), 2 + double(i + 1) * r, 1e-9);
    EXPECT_EQ(panel.rows[i].valueRect.x(), 240);
    EXPECT_EQ(panel.rows[i].valueRect.size, (Size{79, r}));
  }
  item.isKLineMinute = true;
  item.time = hk(2021, 3, 2, 10, 15);
  EXPECT_EQ(JWQCrossInfoView::detailPanel(item, false, hongKongCalendar(), panelRect).dateRow->value, "03/02 10:15 周二");
}

TEST(CrossInfoPanelTest, ChangeRows) {
  struct Case {
    uint32_t close, lastClose;
    const char* amount;
    const char* percent;
    Class color;
  };
  const Case cases[] = {
      {321500, 320000, "+1.500", "+0.469%", JWQCrossInfoView::kRising},
      {316000, 320000, "-4.000", "-1.250%", JWQCrossInfoView::kFalling},
      {0, 320000, "-320.000", "-100.000%", JWQCrossInfoView::kFalling},
      {320000, 320000, "0.000", "0.000%", JWQCrossInfoView::kNormal},
      {321500, 0, "0.000", "0.000%", JWQCrossInfoView::kNormal},  // no last close: no division
      {4294967295u, 1, "+4294967.294", "+429496729400.000%", JWQCrossInfoView::kRising},
      {1, 4294967295u, "-4294967.294", "-100.000%", JWQCrossInfoView::kFalling},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.close) + " vs " + std::to_string(c.lastClose));
    Class color = JWQCrossInfoView::kNormal;
    const auto [amount, percent] = JWQCrossInfoView::changeTexts(c.close, c.lastClose, &color);
    EXPECT_EQ(amount, c.amount);
    EXPECT_EQ(percent, c.percent);
    EXPECT_EQ(color, c.color);
  }
  // A price of 0 against a positive last close reads in the fall colour.
  JWQCrossDetailInfoItem item;
  item.lastClosePrice = 320000;
  const auto panel = JWQCrossInfoView::detailPanel(item, false, hongKongCalendar(), {0, 0, 80, 112});
  EXPECT_EQ(panel.rows[3].value, "0.000");
  EXPECT_EQ(panel.rows[3].colorClass, JWQCrossInfoView::kFalling);
}

TEST(CrossInfoPanelTest, VolumeAndTurnoverUnits) {
  struct Case {
    uint64_t volume;
    const char* text;
    uint64_t unit;
  };
  const Case cases[] = {
      {12345000, "1234.5万股", 10000},
      {10000, "1万股", 10000},
      {9999, "9999股", 1},
      {123456789000ull, "1234.57亿股", 100000000},  // three decimals wanted, but above 1000
      {123450, "12.345万股", 10000},
      {100500, "10.05万股", 10000},
      {100030, "10.003万股", 10000},
      {0, "0", 1},
      {std::numeric_limits<uint64_t>::max(), "184467440737.10亿股", 100000000},
  };
  for (const auto& c : cases) {
    uint64_t unit = 0;
    EXPECT_EQ(JWQCrossInfoView::volumeText(c.volume, &unit), c.text) << c.volume;
    EXPECT_EQ(unit, c.unit) << c.volume;
  }
  struct Turnover {
    uint64_t turnover, volumeUnit;
    const char* text;
  };
  const Turnover turnovers[] = {
      {3968707500000ull, 10000, "39.687亿"},
      {3200000000ull, 1, "320.0万"},
      {5000, 1, "5.0"},
      {5000, 10000, "5.000"},
      {0, 1, "0.0"},
  };
  for (const auto& t : turnovers) EXPECT_EQ(JWQCrossInfoView::turnoverText(t.turnover, t.volumeUnit), t.text);

  // The index codes show no volume, and so one decimal of turnover.
  JWQCrossDetailInfoItem item;
  item.volume = 12345000;
  item.turnover = 3968707500000ull;
  const auto panel = JWQCrossInfoView::detailPanel(item, true, hongKongCalendar(), {0, 0, 80, 112});
  EXPECT_EQ(panel.rows[6].value, "0");
  EXPECT_EQ(panel.rows[7].value, "39.7亿");
}

TEST(CrossInfoPanelTest, BottomTextsAndDayNames) {
  const uint32_t t = hk(2021, 3, 2, 10, 15);  // a Tuesday
  const std::pair<int, const char*> cases[] = {
      {1, "10:15"},          {2, "2021/03/02/二"}, {5, "2021/03/02/二"}, {6, "03/02 10:15"},
      {10, "03/02 10:15"},   {11, "03/02 10:15"},  {0, ""},               {12, ""},
  };
  for (const auto& [type, text] : cases) EXPECT_EQ(JWQCrossInfoView::bottomValueStringWithTime(t, type, hongKongCalendar()), text) << type;
  const char* names[] = {"", "周日", "周一", "周二", "周三", "周四", "周五", "周六", ""};
  for (int d = 0; d <= 8; ++d) EXPECT_EQ(JWQCrossInfoView::weekDayStringWithType(d), names[d]) << d;
  EXPECT_EQ(JWQCrossInfoView::aryLabel(0).size(), 8u);
  EXPECT_EQ(&JWQCrossInfoView::aryLabel(1), &JWQCrossInfoView::aryLabel(1));  // built once
  EXPECT_EQ(JWQCrossInfoView::aryLabel(1)[3], "占位符");
}

class CrossInfoViewTest : public uitest::EngineUiTest {
 protected:
  std::shared_ptr<JWQCrossInfoView> overlay() {
    auto v = JWQCrossInfoView::iOSCrossInfoView();
    v->setFrame({0, 0, 320, 200});
    return v;
  }
};

TEST_F(CrossInfoViewTest, TheSharedOverlayIsResetForEachSession) {
  auto v = overlay();
  v->setCrossPoint({100, 100});
  v->setLeftValue("1.000");
  v->setLeftValueSize({40, 18});
  v->setDot1Y(20);
  v->setDotWidth(6);
  v->infoItem().closePrice = 777;
  v->setShowDots(false);
  auto again = JWQCrossInfoView::iOSCrossInfoView();
  EXPECT_EQ(again, v);
  EXPECT_EQ(again->crossPoint(), (Point{-10, -10}));
  EXPECT_FALSE(again->leftValue());
  EXPECT_EQ(again->leftValueSize(), Size{});
  EXPECT_EQ(again->dot1Y(), -10);
  EXPECT_TRUE(again->showDots() && again->showValueLabel() && again->showCrossLine() && again->showDetailInfo());
  EXPECT_EQ(again->dotWidth(), 6);             // kept
  EXPECT_EQ(again->infoItem().closePrice, 777u);  // kept
  JWQCrossInfoView fresh(Rect{0, 0, 10, 10});
  EXPECT_EQ(fresh.dot1Y(), -1);
  EXPECT_TRUE(fresh.showValueLabel());
  EXPECT_FALSE(fresh.showCrossLine() || fresh.showDots() || fresh.showDetailInfo());
}

TEST_F(CrossInfoViewTest, ValueBoxesStayInsideTheChart) {
  auto v = overlay();
  v->setLeftValue("321.500");
  v->setLeftValueSize({40, 18});
  v->setBottomValue("03/02 10:15");
  v->setBottomValueSize({70, 14});
  v->setCrossPoint({150, 150});
  auto boxes = v->valueBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "321.500");
  EXPECT_EQ(boxes[0].box, (Rect{0, 41, 40, 18}));
  EXPECT_EQ(boxes[0].textRect, (Rect{0, 45, 36, 10}));
  EXPECT_EQ(boxes[0].alignment, uikit::TextAlignment::Right);
  EXPECT_EQ(boxes[1].box, (Rect{115, 186, 70, 14}));
  EXPECT_EQ(boxes[1].textRect, (Rect{115, 188, 70, 10}));

  struct Case {
    Point cross;
    double bottomX, leftTop;
  };
  // Near either end the bottom box stays in the cross area (x 40 to 320);
  // near the top the side box stops at the edge.
  for (const Case& c : {Case{{50, 100}, 40, 91}, Case{{300, 100}, 250, 91}, Case{{41, 195}, 40, 0}}) {
    v->setCrossPoint(c.cross);
    boxes = v->valueBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].box.x(), c.bottomX) << c.cross.x;
    EXPECT_EQ(boxes[0].box.y(), c.leftTop) << c.cross.y;
  }

  v->setRightValue("9.9");
  v->setRightValueSize({40, 18});
  v->setCrossPoint({260, 150});
  boxes = v->valueBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[1].box, (Rect{280, 41, 40, 18}));
  EXPECT_EQ(boxes[1].textRect, (Rect{284, 45, 36, 10}));
  EXPECT_EQ(boxes[2].box.x(), 210);  // the right column narrows the cross area to x 280

  v->setBottomValueSize({70, 0});  // a zero size draws no box
  EXPECT_EQ(v->valueBoxes().size(), 2u);
  v->setCrossPoint({-1, 150});
  EXPECT_TRUE(v->valueBoxes().empty());
  v->setCrossPoint({150, 150});
  v->setShowValueLabel(false);
  EXPECT_TRUE(v->valueBoxes().empty());
}

TEST_F(CrossInfoViewTest, EachFlashingDotShowsForItsOwnFullInterval) {
  auto v = overlay();
  const Color orange = Color::rgb(247, 139, 10);
  v->animateDotOnPoint({10, 10}, orange, 1.0);
  advance(0.98);
  EXPECT_EQ(v->animateDotPoint(), (Point{10, 10}));
  advance(0.04);
  EXPECT_EQ(v->animateDotPoint(), (Point{-1, -1}));

  // A second dot within the first one's interval is not cut short by it.
  v->animateDotOnPoint({10, 10}, orange, 1.0);
  advance(0.6);
  v->animateDotOnPoint({20, 30}, orange, 1.0);
  advance(0.5);  // past the first dot's end
  EXPECT_EQ(v->animateDotPoint(), (Point{20, 30}));
  advance(0.45);
  EXPECT_EQ(v->animateDotPoint(), (Point{20, 30}));
  advance(0.1);
  EXPECT_EQ(v->animateDotPoint(), (Point{-1, -1}));
  EXPECT_FALSE(v->isAnimateDotPending());

  // A negative point hides the dot at once and drops the pending hide.
  v->animateDotOnPoint({20, 30}, orange, 1.0);
  v->animateDotOnPoint({-1, 30}, orange, 1.0);
  EXPECT_EQ(v->animateDotPoint(), (Point{-1, -1}));
  EXPECT_FALSE(v->isAnimateDotPending());
  // Intervals that are not finite or below zero hide at the next turn.
  for (double seconds : {-1.0, std::numeric_limits<double>::quiet_NaN()}) {
    v->animateDotOnPoint({20, 30}, orange, seconds);
    advance(0.02);
    EXPECT_EQ(v->animateDotPoint(), (Point{-1, -1}));
  }
}

TEST_F(CrossInfoViewTest, DrawnOverlayShowsLinesBoxesPanelAndRiseColour) {
  const auto& theme = JWTheme::currentTheme();
  auto host = std::make_shared<uikit::View>(Rect{0, 0, 320, 200});
  host->setBackgroundColor(theme.chartViewDefaultBGColor());
  auto v = overlay();
  host->addSubview(v);
  v->setCalendar(&hongKongCalendar());
  v->setLeftValue("321.500");
  v->setLeftValueSize({40, 18});
  v->setBottomValue("03/02 10:15");
  v->setBottomValueSize({70, 14});
  v->setCrossPoint({200.5, 120.5});
  v->setDotWidth(7);
  v->setDot1Y(120);
  v->setDot1Color(theme.chartMinutePriceLineColor());
  auto& item = v->infoItem();
  item = {};
  item.infoType = 1;
  item.time = hk(2021, 3, 2, 10, 15);
  item.closePrice = 330000;
  item.lastClosePrice = 320000;
  item.averagePrice = 325000;
  item.volume = 12345000;
  item.turnover = 3968707500000ull;

  for (bool greenUp : {false, true}) {
    setGreenUp(greenUp);
    const auto image = host->snapshotImage(2, true);
    if (!greenUp) {
      const auto folder = testsupport::freshFolder("crosshair");
      ASSERT_TRUE(image.writePng((folder / "minute_crosshair.png").string()));
    }
    // The vertical line at x 200 (flipped and unflipped alike), away from the panel.
    EXPECT_TRUE(uitest::near(rgbAt(image, 2 * 200, 2 * 150), {92, 175, 244}, 8)) << rgbAt(image, 400, 300);
    // The horizontal line at y 120 up (80 from the top), right of the panel.
    EXPECT_TRUE(uitest::near(rgbAt(image, 2 * 150, 2 * 80), {92, 175, 244}, 8)) << rgbAt(image, 300, 160);
    // The left box's fill at its left end.
    EXPECT_TRUE(uitest::near(rgbAt(image, 3, 2 * 80), {14, 63, 104}, 4)) << rgbAt(image, 3, 160);
    // The panel (top left of the plot, 80 × 100) over the background, at 85 %.
    EXPECT_TRUE(uitest::near(rgbAt(image, 2 * 42, 2 * 1), {35, 37, 40}, 3)) << rgbAt(image, 84, 2);
    // The price row's text in the rise colour: some pixel of its value rectangle.
    const Rgb rise = greenUp ? Rgb{55, 164, 15} : Rgb{224, 53, 0};
    const Rgb fall = greenUp ? Rgb{224, 53, 0} : Rgb{55, 164, 15};
    int riseHits = 0, fallHits = 0;
    const double r = 100.0 / 7;
    for (int y = int(2 * (2 + r)); y < int(2 * (2 + 2 * r)); ++y) {
      for (int x = 2 * 70; x < 2 * 119; ++x) {
        riseHits += uitest::near(rgbAt(image, x, y), rise, 40);
        fallHits += uitest::near(rgbAt(image, x, y), fall, 40);
      }
    }
    EXPECT_GT(riseHits, 5) << greenUp;
    EXPECT_EQ(fallHits, 0) << greenUp;
  }
  setGreenUp(false);
  v->removeFromSuperview();
}

// NaN, infinite and huge values in every field the charts fill: the value
// boxes, the panel's place and the picture are what the view reports for
// them, and nothing is drawn from a value that is not a place.
TEST_F(CrossInfoViewTest, DegenerateValuesDrawWithoutFault) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const Rect& frame : {Rect{0, 0, 0, 0}, Rect{0, 0, 5, 3}, Rect{0, 0, 320, 200}}) {
    const double H = frame.height();
    const int pixels = int(frame.width() * frame.height());
    // The same overlay showing nothing: no texts, no point.
    JWQCrossInfoView blank(frame);
    blank.setCrossPoint({-1, -1});
    const auto nothing = blank.snapshotImage(1, true);
    for (double d : {nan, inf, -inf, 1e300}) {
      SCOPED_TRACE(std::to_string(frame.width()) + " x " + std::to_string(H) + ", value " + std::to_string(d));
      JWQCrossInfoView v(frame);
      v.setShowCrossLine(true);
      v.setShowDots(true);
      v.setShowDetailInfo(true);
      v.setLeftValue("x");
      v.setBottomValue("y");
      v.setCrossPoint({d, d});
      v.setLeftValueSize({d, d});
      v.setBottomValueSize({d, 14});
      v.setDotWidth(d);
      v.setDot1Y(d);
      v.setDot1Color(Color::rgb(1, 2, 3));
      v.infoItem().infoType = 0;

      // The panel: at the left edge when the sizes are not numbers or the
      // point lies off the left, else beside the left box; never above the top.
      const Rect panel = v.detailInfoItemRect();
      EXPECT_EQ(panel.size, (Size{80, 112}));
      EXPECT_EQ(panel.y(), H >= 122 ? H - 112 : 0);
      if (d == inf || d == 1e300) {
        EXPECT_EQ(panel.x(), d);
      } else {
        EXPECT_EQ(panel.x(), 0);
      }

      // The value boxes: none for a size that is not a positive number or a
      // point off the view's left; a huge size keeps its text and its size,
      // the side box held at the top and the bottom one at the bottom edge.
      const auto boxes = v.valueBoxes();
      if (d == inf || d == 1e300) {
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].text, "x");
        EXPECT_EQ(boxes[0].box.y(), 0);
        EXPECT_EQ(boxes[0].box.size, (Size{d, d}));
        EXPECT_EQ(boxes[1].text, "y");
        EXPECT_EQ(boxes[1].box.y(), H - 14);
        EXPECT_EQ(boxes[1].box.size, (Size{d, 14}));
      } else {
        EXPECT_TRUE(boxes.empty());
      }

      // The picture has the view's size; a point off the left draws nothing
      // at all, a point that is no number only the panel.
      const auto image = v.snapshotImage(1, true);
      EXPECT_EQ(image.pixelWidth() * image.pixelHeight(), pixels);
      if (pixels == 0) continue;
      int differ = 0, differInPanel = 0;
      for (int y = 0; y < int(H); ++y) {
        for (int x = 0; x < int(frame.width()); ++x) {
          if (rgbAt(image, x, y) == rgbAt(nothing, x, y)) continue;
          ++differ;
          differInPanel += x <= 80 && y <= 112;  // the panel and its border
        }
      }
      if (d == -inf) {
        EXPECT_EQ(differ, 0);
      } else if (std::isnan(d)) {
        EXPECT_GT(differInPanel, 0);
        EXPECT_EQ(differ, differInPanel);
      }
    }
  }
}

}  // namespace
