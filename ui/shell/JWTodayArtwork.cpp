/*
 * Paints the badges and panels of the today card and registers them with the image catalogue under
 * fixed names. A badge is described by a mood and a level: the mood picks the colour, eyes and
 * mouth, and the level says how many stars, tears or strokes are added. The same painter serves
 * both badge sizes by scaling one 80-unit design. registerTodayArtwork has to run before the names
 * are looked up, and it also brings in the button faces from the other artwork sets.
 */
#include "ui/shell/JWTodayArtwork.h"

#include <cmath>
#include <numbers>
#include <string>

#include "ui/kit/JWKitArtwork.h"
#include "ui/trade/JWOrdersArtwork.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

constexpr double kTodayScale = 2;

enum class TodayMood { Tired, Happy, Sad };

struct TodayFace {
  TodayMood mood;
  int level;  // 1 to 5 for tired, 1 to 3 otherwise
};

// Tired leaves the switch and takes the colour returned at the end.
Color todayFaceColour(TodayMood mood) {
  switch (mood) {
    case TodayMood::Happy: return palette::kGainAmber;
    case TodayMood::Sad: return palette::kTodayLoss;
    case TodayMood::Tired: break;
  }
  return palette::kTodayTrades;
}

// A round face on a size × size square: eyes and mouth by mood; the level
// adds stars (happy), tears (sad) or motion lines (tired).
void paintTodayFace(GraphicsContext& c, double size, TodayFace face) {
  // Coordinates below are in units of an 80 by 80 design. At size 160, u is 2 and the disc from 8
  // to 72 lands on 16 to 144.
  const double u = size / 80;
  const Color ink = palette::kPanelBackground;
  const Color colour = todayFaceColour(face.mood);
  const Rect disc{8 * u, 8 * u, 64 * u, 64 * u};
  // The faint ellipse goes first and is larger than the disc, so a ring 6 units wide stays visible
  // around the face.
  c.setFillColor(colour.withAlpha(0.25));
  c.fillPath(Path::ellipse({2 * u, 2 * u, 76 * u, 76 * u}));
  c.setFillColor(colour);
  c.fillPath(Path::ellipse(disc));
  c.setStrokeColor(ink);
  c.setFillColor(ink);
  c.setLineWidth(3 * u);
  c.setLineCap(LineCap::Round);
  // Eyes.
  if (face.mood == TodayMood::Tired) {
    // Closed eyes: each lid is a level stroke 12 units long around its centre, so the left one
    // runs from 22 to 34.
    for (const double x : {28.0, 52.0}) {
      Path lid;
      lid.moveTo({(x - 6) * u, 34 * u});
      lid.lineTo({(x + 6) * u, 34 * u});
      c.strokePath(lid);
    }
  } else {
    for (const double x : {30.0, 50.0}) c.fillPath(Path::ellipse({(x - 4) * u, 28 * u, 8 * u, 9 * u}));
  }
  // Mouth.
  Path mouth;
  // quadTo takes the end point first and then the control point. As y grows downwards, the happy
  // control point at 62 pulls the curve below its ends at 46, down to 54 in the middle. The sad
  // one at 46 lifts the middle to 52, above its ends at 58.
  switch (face.mood) {
    case TodayMood::Happy:
      mouth.moveTo({26 * u, 46 * u});
      mouth.quadTo({54 * u, 46 * u}, {40 * u, 62 * u});
      break;
    case TodayMood::Sad:
      mouth.moveTo({28 * u, 58 * u});
      mouth.quadTo({52 * u, 58 * u}, {40 * u, 46 * u});
      break;
    case TodayMood::Tired:
      mouth.moveTo({32 * u, 52 * u});
      mouth.lineTo({48 * u, 52 * u});
      break;
  }
  c.strokePath(mouth);
  // What the level adds.
  c.setLineWidth(2 * u);
  for (int i = 0; i < face.level; ++i) {
    switch (face.mood) {
      case TodayMood::Happy: {
        // Stars along the top edge.
        const double cx = (40 + (i - (face.level - 1) / 2.0) * 14) * u;
        const double cy = 6 * u;
        std::vector<Point> star;
        // Ten corners 36 degrees apart, starting straight up and alternating between radius 6 and
        // 2.5, give a star with five points. The topmost corner lies at y 0, right at the image's
        // edge.
        for (int k = 0; k < 10; ++k) {
          const double r = (k % 2 ? 2.5 : 6) * u;
          const double a = -std::numbers::pi / 2 + k * std::numbers::pi / 5;
          star.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        }
        Path p;
        p.addPolygon(star);
        c.setFillColor(palette::kSunYellow);
        c.fillPath(p);
        break;
      }
      case TodayMood::Sad: {
        // Tears under the eyes.
        const double x = (i % 2 ? 52 : 26) * u;
        // Tears alternate between the left and right eye, and the integer division starts a new
        // row after each pair. Level 3 therefore gives (26, 40), (52, 40) and (26, 50).
        const double y = (40 + (i / 2) * 10) * u;
        Path tear;
        tear.moveTo({x, y});
        // One curve bulges left on the way down and the other bulges right on the way back, which
        // closes the drop.
        tear.quadTo({x, y + 10 * u}, {x - 5 * u, y + 8 * u});
        tear.quadTo({x, y}, {x + 5 * u, y + 8 * u});
        c.setFillColor(palette::kSkyBlue);
        c.fillPath(tear);
        break;
      }
      case TodayMood::Tired: {
        // Short strokes at the right: more of them the busier the day.
        const double y = (16 + i * 10) * u;
        Path line;
        line.moveTo({72 * u, y});
        line.lineTo({78 * u, y - 3 * u});
        c.setStrokeColor(colour);
        c.strokePath(line);
        break;
      }
    }
  }
}

Image paintTodayBadge(TodayFace face, bool big) {
  const double size = big ? 160 : 80;
  return QPainterContext::renderImage({size, size}, kTodayScale, false,
                                      [size, face](GraphicsContext& c) { paintTodayFace(c, size, face); });
}

// A rounded panel 21 points square: stretches with caps of 10.
Image paintTodayPanel(bool big) {
  // With caps of 10 a single point is left in the middle to stretch. The half-point inset keeps
  // the outline, 1 wide, inside the image, and both corner radii are smaller than the caps, so the
  // corners are not distorted.
  return QPainterContext::renderImage({21, 21}, kTodayScale, false, [big](GraphicsContext& c) {
    const Path shape = Path::roundedRect({0.5, 0.5, 20, 20}, big ? 4 : 8);
    c.setFillColor(big ? palette::kPanelBackground : palette::kTodayButton);
    c.fillPath(shape);
    c.setStrokeColor(big ? palette::kGainAmber : palette::kControlGrey);
    c.setLineWidth(1);
    c.strokePath(shape);
  });
}

}  // namespace

void registerTodayArtwork() {
  static bool done = false;  // main thread only
  if (done) return;
  done = true;
  // The choice buttons: the chosen figure's "topbtn_finish.png", the others'
  // "topbtn_edit.png"; without them the three look alike (and blank).
  registerKitArtwork();
  registerOrdersArtwork();
  struct Named {
    const char* name;
    TodayFace face;
  };
  static const Named kBadges[] = {
      {"tired_1", {TodayMood::Tired, 1}}, {"tired_2", {TodayMood::Tired, 2}}, {"tired_3", {TodayMood::Tired, 3}},
      {"tired_4", {TodayMood::Tired, 4}}, {"tired_5", {TodayMood::Tired, 5}}, {"happy_1", {TodayMood::Happy, 1}},
      {"happy_2", {TodayMood::Happy, 2}}, {"happy_3", {TodayMood::Happy, 3}}, {"sad_1", {TodayMood::Sad, 1}},
      {"sad_2", {TodayMood::Sad, 2}},     {"sad_3", {TodayMood::Sad, 3}},
  };
  for (const auto& badge : kBadges) {
    const TodayFace face = badge.face;
    Image::registerNamed(badge.name, [face] { return paintTodayBadge(face, false); });
    // The "_big" suffix must match the one todayComponent appends when it fills bigImageName.
    Image::registerNamed(std::string(badge.name) + "_big", [face] { return paintTodayBadge(face, true); });
  }
  Image::registerNamed("shared_bg.png", [] { return paintTodayPanel(false); });
  Image::registerNamed("shared_bg_big.png", [] { return paintTodayPanel(true); });
}

}  // namespace jwartwork
