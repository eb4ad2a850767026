/*
 * Lists one account's orders of today and lets a tap open a row's buttons. Account changes and two
 * order notifications all lead to filterOrdersWithType, which closes the open row, rebuilds
 * todayOrders_ and reloads the table. The table's callbacks then read that vector by row index, so
 * the vector and the open row must change together. The Hong Kong and US lists share this code and
 * differ by the us_ flag.
 */
#include "ui/trade/JWOrderController.h"

#include <algorithm>

#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderRows.h"
#include "ui/trade/JWOrdersMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"

using namespace uikit;

JWOrderController::JWOrderController() : JWOrderController(false, false) {}
JWOrderController::JWOrderController(FromStoryboard) : JWOrderController(false, true) {}

JWOrderController::JWOrderController(bool us, bool fromStoryboard) : us_(us) {
  // The base setter is named outright because nothing is observed yet; viewDidLoad starts that.
  // The US list takes its account there too.
  if (fromStoryboard && !us) JWSubAccountViewController::setSubAccount(orderactions::userAccount(false));
}

void JWOrderController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  View* root = view().get();
  root->setBackgroundColor(jworders::screenBackground());
  const Rect bounds = root->bounds();
  double top = 0;
  if (showsTitleBand_) {
    const double band = jwIsSystemVersion7() ? 64 : 44;
    titleBGView_ = std::make_shared<View>(Rect{0, 0, bounds.width(), band});
    titleBGView_->setBackgroundColor(jworders::headerBackground());
    titleBGView_->setAutoresizingMask(AutoresizingFlexibleWidth);
    root->addSubview(titleBGView_);
    // The title ends 10 points above the band's lower edge: in a 64-point band it starts at 30, in
    // a 44-point one at 10.
    titleLabel_ = std::make_shared<Label>(Rect{0, band - 10 - 24, bounds.width(), 24});
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setFont(Font::boldSystemFont(17));
    titleLabel_->setTextColor(Color::whiteColor());
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setAutoresizingMask(AutoresizingFlexibleWidth);
    titleLabel_->setText(localized(us_ ? "美股今日委托" : "港股今日委托"));
    titleBGView_->addSubview(titleLabel_);
    top = band;
  }
  Rows rows;
  rows.count = [this] { return todayOrders_.size(); };
  rows.row = [this](TableView& table, std::size_t index) { return orderRow(table, index); };
  rows.rowHeight = jworders::kRowHeight;
  rows.openRowHeight = jworders::kOpenRowHeight;
  rows.headerHeight = jworders::kOrderHeaderHeight;
  rows.header = [this](TableView&) -> std::shared_ptr<View> {
    std::shared_ptr<JWHistoryHeaderCell> header =
        us_ ? std::make_shared<JWUHistoryHeaderCell>() : std::make_shared<JWHistoryHeaderCell>();
    header->setTitles({"名称代码", "交易状态", "数量价格"});
    return header;
  };
  rows.select = [this](TableView& table, std::size_t index) { toggleRow(table, index); };
  tableView_ = addTable(*root, Rect{0, top, bounds.width(), std::max(0.0, bounds.height() - top)},
                        AutoresizingFlexibleWidth | AutoresizingFlexibleHeight, std::move(rows));
  addTap(*tableView_, [](JWOrderListController& list) { static_cast<JWOrderController&>(list).onTapTableView(); });

  // Replaces any account set earlier. The base setter is enough, as observeOrders runs below, once
  // the table exists.
  if (us_) JWSubAccountViewController::setSubAccount(orderactions::userAccount(true));
  auto& center = platform::NotificationCenter::defaultCenter();
  // The observers hold the controller weakly, so they don't keep it alive, and a notification
  // after its end does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto again = [weak](const platform::Notification&) {
    if (auto self = std::static_pointer_cast<JWOrderController>(weak.lock())) self->refilter();
  };
  editToken_ = center.addObserver(kJQNotifyOrderEditResponse, nullptr, again);
  todayToken_ = center.addObserver(kJQNotifyOrderTodayResponsed, nullptr, again);
  observeOrders();
  // Fills the list for the first time and drops any filter chosen before the view loaded.
  filterOrdersWithType(0);
}

void JWOrderController::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  JWSubAccountViewController::setSubAccount(std::move(subAccount));
  if (isViewLoaded()) observeOrders();
}

void JWOrderController::observeOrders() {
  // Lets go of the previous account first, so that without a new one no old observation remains
  // and the list is simply emptied.
  ordersToken_.reset();
  if (!subAccount()) {
    refilter();
    return;
  }
  ordersToken_ = observeAccount(JQSubAccount::kOrdersKey,
                                [](JWOrderListController& list) { static_cast<JWOrderController&>(list).refilter(); });
}

void JWOrderController::filterOrdersWithType(int type) {
  // The open row is an index into the old list and could point at another order after the rebuild.
  setOpenRow(kNoRow);
  todayOrders_.clear();
  if (auto account = subAccount()) {
    for (const auto& order : account->orders())
      if (order && (type != 1 || order->successQuantity() > 0)) todayOrders_.push_back(order);
  }
  jworders::sortNewestFirst(todayOrders_);
  type_ = type;
  if (tableView_) tableView_->reloadData();
}

std::shared_ptr<TableViewCell> JWOrderController::orderRow(TableView& table, std::size_t index) {
  auto cell = JWOrderCell::dequeue(table, us_);
  const auto& order = todayOrders_[index];
  cell->setOrder(order);
  const bool open = int(index) == openRow();
  // During a tap's reload an open row shows its buttons whatever the order's status. Built at any
  // other time, it shows them only if the order can still be edited or removed.
  cell->setShowControls(open && (remeasuring_ || order->editable() || order->removable()));
  cell->setNavController(navController_);
  cell->setManagers(managers_);
  return cell;
}

void JWOrderController::toggleRow(TableView& table, std::size_t index) {
  if (int(index) != openRow()) {
    setOpenRow(int(index));
  } else {
    // An open row may have been rebuilt without its buttons, for an order that can no longer be
    // changed. A tap then keeps it open and the reload brings the buttons back; with buttons
    // showing, or no cell to ask, the tap closes it.
    auto* cell = dynamic_cast<JWOrderCell*>(table.cellForRowAtIndexPath({0, int(index)}));
    const bool shown = cell ? !cell->showControls() : false;
    if (!shown) setOpenRow(kNoRow);
  }
  // The table measures its rows again; the rows it rebuilds keep the tap's state.
  remeasuring_ = true;
  table.reloadData();
  remeasuring_ = false;
}

// Both constructors pass only flags: the US account is set in viewDidLoad, however the controller
// was made.
JWUOrderController::JWUOrderController() : JWOrderController(true, false) {}
JWUOrderController::JWUOrderController(FromStoryboard) : JWOrderController(true, true) {}
