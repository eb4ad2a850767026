// Frames of a 20-row drawn table on the 568-point screen at scale 2: a whole
// frame drawn afresh (BM_TableFrame, what a screenshot costs), a whole
// frame into the kept picture (BM_TableFullRedraw), and the frame after one
// price cell changed, which redraws only that cell (BM_TableCellRedraw).

#include <benchmark/benchmark.h>

#include "ui/bench/BenchApp.h"

#include <memory>
#include <string>

#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenCompositor.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/Window.h"

namespace {

// A quote-like row drawn in one go: name, price and change.
class QuoteCell : public uikit::TableViewCell {
 public:
  // The identifier matches the one Rows hands to the dequeue; if the two strings differed, Rows
  // would find no cell to reuse under its own name.
  QuoteCell() : TableViewCell("quote") { setBackgroundColor(uikit::palette::kScreenBackground); }
  std::string name, price, change;
  // One style object serves all three texts, so order matters: the right alignment set for the
  // price also holds for the change text drawn after it.
  void drawRect(uikit::GraphicsContext& c, const uikit::Rect& r) override {
    uikit::TextStyle style;
    style.font = uikit::Font::boldSystemFont(15);
    style.color = uikit::palette::kEmphasisGrey;
    c.drawText(name, {10, 6, 120, 18}, style);
    style.font = uikit::Font::fontWithName("Helvetica-Bold", 15);
    style.alignment = uikit::TextAlignment::Right;
    style.color = uikit::palette::kValueSilver;
    c.drawText(price, {130, 6, 90, 18}, style);
    c.setFillColor(uikit::palette::kPriceRed);
    // The box spans x 230 to 310 while the change text ends at 306, which leaves four points
    // between the right-aligned text and the box's edge.
    c.fillPath(uikit::Path::roundedRect({230, 4, 80, 20}, 3));
    style.color = uikit::Color::whiteColor();
    c.drawText(change, {230, 6, 76, 18}, style);
    c.setFillColor(uikit::Color::rgb(50, 54, 62));
    // Half a point is one pixel at the scale of 2 used by these benchmarks.
    c.fillRect({0, r.maxY() - 0.5, r.width(), 0.5});
  }
};

class Rows : public uikit::TableViewDataSource {
 public:
  int numberOfRowsInSection(uikit::TableView&, int) override { return 200; }
  // The cast gives null both for an empty dequeue and for a cell of another class, and either way
  // a new cell is made. All three strings are set on each call because a reused cell still holds
  // the texts of its former row.
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& t, uikit::IndexPath p) override {
    auto cell = std::dynamic_pointer_cast<QuoteCell>(t.dequeueReusableCellWithIdentifier("quote"));
    if (!cell) cell = std::make_shared<QuoteCell>();
    cell->name = "腾讯控股 " + std::to_string(p.row);
    cell->price = std::to_string(300 + p.row) + ".400";
    cell->change = "+1.25%";
    return cell;
  }
};

void BM_TableFrame(benchmark::State& state) {
  uibench::app();
  uikit::Screen::setBounds({320, 568});
  uikit::Window window(uikit::Screen::bounds());
  window.makeKeyAndVisible();
  Rows rows;
  auto table = std::make_shared<uikit::TableView>(uikit::Rect{0, 0, 320, 568});
  table->setRowHeight(28.4);  // 20 rows fill the screen
  table->setDataSource(&rows);
  window.addSubview(table);
  table->reloadData();
  for (auto _ : state) {
    uikit::Image frame = uikit::Window::screenImage(2);
    benchmark::DoNotOptimize(frame);
  }
  // The window was declared before rows and is destroyed after it, so the table's raw pointer to
  // rows is cleared while rows still exists.
  table->setDataSource(nullptr);
}
BENCHMARK(BM_TableFrame)->Unit(benchmark::kMillisecond);

// Sets the screen size inside an initializer, so that the window member of TableScreen is already
// built with the 320 by 568 bounds.
uikit::Rect tallScreen() {
  uikit::Screen::setBounds({320, 568});
  return uikit::Screen::bounds();
}

// Members are built in the order written: the window sizes the screen first, and rows exists
// before the constructor gives its address to the table. The destructor body runs before any
// member goes, so the table lets go of rows in time.
struct TableScreen {
  uikit::Window window{tallScreen()};
  Rows rows;
  std::shared_ptr<uikit::TableView> table = std::make_shared<uikit::TableView>(uikit::Rect{0, 0, 320, 568});
  TableScreen() {
    window.makeKeyAndVisible();
    table->setRowHeight(28.4);  // 20 rows fill the screen
    table->setDataSource(&rows);
    window.addSubview(table);
    table->reloadData();
  }
  ~TableScreen() { table->setDataSource(nullptr); }
};

void BM_TableFullRedraw(benchmark::State& state) {
  uibench::app();
  TableScreen screen;
  uikit::ScreenCompositor compositor(2);
  for (auto _ : state) {
    // Without this the second update would find nothing changed, and the loop would no longer time
    // a whole redraw.
    compositor.invalidate();
    benchmark::DoNotOptimize(compositor.update());
  }
}
BENCHMARK(BM_TableFullRedraw)->Unit(benchmark::kMillisecond);

void BM_TableCellRedraw(benchmark::State& state) {
  uibench::app();
  TableScreen screen;
  uikit::ScreenCompositor compositor(2);
  // The first, whole picture is drawn outside the loop, so that the timed updates only have the
  // changed cell to redraw.
  compositor.update();
  auto* cell = dynamic_cast<QuoteCell*>(screen.table->cellForRowAtIndexPath({0, 7}));
  if (!cell) {
    state.SkipWithError("no visible cell");
    return;
  }
  int tick = 0;
  for (auto _ : state) {
    // The price runs from 301 to 349, then 300, and round again, so two successive frames never
    // show the same text and its length stays the same.
    cell->price = std::to_string(300 + (++tick % 50)) + ".400";
    cell->setNeedsDisplay();
    benchmark::DoNotOptimize(compositor.update());
  }
}
BENCHMARK(BM_TableCellRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
