/*
 * Exercises a table view from the outside: data sources feed it rows, simulated touches tap and
 * drag them, and the results are read back as frames, index paths, recorded callbacks and screen
 * pixels. Two fixtures each put a 320 by 480 table in a window of the same size and load it, one
 * with a long two-section list and one with ten rows that can be reordered. The data sources count
 * or keep the cells they hand out, which is how the tests see whether cells are reused. A changed
 * data source takes effect through reloadData, and some checks also need a layout pass before
 * frames or redraw areas are read. The table is given plain pointers to its data source and
 * delegate, so tests that plug in local ones detach them before they go out of scope.
 */
#include "ui/uikit/TableView.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

// Two sections with different row heights, so that offsets cannot come out right by multiplying
// one height. Section 0 has three 60-point rows; section 1 has 44-point rows under a titled
// header.
struct TableRows : TableViewDataSource, TableViewDelegate {
  int rows = 1000;
  int made = 0;
  // Addresses of the cells handed out, kept for comparison with made. They do not own the cells
  // and are not dereferenced.
  std::set<TableViewCell*> distinct;
  std::vector<IndexPath> selected;
  int numberOfSectionsInTableView(TableView&) override { return 2; }
  int numberOfRowsInSection(TableView&, int section) override { return section == 0 ? 3 : rows; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
    // The pool may have nothing to offer, in which case a cell is made under the same identifier
    // so that it can be found there later.
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) {
      cell = std::make_shared<TableViewCell>("row");
      ++made;
    }
    distinct.insert(cell.get());
    // Set on both paths, because a reused cell still carries the text of the row it showed before.
    cell->textLabel()->setText(std::to_string(p.section) + "-" + std::to_string(p.row));
    return cell;
  }
  std::string titleForHeaderInSection(TableView&, int section) override { return section == 1 ? "B" : ""; }
  double heightForRowAtIndexPath(TableView&, IndexPath p) override { return p.section == 0 ? 60 : 44; }
  void didSelectRowAtIndexPath(TableView&, IndexPath p) override { selected.push_back(p); }
};

class TableViewTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    table_ = std::make_shared<TableView>(Rect{0, 0, 320, 480});
    table_->setDataSource(&rows_);
    table_->setTableDelegate(&rows_);
    window_->addSubview(table_);
    table_->reloadData();
  }
  // The table is cut off from rows_ before the base class tears down, so nothing done there can
  // call into the rows through the table.
  void TearDown() override {
    table_->setDataSource(nullptr);
    table_->setTableDelegate(nullptr);
    UiTest::TearDown();
  }
  // Declared ahead of the window and the table, and so destroyed after them: the object behind the
  // table's plain pointers outlives the fixture's own handles to the table.
  TableRows rows_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<TableView> table_;
};

// The expected numbers add up from the heights: three rows of 60 end at 180, a 22-point header
// follows, and section 1 starts its rows at 202. Section 0 has no header, or its row 2 could not
// start at 120.
TEST_F(TableViewTest, LaysOutSectionsHeadersAndHeights) {
  EXPECT_EQ(table_->rectForRowAtIndexPath({0, 2}), (Rect{0, 120, 320, 60}));
  EXPECT_EQ(table_->rectForRowAtIndexPath({1, 0}), (Rect{0, 180 + 22, 320, 44}));  // after the titled header
  EXPECT_EQ(table_->contentSize().height, 180 + 22 + 1000 * 44);
  // Row 2 of section 0 covers y 120 to 180, so a point at 130 falls in it.
  EXPECT_EQ(table_->indexPathForRowAtPoint({10, 130}), (IndexPath{0, 2}));
  EXPECT_FALSE(table_->indexPathForRowAtPoint({10, 190}).has_value());  // the header
  EXPECT_EQ(table_->indexPathsForVisibleRows().size(), 3u + 7u);  // 480 - 202 = 278 points: 7 rows
}

TEST_F(TableViewTest, SectionHeadersFollowTheTablesWidth) {
  // Replaces the drawn title with a view the test holds on to. It starts with an empty frame, so
  // whatever size it has later was given by the table.
  struct WithHeaderView : TableRows {
    std::shared_ptr<View> header = std::make_shared<View>(Rect{});
    std::shared_ptr<View> viewForHeaderInSection(TableView&, int section) override {
      return section == 1 ? header : nullptr;
    }
  } rows;
  table_->setDataSource(&rows);
  table_->setTableDelegate(&rows);
  table_->reloadData();
  EXPECT_EQ(rows.header->frame().width(), 320);
  // Narrowed after loading, as a side panel is: the header keeps up.
  table_->setFrame({53, 0, 267, 480});
  table_->layoutIfNeeded();
  // The frame is in the table's own coordinates: x stays 0 although the table moved to 53, and the
  // width is the new 267. The height is the same 22 points the titled header had.
  EXPECT_EQ(rows.header->frame(), (Rect{0, 180, 267, 22}));
  EXPECT_EQ(table_->rectForRowAtIndexPath({1, 0}).width(), 267);
  // The local rows object ends with this test while table_ lives on in the fixture, so the table
  // is pointed back at rows_ first.
  table_->setDataSource(&rows_);
  table_->setTableDelegate(&rows_);
}

TEST_F(TableViewTest, CellsAreReusedWhileScrollingThroughAThousandRows) {
  // Steps of 37 are shorter than a 44-point row, so no row is jumped over. The content is 44202
  // points tall, which puts the furthest offset at 43722; the loop's last stop is 43697. The view
  // then reaches down to 44177, past the top of row 999 at 44158, so that row has a cell.
  for (double y = 0; y <= table_->maximumOffset().y; y += 37) table_->setContentOffset({0, y});
  EXPECT_EQ(table_->cellForRowAtIndexPath({1, 999})->textLabel()->text(), "1-999");
  // A 480-point view can touch at most 12 rows of 44 points at once. The limit of 14 leaves two
  // spare cells, far from the thousand that would be made without reuse.
  EXPECT_LE(rows_.made, 14);
  // Equal counts mean that the cells handed out are exactly those made here: a foreign cell would
  // raise the second number, and a cell freed and replaced at the same address would lower it.
  EXPECT_EQ(std::size_t(rows_.made), rows_.distinct.size());
}

TEST_F(TableViewTest, TapSelectsTheRowUnderTheFinger) {
  touches().tap({100, 130});
  ASSERT_EQ(rows_.selected.size(), 1u);
  EXPECT_EQ(rows_.selected[0], (IndexPath{0, 2}));
  EXPECT_EQ(table_->indexPathForSelectedRow(), (IndexPath{0, 2}));
  EXPECT_TRUE(table_->cellForRowAtIndexPath({0, 2})->isSelected());
  // The selection shows in the picture.
  const Image shot = Window::screenImage(1);
  // Both samples sit at x 300, well to the right of the row's text. The first lies in the selected
  // row, y 120 to 180, the second in the unselected row above it.
  EXPECT_EQ(rgbAt(shot, 300, 125), (Rgb{5, 140, 245}));
  EXPECT_EQ(rgbAt(shot, 300, 65), (Rgb{255, 255, 255}));
  // A cell without a background view: its text stays over the selection.
  int textPoints = 0;
  // Scans the inside of the row, leaving out two points at its top and bottom edges. Pixels
  // clearly different from the selection colour are counted as text, with a tolerance of 40 in the
  // comparison.
  for (int y = 122; y < 178; ++y)
    for (int x = 10; x < 80; ++x) textPoints += uitest::near(rgbAt(shot, x, y), Rgb{5, 140, 245}, 40) ? 0 : 1;
  EXPECT_GT(textPoints, 10) << "the selected row's text is hidden";
  table_->deselectRowAtIndexPath({0, 2}, false);
  EXPECT_FALSE(table_->cellForRowAtIndexPath({0, 2})->isSelected());
  // A drag is no tap.
  touches().touchBegan(1, {100, 300});
  touches().touchMoved(1, {100, 250});
  touches().touchEnded(1, {100, 250});
  // Still the one selection from the first tap: neither deselecting in code nor the 50-point drag
  // reported another.
  EXPECT_EQ(rows_.selected.size(), 1u);
}

// Differs from the check above in counting pixels that are not exactly the selection colour,
// without tolerance, so softened glyph edges count too.
TEST_F(TableViewTest, ASelectedRowKeepsItsTextAboveTheSelectionColour) {
  // The cells are laid out before any is selected: the selection's
  // background comes later and must still go under the row's text.
  touches().tap({100, 130});
  ASSERT_TRUE(table_->cellForRowAtIndexPath({0, 2})->isSelected());
  const Image shot = Window::screenImage(1);
  int text = 0;
  for (int y = 122; y < 178; ++y)
    for (int x = 10; x < 60; ++x)
      if (rgbAt(shot, x, y) != (Rgb{5, 140, 245})) ++text;
  EXPECT_GT(text, 20);
}

// The row starts at y 60 and the button covers 260 to 300 by 10 to 50 inside it. A tap at window
// point (280, 90) is therefore (280, 30) in the cell, the middle of the button.
TEST_F(TableViewTest, ATapThatAButtonInTheRowTakesSelectsNothing) {
  auto* cell = table_->cellForRowAtIndexPath({0, 1});
  ASSERT_NE(cell, nullptr);
  auto button = std::make_shared<Button>(Rect{260, 10, 40, 40});
  int pressed = 0;
  button->addTarget([&](Control&) { ++pressed; }, ControlEventTouchUpInside);
  cell->contentView()->addSubview(button);
  window_->layoutIfNeeded();
  touches().tap({280, 60 + 30});
  EXPECT_EQ(pressed, 1);
  EXPECT_TRUE(rows_.selected.empty());
  // A disabled button does not keep the row from being chosen.
  button->setEnabled(false);
  clock_->advance(std::chrono::seconds(1));  // not a second tap of the same place
  touches().tap({280, 60 + 30});
  EXPECT_EQ(pressed, 1);
  // With the button disabled the same touch goes to the row, which reports its selection, while
  // pressed stays at 1.
  EXPECT_EQ(rows_.selected, std::vector<IndexPath>{(IndexPath{0, 1})});
}

// A reload that makes a new row, then a tap before anything is drawn: the
// new cell is laid out before the finger is placed, so its button takes it.
TEST_F(TableViewTest, ATapRightAfterAReloadReachesAButtonTheNewRowLaysOut) {
  // A cell whose button has an empty frame until layoutSubviews runs. Before that a touch cannot
  // hit the button and would select the row, which is what makes the missing layout visible.
  struct ButtonCell : TableViewCell {
    ButtonCell() : TableViewCell("button") {
      button = std::make_shared<Button>(Rect{});
      button->addTarget([this](Control&) { ++pressed; }, ControlEventTouchUpInside);
      contentView()->addSubview(button);
    }
    void layoutSubviews() override {
      TableViewCell::layoutSubviews();
      // Measured from the right edge: in a 320-point cell the button starts at 260, under the tap
      // at x 280.
      button->setFrame({bounds().width() - 60, 10, 40, 40});
    }
    std::shared_ptr<Button> button;
    int pressed = 0;
  };
  struct ButtonRows : TableViewDataSource, TableViewDelegate {
    int rows = 1;
    std::vector<IndexPath> selected;
    int numberOfRowsInSection(TableView&, int) override { return rows; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath) override {
      auto cell = table.dequeueReusableCellWithIdentifier("button");
      // Row 0 can get its old cell back at the second reload, but the added row 1 finds the pool
      // empty and needs a new ButtonCell.
      return cell ? cell : std::make_shared<ButtonCell>();
    }
    double heightForRowAtIndexPath(TableView&, IndexPath) override { return 60; }
    void didSelectRowAtIndexPath(TableView&, IndexPath p) override { selected.push_back(p); }
  } rows;
  table_->setDataSource(&rows);
  table_->setTableDelegate(&rows);
  table_->reloadData();
  // Lays out the first row's cell, so that what is still waiting for layout later comes from the
  // second reload.
  window_->layoutIfNeeded();
  rows.rows = 2;
  table_->reloadData();
  auto* made = dynamic_cast<ButtonCell*>(table_->cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(made, nullptr);
  // Guards the premise. If the cell had been laid out already, the tap below would succeed without
  // proving that touch handling runs the layout first.
  ASSERT_TRUE(made->needsLayout()) << "a row the reload made waits for the next layout pass";
  touches().tap({280, 60 + 30});
  EXPECT_EQ(made->pressed, 1);
  EXPECT_TRUE(rows.selected.empty());
  table_->setDataSource(&rows_);
  table_->setTableDelegate(&rows_);
}

// Section 1 shrinks to two rows, so the selected {1, 5} no longer exists and the selection has to
// go with it. The content is then 202 + 88 = 290 points, which fits the view, so the 3 + 2
// remaining rows are visible together.
TEST_F(TableViewTest, ReloadWithFewerRowsDropsCellsAndSelection) {
  table_->selectRowAtIndexPath({1, 5}, false);
  rows_.rows = 2;
  table_->reloadData();
  EXPECT_FALSE(table_->indexPathForSelectedRow().has_value());
  EXPECT_EQ(table_->numberOfRowsInSection(1), 2);
  EXPECT_EQ(table_->indexPathsForVisibleRows().size(), 5u);
}

TEST_F(TableViewTest, ATableReloadedTenThousandTimesKeepsAtMostItsBoundOfReusableCells) {
  // A data source that never takes a cell back: every reload makes its rows anew.
  struct Fresh : TableViewDataSource {
    // Weak pointers, so the record itself keeps no cell alive and an expired entry shows that the
    // table let the cell go.
    std::vector<std::weak_ptr<TableViewCell>> made;
    int numberOfRowsInSection(TableView&, int) override { return 40; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override {
      auto cell = std::make_shared<TableViewCell>("fresh");
      made.push_back(cell);
      return cell;
    }
  } fresh;
  table_->setDataSource(&fresh);
  // Without a delegate the rows take the default height of 44 points, which the count of 11 below
  // relies on: 480 / 44 is 10.9, and the partly shown row counts.
  table_->setTableDelegate(nullptr);
  table_->reloadData();
  const std::size_t shown = table_->indexPathsForVisibleRows().size();
  ASSERT_EQ(shown, 11u);  // 480 points of 44-point rows
  // The bound grows with the number of rows on screen but has a fixed floor, so a table showing
  // few rows still keeps some cells.
  EXPECT_EQ(table_->reuseLimit(), std::max(TableView::kLeastReusable, TableView::kReusableScreens * shown));
  for (int i = 0; i < 10'000; ++i) table_->reloadData();
  // One reload above plus ten thousand here, with 11 new cells each: 110011 cells were made.
  EXPECT_EQ(fresh.made.size(), 10'001u * shown);
  EXPECT_LE(table_->reusableCount("fresh"), table_->reuseLimit());
  const auto alive = std::count_if(fresh.made.begin(), fresh.made.end(), [](auto& w) { return !w.expired(); });
  // Living cells are either on screen or in the pool, so their number is held by the sum of the
  // two. A cell retained elsewhere in the table would push it over.
  EXPECT_LE(std::size_t(alive), shown + table_->reuseLimit());
  // What the table shows is the last reload's, and every cell it shows is a subview.
  for (const auto& p : table_->indexPathsForVisibleRows()) {
    EXPECT_EQ(table_->cellForRowAtIndexPath(p)->superview(), table_.get());
  }
  std::size_t cellsInTable = 0;
  // Walks the real subviews instead of asking by index path, so old cells left behind in the table
  // after a reload would be counted too.
  for (const auto& v : table_->subviews()) cellsInTable += dynamic_cast<TableViewCell*>(v.get()) ? 1 : 0;
  EXPECT_EQ(cellsInTable, shown);
  table_->setDataSource(&rows_);
}

TEST_F(TableViewTest, AReloadGivesEachRowItsOwnCellBackAndDrawsNothingWhenNothingChanged) {
  // Offset 880 shows content down to 1360, which is rows 15 to 26 of section 1. Row 22, changed
  // further down, starts at 1170 and is well inside.
  table_->setContentOffset({0, 44 * 20});
  window_->layoutIfNeeded();
  std::map<IndexPath, TableViewCell*> before;
  for (const auto& p : table_->indexPathsForVisibleRows()) before[p] = table_->cellForRowAtIndexPath(p);
  // Takes away what loading and scrolling asked for, so that the next request read holds just what
  // the reload caused.
  takeRedrawRequest();
  table_->reloadData();
  window_->layoutIfNeeded();
  const RedrawRequest nothing = takeRedrawRequest();
  EXPECT_FALSE(nothing.everything);
  EXPECT_TRUE(nothing.areas.empty());
  // Getting some pooled cell is not enough. Had the rows swapped cells, their texts would have
  // changed and needed drawing, so each row must find the very cell it had.
  for (const auto& [p, cell] : before) EXPECT_EQ(table_->cellForRowAtIndexPath(p), cell) << p.section << "-" << p.row;
  EXPECT_EQ(std::size_t(rows_.made), rows_.distinct.size());

  // One row's text changes: only that row is drawn again.
  struct OneChanged : TableRows {
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
      // The base sets the ordinary text first and this override then replaces it, for row 22
      // alone. Other rows set the text they already show, which must not ask for a redraw.
      auto cell = TableRows::cellForRowAtIndexPath(table, p);
      if (p == IndexPath{1, 22}) cell->textLabel()->setText("changed");
      return cell;
    }
  } changed;
  table_->setDataSource(&changed);
  table_->reloadData();
  window_->layoutIfNeeded();
  const RedrawRequest one = takeRedrawRequest();
  EXPECT_FALSE(one.everything);
  ASSERT_FALSE(one.areas.empty());
  // Converted to window coordinates, because the redraw areas are compared in that space and the
  // table is scrolled.
  const Rect row = table_->convertRectToView(table_->rectForRowAtIndexPath({1, 22}), nullptr);
  // The union with an area equals the row's rectangle just when that area does not reach outside
  // it.
  for (const Rect& r : one.areas) EXPECT_EQ(row.unionWith(r), row) << "a redraw outside the changed row";
  EXPECT_EQ(changed.made, 0);  // every cell came back from the pool
  table_->setDataSource(&rows_);
}

TEST_F(TableViewTest, ACellItsDataSourceKeepsIsNeverHandedToAnotherRowWhileShown) {
  // Rows of a settings page: the data source holds its cells and hands out
  // the same ones at every reload; another table row dequeues.
  struct Kept : TableViewDataSource {
    std::vector<std::shared_ptr<TableViewCell>> cells;
    int dequeued = 0;
    Kept() {
      for (int i = 0; i < 3; ++i) cells.push_back(std::make_shared<TableViewCell>("row"));
    }
    int numberOfRowsInSection(TableView&, int) override { return 4; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
      // These cells share the identifier "row" with the dequeued one. If the table put them in its
      // pool while they are shown, row 3 could be given a cell already standing in rows 0 to 2.
      if (p.row < 3) return cells[std::size_t(p.row)];
      auto cell = table.dequeueReusableCellWithIdentifier("row");
      if (cell) ++dequeued;
      return cell ? cell : std::make_shared<TableViewCell>("row");
    }
  } kept;
  table_->setDataSource(&kept);
  table_->setTableDelegate(nullptr);
  for (int i = 0; i < 5; ++i) {
    table_->reloadData();
    std::set<TableViewCell*> shown;
    for (const auto& p : table_->indexPathsForVisibleRows()) shown.insert(table_->cellForRowAtIndexPath(p));
    // The set drops repeated pointers, so a cell used for two rows would leave fewer than four
    // entries.
    ASSERT_EQ(shown.size(), 4u) << "a cell shown in two rows at reload " << i;
    // Nothing the pool would hand out is on screen.
    while (auto waiting = table_->dequeueReusableCellWithIdentifier("row")) {
      EXPECT_EQ(shown.count(waiting.get()), 0u) << "a shown cell waits in the pool after reload " << i;
    }
  }
  // Five reloads gave five hits, the first included: the fixture's own load had already left cells
  // under the same identifier.
  EXPECT_EQ(kept.dequeued, 5);  // the fourth row took its own cell back each time
  table_->setDataSource(&rows_);
}

// Three sections of five 44-point rows under 30-point drawn headers.
struct HeadedSections : TableViewDataSource, TableViewDelegate {
  // Filled in the order the table asks. The test indexes it by section, which holds while there is
  // one request per section; it asserts three entries before relying on that.
  std::vector<std::shared_ptr<View>> headers;
  std::vector<IndexPath> selected;
  int numberOfSectionsInTableView(TableView&) override { return 3; }
  int numberOfRowsInSection(TableView&, int) override { return 5; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row");
    if (!cell) cell = std::make_shared<TableViewCell>("row");
    cell->setBackgroundColor(Color::rgb(0, 0, 255));
    return cell;
  }
  double heightForHeaderInSection(TableView&, int) override { return 30; }
  std::shared_ptr<View> viewForHeaderInSection(TableView&, int section) override {
    auto header = std::make_shared<View>();
    header->setBackgroundColor(Color::rgb(255, 0, 0));
    header->setTag(section);
    headers.push_back(header);
    return header;
  }
  void didSelectRowAtIndexPath(TableView&, IndexPath p) override { selected.push_back(p); }
};

// A header sits at the larger of its section's start and the scroll offset, but no lower than 30
// points above the next section. At offset 230 the first header would be at 230, yet the second
// section starts at 250, so it stops at 220. At 300 the second header is pinned at 300. Pulled to
// -40, the first stays at its place, 0.
TEST_F(TableViewTest, SectionHeadersStayPinnedUntilTheNextPushesThemUp) {
  HeadedSections data;
  auto table = std::make_shared<TableView>(Rect{0, 0, 320, 200});
  table->setDataSource(&data);
  table->setTableDelegate(&data);
  window_->addSubview(table);
  table->reloadData();
  ASSERT_EQ(data.headers.size(), 3u);
  auto headerY = [&](int section) { return data.headers[std::size_t(section)]->frame().y(); };

  struct Case {
    double offset;
    double first, second, third;
  };
  // Sections start at 0, 250 and 500.
  const Case cases[] = {
      {0, 0, 250, 500},   {100, 100, 250, 500}, {219, 219, 250, 500}, {230, 220, 250, 500},
      {300, 220, 300, 500}, {550, 220, 470, 550}, {-40, 0, 250, 500},
  };
  for (const auto& c : cases) {
    table->setContentOffset({0, c.offset});
    EXPECT_EQ(headerY(0), c.first) << c.offset;
    EXPECT_EQ(headerY(1), c.second) << c.offset;
    EXPECT_EQ(headerY(2), c.third) << c.offset;
  }

  // On screen the pinned header covers the rows scrolling under it, and a tap
  // on it selects nothing.
  table->setContentOffset({0, 100});
  const Image image = window_->snapshotImage(1, true);
  EXPECT_EQ(rgbAt(image, 100, 25), (Rgb{255, 0, 0}));
  EXPECT_EQ(rgbAt(image, 100, 60), (Rgb{0, 0, 255}));
  touches().tap({100, 25});
  EXPECT_TRUE(data.selected.empty());
  touches().tap({100, 60});
  ASSERT_EQ(data.selected.size(), 1u);
  EXPECT_EQ(data.selected[0], (IndexPath{0, 2}));  // content y 160: the third row

  // window_ still holds this table after the test body ends, while data is local, so both pointers
  // are cleared here.
  table->setDataSource(nullptr);
  table->setTableDelegate(nullptr);
}

}  // namespace

namespace {

// Ten 44-point rows named by their model order; the last one stays put.
struct MovableRows : TableViewDataSource {
  std::vector<std::string> names{"a", "b", "c", "d", "e", "f", "g", "h", "i", "+"};
  std::vector<std::pair<IndexPath, IndexPath>> moves;
  int numberOfRowsInSection(TableView&, int) override { return int(names.size()); }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath p) override {
    auto cell = table.dequeueReusableCellWithIdentifier("m");
    if (!cell) cell = std::make_shared<TableViewCell>("m");
    cell->textLabel()->setText(names[std::size_t(p.row)]);
    return cell;
  }
  // The last row may not be moved: with ten names, row 9 gives 10 < 10, which is false.
  bool canMoveRowAtIndexPath(TableView&, IndexPath p) override { return p.row + 1 < int(names.size()); }
  void moveRowAtIndexPath(TableView&, IndexPath from, IndexPath to) override {
    moves.emplace_back(from, to);
    // Copied before the erase, which would leave a reference into the vector dangling. The target
    // row counts positions after the removal: moving 1 to 4 turns a b c d e into a c d e b. Target
    // 9 is then the end of the nine remaining names, still a valid place to insert.
    const std::string moved = names[std::size_t(from.row)];
    names.erase(names.begin() + from.row);
    names.insert(names.begin() + to.row, moved);
  }
};

struct MoveSelections : TableViewDelegate {
  int selected = 0;
  void didSelectRowAtIndexPath(TableView&, IndexPath) override { ++selected; }
};

class TableViewEditingTest : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = std::make_shared<Window>(Rect{0, 0, 320, 480});
    window_->makeKeyAndVisible();
    table_ = std::make_shared<TableView>(Rect{0, 0, 320, 480});
    table_->setDataSource(&rows_);
    table_->setTableDelegate(&selections_);
    window_->addSubview(table_);
    table_->reloadData();
  }
  void TearDown() override {
    table_->setDataSource(nullptr);
    table_->setTableDelegate(nullptr);
    UiTest::TearDown();
  }
  // Drags from (x, y) straight down (or up) by dy in small steps.
  void drag(double x, double y, double dy) {
    touches().touchBegan(1, {x, y});
    const int steps = 10;
    // The last step lands exactly on the end point, so lifting the finger adds no further
    // movement.
    for (int i = 1; i <= steps; ++i) touches().touchMoved(1, {x, y + dy * i / steps});
    touches().touchEnded(1, {x, y + dy});
  }
  std::string textAt(int row) {
    // Rows may still wait for layout after a move. A row without a cell reads as "?", which
    // matches none of the names.
    table_->layoutIfNeeded();
    auto* cell = table_->cellForRowAtIndexPath({0, row});
    return cell ? cell->textLabel()->text() : std::string("?");
  }
  bool gripShown(int row) {
    auto* cell = table_->cellForRowAtIndexPath({0, row});
    if (!cell) return false;
    // The grip's visibility is read after the cell's own layout. The flag is tested first, so the
    // control is not touched on a cell that does not show one.
    cell->layoutIfNeeded();
    return cell->showsReorderControl() && !cell->reorderControl()->isHidden();
  }
  MovableRows rows_;
  MoveSelections selections_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<TableView> table_;
};

}  // namespace

TEST_F(TableViewEditingTest, EditingShowsTheGripOnMovableRowsOnlyAndEndingHidesIt) {
  EXPECT_FALSE(gripShown(0));
  table_->setEditing(true);
  EXPECT_TRUE(table_->isEditing());
  EXPECT_TRUE(gripShown(0));
  EXPECT_TRUE(gripShown(8));
  EXPECT_FALSE(gripShown(9));  // the fixed last row
  // The grip fills the full 44-point height at the row's right edge, which is why the drags below
  // start at x 300.
  EXPECT_EQ(table_->cellForRowAtIndexPath({0, 0})->reorderControl()->frame(),
            (Rect{320 - TableViewCell::kReorderControlWidth, 0, TableViewCell::kReorderControlWidth, 44}));
  table_->setEditing(false);
  EXPECT_FALSE(gripShown(0));
}

TEST_F(TableViewEditingTest, DraggingByTheGripReportsTheMoveOnceAndNeitherScrollsNorSelects) {
  table_->setEditing(true);
  // Starts in the middle of row 1, at y 66, and ends at 198, the middle of row 4 (176 to 220).
  drag(300, 44 + 22, 3 * 44);  // row b dropped on row e's place
  ASSERT_EQ(rows_.moves.size(), 1u);
  EXPECT_EQ(rows_.moves[0].first, (IndexPath{0, 1}));
  EXPECT_EQ(rows_.moves[0].second, (IndexPath{0, 4}));
  EXPECT_EQ(textAt(1), "c");
  EXPECT_EQ(textAt(4), "b");
  // The drag belongs to the row alone: the same finger movement must neither scroll the table nor
  // count as a tap on a row.
  EXPECT_EQ(table_->contentOffset().y, 0);
  EXPECT_EQ(selections_.selected, 0);
  EXPECT_FALSE(table_->movingRow().has_value());
}

TEST_F(TableViewEditingTest, DragsThatMustNotMoveARow) {
  struct Case {
    const char* what;
    bool editing;
    double x;
    double dy;
  };
  // The 10-point drag moves the row's centre from 22 to 32, still within its own 44 points, so
  // there is no new place to report. The case that does move a row comes last, because it reorders
  // the names that the others start from.
  for (const Case& c : {Case{"not editing", false, 300, 88}, Case{"outside the grip", true, 100, 88},
                        Case{"dropped where it was", true, 300, 10}, Case{"below the last row", true, 300, 2000}}) {
    table_->setEditing(c.editing);
    drag(c.x, 22, c.dy);
    pump();
    if (std::string(c.what) == "below the last row") {
      // The fixed last row does not move, but a row dropped below it lands
      // on the last place the table has.
      ASSERT_EQ(rows_.moves.size(), 1u) << c.what;
      EXPECT_EQ(rows_.moves[0].second, (IndexPath{0, 9})) << c.what;
    } else {
      EXPECT_TRUE(rows_.moves.empty()) << c.what;
    }
    // Moves and scroll position are reset, so the next case again finds row 0 under y 22.
    rows_.moves.clear();
    table_->setContentOffset({0, 0});
  }
}

TEST_F(TableViewEditingTest, WhileDraggingTheRowsBetweenMakeRoom) {
  table_->setEditing(true);
  touches().touchBegan(1, {300, 22});
  for (int i = 1; i <= 10; ++i) touches().touchMoved(1, {300, 22 + 100.0 * i / 10});
  ASSERT_EQ(table_->movingRow(), (IndexPath{0, 0}));
  // A row gives way once the dragged row's centre passes its own. The centre at 122 has passed b's
  // (66) and c's (110) but not d's (154), so b and c move up 44 points and d stays at 132. Index
  // paths still follow the model's order here, as no move has been reported yet.
  EXPECT_EQ(table_->cellForRowAtIndexPath({0, 0})->frame().y(), 100);
  EXPECT_EQ(table_->cellForRowAtIndexPath({0, 1})->frame().y(), 0);   // b moved up into a's place
  EXPECT_EQ(table_->cellForRowAtIndexPath({0, 2})->frame().y(), 44);  // c too (a's centre is at 122)
  EXPECT_EQ(table_->cellForRowAtIndexPath({0, 3})->frame().y(), 132);
  table_->setEditing(false);  // ending editing drops the drag without a move
  touches().touchEnded(1, {300, 122});
  EXPECT_TRUE(rows_.moves.empty());
  EXPECT_EQ(table_->cellForRowAtIndexPath({0, 0})->frame().y(), 0);
}
