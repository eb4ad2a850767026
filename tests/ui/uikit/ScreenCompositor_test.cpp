#include "ui/uikit/ScreenCompositor.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/support/UiTest.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

class ScreenCompositorTest : public uitest::UiTest {};

// A row that draws its own text and a rounded badge, and counts its draws.
class PriceRow : public View {
 public:
  using View::View;
  std::string price = "380.000";
  Color badge = Color::rgb(224, 53, 0);
  int draws = 0;
  void drawRect(GraphicsContext& c, const Rect& r) override {
    ++draws;
    TextStyle style;
    style.font = Font::boldSystemFont(15);
    style.color = Color::rgb(217, 217, 217);
    c.drawText("腾讯控股", {10, 8, 120, 18}, style);
    style.alignment = TextAlignment::Right;
    c.drawText(price, {130, 8, 90, 18}, style);
    c.setFillColor(badge);
    c.fillPath(Path::roundedRect({230, 6, 80, 22}, 3));
    c.setFillColor(Color::rgb(50, 54, 62));
    c.fillRect({0, r.maxY() - 0.5, r.width(), 0.5});
  }
};

// A level of an order book: fills its own bounds.
class Level : public View {
 public:
  using View::View;
  Color fill = Color::rgb(224, 53, 0);
  void drawRect(GraphicsContext& c, const Rect& r) override {
    c.setFillColor(fill);
    c.fillRect(r);
  }
};

// Draws a band below itself, as far as `reach` says.
class Overhang : public View {
 public:
  using View::View;
  double reach = 10;
  void drawRect(GraphicsContext& c, const Rect& r) override {
    c.setFillColor(Color::rgb(40, 160, 90));
    c.fillRect({r.x() + 5, r.maxY(), r.width() - 10, reach});
  }
};

QImage wholeRedraw() { return *Window::screenImage(2).qimage(); }

bool within(const Rect& inner, const Rect& outer) {
  constexpr double e = 1e-9;
  return inner.minX() >= outer.minX() - e && inner.minY() >= outer.minY() - e && inner.maxX() <= outer.maxX() + e &&
         inner.maxY() <= outer.maxY() + e;
}

struct Rows {
  Window window{Screen::bounds()};
  std::vector<std::shared_ptr<PriceRow>> rows;
  Rows() {
    window.setBackgroundColor(Color::rgb(30, 33, 39));
    window.makeKeyAndVisible();
    for (int i = 0; i < 10; ++i) {
      auto row = std::make_shared<PriceRow>(Rect{0, 20.0 + 40.25 * i, 320, 40.25});
      row->setBackgroundColor(i % 2 ? Color::rgb(30, 33, 39) : Color::rgb(36, 40, 47));
      window.addSubview(row);
      rows.push_back(row);
    }
  }
};

TEST_F(ScreenCompositorTest, AChangedCellRedrawsOnlyItsPartAndTheFrameIsTheWholeRedraw) {
  Rows screen;
  ScreenCompositor compositor(2);
  ASSERT_EQ(compositor.update(), (std::vector<Rect>{Screen::bounds()}));
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  EXPECT_TRUE(compositor.update().empty());  // nothing asked, nothing drawn

  std::vector<int> before;
  for (const auto& row : screen.rows) before.push_back(row->draws);
  auto& changed = *screen.rows[5];
  changed.price = "381.200";
  changed.badge = Color::rgb(55, 164, 15);
  changed.setNeedsDisplay();
  const auto parts = compositor.update();

  // The part redrawn is the cell's, with at most the smoothing around it.
  ASSERT_EQ(parts.size(), 1u);
  const Rect cell = changed.frame();
  EXPECT_TRUE(within(cell, parts[0]));
  EXPECT_TRUE(within(parts[0], cell.insetBy(-1, -1)));
  EXPECT_EQ(changed.draws, before[5] + 1);
  // Rows away from it were not drawn again.
  for (size_t i : {0u, 1u, 2u, 3u, 7u, 8u, 9u}) EXPECT_EQ(screen.rows[i]->draws, before[i]) << i;
  // And the picture is the one a whole redraw makes, pixel for pixel.
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  const QImage frame = compositor.frame();
  EXPECT_EQ(QColor(frame.pixel(2 * 270, int(2 * (cell.y() + 17)))), QColor(55, 164, 15));
}

// More cells change at once than parts are kept apart (the levels of an
// order book): the parts join where they meet and the rest join the part
// they grow least; the screen is not redrawn whole, and the picture is the
// whole redraw's.
TEST_F(ScreenCompositorTest, ManyChangedCellsJoinTheirPartsRatherThanRedrawTheScreen) {
  Window window{Screen::bounds()};
  window.setBackgroundColor(Color::rgb(30, 33, 39));
  window.makeKeyAndVisible();
  // Cells a point apart, more of them than parts are kept.
  std::vector<std::shared_ptr<Level>> cells;
  for (int i = 0; i < 48; ++i) {
    auto cell = std::make_shared<Level>(Rect{i % 2 ? 165.0 : 0.0, 200.0 + 5 * (i / 2), 150, 4});
    window.addSubview(cell);
    cells.push_back(cell);
  }
  ScreenCompositor compositor(2);
  compositor.update();
  for (auto& cell : cells) {
    cell->fill = Color::rgb(55, 164, 15);
    cell->setNeedsDisplay();
  }
  const auto parts = compositor.update();
  ASSERT_FALSE(parts.empty());
  const Rect book{0, 200, 320, 120};
  for (const Rect& p : parts) EXPECT_TRUE(within(p, book.insetBy(-1, -1))) << p.x() << "," << p.y();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
}

// A list scrolls: what its rows drew out of sight is not part of the screen
// it asks for, only its own frame is.
TEST_F(ScreenCompositorTest, AClippedListAsksForItsFrameOnlyWhenItScrolls) {
  Window window{Screen::bounds()};
  window.setBackgroundColor(Color::rgb(30, 33, 39));
  window.makeKeyAndVisible();
  auto list = std::make_shared<View>(Rect{180, 200, 130, 150});
  list->setClipsToBounds(true);
  for (int i = 0; i < 12; ++i) {
    auto row = std::make_shared<PriceRow>(Rect{0, 22.0 * i, 320, 22});
    row->setBackgroundColor(i % 2 ? Color::rgb(30, 33, 39) : Color::rgb(36, 40, 47));
    list->addSubview(row);
  }
  window.addSubview(list);
  ScreenCompositor compositor(2);
  compositor.update();
  for (const double y : {22.0, 40.5, 110.0}) {
    list->setBounds({0, y, 130, 150});
    const auto parts = compositor.update();
    ASSERT_FALSE(parts.empty());
    for (const Rect& p : parts) EXPECT_TRUE(within(p, list->frame().insetBy(-1, -1))) << y;
    EXPECT_EQ(compositor.frame(), wholeRedraw());
  }
}

TEST_F(ScreenCompositorTest, DrawingBeyondTheBoundsAndOtherChangesStayExact) {
  Rows screen;
  auto overhang = std::make_shared<Overhang>(Rect{20, 200, 200, 30});
  screen.window.addSubview(overhang);
  ScreenCompositor compositor(2);
  compositor.update();

  // The band now reaches further than the part named for the view.
  overhang->reach = 60;
  overhang->setNeedsDisplay();
  const auto grown = compositor.update();
  EXPECT_GE(grown.size(), 2u);
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  // Back: the part it covered before is redrawn.
  overhang->reach = 5;
  overhang->setNeedsDisplay();
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());

  // A row moved redraws where it was and where it is, and no more.
  const Rect was = screen.rows[2]->frame();
  screen.rows[2]->setFrame({10, 100, 300, 40});
  const auto moved = compositor.update();
  ASSERT_FALSE(moved.empty());
  double area = 0;
  for (const Rect& r : moved) area += r.width() * r.height();
  EXPECT_LT(area, Screen::bounds().width() * Screen::bounds().height() / 2);
  auto covered = [&](const Rect& r) {
    return std::any_of(moved.begin(), moved.end(), [&](const Rect& p) { return within(r, p); });
  };
  EXPECT_TRUE(covered(was));
  EXPECT_TRUE(covered(screen.rows[2]->frame()));
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  // A row gone, a row faded, a row hidden and back, a row brought to the front.
  screen.rows[4]->removeFromSuperview();
  screen.rows[6]->setAlpha(0.5);
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  screen.rows[7]->setHidden(true);
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  screen.rows[7]->setHidden(false);
  screen.rows[3]->setFrame({0, 120, 320, 60});  // over rows 2 and 4's places
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  screen.window.bringSubviewToFront(screen.rows[2].get());
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  // A view nested in a moved one moves with it.
  auto inner = std::make_shared<Overhang>(Rect{30, 5, 100, 10});
  screen.rows[8]->addSubview(inner);
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  screen.rows[8]->setFrame({0, 60, 320, 40});
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  inner->setFrame({150, 0, 100, 10});
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  // Two cells apart (row 8 now lies over row 1's place): two parts.
  screen.rows[1]->price = "1.000";
  screen.rows[1]->setNeedsDisplay();
  screen.rows[9]->price = "2.000";
  screen.rows[9]->setNeedsDisplay();
  EXPECT_EQ(compositor.update().size(), 2u);
  EXPECT_EQ(compositor.frame(), wholeRedraw());
}

// A card whose shadow reaches well past its frame, over a plain window: what
// a partial redraw leaves when the card moves, hides or goes must be what a
// whole redraw of the same tree draws, shadow pixels included.
// A screen-wide view casting a shadow (the root container under the side
// menu): a panel changing at the bottom of the screen redraws its part
// exactly, whether the view fills the screen (its shadow lies off it) or
// has slid aside (the shadow falls on the menu beside it).
TEST_F(ScreenCompositorTest, APartAlongTheScreensEdgeDrawsAScreenWideViewsShadowExactly) {
  for (double slid : {0.0, 200.0}) {
    SCOPED_TRACE(slid);
    Window window{Screen::bounds()};
    window.setBackgroundColor(Color::rgb(30, 33, 39));
    window.makeKeyAndVisible();
    auto container = std::make_shared<View>(Rect{slid, 0, Screen::bounds().width(), Screen::bounds().height()});
    container->setBackgroundColor(Color::rgb(40, 44, 52));
    container->setShadowOpacity(0.75);
    container->setShadowRadius(10);
    window.addSubview(container);
    // Its part reaches a point past the panel, over the view's left edge.
    auto panel = std::make_shared<View>(Rect{0, Screen::bounds().height() - 25, 290, 25});
    panel->setBackgroundColor(Color::rgb(224, 53, 0));
    container->addSubview(panel);
    ScreenCompositor compositor(2);
    compositor.update();
    ASSERT_EQ(compositor.frame(), wholeRedraw());
    if (slid > 0) {
      // The shadow shows left of the slid view, at the bottom too.
      const QColor shadowed(compositor.frame().pixel(int(2 * (slid - 3)), int(2 * (Screen::bounds().height() - 5))));
      ASSERT_NE(shadowed, QColor(30, 33, 39));
    }
    panel->setBackgroundColor(Color::rgb(0, 150, 80));
    const auto parts = compositor.update();
    ASSERT_FALSE(parts.empty());
    EXPECT_EQ(compositor.frame(), wholeRedraw());
  }
}

TEST_F(ScreenCompositorTest, AShadowGoesWithItsViewAndPartialRedrawsDrawItExactly) {
  Window window{Screen::bounds()};
  window.setBackgroundColor(Color::rgb(30, 33, 39));
  window.makeKeyAndVisible();
  auto card = std::make_shared<View>(Rect{60, 120, 160, 80});
  card->setBackgroundColor(Color::rgb(236, 238, 242));
  card->setShadowColor(Color::rgb(255, 200, 0));
  card->setShadowOpacity(0.9);
  card->setShadowOffset({6, 8});
  card->setShadowRadius(12);
  window.addSubview(card);
  ScreenCompositor compositor(2);
  compositor.update();
  ASSERT_EQ(compositor.frame(), wholeRedraw());
  const QColor ground(30, 33, 39);
  // A point in the shadow's fade, below the card's frame, and one past its
  // offset edge at the right.
  const auto at = [](const QImage& image, double x, double y) { return QColor(image.pixel(int(2 * x), int(2 * y))); };
  ASSERT_NE(at(compositor.frame(), 140, 120 + 80 + 8 + 3), ground);
  ASSERT_NE(at(compositor.frame(), 60 + 160 + 6 + 3, 160), ground);

  // A change inside the card, half seen through it (a row of a panel that
  // casts a shadow), redraws its own part, the shadow under it as a whole
  // redraw has it there.
  auto inner = std::make_shared<View>(Rect{20, 20, 40, 20});
  inner->setBackgroundColor(Color::rgb(10, 120, 200));
  card->addSubview(inner);
  compositor.update();
  card->setBackgroundColor(Color::rgb(236, 238, 242).withAlpha(0.5));
  compositor.update();
  inner->setBackgroundColor(Color::rgb(200, 120, 10));
  const auto inside = compositor.update();
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_TRUE(within(inside[0], {60 + 20 - 1, 120 + 20 - 1, 40 + 2, 20 + 2}));
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  inner->removeFromSuperview();
  card->setBackgroundColor(Color::rgb(236, 238, 242));
  compositor.update();
  ASSERT_EQ(compositor.frame(), wholeRedraw());

  // A view whose own frame lies wholly in the shadow changes: the part
  // redrawn there draws the card's shadow under it. So too where only the
  // fade reaches: below, at the right, and at a corner, where the fade's
  // edges are curves.
  auto dot = std::make_shared<View>(Rect{});
  dot->setBackgroundColor(Color::rgb(224, 53, 0));
  for (const Rect& where : {Rect{130, 206, 8, 8}, Rect{100, 211, 6, 6}, Rect{229, 150, 6, 6}, Rect{228, 210, 6, 6}}) {
    dot->setFrame(where);
    window.addSubview(dot);
    compositor.update();
    EXPECT_EQ(compositor.frame(), wholeRedraw());
    dot->removeFromSuperview();
    compositor.update();
    EXPECT_EQ(compositor.frame(), wholeRedraw());
    EXPECT_NE(at(compositor.frame(), where.midX(), where.midY()), ground);
  }

  // Moved: no shadow is left where it was.
  card->setFrame({60, 300, 160, 80});
  const auto moved = compositor.update();
  double area = 0;
  for (const Rect& r : moved) area += r.width() * r.height();
  EXPECT_LT(area, Screen::bounds().width() * Screen::bounds().height() / 2);
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  EXPECT_EQ(at(compositor.frame(), 140, 211), ground);
  EXPECT_EQ(at(compositor.frame(), 229, 160), ground);
  // Hidden, and back.
  card->setHidden(true);
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  EXPECT_EQ(at(compositor.frame(), 140, 300 + 80 + 8 + 3), ground);
  card->setHidden(false);
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  // The shadow grows and shrinks in place.
  card->setShadowRadius(20);
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  card->setShadowRadius(4);
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  EXPECT_EQ(at(compositor.frame(), 140, 300 + 80 + 8 + 12), ground);
  // Gone.
  card->setShadowRadius(12);
  compositor.update();
  card->removeFromSuperview();
  compositor.update();
  EXPECT_EQ(compositor.frame(), wholeRedraw());
  EXPECT_EQ(at(compositor.frame(), 140, 300 + 80 + 8 + 3), ground);
  EXPECT_EQ(at(compositor.frame(), 229, 340), ground);
}

}  // namespace
