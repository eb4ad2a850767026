#include "ui/kit/JWKitArtwork.h"

#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

constexpr double kKitArtScale = 2;
const Color kFill = palette::kRaisedFill;
const Color kEdge = palette::kButtonEdge;
const Color kShine = palette::kButtonShine;
const Color kFinishEdge = palette::kFinishEdge;

// A dark bar button pointing left: the point sits in the fixed left cap.
Image paintBack() {
  return QPainterContext::renderImage({30, 28}, kKitArtScale, false, [](GraphicsContext& c) {
    Path p;
    p.moveTo({0.5, 14});
    p.lineTo({12, 1});
    p.lineTo({25, 1});
    p.addArc({25, 5}, 4, -1.5707963, 0, true);
    p.lineTo({29, 23});
    p.addArc({25, 23}, 4, 0, 1.5707963, true);
    p.lineTo({12, 27});
    p.close();
    c.save();
    c.clipToPath(p);
    c.drawLinearGradient({{0, kShine}, {1, kFill}}, {0, 0}, {0, 28});
    c.restore();
    c.setStrokeColor(kEdge);
    c.setLineWidth(1);
    c.strokePath(p);
  });
}

// The button that acts (完成, 分享, the chosen one of a row of choices): blue,
// so it stands apart from the plain dark ones beside it.
Image paintFinish() {
  return QPainterContext::renderImage({21, 28}, kKitArtScale, false, [](GraphicsContext& c) {
    const Path p = Path::roundedRect({0.5, 0.5, 20, 27}, 4);
    c.save();
    c.clipToPath(p);
    c.drawLinearGradient({{0, palette::kSelectionBlue}, {1, palette::kLinkBlue}}, {0, 0}, {0, 28});
    c.restore();
    c.setStrokeColor(kFinishEdge);
    c.setLineWidth(1);
    c.strokePath(p);
  });
}

}  // namespace

void registerKitArtwork() {
  static bool done = false;  // main thread only
  if (done) return;
  done = true;
  Image::registerNamed("topbtn_back.png", paintBack);
  Image::registerNamed("topbtn_finish.png", paintFinish);
}

}  // namespace jwartwork
