/*
 * Draws six small 20 by 20 pictures in code and registers each under a file name, so that image
 * lookups by name find them without picture files. Three painters each take a flag that picks
 * between the two states of a mark. The register function hands over closures that call the
 * painters, then brings in the artwork of the alerts and of the preset-quantity rows.
 */
#include "ui/shell/JWFormsArtwork.h"

#include "ui/kit/JWAlertArtwork.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/trade/JWCommonQuantArtwork.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Path.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

constexpr double kFormsScale = 2;

Image paintCheckBox(bool checked) {
  return QPainterContext::renderImage({20, 20}, kFormsScale, false, [checked](GraphicsContext& c) {
    // A stroke lies half on each side of its path, so the 1-wide line round 2.5 to 17.5 covers 2
    // to 18.
    const Path box = Path::roundedRect({2.5, 2.5, 15, 15}, 2);
    c.setStrokeColor(shellmetrics::kSilver);
    c.setLineWidth(1);
    c.strokePath(box);
    if (!checked) return;
    c.setStrokeColor(palette::kAccentBlue);
    c.setLineWidth(2);
    Path tick;
    tick.moveTo({5.5, 10});
    tick.lineTo({9, 13.5});
    tick.lineTo({15, 6});
    c.strokePath(tick);
  });
}

Image paintFieldMark(bool right) {
  return QPainterContext::renderImage({20, 20}, kFormsScale, false, [right](GraphicsContext& c) {
    // The disc carries the meaning by its colour and the white mark repeats it by its shape.
    c.setFillColor(right ? palette::kSuccessGreen : palette::kFailureRed);
    c.fillPath(Path::ellipse({2, 2, 16, 16}));
    c.setStrokeColor(Color::whiteColor());
    c.setLineWidth(2);
    if (right) {
      Path tick;
      tick.moveTo({6, 10});
      tick.lineTo({9, 13});
      tick.lineTo({14.5, 7});
      c.strokePath(tick);
    } else {
      c.strokeLine({7, 7}, {13, 13});
      c.strokeLine({13, 7}, {7, 13});
    }
  });
}

Image paintRoundChoice(bool selected) {
  return QPainterContext::renderImage({20, 20}, kFormsScale, false, [selected](GraphicsContext& c) {
    c.setStrokeColor(shellmetrics::kSilver);
    c.setLineWidth(1.5);
    c.strokePath(Path::ellipse({2.5, 2.5, 15, 15}));
    if (!selected) return;
    c.setFillColor(palette::kAccentBlue);
    // The dot spans 6 to 14, centred on 10 like the ring, whose inner edge is at 3.25, so a gap of
    // 2.75 stays between them.
    c.fillPath(Path::ellipse({6, 6, 8, 8}));
  });
}

}  // namespace

void registerFormsArtwork() {
  // The kit's buttons ("btn_normal.png") too, for a form opened alone.
  registerAlertArtwork();
  Image::registerNamed("Multiple_choice_check.png", [] { return paintCheckBox(true); });
  Image::registerNamed("Multiple_choice_nocheck.png", [] { return paintCheckBox(false); });
  Image::registerNamed("register_right.png", [] { return paintFieldMark(true); });
  Image::registerNamed("register_error.png", [] { return paintFieldMark(false); });
  Image::registerNamed("round_choice_check.png", [] { return paintRoundChoice(true); });
  Image::registerNamed("round_choice_check2.png", [] { return paintRoundChoice(false); });
  // The framed box ("Login_box.png"), which the preset-quantity rows draw too.
  registerCommonQuantArtwork();
}

}  // namespace jwartwork
