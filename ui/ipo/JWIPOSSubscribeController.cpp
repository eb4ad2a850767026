/*
 * Lists the issues open for subscription and runs the subscribe, edit and withdraw actions of
 * their rows. Subscribing or editing sorts the issue's quantities on a background pool, slides a
 * second table up from below, asks for confirmation and hands the choice to the manager. Both
 * tables use this object as data source and delegate and are told apart by their tags; the
 * quantity table's tag also carries the action. The counter openings_ ties the delayed steps
 * together: each opening and each dismissal raises it, and a step that finds another number gives
 * up.
 */
#include "ui/ipo/JWIPOSSubscribeController.h"

#include <algorithm>

#include "platform/GlobalPool.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "ui/ipo/JWIPOArtwork.h"
#include "ui/ipo/JWIPOData.h"
#include "ui/ipo/JWIPOJson.h"
#include "ui/ipo/JWIPOMetrics.h"
#include "ui/ipo/JWIPOQuantListCell.h"
#include "ui/ipo/JWIPOSHistoryController.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/kit/JWURLScreen.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;

JWIPOSSubscribeController::JWIPOSSubscribeController(std::weak_ptr<JWIPOManager> manager)
    : manager_(std::move(manager)) {}

JWIPOSSubscribeController::~JWIPOSSubscribeController() {
  // The timer's callback holds a plain `this`, so it is stopped before anything else goes.
  doneReload_.cancel();
  // Both tables, the header and the recogniser were handed `this` and may be kept by other owners,
  // such as the view they sit in, so each is detached. The quantity table exists only while its
  // list is up.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
  if (quantTable_) {
    quantTable_->setDataSource(nullptr);
    quantTable_->setTableDelegate(nullptr);
  }
  if (refreshView_) refreshView_->setDelegate(nullptr);
  if (tap_) tap_->setDelegate(nullptr);
}

bool JWIPOSSubscribeController::tallScreen() { return Screen::isTall(); }

void JWIPOSSubscribeController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  jwartwork::registerIpoArtwork();
  View* root = view().get();
  setTitle(localized("新股认购"));
  root->setBackgroundColor(jwipo::screenBackground());

  recordButton_ = std::make_shared<Button>(jwipo::kRecordButtonFrame);
  recordButton_->setBackgroundImage(Image::named("topbtn_finish.png").stretchableImage(10, 10), ControlStateNormal);
  recordButton_->setTitle(localized("记录"), ControlStateNormal);
  recordButton_->setTitleColor(jwipo::lightText(), ControlStateNormal);
  recordButton_->titleLabel()->setFont(Font::boldSystemFont(15));
  recordButton_->setTitleEdgeInsets({0, 1, 0, 0});
  recordButton_->addTarget([this](Control&) { handleRecordButton(); }, ControlEventTouchUpInside);
  navigationItem().rightBarButtonItem = std::make_shared<BarButtonItem>(BarButtonItem{recordButton_, {}});

  tableView_ = std::make_shared<TableView>(root->bounds());
  tableView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  tableView_->setBackgroundColor(Color::clear());
  // The callbacks test this tag to know which table is asking. Any other value means the quantity
  // list.
  tableView_->setTag(kIssuesTag);
  tableView_->setDataSource(this);
  tableView_->setTableDelegate(this);
  root->addSubview(tableView_);

  // Sits on the root view, so a tap beside the quantity list closes it.
  // gestureRecognizerShouldReceiveTouch keeps buttons and quantity rows out of this.
  tap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
    if (g.state() == GestureRecognizer::Recognized) dismissPopupQuantListView();
  });
  tap_->setDelegate(this);
  root->addGestureRecognizer(tap_);

  refreshView_ = std::make_shared<RefreshTableHeaderView>(Rect{0, -200, 320, 200});
  refreshView_->setDelegate(this);
  refreshView_->refreshLastUpdatedDate();
  tableView_->addSubview(refreshView_);

  // Comes after the table is made, since Initial asks for a call with the present list as well as
  // later ones.
  listToken_ = JWIPOData::sharedInstance()->observe(
      JWIPOData::kEnableSubscribeStocksKey, platform::ObservingOptions::Initial | platform::ObservingOptions::New,
      [this](const platform::ObservedChange&) { reloadData(); });
  updateToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyEnableSubscribeUpdateSuccess, nullptr, [this](const platform::Notification&) { reloadData(); });
  // Reloads after a failure too, so that an empty table can change its placeholder to the load
  // failed one.
  failureToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyEnableSubscribeUpdateFailed, nullptr, [this](const platform::Notification&) { reloadData(); });
}

void JWIPOSSubscribeController::reloadData() {
  enableSubscribeIPOStocks_ = JWIPOData::sharedInstance()->enableSubscribeStocks();
  if (tableView_) tableView_->reloadData();
}

void JWIPOSSubscribeController::handleRecordButton() {
  // The records screen sends no request of its own when it loads, so its first page is asked for
  // here, before it is pushed.
  if (auto manager = manager_.lock()) manager->requestSubscribedListWithPage(1);
  auto records = ScreenRegistry::instantiateViewControllerWithIdentifier(JWIPOSHistoryController::kIdentifier);
  if (records && navigationController()) navigationController()->pushViewController(records, true);
}

// ---- tables

int JWIPOSSubscribeController::numberOfRowsInSection(TableView& table, int) {
  // The issue table keeps one row for the placeholder when there are no issues. The quantity table
  // gives its true count, which may be 0.
  if (table.tag() == kIssuesTag) return std::max<int>(1, int(enableSubscribeIPOStocks_.size()));
  return int(subscribeStockQuantList_.size());
}

std::shared_ptr<TableViewCell> JWIPOSSubscribeController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  if (table.tag() == kIssuesTag) {
    if (enableSubscribeIPOStocks_.empty()) {
      const auto manager = manager_.lock();
      // Without a manager, the plain no data row is shown.
      return manager && manager->listRequestFailed() ? JWTableViewCell::loadFailedCell(table)
                                                     : JWTableViewCell::noDataCell(table);
    }
    auto cell = std::dynamic_pointer_cast<JWIPOStockCell>(table.dequeueReusableCellWithIdentifier(JWIPOStockCell::kReuseIdentifier));
    if (!cell) cell = std::make_shared<JWIPOStockCell>();
    // shared_from_this needs the screen to be owned by a shared_ptr. The delegate is set on reused
    // cells as well as new ones.
    cell->setDelegate(std::static_pointer_cast<JWIPOSSubscribeController>(shared_from_this()));
    // Rows out of range are held to the first or last issue; the list is known not to be empty
    // here.
    const size_t row = std::min<size_t>(size_t(std::max(0, path.row)), enableSubscribeIPOStocks_.size() - 1);
    cell->setStock(enableSubscribeIPOStocks_[row]);
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<JWIPOQuantListCell>(
      table.dequeueReusableCellWithIdentifier(JWIPOQuantListCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<JWIPOQuantListCell>();
  if (subscribeStockQuantList_.empty() || !subscribeStock_) {
    cell->setQuant({});
    return cell;
  }
  const size_t row = std::min<size_t>(size_t(std::max(0, path.row)), subscribeStockQuantList_.size() - 1);
  const std::string& quant = subscribeStockQuantList_[row];
  const auto& prices = subscribeStock_->priceListDic();
  // The rows were sorted from a copy of the prices made at opening, while this reads the stock's
  // present map. A quantity not found there is shown with a cost of 0.
  const auto it = prices.find(quant);
  cell->setQuant(quant);
  cell->setCost(it == prices.end() ? 0 : it->second);
  cell->setCurrency(subscribeStock_->currency());
  return cell;
}

double JWIPOSSubscribeController::heightForRowAtIndexPath(TableView& table, IndexPath) {
  return table.tag() == kIssuesTag ? jwipo::kStockRowHeight : jwipo::kQuantRowHeight;
}

void JWIPOSSubscribeController::didSelectRowAtIndexPath(TableView& table, IndexPath path) {
  table.deselectRowAtIndexPath(path, false);
  // Issue rows do nothing when selected; their actions arrive through ipoStockCell.
  if (table.tag() == kIssuesTag || !subscribeStock_ || subscribeStockQuantList_.empty()) return;
  const size_t row = std::min<size_t>(size_t(std::max(0, path.row)), subscribeStockQuantList_.size() - 1);
  // The table's tag tells confirmQuantity whether this is a new subscription or an edit.
  confirmQuantity(table.tag(), subscribeStockQuantList_[row]);
}

void JWIPOSSubscribeController::confirmQuantity(int64_t tag, const std::string& quant) {
  // The caller has checked that subscribeStock_ is set. The local copy keeps the alert on this
  // issue even if the list is dismissed or opened for another one while the alert is up.
  const auto stock = subscribeStock_;
  const std::string message =
      localized("请确认是否认购") + " " + quant + localized("股") + " " + stock->name() + "(" + stock->code() + ")";
  auto alert = std::make_shared<JWAlertView>(localized("新股认购确认"), message);
  alert->setCornerRadius(8);
  alert->addButtonWithTitle(localized("取消"), JWAlertViewButtonTypeCancel, nullptr);
  // The alert may outlast the screen, so the screen and the manager are held weakly. The stock is
  // held strongly, and the quantity and tag are copied.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  alert->addButtonWithTitle(localized("确认认购"), JWAlertViewButtonTypeDefault,
                            [weakSelf, manager = manager_, stock, quant, tag](JWAlertView&) {
                              // Set before sending, because subscribeIPOStock is handed the stock
                              // alone, whereas editSubscribeWithStock also gets the quantity as an
                              // argument.
                              stock->setLocalSubscribeQuant(quant);
                              if (const auto sender = manager.lock(); sender && tag == kSubscribeTag) {
                                sender->subscribeIPOStock(stock);
                              } else if (sender) {
                                // Any tag other than kSubscribeTag is taken as an edit. With the
                                // manager gone nothing is sent, but the list is still dismissed.
                                sender->editSubscribeWithStock(stock, quant);
                              }
                              // Dismissed at once, without waiting for the manager's answer.
                              if (auto self = std::static_pointer_cast<JWIPOSSubscribeController>(weakSelf.lock())) {
                                self->dismissPopupQuantListView();
                              }
                            });
  alert->show();
}

void JWIPOSSubscribeController::scrollViewDidScroll(ScrollView& scrollView) {
  // The quantity table reports its scrolling here too, and it must not move the refresh header,
  // which belongs to the issue table.
  if (&scrollView == tableView_.get() && refreshView_) refreshView_->refreshScrollViewDidScroll(scrollView);
}

void JWIPOSSubscribeController::scrollViewDidEndDragging(ScrollView& scrollView, bool) {
  if (&scrollView == tableView_.get() && refreshView_) refreshView_->refreshScrollViewDidEndDragging(scrollView);
}

// ---- rows

void JWIPOSSubscribeController::ipoStockCell(JWIPOStockCell& cell, int32_t operation) {
  // Holds the stock for the whole action, apart from the cell, which may be reused for another
  // row.
  const auto stock = cell.stock();
  if (!stock) return;
  switch (operation) {
    case JWIPOStockCell::kOperationName: {
      // An issue without a prospectus address opens nothing.
      if (stock->prospectusString().empty() || !navigationController()) return;
      auto page = ScreenRegistry::instantiateViewControllerWithIdentifier(JWURLScreen::kIdentifier);
      auto* target = dynamic_cast<JWURLScreen*>(page.get());
      if (!target) return;
      target->initWithURLString(stock->prospectusString());
      navigationController()->pushViewController(page, true);
      return;
    }
    case JWIPOStockCell::kOperationSubscribe: creatPopopQuantListViewWithTag(kSubscribeTag, stock); return;
    // If the manager has gone this passes null, and showCancelAlertWithIPOStock falls back to the
    // shared one.
    case JWIPOStockCell::kOperationCancel: showCancelAlertWithIPOStock(stock, manager_.lock()); return;
    case JWIPOStockCell::kOperationEdit: creatPopopQuantListViewWithTag(kEditTag, stock); return;
    default: return;
  }
}

// ---- the quantity list

std::vector<std::string> JWIPOSSubscribeController::sortedQuantities(const std::map<std::string, uint64_t>& priceList) {
  // The map is ordered by text, which puts "10000" before "2000" and "2000" before "500"; sorting
  // by integer value gives 500, 2000, 10000. The sort is stable, so texts that read as the same
  // integer keep the map's order.
  std::vector<std::string> keys;
  keys.reserve(priceList.size());
  for (const auto& [quant, cost] : priceList) keys.push_back(quant);
  std::stable_sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    return jwipojson::integerOfText(a) < jwipojson::integerOfText(b);
  });
  return keys;
}

// First half of an opening: records the issue and sends its prices off to be sorted. The list
// appears only when showQuantList runs back on the main queue.
void JWIPOSSubscribeController::creatPopopQuantListViewWithTag(int64_t tag, const std::shared_ptr<JWIPOStock>& stock) {
  if (!stock) return;
  subscribeStock_ = stock;
  // If issue A takes number 1 and issue B number 2 before A's sort is back, A's answer finds
  // openings_ at 2 and is dropped.
  const uint64_t opening = ++openings_;
  // Sorted off the main queue; only the latest opening takes its answer.
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  auto main = platform::mainQueue();
  // The prices are copied into the task, so the pool thread never touches the stock or the screen.
  platform::GlobalPool::execute([weakSelf, main, tag, opening, prices = stock->priceListDic()] {
    auto sorted = sortedQuantities(prices);
    main->async([weakSelf, tag, opening, sorted = std::move(sorted)]() mutable {
      // The weak pointer is locked only here on the main queue, so the pool thread never holds the
      // screen and cannot be the one to destroy it.
      if (auto self = std::static_pointer_cast<JWIPOSSubscribeController>(weakSelf.lock())) {
        self->showQuantList(tag, opening, std::move(sorted));
      }
    });
  });
}

// Builds the popup at its hidden position; showQuantList slides it into place afterwards. The
// sorted quantities must be stored before this is called, because the table is loaded here.
void JWIPOSSubscribeController::buildQuantList(int64_t tag) {
  const bool tall = tallScreen();
  const double height = tall ? jwipo::kQuantListHeightTall : jwipo::kQuantListHeight;
  const double hiddenY = tall ? jwipo::kQuantListHiddenYTall : jwipo::kQuantListHiddenY;
  quantListPopupView_ = std::make_shared<View>(Rect{0, hiddenY, 320, height});
  quantListPopupView_->setBackgroundColor(jwipo::screenBackground());
  auto strip = std::make_shared<ImageView>(Rect{0, 0, 320, jwipo::kQuantTitleHeight});
  strip->setImage(Image::named("ipo_price_list_title_bg.png").stretchableImage(5, 5));
  quantListPopupView_->addSubview(strip);
  auto title = std::make_shared<Label>(Rect{0, 0, 320, jwipo::kQuantTitleHeight});
  title->setBackgroundColor(Color::clear());
  title->setTextAlignment(TextAlignment::Center);
  title->setFont(Font::boldSystemFont(15));
  title->setTextColor(jwipo::lightText());
  title->setText(localized("选择认购股数"));
  quantListPopupView_->addSubview(title);
  quantTable_ = std::make_shared<TableView>(Rect{0, jwipo::kQuantTitleHeight, 320, height - jwipo::kQuantTitleHeight});
  // Carries the chosen action through to didSelectRowAtIndexPath.
  quantTable_->setTag(tag);
  quantTable_->setBackgroundColor(Color::clear());
  quantTable_->setDataSource(this);
  quantTable_->setTableDelegate(this);
  quantListPopupView_->addSubview(quantTable_);
  quantTable_->reloadData();
  view()->addSubview(quantListPopupView_);
}

void JWIPOSSubscribeController::showQuantList(int64_t tag, uint64_t opening, std::vector<std::string> sorted) {
  // Drops a sort that has been overtaken by a newer opening or by a dismissal, since both raise
  // openings_.
  if (opening != openings_ || !subscribeStock_) return;
  subscribeStockQuantList_ = std::move(sorted);
  // The popup is still there if the list was already up or is on its way out. A dismissal under
  // way then finds a newer number when it ends and leaves the popup alone.
  if (!quantListPopupView_) {
    buildQuantList(tag);
  } else {
    // Opened again for another issue or action: its tag and rows now.
    quantTable_->setTag(tag);
    quantTable_->reloadData();
  }
  tableView_->setScrollEnabled(false);
  // Read before the scroll below moves the table; dismissPopupQuantListView returns to this
  // offset.
  tableOldContentOffSet_ = tableView_->contentOffset();
  size_t index = 0;
  for (size_t i = 0; i < enableSubscribeIPOStocks_.size(); ++i) {
    // Matched by code and not by pointer, so the row is found even if an update has put a new
    // object in the list. With no match, index stays 0 and the table goes to the top.
    if (enableSubscribeIPOStocks_[i]->code() == subscribeStock_->code()) {
      index = i;
      break;
    }
  }
  // Brings the chosen issue to the top of the table: the row with index 3 starts at three row
  // heights.
  tableView_->setContentOffset({0, double(index) * jwipo::kStockRowHeight}, true);

  const bool tall = tallScreen();
  const double restY = tall ? jwipo::kQuantListRestYTall : jwipo::kQuantListRestY;
  auto popup = quantListPopupView_;
  AnimationOptions options;
  // Lets a popup that is still sliding out turn back from where it is instead of jumping.
  options.beginFromCurrentState = true;
  Animator::animate(jwipo::kQuantListSlide, 0, options, [popup, restY] {
    const Rect f = popup->frame();
    // restY is where the popup's bottom edge comes to rest, so the top is the height above it: a
    // rest line of 400 and a height of 250 would give y = 150.
    popup->setFrame({f.x(), restY - f.height(), f.width(), f.height()});
  });
}

// Slides the list out and takes it apart only when the slide has ended, unless another opening or
// dismissal has begun by then.
void JWIPOSSubscribeController::dismissPopupQuantListView() {
  const bool tall = tallScreen();
  const double height = tall ? jwipo::kQuantListHeightTall : jwipo::kQuantListHeight;
  const double hiddenY = tall ? jwipo::kQuantListHiddenYTall : jwipo::kQuantListHiddenY;
  auto popup = quantListPopupView_;
  // Makes any sort still under way out of date, so it cannot bring the list back, and gives the
  // completion below its own number to check.
  const uint64_t opening = ++openings_;
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  AnimationOptions options;
  options.beginFromCurrentState = true;
  Animator::animate(
      jwipo::kQuantListSlide, 0, options,
      [popup, hiddenY, height] {
        if (popup) popup->setFrame({0, hiddenY, 320, height});
      },
      [weakSelf, popup, opening](bool) {
        auto self = std::static_pointer_cast<JWIPOSSubscribeController>(weakSelf.lock());
        // An opening since then keeps the list.
        if (!self || opening != self->openings_) return;
        if (popup) popup->removeFromSuperview();
        // The table may live on through another holder of the popup, so it must let go of this
        // screen before the pointers are dropped.
        if (self->quantTable_) {
          self->quantTable_->setDataSource(nullptr);
          self->quantTable_->setTableDelegate(nullptr);
        }
        // An empty pointer is what makes the next showQuantList build a new popup.
        self->quantListPopupView_.reset();
        self->quantTable_.reset();
        self->tableView_->setScrollEnabled(true);
        self->tableView_->setContentOffset(self->tableOldContentOffSet_, true);
        // Kept until the slide has ended, because quantity rows asked for in the meantime still
        // read their prices and currency from it. A confirmation alert has its own reference.
        self->subscribeStock_.reset();
      });
}

// ---- withdrawal

void JWIPOSSubscribeController::showCancelAlertWithIPOStock(const JWIPOManager::Subscription& object,
                                                            std::shared_ptr<JWIPOManager> manager) {
  // Only over the root container of the logged-in application.
  Window* window = Window::applicationWindow();
  // dynamic_cast gives null for a null pointer, so a window without a root controller returns here
  // as well.
  if (!window || !dynamic_cast<JWTradeViewPresenting*>(window->rootViewController().get())) return;
  std::string quantity, name, code, tradeID;
  // The variant holds either a stock from the issue list or an order from the records. Both give
  // the same four texts, so the rest need not know which it was. A null pointer of either kind
  // ends in the last branch and shows nothing.
  if (const auto* stock = std::get_if<std::shared_ptr<JWIPOStock>>(&object); stock && *stock) {
    quantity = (*stock)->orderQuant();
    name = (*stock)->name();
    code = (*stock)->code();
    tradeID = (*stock)->tidStr();
  } else if (const auto* order = std::get_if<std::shared_ptr<JWIPOOrder>>(&object); order && *order) {
    quantity = (*order)->buyCountStr();
    name = (*order)->stockName();
    code = (*order)->stockCodeStr();
    tradeID = (*order)->tidStr();
  } else {
    return;
  }
  // The trade id is what the manager is given to withdraw by, so without one no alert is shown.
  if (tradeID.empty()) return;
  const std::string message = localized("您确认撤回已提交的 ") + quantity + localized("股 ") + name + "(" + code + ")" +
                              localized("认购申请吗？");
  auto alert = std::make_shared<JWAlertView>(localized("撤回认购"), message);
  alert->setCornerRadius(8);
  if (!manager) manager = JWIPOManager::sharedInstance();
  // Holds the manager strongly and copies the object and id, so the withdrawal can still be sent
  // after the screen that asked for it has gone.
  alert->addButtonWithTitle(localized("确定"), JWAlertViewButtonTypeDefault, [manager, object, tradeID](JWAlertView&) {
    if (manager) manager->cancelSubscribeWithStock(object, tradeID);
  });
  alert->addButtonWithTitle(localized("返回"), JWAlertViewButtonTypeCancel, nullptr);
  alert->show();
}

// ---- the tap recogniser

bool JWIPOSSubscribeController::gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& touch) {
  // Climbs from the touched view through its superviews, so a touch on a label inside a button
  // counts as the button. Quantity rows are left to the table's own selection; a touch anywhere
  // else goes to the recogniser that dismisses the list.
  for (View* v = touch.view(); v; v = v->superview()) {
    if (dynamic_cast<JWIPOQuantListCell*>(v) || dynamic_cast<Button*>(v)) return false;
  }
  return true;
}

bool JWIPOSSubscribeController::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer,
                                                                              GestureRecognizer&) {
  // Lets the tap work beside other recognisers, such as a table's scrolling, rather than one
  // shutting out the other.
  return &recognizer == tap_.get();
}

// ---- pull-to-refresh

void JWIPOSSubscribeController::refreshTableHeaderDidTriggerRefresh(RefreshTableHeaderView&) {
  reloadTableViewDataSource();
}

bool JWIPOSSubscribeController::refreshTableHeaderDataSourceIsLoading(RefreshTableHeaderView&) { return reloading_; }

std::optional<platform::Clock::WallTime> JWIPOSSubscribeController::refreshTableHeaderDataSourceLastUpdated(
    RefreshTableHeaderView&) {
  // The header gets the time of asking, not the time of the last answer.
  return platform::clock()->wallNow();
}

void JWIPOSSubscribeController::reloadTableViewDataSource() {
  // Read by the header through refreshTableHeaderDataSourceIsLoading until doneReloadData clears
  // it.
  reloading_ = true;
  // Held by the screen: a screen that goes takes the pending end with it.
  doneReload_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(jwipo::kRefreshDoneDelay),
                                         [this] { doneReloadData(); });
}

void JWIPOSSubscribeController::doneReloadData() {
  // Cleared before the header is told, in case it asks again during that call.
  reloading_ = false;
  if (refreshView_ && tableView_) refreshView_->refreshScrollViewDataSourceDidFinishedLoading(*tableView_);
  // Sent only after the delay, with the header already closing. New rows come later, when one of
  // the observers set in viewDidLoad calls reloadData.
  if (auto manager = manager_.lock()) manager->requestIpoStockList();
}
