/*
 * Paints the shell's images with vector calls and registers a painter for each under a file-like
 * name, so screens ask Image::named for them as for ordinary pictures. registerShellArtwork is the
 * single way in and has to run before the names are looked up. The painters keep no state; they
 * take their colours from the shared palette and the shell's metrics. The guide's pictures exist
 * in two heights, told apart by a suffix in the name.
 */
#include "ui/shell/JWShellArtwork.h"

#include <string>

#include "ui/kit/JWAlertArtwork.h"
#include "ui/shell/JWMenuIconArtwork.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/trade/JWOrdersArtwork.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

// Pixels to a point: an image of 21 by 40 points is 42 by 80 pixels.
constexpr double kScale = 2;

struct GuidePage {
  const char* title;
  const char* line;
  Color accent;
};

// In page order; the index is the number in the image's name. The count of four also stands in the
// registration loop and in kGuidePages, so a page added here needs both changed.
const GuidePage kPages[4] = {
    {"实时行情", "港股美股报价、买卖盘与经纪队列，随时掌握", palette::kAccentOrange},
    {"专业图表", "分时与K线，十二种技术指标", palette::kAccentBlue},
    {"随身交易", "港股美股下单、改单、撤单，一手掌握", palette::kGuideOrange},
    {"新股认购", "新股申购与记录，一目了然", palette::kSuccessGreen},
};

// Shared by the bare background and the pages, so at equal height both have the same ground.
void paintBackdrop(GraphicsContext& c, Size size) {
  c.drawLinearGradient({{0, palette::kBarBackground}, {1, shellmetrics::kScreenBackground}}, {0, 0}, {0, size.height});
}

// Painters that fill their whole rectangle pass true to renderImage; those that leave parts clear,
// such as rounded corners, pass false.
Image paintGuideBackground(bool tall) {
  const Size size{320, tall ? 568.0 : 480.0};
  return QPainterContext::renderImage(size, kScale, true, [size](GraphicsContext& c) { paintBackdrop(c, size); });
}

// `index` must be 0 to 3, as it is not checked. Everything hangs from `top`: on the short screen
// it is 90, which puts the emblem's centre at 150, the title at 250 and the text from 296 to 340,
// above the start button at 400. On the tall screen the text ends at 370 and the button starts at
// 488.
Image paintGuidePage(int index, bool tall) {
  const Size size{320, tall ? 568.0 : 480.0};
  const GuidePage page = kPages[index];
  return QPainterContext::renderImage(size, kScale, true, [size, page, tall](GraphicsContext& c) {
    paintBackdrop(c, size);
    // An emblem: a ring in the page's colour around a filled disc.
    const double top = tall ? 120 : 90;
    const Point centre{160, top + 60};
    // The ring is a faint disc of radius 70 with the solid one of radius 42 painted over it, which
    // leaves a band of 28 points; the order matters.
    c.setFillColor(page.accent.withAlpha(0.18));
    c.fillPath(Path::ellipse({centre.x - 70, centre.y - 70, 140, 140}));
    c.setFillColor(page.accent);
    c.fillPath(Path::ellipse({centre.x - 42, centre.y - 42, 84, 84}));
    const TextStyle title{Font::boldSystemFont(28), Color::whiteColor(), TextAlignment::Center,
                          LineBreakMode::TruncateTail, 1, {}, {0, -1}};
    c.drawText(page.title, {0, top + 160, 320, 36}, title);
    const TextStyle line{Font::systemFont(15), shellmetrics::kSilver, TextAlignment::Center,
                         LineBreakMode::WordWrap, 2, {}, {0, -1}};
    c.drawText(page.line, {30, top + 206, 260, 44}, line);
  });
}

Image paintStartButton() {
  // Stretchable with caps of 10 points.
  return QPainterContext::renderImage({21, 40}, kScale, false, [](GraphicsContext& c) {
    // Inset by half a point, because the 1-point stroke is centred on the path and would be cut
    // off at the image's edge. The width is 10 + 1 + 10: the corners fit in the caps and the
    // single middle column stretches.
    const Path shape = Path::roundedRect({0.5, 0.5, 20, 39}, 8);
    c.setFillColor(palette::kPaper);
    c.fillPath(shape);
    c.setStrokeColor(palette::kGuideOrange);
    c.setLineWidth(1);
    c.strokePath(shape);
  });
}

Image paintPullDown() {
  // Stretchable with caps of 20 points: a dark panel with a lighter edge.
  return QPainterContext::renderImage({41, 41}, kScale, false, [](GraphicsContext& c) {
    // 41 points are 20 + 1 + 20 in both directions, so one row and one column stretch and the
    // corners keep their shape.
    const Path shape = Path::roundedRect({0.5, 0.5, 40, 40}, 4);
    c.setFillColor(shellmetrics::kDropDownFill);
    c.fillPath(shape);
    c.setStrokeColor(palette::kControlGrey);
    c.setLineWidth(1);
    c.strokePath(shape);
  });
}

Image paintDelete() {
  return QPainterContext::renderImage({20, 20}, kScale, false, [](GraphicsContext& c) {
    c.setFillColor(palette::kSecondaryGrey);
    c.fillPath(Path::ellipse({2, 2, 16, 16}));
    // The cross has the fill colour of the drop-down panel, so it looks cut out of the disc.
    c.setStrokeColor(shellmetrics::kDropDownFill);
    c.setLineWidth(2);
    c.strokeLine({6.5, 6.5}, {13.5, 13.5});
    c.strokeLine({13.5, 6.5}, {6.5, 13.5});
  });
}

// y grows downwards, so the vertex at y = 13 makes the triangle point down.
Image paintArrow() {
  return QPainterContext::renderImage({20, 20}, kScale, false, [](GraphicsContext& c) {
    Path p;
    p.moveTo({5, 7});
    p.lineTo({15, 7});
    p.lineTo({10, 13});
    p.close();
    c.setFillColor(shellmetrics::kSilver);
    c.fillPath(p);
  });
}

// The side menu's pieces, drawn.
Image paintMenuButton() {
  return QPainterContext::renderImage({24, 20}, kScale, false, [](GraphicsContext& c) {
    c.setFillColor(palette::kValueSilver);
    // Three bars with their tops at 3, 9 and 15.
    for (int i = 0; i < 3; ++i) c.fillPath(Path::roundedRect({2, 3.0 + i * 6, 20, 2.5}, 1));
  });
}

Image paintAvatarPlaceholder() {
  return QPainterContext::renderImage({44, 44}, kScale, true, [](GraphicsContext& c) {
    c.setFillColor(palette::kSheetCancel);
    c.fillRect({0, 0, 44, 44});
    c.setFillColor(palette::kIconGrey);
    c.fillPath(Path::ellipse({15, 8, 14, 14}));
    // The shoulders reach down to y = 51 and are cut by the image's edge at 44, which leaves only
    // their upper curve.
    c.fillPath(Path::ellipse({8, 25, 28, 26}));
  });
}

Image paintMenuArrow() {
  return QPainterContext::renderImage({13, 8}, kScale, false, [](GraphicsContext& c) {
    c.setFillColor(palette::kValueSilver);
    Path p;
    p.addPolygon({{1, 1}, {12, 1}, {6.5, 7}});
    c.fillPath(p);
  });
}

Image paintSettingsButton() {
  return QPainterContext::renderImage({24, 24}, kScale, false, [](GraphicsContext& c) {
    c.setStrokeColor(palette::kValueSilver);
    c.setLineWidth(2.5);
    c.strokePath(Path::ellipse({6, 6, 12, 12}));
    c.setFillColor(palette::kValueSilver);
    // The ring's outer edge lies 7.25 points from the centre at (12, 12), and each tooth starts 6
    // points from it, so the teeth overlap the ring and no gap shows.
    for (const Rect& tooth : {Rect{10.5, 1, 3, 5}, Rect{10.5, 18, 3, 5}, Rect{1, 10.5, 5, 3}, Rect{18, 10.5, 5, 3}})
      c.fillRect(tooth);
  });
}

Image paintFlag(bool us) {
  return QPainterContext::renderImage({16, 12}, kScale, true, [us](GraphicsContext& c) {
    if (us) {
      for (int i = 0; i < 6; ++i) {
        c.setFillColor(i % 2 ? Color::whiteColor() : palette::kUSRed);
        c.fillRect({0, i * 2.0, 16, 2});
      }
      // Painted after the stripes, over the upper three of them: six stripes of 2 points fill the
      // height of 12.
      c.setFillColor(palette::kUSNavy);
      c.fillRect({0, 0, 7, 6});
    } else {
      c.setFillColor(palette::kHongKongRed);
      c.fillRect({0, 0, 16, 12});
      c.setFillColor(Color::whiteColor());
      c.fillPath(Path::ellipse({5, 3, 6, 6}));
    }
  });
}

Image paintBadge() {
  return QPainterContext::renderImage({20, 15}, kScale, false, [](GraphicsContext& c) {
    c.setFillColor(palette::kDestructiveRed);
    // The radius is half the height, so the ends are half circles.
    c.fillPath(Path::roundedRect({0, 0, 20, 15}, 7.5));
  });
}

}  // namespace

// Registers once and returns at once on later calls, so each screen can call it before using a
// name.
void registerShellArtwork() {
  static bool done = false;  // main thread only
  if (done) return;
  done = true;
  registerAlertArtwork();  // "btn_normal.png" of the login button
  registerMenuIconArtwork();
  // "topbtn_edit.png", the plain bar button of the shell's pages and panels.
  registerOrdersArtwork();
  // For example, page 2 becomes "guide_2.png" and "guide_2_long.png". The closures copy `i` and
  // `tall`, so they stay valid after the loop ends.
  for (bool tall : {false, true}) {
    const std::string suffix = tall ? "_long" : "";
    Image::registerNamed("guide_bg" + suffix + ".png", [tall] { return paintGuideBackground(tall); });
    for (int i = 0; i < 4; ++i) {
      Image::registerNamed("guide_" + std::to_string(i) + suffix + ".png", [i, tall] { return paintGuidePage(i, tall); });
    }
  }
  Image::registerNamed("guide_login.png", paintStartButton);
  Image::registerNamed("pull_down_bg.png", paintPullDown);
  Image::registerNamed("login_history_delete.png", paintDelete);
  Image::registerNamed("login_history_arrow.png", paintArrow);
  Image::registerNamed("menu_menu.png", paintMenuButton);
  Image::registerNamed("menu_user_avator.png", paintAvatarPlaceholder);
  Image::registerNamed("menu_arrow.png", paintMenuArrow);
  Image::registerNamed("menu_top_set.png", paintSettingsButton);
  Image::registerNamed("hk_national_flag.png", [] { return paintFlag(false); });
  Image::registerNamed("us_national_flag.png", [] { return paintFlag(true); });
  Image::registerNamed("menu_tips_bg.png", paintBadge);
  Image::registerNamed("menu_separator.png", [] {
    return QPainterContext::renderImage({320, 1}, kScale, true, [](GraphicsContext& c) {
      c.setFillColor(palette::kHeaderBackground);
      c.fillRect({0, 0, 320, 1});
    });
  });
}

}  // namespace jwartwork
