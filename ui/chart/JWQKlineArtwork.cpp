#include "ui/chart/JWQKlineArtwork.h"

#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace {

// An 18-point magnifier on the dark chart: a ring, a handle and a plus or
// minus inside the ring.
Image paintZoom(bool in) {
  return QPainterContext::renderImage({18, 18}, 2, false, [in](GraphicsContext& c) {
    const Color ink = palette::kLightSlate.withAlpha(0.9);
    c.setFillColor(palette::kScreenBackground.withAlpha(0.75));
    c.fillPath(Path::ellipse({1, 1, 13, 13}));
    c.setStrokeColor(ink);
    c.setLineWidth(1.5);
    c.strokePath(Path::ellipse({1.5, 1.5, 12, 12}));
    c.setLineCap(LineCap::Round);
    c.setLineWidth(2);
    c.strokeLine({12, 12}, {16.5, 16.5});
    c.setLineWidth(1.5);
    c.strokeLine({4.5, 7.5}, {10.5, 7.5});
    if (in) c.strokeLine({7.5, 4.5}, {7.5, 10.5});
  });
}

}  // namespace

void registerKlineArtwork() {
  static bool done = false;  // main thread only
  if (done) return;
  done = true;
  Image::registerNamed("quote_chart_zoom_in", [] { return paintZoom(true); });
  Image::registerNamed("quote_chart_zoom_out", [] { return paintZoom(false); });
}
