#include "ui/kit/JWAlertArtwork.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace jwartwork {

namespace {

constexpr double kScale = 2;

// ---- buttons: a rounded bar with a top-to-bottom gradient and a darker rim

struct ButtonLook {
  Color top;
  Color bottom;
  Color rim;
};

// 24 × 44 points; the callers stretch the middle column and row.
Image paintButton(const ButtonLook& look) {
  return QPainterContext::renderImage({24, 44}, kScale, false, [look](GraphicsContext& c) {
    const Path body = Path::roundedRect({0.5, 0.5, 23, 43}, 5);
    c.save();
    c.clipToPath(body);
    c.drawLinearGradient({{0, look.top}, {1, look.bottom}}, {0, 0}, {0, 44});
    // A faint shine on the upper half.
    c.setFillColor(palette::kWhite12);
    c.fillRect({0, 0, 24, 20});
    c.restore();
    c.setStrokeColor(look.rim);
    c.setLineWidth(1);
    c.strokePath(body);
  });
}

// ---- check box of the order confirmation

Image paintCheckBox(bool ticked) {
  return QPainterContext::renderImage({30, 30}, kScale, false, [ticked](GraphicsContext& c) {
    const Path box = Path::roundedRect({5, 5, 20, 20}, 4);
    c.setFillColor(ticked ? palette::kBuyBlue : Color::whiteColor());
    c.fillPath(box);
    c.setStrokeColor(ticked ? palette::kTickBlue : palette::kTickGrey);
    c.setLineWidth(1.5);
    c.strokePath(box);
    if (!ticked) return;
    Path tick;
    tick.moveTo({9.5, 15.5});
    tick.lineTo({13.5, 19.5});
    tick.lineTo({20.5, 10.5});
    c.setStrokeColor(Color::whiteColor());
    c.setLineWidth(2.5);
    c.setLineCap(LineCap::Round);
    c.setLineJoin(LineJoin::Round);
    c.strokePath(tick);
  });
}

// ---- the password field's frame: white with a blue-grey rim

Image paintInputBox() {
  return QPainterContext::renderImage({44, 44}, kScale, false, [](GraphicsContext& c) {
    const Path box = Path::roundedRect({1, 1, 42, 42}, 6);
    c.setFillColor(Color::whiteColor());
    c.fillPath(box);
    c.setStrokeColor(palette::kAlertIconRim);
    c.setLineWidth(1.5);
    c.strokePath(box);
  });
}

// ---- notices: the bar backgrounds of system 7 and the result icons

Image paintBarBackground(Size size) {
  return QPainterContext::renderImage(size, kScale, false, [size](GraphicsContext& c) {
    c.drawLinearGradient({{0, palette::kBarBackground}, {1, palette::kKeyEdge}}, {0, 0}, {0, size.height});
  });
}

Image paintResultIcon(bool success, const Color& color) {
  return QPainterContext::renderImage({20, 20}, kScale, false, [success, color](GraphicsContext& c) {
    c.setStrokeColor(color);
    c.setLineWidth(2);
    c.setLineCap(LineCap::Round);
    c.setLineJoin(LineJoin::Round);
    c.strokePath(Path::ellipse({2, 2, 16, 16}));
    Path mark;
    if (success) {
      mark.moveTo({6, 10.5});
      mark.lineTo({9, 13.5});
      mark.lineTo({14, 7});
    } else {
      mark.moveTo({7, 7});
      mark.lineTo({13, 13});
      mark.moveTo({13, 7});
      mark.lineTo({7, 13});
    }
    c.strokePath(mark);
  });
}

// ---- progress overlay: the dark panel and the round close button

Image paintHudPanel() {
  return QPainterContext::renderImage({40, 40}, kScale, false, [](GraphicsContext& c) {
    const Path panel = Path::roundedRect({0.5, 0.5, 39, 39}, 10);
    c.setFillColor(palette::kBlack80);
    c.fillPath(panel);
    c.setStrokeColor(palette::kWhite25);
    c.setLineWidth(1);
    c.strokePath(panel);
  });
}

Image paintCloseButton() {
  return QPainterContext::renderImage({31, 31}, kScale, false, [](GraphicsContext& c) {
    c.setFillColor(palette::kWhite50);
    c.fillPath(Path::ellipse({3, 3, 25, 25}));
    Path cross;
    cross.moveTo({11, 11});
    cross.lineTo({20, 20});
    cross.moveTo({20, 11});
    cross.lineTo({11, 20});
    c.setStrokeColor(palette::kBlack75);
    c.setLineWidth(2.5);
    c.setLineCap(LineCap::Round);
    c.strokePath(cross);
  });
}

// ---- coach marks: a dimmed screen with a window onto the control the tip
// explains, a dashed rim round it and the explanation in a bubble.
//
// The pictures are drawn for the 460-point screen area and stretched at the
// row 220 points down on taller screens, so nothing but straight vertical
// strokes may cross that row; the touch areas are screen coordinates, 20
// points below the tip view's own.

constexpr double kTipWidth = 320;
constexpr double kStretchRow = 220;

struct TipArt {
  const char* name;
  Rect area;  // in the picture; empty: no window onto the screen
  const char* text;
  double height = 460;
  // A tip of the landscape chart: its texts are turned a quarter turn
  // clockwise, as that screen's own are, and stand beside the area.
  bool turned = false;
};

Image paintTip(const TipArt& art) {
  const Size size{kTipWidth, art.height};
  return QPainterContext::renderImage(size, kScale, false, [art, size](GraphicsContext& c) {
    const Rect whole{0, 0, size.width, size.height};
    const bool window = !art.area.isEmpty() && art.area != whole;
    Path veil = Path::rect(whole);
    if (window) veil.addRect(art.area);
    c.setFillColor(palette::kBlack62);
    c.fillPath(veil, true);
    if (window) {
      c.setStrokeColor(palette::kStarGold);
      c.setLineWidth(2);
      c.setLineDash(0, {6, 4});
      c.strokeRect(art.area.insetBy(1, 1));
      c.setLineDash(0, {});
    }

    // The bubble goes under the area when the area sits high, over it when
    // low, centred for the whole screen; and it keeps clear of the row that
    // stretches.
    const TextStyle style{Font::boldSystemFont(16), Color::whiteColor(), TextAlignment::Center,
                          LineBreakMode::WordWrap, 0, {}, {0, -1}};
    const Size text = style.font.sizeOfText(art.text, 240, 0);
    const double w = std::min(260.0, text.width + 32), h = text.height + 20;
    const TextStyle hint{
        Font::systemFont(12), palette::kWhite80, TextAlignment::Center, LineBreakMode::TruncateTail, 1, {}, {0, -1}};
    const auto drawBubble = [&](const Rect& bubble) {
      const Path shape = Path::roundedRect(bubble, 10);
      c.setFillColor(palette::kBuyBlue.withAlpha(0.92));
      c.fillPath(shape);
      c.setStrokeColor(Color::whiteColor());
      c.setLineWidth(1.5);
      c.strokePath(shape);
      c.drawText(art.text, bubble.insetBy(16, 10), style);
    };
    if (art.turned && window) {
      // Turned, the bubble is h wide and w tall in the picture: beside the
      // area towards the middle, centred on it as far as the picture's end
      // and the row that stretches allow; the hint further out.
      const bool areaOnRight = art.area.midX() > size.width / 2;
      const double cx = areaOnRight ? art.area.minX() - 14 - h / 2 : art.area.maxX() + 14 + h / 2;
      const double cy = std::max(kStretchRow + 4 + w / 2, std::min(art.area.midY(), size.height - 8 - w / 2));
      const double hintX = areaOnRight ? cx - h / 2 - 14 : cx + h / 2 + 14;
      c.save();
      c.translate(cx, cy);
      c.rotate(std::numbers::pi / 2);
      drawBubble({-w / 2, -h / 2, w, h});
      c.restore();
      c.save();
      c.translate(hintX, cy);
      c.rotate(std::numbers::pi / 2);
      c.drawText("点击任意处关闭", {-w / 2 - 20, -8, w + 40, 16}, hint);
      c.restore();
      return;
    }
    double y;
    if (!window) {
      y = 120;
    } else if (art.area.midY() < kStretchRow) {
      y = art.area.maxY() + 14;
      if (y + h > kStretchRow - 4) y = std::max(8.0, art.area.y() - h - 14);
    } else {
      y = art.area.y() - h - 14;
      if (y < kStretchRow + 4) y = std::min(size.height - h - 8, art.area.maxY() + 14);
    }
    drawBubble({(size.width - w) / 2, y, w, h});
    const double hintY = y < kStretchRow ? y + h + 6 : y - 22;
    c.drawText("点击任意处关闭", {0, hintY, size.width, 16}, hint);
  });
}

// The tip's area of the 480-point screen, in the picture.
Rect tipArea(double x, double y, double w, double h) { return {x, std::max(0.0, y - 20), w, h}; }

}  // namespace

void registerAlertArtwork() {
  static bool done = false;  // main thread only
  if (done) return;
  done = true;

  const ButtonLook green{palette::kSuccessGreen, palette::kAlertGreenMiddle, palette::kAlertGreenBottom};
  const ButtonLook red{palette::kAlertRedTop, palette::kAlertRedMiddle, palette::kAlertRedBottom};
  const ButtonLook redDown{palette::kAlertRedDownTop, palette::kAlertRedDownMiddle, palette::kAlertRedDownBottom};
  const ButtonLook grey{palette::kAlertGreyTop, palette::kAlertGreyMiddle, palette::kAlertGreyBottom};
  const ButtonLook blue{palette::kAlertBlueTop, palette::kBuyBlue, palette::kAlertBlueBottom};
  const ButtonLook orange{palette::kAlertOrangeTop, palette::kSellOrange, palette::kAlertOrangeBottom};
  Image::registerNamed("btn_green.png", [green] { return paintButton(green); });
  Image::registerNamed("QBAlertView.bundle/button-destructive", [red] { return paintButton(red); });
  Image::registerNamed("QBAlertView.bundle/button-destructive-d", [redDown] { return paintButton(redDown); });
  Image::registerNamed("btn_normal.png", [grey] { return paintButton(grey); });
  Image::registerNamed("btn_buy.png", [blue] { return paintButton(blue); });
  Image::registerNamed("btn_sell.png", [orange] { return paintButton(orange); });

  Image::registerNamed("alert_unselected.png", [] { return paintCheckBox(false); });
  Image::registerNamed("alert_selected.png", [] { return paintCheckBox(true); });
  Image::registerNamed("Input_box_white.png", paintInputBox);

  Image::registerNamed("status_bar_bg_ios7.png", [] { return paintBarBackground({130, 20}); });
  Image::registerNamed("status_bar_bg_ios7_1.png", [] { return paintBarBackground({20, 20}); });
  Image::registerNamed("right_white.png", [] { return paintResultIcon(true, Color::whiteColor()); });
  Image::registerNamed("wrong_white.png", [] { return paintResultIcon(false, Color::whiteColor()); });
  Image::registerNamed("right_gray.png", [] { return paintResultIcon(true, palette::kResultGrey); });
  Image::registerNamed("wrong_gray.png", [] { return paintResultIcon(false, palette::kResultGrey); });

  Image::registerNamed("hud_middle_bg.png", paintHudPanel);
  Image::registerNamed("close_half_alpha.png", paintCloseButton);

  const std::vector<TipArt> tips = {
      {"tips_refresh.png", {}, "下拉列表可刷新行情"},
      {"tips_sort.png", tipArea(0, 44, 240, 36), "点击这里切换排序方式"},
      {"tips_landscape.png", tipArea(0, 180, 320, 150), "点击走势图可横屏查看"},
      {"tips_landscape_4.png", tipArea(0, 180, 320, 150), "点击走势图可横屏查看", 548},
      {"tips_back.png", tipArea(270, 430, 50, 50), "点击这里返回", 460, true},
      {"tips_trade.png", tipArea(260, 0, 60, 40), "点击这里进入交易"},
      {"tips_trade_sprite.png", tipArea(0, 340, 320, 120), "点击买卖盘的价格可直接填入"},
      {"tips_today_order.png", tipArea(260, 0, 60, 44), "点击这里查看今日订单"},
      {"tips_indicator.png", tipArea(0, 440, 50, 40), "点击这里切换技术指标", 460, true},
      {"tips_today_share.png", {}, "点击分享今日的交易成果"},
      {"tips_edit.png", tipArea(0, 70, 320, 55), "向左滑动可编辑自选股"},
      {"tips_account_details.png", {}, "点击持仓可查看账户明细"},
      {"tips_trade_type_change.png", {}, "点击这里切换交易类型"},
  };
  for (const auto& tip : tips) Image::registerNamed(tip.name, [tip] { return paintTip(tip); });
}

}  // namespace jwartwork
