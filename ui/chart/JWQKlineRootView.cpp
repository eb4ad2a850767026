/*
 * Lays out the candle pane, the indicator panes and the optional strip, switches indicators, and
 * spreads a cross-hair position over the panes and value boxes. The pane list and the list of
 * height units run in parallel, index for index, and a change to the set edits both before
 * repositionVisualContents turns units into frames. The drawing rectangles are then derived from
 * the strip's frame, so layout has to come before geometry is read. Panes call back through raw
 * pointers to this view: changed parameters lead to a forced recomputation, and a close click
 * leads back into the toggle.
 */
#include "ui/chart/JWQKlineRootView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/core/JQStock.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWQCrossInfoView.h"
#include "ui/chart/JWQCrossInfoWindow.h"
#include "ui/chart/JWQKlineSnapshotView.h"
#include "ui/chart/JWTheme.h"

using uikit::Rect;

namespace {
// Has to agree with the cases in newIndicatorViewWithType. toggleIndicatorType drops the topmost
// of three panes before it creates the new one, so a type accepted here without a case there would
// cost a pane and add none.
bool isPaneType(int type) { return type >= 1 && type <= 8; }
}  // namespace

const std::vector<int>& JWQKlineRootView::aryAllIndicatorType() {
  static const std::vector<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  return all;
}

JWQKlineRootView::JWQKlineRootView(const Rect& frame, bool hasSnapshotView, bool hasIndicatorBar, int crossLineInfoType)
    : JWQChartContentView(frame, crossLineInfoType), hasIndicatorBar_(hasIndicatorBar) {
  setItemDisplayWidth(5);
  setItemWidth(6);
  setItemGap(2);
  // Side and margins are set before any pane exists because wirePane copies the values current at
  // that moment.
  setIsPriceRectOnLeft(true);
  JWQKlineIndicatorView::setClassIsPriceRectOnLeft(true);
  setGraphMarginLeft(40);
  setGraphMarginRight(0);
  // Just a starting frame for the children; repositionVisualContents at the end of the constructor
  // gives them their real places.
  const Rect provisional{0, 0, frame.width(), frame.height()};
  if (hasSnapshotView) {
    heightUnitOfSnapshotView_ = 0.5;
    snapshotView_ = std::make_shared<JWQKlineSnapshotView>(provisional);
    wirePane(*snapshotView_);
    addSubview(snapshotView_);
    // While hidden, the strip counts as zero units in the layout and gets a frame of height 0.
    snapshotView_->setHidden(true);
  }
  klineMainView_ = std::make_shared<JWQKlineMainView>(provisional, hasIndicatorBar);
  klineMainView_->setDataSource(this);
  klineMainView_->setDelegate(static_cast<JWQKlineMainViewDelegate*>(this));
  wirePane(*klineMainView_);
  addSubview(klineMainView_);
  // Needs klineMainView_ to exist, since the toggle lays out and redraws it. The call is virtual,
  // but during construction it runs this class's version and not a subclass's override.
  if (crossLineInfoType != 3) toggleIndicatorType(1);
  // With info type 3 no toggle has run, so this is the call that replaces the provisional frames.
  repositionVisualContents();
}

JWQKlineRootView::~JWQKlineRootView() {
  // The panes may outlive this view in someone's hands: nothing may call back.
  klineMainView_->setDataSource(nullptr);
  klineMainView_->setDelegate(nullptr);
  klineMainView_->setGraphDelegate(nullptr);
  // wirePane is the one place that connects the strip to this view, so its graph delegate is the
  // only pointer to clear.
  if (snapshotView_) snapshotView_->setGraphDelegate(nullptr);
  for (const auto& pane : aryTechAnalyseIndicatorView_) {
    pane->setDataSource(nullptr);
    pane->setDelegate(nullptr);
    pane->setGraphDelegate(nullptr);
  }
}

// Copies the side and the margins instead of sharing them: a margin changed later does not reach a
// pane that is already wired unless it is set there too.
void JWQKlineRootView::wirePane(JWQKlineGraphView& pane) {
  pane.setGraphDelegate(this);
  pane.setIsPriceRectOnLeft(isPriceRectOnLeft());
  pane.setGraphMarginLeft(graphMarginLeft());
  pane.setGraphMarginRight(graphMarginRight());
}

// ---- panes ----

std::shared_ptr<JWQKlineIndicatorView> JWQKlineRootView::indicatorViewOfType(int type) const {
  for (const auto& pane : aryTechAnalyseIndicatorView_)
    if (pane->type() == type) return pane;
  return nullptr;
}

// Adds the pane as a subview but not to the pane list. The caller must append both the pane and a
// height unit and then lay out again, which also replaces the provisional height of 200.
std::shared_ptr<JWQKlineIndicatorView> JWQKlineRootView::newIndicatorViewWithType(int type) {
  const Rect frame{0, 0, bounds().width(), 200};
  std::shared_ptr<JWQKlineIndicatorView> pane;
  switch (type) {
    case 1: pane = std::make_shared<JWQKlineIndicatorVOLView>(frame, hasIndicatorBar_); break;
    case 2: pane = std::make_shared<JWQKlineIndicatorMACDView>(frame, hasIndicatorBar_); break;
    case 3: pane = std::make_shared<JWQKlineIndicatorKDJView>(frame, hasIndicatorBar_); break;
    case 4: pane = std::make_shared<JWQKlineIndicatorARBRView>(frame, hasIndicatorBar_); break;
    case 5: pane = std::make_shared<JWQKlineIndicatorCRView>(frame, hasIndicatorBar_); break;
    case 6: pane = std::make_shared<JWQKlineIndicatorDMAView>(frame, hasIndicatorBar_); break;
    case 7: pane = std::make_shared<JWQKlineIndicatorEMVView>(frame, hasIndicatorBar_); break;
    case 8: pane = std::make_shared<JWQKlineIndicatorRSIView>(frame, hasIndicatorBar_); break;
    default: return nullptr;
  }
  pane->setDataSource(this);
  pane->setDelegate(this);
  wirePane(*pane);
  addSubview(pane);
  return pane;
}

// Shares the height without the time axis in proportion to the units. With H = 414, a visible
// strip (0.5), one pane (1) and the main pane (2.5), A is 400 and U is 4: the strip gets 50
// points, the indicator pane 100 and the main pane 250, and the axis lies between 350 and 364.
void JWQKlineRootView::repositionVisualContents() {
  const double W = bounds().width(), H = bounds().height();
  const double A = std::max(0.0, H - kTimelineHeight);
  const double Si = std::accumulate(aryHeightUnitOfIndicatorView_.begin(), aryHeightUnitOfIndicatorView_.end(), 0.0);
  const double Ss = snapshotView_ && !snapshotView_->isHidden() ? heightUnitOfSnapshotView_ : 0;
  const double U = Si + Ss + heightUnitOfMainView_;
  // The strip is cut to whole points; the main pane is computed as the remainder below, so it
  // takes up the lost fraction and no gap opens.
  const double s = std::max(0.0, std::trunc(chartnum::divideOr(A * Ss, U, 0)));
  const double m = std::max(0.0, H - kTimelineHeight - s - chartnum::divideOr(Si * A, U, 0));
  if (snapshotView_) snapshotView_->setFrame({0, H - s, W, s});
  klineMainView_->setFrame({0, 0, W, m});
  double bottom = H - kTimelineHeight - s;
  // Runs from the last pane upwards, starting at the top edge of the time axis, so the first pane
  // ends where the main pane's frame stops.
  for (size_t i = aryTechAnalyseIndicatorView_.size(); i-- > 0;) {
    // A pane without a matching unit gets height 0 instead of a read past the end of the list.
    const double unit = i < aryHeightUnitOfIndicatorView_.size() ? aryHeightUnitOfIndicatorView_[i] : 0;
    const double h = chartnum::divideOr(A * unit, U, 0);
    aryTechAnalyseIndicatorView_[i]->setFrame({0, bottom - h, W, h});
    aryTechAnalyseIndicatorView_[i]->setNeedsDisplay(true);
    bottom -= h;
  }
  if (snapshotView_) snapshotView_->setNeedsDisplay(true);
  klineMainView_->setNeedsDisplay(true);
  if (crossInfoView()) crossInfoView()->setNeedsDisplay(true);
}

void JWQKlineRootView::redrawPanes() {
  setNeedsDisplay(true);
  klineMainView_->setNeedsDisplay(true);
  for (const auto& pane : aryTechAnalyseIndicatorView_) pane->setNeedsDisplay(true);
}

// ---- indicators ----

void JWQKlineRootView::setMainViewIndicator(int type) {
  if (type != 0 && !isMainChartIndicatorType(type)) return;
  const int previous = mainViewIndicator_;
  // Stored before the recomputation and the range update, because the panes read the overlay
  // through mainViewIndicatorType(), which returns this field.
  mainViewIndicator_ = type;
  if (type != 0) updateIndicatorWithType(type, false);
  // Choosing the current overlay again still asks for its values, without force, but spares the
  // redraw and the notification.
  if (type == previous) return;
  setNeedsDisplay(true);
  klineMainView_->updateHighestLowestValue();
  klineMainView_->setNeedsDisplay(true);
  klineMainView_->updateHeaderLayout();
  if (auto* owner = chartDelegate()) owner->indicatorDidChangedState();
}

std::vector<int> JWQKlineRootView::aryIndependentIndicator() const {
  std::vector<int> types;
  for (const auto& pane : aryTechAnalyseIndicatorView_) types.push_back(pane->type());
  return types;
}

std::vector<int> JWQKlineRootView::arySelectedIndicatorType() const {
  auto types = aryIndependentIndicator();
  if (mainViewIndicator_ != 0) types.push_back(mainViewIndicator_);
  return types;
}

void JWQKlineRootView::setAryIndependentIndicator(const std::vector<int>& types) {
  // Loops over a copy of the types, so the toggles may erase panes meanwhile.
  for (int t : aryIndependentIndicator()) toggleIndicatorType(t);
  // Toggling has consequences for the list given: {1, 3, 1} leaves just 3, {1, 2, 3, 4} leaves 2,
  // 3 and 4, and an overlay type switches the overlay. Each effective toggle also notifies the
  // chart delegate.
  for (int t : types) toggleIndicatorType(t);
}

void JWQKlineRootView::toggleIndicatorType(int type) {
  if (type == 0) return;
  if (isMainChartIndicatorType(type)) {
    setMainViewIndicator(mainViewIndicator_ != type ? type : 0);
    return;
  }
  if (!isPaneType(type)) return;
  auto& panes = aryTechAnalyseIndicatorView_;
  auto& units = aryHeightUnitOfIndicatorView_;
  const auto it = std::find_if(panes.begin(), panes.end(), [type](const auto& p) { return p->type() == type; });
  if (it != panes.end()) {
    // The index is taken before the erase invalidates the iterator; it is needed to remove the
    // unit at the same place.
    const auto index = it - panes.begin();
    (*it)->removeFromSuperview();
    panes.erase(it);
    if (static_cast<size_t>(index) < units.size()) units.erase(units.begin() + index);
  } else {
    // A fourth pane drops the topmost; the new one goes to the bottom.
    if (panes.size() >= kMaxIndicatorPanes) {
      panes.front()->removeFromSuperview();
      panes.erase(panes.begin());
      if (!units.empty()) units.erase(units.begin());
    }
    if (auto pane = newIndicatorViewWithType(type)) {
      panes.push_back(pane);
      units.push_back(1.0);
      updateIndicatorWithType(type, false);
    }
  }
  repositionVisualContents();
  // Finds a pane only when the type was just switched on. The range is computed after the layout,
  // when the pane has its final height.
  if (auto pane = indicatorViewOfType(type)) pane->updateHighestLowestValue();
  redrawPanes();
  if (auto* owner = chartDelegate()) owner->indicatorDidChangedState();
}

bool JWQKlineRootView::isSnapshotViewOn() const { return snapshotView_ && !snapshotView_->isHidden(); }

void JWQKlineRootView::toggleSnapshotView() {
  if (!snapshotView_) return;
  snapshotView_->setHidden(!snapshotView_->isHidden());
  // Layout comes before the strip is told to refresh, since showing it changes its height from 0
  // and the refresh below is skipped without a height.
  repositionVisualContents();
  redrawPanes();
  if (!snapshotView_->isHidden() && snapshotView_->frame().height() > 0) snapshotView_->snapshotItemDidChanged();
  if (auto* owner = chartDelegate()) owner->snapshotViewDidChangedState();
}

void JWQKlineRootView::setShowInfoMine(bool show) {
  JWQChartContentView::setShowInfoMine(show);
  klineMainView_->setShowInfoMine(show);
}

void JWQKlineRootView::updateInfoMine() { klineMainView_->setShowInfoMine(showInfoMine()); }

void JWQKlineRootView::clearCurrentState() {
  JWQChartContentView::clearCurrentState();
  if (snapshotView_) snapshotView_->clearContent();
}

// ---- hooks ----

void JWQKlineRootView::updateHighestLowestValue() {
  klineMainView_->updateHighestLowestValue();
  for (const auto& pane : aryTechAnalyseIndicatorView_) pane->updateHighestLowestValue();
}

void JWQKlineRootView::updateCurrentPriceLine() { klineMainView_->setNeedsDisplay(true); }

uint32_t JWQKlineRootView::drawedCurrentPrice() const { return klineMainView_->drawedCurrentPrice(); }

bool JWQKlineRootView::isStockRisingUp() const {
  const auto s = stock();
  return s && s->change() > 0;
}

uint32_t JWQKlineRootView::theLeftInvisibleItemPrice() const {
  const auto& range = dataRangeItem();
  if (!range) return 0;
  const auto left = range->theLeftItemOfFirstItem();
  return left ? left->price() : 0;
}

// ---- geometry (flipped space) ----

Rect JWQKlineRootView::chartRect() const {
  // Reads the strip's frame height, not its hidden flag, so the result follows a toggle once
  // repositionVisualContents has run. In flipped space y grows upwards, which makes the strip's
  // height the chart's lower edge.
  const double S = snapshotView_ ? snapshotView_->frame().height() : 0;
  return {0, S, bounds().width(), bounds().height() - S};
}

Rect JWQKlineRootView::graphRect() const {
  const double W = bounds().width(), H = bounds().height();
  const double S = snapshotView_ ? snapshotView_->frame().height() : 0;
  // With H = 414, a strip of 50 and an indicator bar, the graph starts at y = 64 and is 414 - 64 -
  // 14 = 336 high; the bar's 14 points come off the top.
  return {graphMarginLeft(), kTimelineHeight + S, W - graphMarginLeft() - graphMarginRight(),
          H - (kTimelineHeight + S) - (hasIndicatorBar_ ? kTimelineHeight : 0)};
}

Rect JWQKlineRootView::timelineRect() const {
  const Rect g = graphRect();
  return {g.x(), chartRect().minY(), g.width(), kTimelineHeight};
}

Rect JWQKlineRootView::crossInfoDrawRect() const {
  Rect r = chartRect();
  // Reducing the height in flipped space trims the top edge and leaves the bottom in place.
  if (hasIndicatorBar_) r.size.height -= 14;
  if (showInfoMine()) r.size.height -= 12;
  return r;
}

void JWQKlineRootView::drawInContext(uikit::GraphicsContext& context) {
  JWQChartContentView::drawInContext(context);
  // Without bars, or on a view that is not opaque, the columns are left unpainted so that whatever
  // lies behind shows.
  if (aryCachedVisibleItems().empty() || !isOpaque()) return;
  // The label columns beside the graph share its background, so the panes'
  // labels read the same on any host.
  const Rect c = chartRect();
  const double W = bounds().width();
  context.setFillColor(JWTheme::currentTheme().chartViewDefaultBGColor());
  if (graphMarginLeft() > 0) context.fillRect({0, c.minY(), graphMarginLeft(), c.height()});
  if (graphMarginRight() > 0) context.fillRect({W - graphMarginRight(), c.minY(), graphMarginRight(), c.height()});
}

// ---- cross-hair ----

void JWQKlineRootView::updateCrossInfoOfItemAtIndex(int32_t index, double y) {
  const auto overlay = crossInfoView();
  const auto detail = crossInfoDetailView();
  // Clears the cross-hair: the overlay, the detail view and the panes each get -1 as their
  // position, and the value boxes' texts stay as they were.
  if (index == kNoItem) {
    isCrossInfoOnLatestItem_ = false;
    for (const auto& v : {overlay, detail}) {
      if (!v) continue;
      v->setCrossPoint({-1, -1});
      v->setNeedsDisplay(true);
    }
    klineMainView_->updateCrossInfoOfItemAtIndex(kNoItem, -1);
    for (const auto& pane : aryTechAnalyseIndicatorView_) pane->updateCrossInfoOfItemAtIndex(kNoItem, -1);
    return;
  }
  const auto& items = aryCachedVisibleItems();
  const auto& xs = aryItemCenterX();
  // An index outside the bars, or positions not yet computed for all of them, leaves the previous
  // cross-hair standing.
  if (index < 0 || static_cast<size_t>(index) >= items.size() || xs.size() < items.size()) return;
  const auto& any = items[static_cast<size_t>(index)];
  // The static_cast on the next line depends on this check of the exact type.
  if (!isExactlyKLineItem(any.get())) return;
  const auto& item = static_cast<const JQKLineItem&>(*any);

  // Bar centres are measured from the graph's left edge, so a centre of 100 with a left margin of
  // 40 becomes 140 in this view.
  const double x = xs[static_cast<size_t>(index)] + graphRect().minX();
  if (overlay) {
    // The overlay's own flipped space: its height less the distance from its top.
    const Rect area = viewRectFromFlipped(crossInfoDrawRect());
    for (const auto& v : {overlay, detail}) {
      if (!v) continue;
      // For an area with minY 14 and height 350, y = 100 becomes 350 - 86 = 264. A negative y
      // means that only the bar changed, and the earlier height of the cross is kept.
      const double crossY = y >= 0 ? area.height() - (y - area.minY()) : v->crossPoint().y;
      v->setCrossPoint({x, crossY});
    }
    // One record is filled: the detail view's when there is one, else the overlay's own.
    auto& info = detail ? detail->infoItem() : overlay->infoItem();
    info.isKLineMinute = isMinuteKLineChartType(type());
    info.time = item.time();
    info.closePrice = item.price();
    info.openPrice = item.openPrice();
    info.highestPrice = item.highestPrice();
    info.lowestPrice = item.lowestPrice();
    const auto& before = index > 0 ? items[static_cast<size_t>(index) - 1] : nullptr;
    info.lastClosePrice = before ? before->price() : item.price();
    info.volume = item.volume();
    info.turnover = item.turnover();
    overlay->setBottomValue(JWQCrossInfoView::bottomValueStringWithTime(item.time(), type(), calendar()));
    overlay->setBottomValueSize(isMinuteKLineChartType(type()) ? uikit::Size{60, 14} : uikit::Size{70, 14});
    if (detail) {
      detail->setRightValueSize(overlay->rightValueSize());
      detail->setBottomValueSize(overlay->bottomValueSize());
    }
    if (const auto& window = crossInfoDetailWindow()) window->updateDetailInfoWindowPositionInRect(graphRect());
    overlay->setNeedsDisplay(true);
  }
  currentCrossInfoItemTime_ = item.time();
  const size_t next = static_cast<size_t>(index) + 1;
  // Also true for a bar followed by an empty entry or one without a valid price, so the last real
  // bar counts as the latest even when the list goes on.
  isCrossInfoOnLatestItem_ = next >= items.size() || !items[next] || !items[next]->priceValid();

  // Every pane is asked, so each refreshes its header values for the item.
  double value = klineMainView_->updateCrossInfoOfItemAtIndex(index, y - klineMainView_->frame().minY());
  int digits = 3;
  // y is shifted into each pane's own coordinates. A pane that answers with a value replaces the
  // main pane's and sets the number of decimals.
  for (const auto& pane : aryTechAnalyseIndicatorView_) {
    const double r = pane->updateCrossInfoOfItemAtIndex(index, y - pane->frame().minY());
    if (r != JWQKlineGraphView::kNoValue) {
      value = r;
      digits = pane->type() == 1 || pane->type() == 2 ? 3 : 2;
    }
  }
  // Without a vertical position there is no value to show, so the boxes keep their texts; the
  // panes' headers have been refreshed by now.
  if (y < 0 || !overlay) return;
  std::optional<std::string> text;
  if (value != JWQKlineGraphView::kNoValue) {
    char buf[64];
    // A price of 12.5 reads 12.500, while 55.128 from the RSI pane reads 55.13.
    std::snprintf(buf, sizeof buf, digits == 3 ? "%.3f" : "%.2f", value);
    text = buf;
  }
  // The value goes to the side with the price column, and the other side is emptied in text and
  // size so that no old box remains there.
  if (isPriceRectOnLeft()) {
    overlay->setLeftValue(text);
    overlay->setRightValue(std::nullopt);
    overlay->setLeftValueSize({graphMarginLeft(), 18});
    overlay->setRightValueSize({});
  } else {
    overlay->setRightValue(text);
    overlay->setLeftValue(std::nullopt);
    overlay->setRightValueSize({graphMarginRight(), 18});
    overlay->setLeftValueSize({});
  }
}

// ---- pane events ----

void JWQKlineRootView::klineMainViewDidChangedIndicatorLineState(JWQKlineMainView&, bool state, int32_t) {
  // Switching a line off needs no new values, so only switching on recomputes.
  if (state) updateIndicatorWithType(mainViewIndicator_, true);
}

void JWQKlineRootView::klineMainViewDidChangedUnit(JWQKlineMainView&, int32_t, int32_t) {
  // Forced, because the bars are the same and only the parameter behind the values has changed.
  updateIndicatorWithType(mainViewIndicator_, true);
}

void JWQKlineRootView::klineMainViewDidResetParameters(JWQKlineMainView&) {
  updateIndicatorWithType(mainViewIndicator_, true);
}

void JWQKlineRootView::klineMainViewDidClickZoomWithType(JWQKlineMainView&, int32_t type) {
  if (type < 1) {
    zoomOut();
  } else {
    zoomIn();
  }
}

void JWQKlineRootView::indicatorViewDidChangedIndicatorLineState(JWQKlineIndicatorView& view, bool state, int32_t) {
  if (state) updateIndicatorWithType(view.type(), true);
}

void JWQKlineRootView::indicatorViewDidChangedUnit(JWQKlineIndicatorView& view, int32_t, int32_t) {
  updateIndicatorWithType(view.type(), true);
}

void JWQKlineRootView::indicatorViewDidResetParameters(JWQKlineIndicatorView& view) {
  updateIndicatorWithType(view.type(), true);
}

void JWQKlineRootView::indicatorViewDidClickedCloseButton(JWQKlineIndicatorView* view) {
  // The type is passed by value; the toggle gives up this view's reference to the pane, so `view`
  // must not be used after it.
  if (view) toggleIndicatorType(view->type());
}
