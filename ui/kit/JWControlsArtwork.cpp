/*
 * Paints the controls' pictures with vector drawing and registers a painter under each image name.
 * registerControlsArtwork must run before a control looks one of these names up. Most plain shapes
 * go through panel, which takes a size, a corner radius, two gradient colours and an edge colour;
 * the rest have painters of their own. Coordinates are in points with y growing downwards, and the
 * pictures share one render scale.
 */
#include "ui/kit/JWControlsArtwork.h"

#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

// At scale 2 half a point is one pixel, which the half-point insets and the hairline below rely
// on.
constexpr double kControlsScale = 2;

// A rounded panel with a vertical gradient and an edge; the common shape of
// keys, wells and knobs.
Image panel(Size size, double radius, Color top, Color bottom, Color edge) {
  // The colours and sizes are captured by value, so the painter does not depend on the arguments'
  // lifetime.
  return QPainterContext::renderImage(size, kControlsScale, false, [=](GraphicsContext& c) {
    // The outline is inset by half the line width, so the 1-point edge stays inside the image: at
    // the left it covers x from 0 to 1. Drawn at x = 0, its outer half would be cut off.
    const Path p = Path::roundedRect({0.5, 0.5, size.width - 1, size.height - 1}, radius);
    c.save();
    c.clipToPath(p);
    c.drawLinearGradient({{0, top}, {1, bottom}}, {0, 0}, {0, size.height});
    // The clip must end before the edge is drawn, or it would cut away the outer half of the
    // stroke.
    c.restore();
    // A clear edge colour means no outline, only the gradient.
    if (!edge.isClear()) {
      c.setStrokeColor(edge);
      c.setLineWidth(1);
      c.strokePath(p);
    }
  });
}

Image popupBackground() {
  return QPainterContext::renderImage({24, 24}, kControlsScale, false, [](GraphicsContext& c) {
    c.drawLinearGradient({{0, palette::kPopupTop}, {1, palette::kStripBackground}}, {0, 0}, {0, 24});
    c.setFillColor(palette::kStripLine);
    // The top line is half a point high, a single pixel at scale 2. It is painted after the
    // gradient so that it stays visible.
    c.fillRect({0, 0, 24, 0.5});
  });
}

// A blue key with the backspace sign: an arrow-shaped outline with a cross.
Image deleteKey(bool highlighted) {
  // Both states share one geometry and differ only in gradient and ink, so the key does not shift
  // when pressed.
  const Color top = highlighted ? palette::kLightSlate : palette::kBlueKeyTop;
  const Color bottom = highlighted ? palette::kGreyKeyBottom : palette::kBlueKeyBottom;
  return QPainterContext::renderImage({69, 38}, kControlsScale, false, [=](GraphicsContext& c) {
    const Path key = Path::roundedRect({0.5, 0.5, 68, 37}, 4);
    c.save();
    c.clipToPath(key);
    c.drawLinearGradient({{0, top}, {1, bottom}}, {0, 0}, {0, 38});
    c.restore();
    c.setStrokeColor(palette::kBlueKeyEdge);
    c.setLineWidth(1);
    c.strokePath(key);
    Path sign;
    // The tip at (22, 19) lies at half the key's height of 38, and the body runs from y 11 to 27,
    // 8 points either side of it.
    sign.addPolygon({{22, 19}, {30, 11}, {47, 11}, {47, 27}, {30, 27}});
    const Color ink = highlighted ? Color::black() : palette::kEmphasisGrey;
    c.setStrokeColor(ink);
    c.setLineWidth(1.5);
    c.setLineJoin(LineJoin::Round);
    c.strokePath(sign);
    // The two strokes cross at (38, 19), level with the tip of the outline.
    c.strokeLine({34, 15}, {42, 23});
    c.strokeLine({42, 15}, {34, 23});
  });
}

Image caret() {
  return QPainterContext::renderImage({3, 15}, kControlsScale, false, [](GraphicsContext& c) {
    c.setFillColor(palette::kSelectionBlue);
    c.fillPath(Path::roundedRect({0, 0, 3, 15}, 1));
  });
}

Image knob() {
  return QPainterContext::renderImage({22, 22}, kControlsScale, false, [](GraphicsContext& c) {
    // The circle is 21 across in a 22-point image, leaving half a point on each side for the edge
    // stroke.
    const Path p = Path::ellipse({0.5, 0.5, 21, 21});
    c.save();
    c.clipToPath(p);
    c.drawLinearGradient({{0, palette::kKnobTop}, {1, palette::kKnobBottom}}, {0, 0}, {0, 22});
    c.restore();
    c.setStrokeColor(palette::kScreenBackground);
    c.setLineWidth(1);
    c.strokePath(p);
  });
}

// Darkens the top and bottom of the picker's wheel; clear in the middle.
Image pickerShadows() {
  return QPainterContext::renderImage({42, 42}, kControlsScale, false, [](GraphicsContext& c) {
    c.save();
    // The two bands cover y 0 to 20 and 22 to 42, so the 2 points between them stay clear. Each
    // clip confines its gradient to its own band.
    c.clipToRect({0, 0, 42, 20});
    c.drawLinearGradient({{0, palette::kBlack65}, {1, Color::clear()}}, {0, 0}, {0, 20});
    c.restore();
    c.save();
    c.clipToRect({0, 22, 42, 20});
    // This gradient runs the other way from the first, so both are darkest at the outer edge and
    // fade towards the middle.
    c.drawLinearGradient({{0, Color::clear()}, {1, palette::kBlack65}}, {0, 22}, {0, 42});
    c.restore();
  });
}

Image pickerGlass() {
  return QPainterContext::renderImage({22, 28}, kControlsScale, false, [](GraphicsContext& c) {
    c.setFillColor(palette::kPickerGlass);
    c.fillRect({0, 0, 22, 28});
    c.setFillColor(palette::kPickerGlassRule);
    // The rules are 1 point high and lie just inside the picture: the lower one starts at 27 and
    // ends at the full height of 28.
    c.fillRect({0, 0, 22, 1});
    c.fillRect({0, 27, 22, 1});
  });
}

// The order tickets' fold button: a chevron up (unfold the pages) or down
// (fold them away), in the captions' grey.
Image foldChevron(bool up) {
  return QPainterContext::renderImage({20, 14}, kControlsScale, false, [up](GraphicsContext& c) {
    Path chevron;
    // Smaller y is higher up, so with up set the points go 10, 4, 10 and the tip is on top;
    // otherwise 4, 10, 4. The ends at x 4 and 16 are equally far from the sides and leave room for
    // the round caps of the 2-point line.
    chevron.moveTo({4, up ? 10.0 : 4.0});
    chevron.lineTo({10, up ? 4.0 : 10.0});
    chevron.lineTo({16, up ? 10.0 : 4.0});
    c.setStrokeColor(palette::kValueSilver);
    c.setLineWidth(2);
    c.setLineCap(LineCap::Round);
    c.setLineJoin(LineJoin::Round);
    c.strokePath(chevron);
  });
}

}  // namespace

void registerControlsArtwork() {
  // The first call registers everything and later calls return at once, so they do not replace an
  // image registered under one of these names since.
  static bool done = false;  // main thread only
  if (done) return;
  done = true;
  const Color keyEdge = palette::kKeyEdge;
  Image::registerNamed("popup_bg.png", popupBackground);
  // The edge colour is copied into the closure, since the local variable is gone once this
  // function returns.
  Image::registerNamed("keyboard_black.png", [=] {
    return panel({18, 40}, 4, palette::kDarkKeyTop, palette::kKeyFill, keyEdge);
  });
  Image::registerNamed("keyboard_gray.png", [=] {
    return panel({28, 40}, 4, palette::kLightSlate, palette::kGreyKeyBottom, keyEdge);
  });
  Image::registerNamed("keyboard_blue.png", [] {
    return panel({28, 40}, 4, palette::kBlueKeyTop, palette::kBlueKeyBottom, palette::kBlueKeyEdge);
  });
  Image::registerNamed("keyboard_delete.png", [] { return deleteKey(false); });
  Image::registerNamed("keyboard_delete_hl.png", [] { return deleteKey(true); });
  Image::registerNamed("input_indicate.png", caret);
  Image::registerNamed("moving_seg_bg.png", [] {
    return panel({42, 36}, 5, palette::kKeyEdge, palette::kSegmentTrack, palette::kDeepEdge);
  });
  Image::registerNamed("seg_off_new.png", [] {
    return panel({6, 30}, 0, palette::kRowShade, palette::kSegmentOffBottom, Color::clear());
  });
  Image::registerNamed("seg_on_new.png", [] {
    return panel({6, 30}, 0, palette::kSegmentOnTop, palette::kSegmentOnBottom, Color::clear());
  });
  Image::registerNamed("login_sec_round.png", knob);
  // Inside the half-point inset the shape is 21 by 21, so a radius of 10.5 makes it a full circle,
  // the same outline as the knob.
  Image::registerNamed("login_sec_bg.png", [] {
    return panel({22, 22}, 10.5, palette::kFieldFill, palette::kScreenBackground, palette::kDeepEdge);
  });
  Image::registerNamed("moving_seg_mov_blue.png", [] {
    return panel({22, 22}, 5, palette::kBlueKeyTop, palette::kBlueKeyBottom, palette::kBlueKeyEdge);
  });
  Image::registerNamed("under_toolbar_Unfold.png", [] { return foldChevron(true); });
  Image::registerNamed("under_toolbar_Collapse.png", [] { return foldChevron(false); });
  // Same size and radius as moving_seg_mov_blue.png, so one can replace the other without a change
  // of shape.
  Image::registerNamed("moving_seg_mov_gray.png", [] {
    return panel({22, 22}, 5, palette::kGreyKnobTop, palette::kGreyKnobBottom, palette::kKeyEdge);
  });
  Image::registerNamed("picker_bg.png", [] {
    return panel({42, 42}, 0, palette::kPickerTop, palette::kScreenBackground, Color::clear());
  });
  Image::registerNamed("picker_shadows.png", pickerShadows);
  Image::registerNamed("picker_glass.png", pickerGlass);
  // The selected and unselected pictures share size and radius and differ only in colours, so
  // switching them leaves the button's outline in place.
  Image::registerNamed("popup_selected.png", [] {
    return panel({22, 22}, 4, palette::kBlueKeyTop, palette::kBlueKeyBottom, palette::kBlueKeyEdge);
  });
  Image::registerNamed("popup_unselected.png", [=] {
    return panel({22, 22}, 4, palette::kDarkKeyTop, palette::kKeyFill, keyEdge);
  });
  Image::registerNamed("title_bg.png", [] {
    return panel({12, 12}, 0, palette::kMutedFill, palette::kKeyFill, Color::clear());
  });
}

}  // namespace jwartwork
