/*
 * Turns the stock's tick list into columns and paints them by hand inside a scroll view. A tick
 * report goes through ticksChanged, which decides on animation, to reloadData, which regroups the
 * ticks, resizes the content and may scroll back to offset 0. Painting works from those columns:
 * drawRect walks them and hands the ticks near the visible window to drawTick. The moved_ mark
 * ties the scroll callbacks to reloadData, since a marked grid is left where it is.
 */
#include "ui/quote/JWTickerView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQTicker.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/QuoteArtwork.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Image.h"

using namespace uikit;
namespace ticksstyle = quotestyle::ticks;

namespace {
const Font& tickFont() {
  static const Font font = Font::systemFont(12);  // one per process
  return font;
}
}  // namespace

JWTickerView::JWTickerView(const Rect& frame) : ScrollView(frame) {
  // drawTick looks its arrows up by name, so they are registered before anything can be painted.
  quoteartwork::registerQuoteArtwork();
  setBackgroundColor(ticksstyle::kBackground);
  setClipsToBounds(true);
  setShowsVerticalScrollIndicator(false);
  setDelegate(this);
  setContentSize({2, 0});
}

JWTickerView::~JWTickerView() {
  // The delegate is this object itself, and the scroll view base outlives this part of it, so the
  // link is cut first. Dropping the stock then ends the observation, whose block holds a bare
  // this.
  setDelegate(nullptr);
  setStock(nullptr);
}

void JWTickerView::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;
  // The old observation ends before the stock changes, and the count goes back to 0, so that the
  // new stock's first report is not animated on account of the old one's ticks.
  observation_.reset();
  stock_ = std::move(stock);
  ticksBefore_ = 0;
  if (!stock_) return;
  observation_ =
      stock_->observe(JQStock::kTickersKey, platform::ObservingOptions::Initial | platform::ObservingOptions::New,
                      [this](const platform::ObservedChange& change) { ticksChanged(change.isInitial); });
}

void JWTickerView::ticksChanged(bool initial) {
  // Animated only when ticks were shown before this report.
  shouldAnimated_ = !initial && ticksBefore_ > 0;
  const auto* ticks = stock_ ? stock_->tickers() : nullptr;
  ticksBefore_ = ticks ? ticks->size() : 0;
  reloadData();
}

void JWTickerView::reloadData() {
  verticalTickerses_.clear();
  if (const auto* ticks = stock_ ? stock_->tickers() : nullptr) {
    for (std::size_t i = 0; i < ticks->size(); i += ticksstyle::kRowsPerColumn) {
      // Twelve ticks in columns of five give groups of 5, 5 and 2; the last group, the newest, may
      // be short.
      const auto end = std::min(ticks->size(), i + ticksstyle::kRowsPerColumn);
      verticalTickerses_.emplace_back(ticks->begin() + static_cast<std::ptrdiff_t>(i),
                                      ticks->begin() + static_cast<std::ptrdiff_t>(end));
    }
  }
  setContentSize({std::max(2.0, getColumnWidth() * static_cast<double>(verticalTickerses_.size())), 0});
  if (!moved_) {
    setContentOffset({0, 0}, shouldAnimated_);
    // Our own jump back is not the user moving the grid away.
    if (!shouldAnimated_) moved_ = false;
  }
  setNeedsDisplay();
}

std::optional<std::size_t> JWTickerView::snapColumn(double offsetX, double columnWidth, std::size_t columns) {
  // The negated test refuses a NaN width along with zero and negative ones, which would spoil the
  // division below.
  if (offsetX < 0 || !(columnWidth > 0)) return std::nullopt;
  // Counts half columns, then rounds to the nearest whole one: with columns 100 wide, offset 149
  // gives h = 2 and column 1, while 150 gives h = 3 and column 2.
  const auto h = static_cast<std::size_t>(std::floor(offsetX / (columnWidth / 2)));
  std::size_t target = h / 2 + (h % 2);
  // Two columns fill the view, so the furthest stop is the one showing the two oldest: 5 columns
  // stop at 3.
  if (columns >= 2) target = std::min(target, columns - 2);
  return target;
}

void JWTickerView::adjustScrollView() {
  const auto target = snapColumn(contentOffset().x, getColumnWidth(), verticalTickerses_.size());
  if (!target) return;
  setContentOffset({static_cast<double>(*target) * getColumnWidth(), 0}, true);
}

void JWTickerView::scrollViewDidScroll(ScrollView&) {
  moved_ = true;
  setNeedsDisplay();
}

// Our own animated scrolls, the return to the newest column and the snap, also pass through
// scrollViewDidScroll and set the mark; their end takes it back.
void JWTickerView::scrollViewDidEndScrollingAnimation(ScrollView&) { moved_ = false; }

void JWTickerView::scrollViewDidEndDecelerating(ScrollView&) { adjustScrollView(); }

double JWTickerView::columnX(std::size_t index) const {
  // The order is mirrored: of 3 columns 100 wide, index 0 lies at 200 and index 2 at 0. An index
  // past the end gives 0.
  const std::size_t n = verticalTickerses_.size();
  return index < n ? static_cast<double>(n - 1 - index) * getColumnWidth() : 0;
}

void JWTickerView::drawRect(GraphicsContext& context, const Rect& rect) {
  context.setFillColor(ticksstyle::kBackground);
  context.fillRect(rect);
  const double windowLeft = contentOffset().x - ticksstyle::kWindowBefore;
  const double windowRight = contentOffset().x + ticksstyle::kWindowAfter;
  const double width = getColumnWidth(), height = getRowHeight();
  for (std::size_t i = 0; i < verticalTickerses_.size(); ++i) {
    const double x = columnX(i);
    // Columns wholly outside the window have no part to draw.
    if (x + ticksstyle::kArrowX < windowLeft || x > windowRight) continue;
    const Column& column = verticalTickerses_[i];
    for (std::size_t j = 0; j < column.size(); ++j) {
      if (column[j]) drawTick(context, *column[j], {x, static_cast<double>(j) * height, width, height}, windowLeft,
                              windowRight);
    }
  }
}

void JWTickerView::drawTick(GraphicsContext& context, const JQTicker& tick, const Rect& cell, double windowLeft,
                            double windowRight) {
  // The parts of a cell are tested by their own left edges, so a cell at the border of the window
  // may be painted in part.
  const auto inWindow = [&](double x) { return x >= windowLeft && x <= windowRight; };
  const double x = cell.x(), y = cell.y() + ticksstyle::kTextY;
  if (inWindow(x)) {
    context.setStrokeColor(ticksstyle::kFrame);
    context.setLineWidth(ticksstyle::kFrameWidth);
    context.strokeRect(cell);
  }
  TextStyle text;
  text.font = tickFont();
  text.color = ticksstyle::kCaption;
  const double lineHeight = cell.height() - ticksstyle::kTextY;
  if (inWindow(x + ticksstyle::kTimeX)) {
    context.drawText(tick.timeString(), {x + ticksstyle::kTimeX, y, ticksstyle::kPriceX - ticksstyle::kTimeX, lineHeight}, text);
  }
  if (inWindow(x + ticksstyle::kPriceX)) {
    char buffer[32];
    // Prices are held in thousandths: 12345 is drawn as 12.345.
    std::snprintf(buffer, sizeof buffer, "%.3f", tick.price() / 1000.0);
    TextStyle price = text;
    price.color = JWPhoneTheme::colorForValue(static_cast<float>(tick.change()));
    context.drawText(buffer, {x + ticksstyle::kPriceX, y, ticksstyle::kTypeX - ticksstyle::kPriceX + 10, lineHeight}, price);
  }
  // Only a printable trade type has a letter to show; the server may send 0.
  if (inWindow(x + ticksstyle::kTypeX) && tick.type() > 0x20 && tick.type() < 0x7F) {
    context.drawText(tick.typeString(), {x + ticksstyle::kTypeX, y, 12, lineHeight}, text);
  }
  if (inWindow(x + ticksstyle::kVolumeX)) {
    TextStyle volume = text;
    volume.color = tick.flag() >= 1  ? JWPhoneTheme::colorForValue(1.0f)
                   : tick.flag() < 0 ? JWPhoneTheme::colorForValue(-1.0f)
                                     : Color::whiteColor();
    volume.alignment = TextAlignment::Right;
    volume.lineBreak = LineBreakMode::Clip;
    // The clip is for the volume alone; without the restore it would also cut the arrow that
    // follows and the cells after it.
    context.save();
    const Rect box{x + ticksstyle::kVolumeX, y, ticksstyle::kVolumeBoxWidth, ticksstyle::kVolumeBoxHeight};
    context.clipToRect(box);
    context.drawText(jwKMBString(tick.volume()), box, volume);
    context.restore();
  }
  if (inWindow(x + ticksstyle::kArrowX)) {
    const bool red = JWPhoneTheme::currentTheme()->redIncrease();
    // The sign of the flag picks the direction and the theme picks the colour: a negative flag
    // draws the green down arrow when rises are red, otherwise the red one.
    const char* name = tick.flag() >= 1  ? (red ? quoteartwork::kUpRed : quoteartwork::kUpGreen)
                       : tick.flag() == 0 ? quoteartwork::kUpFair
                                          : (red ? quoteartwork::kDownGreen : quoteartwork::kDownRed);
    const Image arrow = Image::named(name);
    const Size size = arrow.size();
    context.drawImage(arrow, {x + ticksstyle::kArrowX, cell.y() + (cell.height() - size.height) / 2, size.width,
                              size.height});
  }
}
