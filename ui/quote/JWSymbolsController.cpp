/*
 * Shows the user's watched stocks in a table, with an index panel and a delayed-quote banner below
 * it. A change of the watch list, the sort type or the value type leads to reloadTableView, which
 * fills symbols_ directly or through a background sort; the table's rows are read from symbols_
 * alone. Moving a row or sending it to the top goes the other way: the order on screen is stored
 * in symbols_ and handed to the watch list. sortSequence_ ties both ways together, as a sort
 * result counts only while its number is the latest. The views must exist before the observers are
 * registered, because the initial callbacks already use them.
 */
#include "ui/quote/JWSymbolsController.h"

#include <algorithm>

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "platform/MainQueue.h"
#include "platform/UserDefaults.h"
#include "ui/kit/JWHUDWindow.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/kit/JWTipsView.h"
#include "ui/kit/JWTradeViewPresenting.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/JWQuoteNavController.h"
#include "ui/quote/JWSymbolTransformView.h"
#include "ui/quote/WatchListSort.h"
#include "ui/quote/WatchListStyle.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;
namespace style = watchliststyle;

namespace {

// A collapsed index panel is its mini view, 50 points high.
constexpr double kSymbolsCollapsedPanelBelow = 60;
// Values of the user's quote display state. 1 shows the banner with the button that switches to
// realtime, 0 shows the banner with text only, and 2 and 3 hide it.
constexpr int kSymbolsDelayedWithRealtime = 1;
constexpr int kSymbolsDelayedOnly = 0;

// A missing value and one that is not a list both count as 0, which watchStocksChanged treats like
// an empty watch list.
std::size_t symbolsListCount(const platform::Value* value) {
  const platform::List* list = value ? value->asList() : nullptr;
  return list ? list->size() : 0;
}

}  // namespace

void JWSymbolsController::registerScreens() {
  ScreenRegistry::registerScreen(kIdentifier, [] { return std::make_shared<JWSymbolsController>(); });
  // Its navigation controller walks the watched stocks on the quote screen.
  ScreenRegistry::registerScreen(kNavIdentifier, [] {
    return JWQuoteNavController::initWithCoder(ScreenRegistry::instantiateViewControllerWithIdentifier(kIdentifier));
  });
}

// The value type is shared by the process, so a screen created after a tap on a value column
// starts in the mode now in use.
JWSymbolsController::JWSymbolsController() { valueType_ = JWSymbolTransformView::valueType(); }

JWSymbolsController::~JWSymbolsController() {
  watchStocksObservation_.reset();
  quoteStateObservation_.reset();
  quoteServerStateObservation_.reset();
  cellNotice_.reset();
  valueTypeNotice_.reset();
  if (indexController_) {
    indexController_->invalidateTimer();
    indexController_->setDelegate({});
  }
  // The header and the table were given plain pointers to this controller. They are shared objects
  // that another owner may keep longer, so the pointers are cleared here.
  if (headerCell_) headerCell_->headerView()->setSortDelegate(nullptr);
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
}

// Built on first use, because a move or a top button may need the header as well as the table;
// callers can rely on a non-null result.
JWSymbolHeaderCell* JWSymbolsController::headerCell() {
  if (!headerCell_) {
    headerCell_ = std::make_shared<JWSymbolHeaderCell>();
    JWSymbolHeaderView* header = headerCell_->headerView();
    header->nameLabel()->setText(localized("名称代码"));
    header->nameLabel()->setTextColor(style::kCaption);
    header->priceLabel()->setText(localized("最新价"));
    header->setSortDelegate(this);
  }
  return headerCell_.get();
}

// ---- set-up

void JWSymbolsController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  setTitle(localized("自选股"));
  const bool tall = Screen::isTall();
  View& root = *view();
  root.setBackgroundColor(style::kBackground);

  tableView_ = std::make_shared<JWBaseTableView>(
      Rect{0, 0, style::kWidth, tall ? style::kTallTableHeight : style::kTableHeight});
  tableView_->setBackgroundColor(style::kBackground);
  tableView_->setRowHeight(style::kRowHeight);
  tableView_->setDataSource(this);
  tableView_->setTableDelegate(this);
  root.addSubview(tableView_);

  indexController_ = std::dynamic_pointer_cast<JWIndexController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWIndexController::kIdentifier));
  // When the registry yields no JWIndexController, one is made directly, so the calls below need
  // no null check.
  if (!indexController_) indexController_ = std::make_shared<JWIndexController>();
  indexController_->setMiniViewFrame(
      {0, tall ? style::kTallIndexMiniY : style::kIndexMiniY, style::kWidth, style::kIndexMiniHeight});
  indexController_->setDetailsViewFrame(
      {0, tall ? style::kTallIndexDetailsY : style::kIndexDetailsY, style::kWidth, style::kIndexDetailsHeight});
  // The panel starts collapsed, in its mini frame; updateTableFrame later reads this frame to
  // place the table's lower edge.
  indexController_->view()->setFrame(indexController_->miniViewFrame());
  // The pointer aims at the delegate base but shares this controller's ownership. shared_from_this
  // needs a shared_ptr that already owns the controller, so this set-up cannot run from the
  // constructor.
  indexController_->setDelegate(
      std::shared_ptr<JWIndexControllerDelegate>(shared_from_this(), static_cast<JWIndexControllerDelegate*>(this)));

  delayedView_ = std::make_shared<View>(
      Rect{0, tall ? style::kTallIndexMiniY : style::kIndexMiniY, style::kWidth, style::kBannerHeight});
  delayedView_->setBackgroundColor(style::kBackground);
  delayedView_->setHidden(true);
  delayedLabel_ = std::make_shared<Label>(delayedView_->bounds());
  delayedLabel_->setTextColor(style::kCaption);
  delayedLabel_->setBackgroundColor(Color::clear());
  delayedLabel_->setFont(style::kBannerFont);
  delayedView_->addSubview(delayedLabel_);
  // The banner has the same y as the collapsed panel and is added first, so the panel lies above
  // it wherever the two overlap.
  root.addSubview(delayedView_);
  root.addSubview(indexController_->view());

  addDefaultStockOnce();

  std::weak_ptr<ViewController> weak = weak_from_this();
  // The observers hold only a weak pointer and lock it for each call: they do not keep the screen
  // alive, and a call after its end finds null and does nothing.
  auto self = [weak] { return std::static_pointer_cast<JWSymbolsController>(weak.lock()); };
  JQAppData* data = JQAppData::shareInstance();
  using platform::ObservingOptions;
  // Old is asked for because watchStocksChanged compares the two counts; Initial fills the table
  // without waiting for a first change.
  watchStocksObservation_ = data->observe(platform::keyPath(JQAppData::kUserKey, JQUserData::kWatchStocksKey),
                                          ObservingOptions::New | ObservingOptions::Old | ObservingOptions::Initial,
                                          [self](const platform::ObservedChange& change) {
                                            if (auto me = self()) me->watchStocksChanged(change);
                                          });
  // Both states feed the same banner. Initial runs updateDelayedBanner once during each
  // registration, so the banner, its label and the index panel must be there by now.
  const auto bannerOptions = ObservingOptions::New | ObservingOptions::Initial;
  quoteStateObservation_ = data->observe(platform::keyPath(JQAppData::kUserKey, JQUserData::kQuoteStateKey),
                                         bannerOptions, [self](const platform::ObservedChange&) {
                                           if (auto me = self()) me->updateDelayedBanner();
                                         });
  quoteServerStateObservation_ = data->observe(platform::keyPath(JQAppData::kUserKey, JQUserData::kQuoteServerStateKey),
                                               bannerOptions, [self](const platform::ObservedChange&) {
                                                 if (auto me = self()) me->updateDelayedBanner();
                                               });
  auto& center = platform::NotificationCenter::defaultCenter();
  cellNotice_ = center.addObserver(kNotifySymbolsCellResponse, nullptr, [self](const platform::Notification& n) {
    auto me = self();
    // A notice without an action type yields an empty value, which equals no action, so it leaves
    // the editing mode alone.
    if (me && n.userInfo.getInteger<int>(kKeyActionType) == JWSymbolCell::kActionTap)
      me->tableView_->setEditing(false, false);
  });
  valueTypeNotice_ = center.addObserver(
      kNotifySymbolsThirdColumnValueTypeChangeResponse, nullptr, [self](const platform::Notification& n) {
        auto me = self();
        const auto type = n.userInfo.getInteger<int>(kKeyValueType);
        if (!me || !type) return;
        // The new type goes in before the reload at the end, whose sort snapshot is taken with
        // valueType_.
        me->setValueType(*type);
        // Every row draws in the new mode at once, whatever the sort does.
        for (const auto& path : me->tableView_->indexPathsForVisibleRows()) {
          // The visible rows may include the add row; it is no JWSymbolCell, so the cast gives
          // null and the row is skipped.
          if (auto* cell = dynamic_cast<JWSymbolCell*>(me->tableView_->cellForRowAtIndexPath(path)))
            cell->transformView()->setNeedsDisplay();
        }
        me->reloadTableView();
      });
}

// A first start without a login name gets 00700, once: a later removal
// stays removed.
void JWSymbolsController::addDefaultStockOnce() {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  auto user = JQAppData::shareInstance()->user();
  // A stored 2 means the default stock has been dealt with. With a login name the method leaves
  // without writing the 2, so a later start without one can still come through here.
  if ((user && !user->login().empty()) || defaults.integerForKey(kDefaultStockKey) == 2) return;
  auto stock = JQAppData::shareInstance()->stockByCode(kDefaultStockCode);
  if (stock && user) {
    const auto& list = user->watchStocks();
    // The call is a toggle, so it is made only when the stock is not in the list; otherwise it
    // would take the stock out again.
    if (std::find(list.begin(), list.end(), stock) == list.end()) watchList_.watchListToggle(stock);
  }
  reloadTableView();
  defaults.setInteger(2, kDefaultStockKey);
  defaults.synchronize();
}

// ---- rows

void JWSymbolsController::reloadTableView() {
  // The number advances on the unsorted path too, so a sort still running cannot overwrite the
  // plain list. With reloads 5 and 6 in quick succession, the answer to 5 is dropped whenever it
  // arrives.
  const uint64_t sequence = ++sortSequence_;
  auto user = JQAppData::shareInstance()->user();
  Stocks list = user ? user->watchStocks() : Stocks();
  // Mode 0 keeps the user's own order and needs no background work: the rows change before the
  // method returns.
  if (watchlistsort::modeOfSortType(sortType_) == 0) {
    symbols_ = std::move(list);
    if (tableView_) tableView_->reloadData();
    return;
  }
  // Taken on the main thread and moved into the work, which otherwise gets only a weak pointer,
  // the main queue and the number. Until the answer comes, symbols_ and the table keep their
  // former rows.
  auto snapshot = watchlistsort::takeSnapshot(list, sortType_, valueType_);
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto main = platform::mainQueue();
  quotebackground::run(background_, [weak, main, sequence, snapshot = std::move(snapshot)]() mutable {
    auto sorted = watchlistsort::sortedStocks(std::move(snapshot));
    main->async([weak, sequence, sorted = std::move(sorted)]() mutable {
      // The weak pointer is locked only here, on the main queue, so the background thread never
      // holds the last reference and never destroys the controller.
      if (auto me = std::static_pointer_cast<JWSymbolsController>(weak.lock())) me->applySorted(sequence, std::move(sorted));
    });
  });
}

void JWSymbolsController::applySorted(uint64_t sequence, Stocks sorted) {
  if (sequence != sortSequence_) return;  // a newer rebuild has started since
  symbols_ = std::move(sorted);
  if (tableView_) tableView_->reloadData();
}

void JWSymbolsController::watchStocksChanged(const platform::ObservedChange& change) {
  reloadTableView();
  const std::size_t before = symbolsListCount(change.oldValue);
  const std::size_t now = symbolsListCount(change.newValue);
  // Tips follow only a change between two non-empty lists: going from 1 to 2 stocks counts, while
  // the first load and going from 0 to 1 do not.
  if (change.isInitial || before == 0 || now == 0) return;
  if (now > before) {
    // Marked before it is shown. If the screen is away, showTip returns early, and viewWillAppear
    // finds the tip still due.
    JWTipsView::eligibleDisplayWithID(kEditTips);
    showEditTips();
  }
  // Only the new count matters here, so going from 5 stocks to 4 makes the sort tip eligible as
  // well.
  if (now >= 4) JWTipsView::eligibleDisplayWithID(kSortTips);
}

// One row more than the stocks, for the add row at index symbols_.size(); an empty list still
// shows that row at index 0.
int JWSymbolsController::numberOfRowsInSection(TableView&, int) { return int(symbols_.size()) + 1; }

namespace {
constexpr const char* kAddRowIdentifier = "JWSymbolAddCell";
}  // namespace

std::shared_ptr<TableViewCell> JWSymbolsController::cellForRowAtIndexPath(TableView& table, IndexPath p) {
  if (p.row < int(symbols_.size())) {
    auto cell = std::dynamic_pointer_cast<JWSymbolCell>(table.dequeueReusableCellWithIdentifier(JWSymbolCell::kIdentifier));
    if (!cell) cell = std::make_shared<JWSymbolCell>();
    // A reused cell may come from another row, so delegate, access and stock are set each time and
    // not only on creation.
    cell->setDelegate(
        std::shared_ptr<JWSymbolCellDelegate>(shared_from_this(), static_cast<JWSymbolCellDelegate*>(this)));
    cell->setWatchListAccess(watchList_);
    cell->setStock(symbols_[std::size_t(p.row)]);
    return cell;
  }
  // Taken back as it is: styled once, so a reload draws nothing here.
  if (auto kept =
          std::dynamic_pointer_cast<JWTableViewCell>(table.dequeueReusableCellWithIdentifier(kAddRowIdentifier)))
    return kept;
  auto add = JWTableViewCell::noDataCell(table, kAddRowIdentifier);
  add->textLabel()->setText(localized("+ 添加股票"));
  add->textLabel()->setFont(style::kAddRowFont);
  add->textLabel()->setTextAlignment(TextAlignment::Center);
  add->textLabel()->setTextColor(style::kLightText);
  return add;
}

bool JWSymbolsController::canMoveRowAtIndexPath(TableView&, IndexPath p) { return p.row < int(symbols_.size()); }

void JWSymbolsController::moveRowAtIndexPath(TableView& table, IndexPath from, IndexPath to) {
  // The add row has no stock behind it; a move starting there, or outside the list, changes
  // nothing.
  if (from.row < 0 || from.row >= int(symbols_.size())) return;
  if (auto* cell = dynamic_cast<JWSymbolCell*>(table.cellForRowAtIndexPath(from))) cell->setShowButtons(false);
  // A hand-made order replaces the sort: the header's sort image goes and type 0 keeps later
  // reloads from sorting the rows again.
  headerCell()->hideTheSortImageView();
  sortType_ = 0;
  Stocks list = symbols_;
  auto moved = list[std::size_t(from.row)];
  list.erase(list.begin() + from.row);
  // The target counts positions after the removal: moving row 0 of A B C D to 2 gives B C A D.
  // symbols_ still has its full size, so the upper bound equals the shortened list's end, and a
  // drop on the add row, 4 here, becomes 3 and puts A last.
  const int at = std::clamp(to.row, 0, int(symbols_.size()) - 1);
  list.insert(list.begin() + at, std::move(moved));
  takeAsUserOrder(std::move(list));
}

void JWSymbolsController::cellDidTouchedTopButton(JWSymbolCell& cell) {
  headerCell()->hideTheSortImageView();
  sortType_ = 0;
  Stocks list = symbols_;
  auto it = std::find(list.begin(), list.end(), cell.stock());
  if (it != list.end()) {
    // Copied before the erase, which destroys the list's own pointer. A stock no longer in the
    // list skips this block, and the order is handed on unchanged.
    auto stock = *it;
    list.erase(it);
    list.insert(list.begin(), std::move(stock));
  }
  takeAsUserOrder(std::move(list));
}

// The order on screen, sorted or not, becomes the user's order; a sort still
// running loses its place.
void JWSymbolsController::takeAsUserOrder(Stocks list) {
  ++sortSequence_;
  // Set before the upload, so the table can show the new order without waiting for the watch list
  // to report back. Callers set sortType_ to 0 first, or the next reload would sort this order
  // away.
  symbols_ = list;
  watchList_.watchListUploadWitchAction(2, list);
  if (tableView_) tableView_->reloadData();
}

// The table's editing mode follows the row's buttons: on while they show, off once they are
// hidden.
void JWSymbolsController::cellDidShowButtons(JWSymbolCell& cell) { tableView_->setEditing(cell.showButtons(), false); }

double JWSymbolsController::heightForRowAtIndexPath(TableView&, IndexPath) { return style::kRowHeight; }

double JWSymbolsController::heightForHeaderInSection(TableView&, int) { return style::kHeaderHeight; }

std::shared_ptr<View> JWSymbolsController::viewForHeaderInSection(TableView&, int) {
  headerCell();
  // The same header cell is returned for each request, so its sort image outlasts a reload of the
  // table.
  return headerCell_;
}

void JWSymbolsController::didSelectRowAtIndexPath(TableView& table, IndexPath p) {
  if (p.row < int(symbols_.size())) {
    openQuote(symbols_[std::size_t(p.row)], kFromWatchList);
  } else if (ScreenRegistry::contains(kPickerIdentifier)) {
    auto picker = ScreenRegistry::instantiateViewControllerWithIdentifier(kPickerIdentifier);
    if (auto* nav = navigationController(); nav && picker) nav->pushViewController(picker, true);
  }
  table.deselectRowAtIndexPath(p, true);
}

void JWSymbolsController::openQuote(const std::shared_ptr<JQStock>& stock, int from) {
  auto quote = std::dynamic_pointer_cast<JWQuoteController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
  auto* nav = navigationController();
  // Without a stock, a quote screen or a navigation controller nothing is pushed. The stock and
  // its origin are set before the push, so the quote screen has them when it comes up.
  if (!quote || !nav || !stock) return;
  quote->setStock(stock);
  quote->setStockFrom(from);
  nav->pushViewController(quote, true);
}

void JWSymbolsController::symbolHeaderChangeSortType(int sortType) {
  sortType_ = sortType;
  reloadTableView();
}

void JWSymbolsController::indexControllerTapped(JWIndexController& controller) {
  openQuote(controller.selectedIndexStock(), kFromIndexPanel);
}

void JWSymbolsController::indexController(JWIndexController&, bool) { updateTableFrame(); }

// Any scroll folds an open index panel.
void JWSymbolsController::scrollViewDidScroll(ScrollView&) {
  // An already collapsed panel ends the call here, so further scroll events cost only this check.
  if (!indexController_ || indexController_->view()->frame().height() < kSymbolsCollapsedPanelBelow) return;
  // A temporary button with the collapse tag takes the same path as a press on the panel's own
  // control. It lives only until this method returns.
  Button collapse;
  collapse.setTag(JWIndexController::kCollapseTag);
  indexController_->onChangeStatusButton(&collapse);
  updateTableFrame();
}

// ---- frame and banner

void JWSymbolsController::updateTableFrame() {
  if (!tableView_ || !indexController_) return;
  const Rect panel = indexController_->view()->frame();
  // The table normally reaches one banner height below the panel's top. With a panel at y 400 and
  // a banner 20 high, it ends at 420, or at 400 when the panel is collapsed and the banner shows.
  double bottom = panel.y() + style::kBannerHeight;
  if (panel.height() < kSymbolsCollapsedPanelBelow && !delayedView_->isHidden()) bottom -= style::kBannerHeight;
  Rect frame = tableView_->frame();
  // Only the height changes; the 0 keeps it from going negative when the panel's edge lies above
  // the table's top.
  frame.size.height = std::max(0.0, bottom - frame.y());
  tableView_->setFrame(frame);
}

void JWSymbolsController::updateDelayedBanner() {
  auto user = JQAppData::shareInstance()->user();
  // Without a user the state is -1, which matches no branch: the banner stays hidden or shown as
  // it was, and only the frames are set again.
  const int state = user ? user->userQuoteDisplayState() : -1;
  delayedView_->setFrame(
      {0, Screen::isTall() ? style::kTallIndexMiniY : style::kIndexMiniY, style::kWidth, style::kBannerHeight});
  const Rect bounds = delayedView_->bounds();
  if (state == 2 || state == 3) {
    // The success message appears only if a HUD is up when state 2 or 3 is reported; without one
    // the banner just disappears.
    if (JWHUDWindow::existHUD()) {
      JWHUDWindow::sharedOverlay()->dismiss();
      JWStatusBarWindow::displayMessage(localized("行情切换成功"));
    }
    delayedView_->setHidden(true);
  } else if (state == kSymbolsDelayedWithRealtime) {
    delayedView_->setHidden(false);
    delayedLabel_->setText(localized("当前行情延时15分钟"));
    delayedLabel_->setTextAlignment(TextAlignment::Left);
    delayedLabel_->setFrame({style::kBannerLabelX, 0, bounds.width() - style::kBannerLabelX, bounds.height()});
    if (!useRealtimeButton_) {
      // Made once and then kept. It covers the whole banner and lies above the label, with only
      // its title shifted by the inset, so a tap anywhere on the banner asks for realtime quotes.
      useRealtimeButton_ = std::make_shared<Button>(bounds);
      useRealtimeButton_->titleLabel()->setFont(style::kRealtimeFont);
      useRealtimeButton_->setTitle(localized("启用实时行情"), ControlStateNormal);
      useRealtimeButton_->setTitleColor(style::kRealtimeTitle, ControlStateNormal);
      useRealtimeButton_->setTitleEdgeInsets({0, style::kRealtimeTitleInset, 0, 0});
      useRealtimeButton_->addTarget(
          [](Control&) {
            if (auto* root = JWRootContainerPresenting::windowRoot()) root->exchangeQuoteToRealtime();
          },
          ControlEventTouchUpInside);
      delayedView_->addSubview(useRealtimeButton_);
    }
    useRealtimeButton_->setHidden(false);
  } else if (state == kSymbolsDelayedOnly) {
    delayedView_->setHidden(false);
    delayedLabel_->setText(localized("您的账号未开通实时，当前行情延时15分钟"));
    delayedLabel_->setTextAlignment(TextAlignment::Center);
    delayedLabel_->setFrame(bounds);
    // Hidden, since the button would otherwise still lie over the centred text and take taps. It
    // does not exist if state 1 has not occurred yet.
    if (useRealtimeButton_) useRealtimeButton_->setHidden(true);
  }
  // Runs after every state, because showing or hiding the banner moves the table's lower edge.
  updateTableFrame();
}

// ---- tips

void JWSymbolsController::showTip(int tipsID, bool scroll, bool animatedScroll) {
  // The watch list can change while another screen is in front; the first check keeps a tip from
  // appearing over that screen.
  if (isDisappeared_ || !JWTipsView::shouldShowTipsWithTipsID(tipsID)) return;
  auto tip = JWTipsView::initWithTipsID(unsigned(tipsID));
  if (scroll && tableView_) tableView_->setContentOffset(tableView_->minimumOffset(), animatedScroll);
  Window* window = Window::applicationWindow();
  auto root = window ? window->rootViewController() : nullptr;
  // The tip goes into the window's root view and not into this screen's, so it does not leave with
  // the screen; viewDidDisappear has to remove it.
  if (root) root->view()->addSubview(tip);
  if (auto* presenter = JWRootContainerPresenting::windowRoot()) presenter->showCenterPanelControllerAnimated(true);
}

void JWSymbolsController::showEditTips() { showTip(kEditTips, true, true); }

void JWSymbolsController::showSymbolsSortTips() { showTip(kSortTips, false, false); }

void JWSymbolsController::showRefreshTips() { showTip(kRefreshTips, true, false); }

void JWSymbolsController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // Cleared before the tips are tried, because showTip returns at once while it is set.
  isDisappeared_ = false;
  // A pending refresh tip holds the sort tip back.
  if (JWTipsView::shouldShowTipsWithTipsID(kEditTips)) {
    // At most one tip is started per appearance, and the edit tip goes first.
    showEditTips();
  } else if (!JWTipsView::shouldShowTipsWithTipsID(kRefreshTips) && JWTipsView::shouldShowTipsWithTipsID(kSortTips)) {
    showSymbolsSortTips();
  }
}

void JWSymbolsController::viewDidDisappear(bool animated) {
  JWBaseViewController::viewDidDisappear(animated);
  JWTipsView::removeAllTips();
  isDisappeared_ = true;
}
