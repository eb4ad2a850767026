#include "ui/quote/QuoteScreenArtwork.h"

#include <cmath>
#include <string>
#include <vector>

#include "ui/kit/JWKitArtwork.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace quoteartwork {

namespace {

constexpr double kScreenArtScale = 2;
const Color kBarTop = palette::kRaisedFill;
const Color kBarBottom = palette::kBarBackground;
const Color kStripFill = palette::kBarBackground;
const Color kRaisedFill = palette::kRaisedFill;
const Color kSeparator = palette::kQuoteSeparator;
const Color kAccent = palette::kAccentOrange;
const Color kPlaceholder = palette::kMutedFill;
const Color kGrid = palette::kInsetFill;

// A vertical gradient over one rectangle only (a gradient fills the clip).
void fillGradient(GraphicsContext& c, const Rect& r, const Color& top, const Color& bottom) {
  c.save();
  c.clipToRect(r);
  c.drawLinearGradient({{0, top}, {1, bottom}}, {0, r.minY()}, {0, r.maxY()});
  c.restore();
}

// A tool-bar button: a dark face with a hairline on top and a separator on
// its right, and a round mark at the left that says what the button does.
Image paintToolButton(bool add) {
  return QPainterContext::renderImage({107, 35}, kScreenArtScale, true, [add](GraphicsContext& c) {
    c.drawLinearGradient({{0, palette::kStripTop}, {1, kStripFill}}, {0, 0}, {0, 35});
    c.setFillColor(palette::kStripRule);
    c.fillRect({0, 0, 107, 0.5});
    c.setFillColor(kSeparator);
    c.fillRect({106, 4, 1, 27});
    const Color mark = add ? kAccent : palette::kPriceRed;
    c.setFillColor(mark);
    c.fillPath(Path::ellipse({7, 11.5, 12, 12}));
    c.setStrokeColor(Color::whiteColor());
    c.setLineWidth(1.8);
    c.strokeLine({10, 17.5}, {16, 17.5});
    if (add) c.strokeLine({13, 14.5}, {13, 20.5});
  });
}

// A chart-type segment: raised and underlined in the accent colour when
// chosen, flat otherwise; a separator on the right. Caps of 5 points.
Image paintChartSegment(bool selected) {
  return QPainterContext::renderImage({11, 11}, kScreenArtScale, true, [selected](GraphicsContext& c) {
    c.setFillColor(selected ? kRaisedFill : kStripFill);
    c.fillRect({0, 0, 11, 11});
    c.setFillColor(kSeparator);
    c.fillRect({10.5, 0, 0.5, 11});
    if (!selected) return;
    c.setFillColor(kAccent);
    c.fillRect({0, 9, 11, 2});
  });
}

// The landscape bar's chosen root button; caps of 1 and 5.
Image paintRootIndication() {
  return QPainterContext::renderImage({3, 11}, kScreenArtScale, true, [](GraphicsContext& c) {
    c.setFillColor(kRaisedFill);
    c.fillRect({0, 0, 3, 11});
    c.setFillColor(kAccent);
    c.fillRect({0, 9, 3, 2});
  });
}

// The chart panel's "分钟" button: a flat face with a separator on its
// left and a small triangle in its fixed lower right corner (caps 60, 20).
Image paintKlineRootButton() {
  return QPainterContext::renderImage({70, 30}, kScreenArtScale, true, [](GraphicsContext& c) {
    c.setFillColor(kStripFill);
    c.fillRect({0, 0, 70, 30});
    c.setFillColor(kSeparator);
    c.fillRect({0, 4, 1, 22});
    Path mark;
    mark.addPolygon({{66, 21}, {66, 27}, {60, 27}});
    c.setFillColor(palette::kSecondaryGrey);
    c.fillPath(mark);
  });
}

// The veil: a still picture of a quote screen, over which the switching
// shows the neighbour's name and code. `statusBar`: the picture starts
// with the 20-point status bar (systems from 7.0 lay screens under it).
Image paintVeil(double screenHeight, bool statusBar) {
  const double top = statusBar ? 20 : 0;
  const double height = statusBar ? screenHeight : screenHeight - 20;
  return QPainterContext::renderImage({320, height}, kScreenArtScale, true, [top, height](GraphicsContext& c) {
    c.setFillColor(quotestyle::kScreenBackground);
    c.fillRect({0, 0, 320, height});
    if (top > 0) {
      c.setFillColor(Color::black());
      c.fillRect({0, 0, 320, top});
    }
    // The bar: back and trade buttons; the title area is left for the labels.
    fillGradient(c, {0, top, 320, 44}, kBarTop, kBarBottom);
    c.setFillColor(kSeparator);
    c.fillRect({0, top + 43, 320, 1});
    c.drawImage(Image::named("topbtn_back.png"), {top > 0 ? 16.0 : 5.0, top + 8, 50, 28});
    c.drawImage(Image::named("topbtn_finish.png").stretchableImage(10, 10), {top > 0 ? 256.0 : 267.0, top + 9, 48, 25});

    // The price block: the price, its change, and the key figures.
    const double block = top + 44;
    c.setFillColor(kPlaceholder);
    c.fillPath(Path::roundedRect({10, block + 12, 118, 28}, 3));
    c.fillPath(Path::roundedRect({10, block + 48, 54, 12}, 2));
    c.fillPath(Path::roundedRect({72, block + 48, 56, 12}, 2));
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 2; ++column) {
        const double x = 146 + column * 88.0;
        const double y = block + 10 + row * 18.0;
        c.setFillColor(palette::kInsetFill);
        c.fillPath(Path::roundedRect({x, y, 26, 9}, 2));
        c.setFillColor(kPlaceholder);
        c.fillPath(Path::roundedRect({x + 32, y, 44, 9}, 2));
      }
    }
    // The chart panel: its type strip, a grid and a quiet line.
    const double strip = block + 110;
    c.setFillColor(kStripFill);
    c.fillRect({0, strip, 320, 30});
    c.setFillColor(kSeparator);
    for (int i = 1; i < 6; ++i) c.fillRect({i * 320.0 / 6, strip + 6, 0.5, 18});
    c.setFillColor(kAccent);
    c.fillRect({0, strip + 28, 320.0 / 6, 2});
    const Rect chart{8, strip + 40, 304, 140};
    c.setStrokeColor(kGrid);
    c.setLineWidth(0.5);
    for (int i = 0; i <= 4; ++i) c.strokeLine({chart.minX(), chart.minY() + i * 35.0}, {chart.maxX(), chart.minY() + i * 35.0});
    c.strokeRect(chart);
    Path line;
    for (int i = 0; i <= 60; ++i) {
      const double x = chart.minX() + i * chart.width() / 60;
      const double y = chart.midY() - 22 * std::sin(i / 9.0) - 9 * std::sin(i / 2.7);
      if (i == 0) {
        line.moveTo({x, y});
      } else {
        line.lineTo({x, y});
      }
    }
    c.setStrokeColor(palette::kQuoteMark);
    c.setLineWidth(1);
    c.strokePath(line);

    // The tabs over the order book, and the tool bar at the bottom.
    const double tabs = strip + 196;
    if (tabs + 30 < height - 35) {
      c.setFillColor(kStripFill);
      c.fillRect({0, tabs, 320, 30});
      for (int row = 0; tabs + 40 + row * 24.0 < height - 45; ++row) {
        c.setFillColor(row % 2 ? palette::kRowShade : quotestyle::kScreenBackground);
        c.fillRect({0, tabs + 30 + row * 24.0, 320, 24});
      }
    }
    const double bar = height - 35;
    fillGradient(c, {0, bar, 320, 35}, palette::kStripTop, kStripFill);
    c.setFillColor(kSeparator);
    c.fillRect({106.5, bar + 4, 1, 27});
    c.fillRect({213, bar + 4, 1, 27});
  });
}

}  // namespace

void registerQuoteScreenArtwork() {
  static bool done = false;  // main thread only
  if (done) return;
  done = true;
  jwartwork::registerKitArtwork();  // the bar buttons the veil shows
  Image::registerNamed("btn_quote_add.png", [] { return paintToolButton(true); });
  Image::registerNamed("btn_quote_delete.png", [] { return paintToolButton(false); });
  Image::registerNamed("chart_seg_selected.png", [] { return paintChartSegment(true); });
  Image::registerNamed("chart_seg_unselected.png", [] { return paintChartSegment(false); });
  Image::registerNamed("landscape_indication_selected.png", paintRootIndication);
  Image::registerNamed("kline_root_button.png", paintKlineRootButton);
  for (const double height : {480.0, 568.0}) {
    const std::string name = "quote_veil_" + std::to_string(int(height));
    Image::registerNamed(name + ".png", [height] { return paintVeil(height, false); });
    Image::registerNamed(name + "_ios7.png", [height] { return paintVeil(height, true); });
  }
}

}  // namespace quoteartwork
