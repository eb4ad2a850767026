/*
 * Checks the kit's table rows mostly by drawing them and reading pixels back. One table of cases
 * makes each kind of row in a given state and passes it to probe(), which returns the fill and the
 * bottom pixel row to compare with the colours named at the top. Other tests read layout, fonts
 * and hit testing directly. The last two put a table in a window, one to send touches to its rows
 * and one to write the whole list as a picture.
 */
#include "ui/kit/JWTableViewCell.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <functional>

#include "tests/support/TestHome.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/kit/JWBaseTableView.h"
#include "ui/kit/JWCellContentScrollView.h"
#include "ui/kit/JWView.h"
#include "ui/uikit/Window.h"

using namespace uikit;
using uitest::Rgb;
using uitest::rgbAt;

namespace {

const Rgb kRow{30, 33, 39};
const Rgb kActive{46, 48, 59};     // 0.18, 0.19, 0.23
const Rgb kHairline{12, 14, 16};   // 0.046875, 0.0546875, 0.0625
const Rgb kPopoverIdle{47, 50, 59};
const Rgb kPopoverActive{34, 37, 44};

class CellTest : public uitest::EngineUiTest {};

struct Probe {
  Rgb fill;       // in the middle, and just above the hairline
  Rgb lastRow;    // the bottom pixel row at scale 2: the 0.5-point hairline
};

// Lays the view out first, so that the picture shows its final frames, then reads one column near
// the right edge. The pixel row above the last must match the middle, which proves the hairline no
// thicker than one pixel, half a point.
Probe probe(View& view) {
  view.layoutIfNeeded();
  const Image image = view.snapshotImage(2, true);
  const int bottom = image.pixelHeight() - 1;
  const int x = image.pixelWidth() - 4;  // clear of any text
  EXPECT_EQ(rgbAt(image, x, bottom - 1), rgbAt(image, x, image.pixelHeight() / 2)) << "one fill down to the hairline";
  return {rgbAt(image, x, image.pixelHeight() / 2), rgbAt(image, x, bottom)};
}

TEST_F(CellTest, FillsAndHairlineByKindAndState) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<View>()> make;
    Rgb fill;
    Rgb lastRow;
  };
  auto anole = [](double height, bool highlighted, bool selected) {
    auto cell = std::make_shared<JWAnoleTableViewCell>();
    cell->setFrame({0, 0, 320, height});
    cell->setHighlighted(highlighted);
    cell->setSelected(selected);
    return cell;
  };
  auto noSeparator = [](bool enable, bool highlighted, bool selected) {
    auto cell = std::make_shared<JWAnoleTableViewCellNoSeparator>();
    cell->setEnableShowHighlighted(enable);
    cell->setHighlighted(highlighted);
    cell->setSelected(selected);
    return cell;
  };
  auto popover = [](double height, bool highlighted) {
    auto cell = std::make_shared<JWPopoverTableViewCell>();
    cell->setFrame({0, 0, 320, height});
    cell->setHighlighted(highlighted);
    return cell;
  };
  auto background = [](bool highlighted) {
    auto view = std::make_shared<JWTableCellBackgroundView>(Rect{0, 0, 320, 44});
    view->setHighlighted(highlighted);
    return view;
  };
  // Height alone also changes the fill: an anole row 70 high is drawn as idle, one 71 high as
  // active, and the popover row at 71 likewise. A row without separator shows a touch only with
  // the lights on and does not show a selection, since it keeps none; its last pixel row has the
  // fill's colour, not a hairline.
  const Case cases[] = {
      {"background idle", [&] { return background(false); }, kRow, kHairline},
      {"background highlighted", [&] { return background(true); }, kActive, kHairline},
      {"plain row", [] { return std::make_shared<JWTableViewCell>(); }, kRow, kHairline},
      {"anole idle", [&] { return anole(44, false, false); }, kRow, kHairline},
      {"anole touched", [&] { return anole(44, true, false); }, kActive, kHairline},
      {"anole selected", [&] { return anole(44, false, true); }, kActive, kHairline},
      {"anole 70 high", [&] { return anole(70, false, false); }, kRow, kHairline},
      {"anole 71 high", [&] { return anole(71, false, false); }, kActive, kHairline},
      {"no separator, lights off, touched", [&] { return noSeparator(false, true, false); }, kRow, kRow},
      {"no separator, lights on, touched", [&] { return noSeparator(true, true, false); }, kActive, kActive},
      {"no separator, lights on, selected", [&] { return noSeparator(true, false, true); }, kRow, kRow},
      {"popover idle", [&] { return popover(44, false); }, kPopoverIdle, kHairline},
      {"popover touched", [&] { return popover(44, true); }, kPopoverActive, kHairline},
      {"popover 71 high", [&] { return popover(71, false); }, kPopoverActive, kHairline},
  };
  for (const auto& c : cases) {
    auto view = c.make();
    const Probe p = probe(*view);
    EXPECT_TRUE(uitest::near(p.fill, c.fill, 1)) << c.name << ": " << p.fill;
    EXPECT_TRUE(uitest::near(p.lastRow, c.lastRow, 1)) << c.name << ": " << p.lastRow;
  }
}

// A selection is refused even when asked for with the second argument true, while the highlighted
// state is kept. That state is separate from the look: with the lights off a highlighted row is
// still drawn as idle.
TEST_F(CellTest, RowWithoutSeparatorNeverStaysSelected) {
  JWAnoleTableViewCellNoSeparator cell;
  cell.setSelected(true, true);
  EXPECT_FALSE(cell.isSelected());
  cell.setHighlighted(true);
  EXPECT_TRUE(cell.isHighlighted());
}

TEST_F(CellTest, PopoverTextPlace) {
  JWPopoverTableViewCell cell;
  // (10, 6) is the default. Setting (0, 1) takes effect although its x is zero, so a single zero
  // does not count as unset.
  EXPECT_EQ(cell.textOrigin(), (Point{10, 6}));
  cell.setTextLeftEdgeInset({0, 1});
  EXPECT_EQ(cell.textOrigin(), (Point{0, 1}));

  // A zero inset draws exactly where (10, 6) does.
  auto drawn = [](Point inset) {
    auto c = std::make_shared<JWPopoverTableViewCell>();
    c->setText("牛证");
    c->setTextLeftEdgeInset(inset);
    return c->snapshotImage(2, true);
  };
  const Image zero = drawn({0, 0});
  EXPECT_TRUE(*zero.qimage() == *drawn({10, 6}).qimage());
  EXPECT_FALSE(*zero.qimage() == *drawn({0, 1}).qimage());
  // The idle text colour shows somewhere in the text.
  bool idleInk = false;
  for (int x = 20; x < 80 && !idleInk; ++x) {
    for (int y = 12; y < 44 && !idleInk; ++y) idleInk = uitest::near(rgbAt(zero, x, y), {112, 120, 139}, 8);
  }
  EXPECT_TRUE(idleInk);
}

TEST_F(CellTest, NoDataCellCentresItsText) {
  auto cell = JWTableViewCell::noDataCell();
  cell->setFrame({0, 0, 320, 60});
  cell->layoutIfNeeded();
  Label* label = cell->textLabel();
  EXPECT_EQ(label->text(), "暂无相关数据");
  EXPECT_EQ(label->textColor(), Color::rgb(185, 188, 195));
  EXPECT_EQ(label->textAlignment(), TextAlignment::Center);
  EXPECT_EQ(label->font(), Font::fontWithName("STHeitiTC-Medium", 14));
  EXPECT_EQ(cell->selectionStyle(), TableViewCellSelectionStyle::None);
  EXPECT_EQ(cell->reuseIdentifier(), "");
  EXPECT_EQ(label->center(), (Point{160, 30}));
  EXPECT_EQ(cell->contentView()->frame(), (Rect{0, 0, 320, 60}));
}

// In editing mode a movable row of the toolkit shows its reorder grip on the
// right; the kit's row keeps its content full-width and the grip hidden, so
// a touch there lands on the content.
TEST_F(CellTest, EditingRowHidesTheReorderGripAndKeepsTheContentFullWidth) {
  auto plainRow = std::make_shared<TableViewCell>();
  auto kitRow = std::make_shared<JWTableViewCell>();
  TableViewCell& plain = *plainRow;
  JWTableViewCell& kit = *kitRow;
  for (TableViewCell* cell : {&plain, static_cast<TableViewCell*>(&kit)}) {
    cell->setFrame({0, 0, 320, 44});
    cell->setShowsReorderControl(true);
    cell->setEditing(true);
    cell->layoutIfNeeded();
  }
  // Checked first with ASSERT: if the toolkit's row had no grip either, a hidden one in the kit's
  // row would prove nothing.
  ASSERT_FALSE(plain.reorderControl()->isHidden()) << "the toolkit's own row shows the grip";
  EXPECT_TRUE(kit.reorderControl()->isHidden());
  EXPECT_EQ(kit.contentView()->frame(), (Rect{0, 0, 320, 44}));
  EXPECT_NE(plain.hitTest({300, 22}), plain.contentView());
  View* hit = kit.hitTest({300, 22});
  ASSERT_NE(hit, nullptr);
  EXPECT_TRUE(hit == kit.contentView() || hit->isDescendantOfView(kit.contentView()) || hit == &kit);
  EXPECT_NE(hit, kit.reorderControl());
}

TEST_F(CellTest, BandsOfTheStoryboardView) {
  JWView view(Rect{0, 0, 320, 500});
  // Called by hand because no storyboard loads this view; it is what sets the two colours, and a
  // view without it draws nothing, as the last lines show.
  view.awakeFromNib();
  EXPECT_EQ(view.titleColor(), Color::rgb(37, 40, 46));
  EXPECT_EQ(view.detailColor(), Color::rgb(30, 33, 39));
  auto at = [&](int y) { return rgbAt(view.snapshotImage(1, true), 10, y); };
  EXPECT_EQ(at(10), kRow);  // no bands: all detail colour
  // The heights run from the top and alternate, title colour first: 0 to 20 title, 20 to 50
  // detail, 50 to 60 title, and detail from there on.
  view.setHeightsArray({20, 30, 10});
  const Rgb title{37, 40, 46};
  EXPECT_EQ(at(5), title);
  EXPECT_EQ(at(25), kRow);
  EXPECT_EQ(at(55), title);
  EXPECT_EQ(at(200), kRow);
  EXPECT_EQ(at(490), (Rgb{0, 0, 0}));  // below the bottom of the 480-point screen: nothing

  JWView bare(Rect{0, 0, 320, 100});  // made in code: no colours, nothing drawn
  EXPECT_EQ(rgbAt(bare.snapshotImage(1, true), 10, 10), (Rgb{0, 0, 0}));
}

TEST_F(CellTest, HeaderLookStylesOnlyPlainLabels) {
  // A subclass that adds nothing: it differs from Label in type alone, so the check on it shows
  // that the styling goes by the exact type.
  struct Special : Label {};
  TableViewCell cell;
  auto plain = std::make_shared<Label>();
  auto special = std::make_shared<Special>();
  cell.contentView()->addSubview(plain);
  cell.contentView()->addSubview(special);
  jwcell::setHeaderCellBackgroundImageAndTitle(cell);
  EXPECT_EQ(plain->font(), Font::fontWithName("Helvetica-Bold", 16));
  EXPECT_EQ(plain->textColor(), Color::rgb(179, 184, 196));
  EXPECT_NE(special->textColor(), Color::rgb(179, 184, 196));
  cell.layoutIfNeeded();
  // The front of the subview list is the rearmost view, so the picture lies behind the content;
  // the cast gives null if something else is there.
  auto* background = dynamic_cast<ImageView*>(cell.subviews().front().get());
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->image().leftCapWidth(), 5);
  EXPECT_EQ(background->frame(), cell.bounds());
}

// A list of rows with sideways-scrolling content.
struct WideRows : TableViewDataSource, TableViewDelegate {
  std::vector<IndexPath> selected;
  // Shared with the cells, so the test can read a row's scroll offset after the table has taken
  // the cell.
  std::vector<std::shared_ptr<JWCellContentScrollView>> areas;
  int numberOfRowsInSection(TableView&, int) override { return 3; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath p) override {
    auto cell = std::make_shared<JWAnoleTableViewCell>("wide");
    auto area = std::make_shared<JWCellContentScrollView>(Rect{100, 0, 220, 44});
    area->setContentSize({600, 44});
    cell->contentView()->addSubview(area);
    if (std::size_t(p.row) >= areas.size()) areas.resize(std::size_t(p.row) + 1);
    areas[std::size_t(p.row)] = area;
    return cell;
  }
  void didSelectRowAtIndexPath(TableView&, IndexPath p) override { selected.push_back(p); }
};

TEST_F(CellTest, TapOnScrollingContentSelectsTheRowWhileADragScrollsIt) {
  Window window(Rect{0, 0, 320, 480});
  window.makeKeyAndVisible();
  auto table = std::make_shared<JWBaseTableView>(Rect{0, 0, 320, 480});
  EXPECT_EQ(table->backgroundColor(), Color::rgb(30, 33, 39));
  WideRows rows;
  table->setDataSource(&rows);
  table->setTableDelegate(&rows);
  window.addSubview(table);
  table->reloadData();
  window.layoutIfNeeded();
  ASSERT_EQ(rows.areas.size(), 3u);

  // Row 1 lies from 44 to 88 and its scrolling area starts at x 100, so the tap lands on the
  // scrolling content and still has to reach the row.
  touches().tap({200, 66});
  EXPECT_EQ(rows.selected, (std::vector<IndexPath>{{0, 1}}));

  touches().touchBegan(1, {300, 110});
  // Ten moves of 12 points, one per frame, take the finger from 300 to 180. The 120 points are
  // well above the 50 asked for below, which leaves room for what the start of the drag uses up.
  for (int i = 1; i <= 10; ++i) {
    advance(1.0 / 60);
    touches().touchMoved(1, {300.0 - 12 * i, 110});
  }
  touches().touchEnded(1, {180, 110});
  EXPECT_GT(rows.areas[2]->contentOffset().x, 50);
  EXPECT_EQ(rows.selected.size(), 1u);
  advance(2);
  // rows is declared after table and so is destroyed before it; the table must not be left with
  // pointers to it.
  table->setDataSource(nullptr);
  table->setTableDelegate(nullptr);
}

TEST_F(CellTest, ListRendersForReview) {
  Window window(Rect{0, 0, 320, 480});
  window.makeKeyAndVisible();
  auto table = std::make_shared<JWBaseTableView>(Rect{0, 0, 320, 300});
  window.addSubview(table);
  double y = 0;
  // Stacks rows by hand without a data source: y is the running top edge, so the tops here are 0,
  // 44 and 88, and the popover row starts at 168.
  auto add = [&](std::shared_ptr<TableViewCell> cell, double h) {
    cell->setFrame({0, y, 320, h});
    cell->textLabel()->setText("腾讯控股 00700");
    cell->textLabel()->setTextColor(Color::rgb(185, 188, 195));
    table->addSubview(cell);
    y += h;
    return cell;
  };
  add(std::make_shared<JWAnoleTableViewCell>(), 44);
  add(std::make_shared<JWAnoleTableViewCell>(), 44)->setHighlighted(true);
  add(std::make_shared<JWAnoleTableViewCell>(), 80);
  auto pop = std::make_shared<JWPopoverTableViewCell>();
  pop->setFrame({0, y, 320, 32});
  pop->setText("全部发行商");
  table->addSubview(pop);
  y += 32;
  auto none = JWTableViewCell::noDataCell();
  none->setFrame({0, y, 320, 44});
  table->addSubview(none);
  window.layoutIfNeeded();
  const auto path = testsupport::freshFolder("cells") / "rows.png";
  ASSERT_TRUE(Window::screenImage(2).writePng(path.string()));
  // Probed on the picture as written: the hairline between the first two
  // rows, at full pixel resolution.
  const QImage read(QString::fromStdString(path.string()));
  ASSERT_EQ(read.width(), 640);
  const Image shot(read, 2);
  // The first row ends at 44 points, that is after pixel row 87. Row 87 is the hairline, 86 still
  // the fill, and 98 lies in the highlighted second row.
  EXPECT_EQ(rgbAt(shot, 600, 2 * 44 - 1), kHairline);
  EXPECT_EQ(rgbAt(shot, 600, 2 * 44 - 2), kRow);
  EXPECT_EQ(rgbAt(shot, 600, 2 * 44 + 10), kActive);
}

}  // namespace
