#include "ui/trade/JWCommonQuantArtwork.h"

#include "ui/kit/JWKitArtwork.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Path.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

constexpr double kQuantBoxScale = 2;
const Color kQuantBoxFill = palette::kSunkenFill;

// A rounded frame, stretchable with caps of up to 20 points.
Image paintQuantBox() {
  return QPainterContext::renderImage({41, 41}, kQuantBoxScale, false, [](GraphicsContext& c) {
    const Path shape = Path::roundedRect({0.5, 0.5, 40, 40}, 6);
    c.setFillColor(kQuantBoxFill);
    c.fillPath(shape);
    c.setStrokeColor(palette::kFormLine);
    c.setLineWidth(1);
    c.strokePath(shape);
  });
}

}  // namespace

void registerCommonQuantArtwork() {
  static bool done = false;  // main thread only
  if (done) return;
  done = true;
  registerKitArtwork();  // the settings screen's "完成" button
  Image::registerNamed("Login_box.png", paintQuantBox);
}

}  // namespace jwartwork
