/*
 * Paints the watch list's small images with drawing calls and hands each painter to the image
 * catalogue under a name from the header. The painters take colour, text or direction as
 * arguments, so one painter serves several names and the registration closures carry what tells
 * them apart. The third argument to renderImage is true only for the painters that fill their
 * whole rectangle.
 */
#include "ui/quote/WatchListArtwork.h"

#include <string>

#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Path.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace watchlistartwork {

namespace {

constexpr double kWatchArtScale = 2;

// A flash behind the price: the colour fading out to the left.
Image paintGradual(const Color& colour) {
  return QPainterContext::renderImage({60, 44}, kWatchArtScale, false, [colour](GraphicsContext& c) {
    c.save();
    c.clipToRect({0, 0, 60, 44});
    // The stops run from clear at x 0 to the given colour at x 60, so a colour of alpha 0.6 is at
    // about 0.3 halfway across.
    c.drawLinearGradient({{0, Color::clear()}, {1, colour}}, {0, 0}, {60, 0});
    c.restore();
  });
}

Image paintMarketMark(const std::string& text, const Color& colour) {
  return QPainterContext::renderImage({16, 16}, kWatchArtScale, false, [text, colour](GraphicsContext& c) {
    c.setFillColor(colour);
    c.fillPath(Path::roundedRect({0, 0, 16, 16}, 3));
    TextStyle style;
    style.font = Font::boldSystemFont(9);
    style.color = Color::whiteColor();
    style.alignment = TextAlignment::Center;
    // The text box runs from y 3 to y 15 inside the 16-point square, which brings the 9-point
    // letters near the middle.
    c.drawText(text, {0, 3, 16, 12}, style);
  });
}

Image paintPositionMark() {
  return QPainterContext::renderImage({16, 12}, kWatchArtScale, false, [](GraphicsContext& c) {
    c.setFillColor(palette::kNameYellow);
    // Leaves a 2-point clear margin on all four sides of the 16 by 12 image.
    c.fillPath(Path::roundedRect({2, 2, 12, 8}, 2));
  });
}

Image paintButton(const Color& colour) {
  return QPainterContext::renderImage({64, 44}, kWatchArtScale, true, [colour](GraphicsContext& c) {
    c.setFillColor(colour);
    c.fillRect({0, 0, 64, 44});
    c.setFillColor(palette::kBlack25);
    // Drawn after the fill so that it lies on top: a one-point line on the left edge that parts a
    // button from the one beside it.
    c.fillRect({0, 0, 1, 44});
  });
}

Image paintSortArrow(bool down) {
  return QPainterContext::renderImage({8, 10}, kWatchArtScale, false, [down](GraphicsContext& c) {
    Path p;
    // The two triangles mirror each other about y 5: the base at y 2 becomes y 8 and the tip at y
    // 9 becomes y 1, so both are 7 points high.
    if (down) {
      p.moveTo({0, 2});
      p.lineTo({8, 2});
      p.lineTo({4, 9});
    } else {
      p.moveTo({4, 1});
      p.lineTo({8, 8});
      p.lineTo({0, 8});
    }
    p.close();
    c.setFillColor(palette::kEmphasisGrey);
    c.fillPath(p);
  });
}

Image paintTitleStrip() {
  return QPainterContext::renderImage({24, 30}, kWatchArtScale, true, [](GraphicsContext& c) {
    c.save();
    c.clipToRect({0, 0, 24, 30});
    c.drawLinearGradient({{0, palette::kRaisedFill}, {1, palette::kBarBackground}}, {0, 0}, {0, 30});
    c.restore();
    c.setFillColor(palette::kFieldFill);
    // The bottom line takes the last point, y 29 to 30, and must follow the gradient, which covers
    // the full height.
    c.fillRect({0, 29, 24, 1});
  });
}

}  // namespace

void registerWatchListArtwork() {
  Image::registerNamed(kRedGradual, [] { return paintGradual(palette::kPriceRed.withAlpha(0.6)); });
  Image::registerNamed(kGreenGradual, [] { return paintGradual(palette::kPriceGreen.withAlpha(0.6)); });
  Image::registerNamed(kHKSymbol, [] { return paintMarketMark("HK", palette::kHongKongMark); });
  Image::registerNamed(kUSSymbol, [] { return paintMarketMark("US", palette::kUSBlue); });
  Image::registerNamed(kPositionMark, paintPositionMark);
  Image::registerNamed(kDrag, [] { return paintButton(palette::kControlGrey); });
  Image::registerNamed(kTop, [] { return paintButton(palette::kTopButton); });
  Image::registerNamed(kDelete, [] { return paintButton(palette::kDeleteButton); });
  Image::registerNamed(kSortDescending, [] { return paintSortArrow(true); });
  Image::registerNamed(kSortAscending, [] { return paintSortArrow(false); });
  Image::registerNamed(kTitleBackground, paintTitleStrip);
}

}  // namespace watchlistartwork
