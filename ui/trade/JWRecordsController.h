#pragma once

// The order and trade records of one account: today's from the account's
// live lists, one past day or a whole month from the trade server's history,
// fetched page by page. A date panel with a month calendar marks the days
// that have records. A tap on an order opens its details.
//
// Each history fetch has a generation that travels as the request context:
// pages of an earlier fetch are dropped. Each kind (orders, trades) collects
// its pages apart and is swapped in whole when its own last page comes, so a
// table never shows a half-filled list; a repeated cursor or the page cap
// ends that kind's fetch, and a fetch whose last pages do not come within
// the time-out shows empty tables. Main thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/ObserverToken.h"
#include "platform/Timer.h"
#include "ui/trade/JWCalendar.h"
#include "ui/trade/JWOrderListController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"

class JQCalendar;
class JQOrder;
class JQTrade;

class JWRecordsController : public JWOrderListController, public JWCalendarDelegate {
 public:
  // A fetch that has not ended by then shows empty tables.
  static constexpr double kFetchTimeout = 30;
  // More pages than this of one kind end its fetch.
  static constexpr int kMostPages = 200;

  JWRecordsController() = default;
  explicit JWRecordsController(FromStoryboard tag) : JWOrderListController(tag) {}
  ~JWRecordsController() override;

  void viewDidLoad() override;

  int mode() const { return mode_; }
  const std::optional<int64_t>& pickedDate() const { return pickedDate_; }
  // Shows the date by the mode and, in modes 1 and 2, fetches its records.
  void setPickedDate(int64_t unixSeconds);

  const std::vector<std::shared_ptr<JQOrder>>& orders() const { return orders_; }
  const std::vector<std::shared_ptr<JQTrade>>& traders() const { return traders_; }
  double fromDate() const { return fromDate_; }
  double toDate() const { return toDate_; }
  // The generation of the current fetch (the requests' context).
  int64_t fetchGeneration() const { return generation_; }
  bool fetching() const { return !ordersKind_.done || !tradesKind_.done; }
  const std::map<int, std::map<int, std::vector<int>>>& enableYears() const { return enableYears_; }

  uikit::Label* dateLabel() const { return dateLabel_.get(); }
  uikit::Button* dateSelectedButton() const { return dateSelectedButton_.get(); }
  uikit::TableView* ordersHistoryTableView() const { return ordersTable_.get(); }
  uikit::TableView* tradesHistoryTableView() const { return tradesTable_.get(); }
  uikit::View* dateSelectedView() const { return dateSelectedView_.get(); }
  JWCalendar* calendarView() const { return calendarView_.get(); }
  uikit::Button* allButton() const { return allButton_.get(); }
  uikit::Button* todayButton() const { return todayButton_.get(); }
  static uikit::Rect appearRect() { return {0, 0, 320, 350}; }
  static uikit::Rect disAppearRect() { return {0, -350, 320, 350}; }

  void handleDateSelectedButton();
  void onHide();
  void onMonth();
  void onToday();
  void fetchOrders();

  bool enabledDateComponents(JWCalendar& calendar, const JQDateComponents& components) override;
  void didPickDateComponents(JWCalendar& calendar, const JQDateComponents& components, bool isNavigate) override;

  // Any touch on the tables puts the date panel away.
  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override;

 private:
  // The pages of one kind of the current fetch.
  struct Kind {
    std::vector<platform::Value> records;
    std::set<int32_t> cursors;
    int pages = 0;
    bool done = true;
  };

  bool isUS() const;
  const JQCalendar& accountCalendar() const;
  int64_t now() const;
  void showDateLabel();
  void reloadTables();
  void copyToday();
  void onDatesReply(const platform::Notification& n);
  void onHistoryPage(const platform::Notification& n, bool ordersKind);
  void onTradesToday(const platform::Notification& n);
  void endKind(bool ordersKind);
  void onFetchTimeout(int64_t generation);
  void requestDatesOfYear(int year);
  std::shared_ptr<uikit::TableViewCell> orderRow(uikit::TableView& table, std::size_t index);
  std::shared_ptr<uikit::TableViewCell> tradeRow(uikit::TableView& table, std::size_t index);
  void openDetails(std::size_t index);

  int mode_ = 0;
  std::optional<int64_t> pickedDate_;
  bool datePicked_ = false;
  std::vector<std::shared_ptr<JQOrder>> orders_;
  std::vector<std::shared_ptr<JQTrade>> traders_;
  double fromDate_ = 0;
  double toDate_ = 0;
  int64_t generation_ = 0;
  Kind ordersKind_, tradesKind_;
  platform::Timer timeout_;
  std::map<int, std::map<int, std::vector<int>>> enableYears_;

  std::shared_ptr<uikit::Label> dateLabel_;
  std::shared_ptr<uikit::Button> dateSelectedButton_;
  std::shared_ptr<uikit::TableView> ordersTable_, tradesTable_;
  std::shared_ptr<uikit::View> dateSelectedView_;
  std::shared_ptr<JWCalendar> calendarView_;
  std::shared_ptr<uikit::Button> allButton_, todayButton_, hideButton_;
  std::vector<platform::ObserverToken> tokens_;
};
