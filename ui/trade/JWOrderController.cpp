#include "ui/trade/JWOrderController.h"

#include <algorithm>

#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/JWOrderCell.h"
#include "ui/trade/JWOrderRows.h"
#include "ui/trade/JWOrdersMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/uikit/Touch.h"

using namespace uikit;

JWOrderController::JWOrderController() : JWOrderController(false, false) {}
JWOrderController::JWOrderController(FromStoryboard) : JWOrderController(false, true) {}

JWOrderController::JWOrderController(bool us, bool fromStoryboard) : us_(us) {
  if (fromStoryboard && !us) JWSubAccountViewController::setSubAccount(orderactions::userAccount(false));
}

JWOrderController::~JWOrderController() {
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
  if (tap_) tap_->setDelegate(nullptr);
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
  tableView_ = std::make_shared<TableView>(Rect{0, top, bounds.width(), std::max(0.0, bounds.height() - top)});
  tableView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  tableView_->setBackgroundColor(Color::clear());
  tableView_->setDataSource(this);
  tableView_->setTableDelegate(this);
  root->addSubview(tableView_);

  std::weak_ptr<ViewController> weak = weak_from_this();
  tap_ = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& g) {
    if (g.state() != GestureRecognizer::Recognized) return;
    if (auto self = std::static_pointer_cast<JWOrderController>(weak.lock())) self->onTapTableView();
  });
  tap_->setDelegate(this);
  tap_->setCancelsTouchesInView(false);
  tableView_->addGestureRecognizer(tap_);

  if (us_) JWSubAccountViewController::setSubAccount(orderactions::userAccount(true));
  auto& center = platform::NotificationCenter::defaultCenter();
  auto again = [weak](const platform::Notification&) {
    if (auto self = std::static_pointer_cast<JWOrderController>(weak.lock())) self->refilter();
  };
  editToken_ = center.addObserver(kJQNotifyOrderEditResponse, nullptr, again);
  todayToken_ = center.addObserver(kJQNotifyOrderTodayResponsed, nullptr, again);
  observeOrders();
  filterOrdersWithType(0);
}

void JWOrderController::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  JWSubAccountViewController::setSubAccount(std::move(subAccount));
  if (isViewLoaded()) observeOrders();
}

void JWOrderController::observeOrders() {
  ordersToken_.reset();
  auto account = subAccount();
  if (!account) {
    refilter();
    return;
  }
  std::weak_ptr<ViewController> weak = weak_from_this();
  ordersToken_ =
      account->observe(JQSubAccount::kOrdersKey, platform::ObservingOptions::Initial | platform::ObservingOptions::New,
                       [weak](const platform::ObservedChange&) {
                         if (auto self = std::static_pointer_cast<JWOrderController>(weak.lock())) self->refilter();
                       });
}

void JWOrderController::setNavController(std::weak_ptr<NavigationController> nav) { navController_ = std::move(nav); }

void JWOrderController::filterOrdersWithType(int type) {
  orderSelectedRow_ = -1;
  todayOrders_.clear();
  if (auto account = subAccount()) {
    for (const auto& order : account->orders())
      if (order && (type != 1 || order->successQuantity() > 0)) todayOrders_.push_back(order);
  }
  jworders::sortNewestFirst(todayOrders_);
  type_ = type;
  if (tableView_) tableView_->reloadData();
}

int JWOrderController::numberOfRowsInSection(TableView&, int) {
  return std::max<int>(1, int(todayOrders_.size()));
}

std::shared_ptr<TableViewCell> JWOrderController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  if (todayOrders_.empty() || path.row < 0 || path.row >= int(todayOrders_.size()))
    return JWTableViewCell::noDataCell(table);
  auto cell = std::dynamic_pointer_cast<JWOrderCell>(table.dequeueReusableCellWithIdentifier(JWOrderCell::kReuseIdentifier));
  if (!cell || (dynamic_cast<JWUOrderCell*>(cell.get()) != nullptr) != us_)
    cell = us_ ? std::make_shared<JWUOrderCell>() : std::make_shared<JWOrderCell>();
  const auto& order = todayOrders_[size_t(path.row)];
  cell->setOrder(order);
  const bool open = path.row == orderSelectedRow_;
  cell->setShowControls(open && (remeasuring_ || order->editable() || order->removable()));
  cell->setNavController(navController_);
  cell->setManagers(managers_);
  return cell;
}

double JWOrderController::heightForRowAtIndexPath(TableView&, IndexPath path) {
  return !todayOrders_.empty() && path.row == orderSelectedRow_ ? jworders::kOpenRowHeight : jworders::kRowHeight;
}

double JWOrderController::heightForHeaderInSection(TableView&, int) { return jworders::kOrderHeaderHeight; }

std::shared_ptr<View> JWOrderController::viewForHeaderInSection(TableView&, int) {
  std::shared_ptr<JWHistoryHeaderCell> header =
      us_ ? std::make_shared<JWUHistoryHeaderCell>() : std::make_shared<JWHistoryHeaderCell>();
  header->label1()->setText(localized("名称代码"));
  header->label2()->setText(localized("交易状态"));
  header->label3()->setText(localized("数量价格"));
  return header;
}

void JWOrderController::didSelectRowAtIndexPath(TableView& table, IndexPath path) {
  table.deselectRowAtIndexPath(path, false);
  if (todayOrders_.empty() || path.row < 0 || path.row >= int(todayOrders_.size())) return;
  if (path.row != orderSelectedRow_) {
    orderSelectedRow_ = path.row;
  } else {
    auto* cell = dynamic_cast<JWOrderCell*>(table.cellForRowAtIndexPath(path));
    const bool shown = cell ? !cell->showControls() : false;
    if (!shown) orderSelectedRow_ = -1;
  }
  // The table measures its rows again; the rows it rebuilds keep the tap's state.
  remeasuring_ = true;
  table.reloadData();
  remeasuring_ = false;
}

void JWOrderController::onTapTableView() {
  if (orderSelectedRow_ < 0) return;
  orderSelectedRow_ = -1;
  if (tableView_) tableView_->reloadData();
}

bool JWOrderController::gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& touch) {
  for (View* v = touch.view(); v; v = v->superview())
    if (dynamic_cast<TableViewCell*>(v)) return false;
  return true;
}

JWUOrderController::JWUOrderController() : JWOrderController(true, false) {}
JWUOrderController::JWUOrderController(FromStoryboard) : JWOrderController(true, true) {}
