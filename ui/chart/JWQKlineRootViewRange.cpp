// The K-line chart's visible range: item widths and zoom, panning, the range
// kept per chart type, the intraday reserve, fetched and pushed data, and
// when indicators are recomputed.

#include <algorithm>
#include <cmath>

#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQChartDataSectionIndex.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/core/JQStock.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWQKlineDrawing.h"
#include "ui/chart/JWQKlineRootView.h"
#include "ui/chart/JWQKlineSnapshotView.h"
#include "ui/uikit/Screen.h"

using uikit::Rect;

namespace {

// The three belong together: the pitch is the display width plus the gap, 5 + 1 = 6. They apply
// when a chart type has no usable saved widths.
constexpr double kDefaultDisplayWidth = 5;
constexpr double kDefaultGap = 1;
constexpr double kDefaultPitch = 6;

}  // namespace

// Seconds from the server clock while the environment has one, from the device clock otherwise. It
// stamps the range changes and splits past from future minutes, so both must read the same clock.
uint32_t JWQKlineRootView::now() {
  if (const auto t = klinedraw::environment().serverTime()) return *t;
  return ChartDataEnvironment::deviceTime();
}

void JWQKlineRootView::setItemGeometry(double displayWidth, double gap, double pitch) {
  setItemDisplayWidth(displayWidth);
  setItemGap(gap);
  setItemWidth(pitch);
}

// Counts the columns at the current pitch: 300 points at a pitch of 6 give 50. The widths must
// therefore be set before a range is sized with it. The result is never negative.
int32_t JWQKlineRootView::fittingItemCount() const {
  return std::max<int32_t>(0, chartnum::saturate<int32_t>(chartnum::divideOr(graphRect().width(), itemWidth(), 0)));
}

// ---- widths ----

bool JWQKlineRootView::updateItemWidthWithType(int type) {
  // Type 2 derives the widths from the number of items in the range, 0 goes one step narrower and
  // any other value one step wider. The range itself is left alone, so after a step the caller has
  // to refit it to the new pitch.
  const double oldGap = itemGap(), oldPitch = itemWidth(), oldDisplay = itemDisplayWidth();
  const double W = graphRect().width();
  const auto& range = dataRangeItem();
  double display = oldDisplay, gap = oldGap, pitch = oldPitch;
  if (type == 2) {
    const int32_t n = range ? range->sectionRangeItemCount() : 0;
    if (n >= 1) {
      // Spreads the items over the graph, at most one point wider than the widest bar. With 300
      // points, 50 items get pitch 6, display 5 and gap 1; 40 items get pitch 7.5, whose display
      // of 6.5 has an even whole part and drops to 5.5, leaving a gap of 2.
      pitch = chartnum::divideOr(W, n, 0);
      if (pitch >= klineItemMaxWidth_ + 1) pitch = klineItemMaxWidth_ + 1;
      if (pitch > 1) {
        display = pitch - 1;
        // A pitch between 1 and 2 has no room for a gap: 1.5 would leave a bar of 0.5, so the bar
        // takes all 1.5 and the gap becomes 0.
        if (display < 1) display = pitch;
        // Odd whole widths keep the wick in the body's middle.
        if (chartnum::saturate<int64_t>(display) % 2 == 0) display -= 1;
        gap = std::max(0.0, pitch - display);
      } else {
        display = pitch;
        gap = 0;
      }
    } else {
      if (gap > 1) gap = 0;
      display = pitch;
    }
    setItemGeometry(display, gap, pitch);
    return true;
  }

  const bool out = type == 0;
  if (out && range && chartData()) {
    const int64_t N = static_cast<int64_t>(chartData()->arySectionIndex().size());
    const bool spansAll = range->startSectionIndexItemIndex() == 0 && range->endSectionIndexItemIndex() == N - 1;
    if (spansAll && chartnum::saturate<int64_t>(chartnum::divideOr(W, pitch, 0)) < range->sectionRangeItemCount())
      return false;
  }
  // From 3 points up a step is two points, which keeps an odd width odd: 5 becomes 7 or 3. The
  // maximum caps it, so the last step in may be shorter.
  if (display >= 3) {
    display = std::min(out ? display - 2 : display + 2, klineItemMaxWidth_);
    if (gap < 1) gap = 1;
  } else if (display >= 2) {
    // Between 2 and 3 points a step is one point. Going in, 2.4 gives 3.4 and is cut to the odd 3;
    // going out it gives 1.4.
    const double next = out ? display - 1 : display + 1;
    if (next >= 3) {
      const int64_t k = chartnum::saturate<int64_t>(next);
      display = static_cast<double>(k % 2 == 1 ? k : k - 1);
      if (gap < 1) gap = 1;
    } else {
      display = next;
    }
  } else {
    gap = 0;
    // Below 2 points the step is a factor, since subtracting would soon reach zero: 1 becomes 0.5
    // going out and 1.5 going in. Another step in gives 2.25, which is raised to 3 so that the odd
    // widths start there.
    display = std::max(out ? display * 0.5 : display * 1.5, klineItemMinWidth_);
    if (!out && display >= 2 && display < 3) display = 3;
  }
  // Whatever the branches left, bars of a point or more end with a gap of exactly 1. Thinner ones
  // from the scaling branch keep gap 0 and touch each other.
  if (display >= 1) gap = 1;
  pitch = display + gap;
  setItemGeometry(display, gap, pitch);
  // False means the step changed nothing, as when a bar at the maximum width with gap 1 is asked
  // to grow. The zoom buttons then skip the refit and the redraw.
  return display != oldDisplay || gap != oldGap || pitch != oldPitch;
}

void JWQKlineRootView::clickZoomInButtton(JWQKlineGraphView&) {
  if (!updateItemWidthWithType(1)) return;
  // Runs after the width change because the item count is computed from the new pitch. Passing
  // false keeps the last visible item at the right edge, so zooming in drops the oldest bars.
  updateDataRangeItemBaseOnStart(false);
  updateDisplayWithDataRangeUpdated();
}

void JWQKlineRootView::clickZoomOutButtton(JWQKlineGraphView&) {
  if (!updateItemWidthWithType(0)) return;
  // The end stays here too: the additional bars come in on the older side where there are any.
  updateDataRangeItemBaseOnStart(false);
  updateDisplayWithDataRangeUpdated();
}

// The handlers ignore the view they are given; it is passed only to satisfy their signature.
void JWQKlineRootView::zoomIn() { clickZoomInButtton(*klineMainView()); }
void JWQKlineRootView::zoomOut() { clickZoomOutButtton(*klineMainView()); }

// ---- pinch ----

void JWQKlineRootView::zoomSessionStartAtCenterPoint(uikit::Point point) {
  appliedScaleFactor_ = 1;
  // The scales of the whole pinch multiply this starting width, not the width reached so far, so
  // steps do not compound.
  scaleOneItemWidth_ = itemWidth();
  const int32_t i = getMatchedItemIndexWithMouseMovePoint(point);
  const auto& range = dataRangeItem();
  const auto& visible = aryCachedVisibleItems();
  if (i == kNoItem || i < 0 || static_cast<size_t>(i) >= visible.size()) {
    // A pinch that starts off the bars has no anchor, and this value makes the scale changes that
    // follow return at once.
    zoomCenterIndexItemIndex_ = kNoItem;
    return;
  }
  if (!range || !range->isSectionIndexValid() || !chartData()) return;
  const int64_t a = int64_t{range->startSectionIndexItemIndex()} + i;
  if (a < 0 || a >= static_cast<int64_t>(chartData()->arySectionIndex().size())) return;
  // The anchor is kept as an index into all the data, with its relative place on screen beside it.
  // If the range starts at 100 and shows 50 bars, a pinch on bar 24 stores 124 and 25 / 50 = 0.5.
  zoomCenterIndexItemIndex_ = static_cast<int32_t>(a);
  zoomCenterIndexPercent_ = static_cast<double>(i + 1) / static_cast<double>(visible.size());
}

void JWQKlineRootView::zoomSessionChangedWithScale(double scale) {
  const auto& range = dataRangeItem();
  const auto data = chartData();
  if (zoomCenterIndexItemIndex_ == kNoItem || !range || !data || !std::isfinite(scale)) return;
  // Clamps the bar width, then counts columns with one point of gap. With anchor 124 at 0.5, a
  // starting width of 6 and scale 1.5, the width is 9 if the limits allow it. A 300 point graph
  // then holds 30 bars, 15 of them go left of the anchor, and the range starts at 109.
  const double w = std::clamp(scaleOneItemWidth_ * scale, klineItemMinWidth_, klineItemMaxWidth_);
  const int64_t n = chartnum::saturate<int32_t>(chartnum::divideOr(graphRect().width(), w + 1, 0));
  const int64_t left = chartnum::saturate<int64_t>(static_cast<double>(n) * zoomCenterIndexPercent_);
  const int64_t visible = range->sectionRangeItemCount();
  // Compared with the last scale applied, spreading must lower the number of bars and closing must
  // raise it. Anything else is dropped, so the chart does not jump against the fingers.
  if (scale > appliedScaleFactor_ ? !(visible > n) : !(visible < n)) return;
  const int64_t start = int64_t{zoomCenterIndexItemIndex_} - left;
  const auto& index = data->arySectionIndex();
  // A step that changes nothing, or whose start falls outside the data, is skipped rather than
  // clamped. Clamping would slide the anchor away from the fingers.
  if (n == visible || left >= n || start < 0 || start >= static_cast<int64_t>(index.size())) return;
  const uint32_t startTime = index[static_cast<size_t>(start)]->time();
  // The range takes its new count first, and type 2 then derives the widths from that count. The
  // other order would fit the widths to the old count.
  if (range->updateRangeWithItemCount(static_cast<int32_t>(n), startTime, 0, true) >= 1 && updateItemWidthWithType(2)) {
    lastTimeAdjustDataRange_ = now();
    appliedScaleFactor_ = scale;
    updateDisplayWithDataRangeUpdated();
  }
}

void JWQKlineRootView::zoomSessionEnd() { appliedScaleFactor_ = 1; }

// ---- pan ----

bool JWQKlineRootView::shiftDataRangeWithDirection(int direction, int32_t k) {
  const auto& range = dataRangeItem();
  const auto data = chartData();
  if (!range || !data) return false;
  const auto& index = data->arySectionIndex();
  const int64_t N = static_cast<int64_t>(index.size());
  const int64_t s = range->startSectionIndexItemIndex(), e = range->endSectionIndexItemIndex();
  // Needs more items than the step and a range lying wholly inside the data, since the indexes
  // below are used without further checks.
  if (k < 1 || N <= k || s < 0 || e < s || e >= N) return false;
  int64_t last = 0;
  if (direction <= -1 && s >= 1) {
    // The step is cut to what is left on that side. With the start at 3, a step of 10 moves the
    // end back by 3 only, which puts the start at 0 and keeps the count.
    last = e - std::min<int64_t>(k, s);
  } else if (direction >= 1 && e < N - 1) {
    last = e + std::min<int64_t>(k, N - 1 - e);
  } else {
    return false;
  }
  // Must be taken before the range moves: redrawPanned compares it with the state afterwards to
  // find the shift.
  const Placement before = placement();
  range->updateRangeWithItemCount(range->sectionRangeItemCount(), 0, index[static_cast<size_t>(last)]->time(), false);
  lastTimeAdjustDataRange_ = now();
  // While data is being fetched nothing is redrawn here; didFetchChartData does that work. The
  // result is still true because the range has moved.
  if (chartDelegate() && chartDelegate()->fetchChartDataIfNeeded()) {
    updateStatusWhileFetchingChartData();
    return true;
  }
  updateStatusWithChartDataDidFetched();
  updateCachedVisibleItemsIfNeeded();
  updateDisplayXPosition();
  // Moving the existing picture is the cheap way. When any of its conditions fails, all panes are
  // drawn anew.
  if (!redrawPanned(before)) redrawPanes();
  if (snapshotView_) snapshotView_->updateDisplayWithRangeChanged();
  return true;
}

JWQKlineRootView::Placement JWQKlineRootView::placement() const {
  // Gathers what the drawn picture depends on, so that two of these tell whether one picture is
  // the other one moved sideways. The main view's scale comes first, then those of the panes in
  // order. The pane pointers serve only to compare identity.
  Placement p;
  const auto& range = dataRangeItem();
  p.start = range ? range->startSectionIndexItemIndex() : -1;
  p.count = aryCachedVisibleItems().size();
  p.positions = aryItemCenterX().size();
  p.pitch = itemWidth();
  p.display = itemDisplayWidth();
  p.gap = itemGap();
  p.bounds = bounds();
  p.graph = graphRect();
  p.overlay = mainViewIndicator_;
  p.scales.push_back(klineMainView_->drawingScale());
  for (const auto& pane : aryTechAnalyseIndicatorView_) {
    p.panes.push_back(pane.get());
    p.scales.push_back(pane->drawingScale());
  }
  p.timeAxisCurrent = timeAxisLayoutIsCurrent();
  // Lines of an outdated layout would not match what is on screen, so they are left out, and
  // redrawPanned refuses to work from such a placement.
  if (p.timeAxisCurrent) p.timeLines = timeXPosition();
  return p;
}

bool JWQKlineRootView::redrawPanned(const Placement& before) {
  // From here on "now" is the placement after the move and hides the clock function of that name.
  // The caller must already have updated the visible items and their positions.
  const Placement now = placement();
  if (before.start < 0 || now.start < 0 || !before.timeAxisCurrent || isFetchingChartData() || !window()) return false;
  // Only the start may differ. A change of size, width, overlay, pane or vertical scale alters the
  // bars themselves, not just their place.
  if (before.count != now.count || before.positions != now.positions || before.pitch != now.pitch ||
      before.display != now.display || before.gap != now.gap || before.bounds != now.bounds ||
      before.graph != now.graph || before.overlay != now.overlay || before.panes != now.panes ||
      before.scales != now.scales) {
    return false;
  }
  const auto& items = aryCachedVisibleItems();
  const auto& xs = aryItemCenterX();
  const size_t n = std::min(items.size(), xs.size());
  // If the start goes from 100 to 97, delta is 3, and at pitch 6 the picture moves 18 points to
  // the right. Old bar i is then bar i + 3.
  const int64_t delta = before.start - now.start;  // > 0: the bars moved right
  const size_t k = static_cast<size_t>(delta > 0 ? delta : -delta);
  // Without a move there is nothing to do, and with k at n or beyond the two pictures share no
  // bar.
  if (k == 0 || k >= n) return false;
  // Whole points: the bars stand on truncated positions, which move by as
  // much only then; the lines move with them.
  const double shift = static_cast<double>(delta) * now.pitch;
  // At pitch 5.5 a move by one bar is 5.5 points and is refused; a move by two bars is 11 and goes
  // on.
  if (shift != std::round(shift)) return false;
  // Lines of bars closer than this (device pixels) are drawn with points
  // left out, chosen from where each line starts: moved, they would not be
  // the lines drawn anew.
  constexpr double kClosestUnmergedPixels = 3;
  // The limit itself is refused too: a pitch of 1.5 at a screen scale of 2 makes exactly 3 pixels.
  if (!(now.pitch * uikit::Screen::scale() > kClosestUnmergedPixels)) return false;
  // Turned (the landscape chart), a moved picture came out a few levels
  // apart from a whole redraw at a pixel or so: drawn whole there for now.
  const uikit::AffineTransform toScreen = transformToScreen();
  if (toScreen.b != 0 || toScreen.c != 0) return false;
  // Checks each pair k apart, since bar i + k stands where bar i must land. The truncated
  // positions have to differ by exactly the shift, the raw ones within rounding error.
  for (size_t i = 0; i + k < n; ++i) {
    if (std::trunc(xs[i + k]) - std::trunc(xs[i]) != std::fabs(shift) ||
        std::fabs(xs[i + k] - xs[i] - std::fabs(shift)) > 1e-9)
      return false;
  }
  // The first bar both pictures show starts the lines and the colours of
  // level bars afresh in one of them: it must start them alike.
  const auto& first = items[delta > 0 ? k : 0];
  // The exact class is checked first because the static cast below relies on it.
  if (!isExactlyKLineItem(first.get())) return false;
  const auto& bar = static_cast<const JQKLineItem&>(*first);
  if (!bar.hasRealData() || !bar.priceValid() || bar.openPrice() == bar.price()) return false;

  // In the view's top-left space: the graph over all panes, and there what
  // the move cannot show, the bars that came in with the line into the
  // first bar kept, and the lines past the last bar kept.
  const Rect area = viewRectFromFlipped(graphRect());
  const size_t last = n - 1;
  // Positions in xs count from the graph's left edge, so x0 turns them into view coordinates. The
  // reach makes each strip extend past the centre of the outermost kept bar, covering its body and
  // the line that joins it to its neighbour.
  const double x0 = area.minX(), reach = 2 * kColumnMargin;
  // With 50 bars and 3 older ones coming in, this strip covers bars 0 to 3 and the one after it
  // starts just before bar 49. Moving the other way swaps the sides.
  const Rect in = delta > 0 ? Rect{x0, area.minY(), xs[k] + reach, area.height()}
                            : Rect{x0 + xs[last - k] - reach, area.minY(), area.maxX() - (x0 + xs[last - k] - reach),
                                   area.height()};
  const Rect out = delta > 0
                       ? Rect{x0 + xs[last] - reach, area.minY(), area.maxX() - (x0 + xs[last] - reach), area.height()}
                       : Rect{x0, area.minY(), xs[0] + reach, area.height()};
  // The time axis's lines that reach where the picture is kept must be the
  // old ones moved.
  updateVerticalLineDrawingParameters();
  if (!timeAxisLayoutIsCurrent()) return false;
  // Only lines between the two strips matter, since the strips are redrawn anyway. One point is
  // added on each side so that a line at the border is compared as well.
  const double keptFrom = (delta > 0 ? in.maxX() : out.maxX()) - 1, keptTo = (delta > 0 ? out.minX() : in.minX()) + 1;
  std::vector<double> moved, shown;
  for (double x : before.timeLines)
    if (x + shift >= keptFrom && x + shift <= keptTo) moved.push_back(x + shift);
  for (double x : timeXPosition())
    if (x >= keptFrom && x <= keptTo) shown.push_back(x);
  // Both lists must agree in number and then pair by pair, or a wrong line would stay in the kept
  // picture.
  if (moved.size() != shown.size()) return false;
  for (size_t i = 0; i < moved.size(); ++i)
    if (std::fabs(moved[i] - shown[i]) > 1e-9) return false;

  std::vector<const uikit::View*> moving{klineMainView_.get()};
  for (const auto& pane : aryTechAnalyseIndicatorView_) moving.push_back(pane.get());
  // The main view and all the panes move by the same shift in one go, and only the two strips at
  // the sides are then marked for drawing.
  scrollContentInRect(area, {shift, 0}, moving);
  setNeedsDisplayInRect(in);
  setNeedsDisplayInRect(out);
  // The time labels, across the width.
  const Rect timeline = viewRectFromFlipped(timelineRect());
  setNeedsDisplayInRect({0, timeline.minY(), bounds().width(), timeline.height()});
  return true;
}

// ---- placement ----

void JWQKlineRootView::updateDataRangeItemBaseOnStart(bool baseOnStart) {
  const auto& range = dataRangeItem();
  const auto data = chartData();
  if (!range || !data) return;
  const auto& index = data->arySectionIndex();
  const int64_t N = static_cast<int64_t>(index.size());
  // The count follows from the present pitch, so callers change the widths first.
  const int32_t count = fittingItemCount();
  bool placed = false;
  if (baseOnStart) {
    const int64_t s = range->startSectionIndexItemIndex();
    std::optional<uint32_t> first;
    if (s >= 0 && s < N) {
      first = index[static_cast<size_t>(s)]->time();
    } else if (N > 0 && range->dataItemStartTime() >= index.front()->time() &&
               range->dataItemStartTime() <= index.back()->time()) {
      first = range->dataItemStartTime();
    }
    if (first) {
      range->updateRangeWithItemCount(count, *first, 0, true);
      placed = true;
    }
  } else {
    const int64_t e = range->endSectionIndexItemIndex();
    if (e >= 0 && e < N) {
      range->updateRangeWithItemCount(count, 0, index[static_cast<size_t>(e)]->time(), false);
      placed = true;
    }
  }
  // No usable edge was found. Both times are then 0, the same call that places a newly made range
  // in loadChartDataSectionRangeItem.
  if (!placed) range->updateRangeWithItemCount(count, 0, 0, false);
  lastTimeAdjustDataRange_ = now();
}

void JWQKlineRootView::updateDataRangeItemForKlineMinuteTypeWithRangeItem(
    const std::shared_ptr<JQChartDataSectionRangeItem>& range) {
  const auto data = chartData();
  if (!range || !data || !isMinuteKLineChartType(type())) return;
  uint32_t t = now();
  // Delayed quotes run 900 seconds behind, so the present is moved back by as much. The test keeps
  // the unsigned value from wrapping below zero.
  if (klinedraw::environment().isQuoteServerDelay()) t = t >= 900 ? t - 900 : 0;
  const auto s = stock();
  // Applies only to a range that is not yet the view's own, as when loading. Returning early
  // leaves it where the caller put it.
  if (range != dataRangeItem() && s) {
    const uint32_t latest = chartDelegate() ? chartDelegate()->latestMinuteTimeForMarket(s->marketID()) : 0;
    // The last session is over: the newest items stand at the right edge.
    if (latest != 0 && t > latest) return;
  }
  const int32_t count = fittingItemCount();
  // About a quarter of the columns is kept free for minutes still to come: of 40 columns, 30 are
  // for the past and 10 are the reserve.
  const int64_t reserve =
      std::max<int64_t>(0, count - chartnum::saturate<int64_t>(static_cast<double>(count) * 0.25 * 3.0));
  const auto& index = data->arySectionIndex();
  const int64_t N = static_cast<int64_t>(index.size());
  int64_t future = 0;
  // Counts the items later than the present from the end backwards and stops at the first that is
  // not, which relies on the index being in time order.
  for (int64_t i = N - 1; i >= 0 && index[static_cast<size_t>(i)]->time() > t; --i) ++future;
  // Future items beyond the reserve are cut off at the right. With 240 items, 100 of them in the
  // future and a reserve of 10, m is 90 and the range ends at item 149, ten past the latest one at
  // 139. The outer limit keeps the index valid.
  const int64_t m = std::min<int64_t>(std::max<int64_t>(future - reserve, 0), std::max<int64_t>(N - 1, 0));
  // Without items there is no time to end at, so the largest possible one is passed.
  const uint32_t end = N > 0 ? index[static_cast<size_t>(N - 1 - m)]->time() : 0xFFFFFFFFu;
  range->updateRangeWithItemCount(count, 0, end, false);
  lastTimeAdjustDataRange_ = now();
}

void JWQKlineRootView::saveChartDataSectionRangeItem() {
  const auto& range = dataRangeItem();
  if (!range) return;
  // The widths travel with the range, so each chart type gets its own zoom back. The cache holds
  // the same object, not a copy: later moves of the range show in it, but the widths are those of
  // the last save.
  range->setItemWidth(itemWidth());
  range->setItemDisplayWidth(itemDisplayWidth());
  range->setItemGap(itemGap());
  dicCachedChartDataRangeItem()[type()] = range;
}

void JWQKlineRootView::loadChartDataSectionRangeItem() {
  // Cleared first, so that no range of the former data remains if there is none now, and so that
  // the minute placement below treats the loaded range as a new one.
  setDataRangeItem(nullptr);
  const auto& data = chartData();
  if (!data) return;
  auto& saved = dicCachedChartDataRangeItem();
  const auto it = saved.find(type());
  std::shared_ptr<JQChartDataSectionRangeItem> range = it != saved.end() ? it->second : nullptr;
  // A saved range may come from other data. It is attached to the present data before its indexes
  // are checked.
  if (range) range->setChartData(data);
  if (range && range->isSectionIndexValid()) {
    const double display = range->itemDisplayWidth(), gap = range->itemGap(), pitch = range->itemWidth();
    // Widths out of bounds (or never stored) start again from the default.
    if (display > 0 && gap < pitch && pitch >= 1 && pitch <= klineItemMaxWidth_ && pitch >= display) {
      setItemGeometry(display, gap, pitch);
    } else {
      setItemGeometry(kDefaultDisplayWidth, kDefaultGap, kDefaultPitch);
    }
    // Keeps the last item shown and recomputes the count, because the graph may have another width
    // than when the range was saved.
    const auto last = range->lastItem();
    range->updateRangeWithItemCount(fittingItemCount(), 0, last ? last->time() : 0, false);
  } else {
    if (it != saved.end()) saved.erase(it);
    setItemGeometry(kDefaultDisplayWidth, kDefaultGap, kDefaultPitch);
    range = std::make_shared<JQChartDataSectionRangeItem>(data);
    range->updateRangeWithItemCount(fittingItemCount(), 0, 0, false);
  }
  lastTimeAdjustDataRange_ = now();
  // Must come before setDataRangeItem, since the test for a finished session is skipped once the
  // range is the view's own.
  updateDataRangeItemForKlineMinuteTypeWithRangeItem(range);
  setDataRangeItem(range);
  updateCachedVisibleItemsIfNeeded();
  updateDisplayXPosition();
}

void JWQKlineRootView::setFrame(const Rect& frame) {
  // The base class takes the frame first, so that the item count below is computed from the new
  // graph width.
  JWQChartContentView::setFrame(frame);
  const auto& range = dataRangeItem();
  if (range && !aryCachedVisibleItems().empty()) {
    const auto& newest = aryCachedVisibleItems().back();
    // The newest visible item stays at the right edge and the count adapts to the width. The
    // display is updated only if the range update returns at least 1, while the contents are
    // repositioned in every case.
    if (range->updateRangeWithItemCount(fittingItemCount(), 0, newest ? newest->time() : 0, false) >= 1) {
      lastTimeAdjustDataRange_ = now();
      updateDisplayWithDataRangeUpdated();
    }
  }
  repositionVisualContents();
}

// ---- data flow ----

void JWQKlineRootView::setChartData(const std::shared_ptr<JQChartData>& chartData) {
  // Stays true until didFetchChartData clears it. In between, repairDataRange gives a minute chart
  // its intraday placement instead of keeping the old end.
  isFirstTimeFetchedChartData_ = true;
  JWQChartContentView::setChartData(chartData);
  loadChartDataSectionRangeItem();
  if (snapshotView_) {
    // The snapshot goes first when there is a strip for it. The chart data is requested only from
    // didFetchSnapshotData, hence the return.
    if (chartDelegate() && chartDelegate()->fetchSnapshotDataIfNeeded()) {
      updateStatusWhileFetchingSnapshotData();
      return;
    }
    // Nothing to wait for: the snapshot counts as arrived, and that asks for the chart data.
    didFetchSnapshotData();
    return;
  }
  fetchChartDataOrDisplay();
}

void JWQKlineRootView::repairDataRange() {
  const auto& range = dataRangeItem();
  // A valid range is never moved here, so arriving data does not disturb what the user is looking
  // at.
  if (!range || range->isSectionIndexValid()) return;
  if (isFirstTimeFetchedChartData_ && isMinuteKLineChartType(type())) {
    updateDataRangeItemForKlineMinuteTypeWithRangeItem(range);
  } else {
    updateDataRangeItemBaseOnStart(false);
  }
}

void JWQKlineRootView::didFetchSnapshotData() {
  // The range has to be valid before the visible items are taken from it, and both come before the
  // strip is told of the change.
  repairDataRange();
  updateCachedVisibleItemsIfNeeded();
  if (snapshotView_) {
    if (snapshotView_->dataRangeItem() != dataRangeItem()) snapshotView_->setDataRangeItem(dataRangeItem());
    snapshotView_->snapshotItemDidChanged();
  }
  fetchChartDataOrDisplay();
}

void JWQKlineRootView::didFetchChartData() {
  updateStatusWithChartDataDidFetched();
  // Must run before the flag below is cleared, because it reads that flag to choose the placement.
  repairDataRange();
  isFirstTimeFetchedChartData_ = false;
  // Indicator values are brought up to date before the panes are redrawn, or they would be drawn
  // from old values.
  updateIndicatorIfNeeded();
  updateCachedVisibleItemsIfNeeded();
  updateDisplayXPosition();
  if (snapshotView_) {
    snapshotView_->setDataRangeItem(dataRangeItem());
    if (!snapshotView_->isHidden() && snapshotView_->frame().height() > 0) snapshotView_->snapshotItemDidChanged();
  }
  redrawPanes();
}

void JWQKlineRootView::updateDisplayWithDataRangeUpdated() {
  // If a fetch starts, the redraw is left to didFetchChartData, which goes through the same steps
  // once the data is there.
  if (chartDelegate() && chartDelegate()->fetchChartDataIfNeeded()) {
    updateStatusWhileFetchingChartData();
    return;
  }
  updateStatusWithChartDataDidFetched();
  updateCachedVisibleItemsIfNeeded();
  updateDisplayXPosition();
  redrawPanes();
  if (snapshotView_) snapshotView_->updateDisplayWithRangeChanged();
}

// ---- indicator values ----

bool JWQKlineRootView::updateIndicatorWithType(int type, bool forceUpdate) {
  const auto data = chartData();
  // Type 0 stands for no indicator, so there is nothing to compute.
  if (type == 0 || !data) return false;
  const auto key = static_cast<unsigned>(type);
  const auto& range = dataRangeItem();
  std::shared_ptr<JQDataUpdateMarker> drawn;
  if (range) {
    const auto it = range->dicIndicatorUpdateMarker().find(key);
    if (it != range->dicIndicatorUpdateMarker().end()) drawn = it->second;
  }
  // Two markers are compared: the range's tells which values it last took over, the data's which
  // were last computed. A missing range marker counts as version 0 and time 0, so any later one is
  // newer.
  const int drawnVersion = drawn ? drawn->dataVersion() : 0;
  const uint32_t drawnTime = drawn ? drawn->dataUpdatedTime() : 0;
  const auto current = data->dicIndicatorUpdateMarker().find(key);
  bool due = forceUpdate || current == data->dicIndicatorUpdateMarker().end() || !current->second;
  if (!due) {
    due = drawnVersion < current->second->dataVersion() || drawnTime < current->second->dataUpdatedTime() ||
          drawnTime < data->dataSectionUpdatedTime();
  }
  if (!due) {
    // A section that got its data since lacks the values.
    for (const auto& section : data->aryDataSections()) {
      if (!section || !section->hasChartData() || section->aryItems().empty() || !section->aryItems().front()) continue;
      // Only the first item of each section is looked at; it stands for the whole section.
      if (!section->aryItems().front()->dicIndicatorItems().count(key)) {
        due = true;
        break;
      }
    }
  }
  if (!due) return false;
  data->recalculateIndicatorForType(type, klinedraw::setting(type).get(), nullptr);
  const auto updated = data->dicIndicatorUpdateMarker().find(key);
  // The range gets its own copy. With a shared marker, a later change in the data would alter both
  // and never look newer.
  if (range && updated != data->dicIndicatorUpdateMarker().end() && updated->second)
    range->dicIndicatorUpdateMarker()[key] = updated->second->mutableCopy();
  return true;
}

void JWQKlineRootView::updateIndicatorIfNeeded() {
  updateIndicatorWithType(mainViewIndicator_, false);
  for (const auto& pane : aryTechAnalyseIndicatorView_) updateIndicatorWithType(pane->type(), false);
}

bool JWQKlineRootView::shouldUpdateIndicatorForType(int type, uint32_t newItemTime) const {
  const auto& range = dataRangeItem();
  // Without a range or a marker nothing is known to have been drawn, so an update is due.
  if (!range) return true;
  const auto it = range->dicIndicatorUpdateMarker().find(static_cast<unsigned>(type));
  if (it == range->dicIndicatorUpdateMarker().end() || !it->second) return true;
  const uint32_t marked = it->second->dataUpdatedTime();
  const auto data = chartData();
  if (data && marked < data->dataSectionUpdatedTime()) return true;
  // Widened to 64 bits so that adding 5 cannot wrap. A marker more than 5 seconds old is always
  // renewed; this limits how often pushed data triggers a recalculation.
  if (uint64_t{newItemTime} > uint64_t{marked} + 5) return true;
  if (newItemTime <= marked) return false;
  // Within 5 s: only when a new minute starts.
  return newItemTime % 60 < marked % 60;
}

// ---- pushed data ----

void JWQKlineRootView::didFetchSubscribeChartData() {
  const auto data = chartData();
  if (aryItemCenterX().empty() || !data || data->aryDataSections().empty()) return;
  const auto& sections = data->aryDataSections();
  const auto& last = sections.back();
  if (!last || !last->subscribedUpdatedLastOldItem()) return;
  const JQChartRange updated = last->subscribedDataUpdateRange();
  if (updated.location == 0x7FFFFFFF || updated.length == 0) return;
  // The last item updated: location 10 with length 3 gives 12.
  const int64_t j = int64_t{updated.location} + updated.length - 1;
  const auto& lastItems = last->aryItems();
  // Null when j lies past the section's items; the cross info below then stays as it is.
  const std::shared_ptr<JQSnapshotItem> u = j < static_cast<int64_t>(lastItems.size()) ? lastItems[static_cast<size_t>(j)] : nullptr;
  const int64_t lastSection = static_cast<int64_t>(sections.size()) - 1;

  // Whether the range ends in the last section at or after item j; an
  // offset still not computed counts as not there.
  auto endsAtOrAfter = [&]() {
    const auto& range = dataRangeItem();
    if (!range || range->endSectionIndex() != lastSection) return false;
    const int32_t offset = range->endSectionOffset();
    return offset != JQChartDataSectionRangeItem::kNotComputed && offset >= 0 && int64_t{offset} >= j;
  };

  bool leftAlone = false;
  if (!endsAtOrAfter()) {
    // Panning, zooming and refitting all set this time, so new data does not pull the chart away
    // during the hold. The sum is 64 bits wide so that it cannot wrap.
    if (uint64_t{lastTimeAdjustDataRange_} + kUserRangeHoldSeconds >= now()) {
      // The user moved the range a moment ago: it stays where it is.
      leftAlone = true;
    } else {
      // Acts on minute charts only; for other types it returns without moving the range. Hence the
      // position is tested again below.
      updateDataRangeItemForKlineMinuteTypeWithRangeItem(dataRangeItem());
      if (snapshotView_ && !snapshotView_->isHidden()) snapshotView_->updateDisplayWithRangeChanged();
    }
  }

  // Item j is on screen when the range ends at or after it in the last
  // section, fewer item positions later than there are positions. Written
  // out in signed arithmetic: an offset below j is simply not on screen.
  bool visible = false;
  int64_t after = 0;
  if (!leftAlone && endsAtOrAfter()) {
    after = int64_t{dataRangeItem()->endSectionOffset()} - j;
    visible = static_cast<int64_t>(aryItemCenterX().size()) > after;
  }

  if (visible) {
    const uint32_t deviceNow = ChartDataEnvironment::deviceTime();
    // A pane whose scale stays redraws only the updated bar and its
    // neighbours (the lines to and from it); one whose scale moved, all of
    // it with its labels. The background and the time axis stay unless the
    // visible items changed.
    std::vector<std::vector<double>> scales{klineMainView()->drawingScale()};
    for (const auto& pane : aryTechAnalyseIndicatorView_) scales.push_back(pane->drawingScale());
    // The updated bar's place on screen: with 50 positions and a range ending 2 items after j, it
    // is 50 - 2 - 1 = 47.
    const int64_t k = static_cast<int64_t>(aryItemCenterX().size()) - after - 1;
    const auto redraw = [&](JWQKlineGraphView& pane, const std::vector<double>& before) {
      if (pane.drawingScale() != before || k < 0) {
        pane.setNeedsDisplay(true);
      } else {
        pane.setNeedsDisplayInRect(itemColumnsInPane(pane, static_cast<size_t>(k)));
      }
    };
    // The check has already decided that the values are due, so the update is forced past the
    // marker test. When it is not due, the main view is still redrawn below for the new price.
    if (mainViewIndicator_ != 0 && shouldUpdateIndicatorForType(mainViewIndicator_, deviceNow))
      updateIndicatorWithType(mainViewIndicator_, true);
    updateCachedVisibleItemsIfNeeded();
    // Has to run before the redraw, which compares the new scale with the saved one.
    updateHighestLowestValue();
    if (!timeAxisLayoutIsCurrent()) setNeedsDisplay(true);
    redraw(*klineMainView(), scales[0]);
    for (size_t i = 0; i < aryTechAnalyseIndicatorView_.size(); ++i) {
      const auto& pane = aryTechAnalyseIndicatorView_[i];
      // A pane whose indicator is not due is neither recomputed nor redrawn.
      if (!shouldUpdateIndicatorForType(pane->type(), deviceNow)) continue;
      updateIndicatorWithType(pane->type(), true);
      pane->updateHighestLowestValue();
      redraw(*pane, scales[i + 1]);
    }
  }

  if (isCrossInfoOnLatestItem_ && u) currentCrossInfoItemTime_ = u->time();
  if (isCrossInfoOnLatestItem_ && u && currentCrossInfoItemTime_ == u->time() && !leftAlone && visible) {
    int64_t count = static_cast<int64_t>(aryItemCenterX().size());
    const int64_t cached = static_cast<int64_t>(aryCachedVisibleItems().size());
    // In these two types there can be more positions than items, so the place is counted back from
    // the last item instead of the last position.
    if ((type() == 3 || type() == 4) && cached < count) count = cached;
    const int64_t k = count - after - 1;
    if (k >= 0 && k < INT32_MAX) updateCrossInfoOfItemAtIndex(static_cast<int32_t>(k), -1);
  }
}

Rect JWQKlineRootView::itemColumnsInPane(const JWQKlineGraphView& pane, size_t index) const {
  const auto& xs = aryItemCenterX();
  const Rect whole{0, 0, pane.bounds().width(), pane.bounds().height()};
  if (xs.empty()) return whole;
  // Takes one neighbour on each side, cut at the ends: bar 47 of 50 gives 46 to 48, bar 0 gives 0
  // and 1.
  const size_t first = index > 0 ? std::min(index - 1, xs.size() - 1) : 0;
  const size_t last = std::min(index + 1, xs.size() - 1);
  // Half a pitch beyond the neighbours' centres covers their bodies, and a
  // few points more the lines' widths, a SAR dot and the smoothing.
  const double margin = itemWidth() / 2 + kColumnMargin;
  const double left = graphRect().minX() + xs[first] - margin;
  const double right = graphRect().minX() + xs[last] + margin;
  // The panes stand at the root view's left edge: the same x.
  const Rect columns{left - pane.frame().minX(), 0, right - left, pane.bounds().height()};
  // Cut to the pane, since the margin reaches past its edge for bars at either side.
  return columns.intersection(whole);
}

// ---- the overview strip's hooks ----

void JWQKlineRootView::visibleTimeRangeDidChanged(JWQKlineGraphView&) {
  // The range's item count is the given here and the widths follow it, the reverse of the zoom
  // buttons. The range is not refitted afterwards.
  updateItemWidthWithType(2);
  updateDisplayWithDataRangeUpdated();
}

int32_t JWQKlineRootView::miniDisplayItemCount(JWQKlineGraphView&) {
  // The fewest bars that may be shown, each at its widest plus one point of gap: 300 points and a
  // maximum of 9 would give 30. Pinching counts columns the same way, so both share their limits.
  return chartnum::saturate<int32_t>(chartnum::divideOr(graphRect().width(), klineItemMaxWidth_ + 1, 0));
}

int32_t JWQKlineRootView::maxDisplayItemCount(JWQKlineGraphView&) {
  // The most bars that may be shown, from the narrowest bar plus the same point of gap.
  return chartnum::saturate<int32_t>(chartnum::divideOr(graphRect().width(), klineItemMinWidth_ + 1, 0));
}
