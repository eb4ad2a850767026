/*
 * Draws the side menu's row icons and two bar backgrounds as vector shapes and registers each
 * under a .png name, so other code can fetch them by name like image files. Row icons go through
 * menuIcon, which prepares the pen, runs one glyph function and then lays the market tag over the
 * result. The glyph functions therefore hold little but geometry, in a 24-point square with y
 * growing downwards, and draw with the pen they are handed. The two backgrounds bypass menuIcon
 * and cover their own canvas.
 */
#include "ui/shell/JWMenuIconArtwork.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

// Shared by icons and backgrounds; coordinates below stay in points, so half a point is one pixel.
constexpr double kIconScale = 2;
constexpr double kIconSide = 24;
const Color kIconInk = palette::kValueSilver;
const Color kHongKongTag = palette::kHongKongRed;
const Color kUSTag = palette::kUSBlue;

enum class Market { None, HongKong, US };

// A 24-point icon in the row's silver, with the market's tag at the lower
// right corner when it has one.
Image menuIcon(Market market, const std::function<void(GraphicsContext&)>& glyph) {
  return QPainterContext::renderImage({kIconSide, kIconSide}, kIconScale, false, [&](GraphicsContext& c) {
    // Set before the glyph runs because the glyphs rely on it: most of them set no colour or width
    // of their own.
    c.setStrokeColor(kIconInk);
    c.setFillColor(kIconInk);
    c.setLineWidth(1.6);
    c.setLineJoin(LineJoin::Round);
    c.setLineCap(LineCap::Round);
    glyph(c);
    if (market == Market::None) return;
    c.setFillColor(market == Market::HongKong ? kHongKongTag : kUSTag);
    // Painted after the glyph, so it covers whatever lies in x 13 to 24, y 15 to 24, such as the
    // lower right corner of orderGlyph's sheet, which reaches (18, 20.5).
    c.fillPath(Path::roundedRect({13, 15, 11, 9}, 2));
    const TextStyle tag{Font::boldSystemFont(7), Color::whiteColor(), TextAlignment::Center, LineBreakMode::Clip, 1,
                        {}, {0, -1}};
    c.drawText(market == Market::HongKong ? "港" : "美", {13, 15, 11, 9}, tag);
  });
}

// Ten corners, 36 degrees apart, alternate between radius 10 (even i) and 4.2 (odd i). The start
// angle of -90 degrees points up: i = 0 gives (12, 2.5), i = 1 about (14.5, 9.1).
void starGlyph(GraphicsContext& c) {
  std::vector<Point> points;
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 ? 4.2 : 10;
    const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
    points.push_back({12 + r * std::cos(a), 12.5 + r * std::sin(a)});
  }
  Path star;
  star.addPolygon(points);
  c.strokePath(star);
}

// Two arrows, up and down: buying and selling.
void tradeGlyph(GraphicsContext& c) {
  // One path with four separate strokes: each moveTo lifts the pen, so shafts and heads don't join
  // up. The left arrow's tip is at y 4, the right one's at y 17.
  Path p;
  p.moveTo({7, 19});
  p.lineTo({7, 4});
  p.moveTo({3.5, 7.5});
  p.lineTo({7, 4});
  p.lineTo({10.5, 7.5});
  p.moveTo({14, 4});
  p.lineTo({14, 17});
  p.moveTo({10.5, 13.5});
  p.lineTo({14, 17});
  p.lineTo({17.5, 13.5});
  c.strokePath(p);
}

// A sheet with lines: a list of orders.
void orderGlyph(GraphicsContext& c) {
  c.strokePath(Path::roundedRect({4, 2.5, 14, 18}, 2));
  Path lines;
  for (double y : {7.5, 11.5, 15.5}) {
    lines.moveTo({7.5, y});
    lines.lineTo({14.5, y});
  }
  c.strokePath(lines);
}

// Six corners from the top at (13.5, 2) to the lower tip at (9.5, 22), outlined and not filled.
void boltGlyph(GraphicsContext& c) {
  Path bolt;
  bolt.addPolygon({{13.5, 2}, {5.5, 13.5}, {11, 13.5}, {9.5, 22}, {18.5, 9.5}, {12.5, 9.5}});
  c.strokePath(bolt);
}

// A pie with one slice taken out: what is held.
void pieGlyph(GraphicsContext& c) {
  Path rest;
  rest.moveTo({11, 12});
  // Three quarters of a circle, from the right through the bottom and left to the top, which
  // leaves the upper right quarter open.
  rest.addArc({11, 12}, 8.5, 0, std::numbers::pi * 1.5, true);
  rest.close();
  c.strokePath(rest);
  Path slice;
  // The missing quarter, filled, with its centre moved 1.5 right and 1.5 up from the pie's. The
  // line ends where the arc begins: 10.5 - 8 = 2.5.
  slice.moveTo({12.5, 10.5});
  slice.lineTo({12.5, 2.5});
  slice.addArc({12.5, 10.5}, 8, -std::numbers::pi / 2, 0, true);
  slice.close();
  c.fillPath(slice);
}

void walletGlyph(GraphicsContext& c) {
  c.strokePath(Path::roundedRect({2.5, 6, 18, 13}, 2.5));
  Path flap;
  flap.moveTo({4, 6});
  flap.lineTo({15, 2.5});
  flap.lineTo({16.5, 6});
  c.strokePath(flap);
  // The clasp ends at y 14.5, just above the market tag's top edge at 15, so the tag leaves it
  // visible.
  c.fillPath(Path::ellipse({14.5, 11, 3.5, 3.5}));
}

void crownGlyph(GraphicsContext& c) {
  Path crown;
  crown.addPolygon({{3, 18}, {3, 7}, {8, 12}, {12, 4}, {16, 12}, {21, 7}, {21, 18}});
  c.strokePath(crown);
  Path band;
  // The band lies 3 points below the crown's base at y 18, as a path of its own.
  band.moveTo({3, 21});
  band.lineTo({21, 21});
  c.strokePath(band);
}

// A character in a ring.
void ringedCharacter(GraphicsContext& c, const std::string& text, double size) {
  c.strokePath(Path::ellipse({2.5, 2.5, 19, 19}));
  const TextStyle style{Font::boldSystemFont(size), kIconInk, TextAlignment::Center, LineBreakMode::Clip, 1,
                        {}, {0, -1}};
  // The text box takes the font's own line height and is centred on y 12, the ring's centre, so
  // any size stays in the middle; a line height of 16 would put the top at 4.
  const double h = Font::boldSystemFont(size).lineHeight();
  c.drawText(text, {2.5, 12 - h / 2, 19, h}, style);
}

void envelopeGlyph(GraphicsContext& c) {
  c.strokePath(Path::roundedRect({2.5, 5.5, 19, 13}, 1.5));
  Path flap;
  flap.moveTo({3, 6.5});
  flap.lineTo({12, 13});
  flap.lineTo({21, 6.5});
  c.strokePath(flap);
}

void gearGlyph(GraphicsContext& c) {
  c.strokePath(Path::ellipse({7, 7, 10, 10}));
  // Changed only after the ring is stroked, so the ring keeps the 1.6 line. Butt ends keep each
  // tooth at its exact length; round caps would add 1.5 points at both ends and run into the ring.
  c.setLineWidth(3);
  c.setLineCap(LineCap::Butt);
  Path teeth;
  for (int i = 0; i < 8; ++i) {
    // Eight teeth, 45 degrees apart, run from radius 6.5 to 9.5 around (12, 12); i = 0 goes from
    // (18.5, 12) to (21.5, 12).
    const double a = i * std::numbers::pi / 4;
    teeth.moveTo({12 + 6.5 * std::cos(a), 12 + 6.5 * std::sin(a)});
    teeth.lineTo({12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a)});
  }
  c.strokePath(teeth);
}

// The navigation bar: a dark gradient with a light line on top and a dark
// one at the bottom; stretchable with caps of 5 points.
Image paintNavigationBarBackground() {
  // The width is two caps of 5 and one column between them. All columns are alike, so stretching
  // sideways leaves no seam.
  return QPainterContext::renderImage({11, 44}, kIconScale, true, [](GraphicsContext& c) {
    c.drawLinearGradient({{0, palette::kRaisedFill}, {1, palette::kBarBackground}}, {0, 0}, {0, 44});
    // The edge lines come after the gradient, which fills the full height and would otherwise
    // paint over them.
    c.setFillColor(palette::kMenuIconFill);
    c.fillRect({0, 0, 11, 0.5});
    c.setFillColor(palette::kMenuIconDark);
    c.fillRect({0, 43, 11, 1});
  });
}

// The share editor's top strip: flat dark with a hairline at the bottom;
// stretchable with caps of 10 points.
Image paintTopStripBackground() {
  // The width is again cap, one column, cap: 10 + 1 + 10.
  return QPainterContext::renderImage({21, 30}, kIconScale, true, [](GraphicsContext& c) {
    c.drawLinearGradient({{0, palette::kMenuBarTop}, {1, palette::kPanelBackground}}, {0, 0}, {0, 30});
    c.setFillColor(palette::kButtonEdge);
    c.fillRect({0, 29, 21, 1});
  });
}

}  // namespace

// Only the first call registers; later ones return at the flag, which matters because each
// JWMenuItem asks for the artwork when it is constructed. The menu names must match the table in
// JWMenuItem::iconNameForIdentifier, so change both together.
void registerMenuIconArtwork() {
  static bool done = false;  // main thread only
  if (done) return;
  done = true;
  Image::registerNamed("menu_watchlist.png", [] { return menuIcon(Market::None, starGlyph); });
  // The trade, order, position and account glyphs are each registered twice, with only the market
  // tag telling the pair apart.
  Image::registerNamed("menu_trade_hk.png", [] { return menuIcon(Market::HongKong, tradeGlyph); });
  Image::registerNamed("menu_order_hk.png", [] { return menuIcon(Market::HongKong, orderGlyph); });
  Image::registerNamed("menu_triggers.png", [] { return menuIcon(Market::HongKong, boltGlyph); });
  Image::registerNamed("menu_position_hk.png", [] { return menuIcon(Market::HongKong, pieGlyph); });
  Image::registerNamed("menu_account_hk.png", [] { return menuIcon(Market::HongKong, walletGlyph); });
  Image::registerNamed("menu_warrants.png", [] { return menuIcon(Market::HongKong, crownGlyph); });
  Image::registerNamed("menu_trade_us.png", [] { return menuIcon(Market::US, tradeGlyph); });
  Image::registerNamed("menu_order_us.png", [] { return menuIcon(Market::US, orderGlyph); });
  Image::registerNamed("menu_position_us.png", [] { return menuIcon(Market::US, pieGlyph); });
  Image::registerNamed("menu_account_us.png", [] { return menuIcon(Market::US, walletGlyph); });
  Image::registerNamed("menu_ipo.png", [] {
    // The lambda fixes the text and size, since menuIcon accepts a glyph that takes only the
    // context.
    return menuIcon(Market::None, [](GraphicsContext& c) { ringedCharacter(c, "新", 11); });
  });
  Image::registerNamed("menu_notice.png", [] { return menuIcon(Market::None, envelopeGlyph); });
  Image::registerNamed("menu_about.png", [] {
    return menuIcon(Market::None, [](GraphicsContext& c) { ringedCharacter(c, "i", 13); });
  });
  Image::registerNamed("menu_help.png", [] {
    return menuIcon(Market::None, [](GraphicsContext& c) { ringedCharacter(c, "?", 13); });
  });
  Image::registerNamed("menu_set.png", [] { return menuIcon(Market::None, gearGlyph); });
  // Registered directly, without menuIcon, because the backgrounds have their own sizes and need
  // neither pen nor tag.
  Image::registerNamed("nav_bg.png", paintNavigationBarBackground);
  Image::registerNamed("menu_bg.png", paintTopStripBackground);
}

}  // namespace jwartwork
