/*
 * Works out which sections of one chart data are stale, requests them one at a time and tells the
 * delegate which views were waiting for them. A view's visible range becomes queued indices plus a
 * waiting entry; each reply is applied to its section, wakes the satisfied entries and starts the
 * next request, with currentFetchingIndex_ marking the request in flight. Snapshots run beside
 * this with their own waiting list and expiry. Once the newest section has data, the stock's
 * pushed items are observed as well, and a gap found while merging them queues that section again.
 * Instances come from initWithChartData, because the constructor alone observes no replies.
 */
#include "engine/chart/JQChartDataFetchingController.h"

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/ChartTimeTableSource.h"
#include "engine/chart/JQChartDataNotifications.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQChartFetchRequest.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/core/JQStock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <mutex>

namespace {

constexpr uint32_t kDelaySeconds = 900;
// Equals 372 days in seconds. It is added to the present time at each call, so the resulting date
// moves ahead with the clock and is not reached.
constexpr double kNeverRelease = 32140800.0;

// An item is open when it is missing, still marked as future, or of a class that is neither minute
// nor K-line, as the plain snapshot items of a newly laid out section are.
bool isOpenItem(const JQSnapshotItem* item) {
  if (!item) return true;
  if (item->itemType() == JQChartDataItemTypeFuture) return true;
  return !dynamic_cast<const JQMinuteItem*>(item) && !dynamic_cast<const JQKLineItem*>(item);
}

}  // namespace

std::string JQChartDataFetchingTarget::description() const {
  return "startIndex:" + std::to_string(requestStartSectionIndex_) + "  endIndex:" +
         std::to_string(requestEndSectionIndex_) + " ";
}

// The session is asked for again at each request, so one that was replaced in the meantime is
// picked up without telling the controller.
std::shared_ptr<JQBaseHandler> JQChartDataFetchingController::quoteHandler() const {
  return quoteSession_ ? quoteSession_() : nullptr;
}

std::shared_ptr<JQChartDataFetchingController> JQChartDataFetchingController::initWithChartData(
    std::shared_ptr<JQChartData> chartData, QuoteSession quoteSession, ChartTimeTableSource tables) {
  // Construction and start are two steps because weak_from_this() yields an empty pointer until a
  // shared_ptr owns the object; observers added in the constructor would never reach it.
  auto controller =
      std::make_shared<JQChartDataFetchingController>(std::move(chartData), std::move(quoteSession), std::move(tables));
  controller->start();
  return controller;
}

JQChartDataFetchingController::JQChartDataFetchingController(std::shared_ptr<JQChartData> chartData,
                                                             QuoteSession quoteSession, ChartTimeTableSource tables)
    : quoteSession_(std::move(quoteSession)), tables_(std::move(tables)), chartData_(std::move(chartData)) {
  lastAccessTime_ = ChartDataEnvironment::deviceTime();
  if (chartData_) {
    stockID_ = chartData_->stockID();
    type_ = chartData_->type();
    environment_ = chartData_->environment();
  }
  // Looked up last, since both the stock ID and the environment come from the chart data above.
  // Only a weak reference is kept, so each use has to check that the stock still exists.
  stock_ = environment_.stockByID(stockID_);
}

void JQChartDataFetchingController::start() {
  std::weak_ptr<JQChartDataFetchingController> weak = weak_from_this();
  auto& center = platform::NotificationCenter::defaultCenter();
  // No sender is named, so replies for other chart data arrive here too and didFetchChartData has
  // to pick out its own. The weak pointer keeps the callback from holding the controller alive.
  chartDataToken_ = center.addObserver(kJQNotifyChartData, nullptr, [weak](const platform::Notification& n) {
    if (auto self = weak.lock()) self->didFetchChartData(n);
  });
  if (!isMinuteChartType(type_)) {
    snapshotToken_ = center.addObserver(kJQNotifySnapshotData, nullptr, [weak](const platform::Notification& n) {
      if (auto self = weak.lock()) self->didFetchSnapshotData(n);
    });
  }
}

JQChartDataFetchingController::~JQChartDataFetchingController() {
  // Normally the last removeTarget has unsubscribed already. The stock knows this observer by its
  // raw address, so a subscription still standing has to end before the object goes.
  if (didSubscribeStockInfo_) {
    LOG_WARN("JQChartDataFetchingController  dealloc self.didSubscribeStockInfo {} ", didSubscribeStockInfo_);
    checkToUnsubscribeQuoteData();
  }
}

double JQChartDataFetchingController::dateToBeRelease() const {
  // An idle controller is kept 60 seconds per view it has ever been given, counted from the last
  // removal: three uses and a last access at 10000 give 10180. With a view attached, or before the
  // first one, the date stays far ahead.
  if (aryTargets_.empty() && usedCount_ > 0) return static_cast<double>(lastAccessTime_) + 60.0 * usedCount_;
  return static_cast<double>(ChartDataEnvironment::deviceTime()) + kNeverRelease;
}

void JQChartDataFetchingController::addTarget(const std::shared_ptr<JQChartDataViewProtocol>& view) {
  // A view added twice is ignored, so usedCount_ counts real additions. It is not lowered on
  // removal, which is what lets dateToBeRelease favour chart data in frequent use.
  if (!view || std::find(aryTargets_.begin(), aryTargets_.end(), view) != aryTargets_.end()) return;
  aryTargets_.push_back(view);
  ++usedCount_;
  checkToSubscribeQuoteData();
}

void JQChartDataFetchingController::removeTarget(const std::shared_ptr<JQChartDataViewProtocol>& view) {
  auto it = std::find(aryTargets_.begin(), aryTargets_.end(), view);
  if (it == aryTargets_.end()) return;
  aryTargets_.erase(it);
  lastAccessTime_ = ChartDataEnvironment::deviceTime();
  if (aryTargets_.empty()) {
    checkToUnsubscribeQuoteData();
    // Forgetting the index makes didFetchChartData ignore a reply that comes later. Otherwise that
    // reply would subscribe to pushed data again with no view left to remove it.
    currentFetchingIndex_ = kNotFound;
  }
}

// Judges staleness from the section's update time, its last item and the market's latest session
// end; an index outside the sections needs nothing.
bool JQChartDataFetchingController::needToFetchChartDataForDataSectionIndex(int index) const {
  const auto& sections = chartData_->aryDataSections();
  if (index < 0 || index >= static_cast<int>(sections.size())) return false;
  const auto& S = *sections[static_cast<size_t>(index)];
  if (!S.hasChartData()) return true;
  const auto stock = this->stock();
  const uint32_t L = stock ? tables_.latestMinuteTimeForMarket(stock->marketID()) : 0;
  const uint32_t D = environment_.isQuoteServerDelay() ? kDelaySeconds : 0;
  const uint32_t U = S.dataUpdatedTime();
  const bool lastOpen = S.aryItems().empty() || isOpenItem(S.aryItems().back().get());
  const auto nowOpt = environment_.quoteNow();
  // Without a quote time staleness can't be judged, so the section is fetched.
  if (!nowOpt) return true;
  const uint32_t now = *nowOpt;
  // Summed in 64 bits so that the delay can't wrap a large session end round to a small one.
  const uint64_t staleBound = uint64_t{L} + D;
  // Once the session end has passed, data must have been updated after it, plus the delay, and end
  // in a closed item. With an end of 10000 and the 900-second delay the bound is 10900: a section
  // updated at 10500 is fetched again, one updated at 10901 only if its last item is open.
  if (L < now && (U <= staleBound || lastOpen)) return true;
  const bool intraday = isMinuteChartType(type_) || isMinuteKLineChartType(type_);
  const bool isLast = index + 1 == static_cast<int>(sections.size());
  // Only the newest section of a minute or minute K-line chart can still be growing during a
  // session, so it alone gets the finer check below.
  if (isLast && intraday && (lastOpen || U <= staleBound)) {
    if (U < now) return true;
    const auto& items = S.aryItems();
    if (items.empty()) return false;
    for (size_t i = 0; i < items.size(); ++i) {
      const auto& item = items[i];
      // Reached only when the update time is not before now. A slot whose time has come but which
      // is still marked as future is a gap, so the section is fetched.
      if (item->time() <= now) {
        if (item->itemType() == JQChartDataItemTypeFuture) return true;
        continue;
      }
      // The first slot after now may hold the running minute, but the one behind it must still be
      // future. At 10:30:20 the 10:31 slot may be filled; a filled 10:32 slot means the data runs
      // ahead of the clock and has to be replaced.
      if (i + 1 < items.size() && items[i + 1]->itemType() != JQChartDataItemTypeFuture) {
        LOG_WARN("实时切延时： JQChartDataItemTypeFuture != snapshotItem.time  needToFetch = YES");
        return true;
      }
      return false;
    }
    return false;
  }
  return false;
}

// Returns true when the view now waits for a reply, and false when its range is unset, belongs to
// another chart data or is up to date.
bool JQChartDataFetchingController::fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) {
  if (!view) return false;
  const auto range = view->dataSectionRangeItem();
  if (!range || range->chartData() != chartData_) return false;
  const int start = range->startSectionIndex();
  const int end = range->endSectionIndex();
  if (start == kNotFound || end == kNotFound) return false;
  std::vector<int> wanted;
  // The range is clipped to the existing sections. With ten sections, a range of -2 to 4 and only
  // 1 and 3 stale, 1 and 3 are queued and the view waits on the span 1 to 3.
  for (int i = std::max(start, 0); i <= end && i < static_cast<int>(chartData_->aryDataSections().size()); ++i)
    if (needToFetchChartDataForDataSectionIndex(i)) wanted.push_back(i);
  if (wanted.empty()) return false;
  queueIndexToBeFetch_.insert(wanted.begin(), wanted.end());
  auto entry = std::find_if(aryTargetRequestChartData_.begin(), aryTargetRequestChartData_.end(),
                            [&](const JQChartDataFetchingTarget& t) { return t.identity() == view.get(); });
  // Each view has one entry, so a view that scrolled on waits for its latest span only. Indices
  // queued for the earlier span stay queued.
  if (entry != aryTargetRequestChartData_.end()) {
    entry->setRequestStartSectionIndex(wanted.front());
    entry->setRequestEndSectionIndex(wanted.back());
  } else {
    aryTargetRequestChartData_.emplace_back(view, wanted.front(), wanted.back());
  }
  fetchDataInQueueWithForce(false);
  return true;
}

// Without force this does nothing while a request is in flight; the reply handler calls it again.
// With force the section in flight is requested once more if it is still queued, otherwise the
// newest queued one is.
void JQChartDataFetchingController::fetchDataInQueueWithForce(bool force) {
  if (!force && currentFetchingIndex_ != kNotFound) return;
  // Each pass removes one queued index or starts a fetch, so the loop ends.
  while (!queueIndexToBeFetch_.empty()) {
    // The set is ordered, so its last element is the newest section.
    int candidate = *queueIndexToBeFetch_.rbegin();
    if (force && currentFetchingIndex_ != kNotFound && queueIndexToBeFetch_.count(currentFetchingIndex_))
      candidate = currentFetchingIndex_;
    // Force applies to the first candidate only. Later passes take the queue in its normal order.
    force = false;
    // Checked again here because a section may have been brought up to date since it was queued.
    if (!needToFetchChartDataForDataSectionIndex(candidate)) {
      queueIndexToBeFetch_.erase(candidate);
      if (candidate == currentFetchingIndex_) currentFetchingIndex_ = kNotFound;
      continue;
    }
    currentFetchingIndex_ = candidate;
    const auto& section = chartData_->aryDataSections()[static_cast<size_t>(candidate)];
    section->setDataSetType(isMinuteChartType(type_) ? JQChartDataSetTypeMinute : JQChartDataSetTypeKLine);
    // Restarts the request from the section's beginning with a fresh retry count, whatever an
    // earlier fetch left behind.
    section->setNextBeginTime(section->beginTime());
    section->setRetryFetchCount(0);
    JQQuoteHandlerChartData::getChartData(quoteHandler(), section);
    return;
  }
}

void JQChartDataFetchingController::didFetchChartData(const platform::Notification& notification) {
  const auto section = notification.userInfo.getObject<JQChartDataSection>(kJQResponseData);
  const auto request = notification.userInfo.getObject<JQChartFetchRequest>(kJQResponseChartFetch);
  if (!section || currentFetchingIndex_ == kNotFound) return;
  if (section->type() != type_ || section->stockID() != stockID_) return;
  const auto& sections = chartData_->aryDataSections();
  if (currentFetchingIndex_ < 0 || currentFetchingIndex_ >= static_cast<int>(sections.size())) {
    LOG_WARN("didFetchChartData {} self.currentFetchingIndex {}  self.chartData.aryDataSections.count {}",
             section->description(), currentFetchingIndex_, sections.size());
    return;
  }
  // The reply must be for the very section object being waited for. One for another section is
  // logged and dropped, leaving the queue and the current index as they are.
  if (sections[static_cast<size_t>(currentFetchingIndex_)] != section) {
    auto it = std::find(sections.begin(), sections.end(), section);
    if (it != sections.end())
      LOG_WARN("didFetchChartData {} section index is {} not match {}", section->description(),
               it - sections.begin(), currentFetchingIndex_);
    else
      LOG_WARN("didFetchChartData {} not finding any match cds for {}", section->description(),
               currentFetchingIndex_);
    return;
  }
  if (request) request->applyToSection(*section);
  // The normalized items replace the slots only when there is exactly one for each slot and they
  // were not swapped in before; otherwise the existing items stay.
  if (!section->didUpdateAryItems() && section->aryNormalizedItems().size() == section->aryItems().size()) {
    section->setAryItems(std::move(section->aryNormalizedItems()));
    section->setAryNormalizedItems({});
    section->setDidUpdateAryItems(true);
  } else {
    LOG_VERBOSE("didFetchChartData normalized {} items for {} slots", section->aryNormalizedItems().size(),
                section->aryItems().size());
  }
  // Copied because currentFetchingIndex_ is cleared before the index is last used.
  const int index = currentFetchingIndex_;
  // The newest minute section takes the stock's last close, unless that is zero. This precedes the
  // average calculation, which starts from that price.
  if (isMinuteChartType(type_) && index + 1 == static_cast<int>(sections.size())) {
    if (const auto stock = this->stock(); stock && stock->lastClosePrice() != 0)
      section->setLastClosePrice(stock->lastClosePrice());
  }
  // The flag is set even if no items were swapped in. JQChartDataSection::hasChartData still
  // answers false while the first item is a plain snapshot item, so such a section remains due for
  // fetching.
  section->setHasChartData(true);
  section->setHasSnapshotData(true);
  // The version is raised before the averages are recalculated, because the section's cached sums
  // are tied to it and would otherwise be discarded at the next push.
  section->setDataVersion(section->dataVersion() + 1);
  chartData_->setDataVersion(chartData_->dataVersion() + 1);
  chartData_->setDataSectionUpdatedTime(section->dataUpdatedTime());
  if (isMinuteChartType(type_)) section->recalculateMinuteAverage();

  // Queue and index are cleared before the delegate is called, so that a view asking for more from
  // within the callback can start a request at once.
  queueIndexToBeFetch_.erase(index);
  currentFetchingIndex_ = kNotFound;
  checkAndNotifyTargetDidFetchDataWithSectionIndex(index);
  checkToSubscribeQuoteData();
  fetchDataInQueueWithForce(false);
}

void JQChartDataFetchingController::checkAndNotifyTargetDidFetchDataWithSectionIndex(int index) {
  const auto& sections = chartData_->aryDataSections();
  JQChartDataViews views;
  std::vector<JQChartDataFetchingTarget> waiting;
  for (auto& entry : aryTargetRequestChartData_) {
    // A view is told once the reply falls in its span and each section of the span has data.
    // Waiting on 3 to 5 with none loaded, it stays listed after 5 and 4 arrive and is told when 3
    // does.
    bool satisfied = entry.requestStartSectionIndex() <= index && index <= entry.requestEndSectionIndex();
    for (int i = entry.requestStartSectionIndex(); satisfied && i <= entry.requestEndSectionIndex(); ++i)
      satisfied = i >= 0 && i < static_cast<int>(sections.size()) && sections[static_cast<size_t>(i)]->hasChartData();
    if (!satisfied) {
      waiting.push_back(entry);
      continue;
    }
    if (auto view = entry.target()) views.push_back(std::move(view));
  }
  // The list is stored before the delegate runs, so entries added during the callback are kept.
  // Entries whose view has gone are dropped without a call.
  aryTargetRequestChartData_ = std::move(waiting);
  if (!views.empty() && delegate_) delegate_->didFetchChartDataForTargets(views);
}

bool JQChartDataFetchingController::fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) {
  if (!view) return false;
  const auto range = view->dataSectionRangeItem();
  if (!range || range->chartData() != chartData_) return false;
  if (std::find(aryTargetRequestSnapshot_.begin(), aryTargetRequestSnapshot_.end(), view) !=
      aryTargetRequestSnapshot_.end())
    return true;
  const auto serverNow = environment_.serverTime();
  if (isFetchingSnapshot_) {
    // The expiry is compared on the clock that set it: without a server
    // time that is the device's, so a second view joins instead of sending
    // a request whose reply would find nobody waiting.
    const uint32_t now = snapshotExpiryOnDeviceClock_ || !serverNow ? ChartDataEnvironment::deviceTime() : *serverNow;
    // A request stays open for ten seconds. Sent at 5000 it expires at 5010: a second view at 5009
    // joins it, one at 5010 sends a new request.
    if (now < fetchingSnapshotExpireTime_) {
      aryTargetRequestSnapshot_.push_back(view);
      return true;
    }
    isFetchingSnapshot_ = 0;
  }
  const auto& sections = chartData_->aryDataSections();
  // Only the two end sections are looked at; if both have snapshot data, nothing is requested.
  if (!sections.empty() && sections.front()->hasSnapshotData() && sections.back()->hasSnapshotData()) return false;
  isFetchingSnapshot_ = 1;
  snapshotExpiryOnDeviceClock_ = !serverNow;
  fetchingSnapshotExpireTime_ = (serverNow ? *serverNow : ChartDataEnvironment::deviceTime()) + 10;
  aryTargetRequestSnapshot_.push_back(view);
  chartData_->setDataSetType(JQChartDataSetTypeSnapshot);
  chartData_->setNextBeginTime(chartData_->isFirstTimeFetchSnapshot() ? 0 : chartData_->updateSnapshotBeginTime());
  chartData_->setRetryFetchCount(0);
  JQQuoteHandlerChartData::getChartSnapshot(quoteHandler(), chartData_);
  return true;
}

void JQChartDataFetchingController::didFetchSnapshotData(const platform::Notification& notification) {
  const auto data = notification.userInfo.getObject<JQChartData>(kJQResponseData);
  if (!data || data != chartData_) return;
  if (const auto request = notification.userInfo.getObject<JQChartFetchRequest>(kJQResponseChartFetch)) {
    chartData_->setNextBeginTime(request->nextBeginTime);
    chartData_->setRetryFetchCount(request->retryFetchCount);
    // New points are added to those already collected, and the sections are updated from the
    // combined list.
    auto points = chartData_->arySnapshotItems();
    points.insert(points.end(), request->snapshotItems.begin(), request->snapshotItems.end());
    chartData_->setArySnapshotItems(std::move(points));
  }
  chartData_->updateDataSectionWithUpdatedSnapshotData();
  // The waiting list and the fetching flag are reset before the delegate is called, so a request
  // made from the callback counts as a new one and is not wiped afterwards.
  const JQChartDataViews waiting = std::move(aryTargetRequestSnapshot_);
  aryTargetRequestSnapshot_.clear();
  isFetchingSnapshot_ = 0;
  fetchingSnapshotExpireTime_ = 0;
  if (delegate_) delegate_->didFetchSnapshotDataForTargets(waiting);
}

std::string JQChartDataFetchingController::keyOfPushedChartData() const {
  // The minute chart types share key 1, as they share one chart data; other types use their own
  // number. pushedChartDataChanged has to derive the same key.
  const unsigned key = isMinuteChartType(type_) ? 1u : static_cast<unsigned>(type_);
  return "stock." + platform::keyPath(JQStock::kSubscribedChartDataDicKey, std::to_string(key));
}

void JQChartDataFetchingController::checkToSubscribeQuoteData() {
  if (didSubscribeStockInfo_) return;
  const auto& sections = chartData_->aryDataSections();
  // Pushed items are merged into the newest section's slots, so observing waits until that section
  // has data. Both addTarget and each applied reply try again.
  if (sections.empty() || !sections.back()->hasChartData()) return;
  const auto stock = this->stock();
  if (!stock) return;
  didSubscribeStockInfo_ = true;
  // The controller observes "stock.<path>"; the stock object itself is the
  // observed object, so its subscription hooks see "<path>".
  const std::string full = keyOfPushedChartData();
  subscribedKeyPath_ = full.substr(std::string("stock.").size());
  std::weak_ptr<JQChartDataFetchingController> weak = weak_from_this();
  stock->addObserver(this, subscribedKeyPath_, platform::ObservingOptions::New,
                     [weak](const platform::ObservedChange&) {
                       if (auto self = weak.lock()) self->pushedChartDataChanged();
                     });
}

void JQChartDataFetchingController::checkToUnsubscribeQuoteData() {
  if (!didSubscribeStockInfo_) return;
  didSubscribeStockInfo_ = false;
  if (const auto stock = this->stock()) stock->removeObserver(this, subscribedKeyPath_);
}

void JQChartDataFetchingController::pushedChartDataChanged() {
  const auto stock = this->stock();
  if (!stock) return;
  const unsigned key = isMinuteChartType(type_) ? 1u : static_cast<unsigned>(type_);
  const auto& dic = stock->subscribedChartDataDic();
  const auto it = dic.find(std::to_string(key));
  if (it == dic.end() || it->second.empty()) return;
  JQChartItems items;
  items.reserve(it->second.size());
  // Objects that are not chart items are skipped; if none remain, the push is ignored.
  for (const auto& object : it->second)
    if (auto item = std::dynamic_pointer_cast<JQSnapshotItem>(object)) items.push_back(std::move(item));
  if (items.empty()) return;
  const auto& sections = chartData_->aryDataSections();
  if (sections.empty()) return;
  const auto last = sections.back();
  if (last->updateWithSubscribedItems(items)) {
    JQChartDataViews views;
    for (const auto& view : aryTargets_) {
      // One controller can serve views of different minute types, so any two minute types match
      // here.
      const int t = view->chartType();
      if (t == type_ || (isMinuteChartType(type_) && isMinuteChartType(t))) views.push_back(view);
    }
    if (delegate_) delegate_->didFetchSubscribedDataForTargets(views);
    // Cleared only after the delegate call, during which the views can still read the item's
    // earlier state. Left in place, it would make a later push look as if its last item had been
    // merged.
    last->setSubscribedUpdatedLastOldItem(nullptr);
  }
  // Runs even when nothing was merged, since a push that doesn't join up with the existing data is
  // a sign of missing minutes.
  if (!last->checkChartDataCompletion()) fetchLatestChartDataSection();
}

void JQChartDataFetchingController::fetchLatestChartDataSection() {
  const auto& sections = chartData_->aryDataSections();
  if (sections.empty()) return;
  const int last = static_cast<int>(sections.size()) - 1;
  queueIndexToBeFetch_.insert(last);
  for (const auto& view : aryTargets_) {
    // Only listed views are told of a reply, so each attached view is entered for the newest
    // section. One already waiting keeps its own span.
    const bool waiting = std::any_of(aryTargetRequestChartData_.begin(), aryTargetRequestChartData_.end(),
                                     [&](const JQChartDataFetchingTarget& t) { return t.identity() == view.get(); });
    if (!waiting) aryTargetRequestChartData_.emplace_back(view, last, last);
  }
  fetchDataInQueueWithForce(false);
}
