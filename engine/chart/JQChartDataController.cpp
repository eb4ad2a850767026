/*
 * Keeps chart data alive and shared between the views that show it. A registering view is matched
 * to a fetching controller already in memory, otherwise to a stored row whose sections still fit
 * the trading timetable, otherwise to newly built data; fetches then go through that controller,
 * and its results come back here as delegate calls passed on to the views. Controllers left
 * without views stay for a while and are written to the store when dropped. Suspension tables are
 * requested per stock beside this and mark the loaded items. The lists have no lock, so calls
 * belong on one thread.
 */
#include "engine/chart/JQChartDataController.h"

#include "engine/chart/JQChartDataType.h"
#include "engine/chart/JQChartItemTime.h"
#include "engine/chart/JQTimeTableSuspend.h"
#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/ChartTimeTableSource.h"
#include "engine/chart/JQChartDataNotifications.h"
#include "engine/chart/JQTimeTableTradeController.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQCurrentEngine.h"
#include "engine/core/JQStock.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

namespace {

double nowSeconds() { return platform::clock()->secondsSince1970(); }

std::string stockName(const std::shared_ptr<JQStock>& stock) { return stock ? stock->name() : std::string("null"); }

}  // namespace

// Needs a current engine that already has its chart-data controller, because the result is
// dereferenced directly.
JQChartDataController& JQChartDataController::shareInstance() { return *JQCurrentEngine::chartData(); }

// With a null `stores` the database stays closed, and saveChartData then returns without writing.
// The size clean-up follows the opening because it works on the open database.
JQChartDataController::JQChartDataController(ChartTimeTableSource tables, DataFolderStores* stores,
                                             ChartDataEnvironment environment)
    : environment_(std::move(environment)), tables_(std::move(tables)) {
  if (stores) {
    store_.initSqliteDataBase(*stores);
    store_.cleanupSqliteDB();
  }
  // The callback captures `this`, so it first checks through the weak pointer that the controller
  // still exists. The timer in getSuspendTimeTableForStockID uses the same guard.
  std::weak_ptr<bool> alive = alive_;
  suspendToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifySuspendTimeTableData, nullptr, [this, alive](const platform::Notification& n) {
        if (alive.lock()) didFetchSuspendTimeTable(n.userInfo);
      });
}

// The observer goes first, so no suspension reply arrives during teardown. Delegates are cleared
// because a fetching controller is shared and may outlive this object, which it would otherwise
// call through a dangling pointer.
JQChartDataController::~JQChartDataController() {
  suspendToken_.reset();
  for (auto& c : aryFetchingCtrl_) c->setDelegate(nullptr);
  // A run that ends without the application's termination (a test's engine).
  if (store_.isOpen()) {
    saveAllChartData();
    closeDatabase();
  }
}

// The requester is called from getSuspendTimeTableForStockID with the table object to fill. Its
// reply must carry that same object, as didFetchSuspendTimeTable compares pointers.
void JQChartDataController::setSuspendTableRequester(
    std::function<void(const std::shared_ptr<JQTimeTableSuspend>&)> requester) {
  suspendRequester_ = std::move(requester);
}

void JQChartDataController::setNetworkReachable(std::function<bool()> reachable) {
  networkReachable_ = std::move(reachable);
}

// addController hands this session to the fetching controllers it creates, so set it before the
// first view registers.
void JQChartDataController::setQuoteSession(JQChartDataFetchingController::QuoteSession quoteSession) {
  quoteSession_ = std::move(quoteSession);
}

// Just swaps the source. Charts already in memory are compared with the new tables when
// checkToUpdateDataWithTimeTableUpdated runs.
void JQChartDataController::setTimeTables(ChartTimeTableSource tables) { tables_ = std::move(tables); }

// Counts as reachable while no check has been set.
bool JQChartDataController::isNetworkReachable() const { return !networkReachable_ || networkReachable_(); }

// Minute chart types share one controller per stock, so a controller opened for one minute type
// also serves another; other types must match exactly. History data is not told apart here: an
// ordinary minute view can therefore be given a controller holding history minutes.
std::shared_ptr<JQChartDataFetchingController> JQChartDataController::servingController(uint64_t stockID,
                                                                                         int chartType) const {
  for (const auto& c : aryFetchingCtrl_) {
    if (c->stockID() != stockID) continue;
    if ((isMinuteChartType(c->type()) && isMinuteChartType(chartType)) || c->type() == chartType) return c;
  }
  return nullptr;
}

std::shared_ptr<JQChartDataFetchingController> JQChartDataController::fetchControllerForView(
    const std::shared_ptr<JQChartDataViewProtocol>& view) const {
  return view ? servingController(view->stockID(), view->chartType()) : nullptr;
}

// The delegate is set before the controller enters the list, so whatever is found there already
// reports its results here.
std::shared_ptr<JQChartDataFetchingController> JQChartDataController::addController(
    const std::shared_ptr<JQChartData>& data) {
  auto c = JQChartDataFetchingController::initWithChartData(data, quoteSession_, tables_);
  c->setDelegate(this);
  aryFetchingCtrl_.push_back(c);
  return c;
}

// `chartType` selects the timetable and `startType` the rule for how far back the sections reach;
// they differ for history minutes. Without a cached timetable the data is returned with no
// sections laid out.
std::shared_ptr<JQChartData> JQChartDataController::newChartData(uint64_t stockID, uint8_t marketID, int chartType,
                                                                 int startType) const {
  auto data = JQChartData::chartDataWithStockID(stockID, chartType, environment_);
  if (auto table = tables_.getCachedTradeTimeTable(marketID, chartType))
    data->updateDataSectionWithTradeTimeTable(*table, generalChartDataStartTimeWithChartType(startType, stockID));
  return data;
}

// Clears the delegate so that a controller still held elsewhere stops reporting here. An unknown
// controller is ignored, which lets callers remove one twice. It erases from aryFetchingCtrl_, so
// a caller must loop over another vector, not over that list.
void JQChartDataController::removeController(const std::shared_ptr<JQChartDataFetchingController>& controller) {
  auto it = std::find(aryFetchingCtrl_.begin(), aryFetchingCtrl_.end(), controller);
  if (it == aryFetchingCtrl_.end()) return;
  (*it)->setDelegate(nullptr);
  aryFetchingCtrl_.erase(it);
}

// Returns the data the view shall draw, or null when the view is null, already registered, or
// lacks a stock, stock ID or chart type. Null thus does not mean that the view has no data: a
// second registration leaves the first one in place.
std::shared_ptr<JQChartData> JQChartDataController::registerView(const std::shared_ptr<JQChartDataViewProtocol>& view) {
  if (!view) return nullptr;
  const int chartType = view->chartType();
  const auto stock = view->stock();
  const uint64_t stockID = view->stockID();
  if (std::find(aryViewCtrl_.begin(), aryViewCtrl_.end(), view) != aryViewCtrl_.end()) {
    LOG_INFO("{} viewProtocol have been registered.  {}  {}", view->description(), chartDataTypeName(chartType),
             stockID);
    return nullptr;
  }
  if (!stock || chartType == 0 || stockID == 0) {
    LOG_INFO("{} check failed: {} {} stockID:{}", view->description(), stockName(stock), chartDataTypeName(chartType),
             stockID);
    return nullptr;
  }
  const uint8_t marketID = stock->marketID();

  // An ordinary view takes the first source that fits: controller in memory, stored row, new data.
  // The store is read only when no controller serves the stock and type.
  if (!view->isHistoryMinute()) {
    aryViewCtrl_.push_back(view);
    auto controller = servingController(stockID, chartType);
    getSuspendTimeTableForStockID(stock->ID());
    const char* label = "重用缓存-内存中的数据";
    if (!controller) {
      std::shared_ptr<JQChartData> data = store_.getChartDataInDBWithStockID(stockID, chartType);
      if (data) {
        // The environment is set on the decoded data before its sections are checked and before a
        // controller takes it over.
        data->setEnvironment(environment_);
        // Status 1 means the sections match the timetable and the row is used as it is. Status 2
        // means they need an update; the row is still shown when there is no network, since
        // nothing could replace it. In the remaining cases the row is deleted and the chart starts
        // empty.
        const int status = data->checkDataSectionUpdateStatus(tables_);
        if (status == 1) {
          label = "加载缓存-不用更新分段";
        } else if (status == 2 && !isNetworkReachable()) {
          label = "加载缓存-需要更新分段-无网络";
        } else {
          store_.removeChartDataInDBWithStockID(stockID, chartType);
          data = nullptr;
          label = "清理缓存-创建新的数据";
        }
      } else {
        label = "创建数据-已经更新分段";
      }
      if (!data) data = newChartData(stockID, marketID, chartType, chartType);
      controller = addController(data);
    }
    controller->addTarget(view);
    LOG_VERBOSE("【{}】类型:{} 市场ID:{} 股票ID:{:<15} 股票名:{}", label, chartDataTypeName(chartType), marketID, stockID,
                stockName(stock));
    return controller->chartData();
  }

  // History minutes.
  std::shared_ptr<JQChartDataFetchingController> found;
  // A stock's minute data is either ordinary or history, and one controller holds it. So an
  // ordinary one found here has to be replaced, not joined by a second.
  for (const auto& c : aryFetchingCtrl_)
    if (c->stockID() == stockID && isMinuteChartType(c->type()) && isMinuteChartType(chartType)) {
      found = c;
      break;
    }
  std::shared_ptr<JQChartData> data;
  // The start is calculated by the M1 rule whatever minute type the view has. The history flag is
  // set before the view is attached, as later registrations and saveChartData decide by it.
  auto createHistory = [&] {
    data = newChartData(stockID, marketID, chartType, JQChartDataTypeM1);
    data->setIsHistoryMinute(true);
    aryViewCtrl_.push_back(view);
    addController(data)->addTarget(view);
  };
  if (found && found->chartData()->isHistoryMinute()) {
    aryViewCtrl_.push_back(view);
    found->addTarget(view);
    data = found->chartData();
  } else if (found) {
    struct Reload {
      std::shared_ptr<JQChartDataViewProtocol> target;
      uint64_t stockID;
      int chartType;
    };
    // Stock and type are noted before unloading, so the reload does not depend on what a view
    // reports once its data is gone.
    std::vector<Reload> reloads;
    if (!found->hasTarget()) {
      removeController(found);
    } else {
      for (const auto& t : found->aryTargets()) reloads.push_back({t, t->stockID(), t->chartType()});
    }
    // Views are unloaded while the old controller is still listed. unRegisterView takes a view out
    // of aryViewCtrl_ only if it finds a serving controller; a view left there would be refused as
    // already registered when it comes back.
    for (const auto& r : reloads) {
      LOG_INFO("unloadChartData for {}", r.target->description());
      r.target->unloadChartData();
      r.target->clearCachedDataRangeItem();
    }
    // `found` keeps the old controller alive after this, so its data can still be saved below.
    removeController(found);
    const auto old = found->chartData();
    LOG_VERBOSE("【替换】旧的分时数据--【保存】分时图表数据到数据库中 类型:{} 市场ID:{} 股票ID:{:<15} 股票名:{}",
                chartDataTypeName(old->type()), marketID, old->stockID(), stockName(stock));
    store_.setChartDataInDBWithData(old, old->stockID(), old->type(), stock->name());
    // The history controller must be listed before the other views reload: a lookup during their
    // reload then finds it and they share its data, instead of opening another minute controller.
    createHistory();
    for (const auto& r : reloads) {
      LOG_INFO("reloadChartDataWithStockID for {}", r.target->description());
      r.target->reloadChartDataWithStockID(r.stockID, r.chartType);
    }
  } else {
    createHistory();
  }
  getSuspendTimeTableForStockID(stock->ID());
  LOG_WARN("history minute chartData section count {}", data ? data->aryDataSections().size() : 0);
  return data;
}

// Detaches the view, then uses the occasion to trim idle controllers. A view without stock or
// chart type returns at once and triggers no trimming.
void JQChartDataController::unRegisterView(const std::shared_ptr<JQChartDataViewProtocol>& view) {
  if (!view || !view->stock() || view->chartType() == 0) return;
  if (auto controller = servingController(view->stockID(), view->chartType())) {
    controller->removeTarget(view);
    aryViewCtrl_.erase(std::remove(aryViewCtrl_.begin(), aryViewCtrl_.end(), view), aryViewCtrl_.end());
    LOG_VERBOSE("【卸载数据-取消数据关联】类型:{} 市场ID:{} 股票ID:{:<15} 股票名:{}", chartDataTypeName(view->chartType()),
                view->stock()->marketID(), view->stockID(), stockName(view->stock()));
  }
  const double now = nowSeconds();
  const size_t n = aryFetchingCtrl_.size();
  // Up to five controllers, trimming runs at most once in 60 seconds; from six on it runs at each
  // call.
  if (n <= 5 && lastTimeCleanUpFetchingCtrl_ + 60.0 >= now) return;
  std::vector<std::shared_ptr<JQChartDataFetchingController>> candidates;
  // From six controllers on, every one without views is a candidate, expired or not. Below that
  // its release date must have passed.
  for (const auto& c : aryFetchingCtrl_)
    if (!c->hasTarget() && (n >= 6 || c->dateToBeRelease() < now)) candidates.push_back(c);
  if (!candidates.empty()) {
    const size_t remaining = n - candidates.size();
    // Avoids emptying memory in one go. With 7 controllers and 6 idle, remaining is 1 and k is 4,
    // so 2 idle ones stay and 4 are dropped, leaving 3. With remaining 4, k is 1 and none is
    // spared.
    if (n >= 6 && remaining < 5) {
      // Ascending by release date, so the shortening below cuts off the tail and spares those due
      // last.
      std::stable_sort(candidates.begin(), candidates.end(),
                       [](const auto& a, const auto& b) { return a->dateToBeRelease() < b->dateToBeRelease(); });
      const size_t k = 5 - remaining;
      if (k >= 2) {
        const size_t countToStay = k / 2;
        if (countToStay < candidates.size()) {
          LOG_VERBOSE("countToStay is {}", countToStay);
          candidates.resize(candidates.size() - countToStay);
        }
      }
    }
    LOG_VERBOSE("【清理内存】 {} 个: ", candidates.size());
    // History minutes are not written here; they are dropped with their controller.
    saveChartData(candidates, true);
    for (const auto& c : candidates) removeController(c);
  }
  // Set even if nothing was dropped, so the 60 seconds count from the last check.
  lastTimeCleanUpFetchingCtrl_ = now;
}

// `skipHistory` leaves out data flagged as history minutes. The controllers need not be in
// aryFetchingCtrl_ any more: cleanUnusedCachedChartData removes them first and saves them
// afterwards.
void JQChartDataController::saveChartData(
    const std::vector<std::shared_ptr<JQChartDataFetchingController>>& controllers, bool skipHistory) {
  // Closed at termination, after every chart data was saved: what the chart
  // views drop as the screens go (and the exit hook) has been written then.
  if (!store_.isOpen()) {
    if (!controllers.empty()) LOG_INFO("chart cache closed: {} chart data saved before it closed", controllers.size());
    return;
  }
  std::vector<std::shared_ptr<JQChartData>> all;
  for (const auto& c : controllers)
    if (!skipHistory || !c->chartData()->isHistoryMinute()) all.push_back(c->chartData());
  store_.setChartDataInDBWithArray(all);
}

// False means that no fetch was started: no network, no controller serving the view, or a refusal
// by the controller itself.
bool JQChartDataController::fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) {
  if (!isNetworkReachable()) return false;
  auto c = fetchControllerForView(view);
  return c && c->fetchChartDataForView(view);
}

bool JQChartDataController::fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) {
  if (!isNetworkReachable()) return false;
  auto c = fetchControllerForView(view);
  return c && c->fetchSnapshotDataForView(view);
}

// Drops every controller without views, ignoring release dates and the limits of unRegisterView,
// and saves history minutes too.
void JQChartDataController::cleanUnusedCachedChartData() {
  std::vector<std::shared_ptr<JQChartDataFetchingController>> unused;
  for (const auto& c : aryFetchingCtrl_)
    if (!c->hasTarget()) unused.push_back(c);
  if (!unused.empty()) LOG_INFO("clean up {} cached JQChartDataFetchingController", unused.size());
  for (const auto& c : unused) removeController(c);
  saveChartData(unused, false);
}

void JQChartDataController::saveAllChartData() {
  LOG_INFO("JQChartDataController  saveAllChartData ...");
  saveChartData(aryFetchingCtrl_, false);
}

// Runs after the trading timetables changed. Charts whose sections still fit just fetch again; the
// others are torn down, deleted from the store and reloaded by their views.
void JQChartDataController::checkToUpdateDataWithTimeTableUpdated() {
  std::string text;
  std::vector<std::shared_ptr<JQChartDataFetchingController>> rebuild;
  // Works on a copy, so the loop holds if a fetch changes the list of controllers.
  for (const auto& c : std::vector(aryFetchingCtrl_)) {
    const int status = c->chartData()->checkDataSectionUpdateStatus(tables_);
    if (status != 1) {
      rebuild.push_back(c);
      continue;
    }
    // Requests already queued are sent again by force, and the views of this controller are not
    // asked separately.
    if (!c->queueIndexToBeFetch().empty()) {
      c->fetchDataInQueueWithForce(true);
      continue;
    }
    for (const auto& t : JQChartDataViews(c->aryTargets())) {
      // Views showing a snapshot try that first and fall back to a chart fetch if it does not
      // start. Minute charts go straight to the chart fetch.
      if (t->displaySnapshot() && !isMinuteChartType(c->chartData()->type())) {
        if (!c->fetchSnapshotDataForView(t)) c->fetchChartDataForView(t);
      } else {
        c->fetchChartDataForView(t);
      }
      text = text + "\n\n" + t->description();
    }
  }
  if (!text.empty()) LOG_WARN("checkToUpdateDataWithTimeTableUpdated updated items: {}", text);
  struct Reload {
    std::shared_ptr<JQChartDataViewProtocol> target;
    uint64_t stockID;
    int chartType;
  };
  std::vector<Reload> reloads;
  for (const auto& c : rebuild) {
    if (c->hasTarget()) {
      for (const auto& t : c->aryTargets()) reloads.push_back({t, t->stockID(), t->chartType()});
    } else {
      removeController(c);
    }
  }
  // All views unload before any controller with views is removed, for the same reason as in
  // registerView: unregistering needs the controller in the list.
  for (const auto& r : reloads) {
    LOG_INFO("unloadChartData for {}", r.target->description());
    r.target->unloadChartData();
    r.target->clearCachedDataRangeItem();
  }
  for (const auto& c : rebuild) {
    removeController(c);
    const auto stock = environment_.stockByID(c->stockID());
    LOG_VERBOSE("【需要】更新数据分段--【删除】数据库中缓存的图表数据 类型:{} 市场ID:{} 股票ID:{:<15} 股票名:{}",
                chartDataTypeName(c->chartData()->type()), stock ? stock->marketID() : 0, c->stockID(),
                stockName(stock));
    // Has to come after the unloading, because the trimming in unRegisterView may write this data
    // to the store, and before the reloading, because registerView would otherwise read the
    // outdated row.
    store_.removeChartDataInDBWithStockID(c->stockID(), c->chartData()->type());
  }
  for (const auto& r : reloads) {
    LOG_INFO("reloadChartDataWithStockID for {}", r.target->description());
    r.target->reloadChartDataWithStockID(r.stockID, r.chartType);
  }
}

// Finds the earliest time a new chart should cover. The rule depends on the type: recent trading
// days for minute charts, about two months for minute K-lines, the listing date for the longer
// K-lines. A missing or empty timetable gives the 1991 base for all of them.
uint32_t JQChartDataController::generalChartDataStartTimeWithChartType(int chartType, uint64_t stockID) const {
  const auto stock = environment_.stockByID(stockID);
  const uint8_t marketID = stock ? stock->marketID() : 0;
  const JQCalendar& calendar = JQCalendar::calendarWithMarketID(marketID);
  JQDateComponents baseDay;
  baseDay.year = 1991;
  const auto base = static_cast<uint32_t>(calendar.dateFromComponents(baseDay));
  uint32_t result = base;
  const auto table = tables_.getCachedTradeTimeTable(marketID, chartType);
  if (!table || table->aryTimeSection.empty()) {
    LOG_ERROR("找不到合适的市场交易时间表 {}  stock:{}  id:{} code:{}", marketID, stockName(stock), stockID,
              stock ? stock->code() : std::string());
    return base;
  }
  const auto& sections = table->aryTimeSection;
  auto dayOf = [&](uint32_t t) {
    const auto c = calendar.components(t);
    return std::tuple(c.year, c.month, c.day);
  };
  if (isMinuteChartType(chartType)) {
    auto day = dayOf(sections.back()->beginTime());
    int changes = 0;
    result = base;
    bool done = false;
    // Walks back from the newest section and counts changes of day. The eighth change means the
    // ninth-latest day was reached, so section i + 1 opens the eighth-latest and the chart covers
    // eight days. The first step cannot count as a change, so i + 1 stays in range.
    for (size_t i = sections.size(); i-- > 0;) {
      const auto d = dayOf(sections[i]->beginTime());
      if (d != day) {
        day = d;
        if (++changes == 8) {
          result = sections[i + 1]->beginTime();
          done = true;
          break;
        }
      }
    }
    // With fewer than eight changes the whole table is used: three days give two changes and the
    // start of the first section. A table of a single day gives the base.
    if (!done) result = changes > 0 ? sections.front()->beginTime() : base;
  } else if (isMinuteKLineChartType(chartType)) {
    // The target is two months before the end of the last section: 10 May 15:00 gives 10 March
    // 15:00. A table that begins at or after that point is used from its start.
    auto c = calendar.components(sections.back()->endTime());
    c.month -= 2;
    const auto t = static_cast<uint32_t>(calendar.dateFromComponents(c));
    if (sections.front()->beginTime() >= t) {
      result = sections.front()->beginTime();
    } else {
      size_t i0 = 0;
      // Searches backwards for the last section that ended before the target, so the item search
      // below can begin just behind it.
      for (size_t i = sections.size(); i-- > 0;)
        if (sections[i]->endTime() < t) {
          i0 = i;
          break;
        }
      // The target itself is the fallback if no later item is found.
      result = t;
      bool found = false;
      const auto tDay = dayOf(t);
      for (size_t i = i0 + 1; i < sections.size() && !found; ++i) {
        uint32_t x = sections[i]->beginTime();
        const uint32_t end = sections[i]->endTime();
        for (int guard = 0; guard < 100000 && x <= end; ++guard) {
          // Takes the first item on another day than the target, so the chart does not open in the
          // middle of a day. For 10 March 15:00 the rest of 10 March is passed over and the next
          // day with items is used.
          if (x >= t && dayOf(x) != tDay) {
            result = x;
            found = true;
            break;
          }
          const uint32_t next = nextItemTimeOfChartData(chartType, x, true, end, calendar);
          // A step that does not advance ends the section; together with the step limit this keeps
          // the loop finite.
          if (next <= x) break;
          x = next;
        }
      }
    }
  } else {
    // A listing time that is zero or before the base is replaced by the base.
    uint32_t s = base;
    if (stock && stock->listingTime() != 0 && stock->listingTime() >= base) s = stock->listingTime();
    auto c = calendar.components(s);
    switch (chartType) {
      case JQChartDataTypeKYear:
        c.month = 1;
        c.day = 1;
        result = static_cast<uint32_t>(calendar.dateFromComponents(c));
        break;
      case JQChartDataTypeKMonth:
        c.day = 1;
        result = static_cast<uint32_t>(calendar.dateFromComponents(c));
        break;
      case JQChartDataTypeKWeek: {
        // The Monday on or before the start, found from the month's first Monday. For the 15th of
        // a month beginning on a Wednesday, ordinal is 3, the first Monday is the 6th and the
        // candidate the 20th; that lies after the 15th, so a week is taken off and the 13th
        // results.
        const int ordinal = (c.day - 1) / 7 + 1;
        JQDateComponents first = c;
        first.day = 1;
        first.hour = first.minute = first.second = 0;
        const int firstWeekday = calendar.weekday(calendar.dateFromComponents(first));
        first.day = 1 + (2 - firstWeekday + 7) % 7 + 7 * (ordinal - 1);
        int64_t monday = calendar.dateFromComponents(first);
        if (monday > s) monday = calendar.dateByAddingDays(monday, -7);
        result = static_cast<uint32_t>(monday);
        break;
      }
      default:
        result = s;
        break;
    }
  }
  LOG_VERBOSE("kline chart data startTime is {}  for type {}", stringFromChartTime(result), chartDataTypeName(chartType));
  return result;
}

// Returns the table at once, possibly still unfilled; the reply arrives later through
// didFetchSuspendTimeTable. While a request for the stock is running, no second one is sent and
// the stored table is returned.
std::shared_ptr<JQTimeTableSuspend> JQChartDataController::getSuspendTimeTableForStockID(uint64_t stockID) {
  std::shared_ptr<JQTimeTableSuspend> table;
  if (auto it = dicStockSuspendTimeTable_.find(stockID); it != dicStockSuspendTimeTable_.end()) table = it->second;
  if (!table) table = std::make_shared<JQTimeTableSuspend>(stockID);
  if (!isFetchingSuspendTimeTableForStockID(stockID)) {
    dicStockSuspendTimeTable_[stockID] = table;
    if (table->checkAndPrepareTimeTableToUpdate()) {
      // The wait is recorded before the requester runs, so a nested call for the stock sends
      // nothing and an immediate reply finds its entry to clear.
      aryStockIDChangingSuspendTimeTable_.push_back(stockID);
      const uint64_t generation = ++nextSuspendGeneration_;
      suspendFetchGeneration_[stockID] = generation;
      if (suspendRequester_) suspendRequester_(table);
      // A request whose reply never comes must not hold the stock forever.
      std::weak_ptr<bool> alive = alive_;
      // The generation ties the timer to its own request. If request 4 was answered and request 5
      // is running, the timer of 4 finds 5 and leaves it alone.
      platform::mainQueue()->after(platform::Seconds(kSuspendFetchTimeoutSeconds), [this, alive, stockID, generation] {
        if (!alive.lock()) return;
        auto it = suspendFetchGeneration_.find(stockID);
        if (it != suspendFetchGeneration_.end() && it->second == generation && isFetchingSuspendTimeTableForStockID(stockID)) {
          LOG_WARN("suspension table of stock {} not answered: asked again later", stockID);
          clearSuspendFetch(stockID, true);
        }
      });
    }
  }
  return table;
}

bool JQChartDataController::isFetchingSuspendTimeTableForStockID(uint64_t stockID) const {
  return std::find(aryStockIDChangingSuspendTimeTable_.begin(), aryStockIDChangingSuspendTimeTable_.end(), stockID) !=
         aryStockIDChangingSuspendTimeTable_.end();
}

// Ends the wait for a stock, so the next getSuspendTimeTableForStockID may ask again. Pass
// `replaceTable` as true when giving up on a request whose reply could still come.
void JQChartDataController::clearSuspendFetch(uint64_t stockID, bool replaceTable) {
  aryStockIDChangingSuspendTimeTable_.erase(
      std::remove(aryStockIDChangingSuspendTimeTable_.begin(), aryStockIDChangingSuspendTimeTable_.end(), stockID),
      aryStockIDChangingSuspendTimeTable_.end());
  suspendFetchGeneration_.erase(stockID);
  // The old object may still be written by a late reply on the quote queue;
  // a new one makes that reply fail the identity test.
  if (replaceTable) dicStockSuspendTimeTable_[stockID] = std::make_shared<JQTimeTableSuspend>(stockID);
}

void JQChartDataController::quoteSessionDidReset() {
  // Loops over a copy because clearSuspendFetch erases from the list itself.
  for (const uint64_t id : std::vector(aryStockIDChangingSuspendTimeTable_)) clearSuspendFetch(id, true);
}

// The stored object is recognised by its pointer, not its stock ID. A late success for a replaced
// object changes nothing, while a failure ends the stock's wait whichever object it names.
void JQChartDataController::didFetchSuspendTimeTable(const platform::Dictionary& userInfo) {
  const auto table = userInfo.getObject<JQTimeTableSuspend>(kJQResponseData);
  if (!table) return;
  const bool failed = userInfo.getBool(kJQKeyTimeTableFetchFailed).value_or(false);
  const auto it = dicStockSuspendTimeTable_.find(table->stockID());
  const bool current = it != dicStockSuspendTimeTable_.end() && it->second == table;
  // Any reply for the stock ends its wait; only the stored object is applied.
  if (current || failed) clearSuspendFetch(table->stockID(), false);
  if (current && !failed) updateChartDataWithSuspendTimeTable(*table);
}

void JQChartDataController::updateChartDataWithSuspendTimeTable(const JQTimeTableSuspend& table) {
  if (!table.aryTimeSection().empty())
    LOG_VERBOSE("suspendTimeTable.stockID {}  suspendTimeTable.aryTimeSection is {}", table.stockID(),
                table.aryTimeSection().size());
  std::shared_ptr<JQChartData> data;
  for (const auto& c : aryFetchingCtrl_)
    if (c->chartData()->stockID() == table.stockID()) {
      data = c->chartData();
      break;
    }
  if (!data) return;
  for (auto& S : data->aryDataSections()) {
    if (S->didUpdatedSuspendStatus()) continue;
    // A section that ended by the table's update time is final and is skipped in later calls. With
    // an update time of 1000, a section ending at 900 is settled now and one ending at 1200 is
    // looked at again with the next table.
    S->setDidUpdatedSuspendStatus(S->endTime() <= table.updatedTime());
    for (const auto& P : table.aryTimeSection()) {
      // Passes over suspensions that do not touch the section. Both ends are inclusive, as in the
      // item test below, so an item exactly at the start or end of a suspension is marked.
      if (!P || P->beginTime() > S->endTime() || P->endTime() < S->beginTime()) continue;
      for (auto& item : S->aryItems())
        if (P->beginTime() <= item->time() && item->time() <= P->endTime())
          item->setItemType(JQChartDataItemTypeSuspended);
    }
  }
}

// Delegate call from a fetching controller, like the two below. The controller supplies the views
// concerned, so aryViewCtrl_ is not consulted.
void JQChartDataController::didFetchChartDataForTargets(const JQChartDataViews& targets) {
  for (const auto& t : targets) t->didFetchChartData();
}

void JQChartDataController::didFetchSnapshotDataForTargets(const JQChartDataViews& targets) {
  for (const auto& t : targets) t->didFetchSnapshotData();
}

void JQChartDataController::didFetchSubscribedDataForTargets(const JQChartDataViews& targets) {
  for (const auto& t : targets) t->didReceiveSubscribedChartData();
}
