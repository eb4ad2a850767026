/*
 * Shows a stock's headlines in a short table and opens the full list or an article from it.
 * setStock picks the stock to ask about, moves the registration and requests the news. The answer
 * goes through applyLater to the main queue, where applyStockInfo checks its stock ID and
 * showItems cuts the rows and reloads the table. allNews_ keeps the whole answer for the full
 * list, newsItems_ the rows on show. The full list is a second object of this class, filled
 * directly instead of by a request.
 */
#include "ui/quote/JWNewsController.h"

#include <algorithm>
#include <optional>

#include "engine/core/JQAppData.h"
#include "engine/core/JQStock.h"
#include "engine/quote/JQStockInfo.h"
#include "engine/quote/JQStockInfoDelegate.h"
#include "engine/quote/JQStockInfoItem.h"
#include "engine/root/JQTradeService.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/quote/JWNewsDetailsShowing.h"
#include "ui/quote/JWNewsTableViewCell.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Screen.h"

using namespace uikit;
namespace newsstyle = quotestyle::news;

// What the news service holds on the list's behalf. It may be called, and
// dropped, on any thread, so it only passes answers to the main queue.
class JWNewsController::Receiver final : public JQStockInfoDelegate {
 public:
  explicit Receiver(std::weak_ptr<ViewController> list) : list_(std::move(list)) {}
  // Reads just the const list_, so calls from several threads need no lock.
  void didFetchedStockInfo(std::shared_ptr<JQStockInfo> info) override { applyLater(list_, std::move(info)); }

 private:
  const std::weak_ptr<ViewController> list_;
};

namespace {
std::shared_ptr<platform::TaskQueue> engineUtilityQueue() { return JQTradeService::tradeService().utility_queue(); }
// Where the news service looks the stock up: the current engine's data.
std::shared_ptr<JQAppData> engineData() {
  auto* data = JQAppData::shareInstance();
  return data ? data->shared_from_this() : nullptr;
}
}  // namespace

JWNewsController::JWNewsController() : JWNewsController(engineUtilityQueue()) {}

JWNewsController::JWNewsController(std::shared_ptr<platform::TaskQueue> fetchQueue)
    : fetchQueue_(std::move(fetchQueue)) {
  JQStockInfo::setClientType(1);
  JQStockInfo::setSkinType(1);
}

JWNewsController::~JWNewsController() {
  if (receiver_) JQStockInfo::unregisterObject(engineData(), receiver_, std::nullopt);
  // The table was given this as a plain pointer and is held by shared_ptr, so it may outlive the
  // list; clear both links first.
  if (tableView_) {
    tableView_->setDataSource(nullptr);
    tableView_->setTableDelegate(nullptr);
  }
}

std::shared_ptr<JQStockInfoDelegate> JWNewsController::stockInfoReceiver() const { return receiver_; }

TableView* JWNewsController::tableView() {
  // Asking for the view loads it, and viewDidLoad makes the table. Without this the pointer would
  // be null on a list not yet shown.
  view();
  return tableView_.get();
}

Button* JWNewsController::moreButton() {
  view();
  return moreButton_.get();
}

// The embedded size: the headlines and the button below them.
void JWNewsController::loadView() {
  setView(std::make_shared<View>(Rect{0, 0, newsstyle::kTable.width(), newsstyle::kMoreButton.maxY()}));
}

void JWNewsController::viewDidLoad() {
  View& root = *view();
  root.setBackgroundColor(quotestyle::kScreenBackground);
  tableView_ = std::make_shared<TableView>(newsstyle::kTable);
  tableView_->setBackgroundColor(Color::clear());
  tableView_->setRowHeight(newsstyle::kRowHeight);
  tableView_->setDataSource(this);
  tableView_->setTableDelegate(this);
  tableView_->setScrollEnabled(false);
  root.addSubview(tableView_);

  moreButton_ = std::make_shared<Button>(newsstyle::kMoreButton);
  moreButton_->setTitle(localized("点击查看更多"), ControlStateNormal);
  moreButton_->setTitleColor(newsstyle::kMoreTitle, ControlStateNormal);
  moreButton_->titleLabel()->setFont(newsstyle::kMoreFont);
  // The list owns the button, so a strong pointer in the button's action would keep both alive for
  // good.
  std::weak_ptr<ViewController> weak = weak_from_this();
  moreButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWNewsController>(weak.lock())) self->handleMoreButton();
      },
      ControlEventTouchUpInside);
  root.addSubview(moreButton_);
  navigationItem().hidesBackButton = true;
}

void JWNewsController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
}

void JWNewsController::setStock(std::shared_ptr<JQStock> stock) {
  // Compares with the stock as given, not with stock_: for a warrant stock_ holds the underlying,
  // and the same warrant would look new each time.
  if (stock == givenStock_) return;
  // Made here because weak_from_this is empty in the constructor; a receiver built there would
  // drop its answers. The list must therefore be owned by a shared_ptr before its first stock.
  if (!receiver_) receiver_ = std::make_shared<Receiver>(weak_from_this());
  JQStockInfo::unregisterObject(engineData(), receiver_, std::nullopt);
  givenStock_ = std::move(stock);
  stock_ = givenStock_;
  if (stock_ && stock_->stockType() == 5) stock_ = JQAppData::shareInstance()->stockByID(stock_->underlineID());
  // With no stock, or no underlying found, the old registration is already gone, nothing new is
  // asked and the rows stay.
  if (!stock_) return;
  // Rows of another stock are not shown under this one.
  if (stock_->ID() != rowsStockID_ && !newsItems_.empty()) {
    // The old answer goes with its rows: once they are empty, cellForRowAtIndexPath reads the
    // failure flag from it.
    stockInfo_.reset();
    showItems({});
  }
  const auto data = engineData();
  JQStockInfo::registerObject(data, receiver_, stock_->code());
  JQStockInfo::getStockInfoForObject(data, receiver_, stock_->code(), fetchQueue_);
}

void JWNewsController::didFetchedStockInfo(std::shared_ptr<JQStockInfo> info) {
  applyLater(weak_from_this(), std::move(info));
}

// Static, with a weak pointer, so that another thread never touches the list itself. The pointer
// is locked on the main queue, so if this turns out to be the last owner, the list is destroyed
// there. The cast holds because both callers pass a pointer that came from a JWNewsController.
void JWNewsController::applyLater(std::weak_ptr<ViewController> list, std::shared_ptr<JQStockInfo> info) {
  platform::mainQueue()->async([list = std::move(list), info = std::move(info)] {
    // The list may have gone while the answer travelled.
    if (auto self = std::static_pointer_cast<JWNewsController>(list.lock())) self->applyStockInfo(info);
  });
}

void JWNewsController::applyStockInfo(const std::shared_ptr<JQStockInfo>& info) {
  // None comes only for a stock the service does not know: keep what shows.
  if (!info || !stock_) return;
  const uint64_t id = info->stockID();
  // A late answer for a stock shown before.
  if (id != stock_->ID() && !(givenStock_ && id == givenStock_->ID())) return;
  stockInfo_ = info;
  // An answer may carry the warrant's ID or the underlying's, but the rows are filed under stock_,
  // which setStock compares. For warrant 7 on stock 3, an answer for either sets 3 here.
  rowsStockID_ = stock_->ID();
  showItems(info->aryNewsItem());
}

void JWNewsController::showItems(Items allNews) {
  allNews_ = std::move(allNews);
  // With a limit of 11, 30 items give 11 rows and 4 give 4; the full list still gets all 30.
  const auto shown = std::min(allNews_.size(), static_cast<std::size_t>(newsstyle::kEmbeddedRows));
  newsItems_.assign(allNews_.begin(), allNews_.begin() + static_cast<std::ptrdiff_t>(shown));
  // Before the view loads there is no table to reload; the items wait in newsItems_.
  if (tableView_) tableView_->reloadData();
}

void JWNewsController::setToFitMoreNewsStyleWithAllNews(Items allNews, const std::string& title) {
  // Loads the view first, since the table and the button changed below are made in viewDidLoad.
  view();
  setTitle(title);
  tableView_->setFrame({0, 0, newsstyle::kTable.width(), Screen::isTall() ? newsstyle::kFullListHeightTall : newsstyle::kFullListHeight});
  tableView_->setScrollEnabled(true);
  moreButton_->setHidden(true);
  allNews_ = std::move(allNews);
  newsItems_ = allNews_;
  tableView_->reloadData();
  isMoreNewsController_ = true;
}

void JWNewsController::handleMoreButton() {
  // The full list gets copies of the items but no stock, so it registers for nothing and later
  // answers do not change it.
  auto more = std::make_shared<JWNewsController>(fetchQueue_);
  more->setToFitMoreNewsStyleWithAllNews(allNews_, (stock_ ? stock_->name() : std::string()) + "-" + localized("资讯"));
  if (auto nav = navController_.lock()) nav->pushViewController(more, true);
}

const std::shared_ptr<JQStockInfoItem>* JWNewsController::itemAtRow(int row) const {
  // A row past the end gives the last item: with 3 items, row 5 gives the third. The pointer leads
  // into newsItems_ and holds only until that list next changes.
  if (newsItems_.empty() || row < 0) return nullptr;
  return &newsItems_[std::min(static_cast<std::size_t>(row), newsItems_.size() - 1)];
}

int JWNewsController::numberOfRowsInSection(TableView&, int) {
  // An empty list still has one row, which carries the "no data" or "load failed" cell.
  return newsItems_.empty() ? 1 : static_cast<int>(newsItems_.size());
}

std::shared_ptr<TableViewCell> JWNewsController::cellForRowAtIndexPath(TableView& table, IndexPath indexPath) {
  if (newsItems_.empty()) {
    // A list that could not be loaded says so rather than "no news".
    const bool failed = !isMoreNewsController_ && stockInfo_ && stockInfo_->lastFetchFailed();
    return failed ? JWTableViewCell::loadFailedCell(table) : JWTableViewCell::noDataCell(table);
  }
  auto cell = std::dynamic_pointer_cast<JWNewsTableViewCell>(table.dequeueReusableCellWithIdentifier("NewsCell"));
  if (!cell) cell = std::make_shared<JWNewsTableViewCell>("NewsCell");
  const auto* item = itemAtRow(indexPath.row);
  cell->setNewsItem(item ? std::dynamic_pointer_cast<JQStockInfoNewsItem>(*item) : nullptr);
  return cell;
}

void JWNewsController::didSelectRowAtIndexPath(TableView& table, IndexPath indexPath) {
  const auto* found = itemAtRow(indexPath.row);
  auto item = found ? std::dynamic_pointer_cast<JQStockInfoNewsItem>(*found) : nullptr;
  // Reached by a tap on the message row of an empty list, or on an item that is not a news item.
  if (!item) return;
  auto details = JWNewsDetailsShowing::makeNewsDetailsController();
  auto* showing = dynamic_cast<JWNewsDetailsShowing*>(details.get());
  if (!showing) return;
  // The full list was pushed itself and uses its own navigation controller; the embedded one uses
  // the controller handed to setNavController.
  if (isMoreNewsController_) {
    showing->setNewsItem(item, title());
    if (NavigationController* nav = navigationController()) nav->pushViewController(details, true);
    return;
  }
  showing->setNewsItem(item, stock_ ? stock_->name() : std::string());
  if (auto nav = navController_.lock()) nav->pushViewController(details, true);
  table.deselectRowAtIndexPath(indexPath, true);
}
