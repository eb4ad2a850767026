/*
 * Lists the account's conditional orders, filtered by expiry and state, with rows that open to
 * offer editing and deleting. The account's orders are copied into allTriggers_, rebuildMatched
 * picks those that pass into matchedTriggers_, and the table's callbacks draw from that list. The
 * rows and the header share one sideways position, detailsOffset_: a scroll in one is reported to
 * the controller, which moves the others. Editing opens the ticket on a copy of the order;
 * deleting passes the password check and, if the user's setting asks for it, a confirmation.
 */
#include "ui/trade/JWTriggersController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManager.h"
#include "platform/Clock.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWAlertViewOrder.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/JWOrdersArtwork.h"
#include "ui/trade/JWOrderRows.h"
#include "ui/trade/JWOrdersMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/uikit/Touch.h"

using namespace uikit;

namespace {

constexpr double kTriggerRowHeight = 44;
// The buttons start at 44 and are 30 high, so an open row needs 74; the rest is margin.
constexpr double kTriggerOpenRowHeight = 80;
constexpr double kTriggerHeaderHeight = 30;
constexpr double kTriggerFilterHeight = 36;

const char* const kTriggerExpiryTitles[5] = {"全部", "3天内", "7天内", "15天内", "30天内"};
// Indexed by the same picker row as the titles: row 2 is "7天内" and allows 7 days. The first entry
// is not read, since row 0 filters nothing.
const int kTriggerDayLimits[5] = {0, 3, 7, 15, 30};
// The order follows the engine's state numbers, shifted by one for the first title: row 1, "等待触发",
// stands for state 0.
const char* const kTriggerStateTitles[5] = {"所有状态", "等待触发", "触发成功", "触发失败", "已经过期"};

std::shared_ptr<Label> triggerLabel(View* parent, const Rect& frame, double size, const Color& color) {
  return jworders::rowLabel(parent, size, color, TextAlignment::Center, frame);
}

const JQDateFormatter& triggerFormatter(bool time) {
  // Both formatters are made on the first call and live until the process ends, so the returned
  // reference stays valid.
  static const auto make = [](const char* pattern) {
    auto* f = new JQHKTDateFormatter;
    f->setDateFormat(pattern);
    return static_cast<const JQDateFormatter*>(f);
  };
  static const JQDateFormatter* day = make("yy/MM/dd");
  static const JQDateFormatter* clock = make("HH:mm");
  return time ? *clock : *day;
}

int64_t triggerNow() {
  // The server's time comes first, so a wrong device clock does not shift the expiry filter.
  if (auto server = JQAppData::shareInstance()->serverTime()) return static_cast<int64_t>(*server);
  return static_cast<int64_t>(platform::clock()->secondsSince1970());
}

}  // namespace

// ---- row

JWTriggerCell::JWTriggerCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
  jwartwork::registerOrdersArtwork();
  jworders::RowLabels row = jworders::buildRow(*this, false);
  background_ = row.background;
  nameLabel_ = row.name;
  nameLabel_->setFrame({4, 4, 80, 20});
  codeLabel_ = row.code;
  codeLabel_->setFrame({4, 24, 80, 16});
  View* content = contentView();
  // The details begin after the name column. Their four columns are 77 wide and end at 308, while
  // 236 are in view on a 320 wide row, so the trigger time is reached by scrolling.
  details_ = std::make_shared<JWTriggerScrollView>(Rect{84, 0, 236, kTriggerRowHeight});
  details_->setDelegate(this);
  // A content height of 0 leaves only sideways scrolling, and up and down stays with the table.
  details_->setContentSize({kDetailsWidth, 0});
  details_->setScrollsToTop(false);
  details_->setBackgroundColor(Color::clear());
  content->addSubview(details_);
  View* d = details_.get();
  triggerPriceLabel_ = triggerLabel(d, {0, 4, 77, 20}, 13, Color::whiteColor());
  expiredLabel_ = triggerLabel(d, {0, 24, 77, 16}, 10, jworders::greyText());
  directionLabel_ = triggerLabel(d, {77, 4, 77, 20}, 14, jworders::buyColor());
  statusLabel_ = triggerLabel(d, {77, 24, 77, 16}, 11, jworders::greyText());
  quantityLabel_ = triggerLabel(d, {154, 4, 77, 20}, 13, Color::whiteColor());
  priceLabel_ = triggerLabel(d, {154, 24, 77, 16}, 11, jworders::greyText());
  dateLabel_ = triggerLabel(d, {231, 4, 77, 20}, 12, jworders::greyText());
  timeLabel_ = triggerLabel(d, {231, 24, 77, 16}, 11, jworders::greyText());
  emptyLabel_ = triggerLabel(content, {0, 0, 320, kTriggerRowHeight}, 14, jworders::greyText());
  // The reuse identifier decides the cell's look once, here: the empty cell shows its one label
  // and hides the details, while rows and the header do the reverse. That is why the identifiers
  // must not share cells.
  emptyLabel_->setHidden(this->reuseIdentifier() != "TriggerEmptyCell");
  details_->setHidden(this->reuseIdentifier() == "TriggerEmptyCell");
  auto button = [&](const char* title, double x) {
    auto b = std::make_shared<Button>(Rect{x, 44, 100, 30});
    b->setTitle(localized(title), ControlStateNormal);
    b->setTitleColor(Color::whiteColor(), ControlStateNormal);
    b->setTitleColor(jworders::disabledTitle(), ControlStateDisabled);
    b->titleLabel()->setFont(Font::boldSystemFont(13));
    b->setHidden(true);
    content->addSubview(b);
    return b;
  };
  editButton_ = button("修改", 50);
  editButton_->setBackgroundImage(Image::named("btn_pause.png").stretchableImage(10, 10), ControlStateNormal);
  deleteButton_ = button("删除", 170);
  deleteButton_->setBackgroundImage(Image::named("btn_del.png").stretchableImage(10, 10), ControlStateNormal);
  editButton_->addTarget([this](Control&) { onEditButton(); }, ControlEventTouchUpInside);
  deleteButton_->addTarget([this](Control&) { onDeleteButton(); }, ControlEventTouchUpInside);
}

JWTriggerCell::~JWTriggerCell() {
  // The observation captures this cell and the scroll view has it as delegate; both ties are cut
  // before the labels go.
  stateToken_.reset();
  if (details_) details_->setDelegate(nullptr);
}

void JWTriggerCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  emptyLabel_->setFrame({0, 0, bounds().width(), kTriggerRowHeight});
  // The width is held at 0 while the cell is narrower than the name column, where the subtraction
  // would be negative.
  details_->setFrame({84, 0, std::max(0.0, bounds().width() - 84), kTriggerRowHeight});
}

void JWTriggerCell::setTrigger(std::shared_ptr<JQHOrder> trigger) {
  // Setting the same order again keeps its observation and just refills the labels. For another
  // order the old observation ends first, so a recycled cell does not show the state of the order
  // it held before. A null order ends the watch and leaves the labels alone.
  if (trigger != trigger_) {
    stateToken_.reset();
    trigger_ = std::move(trigger);
    if (trigger_)
      stateToken_ = trigger_->observe(JQHOrder::kTriggerStateKey, platform::ObservingOptions::New,
                                      [this](const platform::ObservedChange&) {
                                        if (trigger_) statusLabel_->setText(trigger_->statusText().value_or(""));
                                      });
  }
  if (!trigger_) return;
  const JQHOrder& t = *trigger_;
  auto stock = t.stock();
  nameLabel_->setText(t.name());
  codeLabel_->setText(t.code());
  expiredLabel_->setText(t.triggerDesc().value_or(""));
  triggerPriceLabel_->setText(jwFiveZeroMinimalFractionString(t.triggerPrice()));
  directionLabel_->setText(t.directionString().value_or(""));
  directionLabel_->setTextColor(t.isSell() ? jworders::sellColor() : jworders::buyColor());
  statusLabel_->setText(t.statusText().value_or(""));
  // The clamp comes before the cast: a quantity of -1 would otherwise show as
  // 18446744073709551615.
  quantityLabel_->setText(std::to_string(static_cast<unsigned long long>(std::max<int64_t>(0, t.quantity()))));
  priceLabel_->setText(jwFiveZeroMinimalFractionString(t.price()));
  // Without a trigger date both labels show a dash, so a recycled cell does not keep another
  // order's time.
  if (t.triggerDate()) {
    dateLabel_->setText(triggerFormatter(false).stringFromDate(static_cast<int64_t>(*t.triggerDate())));
    timeLabel_->setText(triggerFormatter(true).stringFromDate(static_cast<int64_t>(*t.triggerDate())));
  } else {
    dateLabel_->setText("-");
    timeLabel_->setText("-");
  }
  refreshButtons();
}

void JWTriggerCell::setShowButtons(bool show) {
  showButtons_ = show;
  editButton_->setHidden(!show);
  deleteButton_->setHidden(!show);
  background_->setHighlighted(show);
  background_->setNeedsDisplay();
}

void JWTriggerCell::refreshButtons() {
  // Editing is open in state 0 alone, while the order itself says whether it can be removed.
  // Without an order both buttons are off.
  editButton_->setEnabled(trigger_ && trigger_->triggerState() == 0);
  deleteButton_->setEnabled(trigger_ && trigger_->removable());
}

void JWTriggerCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  // The order's state may have changed since the cell was filled, and the observation rewrites
  // just the status text, so the buttons are worked out again on selection.
  refreshButtons();
}

void JWTriggerCell::scrollViewDidScroll(ScrollView& scrollView) {
  if (delegate_) delegate_->scrollTriggerCell(*this, scrollView.contentOffset().x);
}

void JWTriggerCell::onEditButton() {
  if (!trigger_) return;
  // The engine's conditional order is left as it is; the ticket edits a copy.
  auto copy = std::dynamic_pointer_cast<JQHOrder>(trigger_->copy());
  if (!copy) return;
  // The live stock, not a copy of it (quotes are asked for by stock).
  copy->setStock(trigger_->stock());
  // The locked direction also makes the ticket form keep the copy's expiry when the order type is
  // set; unlocked, it would be replaced by the end of today.
  copy->setDirectionLock(true);
  copy->setCodeLock(true);
  orderactions::showTradeViewWithOrder(copy);
}

void JWTriggerCell::onDeleteButton() {
  // The order is held by this local and by the closures, not through the cell: by the time the
  // password is typed, the cell may be gone or show another order.
  auto trigger = trigger_;
  if (!trigger) return;
  managers_.checkOrderPassword(orderactions::userAccount(false), [trigger, managers = managers_] {
    auto send = [trigger, managers] {
      // The manager is looked up when the deletion is sent, not when the button is touched;
      // without one nothing is sent.
      if (auto manager = managers.tradeManager(false)) manager->orderSetting(trigger, JQOrderSettingActionDelete);
    };
    // With the user's confirmation setting off, the deletion goes as soon as the password check
    // lets it through.
    if (!orderactions::firmOrder()) {
      send();
      return;
    }
    auto alert =
        std::make_shared<JWAlertViewOrder>(localized("操作确认: 删除"), trigger, JWAlertViewContentStyleOrderOperation);
    alert->addButtonWithTitle(localized("取消"), JWAlertViewButtonTypeCancel, nullptr);
    alert->addButtonWithTitle(localized("确定"),
                              trigger->isSell() ? JWAlertViewButtonTypeSell : JWAlertViewButtonTypeBuy,
                              [send](JWAlertView&) { send(); });
    alert->setCornerRadius(8);
    alert->show();
  });
}

// ---- screen

JWTriggersController::~JWTriggersController() {
  // The table may hold the header a little longer than this controller lives, so the pointer back
  // is cleared.
  if (headerCell_) headerCell_->setDelegate(nullptr);
}

int64_t JWTriggersController::daysBetween(int64_t from, int64_t to) {
  const JQCalendar& hk = JQCalendar::defaultHongKongCalendar();
  // Local seconds, so a day is a Hong Kong day.
  const int64_t a = from + hk.secondsFromGMT(from);
  const int64_t b = to + hk.secondsFromGMT(to);
  // Counts full spans of 86400 seconds, not dates crossed: 23:00 to 01:00 the next day gives 0,
  // and 3 days and 23 hours give 3, which still passes "3天内". The sign is dropped, so a time two
  // days past counts like one two days ahead.
  return std::llabs((b - a) / 86400);
}

void JWTriggersController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  jwartwork::registerOrdersArtwork();
  setTitle(localized("条件管理"));
  View* root = view().get();
  root->setBackgroundColor(jworders::screenBackground());
  const double w = root->bounds().width();

  // Places the two filter fields side by side. On a 320 wide screen each is 148 wide, at 8 and at
  // 164, which leaves 8 at both edges and between them.
  auto field = [&](double x) {
    auto f = std::make_shared<JWTextField>(Rect{x, 4, w / 2 - 12, kTriggerFilterHeight - 8});
    f->setTextColor(Color::whiteColor());
    f->setTextAlignment(TextAlignment::Center);
    f->setBackgroundColor(jworders::headerBackground());
    root->addSubview(f);
    return f;
  };
  dateTextField_ = field(8);
  stateTextField_ = field(w / 2 + 4);

  auto self = std::static_pointer_cast<JWTriggersController>(shared_from_this());
  pickerView_ = std::make_shared<JWPickerView>(Rect{0, 36, 320, 140});
  pickerView_->setFrame({0, 36, 320, 140});
  // The pointers aim at the member filters_ but share the controller's own count, so releasing
  // them never deletes the member by itself.
  pickerView_->setDataSource(std::shared_ptr<JWPickerViewDataSource>(self, &filters_));
  pickerView_->setDelegate(std::shared_ptr<JWPickerViewDelegate>(self, &filters_));
  pickerView_->reloadData();
  keyboard_ = std::make_shared<View>(Rect{0, 0, 320, 176});
  keyboard_->setBackgroundColor(jworders::screenBackground());
  auto bar = std::make_shared<ImageView>(Image::named("picker_toolbar.png"));
  bar->setFrame({0, -5, 320, 41});
  keyboard_->addSubview(bar);
  keyboard_->addSubview(pickerView_);
  auto hide = std::make_shared<Button>(Rect{270, 6, 40, 25});
  hide->setTitle(localized("隐藏"), ControlStateNormal);
  hide->setBackgroundImage(Image::named("topbtn_edit.png").stretchableImage(10, 10), ControlStateNormal);
  hide->setTitleColor(palette::kLabelGrey, ControlStateNormal);
  hide->titleLabel()->setFont(Font::fontWithName("STHeitiTC-Medium", 14));
  // The controller holds the keyboard, which holds this button and its closure; a strong pointer
  // here would close the ring and keep them all alive.
  std::weak_ptr<ViewController> weak = self;
  hide->addTarget(
      [weak](Control&) {
        if (auto s = std::static_pointer_cast<JWTriggersController>(weak.lock())) s->hideKeyBoard();
      },
      ControlEventTouchUpInside);
  keyboard_->addSubview(hide);
  // Both fields open the same view, so either one gives access to both picker columns.
  dateTextField_->setInputView(keyboard_);
  stateTextField_->setInputView(keyboard_);

  Rows rows;
  // The callbacks read matchedTriggers_ at the time of the call. Whoever changes the list must
  // reload the table at once, as rebuildMatched does, or the table may ask for a row that is no
  // longer there.
  rows.count = [this] { return matchedTriggers_.size(); };
  rows.row = [this](TableView& table, std::size_t index) { return triggerRow(table, index); };
  rows.empty = [this](TableView& table) { return emptyRow(table); };
  rows.rowHeight = kTriggerRowHeight;
  rows.openRowHeight = kTriggerOpenRowHeight;
  rows.headerHeight = kTriggerHeaderHeight;
  rows.header = [this](TableView&) { return header(); };
  rows.select = [this](TableView& table, std::size_t index) { toggleRow(table, index); };
  tableView_ =
      addTable(*root, {0, kTriggerFilterHeight, w, std::max(0.0, root->bounds().height() - kTriggerFilterHeight)},
               AutoresizingFlexibleWidth | AutoresizingFlexibleHeight, std::move(rows));
  addTap(*tableView_, [](JWOrderListController& list) { static_cast<JWTriggersController&>(list).onTabTableView(); });
  // A touch beside the table puts the filter picker away.
  outsideTap_ =
      addTap(*root, [](JWOrderListController& list) { static_cast<JWTriggersController&>(list).hideKeyBoard(); });

  // The account must be set before observeAccount, which watches the account held here.
  setSubAccount(orderactions::userAccount(false));
  // Without an account there is nothing to observe, so the list is built by hand; otherwise the
  // filter fields would stay blank.
  if (subAccount())
    triggersToken_ = observeAccount(JQSubAccount::kTriggersKey, [](JWOrderListController& list) {
      auto& s = static_cast<JWTriggersController&>(list);
      auto a = s.subAccount();
      // The copy lets a change of filter work again from the full list without asking the account.
      s.allTriggers_ = a ? a->triggers() : JQSubAccount::Triggers{};
      s.rebuildMatched();
    });
  else
    rebuildMatched();
}

void JWTriggersController::viewWillAppear(bool animated) {
  JWSubAccountViewController::viewWillAppear(animated);
  // A back button makes sense only with another screen beneath; as the first screen of its stack
  // this one gets none.
  if (auto* nav = navigationController(); nav && nav->viewControllers().size() >= 2)
    navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
}

void JWTriggersController::hideKeyBoard() {
  if (dateTextField_) dateTextField_->resignFirstResponder();
  if (stateTextField_) stateTextField_->resignFirstResponder();
}

void JWTriggersController::rebuildMatched() {
  // The rows are about to be renumbered. Left open, the same number could show its buttons on a
  // different order.
  setOpenRow(kNoRow);
  isAllTraggers_ = true;
  matchedTriggers_.clear();
  if (dateTextField_) dateTextField_->setText(localized(kTriggerExpiryTitles[expiredDateSelectedRow_]));
  if (stateTextField_) stateTextField_->setText(localized(kTriggerStateTitles[statesSelectedRow_]));
  const int64_t now = triggerNow();
  for (const auto& trigger : allTriggers_) {
    if (!trigger) continue;
    bool passes = true;
    if (expiredDateSelectedRow_ != 0) {
      isAllTraggers_ = false;
      // An order without an expiry fails every day limit. With row 1 chosen the limit is 3, so one
      // that expires in 2 days stays and one in 5 days goes.
      passes = trigger->triggerExpired() &&
               daysBetween(now, static_cast<int64_t>(*trigger->triggerExpired())) <=
                   kTriggerDayLimits[expiredDateSelectedRow_];
    }
    if (statesSelectedRow_ != 0) {
      isAllTraggers_ = false;
      // Both filters have to hold, so an order that failed the expiry test is not let back in by
      // its state. Row 3, "触发失败", looks for state 2.
      passes = passes && trigger->triggerState() == int32_t(statesSelectedRow_) - 1;
    }
    if (passes) matchedTriggers_.push_back(trigger);
  }
  // The empty list says "none at all" when the account has none.
  if (allTriggers_.empty()) isAllTraggers_ = true;
  if (tableView_) tableView_->reloadData();
}

unsigned JWTriggersController::numberOfColumnInPickerView(JWPickerView&) { return 2; }
unsigned JWTriggersController::numberOfRowsInColumn(JWPickerView&, unsigned) { return 5; }

std::string JWTriggersController::titleForRow(JWPickerView&, unsigned row, unsigned column) {
  if (row >= 5) return {};
  return localized(column == 0 ? kTriggerExpiryTitles[row] : kTriggerStateTitles[row]);
}

void JWTriggersController::didSelectRow(JWPickerView&, unsigned row, unsigned column) {
  // The stored row later indexes the titles and the day limits, which have five entries, so
  // anything beyond is dropped here.
  if (row >= 5) return;
  if (column == 0)
    expiredDateSelectedRow_ = row;
  else
    statesSelectedRow_ = row;
  rebuildMatched();
}

void JWTriggersController::scrollTriggerCell(JWTriggerCell& source, double offset) {
  // Moving another cell can report its scroll back to this method. The new offset is stored before
  // any cell is moved, so such an echo finds it unchanged and stops here.
  if (offset == detailsOffset_) return;
  detailsOffset_ = offset;
  auto move = [&](JWTriggerCell* cell) {
    if (cell && cell != &source && cell->detailsScrollView()->contentOffset().x != offset)
      cell->detailsScrollView()->setContentOffset({offset, 0});
  };
  // Rows out of view are not moved now; they take detailsOffset_ when triggerRow prepares them.
  if (tableView_)
    for (const auto& path : tableView_->indexPathsForVisibleRows())
      move(dynamic_cast<JWTriggerCell*>(tableView_->cellForRowAtIndexPath(path)));
  move(headerCell_.get());
}

std::shared_ptr<TableViewCell> JWTriggersController::emptyRow(TableView& table) {
  auto cell = std::dynamic_pointer_cast<JWTriggerCell>(table.dequeueReusableCellWithIdentifier("TriggerEmptyCell"));
  if (!cell) cell = std::make_shared<JWTriggerCell>("TriggerEmptyCell");
  // The second text appears when the account has orders but the filters let none through.
  cell->emptyLabel()->setText(localized(isAllTraggers_ ? "暂无条件单" : "无匹配的条件单"));
  return cell;
}

std::shared_ptr<TableViewCell> JWTriggersController::triggerRow(TableView& table, std::size_t index) {
  auto cell = std::dynamic_pointer_cast<JWTriggerCell>(table.dequeueReusableCellWithIdentifier("TriggerNormalCell"));
  if (!cell) cell = std::make_shared<JWTriggerCell>("TriggerNormalCell");
  // A recycled cell may come from any row, so its order, its buttons and its sideways position are
  // all set again.
  cell->setDelegate(this);
  cell->setManagers(managers_);
  cell->setTrigger(matchedTriggers_[index]);
  cell->setShowButtons(int(index) == openRow());
  if (cell->detailsScrollView()->contentOffset().x != detailsOffset_)
    cell->detailsScrollView()->setContentOffset({detailsOffset_, 0});
  return cell;
}

std::shared_ptr<View> JWTriggersController::header() {
  // The header is built anew at each request, and the old one must stop reporting its scrolls
  // before it is replaced.
  if (headerCell_) headerCell_->setDelegate(nullptr);
  headerCell_ = std::make_shared<JWTriggerCell>("TriggerHeaderCell");
  headerCell_->setDelegate(this);
  headerCell_->nameLabel()->setText(localized("名称代码"));
  headerCell_->nameLabel()->setTextColor(jworders::greyText());
  headerCell_->triggerPriceLabel()->setText(localized("有效条件"));
  headerCell_->directionLabel()->setText(localized("交易状态"));
  headerCell_->quantityLabel()->setText(localized("数量价格"));
  headerCell_->dateLabel()->setText(localized("触发时间"));
  // The header is an ordinary row cell with its lower labels left blank, so the upper ones are
  // stretched over the full height. Their x and width stay as they are, which keeps the titles
  // above their columns.
  for (Label* l : {headerCell_->triggerPriceLabel(), headerCell_->directionLabel(), headerCell_->quantityLabel(),
                   headerCell_->dateLabel()}) {
    l->setFrame({l->frame().x(), 0, l->frame().width(), kTriggerHeaderHeight});
    l->setTextColor(jworders::greyText());
  }
  headerCell_->nameLabel()->setFrame({4, 0, 80, kTriggerHeaderHeight});
  auto bg = std::make_shared<ImageView>(Image::named("title_bg.png").stretchableImage(5, 5));
  headerCell_->setBackgroundView(bg);
  headerCell_->detailsScrollView()->setContentOffset({detailsOffset_, 0});
  return headerCell_;
}

void JWTriggersController::toggleRow(TableView& table, std::size_t index) {
  const IndexPath path{0, int(index)};
  // Opening a row closes the one open before, so at most one row is open. Cells out of view come
  // back null and are skipped; the reload below sets the buttons from openRow() in any case.
  if (path.row != openRow()) {
    if (openRow() != kNoRow)
      if (auto* old = dynamic_cast<JWTriggerCell*>(table.cellForRowAtIndexPath({0, openRow()})))
        old->setShowButtons(false);
    if (auto* cell = dynamic_cast<JWTriggerCell*>(table.cellForRowAtIndexPath(path))) cell->setShowButtons(true);
    setOpenRow(path.row);
  } else {
    auto* cell = dynamic_cast<JWTriggerCell*>(table.cellForRowAtIndexPath(path));
    // A second touch on the open row flips its buttons. If the cell is not there, the row counts
    // as closed.
    const bool shown = cell && !cell->showButtons();
    if (cell) cell->setShowButtons(shown);
    if (!shown) setOpenRow(kNoRow);
  }
  // The reload comes before the row is measured, so that the frame reflects the new heights.
  table.reloadData();
  const Rect row = table.rectForRowAtIndexPath(path);
  // Scrolls up when an open row would end below the visible part. With a row at 300 in a table 360
  // high, 380 is past the edge, so the offset becomes 30 and the row ends 10 above it.
  if (row.y() + kTriggerOpenRowHeight > table.contentOffset().y + table.bounds().height())
    table.setContentOffset({0, row.y() + 90 - table.bounds().height()}, true);
}

bool JWTriggersController::gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
  if (&recognizer == outsideTap_.get()) {
    // Walks up from the touched view, so a touch on a label inside a row counts as one on the
    // table. Those touches are refused here and the filter picker stays up.
    for (View* v = touch.view(); v; v = v->superview())
      if (v == tableView_.get() || v == dateTextField_.get() || v == stateTextField_.get()) return false;
    return true;
  }
  return JWOrderListController::gestureRecognizerShouldReceiveTouch(recognizer, touch);
}
