#include "ui/kit/JWPickerView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

// Columns of `rows[c]` rows titled "c-r".
struct Rows : JWPickerViewDataSource, JWPickerViewDelegate {
  std::vector<unsigned> rows;
  std::vector<std::pair<unsigned, unsigned>> picked;  // (row, column)
  unsigned numberOfColumnInPickerView(JWPickerView&) override { return unsigned(rows.size()); }
  unsigned numberOfRowsInColumn(JWPickerView&, unsigned column) override { return rows.at(column); }
  std::string titleForRow(JWPickerView&, unsigned row, unsigned column) override {
    return std::to_string(column) + "-" + std::to_string(row);
  }
  void didSelectRow(JWPickerView&, unsigned row, unsigned column) override { picked.emplace_back(row, column); }
};

// Answers only the row questions: one column.
struct RowsOnly : JWPickerViewDataSource {
  unsigned numberOfRowsInColumn(JWPickerView&, unsigned) override { return 3; }
};

const Color kWhite = Color::whiteColor();
const Color kPickerGrey = Color::white(0.5, 1);

class PickerTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->setBackgroundColor(Color::rgb(30, 33, 39));
    window_->makeKeyAndVisible();
    rows_ = std::make_shared<Rows>();
    picker_ = std::make_shared<JWPickerView>(Rect{});
    picker_->setFrame({0, 200, 320, 140});
    picker_->setDataSource(rows_);
    picker_->setDelegate(rows_);
    window_->addSubview(picker_);
  }
  JWPickerViewColumn& column(unsigned i) { return *picker_->subColumns().at(i); }
  // A tap at a height of the picker in the middle of column `c`.
  void tapColumn(unsigned c, double y) {
    const Rect f = column(c).frame();
    touches().tap({f.midX(), 200 + y});
    advance(0.5);
  }
  // A drag of the list by `distance` points, held still before the release.
  void drag(unsigned c, double distance) {
    const double x = column(c).frame().midX();
    touches().touchBegan(1, {x, 300});
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
      advance(1.0 / 60);
      touches().touchMoved(1, {x, 300 - distance * i / steps});
    }
    advance(0.3);
    touches().touchMoved(1, {x, 300 - distance});
    touches().touchEnded(1, {x, 300 - distance});
  }
  std::vector<Color> colours(unsigned c) {
    std::vector<Color> out;
    for (unsigned r = 0; r < column(c).rowsCount(); ++r) out.push_back(column(c).labelForRow(r)->textColor());
    return out;
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<Rows> rows_;
  std::shared_ptr<JWPickerView> picker_;
};

TEST_F(PickerTest, ColumnsShareTheWidthInWholePoints) {
  EXPECT_EQ(JWPickerView(Rect{5, 5, 10, 10}).frame(), (Rect{0, 41, 320, 140}));
  rows_->rows = {3, 12, 31};
  picker_->reloadData();
  ASSERT_EQ(picker_->subColumns().size(), 3u);
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(column(i).frame(), (Rect{106.0 * i, 0, 106, 140}));
    EXPECT_EQ(column(i).flag(), i);
    EXPECT_EQ(column(i).middleGlassImageView()->frame(), (Rect{0, 56, 320, 28}));
  }
  auto alone = std::make_shared<JWPickerView>();
  auto rowsOnly = std::make_shared<RowsOnly>();
  alone->setDataSource(rowsOnly);
  alone->reloadData();
  ASSERT_EQ(alone->subColumns().size(), 1u);
  EXPECT_EQ(alone->subColumns()[0]->frame(), (Rect{0, 0, 320, 140}));
  EXPECT_EQ(alone->subColumns()[0]->labelForRow(2)->text(), "");
}

TEST_F(PickerTest, AReloadSelectsTheFirstRowInWhite) {
  rows_->rows = {5};
  picker_->reloadData();
  JWPickerViewColumn& c = column(0);
  EXPECT_EQ(c.rowsCount(), 5u);
  EXPECT_EQ(c.selectedRow(), 0u);
  EXPECT_EQ(c.contentScrollView()->contentSize(), (Size{320, 28 * 5 + 112}));
  EXPECT_EQ(c.labelForRow(3)->frame(), (Rect{40, 56 + 28 * 3, 100, 28}));
  EXPECT_EQ(c.labelForRow(3)->text(), "0-3");
  EXPECT_EQ(colours(0), (std::vector<Color>{kWhite, kPickerGrey, kPickerGrey, kPickerGrey, kPickerGrey}));
  EXPECT_EQ(picker_->selectedRowInColumn(0), std::optional<unsigned>(0));
}

TEST_F(PickerTest, TapsStepOneOrTwoRows) {
  rows_->rows = {5, 5};
  picker_->reloadData();
  struct Case {
    double y;  // where in the column
    unsigned row;
    bool told;
  };
  const Case cases[] = {
      {120, 2, true},   // two rows below the strip
      {95, 3, true},    // one below
      {130, 4, true},   // two below with one left: one step
      {100, 4, false},  // one below on the last row: nothing
      {70, 4, false},   // on the strip: nothing
      {10, 2, true},    // two above
      {40, 1, true},    // one above
      {5, 0, true},     // two above with one left: one step
  };
  for (const auto& c : cases) {
    rows_->picked.clear();
    tapColumn(1, c.y);
    EXPECT_EQ(column(1).selectedRow(), c.row) << c.y;
    EXPECT_EQ(column(1).contentScrollView()->contentOffset().y, 28.0 * c.row) << c.y;
    if (c.told) {
      EXPECT_EQ(rows_->picked, (std::vector<std::pair<unsigned, unsigned>>{{c.row, 1}})) << c.y;
    } else {
      EXPECT_TRUE(rows_->picked.empty()) << c.y;
    }
  }
  EXPECT_EQ(column(0).selectedRow(), 0u);  // the other column did not move
  // The rows are recoloured a moment after the list stops.
  tapColumn(1, 95);
  advance(0.4);
  EXPECT_EQ(colours(1), (std::vector<Color>{kPickerGrey, kWhite, kPickerGrey, kPickerGrey, kPickerGrey}));
}

TEST_F(PickerTest, ADragSnapsToTheNearestRow) {
  rows_->rows = {6};
  picker_->reloadData();
  struct Case {
    double distance;
    unsigned row;
  };
  const Case cases[] = {{41, 1}, {42, 2}, {70, 3}, {13, 0}, {400, 5}};
  for (const auto& c : cases) {
    picker_->selectRow(0, 0);
    rows_->picked.clear();
    drag(0, c.distance);
    advance(1.5);
    EXPECT_EQ(column(0).selectedRow(), c.row) << c.distance;
    EXPECT_EQ(column(0).contentScrollView()->contentOffset().y, 28.0 * c.row) << c.distance;
    EXPECT_EQ(rows_->picked, (std::vector<std::pair<unsigned, unsigned>>{{c.row, 0}})) << c.distance;
  }
}

TEST_F(PickerTest, AFlickLandsOnTheSameRowEveryRun) {
  rows_->rows = {40};
  std::vector<unsigned> landed;
  for (int run = 0; run < 3; ++run) {
    picker_->reloadData();
    rows_->picked.clear();
    const double x = column(0).frame().midX();
    touches().touchBegan(1, {x, 330});
    for (int i = 1; i <= 6; ++i) {
      advance(1.0 / 60);
      touches().touchMoved(1, {x, 330 - 6.0 * i});
    }
    touches().touchEnded(1, {x, 330 - 36});
    EXPECT_TRUE(column(0).contentScrollView()->isDecelerating());
    advance(6);
    ASSERT_EQ(rows_->picked.size(), 1u);
    landed.push_back(column(0).selectedRow());
    EXPECT_EQ(column(0).contentScrollView()->contentOffset().y, 28.0 * landed.back());
  }
  EXPECT_GT(landed[0], 2u);  // it flew past where the finger left it
  EXPECT_EQ(landed, (std::vector<unsigned>(3, landed[0])));
}

TEST_F(PickerTest, SelectingInCodeMovesTheListAndTellsNobody) {
  rows_->rows = {4};
  picker_->reloadData();
  picker_->selectRow(3, 0);
  EXPECT_EQ(column(0).selectedRow(), 3u);
  EXPECT_EQ(column(0).contentScrollView()->contentOffset().y, 84);
  picker_->selectRow(4, 0);  // no such row
  EXPECT_EQ(column(0).selectedRow(), 3u);
  EXPECT_TRUE(rows_->picked.empty());
  advance(0.4);
  EXPECT_EQ(colours(0), (std::vector<Color>{kPickerGrey, kPickerGrey, kPickerGrey, kWhite}));
}

TEST_F(PickerTest, NothingToPickIsNoFault) {
  // No columns: nothing is made, and every column index is out of range.
  rows_->rows = {};
  picker_->reloadData();
  EXPECT_TRUE(picker_->subColumns().empty());
  picker_->selectRow(0, 0);
  picker_->reloadColumn(0);
  EXPECT_EQ(picker_->selectedRowInColumn(0), std::nullopt);

  // An empty column reports no selection, whatever the user does.
  rows_->rows = {0, 2};
  picker_->reloadData();
  ASSERT_EQ(picker_->subColumns().size(), 2u);
  picker_->selectRow(0, 0);
  picker_->selectRow(1, 7);
  picker_->reloadColumn(9);
  tapColumn(0, 120);
  drag(0, 50);
  advance(1.5);
  EXPECT_TRUE(rows_->picked.empty());
  EXPECT_EQ(picker_->selectedRowInColumn(0), std::nullopt);
  EXPECT_EQ(picker_->selectedRowInColumn(1), std::optional<unsigned>(0));
  EXPECT_EQ(picker_->selectedRowInColumn(2), std::nullopt);

  // Without a data source: no columns.
  picker_->setDataSource({});
  picker_->reloadData();
  EXPECT_TRUE(picker_->subColumns().empty());
}

TEST_F(PickerTest, AReloadSoonAfterAScrollRecoloursOnlyTheNewRows) {
  rows_->rows = {8, 8};
  picker_->reloadData();
  std::weak_ptr<JWPickerViewColumn> old = picker_->subColumns()[0];
  const double x = column(0).frame().midX();
  touches().touchBegan(1, {x, 330});
  advance(1.0 / 60);
  touches().touchMoved(1, {x, 300});
  advance(0.1);
  picker_->reloadColumn(1);  // within the recolouring delay of the scroll
  rows_->rows = {3};
  picker_->reloadData();  // the earlier columns go
  touches().touchEnded(1, {x, 300});
  EXPECT_TRUE(old.expired());
  advance(1);
  ASSERT_EQ(picker_->subColumns().size(), 1u);
  EXPECT_EQ(colours(0), (std::vector<Color>{kWhite, kPickerGrey, kPickerGrey}));
}

// A reload takes its row labels from the ones it showed before; labels it no
// longer needs wait in the recycled set, which stays small.
TEST_F(PickerTest, AReloadReusesTheRowLabels) {
  rows_->rows = {5};
  picker_->reloadData();
  JWPickerViewColumn& c = column(0);
  std::vector<Label*> before;
  for (unsigned r = 0; r < 5; ++r) before.push_back(c.labelForRow(r));
  EXPECT_EQ(c.recycledViewCount(), 0u);
  EXPECT_TRUE(c.isDisplayingViewForIndex(4));
  EXPECT_FALSE(c.isDisplayingViewForIndex(5));

  rows_->rows = {3};
  c.reloadData();
  for (unsigned r = 0; r < 3; ++r) {
    ASSERT_NE(c.labelForRow(r), nullptr);
    EXPECT_NE(std::find(before.begin(), before.end(), c.labelForRow(r)), before.end()) << "row " << r << " reused";
    EXPECT_EQ(c.labelForRow(r)->text(), "0-" + std::to_string(r));
    EXPECT_EQ(c.labelForRow(r)->frame(), (Rect{40, 56 + 28.0 * r, 100, 28}));
    EXPECT_EQ(c.labelForRow(r)->textColor(), r == 0 ? kWhite : kPickerGrey);
  }
  EXPECT_EQ(c.recycledViewCount(), 2u);
  EXPECT_FALSE(c.isDisplayingViewForIndex(3));
  std::size_t shown = 0;
  for (const auto& v : c.contentScrollView()->subviews()) shown += dynamic_cast<Label*>(v.get()) != nullptr;
  EXPECT_EQ(shown, 3u) << "recycled labels leave the list";

  // Font and indent reach the labels of both sets and the next reloads.
  const Font font = Font::fontWithName("Helvetica-Bold", 12);
  c.setRowFont(font);
  c.setRowIndent(20);
  EXPECT_EQ(c.labelForRow(1)->font(), font);
  EXPECT_EQ(c.labelForRow(1)->frame().x(), 20);
  auto spare = c.dequeueRecycleView();
  ASSERT_TRUE(spare);
  EXPECT_EQ(spare->font(), font);
  EXPECT_EQ(spare->frame().x(), 20);
  EXPECT_EQ(c.recycledViewCount(), 1u);
  rows_->rows = {4};
  c.reloadData();
  EXPECT_EQ(c.labelForRow(3)->font(), font);
  EXPECT_EQ(c.labelForRow(3)->frame(), (Rect{20, 56 + 28.0 * 3, 100, 28}));
  EXPECT_EQ(c.recycledViewCount(), 0u);

  // A long list then a short one keeps no more than the bound.
  rows_->rows = {100};
  c.reloadData();
  rows_->rows = {1};
  c.reloadData();
  // (the bound, less the one label the single row took back)
  EXPECT_EQ(c.recycledViewCount(), JWPickerViewColumn::kMostRecycledRows - 1);
}

TEST_F(PickerTest, RendersForReview) {
  struct Dates : JWPickerViewDataSource {
    unsigned numberOfColumnInPickerView(JWPickerView&) override { return 3; }
    unsigned numberOfRowsInColumn(JWPickerView&, unsigned column) override { return column == 0 ? 3 : 12; }
    std::string titleForRow(JWPickerView&, unsigned row, unsigned column) override {
      if (column == 0) return std::to_string(2024 + row) + "年";
      return std::to_string(row + 1) + (column == 1 ? "月" : "日");
    }
  };
  auto dates = std::make_shared<Dates>();
  picker_->setDataSource(dates);
  picker_->reloadData();
  picker_->selectRow(5, 1);
  picker_->selectRow(2, 2);
  advance(0.4);
  window_->layoutIfNeeded();
  const Image shot = Window::screenImage(2);
  ASSERT_TRUE(shot.writePng((testsupport::freshFolder("picker") / "picker.png").string()));
  // The selected row's title shows in white (under the glass) on the strip.
  bool white = false;
  for (int x = 2 * 146; x < 2 * 200 && !white; ++x) {
    for (int y = 2 * 258; y < 2 * 282 && !white; ++y) white = uitest::rgbAt(shot, x, y).r > 200;
  }
  EXPECT_TRUE(white);
}

}  // namespace
