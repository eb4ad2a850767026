/*
 * Paints the two market cards in code and registers them by name after the shared kit, alert and
 * controls pictures. What gets registered is a painter function, not a finished image.
 */
#include "ui/trade/PositionArtwork.h"

#include <string>

#include "ui/kit/JWAlertArtwork.h"
#include "ui/kit/JWControlsArtwork.h"
#include "ui/kit/JWKitArtwork.h"
#include "ui/trade/PositionStyle.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Path.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

// 120 × 80 points: a rounded card with the market's short name.
Image paintPositionMarketCard(const std::string& market, const Color& tint) {
  return QPainterContext::renderImage({120, 80}, 2, false, [market, tint](GraphicsContext& c) {
    const Path card = Path::roundedRect({1, 1, 118, 78}, 8);
    c.setFillColor(tint);
    c.fillPath(card);
    TextStyle style;
    style.font = Font::boldSystemFont(30);
    // Lettering in the screen's background colour looks cut out of the card.
    style.color = positionstyle::kBackground;
    style.alignment = TextAlignment::Center;
    // The 40-point text box starts at 20, leaving 20 above and below on the 80-point card.
    c.drawText(market, {0, 20, 120, 40}, style);
  });
}

}  // namespace

void registerPositionArtwork() {
  static bool done = false;  // main thread only
  // These three run on every call; the flag below guards only the two cards.
  registerKitArtwork();
  registerAlertArtwork();
  registerControlsArtwork();
  if (done) return;
  done = true;
  Image::registerNamed("position_hk_not_open.png", [] { return paintPositionMarketCard("HK", positionstyle::kStockName); });
  Image::registerNamed("position_us_not_open.png", [] { return paintPositionMarketCard("US", positionstyle::kCash); });
}

}  // namespace jwartwork
