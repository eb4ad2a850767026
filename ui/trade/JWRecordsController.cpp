/*
 * Lists the orders and trades of one account in two tables, for today (mode_ 0), one day (mode_ 1)
 * or a whole month (mode_ 2). Today's rows are copied from the account; the other modes pass
 * through setPickedDate to fetchOrders, which asks the trade manager for pages that onHistoryPage
 * collects and endKind turns into rows. The dates the account has records for are requested when
 * the view loads, and the first reply decides which day is shown. generation_ marks the current
 * fetch, so late pages and timers of an earlier one are ignored.
 */
#include "ui/trade/JWRecordsController.h"

#include <algorithm>

#include "engine/core/JQAppData.h"
#include "engine/core/JQCalendar.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTrade.h"
#include "engine/core/JQTradeManager.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderDetailsController.h"
#include "ui/trade/JWOrderRows.h"
#include "ui/trade/JWOrdersArtwork.h"
#include "ui/trade/JWOrdersMetrics.h"
#include "ui/trade/JWTradeCell.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

namespace {

constexpr double kRecordsBarHeight = 36;

// Day and month texts in the account's own zone, whatever the device's.
const JQDateFormatter& recordsFormatter(bool us, bool month) {
  // The four formatters are built on the first call and kept until the program ends, so the
  // returned references stay valid. make exists so that each can be configured inside its static
  // initialiser.
  static const auto make = [](JQDateFormatter* f, const char* pattern) {
    f->setDateFormat(pattern);
    return static_cast<const JQDateFormatter*>(f);
  };
  static const JQDateFormatter* hkDay = make(new JQHKTDateFormatter, "yyyy/MM/dd");
  static const JQDateFormatter* usDay = make(new JQUSTDateFormatter, "yyyy/MM/dd v");
  static const JQDateFormatter* hkMonth = make(new JQHKTDateFormatter, "yyyy/MM");
  static const JQDateFormatter* usMonth = make(new JQUSTDateFormatter, "yyyy/MM");
  if (us) return month ? *usMonth : *usDay;
  return month ? *hkMonth : *hkDay;
}

std::shared_ptr<Button> recordsPanelButton(const Rect& frame, const std::string& title) {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(localized(title), ControlStateNormal);
  button->setBackgroundImage(Image::named("calendar_unselected.png").stretchableImage(10, 10), ControlStateNormal);
  button->setTitleColor(jworders::lightTitle(), ControlStateNormal);
  button->titleLabel()->setFont(Font::fontWithName("STHeitiTC-Medium", 14));
  return button;
}

}  // namespace

JWRecordsController::~JWRecordsController() { timeout_.cancel(); }

// No account counts as Hong Kong, in step with accountCalendar, which then falls back to the Hong
// Kong calendar.
bool JWRecordsController::isUS() const {
  auto account = subAccount();
  return account && account->accountMarketType() == JQAccountMarketTypeUS;
}

const JQCalendar& JWRecordsController::accountCalendar() const {
  auto account = subAccount();
  return account ? account->calendar() : JQCalendar::defaultHongKongCalendar();
}

// Prefers the server's time, so a wrong device clock doesn't shift what counts as today; the
// device clock serves only while no server time is known. Fractions of a second are cut off.
int64_t JWRecordsController::now() const {
  if (auto server = JQAppData::shareInstance()->serverTime()) return static_cast<int64_t>(*server);
  return static_cast<int64_t>(platform::clock()->secondsSince1970());
}

void JWRecordsController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  jwartwork::registerOrdersArtwork();
  View* root = view().get();
  // The date panel waits above the view's top edge; unclipped it would
  // paint over the orders screen's tab row.
  root->setClipsToBounds(true);
  root->setBackgroundColor(jworders::screenBackground());
  const Rect b = root->bounds();
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<JWRecordsController>(weak.lock()); };

  dateLabel_ = std::make_shared<Label>(Rect{10, 6, b.width() - 110, 24});
  dateLabel_->setFont(Font::systemFont(14));
  dateLabel_->setTextColor(Color::whiteColor());
  dateLabel_->setBackgroundColor(Color::clear());
  root->addSubview(dateLabel_);
  dateSelectedButton_ = recordsPanelButton({b.width() - 94, 4, 84, 28}, "选择日期");
  dateSelectedButton_->addTarget([self](Control&) { if (auto s = self()) s->handleDateSelectedButton(); },
                                 ControlEventTouchUpInside);
  root->addSubview(dateSelectedButton_);

  // The tables share what the bar leaves: a view 436 high gives each (436 - 36) / 2 = 200, at y 36
  // and y 236. The lower bound of zero keeps a view shorter than the bar from giving negative
  // heights.
  const double half = std::max(0.0, (b.height() - kRecordsBarHeight) / 2);
  Rows orders;
  orders.count = [this] { return orders_.size(); };
  orders.row = [this](TableView& table, std::size_t index) { return orderRow(table, index); };
  orders.rowHeight = orders.openRowHeight = jworders::kRowHeight;
  orders.headerHeight = jworders::kRecordsHeaderHeight;
  orders.header = [this](TableView&) -> std::shared_ptr<View> {
    auto header = std::make_shared<JWHistoryHeaderCell>("JWOrderHeaderCell");
    header->setTitles({isUS() ? "美股订单" : "港股订单", "名称代码", "数量价格", "下单时间"});
    return header;
  };
  orders.select = [this](TableView&, std::size_t index) { openDetails(index); };
  Rows trades;
  trades.count = [this] { return traders_.size(); };
  trades.row = [this](TableView& table, std::size_t index) { return tradeRow(table, index); };
  trades.rowHeight = trades.openRowHeight = jworders::kRowHeight;
  trades.headerHeight = jworders::kRecordsHeaderHeight;
  trades.header = [](TableView&) -> std::shared_ptr<View> {
    auto header = std::make_shared<JWHistoryHeaderCell>("JWTradeHeaderCell");
    header->setTitles({"成交明细", "名称代码", "成交数量", "成交时间"});
    return header;
  };
  ordersTable_ = addTable(*root, {0, kRecordsBarHeight, b.width(), half}, AutoresizingFlexibleWidth, std::move(orders));
  tradesTable_ =
      addTable(*root, {0, kRecordsBarHeight + half, b.width(), half}, AutoresizingFlexibleWidth, std::move(trades));
  // The cast relies on the list passed in being this controller, which registers the tap on its
  // own table.
  addTap(*ordersTable_, [](JWOrderListController& list) { static_cast<JWRecordsController&>(list).onHide(); });

  auto& center = platform::NotificationCenter::defaultCenter();
  // Registers for any sender, so a change of account needs no new registration. In return each
  // handler has to compare n.object with the current account and drop what belongs to another.
  auto on = [&](const char* name, std::function<void(JWRecordsController&, const platform::Notification&)> f) {
    tokens_.push_back(center.addObserver(name, nullptr, [self, f](const platform::Notification& n) {
      if (auto s = self()) f(*s, n);
    }));
  };
  on(kJQNotifyDateHistoryResponsed, [](JWRecordsController& s, const platform::Notification& n) { s.onDatesReply(n); });
  on(kJQNotifyOrderHistoryResponsed,
     [](JWRecordsController& s, const platform::Notification& n) { s.onHistoryPage(n, true); });
  on(kJQNotifyTradeHistoryResponsed,
     [](JWRecordsController& s, const platform::Notification& n) { s.onHistoryPage(n, false); });
  on(kJQNotifyTradeTodayResponsed, [](JWRecordsController& s, const platform::Notification& n) { s.onTradesToday(n); });

  mode_ = 0;
  // Set directly rather than through setPickedDate, which would set datePicked_ and keep the first
  // dates reply from choosing the day. The observers above are in place before the request, so its
  // reply can't be missed.
  pickedDate_ = now();
  showDateLabel();
  requestDatesOfYear(accountCalendar().components(now()).year);
}

// The request carries the year in 16 bits; a year outside 0 to 65535 is dropped here instead of
// being cut down to a different one.
void JWRecordsController::requestDatesOfYear(int year) {
  if (year < 0 || year > 0xFFFF) return;
  if (auto manager = managers_.managerForSubAccount(subAccount()))
    manager->requestHistoryDatesInYear(static_cast<uint16_t>(year), platform::Value());
}

void JWRecordsController::showDateLabel() {
  if (!dateLabel_ || !pickedDate_) return;
  const int64_t date = *pickedDate_;
  const bool us = isUS();
  switch (mode_) {
    case 0:
      dateLabel_->setText(recordsFormatter(us, false).stringFromDate(date) + "  " + localized("今天"));
      break;
    case 1: {
      static const char* const kWeekdays[] = {"日", "一", "二", "三", "四", "五", "六"};
      // Weekdays count from 1 for Sunday, so 4 gives kWeekdays[3], Wednesday. The clamp keeps the
      // index between 0 and 6 whatever the calendar returns.
      const int weekday = std::clamp(accountCalendar().weekday(date), 1, 7);
      dateLabel_->setText(recordsFormatter(us, false).stringFromDate(date) + "  " + localized("星期") +
                          kWeekdays[weekday - 1]);
      break;
    }
    default:
      dateLabel_->setText(recordsFormatter(us, true).stringFromDate(date) + "  " + localized("全月"));
      break;
  }
}

// mode_ must be set before this call, because both the label and the choice to fetch depend on it.
// In mode 0 nothing is fetched; onToday copies the account's rows itself. datePicked_ stays true
// from here on, so later dates replies leave the shown day alone.
void JWRecordsController::setPickedDate(int64_t unixSeconds) {
  pickedDate_ = unixSeconds;
  datePicked_ = true;
  showDateLabel();
  if (mode_ != 0) fetchOrders();
}

void JWRecordsController::reloadTables() {
  if (ordersTable_) ordersTable_->reloadData();
  if (tradesTable_) tradesTable_->reloadData();
}

// Sorts the screen's own lists, so the account's lists keep their order. Without an account both
// tables become empty.
void JWRecordsController::copyToday() {
  orders_.clear();
  traders_.clear();
  if (auto account = subAccount()) {
    orders_.assign(account->orders().begin(), account->orders().end());
    traders_.assign(account->trades().begin(), account->trades().end());
  }
  jworders::sortNewestFirst(orders_);
  jworders::sortNewestFirst(traders_);
}

// Ends a running fetch before showing today: the raised generation_ turns its late pages away, and
// the timer can no longer empty the tables.
void JWRecordsController::onToday() {
  mode_ = 0;
  // Pages still on their way belong to no fetch any more.
  ++generation_;
  timeout_.cancel();
  ordersKind_ = {};
  tradesKind_ = {};
  setPickedDate(now());
  copyToday();
  reloadTables();
  onHide();
}

// Widens the picked day to its month: with 2024/05/17 picked, the records from 2024/05/01 to
// 2024/05/31 are fetched.
void JWRecordsController::onMonth() {
  mode_ = 2;
  setPickedDate(pickedDate_.value_or(now()));
  onHide();
}

// Turns the picked date into a time range in the account's calendar and starts a new fetch of both
// kinds. In mode 2 a date of 2024/02/15 gives 2024/02/01 00:00:01 to 2024/02/29 23:59:59; in mode
// 1 both ends stay on the picked day.
void JWRecordsController::fetchOrders() {
  if (!pickedDate_) return;
  const JQCalendar& calendar = accountCalendar();
  JQDateComponents from = calendar.components(*pickedDate_);
  JQDateComponents to = from;
  if (mode_ == 2) {
    from.day = 1;
    to.day = calendar.daysInMonth(*pickedDate_);
  }
  from.hour = 0, from.minute = 0, from.second = 1;
  to.hour = 23, to.minute = 59, to.second = 59;
  fromDate_ = double(calendar.dateFromComponents(from));
  toDate_ = double(calendar.dateFromComponents(to));

  // Must come before the requests, which carry the new number. The old rows are cleared and the
  // tables reloaded at once, so no row of the former range stands under the new date.
  ++generation_;
  orders_.clear();
  traders_.clear();
  ordersKind_ = {};
  tradesKind_ = {};
  ordersKind_.done = false;
  tradesKind_.done = false;
  reloadTables();
  // Copied by value, so the timer compares the number of its own fetch with whatever generation_
  // is when it fires.
  const int64_t generation = generation_;
  std::weak_ptr<ViewController> weak = weak_from_this();
  timeout_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(kFetchTimeout), [weak, generation] {
    if (auto self = std::static_pointer_cast<JWRecordsController>(weak.lock())) self->onFetchTimeout(generation);
  });
  auto manager = managers_.managerForSubAccount(subAccount());
  // The tables are already empty at this point, and the timeout set above still runs.
  if (!manager) {
    LOG_WARN("no trade manager for the records' account; nothing fetched");
    return;
  }
  // Type 0 asks for orders and type 1 for trades, each from cursor 0. The generation travels as
  // the context, which onHistoryPage checks in the reply.
  manager->historyType(0, fromDate_, toDate_, 0, platform::Value(generation));
  manager->historyType(1, fromDate_, toDate_, 0, platform::Value(generation));
}

// Adds one page to its kind and asks for the next until the end flag comes. Pages for another
// account are dropped, as are those arriving once today is shown.
void JWRecordsController::onHistoryPage(const platform::Notification& n, bool ordersKind) {
  auto account = subAccount();
  if (!account || n.object != account.get() || mode_ == 0) return;
  const platform::Value* context = n.userInfo.find(kJQKeyContext);
  // If fetch 5 was started while pages of fetch 4 were under way, those still carry 4 and stop
  // here, so two ranges can't mix in one list.
  if (!context || context->asInt64() != generation_) {
    LOG_INFO("a history page of an earlier fetch is dropped");
    return;
  }
  Kind& kind = ordersKind ? ordersKind_ : tradesKind_;
  if (kind.done) return;
  if (const platform::List* records = n.userInfo.getList(kJQKeyRecords))
    kind.records.insert(kind.records.end(), records->begin(), records->end());
  ++kind.pages;
  const auto flag = n.userInfo.getInt64(kJQKeyPageFlag);
  // A missing flag ends the kind like -1 does. 0xFFFFFFFF is the same -1 when 32 bits were widened
  // without their sign.
  if (!flag || *flag == -1 || *flag == 0xFFFFFFFFll) {
    endKind(ordersKind);
    return;
  }
  const auto cursor = static_cast<int32_t>(*flag);
  // insert reports false for a cursor already seen, which would otherwise request the same pages
  // for ever: after cursors 10 and 20, another 10 ends the kind. The page limit stops a chain
  // whose cursors keep changing. Either way the records collected so far are shown.
  if (!kind.cursors.insert(cursor).second || kind.pages >= kMostPages) {
    LOG_WARN("{} history stops after {} pages (cursor {} repeated or too many pages)", ordersKind ? "order" : "trade",
             kind.pages, cursor);
    endKind(ordersKind);
    return;
  }
  if (auto manager = managers_.managerForSubAccount(account))
    manager->historyType(ordersKind ? 0 : 1, fromDate_, toDate_, cursor, platform::Value(generation_));
}

// Builds the rows of one kind from its collected records, skipping values that aren't of the
// expected class. The kinds end independently, so orders can appear while trades are still
// loading; the timer is cancelled only after both are done.
void JWRecordsController::endKind(bool ordersKind) {
  Kind& kind = ordersKind ? ordersKind_ : tradesKind_;
  kind.done = true;
  if (ordersKind) {
    orders_.clear();
    for (const auto& v : kind.records)
      if (auto order = v.asObject<JQOrder>()) orders_.push_back(std::move(order));
    jworders::sortNewestFirst(orders_);
  } else {
    traders_.clear();
    for (const auto& v : kind.records)
      if (auto trade = v.asObject<JQTrade>()) traders_.push_back(std::move(trade));
    jworders::sortNewestFirst(traders_);
  }
  kind.records.clear();
  if (ordersKind_.done && tradesKind_.done) timeout_.cancel();
  reloadTables();
}

// Acts only for the fetch that set the timer, and only while that is still running. Both tables
// are emptied, even if one kind had already ended, and the raised generation_ keeps pages arriving
// later from filling them again.
void JWRecordsController::onFetchTimeout(int64_t generation) {
  if (generation != generation_ || !fetching()) return;
  LOG_ERROR("the records from {} to {} did not come within {} s; shown empty", fromDate_, toDate_, kFetchTimeout);
  ++generation_;
  ordersKind_ = {};
  tradesKind_ = {};
  orders_.clear();
  traders_.clear();
  reloadTables();
}

// Matters only while today is shown. Orders are copied again along with the trades, so the two
// tables show the account at the same moment.
void JWRecordsController::onTradesToday(const platform::Notification& n) {
  auto account = subAccount();
  if (!account || n.object != account.get() || mode_ != 0) return;
  copyToday();
  reloadTables();
}

// Serves two ends: the first reply chooses the opening day, and every reply for this account that
// names its year adds to the days the calendar offers.
void JWRecordsController::onDatesReply(const platform::Notification& n) {
  auto account = subAccount();
  if (!account || n.object != account.get()) return;
  const JQCalendar& calendar = accountCalendar();
  std::vector<int64_t> times;
  if (const platform::List* list = n.userInfo.getList(kJQKeyTimes))
    for (const auto& v : *list)
      if (auto t = v.asInt64()) times.push_back(*t);
  // Opens on the last time in the reply, or on today if the list is empty or ends today. For
  // example, if it ends on a Friday and today is Sunday, that Friday is fetched as a single day.
  // Once a date has been set, this is skipped.
  if (!datePicked_) {
    if (times.empty() || calendar.isDateInSameDay(times.back(), now())) {
      onToday();
    } else {
      mode_ = 1;
      setPickedDate(times.back());
    }
  }
  std::map<int, std::vector<int>> months;
  for (int64_t t : times) {
    const JQDateComponents c = calendar.components(t);
    months[c.month].push_back(c.day);
  }
  if (auto year = n.userInfo.getInteger<int>(kJQKeyYear)) {
    // A month in the reply replaces the stored days of that month; months it doesn't mention keep
    // theirs. Without a year in the reply nothing is stored.
    auto& stored = enableYears_[*year];
    for (auto& [month, days] : months) stored[month] = std::move(days);
  }
  if (calendarView_) calendarView_->setNeedsDisplay();
}

// ---- the date panel

void JWRecordsController::handleDateSelectedButton() {
  // The panel is built on the first press and kept for later ones. It starts at disAppearRect, so
  // that the animation below has somewhere to slide in from.
  if (!dateSelectedView_) {
    dateSelectedView_ = std::make_shared<View>(disAppearRect());
    dateSelectedView_->setBackgroundColor(jworders::panelBackground());
    calendarView_ = std::make_shared<JWCalendar>(Rect{0, 0, 320, 300});
    calendarView_->setCalendar(accountCalendar());
    // The pointer shares ownership with the controller but points at its JWCalendarDelegate part.
    // shared_from_this requires that the controller is itself held by a shared_ptr.
    calendarView_->setDelegate(std::shared_ptr<JWCalendarDelegate>(shared_from_this(), this));
    calendarView_->setDate(pickedDate_.value_or(now()));
    dateSelectedView_->addSubview(calendarView_);
    auto line = std::make_shared<View>(Rect{10, 300, 300, 2});
    line->setBackgroundColor(jworders::panelLine());
    dateSelectedView_->addSubview(line);
    std::weak_ptr<ViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<JWRecordsController>(weak.lock()); };
    allButton_ = recordsPanelButton({10, 307, 100, 30}, "当月全部记录");
    allButton_->addTarget([self](Control&) { if (auto s = self()) s->onMonth(); }, ControlEventTouchUpInside);
    todayButton_ = recordsPanelButton({120, 307, 100, 30}, "今天");
    todayButton_->addTarget([self](Control&) { if (auto s = self()) s->onToday(); }, ControlEventTouchUpInside);
    hideButton_ = std::make_shared<Button>(Rect{230, 307, 80, 30});
    hideButton_->setImage(Image::named("calendar_hide.png"), ControlStateNormal);
    hideButton_->addTarget([self](Control&) { if (auto s = self()) s->onHide(); }, ControlEventTouchUpInside);
    for (auto& b : {allButton_, todayButton_, hideButton_}) dateSelectedView_->addSubview(b);
  }
  if (!dateSelectedView_->superview()) view()->addSubview(dateSelectedView_);
  auto panel = dateSelectedView_;
  Animator::animate(0.25, 0, AnimationOptions{AnimationCurve::EaseInOut, true}, [panel] { panel->setFrame(appearRect()); });
}

// The panel is moved out of sight but stays a subview, ready to slide back. Before it has first
// been opened this does nothing, so the other actions can call it without asking.
void JWRecordsController::onHide() {
  if (!dateSelectedView_ || !dateSelectedView_->superview()) return;
  auto panel = dateSelectedView_;
  Animator::animate(0.25, 0, AnimationOptions{AnimationCurve::EaseInOut, true},
                    [panel] { panel->setFrame(disAppearRect()); });
}

// A day can be picked only if a dates reply listed it. A year without a reply yet is disabled
// throughout, until onDatesReply stores its days and redraws the calendar.
bool JWRecordsController::enabledDateComponents(JWCalendar&, const JQDateComponents& c) {
  auto year = enableYears_.find(c.year);
  if (year == enableYears_.end()) return false;
  auto month = year->second.find(c.month);
  if (month == year->second.end()) return false;
  return std::find(month->second.begin(), month->second.end(), c.day) != month->second.end();
}

void JWRecordsController::didPickDateComponents(JWCalendar&, const JQDateComponents& c, bool isNavigate) {
  JQDateComponents day = c;
  day.hour = 12;  // the middle of the day, far from either edge
  const int64_t date = accountCalendar().dateFromComponents(day);
  // Picking a day closes the panel and shows that day. Moving to another month leaves the panel
  // open and shows the whole month, so the user can go on to choose a day.
  if (!isNavigate) {
    mode_ = 1;
    onHide();
    setPickedDate(date);
    return;
  }
  mode_ = 2;
  // Asks for a year's days only while none are stored, so paging through the months of a known
  // year sends no further dates request.
  if (!enableYears_.contains(c.year)) requestDatesOfYear(c.year);
  setPickedDate(date);
}

// ---- tables

std::shared_ptr<TableViewCell> JWRecordsController::orderRow(TableView& table, std::size_t index) {
  auto cell = JWOrderCell::dequeue(table, isUS());
  // Cells are reused, so the settings are made for every row and not just for a new cell.
  cell->setRecordsLayout(true);
  cell->setOrder(orders_[index]);
  cell->setShowControls(false);
  cell->setManagers(managers_);
  return cell;
}

// The two markets use separate reuse identifiers, so a recycled cell has the layout of the current
// account's market.
std::shared_ptr<TableViewCell> JWRecordsController::tradeRow(TableView& table, std::size_t index) {
  const bool us = isUS();
  const char* id = us ? JWUTradeCell::kReuseIdentifier : JWTradeCell::kReuseIdentifier;
  auto cell = std::dynamic_pointer_cast<JWTradeCell>(table.dequeueReusableCellWithIdentifier(id));
  if (!cell) cell = us ? std::make_shared<JWUTradeCell>() : std::make_shared<JWTradeCell>();
  cell->setTrade(traders_[index]);
  return cell;
}

// Does nothing without a navigation controller. The details screen is made directly if the
// registry gives none of the right class, and it receives the whole trades list along with the
// order.
void JWRecordsController::openDetails(std::size_t index) {
  auto nav = navController_.lock();
  if (!nav) return;
  auto details = std::dynamic_pointer_cast<JWOrderDetailsController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier("JWOrderDetailsController"));
  if (!details) details = std::make_shared<JWOrderDetailsController>();
  details->updateWithOrder(orders_[index], traders_);
  nav->pushViewController(details, true);
}

// Called while a touch is still being offered to the recognizer, so the date panel starts to hide
// even if the base class then refuses the touch.
bool JWRecordsController::gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
  onHide();
  return JWOrderListController::gestureRecognizerShouldReceiveTouch(recognizer, touch);
}
