/*
 * Lists the subscription records and keeps the table level with the store. viewDidLoad builds the
 * table and the refresh header, then registers one observation and two notifications that all end
 * in handleNotify, which takes the record list again for the row and height callbacks to read. A
 * pull starts a fixed delay, after which doneReloadData closes the header and sends the request;
 * the rows change only when handleNotify runs.
 */
#include "ui/ipo/JWIPOSHistoryController.h"

#include <algorithm>

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "ui/ipo/JWIPOArtwork.h"
#include "ui/ipo/JWIPOData.h"
#include "ui/ipo/JWIPOManager.h"
#include "ui/ipo/JWIPOMetrics.h"
#include "ui/ipo/JWIPOOrderCell.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

JWIPOSHistoryController::JWIPOSHistoryController(std::weak_ptr<JWIPOManager> manager) : manager_(std::move(manager)) {}

JWIPOSHistoryController::~JWIPOSHistoryController() {
  // The timer's callback holds a plain `this`, so it must not fire once destruction has begun.
  doneReload_.cancel();
  if (tableView_) {
    // The table and the header were given `this` and are shared objects that another owner may
    // keep longer, so they are detached here.
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
  if (refreshView_) refreshView_->setDelegate(nullptr);
}

void JWIPOSHistoryController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  jwartwork::registerIpoArtwork();
  View* root = view().get();
  setTitle(localized("认购记录"));
  root->setBackgroundColor(jwipo::screenBackground());
  navigationItem().hidesBackButton = true;
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);

  tableView_ = std::make_shared<TableView>(root->bounds());
  tableView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  tableView_->setBackgroundColor(Color::clear());
  tableView_->setDataSource(this);
  tableView_->setTableDelegate(this);
  root->addSubview(tableView_);

  refreshView_ = std::make_shared<RefreshTableHeaderView>(Rect{0, -200, 320, 200});
  refreshView_->setDelegate(this);
  refreshView_->refreshLastUpdatedDate();
  tableView_->addSubview(refreshView_);

  // Registered after the table is made: Initial asks for a call with the present value too, which
  // fills the rows without waiting for a change.
  ordersToken_ = JWIPOData::sharedInstance()->observe(
      platform::keyPath(JWIPOData::kUserDataKey, JWUserIposData::kSubscribeOrdersKey),
      platform::ObservingOptions::Initial | platform::ObservingOptions::New,
      [this](const platform::ObservedChange&) { handleNotify(); });
  // A deletion changes the list in place, which only the notification tells.
  updateToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySubscribeHistoryUpdateSuccess, nullptr, [this](const platform::Notification&) { handleNotify(); });
  // A failure may leave the list as it was, but an empty table has to reload to change its
  // placeholder from no data to load failed.
  failureToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySubscribeHistoryUpdateFailed, nullptr, [this](const platform::Notification&) { handleNotify(); });
}

void JWIPOSHistoryController::handleNotify() {
  const auto userData = JWIPOData::sharedInstance()->userData();
  // The vector is copied while the records in it stay shared with the store. Without user data the
  // list becomes empty.
  recoredOrders_ = userData ? userData->subscribeOrders() : JWUserIposData::Orders{};
  if (tableView_) tableView_->reloadData();
}

int JWIPOSHistoryController::numberOfRowsInSection(TableView&, int) {
  // An empty list still has one row, which holds the placeholder.
  return std::max<int>(1, int(recoredOrders_.size()));
}

std::shared_ptr<TableViewCell> JWIPOSHistoryController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  if (recoredOrders_.empty()) {
    const auto manager = manager_.lock();
    return manager && manager->recordsRequestFailed() ? JWTableViewCell::loadFailedCell(table)
                                                      : JWTableViewCell::noDataCell(table);
  }
  auto cell = std::dynamic_pointer_cast<JWIPOOrderCell>(table.dequeueReusableCellWithIdentifier(JWIPOOrderCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<JWIPOOrderCell>(manager_);
  cell->setBackgroundColor(Color::clear());
  // The row is held within the list: with 5 records, row 7 shows record 4 and a negative row shows
  // record 0. The subtraction needs a list that is not empty, which the return above ensures.
  const size_t row = std::min<size_t>(size_t(std::max(0, path.row)), recoredOrders_.size() - 1);
  cell->setOrder(recoredOrders_[row]);
  return cell;
}

double JWIPOSHistoryController::heightForRowAtIndexPath(TableView&, IndexPath path) {
  // Has to make the same test for an empty list as cellForRowAtIndexPath, so that the placeholder
  // gets its own height and the list is not indexed.
  if (recoredOrders_.empty()) return jwipo::kNoDataRowHeight;
  const size_t row = std::min<size_t>(size_t(std::max(0, path.row)), recoredOrders_.size() - 1);
  return recoredOrders_[row]->removeable() ? jwipo::kRemovableRecordRowHeight : jwipo::kRecordRowHeight;
}

void JWIPOSHistoryController::scrollViewDidScroll(ScrollView& scrollView) {
  if (refreshView_) refreshView_->refreshScrollViewDidScroll(scrollView);
}

void JWIPOSHistoryController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
  if (refreshView_) refreshView_->refreshScrollViewDidEndDragging(scrollView);
}

void JWIPOSHistoryController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) {
  reloadTableViewDataSource();
}

bool JWIPOSHistoryController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) { return reloading_; }

std::optional<platform::Clock::WallTime> JWIPOSHistoryController::refreshTableHeaderDataSourceLastUpdated(
    RefreshTableHeaderView&) {
  // Gives the time of asking, not the time at which records last arrived.
  return platform::clock()->wallNow();
}

void JWIPOSHistoryController::reloadTableViewDataSource() {
  // Stays true until the timer fires, and the header is told so when it asks whether loading is
  // under way.
  reloading_ = true;
  // Held by the screen: a screen that goes takes the pending end with it.
  doneReload_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(jwipo::kRefreshDoneDelay),
                                         [this] { doneReloadData(); });
}

void JWIPOSHistoryController::doneReloadData() {
  // Cleared before the header is told, so that it hears "not loading" if it asks during the call.
  // The header closes after the fixed delay, whatever the request sent below brings.
  reloading_ = false;
  if (refreshView_ && tableView_) refreshView_->refreshScrollViewDataSourceDidFinishedLoading(*tableView_);
  if (auto manager = manager_.lock()) manager->requestSubscribedListWithPage(1);
}
