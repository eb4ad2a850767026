/*
 * Keeps the visible slice of a chart's data, turns gestures and wheel turns into shifts and zooms
 * of that slice, and draws the background and time axis. New data passes from the range item to
 * the cached visible items, then to the centre positions and drawing parameters, and ends in a
 * repaint; each step reads what the one before left. A long press opens a cross-hair overlay that
 * charts share, and it is reset whenever a session begins or ends. Chart geometry is in the
 * flipped space, so rectangles are converted before they meet touches or subviews.
 */
#include "ui/chart/JWQChartContentView.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <typeinfo>

#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQSnapshotItem.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQStock.h"
#include "platform/NotificationCenter.h"
#include "ui/chart/ChartNumerics.h"
#include "ui/chart/JWQCrossInfoView.h"
#include "ui/chart/JWQCrossInfoWindow.h"
#include "ui/chart/JWTheme.h"
#include "ui/kit/JWActivityIndicatorView.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/LongPressGestureRecognizer.h"
#include "ui/uikit/PanGestureRecognizer.h"
#include "ui/uikit/PinchGestureRecognizer.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TapGestureRecognizer.h"

using uikit::GestureRecognizer;
using uikit::Point;
using uikit::Rect;

namespace {

// A notch of the wheel pinches by steps of this scale until the chart changes.
constexpr double kWheelPinchStep = 1.1;
// Starting from 1.1 and multiplying by 1.1, a notch tries at most 21 scales, the last about 7.4,
// before it gives up.
constexpr double kWheelPinchLimit = 8;

// Exactly this class, not a subclass (the toolkit's own recognisers may derive).
template <class T>
bool isExactly(const GestureRecognizer& recognizer) {
  return typeid(recognizer) == typeid(T);
}

}  // namespace

// Only pinch and tap are set up here; the long press and the pan wait for setType, because the
// type decides the press duration and whether there is a pan at all.
JWQChartContentView::JWQChartContentView(const Rect& frame, int crossLineInfoType) : JWQChartAbstractView(frame) {
  pinchRecognizer_ = std::make_shared<uikit::PinchGestureRecognizer>([this](GestureRecognizer& r) { handlePinchGesture(r); });
  pinchRecognizer_->setDelegate(this);
  addGestureRecognizer(pinchRecognizer_);
  tapRecognizer_ = std::make_shared<uikit::TapGestureRecognizer>([this](GestureRecognizer& r) { handleTapGesture(r); });
  tapRecognizer_->setDelegate(this);
  addGestureRecognizer(tapRecognizer_);
  setCrossLineInfoType(crossLineInfoType);
}

// The recognisers are shared pointers and could outlive the view, so their delegate is cleared
// first. An open cross-hair session is then closed and the price observation dropped, since its
// handler captures this view.
JWQChartContentView::~JWQChartContentView() {
  for (const auto& r : {pinchRecognizer_, tapRecognizer_, longPressRecognizer_, panRecognizer_})
    if (r) r->setDelegate(nullptr);
  if (crossInfoView_) endChartCrossInfoSessionWithType(crossLineInfoType_);
  JWQChartContentView::setStock(nullptr);
}

// ---- what the widget sets ----

void JWQChartContentView::setStock(const std::shared_ptr<JQStock>& stock) {
  // The old observation goes before the stock is replaced, and the new stock is stored before
  // observing: Initial asks for a first report, and priceDidChange reads the stock.
  priceObservation_.reset();
  stock_ = stock;
  if (!stock) return;
  priceObservation_ =
      stock->observe(JQStock::kPriceKey, platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                     [this](const platform::ObservedChange&) { priceDidChange(); });
}

void JWQChartContentView::priceDidChange() {
  const auto s = stock();
  // The comparison is with the price last drawn, so a report that brings the same price causes no
  // work.
  if (s && showPriceLine_ && s->price() != drawedCurrentPrice_) updateCurrentPriceLine();
}

// Recognisers are installed by the first call only. Later calls change the type and the overlay's
// info type, while the view keeps the press duration and the pan, or lack of one, that its first
// type gave it.
void JWQChartContentView::setType(int type) {
  type_ = type;
  if (crossInfoView_) crossInfoView_->infoItem().infoType = isMinuteChartType(type) ? 1 : 0;
  if (longPressRecognizer_) return;
  auto longPress =
      std::make_shared<uikit::LongPressGestureRecognizer>([this](GestureRecognizer& r) { handleLongPressGesture(r); });
  longPress->setDelegate(this);
  if (type == 1) {
    longPress->setMinimumPressDuration(0.2);
  } else {
    longPress->setMinimumPressDuration(0.35);
    panRecognizer_ = std::make_shared<uikit::PanGestureRecognizer>([this](GestureRecognizer& r) { handlePanGesture(r); });
    panRecognizer_->setDelegate(this);
  }
  longPressRecognizer_ = longPress;
  addGestureRecognizer(longPressRecognizer_);
  if (panRecognizer_) addGestureRecognizer(panRecognizer_);
}

void JWQChartContentView::setChartData(const std::shared_ptr<JQChartData>& chartData) { chartData_ = chartData; }

void JWQChartContentView::clearCurrentState() {
  chartData_.reset();
  cachedFirstVisibleItem_.reset();
  aryCachedVisibleItems_.clear();
  dataRangeItem_.reset();
  // No chart data also counts as version -1, so the number alone would not force a reload; the
  // emptied item list does. The range items cached per stock are untouched here and are dropped by
  // clearCachedData.
  cachedChartDataVersion_ = -1;
}

void JWQChartContentView::setShowCrossInfoWindow(bool show) {
  showCrossInfoWindow_ = show;
  if (!crossInfoView_) return;
  // The line is hidden whatever the argument is; only the dots follow it.
  // setShowCrossInfoDetailWindow or a parameter reset brings the line back.
  crossInfoView_->setShowCrossLine(false);
  crossInfoView_->setShowDots(show);
  crossInfoView_->setNeedsDisplay(true);
}

void JWQChartContentView::setShowCrossInfoDetailWindow(bool show) {
  showCrossInfoDetailWindow_ = show;
  if (crossInfoView_) crossInfoView_->setShowCrossLine(show);
  if (crossInfoDetailView_) crossInfoDetailView_->setShowDetailInfo(show);
  if (crossInfoView_) crossInfoView_->setNeedsDisplay(true);
  if (crossInfoDetailView_) crossInfoDetailView_->setNeedsDisplay(true);
}

void JWQChartContentView::setDrawGridLine(bool draw) {
  if (draw == drawGridLine_) return;
  drawGridLine_ = draw;
  setNeedsDisplay(true);
}

void JWQChartContentView::setDisableCrossInfo(bool disable) {
  disableCrossInfo_ = disable;
  if (disable && crossInfoView_) endChartCrossInfoSession();
}

void JWQChartContentView::setShowPriceLine(bool show) {
  const bool changed = show != showPriceLine_;
  showPriceLine_ = show;
  // Runs for switching off as well as on, after the flag is stored, so that the update sees the
  // new value.
  if (changed) updateCurrentPriceLine();
}

void JWQChartContentView::setCrossLineInfoType(int kind) {
  crossLineInfoType_ = kind;
  // Choosing a kind also switches the info window on, even if it had been switched off before.
  setShowCrossInfoWindow(true);
}

void JWQChartContentView::endChartCrossInfoSession() { endChartCrossInfoSessionWithType(crossLineInfoType_); }

void JWQChartContentView::windowDidResignKey(const uikit::Window* window) {
  // A null window is ruled out first, as a view that is in no window would otherwise match it.
  if (window && window == this->window()) endChartCrossInfoSession();
}

void JWQChartContentView::willBeRemoveFromSuperView() { setStock(nullptr); }

void JWQChartContentView::setFrame(const Rect& frame) {
  setFrameOnly(frame);
  // The overlay got its frame from the chart's geometry when the session began, so for kind 1 a
  // new frame ends the session. setFrameOnly changes the frame and leaves the session open.
  if (crossLineInfoType_ == 1 && crossInfoView_) endChartCrossInfoSession();
}

void JWQChartContentView::setFrameOnly(const Rect& frame) { uikit::View::setFrame(frame); }

Rect JWQChartContentView::crossInfoTrackRect() const {
  Rect r = graphRect();
  // In the flipped space the origin is at the bottom, so a smaller height takes the 12 points off
  // the top: a graph from 20 to 120 is tracked from 20 to 108.
  if (showInfoMine_) r.size.height -= 12;
  return r;
}

const JQCalendar& JWQChartContentView::calendar() const {
  const auto s = stock();
  return JQCalendar::calendarWithMarketID(s ? s->marketID() : 0);
}

// ---- visible items ----

void JWQChartContentView::updateCachedVisibleItemsIfNeeded() {
  const int version = chartData_ ? chartData_->dataVersion() : -1;
  // The cached items are kept only if the data version, the count and the first item all agree. An
  // empty cache is always read again, and max keeps a negative count from turning into a huge
  // size_t.
  if (chartData_ && dataRangeItem_ && version == cachedChartDataVersion_ && !aryCachedVisibleItems_.empty() &&
      aryCachedVisibleItems_.size() == static_cast<size_t>(std::max(0, dataRangeItem_->sectionRangeItemCount())) &&
      dataRangeItem_->firstItem() == cachedFirstVisibleItem_)
    return;
  std::optional<JQChartItems> items;
  if (chartData_ && dataRangeItem_) items = dataRangeItem_->rangeItems();
  // Without data or a range the list becomes empty, so items of an earlier stock are not left on
  // show.
  aryCachedVisibleItems_ = items ? std::move(*items) : JQChartItems{};
  cachedChartDataVersion_ = version;
  cachedFirstVisibleItem_ = dataRangeItem_ ? dataRangeItem_->firstItem() : nullptr;
  // The highest and lowest values belong to the cached items, so they are found again only when
  // those were replaced.
  updateHighestLowestValue();
}

void JWQChartContentView::updateDisplayXPosition() {
  aryItemCenterX_.clear();
  const double w = itemWidth_;
  // Written as a negated test so that NaN is refused too. The positions then stay empty, which
  // makes the hit test answer kNoItem.
  if (!(w > 0) || !std::isfinite(w)) return;
  const double graphWidth = graphRect().width();
  // There are as many slots as whole items fit the graph, even with fewer items loaded: 300 points
  // at a width of 7 give 42, with centres at 3.5, 10.5 and so on. After the cap the number is
  // raised to the item count, so each visible item has a position.
  int64_t n = chartnum::saturate<int64_t>(chartnum::divideOr(graphWidth, w, 0));
  n = std::clamp<int64_t>(n, 0, kMaxItemPositions);
  n = std::max<int64_t>(n, static_cast<int64_t>(aryCachedVisibleItems_.size()));
  aryItemCenterX_.reserve(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) aryItemCenterX_.push_back(w * (static_cast<double>(i) + 0.5));
}

int32_t JWQChartContentView::getMatchedItemIndexWithMouseMovePoint(Point point) const {
  if (aryItemCenterX_.empty() || aryCachedVisibleItems_.empty()) return kNoItem;
  if (!(itemWidth_ > 0) || !std::isfinite(itemWidth_)) return kNoItem;
  const Rect graph = graphRect();
  const double dx = point.x - graph.minX();
  // The negated comparison also turns away a NaN coordinate; points left or right of the graph
  // match no item.
  if (!(dx >= 0) || dx > graph.width()) return kNoItem;
  // Beyond the last item is the last item.
  const int64_t slot = chartnum::saturate<int64_t>(dx / itemWidth_);
  const int64_t last = static_cast<int64_t>(std::min(aryItemCenterX_.size(), aryCachedVisibleItems_.size())) - 1;
  // Walks left from the slot to the nearest item with a valid price. At a width of 7, an offset of
  // 25 is slot 3; if items 3 and 2 have no valid price, the answer is 1. It never looks to the
  // right of the slot.
  for (int64_t i = std::min(std::max<int64_t>(0, slot), last); i >= 0; --i) {
    const auto& item = aryCachedVisibleItems_[static_cast<size_t>(i)];
    if (item && item->priceValid()) return static_cast<int32_t>(i);
  }
  return kNoItem;
}

// ---- data arrival ----

void JWQChartContentView::didFetchChartData() {
  updateStatusWithChartDataDidFetched();
  // The items come first because the positions need their count, and the drawing parameters follow
  // once both are settled.
  updateCachedVisibleItemsIfNeeded();
  updateDisplayXPosition();
  updateDrawingParameters();
  setNeedsDisplay(true);
}

// When the delegate reports a fetch, only the indicator is shown, and didFetchChartData has to be
// called once the data is there. With no delegate, what is already held is displayed at once.
void JWQChartContentView::fetchChartDataOrDisplay() {
  if (chartDelegate_ && chartDelegate_->fetchChartDataIfNeeded()) {
    updateStatusWhileFetchingChartData();
  } else {
    didFetchChartData();
  }
}

void JWQChartContentView::updateStatusWhileFetchingChartData() {
  isFetchingChartData_ = true;
  // The graph rectangle is flipped while a subview is placed from the top left, so it is converted
  // before its centre is taken.
  const Rect graph = viewRectFromFlipped(graphRect());
  const Point centre{graph.midX(), graph.midY()};
  if (!fetchingProgressView_) fetchingProgressView_ = std::make_shared<JWActivityIndicatorView>(centre);
  fetchingProgressView_->setCenter(centre);
  if (fetchingProgressView_->superview() != this) addSubview(fetchingProgressView_);
  fetchingProgressView_->startAnimating();
}

void JWQChartContentView::updateStatusWithChartDataDidFetched() {
  isFetchingChartData_ = false;
  if (!fetchingProgressView_) return;
  fetchingProgressView_->stopAnimating();
  // The indicator leaves the view but stays in its member, ready for the next fetch.
  fetchingProgressView_->removeFromSuperview();
}

// ---- range-item cache ----

JWQChartContentView::RangeItemsByType& JWQChartContentView::dicCachedChartDataRangeItemForViewType(int kind,
                                                                                                  uint64_t stockID) {
  // The cache is made on first use, and looking up a kind or stock creates an empty entry. The
  // reference returned is good only until that entry is erased or its kind is cleared, which a
  // later call here may do.
  if (!mtDicAllCachedRangeItem_) mtDicAllCachedRangeItem_.emplace();
  auto& stocks = (*mtDicAllCachedRangeItem_)[kind];
  // A full kind starts again, even for a stock it holds.
  if (stocks.size() >= kCachedStocksPerKind) stocks.clear();
  return stocks[stockID];
}

JWQChartContentView::RangeItemsByType& JWQChartContentView::dicCachedChartDataRangeItem() {
  const auto s = stock();
  // A chart without a stock uses the entry of ID 0, as clearCachedDataRangeItem does.
  return dicCachedChartDataRangeItemForViewType(crossLineInfoType_, s ? s->ID() : 0);
}

size_t JWQChartContentView::cachedRangeStockCount(int kind) const {
  if (!mtDicAllCachedRangeItem_) return 0;
  const auto it = mtDicAllCachedRangeItem_->find(kind);
  return it == mtDicAllCachedRangeItem_->end() ? 0 : it->second.size();
}

void JWQChartContentView::clearCachedDataRangeItem() {
  if (!mtDicAllCachedRangeItem_) return;
  const auto s = stock();
  const auto it = mtDicAllCachedRangeItem_->find(crossLineInfoType_);
  // Forgets only the current stock under the current kind; other stocks and kinds keep their
  // ranges.
  if (it != mtDicAllCachedRangeItem_->end()) it->second.erase(s ? s->ID() : 0);
}

void JWQChartContentView::clearCachedData() { mtDicAllCachedRangeItem_.reset(); }

// ---- cross-hair session ----

void JWQChartContentView::beginChartCrossInfoSessionWithType(int) {
  // When disabled, no overlay is taken and crossInfoView_ stays null, which later calls have to
  // allow for.
  if (disableCrossInfo_) return;
  crossInfoView_ = JWQCrossInfoView::iOSCrossInfoView();
  crossInfoView_->setFrame(viewRectFromFlipped(crossInfoDrawRect()));
  crossInfoDetailView_ = crossInfoView_;
  addSubview(crossInfoView_);
  // The overlay may still carry settings from another chart, so each of its display values is set
  // afresh for this one.
  resetCrossInfoParameters();
}

void JWQChartContentView::resetCrossInfoParameters() {
  if (!crossInfoView_) return;
  auto& v = *crossInfoView_;
  v.setShowCrossLine(showCrossInfoDetailWindow_);
  v.setShowDots(showCrossInfoWindow_);
  // A point of (-1, -1) lies outside the overlay, and the emptied value sizes go with it: no
  // position has been picked yet.
  v.setCrossPoint({-1, -1});
  v.setLeftValueSize({});
  v.setRightValueSize({});
  v.setBottomValueSize({});
  v.setCalendar(&calendar());
  const auto s = stock();
  v.setShouldReplaceVolumeWithTurnover(s && (s->code() == "800000" || s->code() == "800100"));
  v.infoItem().infoType = isMinuteChartType(type_) ? 1 : 0;
  v.setShowDetailInfo(true);
  v.setNeedsDisplay(true);
}

void JWQChartContentView::endChartCrossInfoSessionWithType(int) {
  if (!crossInfoView_) return;
  // The reset must come before the pointer is dropped, since it does nothing without an overlay.
  resetCrossInfoParameters();
  // The overlay is shared: another chart may have taken it since.
  if (crossInfoView_->superview() == this) crossInfoView_->removeFromSuperview();
  crossInfoView_.reset();
}

// ---- gestures ----

bool JWQChartContentView::gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const uikit::Touch& touch) {
  // Climbs from the touched view to the root, so a touch on a label inside a button is also left
  // to that button.
  for (const uikit::View* v = touch.view(); v; v = v->superview())
    if (dynamic_cast<const uikit::Button*>(v)) return false;
  return true;
}

bool JWQChartContentView::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& a, GestureRecognizer& b) {
  // The pair can arrive in either order, so both sides are checked here and below.
  if (&a == longPressRecognizer_.get() || &b == longPressRecognizer_.get()) return false;
  const bool panAndTap = (&a == panRecognizer_.get() && &b == tapRecognizer_.get()) ||
                         (&a == tapRecognizer_.get() && &b == panRecognizer_.get());
  if (panAndTap) return false;
  // A drag or a pinch on the chart moves the chart. A page that scrolls may
  // follow the same finger, but no drag of the screen around it may (the way
  // back, the switch to the next stock): the chart's own would be lost.
  const auto movesChart = [this](const GestureRecognizer& r) {
    return &r == panRecognizer_.get() || &r == pinchRecognizer_.get();
  };
  // Stays null when both recognisers sit on this view, so the chart's own pan and pinch may run
  // together.
  const GestureRecognizer* foreign = a.view() != this ? &a : b.view() != this ? &b : nullptr;
  if (foreign && (movesChart(a) || movesChart(b)) && !dynamic_cast<const uikit::ScrollView*>(foreign->view()))
    return false;
  return true;
}

bool JWQChartContentView::zoomOneNotch(Point at, bool in) {
  const auto signature = [this] {
    const auto& range = dataRangeItem_;
    // A zoom may swap the range item, change its count or start, or only change the item width; a
    // difference in any of the four counts as an effect.
    return std::make_tuple(range.get(), range ? range->sectionRangeItemCount() : 0,
                           range ? range->startSectionIndexItemIndex() : 0, itemWidth_);
  };
  const auto before = signature();
  // A pinch that spreads (or closes) until the chart shows another count.
  zoomSessionStartAtCenterPoint(at);
  // Each scale is measured from the start of the session, not from the previous step: 1.1, 1.21,
  // 1.331, and their reciprocals when zooming out. The loop stops at the first visible change, so
  // one notch makes one step.
  for (double scale = kWheelPinchStep; scale < kWheelPinchLimit && signature() == before; scale *= kWheelPinchStep)
    zoomSessionChangedWithScale(in ? scale : 1 / scale);
  zoomSessionEnd();
  // False means that even the widest scale changed nothing, which wheelTurned takes as the end of
  // the zoom.
  return signature() != before;
}

bool JWQChartContentView::wheelTurned(const uikit::WheelTurn& turn) {
  if (!dataRangeItem_ || aryCachedVisibleItems_.empty() || !(itemWidth_ > 0) || !std::isfinite(itemWidth_))
    return false;
  if (turn.sideways) {
    // A view whose first type was 1 has no pan, so it declines sideways turns as it does drags.
    if (!panRecognizer_) return false;
    // As a drag: the picture follows, whole items at a time, the rest kept.
    if (wheelDrag_ != 0 && (wheelDrag_ > 0) != (turn.drag.x > 0)) wheelDrag_ = 0;
    // Turns shorter than an item add up. At a width of 8, two turns of 5 make 10: one item is
    // shifted and 2 points are kept for the next turn.
    wheelDrag_ += turn.drag.x;
    const auto count = chartnum::truncateTo<int32_t>(std::fabs(wheelDrag_ / itemWidth_));
    if (count && *count > 0) {
      const int direction = wheelDrag_ > 0 ? -1 : 1;
      if (shiftDataRangeWithDirection(direction, *count)) {
        wheelDrag_ -= (wheelDrag_ > 0 ? 1 : -1) * *count * itemWidth_;
      } else {
        wheelDrag_ = 0;  // at the end of the history: nothing to keep
      }
    }
    return true;
  }
  // A change of direction drops the saved fraction, so the first turn back does not have to work
  // it off.
  if (wheelNotches_ != 0 && (wheelNotches_ > 0) != (turn.notches > 0)) wheelNotches_ = 0;
  wheelNotches_ += turn.notches;
  // The pinch finds its item under the pointer: kept over the graph.
  const Rect graph = viewRectFromFlipped(graphRect());
  // In a very narrow graph the right edge less half a point falls left of the left edge, and
  // std::clamp is undefined for crossed bounds; the inner max prevents that.
  const Point at{std::clamp(turn.location.x, graph.minX(), std::max(graph.minX(), graph.maxX() - 0.5)),
                 std::clamp(turn.location.y, graph.minY(), std::max(graph.minY(), graph.maxY()))};
  // One zoom per whole notch: 2.5 notches zoom twice and leave 0.5 for the next turn.
  while (std::fabs(wheelNotches_) >= 1) {
    const bool in = wheelNotches_ > 0;
    wheelNotches_ -= in ? 1 : -1;
    if (!zoomOneNotch(at, in)) wheelNotches_ = 0;  // as far as it goes
  }
  return true;
}

void JWQChartContentView::handleTapGesture(GestureRecognizer& recognizer) {
  // The tap is announced only once it has ended, and the chart itself does nothing more with it:
  // observers get the type and, if there is one, the stock.
  if (!isExactly<uikit::TapGestureRecognizer>(recognizer) || recognizer.state() != GestureRecognizer::State::Ended)
    return;
  platform::Dictionary info;
  info.set(kChartViewType, static_cast<unsigned>(type_));
  if (auto s = stock()) info.set(kChartViewStockKey, s);
  platform::NotificationCenter::defaultCenter().post(kNotifyChartViewTapped, nullptr, std::move(info));
}

void JWQChartContentView::handleLongPressGesture(GestureRecognizer& recognizer) {
  if (disableCrossInfo_ || !dataRangeItem_ || !dataRangeItem_->isLoadedChartData()) return;
  const Point p = recognizer.locationInView(this);
  const auto state = recognizer.state();
  // Any state other than began or changed, a cancelled press included, clears the matched item and
  // closes the session.
  if (state != GestureRecognizer::State::Began && state != GestureRecognizer::State::Changed) {
    crossInfoMatchedItemIndex_ = kNoItem;
    updateCrossInfoOfItemAtIndex(kNoItem, -1);
    endChartCrossInfoSessionWithType(crossLineInfoType_);
    return;
  }
  if (!crossInfoView_ || !crossInfoDetailView_) beginChartCrossInfoSessionWithType(crossLineInfoType_);
  const Rect track = viewRectFromFlipped(crossInfoTrackRect());
  int32_t index = getMatchedItemIndexWithMouseMovePoint(p);
  // A finger that slides off the graph keeps the item matched last, so the cross-hair does not
  // vanish at the edges. It is still kNoItem if nothing has matched during this press.
  if (index == kNoItem) index = crossInfoMatchedItemIndex_;
  crossInfoMatchedItemIndex_ = index;
  // Clamped by hand: a track shorter than half a point has its bounds crossed.
  const double y = std::min(std::max(p.y, track.minY() + 0.5), track.maxY());
  updateCrossInfoOfItemAtIndex(index, y);
}

void JWQChartContentView::handlePanGesture(GestureRecognizer& recognizer) {
  if (itemWidth_ == 0 || !std::isfinite(itemWidth_)) return;
  const Point p = recognizer.locationInView(this);
  switch (recognizer.state()) {
    case GestureRecognizer::State::Began:
      panGestureLastAppliedPoint_ = p;
      break;
    case GestureRecognizer::State::Changed: {
      const Point q = panGestureLastAppliedPoint_;
      if (p.x == q.x) return;
      // Dragging right moves the range towards earlier sections, hence -1.
      const int direction = p.x > q.x ? -1 : 1;
      // Whole items only: at a width of 8, a move of 20 points is 2 items and a move of 5 is 0. A
      // quotient too large for int32_t gives no count, and nothing is shifted.
      const auto count = chartnum::truncateTo<int32_t>(std::fabs(chartnum::divideOr(p.x - q.x, itemWidth_, 0)));
      // Steps shorter than one item add up: the point moves only when applied.
      if (count && shiftDataRangeWithDirection(direction, *count)) panGestureLastAppliedPoint_ = p;
      break;
    }
    default:
      break;
  }
}

void JWQChartContentView::handlePinchGesture(GestureRecognizer& recognizer) {
  // The exact class check is also what makes the static_cast to the pinch recogniser below valid.
  if (!isExactly<uikit::PinchGestureRecognizer>(recognizer)) return;
  switch (recognizer.state()) {
    case GestureRecognizer::State::Began:
      zoomSessionStartAtCenterPoint(recognizer.locationInView(this));
      break;
    case GestureRecognizer::State::Changed:
      zoomSessionChangedWithScale(static_cast<uikit::PinchGestureRecognizer&>(recognizer).scale());
      break;
    // Cancelled and failed pinches end here too, so a started zoom session is not left open.
    default:
      zoomSessionEnd();
      break;
  }
}

void JWQChartContentView::handleSwipeGesture(unsigned direction, GestureRecognizer::State state) {
  if (itemWidth_ == 0 || !std::isfinite(itemWidth_)) return;
  if (direction != 1 && direction != 2) return;
  // While data is being fetched, another swipe the same way is ignored; a swipe the other way
  // still goes through.
  if (isFetchingChartData_ && direction == oldSwipeDirection_) return;
  if (state != GestureRecognizer::State::Ended) return;
  oldSwipeDirection_ = direction;
  // A swipe moves by half of what is shown, 30 items out of 61. The cap keeps the later cast
  // within int32_t.
  const size_t half = std::min<size_t>(aryCachedVisibleItems_.size() / 2, INT32_MAX);
  shiftDataRangeWithDirection(direction == 1 ? -1 : 1, static_cast<int32_t>(half));
}

// ---- background and time axis ----

bool JWQChartContentView::timeAxisLayoutIsCurrent() const {
  if (aryCachedVisibleItems_.empty()) return false;
  const auto& first = aryCachedVisibleItems_.front();
  const auto& last = aryCachedVisibleItems_.back();
  // Compares with the values updateVerticalLineDrawingParameters recorded at its last layout. A
  // null item counts as time 0 in both places, so it does not by itself force a new layout.
  return graphRect() == drawedGraphRect_ && aryCachedVisibleItems_.size() == drawedCachedItemCount_ &&
         (first ? first->time() : 0) == drawedCachedFirstVisibleItemTime_ &&
         (last ? last->time() : 0) == drawedCachedLastVisibleItemTime_;
}

void JWQChartContentView::drawInContext(uikit::GraphicsContext& context) {
  if (aryCachedVisibleItems_.empty()) return;
  const auto& theme = JWTheme::currentTheme();
  context.setFillColor(theme.chartViewDefaultBGColor());
  // The axis is laid out again only when what it is laid out from changed:
  // the same lines and labels come out of the same inputs.
  const bool current = timeAxisLayoutIsCurrent();
  const bool timeline = needsToDrawFlippedRect(timelineRect());
  if (isOpaque()) {
    context.fillRect(graphRect());
    context.setFillColor(theme.chartTimelineBarColor());
    for (int i = blankRectCount() - 1; i >= 0; --i) {
      const Rect blank = blankRectAtIndex(i);
      // Blank areas outside the part being repainted are skipped; their picture is kept.
      if (needsToDrawFlippedRect(blank)) context.fillRect(blank);
    }
    if (timeline || !current) context.fillRect(timelineRect());
  } else {
    context.fillRect(bounds());
  }
  // This makes the layout current, so the answer was taken beforehand: the label test below must
  // still know that the axis has just changed.
  if (!current) updateVerticalLineDrawingParameters();
  // The lines are upright and on whole points: nothing to smooth.
  context.setShouldAntialias(false);
  context.setStrokeColor(theme.chartGridColor());
  context.setLineWidth(1);
  context.setLineDash(0, {});
  context.strokePath(verticalPath_);
  context.setShouldAntialias(true);
  if (timeline || !current) drawTimeLabelInContext(context);
  if (drawGridLine_) {
    // The labels leave the context with a fresh state, without the colour and width set earlier,
    // so the border sets its own.
    context.setStrokeColor(theme.chartRectStrokeColor());
    context.setLineWidth(1);
    context.strokeRect(bounds());
  }
}

void JWQChartContentView::updateVerticalLineDrawingParameters() {
  // Leaving early keeps the old path and the old recorded inputs, so the next draw tries the
  // layout again. Past this line the time list is not empty, and front and back below are valid.
  if (aryCachedVisibleItems_.empty() || aryItemCenterX_.size() < aryCachedVisibleItems_.size()) return;
  const Rect graph = graphRect();
  std::vector<uint32_t> times;
  times.reserve(aryCachedVisibleItems_.size());
  // A null item still adds a time, 0, so that index i means the same item here and in the centre
  // positions.
  for (const auto& item : aryCachedVisibleItems_) times.push_back(item ? item->time() : 0);
  std::optional<uint32_t> leftTime;
  if (dataRangeItem_)
    if (auto left = dataRangeItem_->theLeftItemOfFirstItem()) leftTime = left->time();
  const auto lines =
      JWQChartTimeAxis::layout(type_, times, aryItemCenterX_, graph, bounds().maxX(), leftTime, calendar());
  uikit::Path path;
  timeLabel_.clear();
  timeXPosition_.clear();
  for (const auto& line : lines) {
    path.moveTo({line.x, graph.minY()});
    path.lineTo({line.x, graph.maxY()});
    // Position and label are added in pairs, even for an empty label, because the drawing code
    // matches them by index.
    timeXPosition_.push_back(line.x);
    timeLabel_.push_back(line.label);
  }
  verticalPath_ = std::move(path);
  // Recorded only after the path is replaced, so that timeAxisLayoutIsCurrent describes the lines
  // actually held.
  drawedGraphRect_ = graph;
  drawedCachedItemCount_ = aryCachedVisibleItems_.size();
  drawedCachedFirstVisibleItemTime_ = times.front();
  drawedCachedLastVisibleItemTime_ = times.back();
}

void JWQChartContentView::drawTimeLabelInContext(uikit::GraphicsContext& context) {
  const auto& theme = JWTheme::currentTheme();
  const Rect timeline = timelineRect();
  context.setStrokeColor(theme.chartSplitLineColor());
  context.setLineWidth(1);
  // In the flipped space maxY is the upper edge of the strip, so the line runs along its top.
  context.strokeLine({timeline.minX(), timeline.maxY()}, {timeline.maxX(), timeline.maxY()});
  // Centres a text box 10 points high in a strip lying at the bottom edge, counted from the top:
  // for a view of 200 and a strip of 20 it is 200 - 10 - 5 = 185, so the text fills 185 to 195.
  const double y = bounds().height() - 10 - (timeline.height() - 10) / 2;
  drawTextUnflipped(context, [&] {
    uikit::TextStyle style;
    style.font = theme.chartFont();
    style.color = theme.chartValueNormalColor0();
    style.lineBreak = uikit::LineBreakMode::Clip;
    for (size_t i = 0; i < timeLabel_.size() && i < timeXPosition_.size(); ++i) {
      // A line without a label is still drawn as part of the path; only its text is left out.
      if (timeLabel_[i].empty()) continue;
      const double w = style.font.sizeOfText(timeLabel_[i]).width;
      context.drawText(timeLabel_[i], {timeXPosition_[i], y, w, 10}, style);
    }
  });
}
