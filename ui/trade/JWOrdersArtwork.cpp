/*
 * Paints the order screens' images with vector drawing and registers each under a name.
 * registerOrdersArtwork ties a name to a painter function, and the painters share two helpers, one
 * for gradient buttons and one for plain fills, with the chevron drawn on its own. Sizes are in
 * points and every image is rendered at the same scale.
 */
#include "ui/trade/JWOrdersArtwork.h"

#include "ui/kit/JWKitArtwork.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Path.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

constexpr double kOrdersArtScale = 2;

// A rounded button face of `size` points in a vertical gradient with a rim.
Image paintOrdersButton(Size size, Color top, Color bottom, Color rim) {
  return QPainterContext::renderImage(size, kOrdersArtScale, false, [=](GraphicsContext& c) {
    // Inset by half a point so that the one-point rim, centred on the path, stays inside the
    // image: at a width of 24 the path runs from 0.5 to 23.5 and the rim from 0 to 24.
    const Path body = Path::roundedRect({0.5, 0.5, size.width - 1, size.height - 1}, 4);
    // The clip keeps the gradient inside the rounded corners. It has to be undone before the rim
    // is stroked, or the outer half of the rim would be cut off.
    c.save();
    c.clipToPath(body);
    c.drawLinearGradient({{0, top}, {1, bottom}}, {0, 0}, {0, size.height});
    c.restore();
    c.setStrokeColor(rim);
    c.setLineWidth(1);
    c.strokePath(body);
  });
}

Image paintOrdersFlat(Size size, Color fill) {
  return QPainterContext::renderImage(size, kOrdersArtScale, false, [=](GraphicsContext& c) {
    c.setFillColor(fill);
    c.fillRect({0, 0, size.width, size.height});
  });
}

// The calendar panel's hide button: an upward chevron.
Image paintOrdersHide() {
  return QPainterContext::renderImage({80, 30}, kOrdersArtScale, false, [](GraphicsContext& c) {
    Path chevron;
    // The tip lies at the middle of the 80-point width, at y 10, with both feet at y 20; y grows
    // downwards.
    chevron.moveTo({30, 20});
    chevron.lineTo({40, 10});
    chevron.lineTo({50, 20});
    c.setStrokeColor(palette::kOrdersMark);
    c.setLineWidth(3);
    c.strokePath(chevron);
  });
}

}  // namespace

void registerOrdersArtwork() {
  static bool done = false;  // main thread only
  // Runs on every call, ahead of the check, so the kit's images are requested even when this set
  // is already registered.
  registerKitArtwork();
  if (done) return;
  done = true;
  const Color rim = palette::kFieldFill;
  // The painters hold `rim` by value, so they do not depend on this function's locals if they run
  // after it returns.
  Image::registerNamed("btn_chedan.png", [rim] {
    return paintOrdersButton({24, 30}, palette::kCancelTop, palette::kCancelBottom, rim);
  });
  Image::registerNamed("btn_del.png", [rim] {
    return paintOrdersButton({24, 30}, palette::kDeleteTop, palette::kDeleteBottom, rim);
  });
  Image::registerNamed("btn_pause.png", [rim] {
    return paintOrdersButton({24, 30}, palette::kPauseTop, palette::kPauseBottom, rim);
  });
  Image::registerNamed("btn_begin", [rim] {
    return paintOrdersButton({24, 30}, palette::kResumeTop, palette::kResumeBottom, rim);
  });
  Image::registerNamed("position_btn_price.png", [rim] {
    return paintOrdersButton({40, 30}, palette::kButtonHighlight, palette::kToolbarFill, rim);
  });
  Image::registerNamed("order_tab_seg.png", [rim] {
    return paintOrdersButton({24, 30}, palette::kOrderTabTop, palette::kOrderTabBottom, rim);
  });
  // Takes the mark colour for its rim, the same one the hide chevron is drawn in, and so captures
  // nothing.
  Image::registerNamed("calendar_unselected.png", [] {
    return paintOrdersButton({24, 30}, palette::kCalendarKeyTop, palette::kCalendarKeyBottom, palette::kOrdersMark);
  });
  Image::registerNamed("calendar_hide.png", paintOrdersHide);
  // A plain fill has no rim or corners, so it can be stretched sideways without showing.
  Image::registerNamed("picker_toolbar.png", [] { return paintOrdersFlat({20, 41}, palette::kToolbarFill); });
  Image::registerNamed("topbtn_edit.png", [rim] {
    return paintOrdersButton({24, 25}, palette::kButtonHighlight, palette::kToolbarFill, rim);
  });
}

}  // namespace jwartwork
