/*
 * Draws an order as a table row with action buttons, and the heading row above such lists.
 * setOrder fills the labels, then refreshOrderStatus decides which buttons work and what they say;
 * order notifications run that second step again. Cancelling and switching an order pass the
 * password gate, then confirmThen, then the trade manager, and they carry the order itself, since
 * the row may show another one by the time the user answers. Editing hands a copy to the ticket.
 * The US row has its own refresh and cancel.
 */
#include "ui/trade/JWOrderCell.h"

#include <algorithm>
#include <string>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeManager.h"
#include "engine/trade/JQTradeNotifications.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWAlertViewOrder.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/trade/JWOrderActions.h"
#include "ui/trade/JWOrdersArtwork.h"
#include "ui/trade/JWOrderRows.h"
#include "ui/trade/JWOrdersMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/ScreenRegistry.h"

using namespace uikit;

namespace {

std::shared_ptr<Button> orderCellButton(View* parent) {
  // Made with an empty frame and hidden: layoutSubviews places the button and setShowControls
  // reveals it.
  auto button = std::make_shared<Button>(Rect{});
  button->titleLabel()->setFont(Font::boldSystemFont(13));
  button->setTitleColor(Color::whiteColor(), ControlStateNormal);
  button->setTitleColor(jworders::disabledTitle(), ControlStateDisabled);
  button->setHidden(true);
  parent->addSubview(button);
  return button;
}

int orderCellStatus(const JQOrder& order) {
  // Status is read from the two market types, not through the common order type; an order of
  // neither kind counts as 0.
  if (auto* h = dynamic_cast<const JQHOrder*>(&order)) return h->status();
  if (auto* u = dynamic_cast<const JQUOrder*>(&order)) return u->status();
  return 0;
}

// The Hong Kong cancel form: a live order is cancelled, anything else deleted.
bool orderCellCancelForm(const JQHOrder& order) { return order.status() < 2 || order.status() == 5; }

// An order without a price of its own (a Hong Kong auction order, a US
// market order) goes by the name its model gives it ("竞价", "市价"), as in
// its details and its confirmation, never by the nought in its price field.
std::string orderCellPriceText(const JQOrder& order, bool us) {
  if (!order.carriesPrice()) return order.priceString();
  return us ? jwFiveZeroAutoFractionString(order.oldPrice()) : jwFiveZeroThreeFractionString(order.oldPrice());
}

}  // namespace

// ---- header

void JWHistoryHeaderCell::setTitles(std::initializer_list<const char*> titles) {
  // Titles beyond the labels are dropped, and labels beyond the titles keep their text. Three
  // titles on a new header leave the fourth label empty, which makes layoutSubviews choose three
  // columns.
  std::size_t i = 0;
  for (const char* title : titles)
    if (i < std::size(labels_)) labels_[i++]->setText(localized(title));
}

JWHistoryHeaderCell::JWHistoryHeaderCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
  setBackgroundColor(jworders::headerBackground());
  setSelectionStyle(TableViewCellSelectionStyle::None);
  for (auto& label : labels_) label = jworders::rowLabel(contentView(), 12, jworders::greyText(), TextAlignment::Center);
}

void JWHistoryHeaderCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const Rect b = contentView()->bounds();
  const double w = b.width(), h = b.height();
  const double c2 = w * jworders::kColumn2, c3 = w * jworders::kColumn3, c4 = w * jworders::kColumn4;
  // label1 names the list on the records tables; without it three columns.
  const bool four = !labels_[0]->text().empty() && !labels_[3]->text().empty();
  // An earlier pass with three columns may have hidden the fourth label, so all are shown again
  // before the layout is chosen.
  for (auto& label : labels_) label->setHidden(false);
  if (!four) {
    labels_[0]->setTextAlignment(TextAlignment::Left);
    labels_[0]->setFrame({6, 0, c2 - 8, h});
    labels_[1]->setTextAlignment(TextAlignment::Center);
    labels_[1]->setFrame({c2, 0, c3 - c2, h});
    labels_[2]->setTextAlignment(TextAlignment::Center);
    labels_[2]->setFrame({c3, 0, w - c3 - 6, h});
    labels_[3]->setHidden(true);
    return;
  }
  // The list's name on a line of its own, the headings under it, each over
  // its column and aligned as the column's values are.
  const double line = h / 2;
  labels_[0]->setTextAlignment(TextAlignment::Left);
  labels_[0]->setFont(Font::boldSystemFont(11));
  labels_[0]->setTextColor(jworders::lightTitle());
  labels_[0]->setFrame({6, 0, w - 12, line});
  labels_[1]->setTextAlignment(TextAlignment::Left);
  labels_[1]->setFrame({6, line, c2 - 8, h - line});
  // The value headings end at c4 - 8 and w - 6, the same right edges JWOrderCell gives its price
  // and date in the records layout. Change both places together.
  labels_[2]->setTextAlignment(TextAlignment::Right);
  labels_[2]->setFrame({c3, line, c4 - c3 - 8, h - line});
  labels_[3]->setTextAlignment(TextAlignment::Right);
  labels_[3]->setFrame({c4, line, w - c4 - 6, h - line});
}

// ---- row

JWOrderCell::JWOrderCell() : JWOrderCell(false) {}

std::shared_ptr<JWOrderCell> JWOrderCell::dequeue(TableView& table, bool us) {
  auto cell = std::dynamic_pointer_cast<JWOrderCell>(table.dequeueReusableCellWithIdentifier(kReuseIdentifier));
  // Both markets share one reuse identifier, so the table may hand back a row of the other kind. A
  // JWUOrderCell returned for us = false compares true != false and is replaced by a new
  // JWOrderCell.
  if (!cell || (dynamic_cast<JWUOrderCell*>(cell.get()) != nullptr) != us)
    cell = us ? std::make_shared<JWUOrderCell>() : std::make_shared<JWOrderCell>();
  return cell;
}

JWOrderCell::JWOrderCell(bool us) : TableViewCell(kReuseIdentifier), us_(us) {
  jwartwork::registerOrdersArtwork();
  row_ = jworders::buildRow(*this, true);
  View* content = contentView();
  priceLabel_ = jworders::rowLabel(content, 14, Color::whiteColor(), TextAlignment::Right);
  dateLabel_ = jworders::rowLabel(content, 10, jworders::greyText(), TextAlignment::Left);
  timeLabel_ = jworders::rowLabel(content, 10, jworders::greyText(), TextAlignment::Right);

  priceButton_ = orderCellButton(content);
  priceButton_->setTitle(localized("行情"), ControlStateNormal);
  priceButton_->setBackgroundImage(Image::named("position_btn_price.png").stretchableImage(30, 3), ControlStateNormal);
  editButton_ = orderCellButton(content);
  editButton_->setTitle(localized("改单"), ControlStateNormal);
  editButton_->setBackgroundImage(Image::named("btn_pause.png").stretchableImage(10, 10), ControlStateNormal);
  activeButton_ = orderCellButton(content);
  cancelButton_ = orderCellButton(content);

  auto& center = platform::NotificationCenter::defaultCenter();
  // The callbacks hold a bare this, so the tokens are members and go when the row goes.
  settingToken_ = center.addObserver(kJQNotifyOrderSettingResponse, nullptr, [this](const platform::Notification& n) {
    // A Hong Kong row heeds only responses posted for the current user's Hong Kong account; a US
    // row refreshes on each one.
    if (!us_ && n.object != orderactions::userAccount(false).get()) return;
    refreshOrderStatus();
  });
  infoToken_ = center.addObserver(kJQNotifyOrderInfoUpdated, nullptr,
                                  [this](const platform::Notification&) { refreshOrderStatus(); });
  priceButton_->addTarget([this](Control&) { onPrice(); }, ControlEventTouchUpInside);
  editButton_->addTarget([this](Control&) { onEdit(); }, ControlEventTouchUpInside);
  cancelButton_->addTarget([this](Control&) { onCancel(); }, ControlEventTouchUpInside);
  activeButton_->addTarget([this](Control&) { onActive(); }, ControlEventTouchUpInside);
  // With no order yet this only disables buttons. A virtual call from here cannot reach an
  // override, so JWUOrderCell calls it again in its own constructor.
  refreshOrderStatus();
}

JWOrderCell::~JWOrderCell() = default;

void JWOrderCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double w = bounds().width();
  const double c3 = w * jworders::kColumn3, c4 = w * jworders::kColumn4;
  // The shared row parts are placed first; the code below then positions the labels and buttons
  // that belong to this cell.
  jworders::layoutRow(row_, w);
  if (recordsLayout_) {
    // The status tells how much was filled; the fills have their own list.
    row_.quantityNote->setHidden(true);
    priceLabel_->setFrame({c3, 24, c4 - c3 - 8, 16});
    dateLabel_->setFrame({c4, 4, w - c4 - 6, 20});
    timeLabel_->setFrame({c4, 24, w - c4 - 6, 16});
  } else {
    // Shown again explicitly, because the same cell may have been in the records layout before.
    row_.quantityNote->setHidden(false);
    priceLabel_->setFrame({c4, 4, w - c4 - 6, 20});
    const double half = (w - c4 - 6) / 2;
    dateLabel_->setFrame({c4, 24, half, 16});
    timeLabel_->setFrame({c4 + half, 24, half, 16});
  }
  const bool four = !us_;
  const int count = four ? 4 : 3;
  const double gap = 6;
  // One gap goes before each button and one after the last. At a width of 320, four buttons are
  // (320 - 30) / 4 = 72.5 wide, at x 6, 84.5, 163 and 241.5, ending at 314; three are (320 - 24) /
  // 3, about 98.7.
  const double bw = (w - gap * (count + 1)) / count;
  // For the US the third place is the cancel button, and the loop stops before the repeated fourth
  // entry.
  Button* order[] = {priceButton_.get(), editButton_.get(), four ? activeButton_.get() : cancelButton_.get(),
                     cancelButton_.get()};
  for (int i = 0; i < count; ++i)
    order[i]->setFrame({gap + (bw + gap) * i, jworders::kButtonTop, bw, jworders::kButtonHeight});
  // A US row never gives this button a frame, so it stays hidden there even while the controls are
  // open.
  activeButton_->setHidden(!four || !showControls_);
}

std::string JWOrderCell::quantityText(long long quantity) {
  return quantity >= jworders::kCompactQuantity ? jwKMBString(quantity) : jwString(quantity);
}

void JWOrderCell::setOrder(std::shared_ptr<JQOrder> order) {
  // Compared before the move overwrites order_, and by identity: the same object can come back
  // with new values, so most labels are still rewritten.
  const bool same = order == order_;
  order_ = std::move(order);
  fillLabels(same);
  refreshOrderStatus();
  setNeedsDisplay();
}

void JWOrderCell::fillLabels(bool sameOrder) {
  // A row without an order is emptied, so a reused cell does not show the texts of its last one.
  if (!order_) {
    for (Label* l : {row_.name.get(), row_.code.get(), dateLabel_.get(), timeLabel_.get(), row_.direction.get(),
                     row_.directionNote.get(), priceLabel_.get(), row_.quantity.get(), row_.quantityNote.get()})
      l->setText({});
    return;
  }
  const JQOrder& o = *order_;
  // Name and code are left alone when the same object returns; what follows is written each time.
  if (!sameOrder) {
    row_.name->setText(o.name());
    row_.code->setText(o.symbol());
  }
  jworders::showRowDate(*dateLabel_, *timeLabel_, o.createdDate(), us_);
  row_.direction->setText(o.directionString().value_or(""));
  row_.direction->setTextColor(o.isSell() ? jworders::sellColor() : jworders::buyColor());
  row_.directionNote->setText(o.statusText().value_or(""));
  // Status 4 takes the failed colour and everything else is grey, including an order of neither
  // market, whose status reads as 0.
  row_.directionNote->setTextColor(orderCellStatus(o) == 4 ? jworders::failedColor() : jworders::greyText());
  priceLabel_->setText(orderCellPriceText(o, us_));
  row_.quantity->setText(quantityText(o.oldQuantity()));
  row_.quantityNote->setText(quantityText(o.successQuantity()));
}

void JWOrderCell::refreshOrderStatus() {
  if (!order_) {
    // The price button stays enabled; onPrice itself returns when there is no order.
    for (Button* b : {editButton_.get(), activeButton_.get(), cancelButton_.get()}) b->setEnabled(false);
    return;
  }
  // Written here as well as in fillLabels, because the notifications call only this method and the
  // filled quantity may have moved.
  row_.quantityNote->setText(quantityText(order_->successQuantity()));
  auto h = std::dynamic_pointer_cast<JQHOrder>(order_);
  const bool editable = order_->editable();
  const bool removable = order_->removable();
  // An editable Hong Kong order with status 0, 1 or 5 gets the cancel form. With status 3 the
  // button reads as delete and works only if the order is removable.
  const bool cancelForm = h && editable && orderCellCancelForm(*h);
  editButton_->setEnabled(editable);
  activeButton_->setEnabled(editable);
  // The title names what a tap will do, not the present state: an enabled order offers to be
  // disabled, matching the action onActive sends.
  if (h && h->enabled()) {
    activeButton_->setTitle(localized("失效"), ControlStateNormal);
    activeButton_->setBackgroundImage(Image::named("btn_pause.png").stretchableImage(10, 10), ControlStateNormal);
  } else {
    activeButton_->setTitle(localized("生效"), ControlStateNormal);
    activeButton_->setBackgroundImage(Image::named("btn_begin").stretchableImage(10, 10), ControlStateNormal);
  }
  cancelButton_->setEnabled(removable || cancelForm);
  cancelButton_->setTitle(localized(cancelForm ? "撤单" : "删除"), ControlStateNormal);
  cancelButton_->setBackgroundImage(
      Image::named(cancelForm ? "btn_chedan.png" : "btn_del.png").stretchableImage(10, 10), ControlStateNormal);
}

void JWOrderCell::setRecordsLayout(bool records) {
  // Setting the current layout again costs nothing. A real change sets fonts and colours here and
  // leaves the frames to layoutSubviews, which reads recordsLayout_.
  if (records == recordsLayout_) return;
  recordsLayout_ = records;
  // The records' price sits small under the quantity and the date over the
  // time, as on the execution rows beside them.
  priceLabel_->setFont(Font::systemFont(records ? 11 : 14));
  priceLabel_->setTextColor(records ? jworders::greyText() : Color::whiteColor());
  dateLabel_->setFont(Font::systemFont(records ? 12 : 10));
  dateLabel_->setTextAlignment(records ? TextAlignment::Right : TextAlignment::Left);
  timeLabel_->setFont(Font::systemFont(records ? 11 : 10));
  setNeedsLayout();
}

void JWOrderCell::setShowControls(bool show) {
  showControls_ = show;
  for (Button* b : {editButton_.get(), cancelButton_.get(), priceButton_.get()}) b->setHidden(!show);
  // Repeats the rule of layoutSubviews, so the button is right at once without waiting for the
  // next layout.
  activeButton_->setHidden(us_ || !show);
  refreshBackground();
}

void JWOrderCell::refreshBackground() {
  // An open row stays highlighted even after the table ends its own highlight, so both flags are
  // combined here and both setters call this method.
  row_.background->setHighlighted(showControls_ || isHighlighted());
  row_.background->setNeedsDisplay();
}

void JWOrderCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  // settleAfterAction depends on this: deselecting the row also brings its buttons up to date.
  refreshOrderStatus();
}

void JWOrderCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  refreshBackground();
}

std::shared_ptr<JQSubAccount> JWOrderCell::actingAccount() const { return orderactions::userAccount(us_); }

void JWOrderCell::settleAfterAction(const std::shared_ptr<JQOrder>& order) {
  // The row may have been reused while a prompt was open; deselecting it then would disturb a
  // different order.
  if (order_ == order) setSelected(false, false);
}

void JWOrderCell::confirmThen(const std::string& title, const std::shared_ptr<JQOrder>& order,
                              std::function<void()> step) {
  if (!orderactions::firmOrder()) {
    // With confirmation switched off the step runs before this method returns; otherwise it runs
    // only from the confirm button, and cancelling drops it.
    step();
    return;
  }
  auto alert = std::make_shared<JWAlertViewOrder>(localized(title), order, JWAlertViewContentStyleOrderOperation);
  alert->addButtonWithTitle(localized("取消"), JWAlertViewButtonTypeCancel, nullptr);
  alert->addButtonWithTitle(localized("确定"), order->isSell() ? JWAlertViewButtonTypeSell : JWAlertViewButtonTypeBuy,
                            [step = std::move(step)](JWAlertView&) { step(); });
  alert->setCornerRadius(8);
  alert->show();
}

void JWOrderCell::onPrice() {
  // The navigation controller is held weakly, so without one, or without an order, the tap does
  // nothing.
  auto nav = navController_.lock();
  if (!nav || !order_) return;
  auto screen = std::dynamic_pointer_cast<JWQuoteController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteController::kIdentifier));
  if (!screen) screen = std::make_shared<JWQuoteController>();
  screen->setStock(order_->stock());
  nav->pushViewController(screen, true);
}

void JWOrderCell::onEdit() {
  if (!order_) return;
  // The engine's order stays as the server last reported it; the ticket
  // works on a copy until the reply.
  auto copy = std::dynamic_pointer_cast<JQOrder>(order_->copy());
  if (!copy) return;
  // The live stock, not a copy of it: quotes are asked for by stock, and a
  // second object of the same stock would end the subscription of the first.
  copy->setStock(order_->stock());
  // The ticket opens on the same old price and quantity that the row displays.
  copy->setPrice(order_->oldPrice());
  copy->setQuantity(order_->oldQuantity());
  copy->setCodeLock(true);
  copy->setDirectionLock(true);
  orderactions::showTradeViewWithOrder(copy);
}

void JWOrderCell::onCancel() {
  // Fixes the order at the moment of the tap. The cast also turns away an empty row and an order
  // of another market.
  auto order = std::dynamic_pointer_cast<JQHOrder>(order_);
  if (!order) return;
  std::weak_ptr<View> weak = weak_from_this();
  // The managers are copied into the closures, because the cell that holds them may be gone before
  // the password is entered.
  managers().checkOrderPassword(actingAccount(), [weak, order, managers = managers()] {
    const char* title = orderCellCancelForm(*order) ? "确认操作: 撤销订单" : "确认操作: 删除订单";
    confirmThen(title, order, [weak, order, managers] {
      // Only the row's refresh depends on the cell. The request below still goes out when the cell
      // is gone, and is skipped only without a manager.
      if (auto self = std::dynamic_pointer_cast<JWOrderCell>(weak.lock())) self->settleAfterAction(order);
      if (auto manager = managers.tradeManager(false))
        manager->orderSetting(order, orderCellCancelForm(*order) ? JQOrderSettingActionCancel : JQOrderSettingActionDelete);
    });
  });
}

void JWOrderCell::onActive() {
  auto order = std::dynamic_pointer_cast<JQHOrder>(order_);
  if (!order) return;
  // Needs no reference to the cell: the row catches up through the notifications it observes.
  managers().checkOrderPassword(actingAccount(), [order, managers = managers()] {
    confirmThen(order->enabled() ? "操作确认: 失效订单" : "操作确认: 生效订单", order, [order, managers] {
      // The enabled flag picks the opposite action: an enabled order is sent Disable, any other
      // Enable.
      if (auto manager = managers.tradeManager(false))
        manager->orderSetting(order, order->enabled() ? JQOrderSettingActionDisable : JQOrderSettingActionEnable);
    });
  });
}

// ---- US row

JWUOrderCell::JWUOrderCell() : JWOrderCell(true) { refreshOrderStatus(); }

void JWUOrderCell::refreshOrderStatus() {
  // No order and an order of another type end the same way, with both buttons off.
  auto u = std::dynamic_pointer_cast<JQUOrder>(order());
  if (!u) {
    editButton_->setEnabled(false);
    cancelButton_->setEnabled(false);
    return;
  }
  successLabel()->setText(quantityText(u->successQuantity()));
  const bool editable = u->editable();
  editButton_->setEnabled(editable);
  cancelButton_->setTitle(localized("撤单"), ControlStateNormal);
  cancelButton_->setBackgroundImage(Image::named("btn_chedan.png").stretchableImage(10, 10), ControlStateNormal);
  // The order must be editable and its status within 0 to 2. An editable order with status 1 can
  // be cancelled; one with 3 or -1 cannot. There is no delete form here.
  cancelButton_->setEnabled(editable && u->status() >= 0 && u->status() <= 2);
}

void JWUOrderCell::onCancel() {
  auto order = std::dynamic_pointer_cast<JQUOrder>(this->order());
  if (!order) return;
  std::weak_ptr<View> weak = weak_from_this();
  // Same route as the Hong Kong cancel: gate, confirmation, request, with the order and managers
  // held by the closures and the cell only weakly.
  managers().checkOrderPassword(actingAccount(), [weak, order, managers = managers()] {
    confirmThen("确认操作: 撤销订单", order, [weak, order, managers] {
      // The row is settled before the status is tested again, so it is refreshed even when no
      // request follows.
      if (auto self = std::dynamic_pointer_cast<JWUOrderCell>(weak.lock())) self->settleAfterAction(order);
      // A US order that finished meanwhile has nothing left to cancel.
      if (order->status() < 0 || order->status() > 2) return;
      if (auto manager = managers.tradeManager(true)) manager->orderSetting(order, JQOrderSettingActionCancel);
    });
  });
}
