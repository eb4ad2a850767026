/*
 * Hosts one of two chart views, minute or K-line, and connects it to the chart-data controller.
 * updateViewWithStock is where stock and type change: it unregisters the old pair, picks or makes
 * the cached content view, hands it the stored settings and registers again. The controller knows
 * the widget through a proxy, and its callbacks end up at whichever content view is shown. The
 * content view in turn asks for data through the fetch methods at the end. Most setters store a
 * value and pass it to the shown view.
 */
#include "ui/chart/JWQChartView.h"

#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSectionIndex.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQChartDataType.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQStock.h"
#include "platform/Log.h"
#include "ui/chart/JWQChartDataControlling.h"
#include "ui/chart/JWQChartViewProtocolItem.h"
#include "ui/chart/JWQKlineRootView.h"
#include "ui/chart/JWQMinuteView.h"

using uikit::Rect;

namespace {
// Types 1 and 11 share the minute view; every other type goes to the K-line view.
bool isMinuteFamily(int type) { return type == 1 || type == 11; }
}  // namespace

JWQChartView::ContentViewFactory JWQChartView::defaultContentViewFactory() {
  // updateViewWithStock calls these once each, when a family is first shown; kind receives the
  // cross-line info type.
  ContentViewFactory factory;
  factory.makeMinuteView = [](const Rect& frame, bool hasHeader, int kind) {
    return std::make_shared<JWQMinuteView>(frame, hasHeader, kind);
  };
  factory.makeKlineRootView = [](const Rect& frame, bool hasSnapshot, bool hasIndicatorBar, int kind) {
    return std::make_shared<JWQKlineRootView>(frame, hasSnapshot, hasIndicatorBar, kind);
  };
  return factory;
}

JWQChartView::JWQChartView(const Rect& frame)
    : JWQChartAbstractView(frame),
      chartDataProtocolItem_(std::make_shared<JWQChartViewProtocolItem>(this)),
      chartDataController_(JWQChartDataControlling::shared()),
      contentViewFactory_(defaultContentViewFactory()) {}

JWQChartView::~JWQChartView() {
  // Unregistering reads the stock and type through the proxy, so the proxy
  // lets go of the widget only afterwards.
  if (stock_ && chartDataController_) chartDataController_->unRegisterView(chartDataProtocolItem_);
  chartDataProtocolItem_->setActualProtocolImplementer(nullptr);
  // Both cached views may have been given this widget as delegate, including the one not on
  // screen, so both have to let go of it.
  for (JWQChartContentView* view : {static_cast<JWQChartContentView*>(cachedMinuteView_.get()),
                                    static_cast<JWQChartContentView*>(cachedKlineRootView_.get())})
    if (view) view->setChartDelegate(nullptr);
}

void JWQChartView::setChartDataController(std::shared_ptr<JWQChartDataControlling> controller) {
  // An existing registration is not moved over, as registering happens in updateViewWithStock. The
  // controller is therefore set before the first stock is shown.
  chartDataController_ = std::move(controller);
}

const JQCalendar& JWQChartView::calendar() const {
  return JQCalendar::calendarWithMarketID(stock_ ? stock_->marketID() : 0);
}

// ---- presets ----

void JWQChartView::setDefaultViewParametersForiOSVertical() {
  // The indicator-bar and snapshot settings are read when a content view is made, and each view is
  // made once, so a preset belongs before the first updateViewWithStock.
  setCrossLineInfoType(4);
  setHasIndicatorBar(false);
  setHasSnapshotLayer(false);
  setHasToolBarView(false);
  setDrawGridLine(true);
  setDisableCrossInfo(false);
  setShowCrossInfo(true);
  setShowCrossDetailInfo(true);
}

void JWQChartView::setDefaultViewParametersForiOSHorizontal() {
  // A preset changes just the settings it names. This one, for example, leaves disableCrossInfo as
  // it was, so switching presets does not reset everything.
  setCrossLineInfoType(4);
  setHasIndicatorBar(true);
  setHasSnapshotLayer(false);
  setHasToolBarView(false);
  setDrawGridLine(true);
  setShowCrossInfo(true);
  setShowCrossDetailInfo(true);
}

void JWQChartView::setDefaultViewParametersForMiniQuoteView() {
  setCrossLineInfoType(0);
  setHasIndicatorBar(true);
  setHasSnapshotLayer(true);
  setHasToolBarView(true);
  setShowInfoMine(true);
}

void JWQChartView::setDefaultViewParametersForMultipleView() {
  setCrossLineInfoType(1);
  setHasIndicatorBar(false);
  setHasSnapshotLayer(false);
  setHasToolBarView(false);
  setShowInfoMine(false);
}

void JWQChartView::setDefaultViewParametersForStockInfoView() {
  setCrossLineInfoType(2);
  setHasIndicatorBar(false);
  setHasSnapshotLayer(false);
  setHasToolBarView(true);
  setShowCrossDetailInfo(false);
  setShowInfoMine(false);
}

void JWQChartView::setDefaultViewParametersForStockDetailView() {
  setCrossLineInfoType(3);
  setHasIndicatorBar(true);
  setHasSnapshotLayer(true);
  setHasToolBarView(true);
  setShowInfoMine(true);
}

// ---- the entry point ----

void JWQChartView::updateViewWithStock(const std::shared_ptr<JQStock>& stock, int chartType, const void*) {
  int t = chartType;
  // Type 0 means keep the current type, or 1 when none has been set. With type 2 on show, the same
  // stock and type 0 give t = 2 and end at the equality test below.
  if (t == 0) t = type_ != 0 ? type_ : 1;
  // Remembers the last type of each family for switchBetweenMinuteAndKline; going without a stock
  // forgets both.
  if (stock) {
    (isMinuteFamily(t) ? oldMinuteTypeOfSwitching_ : oldKlineTypeOfSwitching_) = t;
  } else {
    oldMinuteTypeOfSwitching_ = oldKlineTypeOfSwitching_ = 0;
  }

  if (stock == stock_ && t == type_) {
    if (!stock) endChartCrossInfoSession();
    return;
  }
  if (stock == stock_ && isMinuteFamily(t) && isMinuteFamily(type_)) {
    // One day and several days share the minute chart and its registration.
    type_ = t;
    if (chartContentView_) chartContentView_->setType(t);
    if (cachedMinuteView_ && chartContentView_ == cachedMinuteView_) cachedMinuteView_->updateWithTypeChanged();
    if (!stock) endChartCrossInfoSession();
    return;
  }

  // Must come before stock_ and type_ change, because the controller reads them through the proxy
  // to find the registration to remove.
  if (chartDataController_) chartDataController_->unRegisterView(chartDataProtocolItem_);

  std::shared_ptr<JWQChartContentView> next;
  bool madeKline = false;
  if (isMinuteFamily(t)) {
    if (!cachedMinuteView_) cachedMinuteView_ = contentViewFactory_.makeMinuteView(chartContentRect(), hasIndicatorBar_, crossLineInfoType_);
    // Passed on at every switch, since the setters for these values reach the minute view only
    // while it is shown.
    cachedMinuteView_->setIsHistoryMinute(isHistoryMinute_);
    cachedMinuteView_->setDisplayHistoryMinuteTime(displayHistoryMinuteTime_);
    cachedMinuteView_->setMinuteDelegate(delegate_);
    next = cachedMinuteView_;
  } else {
    if (!cachedKlineRootView_) {
      cachedKlineRootView_ = contentViewFactory_.makeKlineRootView(chartContentRect(), hasSnapshotLayer_,
                                                                   hasIndicatorBar_, crossLineInfoType_);
      madeKline = true;
    }
    next = cachedKlineRootView_;
  }

  const auto old = chartContentView_;
  // The old view is closed while stock_ and type_ still describe its chart. It can be the same
  // object as next, for instance when only the stock changes, and then it stays in the view tree.
  if (old) {
    old->endChartCrossInfoSession();
    old->saveChartDataSectionRangeItem();
    old->willBeRemoveFromSuperView();
    if (old != next) old->removeFromSuperview();
  }

  stock_ = stock;
  type_ = t;
  // A reused view still carries the state of its last chart, so that is cleared before the new
  // stock and type arrive.
  next->clearCurrentState();
  if (!next->superview()) addSubview(next);
  // A view that was off screen missed any resizing, as placeContentView handles only the shown
  // one.
  if (next != old) next->setFrame(chartContentRect());

  // Set before registerView, because calls coming through the proxy are answered by
  // chartContentView_.
  chartContentView_ = next;
  next->setChartDelegate(this);
  next->setStock(stock);
  next->setType(t);
  // The setters below forward to the shown view only, so a view coming back on screen gets the
  // stored values again here.
  next->setShowCrossInfoWindow(showCrossInfo_);
  next->setShowCrossInfoDetailWindow(showCrossDetailInfo_);
  next->setDrawGridLine(drawGridLine_);
  next->setDisableCrossInfo(disableCrossInfo_);
  next->setRestrictedCrossInfoRectInScreen(restrictedCrossInfoRectInScreen_);
  next->setShowPriceLine(showPriceLine_);
  next->setShowInfoMine(showInfoMine_);
  next->setShouldTrackMouseAlwaysForCrossLine(shouldTrackMouseAlwaysForCrossLine_);

  std::shared_ptr<JQChartData> data;
  // Registers with the new stock_ and type_ in place. A refused view, or a missing controller,
  // leaves data null, and the content view is given that null in place of its former data.
  if (chartDataController_) data = chartDataController_->registerView(chartDataProtocolItem_);
  next->setChartData(data);

  // Only a newly made K-line view takes the stored indicators and snapshot state; a reused one
  // keeps what it has.
  if (madeKline && chartContentView_ == cachedKlineRootView_) {
    cachedKlineRootView_->setMainViewIndicator(mainViewIndicatorType_);
    cachedKlineRootView_->setAryIndependentIndicator(aryIndependentIndicatorType_);
    if (cachedKlineRootView_->isSnapshotViewOn() != isSnapshotViewOn()) cachedKlineRootView_->toggleSnapshotView();
  }
  if (!stock) endChartCrossInfoSession();
}

// ---- settings forwarded to the content view ----

void JWQChartView::setCrossLineInfoType(int v) {
  crossLineInfoType_ = v;
  if (chartContentView_) chartContentView_->setCrossLineInfoType(v);
}

void JWQChartView::setShowCrossInfo(bool v) {
  // The value is stored even without a content view, and updateViewWithStock hands it over once
  // there is one. The setters that follow work the same way.
  showCrossInfo_ = v;
  if (chartContentView_) chartContentView_->setShowCrossInfoWindow(v);
}

void JWQChartView::setShowCrossDetailInfo(bool v) {
  showCrossDetailInfo_ = v;
  if (chartContentView_) chartContentView_->setShowCrossInfoDetailWindow(v);
}

void JWQChartView::setDisableCrossInfo(bool v) {
  disableCrossInfo_ = v;
  if (chartContentView_) chartContentView_->setDisableCrossInfo(v);
}

void JWQChartView::setRestrictedCrossInfoRectInScreen(const Rect& r) {
  restrictedCrossInfoRectInScreen_ = r;
  if (chartContentView_) chartContentView_->setRestrictedCrossInfoRectInScreen(r);
}

void JWQChartView::setShouldTrackMouseAlwaysForCrossLine(bool v) {
  shouldTrackMouseAlwaysForCrossLine_ = v;
  if (chartContentView_) chartContentView_->setShouldTrackMouseAlwaysForCrossLine(v);
}

void JWQChartView::setShowInfoMine(bool v) {
  showInfoMine_ = v;
  if (chartContentView_) chartContentView_->setShowInfoMine(v);
}

void JWQChartView::setShowPriceLine(bool v) {
  showPriceLine_ = v;
  if (chartContentView_) chartContentView_->setShowPriceLine(v);
}

void JWQChartView::setDrawGridLine(bool v) {
  drawGridLine_ = v;
  if (chartContentView_) chartContentView_->setDrawGridLine(v);
}

void JWQChartView::setIsHistoryMinute(bool v) {
  isHistoryMinute_ = v;
  // When the minute view is hidden the value waits in the member until updateViewWithStock shows
  // that view again.
  if (cachedMinuteView_ && chartContentView_ == cachedMinuteView_) cachedMinuteView_->setIsHistoryMinute(v);
}

void JWQChartView::setDisplayHistoryMinuteTime(uint32_t t) {
  displayHistoryMinuteTime_ = t;
  if (cachedMinuteView_ && chartContentView_ == cachedMinuteView_) {
    cachedMinuteView_->setDisplayHistoryMinuteTime(t);
    // Setting the time is not enough for a chart already on show, so the view is also told to
    // update itself.
    cachedMinuteView_->updateWithDisplayHistoryMinuteTimeChanged();
  }
}

int JWQChartView::mainViewIndicatorType() const {
  // Once the K-line view exists its own indicator is the answer, even while the minute chart is
  // shown; the stored type counts only before that.
  return cachedKlineRootView_ ? cachedKlineRootView_->mainViewIndicator() : mainViewIndicatorType_;
}

void JWQChartView::setMainViewIndicatorType(int type) {
  mainViewIndicatorType_ = type;
  if (cachedKlineRootView_ && chartContentView_ == cachedKlineRootView_) cachedKlineRootView_->setMainViewIndicator(type);
}

std::vector<int> JWQChartView::aryIndependentIndicatorType() const {
  if (cachedKlineRootView_ && chartContentView_ == cachedKlineRootView_)
    return cachedKlineRootView_->aryIndependentIndicator();
  return aryIndependentIndicatorType_;
}

void JWQChartView::setAryIndependentIndicatorType(const std::vector<int>& types) {
  aryIndependentIndicatorType_ = types;
  if (cachedKlineRootView_ && chartContentView_ == cachedKlineRootView_)
    cachedKlineRootView_->setAryIndependentIndicator(types);
}

// ---- geometry ----

Rect JWQChartView::chartContentRect() const {
  const Rect b = bounds();
  // The tool bar takes its actual height off the bottom: a view 300 high with a bar of 30 leaves
  // 270 for the chart. Without a bar the chart fills the view.
  const double toolBar = toolBarView_ ? toolBarView_->frame().height() : 0;
  return {0, 0, b.width(), b.height() - toolBar};
}

Rect JWQChartView::defaultToolBarRect() const {
  const Rect b = bounds();
  return {0, b.height() - kToolBarHeight, b.width(), kToolBarHeight};
}

void JWQChartView::setFrame(const Rect& frame) {
  uikit::View::setFrame(frame);
  // Places the chart at once, so it has its new size when setFrame returns and need not wait for a
  // layout pass.
  placeContentView();
}

void JWQChartView::layoutSubviews() { placeContentView(); }

void JWQChartView::placeContentView() {
  // The comparison keeps repeated layout passes from setting an unchanged frame again.
  if (chartContentView_ && chartContentView_->frame() != chartContentRect()) chartContentView_->setFrame(chartContentRect());
}

// ---- plain forwards ----

void JWQChartView::endChartCrossInfoSession() {
  if (chartContentView_) chartContentView_->endChartCrossInfoSession();
}

void JWQChartView::zoomIn() {
  if (chartContentView_) chartContentView_->zoomIn();
}

void JWQChartView::zoomOut() {
  if (chartContentView_) chartContentView_->zoomOut();
}

void JWQChartView::clearCachedData() {
  // Reaches the K-line view even while it is hidden; the minute view is not involved.
  if (cachedKlineRootView_) cachedKlineRootView_->clearCachedData();
}

// ---- tool bar ----

void JWQChartView::didClickedBtnOfChartType(int type) { updateViewWithStock(stock_, type, toolBarView_.get()); }

void JWQChartView::didClickedBtnCrossLineWithState(int state) {
  showCrossDetailInfo_ = state == 1;
  // With info type 1 the choice is only stored here and reaches the content view at the next
  // change of stock or type.
  if (crossLineInfoType_ != 1 && chartContentView_) chartContentView_->setShowCrossInfoDetailWindow(showCrossDetailInfo_);
}

void JWQChartView::didClickedBtnInfoMineWithState(int state) { setShowInfoMine(state == 1); }

void JWQChartView::didClickedBtnPriceLineWithState(int state) {
  // Compared before setShowPriceLine overwrites the old value; afterwards the two would always
  // agree. It also implies a content view, so the call below needs no null check.
  const bool differed = chartContentView_ && (state == 1) != showPriceLine_;
  setShowPriceLine(state == 1);
  if (differed) chartContentView_->setNeedsDisplay(true);
}

void JWQChartView::switchBetweenMinuteAndKline() {
  if (isMinuteFamily(type_)) {
    // Returns to the last type used in the other family. Starting from type 6, one switch gives 1
    // and the next gives 6 again; with nothing remembered the defaults are 2 and 1.
    updateViewWithStock(stock_, oldKlineTypeOfSwitching_ != 0 ? oldKlineTypeOfSwitching_ : 2);
  } else {
    updateViewWithStock(stock_, oldMinuteTypeOfSwitching_ != 0 ? oldMinuteTypeOfSwitching_ : 1);
  }
}

void JWQChartView::switchBetweenKlineTimePeriod() {
  // From a minute chart the first step leads back to the K-lines, and later steps move along the
  // cycle in nextKlineTypeOfType.
  if (isMinuteFamily(type_)) {
    switchBetweenMinuteAndKline();
  } else {
    updateViewWithStock(stock_, nextKlineTypeOfType(type_));
  }
}

void JWQChartView::setNewChartType(int) {}

int JWQChartView::nextKlineTypeOfType(int type) {
  // The cycle runs 2, 3, 4, 10, 6, 7, 8, 9 and back to 2. A type outside it returns itself, so
  // updateViewWithStock finds nothing to change.
  switch (type) {
    case 2: return 3;
    case 3: return 4;
    case 4: return 10;
    case 10: return 6;
    case 6: return 7;
    case 7: return 8;
    case 8: return 9;
    case 9: return 2;
    default: return type;
  }
}

uint32_t JWQChartView::shiftKDayTimeWithDirection(int direction, uint32_t time) const {
  // Works only while the K-line view is shown with data of type 2; otherwise the time comes back
  // unchanged.
  if (!cachedKlineRootView_ || chartContentView_ != cachedKlineRootView_) return time;
  const auto& data = cachedKlineRootView_->chartData();
  if (!data || data->type() != 2) return time;
  const JQCalendar& cal = calendar();
  JQDateComponents midnight = cal.components(time);
  // Sections are matched by the start of their day in the market's calendar, so a time such as
  // 10:30 is first taken back to midnight.
  midnight.hour = midnight.minute = midnight.second = 0;
  const int64_t dayStart = cal.dateFromComponents(midnight);
  const auto& index = data->arySectionIndex();
  // Searches from the end and relies on ascending times: the first section earlier than the day
  // ends the search. Empty slots are passed over.
  for (size_t i = index.size(); i-- > 0;) {
    if (!index[i]) continue;
    const int64_t t = index[i]->time();
    if (t < dayStart) break;
    if (t != dayStart) continue;
    // A direction below 1, so 0 as well, goes one section back, any other goes one forward. With
    // sections for days 1, 2 and 3, a time in day 2 gives day 1 or day 3. At either end, or next
    // to an empty slot, the given time is returned.
    if (direction < 1) return i > 0 && index[i - 1] ? index[i - 1]->time() : time;
    return i + 1 < index.size() && index[i + 1] ? index[i + 1]->time() : time;
  }
  return time;
}

// ---- the chart-data controller's calls ----

std::shared_ptr<JQChartDataSectionRangeItem> JWQChartView::dataSectionRangeItem() const {
  // Null until the first updateViewWithStock has put a content view in place.
  return chartContentView_ ? chartContentView_->dataRangeItem() : nullptr;
}

uint64_t JWQChartView::stockID() const { return stock_ ? stock_->ID() : 0; }

void JWQChartView::didFetchChartData() {
  // Data callbacks go to the view on show. The controller can call at any time, so a missing
  // content view is simply passed over.
  if (chartContentView_) chartContentView_->didFetchChartData();
}

void JWQChartView::didFetchSnapshotData() {
  if (chartContentView_) chartContentView_->didFetchSnapshotData();
}

void JWQChartView::didReceiveSubscribedChartData() {
  if (chartContentView_) chartContentView_->didFetchSubscribeChartData();
}

void JWQChartView::unloadChartData() {
  // Logged before the update, since description reads stock_, which the next call sets to null.
  LOG_WARN("unloadChartData  {}", description());
  // Keeps the type but drops the stock, which also forgets the remembered types of both families.
  updateViewWithStock(nullptr, type_);
}

void JWQChartView::clearCachedDataRangeItem() {
  if (chartContentView_) chartContentView_->clearCachedDataRangeItem();
}

void JWQChartView::reloadChartDataWithStockID(uint64_t stockID, int chartType) {
  auto stock = JQAppData::shareInstance()->stockByID(stockID);
  LOG_WARN("reloadChartDataWithStockID:{}  chartType:{}   name:{}", stockID, chartDataTypeName(chartType),
           stock ? stock->name() : std::string("(null)"));
  // An ID without a stock arrives here as null and empties the chart; chartType 0 keeps the
  // current type.
  updateViewWithStock(stock, chartType);
}

std::string JWQChartView::description() const {
  return fmt::format("JWQChartView {} market_ID:{} {}", stock_ ? stock_->name() : std::string("(null)"),
                     stock_ ? stock_->marketID() : 0, chartDataTypeName(type_));
}

// ---- the content views' delegate ----

bool JWQChartView::fetchChartDataIfNeeded() {
  // False also when there is no controller, so the content view does not wait for a callback.
  return chartDataController_ && chartDataController_->fetchChartDataForView(chartDataProtocolItem_);
}

bool JWQChartView::fetchSnapshotDataIfNeeded() {
  // Without the snapshot layer nothing would show the data, so none is requested.
  if (!hasSnapshotLayer_ || !chartDataController_) return false;
  return chartDataController_->fetchSnapshotDataForView(chartDataProtocolItem_);
}

uint32_t JWQChartView::latestMinuteTimeForMarket(uint8_t marketID) {
  return chartDataController_ ? chartDataController_->latestMinuteTimeForMarket(marketID) : 0;
}
