#include "ui/ipo/JWIPOArtwork.h"

#include "ui/ipo/JWIPOMetrics.h"
#include "ui/kit/JWAlertArtwork.h"
#include "ui/kit/JWKitArtwork.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

constexpr double kScale = 2;

// 40 × 80 points: a rounded card with the light band on top; the callers'
// caps keep the corners and the band, and stretch the body.
Image paintCard() {
  return QPainterContext::renderImage({40, 80}, kScale, false, [](GraphicsContext& c) {
    const Path card = Path::roundedRect({0.5, 0.5, 39, 79}, 5);
    c.save();
    c.clipToPath(card);
    c.setFillColor(jwipo::cardBody());
    c.fillRect({0, 0, 40, 80});
    c.setFillColor(jwipo::cardBand());
    c.fillRect({0, 0, 40, jwipo::kCardBandHeight});
    c.restore();
    c.setStrokeColor(jwipo::cardRim());
    c.setLineWidth(1);
    c.strokePath(card);
  });
}

// 24 × 44 points, as the kit's buttons: a red bar with a darker rim.
Image paintRedButton() {
  return QPainterContext::renderImage({24, 44}, kScale, false, [](GraphicsContext& c) {
    const Path body = Path::roundedRect({0.5, 0.5, 23, 43}, 5);
    c.save();
    c.clipToPath(body);
    c.drawLinearGradient({{0, palette::kIssueBadgeTop}, {1, palette::kIssueBadgeBottom}}, {0, 0}, {0, 44});
    c.setFillColor(palette::kWhite12);
    c.fillRect({0, 0, 24, 20});
    c.restore();
    c.setStrokeColor(palette::kIssueBadgeEdge);
    c.setLineWidth(1);
    c.strokePath(body);
  });
}

// 20 × 35 points: a bar a shade lighter than the screen with a hairline below.
Image paintTitleStrip() {
  return QPainterContext::renderImage({20, 35}, kScale, false, [](GraphicsContext& c) {
    c.drawLinearGradient({{0, palette::kButtonHighlight}, {1, palette::kToolbarFill}}, {0, 0}, {0, 35});
    c.setFillColor(palette::kIssueDarkFill);
    c.fillRect({0, 34, 20, 1});
  });
}

}  // namespace

void registerIpoArtwork() {
  static bool done = false;  // main thread only
  registerKitArtwork();
  registerAlertArtwork();
  if (done) return;
  done = true;
  Image::registerNamed("ipo_cell_bg.png", paintCard);
  Image::registerNamed("btn_red.png", paintRedButton);
  Image::registerNamed("ipo_price_list_title_bg.png", paintTitleStrip);
}

}  // namespace jwartwork
