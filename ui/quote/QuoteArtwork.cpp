/*
 * Paints the small images of the quote views with vector calls and hands them to the image
 * catalogue under fixed names. The one entry point pairs each name with a painter, and a painter
 * that takes a direction or a colour serves several names. Each painter draws on a canvas of its
 * own with y growing downwards, so a smaller y is higher up. The registration has to run before a
 * view asks for one of these names.
 */
#include "ui/quote/QuoteArtwork.h"

#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace quoteartwork {

namespace {

constexpr double kScale = 2;
const Color kRise = palette::kPriceRed;
const Color kFall = palette::kPriceGreen;
const Color kSilver = palette::kValueSilver;

// A sheen over the bar: a light top edge and a dark bottom edge, clear between,
// so the two shares keep their colours.
Image paintStrengthTile() {
  return QPainterContext::renderImage({4, 20}, kScale, false, [](GraphicsContext& c) {
    c.setFillColor(palette::kWhite12);
    c.fillRect({0, 0, 4, 1});
    c.setFillColor(palette::kBlack30);
    // Starts at 19 to end on the canvas's lower edge at 20; a change of height must move this line
    // too.
    c.fillRect({0, 19, 4, 1});
  });
}

// Same 4 by 20 canvas as the tile, so the sheen's edge lines fall on the colour's first and last
// point.
Image paintStrengthSide(const Color& colour) {
  return QPainterContext::renderImage({4, 20}, kScale, false, [colour](GraphicsContext& c) {
    c.setFillColor(colour);
    c.fillRect({0, 0, 4, 20});
  });
}

// A chevron in a round button: pointing up folds the book, down unfolds it.
Image paintSwitch(bool up) {
  return QPainterContext::renderImage({24, 24}, kScale, false, [up](GraphicsContext& c) {
    c.setFillColor(palette::kInsetFill);
    // A radius of half the 20-point side turns the square into a circle.
    c.fillPath(Path::roundedRect({2, 2, 20, 20}, 10));
    c.setStrokeColor(kSilver);
    c.setLineWidth(2);
    c.setLineCap(LineCap::Round);
    c.setLineJoin(LineJoin::Round);
    Path p;
    // Up gives tip 9 and base 15, down swaps them; both stay centred on y 12, the middle of the
    // button.
    const double tip = up ? 9 : 15, base = up ? 15 : 9;
    p.moveTo({7, base});
    p.lineTo({12, tip});
    p.lineTo({17, base});
    c.strokePath(p);
  });
}

Image paintArrow(bool up, const Color& colour) {
  return QPainterContext::renderImage({8, 10}, kScale, false, [up, colour](GraphicsContext& c) {
    Path p;
    // Both triangles span y 1 to 9, so an arrow keeps its place when the direction changes.
    if (up) {
      p.moveTo({4, 1});
      p.lineTo({8, 9});
      p.lineTo({0, 9});
    } else {
      p.moveTo({0, 1});
      p.lineTo({8, 1});
      p.lineTo({4, 9});
    }
    p.close();
    c.setFillColor(colour);
    c.fillPath(p);
  });
}

// Unchanged: a short level bar.
Image paintFair() {
  return QPainterContext::renderImage({8, 10}, kScale, false, [](GraphicsContext& c) {
    // Runs from y 4 to 6, centred on 5 like the arrows on their equal canvas.
    c.setFillColor(kSilver);
    c.fillRect({0, 4, 8, 2});
  });
}

// A tab rising from the strip below it, with a chevron: up opens the panel.
Image paintIndexTab(bool up) {
  return QPainterContext::renderImage({50, 25}, kScale, false, [up](GraphicsContext& c) {
    Path tab;
    tab.moveTo({0, 25});
    tab.lineTo({6, 2});
    tab.lineTo({44, 2});
    tab.lineTo({50, 25});
    tab.close();
    c.setFillColor(palette::kStripBackground);
    c.fillPath(tab);
    c.setStrokeColor(palette::kStripLine);
    c.setLineWidth(1);
    c.strokePath(tab);
    // The context keeps its stroke settings, so the chevron needs its own colour and width after
    // the tab's outline.
    c.setStrokeColor(kSilver);
    c.setLineWidth(2);
    c.setLineCap(LineCap::Round);
    c.setLineJoin(LineJoin::Round);
    Path chevron;
    const double tip = up ? 9 : 18, base = up ? 18 : 9;
    chevron.moveTo({18, base});
    chevron.lineTo({25, tip});
    chevron.lineTo({32, base});
    c.strokePath(chevron);
  });
}

// A plus in a ring.
Image paintAddButton() {
  return QPainterContext::renderImage({34, 34}, kScale, false, [](GraphicsContext& c) {
    c.setStrokeColor(palette::kLinkBlue);
    c.setLineWidth(2);
    // The ring is centred on (17, 17), where the two strokes of the plus cross; move them
    // together.
    c.strokePath(Path::roundedRect({6, 6, 22, 22}, 11));
    c.setLineCap(LineCap::Round);
    c.strokeLine({17, 11}, {17, 23});
    c.strokeLine({11, 17}, {23, 17});
  });
}

}  // namespace

void registerQuoteArtwork() {
  static bool done = false;  // main thread only
  if (done) return;
  done = true;
  Image::registerNamed(kStrengthTile, paintStrengthTile);
  Image::registerNamed(kStrengthBuy, [] { return paintStrengthSide(palette::kBidShare); });
  Image::registerNamed(kStrengthAsk, [] { return paintStrengthSide(palette::kAskShare); });
  Image::registerNamed(kSpriteUnfold, [] { return paintSwitch(true); });
  Image::registerNamed(kSpriteContrace, [] { return paintSwitch(false); });
  // Direction and colour are chosen apart, so each direction exists in both colours.
  Image::registerNamed(kUpRed, [] { return paintArrow(true, kRise); });
  Image::registerNamed(kUpGreen, [] { return paintArrow(true, kFall); });
  Image::registerNamed(kDownGreen, [] { return paintArrow(false, kFall); });
  Image::registerNamed(kDownRed, [] { return paintArrow(false, kRise); });
  Image::registerNamed(kUpFair, paintFair);
  Image::registerNamed(kIndexUnfold, [] { return paintIndexTab(true); });
  Image::registerNamed(kIndexFold, [] { return paintIndexTab(false); });
  Image::registerNamed(kSearchAdd, paintAddButton);
}

}  // namespace quoteartwork
