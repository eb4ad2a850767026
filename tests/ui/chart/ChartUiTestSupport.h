/*
 * Builds the input of chart-view tests and records what the widget does with it. Tables turns a
 * list of days into trading sessions, filledChartData lays a chart out on one of those tables and
 * swaps its placeholder items for generated ones, and the fake controller hands the result to a
 * view by stock ID and chart type. The factory makes content views that write to the same log as
 * the controller if given the same pointer, so a test can check the order of calls across both.
 * Sessions have to be added before chart data is filled from them.
 */
#pragma once

// Shared helpers of the chart-view tests: chart data of real shapes laid out
// on Hong Kong trading-time tables (minute days, 5-minute and day K-lines)
// with prices filled in, stocks cached in the application data, a fake
// chart-data controller and content views that log what the widget asks of
// them, all into one call log.

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <date/tz.h>

#include "engine/chart/ChartTimeTableSource.h"
#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSection.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQTimeTableTrade.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQSubscribeStock.h"
#include "ui/chart/JWQChartDataControlling.h"
#include "ui/chart/JWQChartView.h"
#include "ui/chart/JWQKlineRootView.h"
#include "ui/chart/JWQMinuteView.h"

namespace charttestui {

// Hong Kong wall-clock time as Unix seconds, straight from the zone database.
inline uint32_t hk(int y, unsigned mo, unsigned d, unsigned h = 0, unsigned mi = 0) {
  // The parts are added up as local time and converted by the zone, so 09:30 at UTC+8 becomes
  // 01:30 UTC. Choosing the earliest settles a wall-clock time that occurs twice instead of
  // throwing. The result is 32 bits unsigned, so times before 1970 would wrap.
  const auto local =
      date::local_days{date::year{y} / mo / d} + std::chrono::hours{h} + std::chrono::minutes{mi};
  return static_cast<uint32_t>(
      date::locate_zone("Asia/Hong_Kong")->to_sys(local, date::choose::earliest).time_since_epoch().count());
}

using Day = std::tuple<int, unsigned, unsigned>;

// `count` weekdays from the given date on.
inline std::vector<Day> weekdays(int y, unsigned m, unsigned d, int count) {
  std::vector<Day> days;
  const date::year_month_day start{date::year{y}, date::month{m}, date::day{d}};
  // The loop is bounded by the days collected, not the days visited, so a weekend costs nothing:
  // two days from a Friday are that Friday and the Monday after. Counting in sys_days carries over
  // month and year ends. Public holidays are not skipped, and a count of zero or less gives an
  // empty list.
  for (date::sys_days day = start; static_cast<int>(days.size()) < count; day += date::days{1}) {
    const date::weekday wd{day};
    if (wd == date::Saturday || wd == date::Sunday) continue;
    const date::year_month_day ymd{day};
    days.emplace_back(int(ymd.year()), unsigned(ymd.month()), unsigned(ymd.day()));
  }
  return days;
}

// A stock cached in the application data (the chart data finds its market there).
inline std::shared_ptr<JQStock> cachedStock(uint64_t id, const std::string& code = "00700", uint8_t market = 1,
                                            uint32_t lastClose = 0, uint32_t price = 0) {
  auto s = std::make_shared<JQSubscribeStock>();
  s->setID(id);
  s->setMarketID(market);
  s->setCode(code);
  s->setName("腾讯控股");
  auto cached = JQAppData::shareInstance()->cacheStock(s, true);
  // The prices go to the object the cache answers with, since that is the one the caller receives.
  cached->setLastClosePrice(lastClose);
  cached->setPrice(price);
  return cached;
}

// Tables by chart type for the Hong Kong market: minute days trade
// 09:30-12:00 and 13:00-16:00, day tables hold each day at midnight. A
// controller given source() sees the sessions added later too.
class Tables {
 public:
  Tables() = default;
  // A copy would share the map behind byType_, and sessions added to one object would show up in
  // the other.
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  // Builds a new table and puts it in place of the earlier one, so a second call for the same type
  // replaces the days instead of extending them. Types 1, 10 and 11 share one entry and replace
  // each other too. A table someone already holds is left as it was.
  void addSessions(int chartType, const std::vector<Day>& days) {
    auto t = std::make_shared<ChartTimeTable>();
    t->chartType = chartType == 1 || chartType == 10 || chartType == 11 ? 1 : chartType;
    t->marketID = 1;
    for (const auto& [y, m, d] : days) {
      // Each day becomes a single section whose start and end are the same midnight; other types
      // get a morning and an afternoon section, two for each day.
      if (chartType >= 2 && chartType <= 5) {
        // Day tables count whole days from midnight.
        t->aryTimeSection.push_back(std::make_shared<JQTimeSection>(hk(y, m, d), hk(y, m, d)));
      } else {
        t->aryTimeSection.push_back(std::make_shared<JQTimeSection>(hk(y, m, d, 9, 30), hk(y, m, d, 12, 0)));
        t->aryTimeSection.push_back(std::make_shared<JQTimeSection>(hk(y, m, d, 13, 0), hk(y, m, d, 16, 0)));
      }
    }
    // Grouping uses the type the caller gave, not the shared one, so sessions added as type 10 or
    // 11 are stored under 1 but grouped for their own type.
    t->aryGroupedTimeSection = *JQTimeTableTrade::groupedTimeSectionForTimeSection(t->aryTimeSection, chartType, 1);
    (*byType_)[t->chartType] = t;
  }

  // Expects the type already reduced: table(10) finds nothing, because those sessions are stored
  // under 1. The source below does that step itself.
  std::shared_ptr<const ChartTimeTable> table(int protocolType) const {
    auto it = byType_->find(protocolType);
    return it == byType_->end() ? nullptr : it->second;
  }

  // No latest minute time: the intraday reserve is kept.
  ChartTimeTableSource source() const {
    // The function holds its own reference to the map, so it sees sessions added later and stays
    // usable after the Tables object is gone. It ignores the market.
    auto tables = byType_;
    return {[tables](uint8_t, int type) -> std::shared_ptr<const ChartTimeTable> {
              // One-minute K-lines and multi-day charts are laid out on the minute table.
              auto it = tables->find(type == 10 || type == 11 ? 1 : type);
              return it == tables->end() ? nullptr : it->second;
            },
            {}};
  }

 private:
  std::shared_ptr<std::map<int, std::shared_ptr<ChartTimeTable>>> byType_ =
      std::make_shared<std::map<int, std::shared_ptr<ChartTimeTable>>>();
};

// A smooth day of prices around `base` (thousandths), a little different each day.
inline uint32_t pricePath(size_t n, size_t day, uint32_t base) {
  // Adds a slow wave of 1.2 percent, repeating about every 232 slots, and a quick one of 0.3
  // percent, about every 57. Each day also shifts the slow wave and lifts the level by 0.4
  // percent. With base 320000, slot 0 gives 320000 on day 0 and 324511 on day 1.
  const double wave = std::sin(double(n) / 37.0 + double(day)) * 0.012 + std::sin(double(n) / 9.0) * 0.003;
  return static_cast<uint32_t>(double(base) * (1.0 + wave + 0.004 * double(day)));
}

// Chart data laid out on the table of its type, every section filled with
// real items (the last `futureSlots` slots of the last section stay
// placeholders of times to come).
inline std::shared_ptr<JQChartData> filledChartData(const Tables& tables, uint64_t stockID, int chartType,
                                                    uint32_t base = 320000, size_t futureSlots = 0) {
  auto data = JQChartData::chartDataWithStockID(stockID, chartType,
                                                ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
  const int protocol = chartType == 1 || chartType == 10 || chartType == 11 ? 1 : chartType;
  auto table = tables.table(protocol);
  // Without sessions for the type the chart data is returned as it was made, with no items filled
  // in, so a forgotten addSessions shows up as an empty chart and not as an error here.
  if (!table) return data;
  data->updateDataSectionWithTradeTimeTable(*table, 0);
  auto& sections = data->aryDataSections();
  for (size_t s = 0; s < sections.size(); ++s) {
    auto& section = *sections[s];
    JQChartItems items;
    const auto& sectionItems = section.aryItems();
    // Only the last section keeps slots to come: with 100 slots and futureSlots 30, slots 0 to 69
    // are real and 70 to 99 are not. A number larger than that section is ignored altogether, and
    // every slot becomes real.
    const size_t real = s + 1 == sections.size() && futureSlots <= sectionItems.size()
                            ? sectionItems.size() - futureSlots
                            : sectionItems.size();
    for (size_t n = 0; n < sectionItems.size(); ++n) {
      if (n >= real) {
        // A time still to come.
        auto future = std::make_shared<JQSnapshotItem>();
        // Each new item takes over the time of the slot it replaces, which keeps the layout the
        // table gave.
        future->setTime(sectionItems[n]->time());
        future->setItemType(JQChartDataItemTypeFuture);
        items.push_back(future);
        continue;
      }
      // The section index serves as the day, so neighbouring sections differ in level and shape.
      const uint32_t p = pricePath(n, s, base);
      // Type 10 is laid out on the minute table but holds K-line items, so it belongs to the other
      // branch.
      if (chartType == 1 || chartType == 11) {
        auto m = std::make_shared<JQMinuteItem>();
        m->setTime(sectionItems[n]->time());
        m->setPrice(p);
        m->setAverage(base);
        // Volumes run from 1000 to 17000 and start again every 17 slots, so bars differ in height
        // but stay predictable.
        m->setVolume(1000 * (n % 17 + 1));
        m->setTurnover(uint64_t(p) * 1000 * (n % 17 + 1));
        items.push_back(m);
      } else {
        auto k = std::make_shared<JQKLineItem>();
        k->setTime(sectionItems[n]->time());
        k->setPrice(p);
        // The open is the price three slots further along the path. For slot 0 of section 0 at
        // base 320000 that is open 320625 and close 320000, with a high of 321425 and a low of
        // 319200.
        k->setOpenPrice(pricePath(n + 3, s, base));
        k->setHighestPrice(std::max(p, k->openPrice()) + 800);
        // Subtracts in unsigned arithmetic, so the base must be well above 800 or the low wraps to
        // a huge price.
        k->setLowestPrice(std::min(p, k->openPrice()) - 800);
        k->setVolume(100000 * (n % 13 + 1));
        // The cast has to come first: 320000 * 100000 is 32000000000, far beyond 32 bits.
        k->setTurnover(uint64_t(p) * 100000 * (n % 13 + 1));
        items.push_back(k);
      }
    }
    // Done after the loop because sectionItems refers to the section's present list, which is read
    // until the last slot.
    section.setAryItems(std::move(items));
    section.setHasChartData(true);
    section.setLastClosePrice(base);
  }
  data->updateSectionIndexItem();
  // The contents changed after the layout, and the higher version lets a holder that compares
  // versions notice it.
  data->setDataVersion(data->dataVersion() + 1);
  return data;
}

// One log for the widget's calls to the controller and to its content views.
using CallLog = std::vector<std::string>;

// Answers a view from the map a test fills and logs each request as a verb and a key such as
// "fetch 700/1". It delivers nothing by itself: after a fetch the test has to tell the view that
// data arrived. The log is a plain pointer and must outlive the controller.
class FakeChartDataController : public JWQChartDataControlling {
 public:
  explicit FakeChartDataController(CallLog* log) : log_(log) {}

  std::shared_ptr<JQChartData> registerView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    log_->push_back("register " + key(*view));
    // Logged and recorded before the refusal below, so refused views appear as well. The list owns
    // its views and unregistering does not take them out, which keeps them alive until the list is
    // cleared or the controller goes.
    registered.push_back(view);
    // Refused as the real controller refuses: no stock, no type, no ID.
    if (!view->stock() || view->chartType() == 0 || view->stockID() == 0) return nullptr;
    // A stock and type in the map get the same object at each registration; others get new chart
    // data that is not stored here.
    auto it = data.find({view->stockID(), view->chartType()});
    return it != data.end()
               ? it->second
               : JQChartData::chartDataWithStockID(view->stockID(), view->chartType(),
                                                   ChartDataEnvironment(JQAppData::shareInstance()->weak_from_this()));
  }
  void unRegisterView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    log_->push_back("unregister " + key(*view));
  }
  bool fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    log_->push_back("fetch " + key(*view));
    return fetchAnswer;
  }
  bool fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) override {
    log_->push_back("fetchSnapshot " + key(*view));
    return false;
  }

  static std::string key(const JQChartDataViewProtocol& view) {
    return std::to_string(view.stockID()) + "/" + std::to_string(view.chartType());
  }

  bool fetchAnswer = false;
  std::map<std::pair<uint64_t, int>, std::shared_ptr<JQChartData>> data;
  std::vector<std::shared_ptr<JQChartDataViewProtocol>> registered;

 private:
  CallLog* log_;
};

inline std::string stockText(const std::shared_ptr<JQStock>& s) { return s ? std::to_string(s->ID()) : "nil"; }

// Content views that log the widget's calls, then do what the real ones do.
template <class Base>
class LoggingContentView : public Base {
 public:
  // The base is built before the log and name are set, and virtual calls from its constructor do
  // not reach these overrides, so construction itself logs nothing.
  template <class... Args>
  LoggingContentView(CallLog* log, std::string name, Args&&... args)
      : Base(std::forward<Args>(args)...), log_(log), name_(std::move(name)) {}

  // The overrides log first and call the base afterwards, so calls the base makes to other
  // overrides appear after the one that caused them.
  void setStock(const std::shared_ptr<JQStock>& s) override {
    note("setStock " + stockText(s));
    Base::setStock(s);
  }
  void setType(int t) override {
    note("setType " + std::to_string(t));
    Base::setType(t);
  }
  void setChartData(const std::shared_ptr<JQChartData>& d) override {
    note(std::string("setChartData ") + (d ? "data" : "nil"));
    Base::setChartData(d);
  }
  void clearCurrentState() override {
    note("clearCurrentState");
    Base::clearCurrentState();
  }
  void endChartCrossInfoSession() override {
    note("endChartCrossInfoSession");
    Base::endChartCrossInfoSession();
  }
  void saveChartDataSectionRangeItem() override {
    note("saveChartDataSectionRangeItem");
    Base::saveChartDataSectionRangeItem();
  }
  void willBeRemoveFromSuperView() override {
    note("willBeRemoveFromSuperView");
    Base::willBeRemoveFromSuperView();
  }
  // Flags are logged as 1 or 0, for example "kline.setShowCrossInfoWindow 1".
  void setShowCrossInfoWindow(bool b) override {
    note("setShowCrossInfoWindow " + std::to_string(b));
    Base::setShowCrossInfoWindow(b);
  }
  void setShowCrossInfoDetailWindow(bool b) override {
    note("setShowCrossInfoDetailWindow " + std::to_string(b));
    Base::setShowCrossInfoDetailWindow(b);
  }
  void setDrawGridLine(bool b) override {
    note("setDrawGridLine " + std::to_string(b));
    Base::setDrawGridLine(b);
  }
  void setDisableCrossInfo(bool b) override {
    note("setDisableCrossInfo " + std::to_string(b));
    Base::setDisableCrossInfo(b);
  }
  // Only the call is logged, without the rectangle; setFrame does the same.
  void setRestrictedCrossInfoRectInScreen(const uikit::Rect& r) override {
    note("setRestrictedCrossInfoRectInScreen");
    Base::setRestrictedCrossInfoRectInScreen(r);
  }
  void setShowPriceLine(bool b) override {
    note("setShowPriceLine " + std::to_string(b));
    Base::setShowPriceLine(b);
  }
  void setShowInfoMine(bool b) override {
    note("setShowInfoMine " + std::to_string(b));
    Base::setShowInfoMine(b);
  }
  void setShouldTrackMouseAlwaysForCrossLine(bool b) override {
    note("setShouldTrackMouseAlwaysForCrossLine " + std::to_string(b));
    Base::setShouldTrackMouseAlwaysForCrossLine(b);
  }
  void setCrossLineInfoType(int k) override {
    note("setCrossLineInfoType " + std::to_string(k));
    Base::setCrossLineInfoType(k);
  }
  void didFetchChartData() override {
    note("didFetchChartData");
    Base::didFetchChartData();
  }
  void didFetchSubscribeChartData() override {
    note("didFetchSubscribeChartData");
    Base::didFetchSubscribeChartData();
  }
  void clearCachedDataRangeItem() override {
    note("clearCachedDataRangeItem");
    Base::clearCachedDataRangeItem();
  }
  void setFrame(const uikit::Rect& f) override {
    note("setFrame");
    Base::setFrame(f);
  }

 protected:
  void note(const std::string& what) {
    // A null log turns recording off while the view works as usual.
    if (log_) log_->push_back(name_ + "." + what);
  }

 private:
  CallLog* log_;
  std::string name_;
};

class LoggingMinuteView : public LoggingContentView<JWQMinuteView> {
 public:
  using LoggingContentView<JWQMinuteView>::LoggingContentView;
  void setIsHistoryMinute(bool b) override {
    note("setIsHistoryMinute " + std::to_string(b));
    JWQMinuteView::setIsHistoryMinute(b);
  }
  void setDisplayHistoryMinuteTime(uint32_t t) override {
    note("setDisplayHistoryMinuteTime " + std::to_string(t));
    JWQMinuteView::setDisplayHistoryMinuteTime(t);
  }
  void setMinuteDelegate(JWQChartViewDelegate* d) override {
    note("setMinuteDelegate");
    JWQMinuteView::setMinuteDelegate(d);
  }
  void updateWithTypeChanged() override {
    note("updateWithTypeChanged");
    JWQMinuteView::updateWithTypeChanged();
  }
};

class LoggingKlineView : public LoggingContentView<JWQKlineRootView> {
 public:
  using LoggingContentView<JWQKlineRootView>::LoggingContentView;
  void setMainViewIndicator(int t) override {
    note("setMainViewIndicator " + std::to_string(t));
    JWQKlineRootView::setMainViewIndicator(t);
  }
  void setAryIndependentIndicator(const std::vector<int>& types) override {
    std::string list;
    // Types are joined by commas, as in "1,2,3". An empty list leaves the name with a trailing
    // space, which an expected entry has to include.
    for (int t : types) list += (list.empty() ? "" : ",") + std::to_string(t);
    note("setAryIndependentIndicator " + list);
    JWQKlineRootView::setAryIndependentIndicator(types);
  }
};

// A factory whose views log into `log` and count how often each kind was made.
struct LoggingFactory {
  CallLog* log;
  int minuteMade = 0;
  int klineMade = 0;
  bool lastHasHeader = false;
  bool lastHasSnapshot = false;

  // Both functions capture this factory by pointer, so it must stay alive and in place for as long
  // as a widget may still make views.
  JWQChartView::ContentViewFactory make() {
    JWQChartView::ContentViewFactory f;
    f.makeMinuteView = [this](const uikit::Rect& frame, bool hasHeader, int kind) {
      ++minuteMade;
      lastHasHeader = hasHeader;
      log->push_back("make minute");
      return std::make_shared<LoggingMinuteView>(log, "minute", frame, hasHeader, kind);
    };
    f.makeKlineRootView = [this](const uikit::Rect& frame, bool hasSnapshot, bool hasBar, int kind) {
      ++klineMade;
      // The field is shared with the minute view and tells about whichever view was made last,
      // while lastHasSnapshot is set here only and keeps its value when a minute view is made.
      lastHasHeader = hasBar;
      lastHasSnapshot = hasSnapshot;
      log->push_back("make kline");
      return std::make_shared<LoggingKlineView>(log, "kline", frame, hasSnapshot, hasBar, kind);
    };
    return f;
  }
};

}  // namespace charttestui
