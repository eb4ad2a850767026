/*
 * Runs the Hong Kong part of an order ticket: it adds the trigger line, the auction notes and the
 * quote refresh button to the ticket's view, and shows in them the order that the form object
 * holds. Picks from the type list and the input view arrive through keys_ and change the order or
 * the form; refresh, layoutForType and showPriceLine read the result back into the views.
 * makeKeyboard and buildViews have to run before those, because they use keyboard_ and the views
 * directly. Coach marks and keypad take turns, and the mark on the order type goes before the
 * other two.
 */
#include "ui/trade/JWTradeController.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/root/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/JWSpriteItem.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::Button;
using uikit::Color;
using uikit::Rect;

namespace {

const JWTicketRules kHKTicketRules{
    .title = "港股交易",
    .typeTitlePrefix = "港股-",
    .typeListHeight = 140,
    .historyKey = JQUserData::kHKHistoryStocksKey,
    .historyStocks = &JQUserData::hkHistoryStocks,
    .ownAccount = nullptr,
};
// The coach mark that explains the change of order type.
constexpr unsigned kHKTicketTypeTip = 15;
// The coach marks of the order book and of today's orders.
constexpr unsigned kHKTicketSpriteTip = 9;
constexpr unsigned kHKTicketOrdersTip = 10;

// Seconds since the epoch from the server, or from the device's wall clock while no server time is
// known. The expiry picker takes its "today" from here, so a wrong device clock shifts the offered
// days only in the second case.
double hkTicketNow() {
  return JQAppData::shareInstance()->serverTime().value_or(static_cast<double>(
      std::chrono::duration_cast<std::chrono::seconds>(platform::clock()->wallNow().time_since_epoch()).count()));
}

}  // namespace

// The form is held by reference and its callback captures this, so the form has to outlive the
// market, and must not report a sent order once the market is gone.
JWTradeController::JWTradeController(JWTradeForm& form) : JWTicketMarket(kHKTicketRules), form_(form) {
  form_.setOnSent([this] { orderSent(); });
}

int JWTradeController::orderType() const { return static_cast<int>(form().order()->orderType()); }

// --- set-up ---

std::unique_ptr<JWTicketKeyboard> JWTradeController::makeKeyboard(const Rect& frame) {
  auto keyboard = std::make_unique<JWTradeKeyboard>(frame);
  // An aliasing shared_ptr: it points at keys_ but shares the ticket's reference count, so no
  // separate owner of keys_ is created. shared_from_this needs the ticket to be owned by a
  // shared_ptr already, so this can't run from the ticket's constructor.
  keyboard->setDelegate(std::shared_ptr<JWTradeKeyboardTicket>(ticket().shared_from_this(), &keys_));
  // The plain pointer is taken before the unique_ptr is handed to the caller; it is valid for as
  // long as the ticket keeps the keyboard.
  keyboard_ = keyboard.get();
  return keyboard;
}

std::shared_ptr<JWTypeListView> JWTradeController::makeTypeList() {
  typeSelectView_ = std::make_shared<JWOrderTypeSelectView>();
  // Unlike the keyboard, the list gets a bare pointer to keys_, which lives as long as the market
  // does.
  typeSelectView_->setDelegate(&keys_);
  return typeSelectView_;
}

void JWTradeController::buildViews(uikit::View& form) {
  delayRemindLabel_ = JWTicketController::makeLabel(form, {250, 44, 60, 26}, "（延时）", true, 12);
  refreshButton_ = JWTicketController::makeButton(
      form, {255, 8, 60, 30}, "刷新", [this](Button&) { handleClickQuoteButton(); }, nullptr);
  refreshButton_->setTitleColor(uikit::palette::kLinkBlue, uikit::ControlStateNormal);

  // The conditional order's trigger line.
  triggerView_ = std::make_shared<uikit::View>(Rect{0, 80, 320, 145});
  JWTicketController::makeLabel(*triggerView_, {10, 5, 40, 30}, "若在");
  expiredDateTextField_ = ticket().makeField(*triggerView_, {50, 5, 120, 30}, JWTradeFieldExpiry);
  JWTicketController::makeLabel(*triggerView_, {175, 5, 60, 30}, "收盘前");
  JWTicketController::makeLabel(*triggerView_, {10, 45, 60, 30}, "股价到");
  triggerPriceTextField_ = ticket().makeField(*triggerView_, {70, 45, 120, 30}, JWTradeFieldTriggerPrice);
  JWTicketController::makeLabel(*triggerView_, {195, 45, 30, 30}, "时");
  JWTicketController::makeLabel(*triggerView_, {10, 85, 200, 30}, "提交以下订单:", true);
  triggersButton_ = JWTicketController::makeButton(
      *triggerView_, {220, 85, 90, 30}, "条件单", [this](Button&) { handleTriggersButton(); }, "btn_normal.png");
  // Index 0 puts the trigger line behind the form's other subviews. It starts at y 80, just where
  // the trade view rests for the other order types, so the trade view covers it until it slides
  // down.
  form.insertSubview(triggerView_, 0);

  auctionView_ = std::make_shared<uikit::View>(Rect{0, 246, 320, 40});
  JWTicketController::makeLabel(*auctionView_, {10, 0, 300, 40},
                                "竞价交易需9:00-9:20下单，无须填入价格，9:15后将不能改单和撤单。", true, 11)
      ->setNumberOfLines(2);
  form.addSubview(auctionView_);
  auctionLimitView_ = std::make_shared<uikit::View>(Rect{0, 246, 320, 40});
  JWTicketController::makeLabel(*auctionLimitView_, {10, 0, 300, 40},
                                "竞价限价交易需9:00-9:15下单，9:15后将不能改单和撤单。", true, 11)
      ->setNumberOfLines(2);
  form.addSubview(auctionLimitView_);
}

void JWTradeController::loaded() {
  auto& ticket = this->ticket();
  auto& center = platform::NotificationCenter::defaultCenter();
  // The finish notice of a click refresh carries the stock as its object. The button and the count
  // of refreshes left are brought up to date first, then the form is told which stock was
  // answered.
  ticket.listen(
      center.addObserver(kJQNotifyQuoteClickRefreshInfoFinish, nullptr, [this](const platform::Notification& n) {
        updateQuoteState();
        // The reply for the order's stock shows even when its price repeats the stored one.
        form().refreshedQuoteArrived(static_cast<const JQStock*>(n.object));
      }));
  ticket.listen(center.addObserver(kNotifyTipsEndWithID, nullptr, [this](const platform::Notification& n) {
    // Only the end of the order type's mark brings up the keypad, which appeared held back for it.
    // A notice without an id reads as 0 and matches no mark of this ticket.
    if (n.userInfo.getInt64(kTipsID).value_or(0) == kHKTicketTypeTip) showKeyboard();
  }));
  auto app = JQAppData::shareInstance();
  // Initial asks for a first call while the observer is being registered, so the button gets its
  // state without waiting for a change. updateQuoteState therefore checks that the views exist.
  ticket.listen(app->observe(platform::keyPath(JQAppData::kUserKey, JQUserData::kQuoteStateKey),
                             platform::ObservingOptions::Initial,
                             [this](const platform::ObservedChange&) { updateQuoteState(); }));
  ticket.listen(app->observe(platform::keyPath(JQAppData::kUserKey, JQUserData::kQuoteServerStateKey),
                             platform::ObservingOptions::Initial,
                             [this](const platform::ObservedChange&) { updateQuoteState(); }));
}

void JWTradeController::appeared() {
  JWTipsView::eligibleDisplayWithID(kHKTicketTypeTip);
  // Either the mark or the keypad comes up, not both: after the mark, the observer set in loaded
  // calls showKeyboard when it ends.
  if (JWTipsView::shouldShowTipsWithTipsID(kHKTicketTypeTip)) {
    addTip(kHKTicketTypeTip);
    return;
  }
  showKeyboard();
}

// --- showing the form's state ---

void JWTradeController::refresh() {
  auto& ticket = this->ticket();
  auto order = form().order();
  // Writes a field only when its text differs, so a refresh caused by the user's own typing
  // doesn't set the same text again under the cursor.
  auto setText = [](uikit::TextField& field, const std::string& text) {
    if (field.text() != text) field.setText(text);
  };
  setText(*triggerPriceTextField_, form().triggerPriceText());
  std::string expiry;
  // An order without an expiry leaves the text empty, which also clears a date shown for an
  // earlier order.
  if (order->triggerExpired()) {
    JQHKTDateFormatter formatter;
    formatter.setDateFormat("yyyy/MM/dd");
    expiry = formatter.stringFromDate(static_cast<int64_t>(*order->triggerExpired()));
  }
  setText(*expiredDateTextField_, expiry);

  ticket.priceAddButton().setTitle(form().priceStepTitle(true), uikit::ControlStateNormal);
  ticket.priceCutButton().setTitle(form().priceStepTitle(false), uikit::ControlStateNormal);
  const std::string unit = form().quantityStepTitle();
  for (auto* b : {&ticket.quantAddButton(), &ticket.quantCutButton()}) {
    b->setTitle(unit, uikit::ControlStateNormal);
    // size() counts bytes, which equals characters for plain digits: a unit of "1000" keeps the 11
    // point font, "10000" drops to 9 to fit the button.
    b->titleLabel()->setFont(uikit::Font::boldSystemFont(unit.size() >= 5 ? 9 : 11));
  }
  keyboard_->setShouldUseClickRefreshPrice(form().shouldUseClickRefreshPrice());
  showPriceLine();
}

void JWTradeController::layoutForType() {
  auto& ticket = this->ticket();
  // Unless the order book's coach mark is up, a change of type ends editing.
  if (!JWTipsView::existTipsWithTipsID(kHKTicketSpriteTip)) ticket.view()->endEditing(true);
  const JQHOrderType type = form().order()->orderType();
  // An auction order carries no price typed by the user, so the price field and both step buttons
  // are switched off together and the cover image is shown over them.
  const bool auction = type == JQHOrderType::Auction;
  triggersButton_->setHidden(type != JQHOrderType::Conditional);
  ticket.priceDisableImgView().setHidden(!auction);
  ticket.textFieldWithTag(JWTradeFieldPrice)->setEnabled(!auction);
  ticket.priceCutButton().setEnabled(!auction);
  ticket.priceAddButton().setEnabled(!auction);
  triggerView_->setHidden(type != JQHOrderType::Conditional);
  auctionView_->setHidden(!auction);
  auctionLimitView_->setHidden(type != JQHOrderType::AuctionLimit);
  // The trigger line is 145 high from y 80, so for a conditional order the trade view moves to 80
  // + 145 = 225. Otherwise it returns to 80 and, being 166 high, ends at 246, where the auction
  // notes begin. A change to one of these frames has to be carried through to the others.
  uikit::Animator::animate(0.3, 0, {}, [&ticket, type] {
    ticket.bottomTradeView().setFrame({0, type == JQHOrderType::Conditional ? 225.0 : 80.0, 320, 166});
  });
}

void JWTradeController::showPriceLine() {
  auto& ticket = this->ticket();
  auto& name = ticket.stockNameLabel();
  auto& caption = ticket.currentPriceLocLabel();
  auto& line = ticket.currentPriceLabel();
  auto order = form().order();
  auto stock = order->stock();
  // With the direction locked the name label keeps the text it already has; the layout below still
  // measures that text.
  if (!order->directionLock()) name.setText(stock ? fmt::format("{}:", order->name()) : std::string());
  // The caption and the price follow the name, the remark follows the price.
  const double nameWidth = name.font().sizeOfText(name.text()).width;
  // With the name at x 10 and 60 wide, the caption goes to 75. If the caption is 30 wide, the
  // price starts at 107, and with a price label 70 wide the remark starts at 182. The price
  // label's own width is used, not that of its text, so the remark doesn't jitter as the price
  // changes.
  Rect captionFrame = caption.frame();
  captionFrame.origin.x = name.frame().x() + nameWidth + 5;
  captionFrame.size.width = caption.font().sizeOfText(caption.text()).width;
  caption.setFrame(captionFrame);
  caption.setHidden(!stock);
  Rect price = line.frame();
  price.origin.x = captionFrame.x() + captionFrame.width() + 2;
  line.setFrame(price);
  Rect delay = delayRemindLabel_->frame();
  delay.origin.x = price.x() + price.width() + 5;
  delayRemindLabel_->setFrame(delay);
  if (!stock) {
    line.setText("");
    delayRemindLabel_->setText("");
    // Forgetting the stock makes the next one count as new, so its price is written even for an
    // auction order and even if the same stock comes back.
    priceLineStock_.reset();
    return;
  }
  delayRemindLabel_->setText("（延时）");
  if (form().shouldUseClickRefreshPrice()) {
    // Records the refreshed price as shown for this stock. If the order is an auction order when
    // the flag goes off, the line keeps this price.
    priceLineStock_ = stock;
    priceLineEmpty_ = false;
    const uint32_t p = stock->clickRefreshCurrentPrice();
    line.setText(jwPriceDisplayString(p));
    // Both prices are widened to signed 64 bits before the subtraction. A fall from 120 to 100
    // must give -20 for the colour; in unsigned 32 bits it would wrap to a huge rise.
    const int64_t diff = static_cast<int64_t>(p) - static_cast<int64_t>(stock->clickRefreshLastClosePrice());
    line.setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(diff)));
  } else if (order->orderType() != JQHOrderType::Auction || priceLineStock_.lock() != stock || priceLineEmpty_) {
    // An auction order's line stays as it was while the price moves, but it
    // always belongs to the order's own stock: a new stock (or its first
    // quote) is shown.
    line.setText(jwPriceDisplayString(stock->price()));
    line.setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(stock->change())));
    priceLineStock_ = stock;
    // A price of 0 counts as no quote yet. For an auction order that sees 0, then 100, then 105,
    // the line is written for 0 and for 100 and then stays at 100.
    priceLineEmpty_ = stock->price() == 0;
  }
}

void JWTradeController::updateQuoteState() {
  if (!ticket().isViewLoaded() || !refreshButton_) return;
  auto user = JQAppData::shareInstance()->user();
  // Without a user the state is 2, which hides the button and the remark like any state other than
  // 0 and 1. That is also why user can be used without a check inside the branch below.
  const int state = user ? user->userQuoteDisplayState() : 2;
  if (state == 1 || state == 0) {
    // The title doubles as the button's mode: handleClickQuoteButton compares it with the same
    // text to choose between switching to real time and a single refresh. Change the wording in
    // both places.
    refreshButton_->setTitle(state == 1 ? "启用实时" : "刷新", uikit::ControlStateNormal);
    refreshButton_->setHidden(false);
    delayRemindLabel_->setHidden(false);
    if (state == 0 && user->quoteState() == 1)
      JWStatusBarWindow::displayMessage(fmt::format("本月即时报价剩{}次", user->refreshPriceLeftClickCount()));
  } else {
    refreshButton_->setHidden(true);
    delayRemindLabel_->setHidden(true);
  }
}

// --- actions ---

void JWTradeController::typeSelectViewDidSelectedOrderType(JWOrderTypeSelectView& list) {
  // An order with a locked direction keeps its type and the pick is dropped. The list is dealt
  // with below in either case.
  if (auto order = form().order(); order && !order->directionLock())
    order->setOrderType(static_cast<JQHOrderType>(list.orderType()));
  if (ticket().isUnfold()) ticket().handleOrderTypeButton();
}

void JWTradeController::handleTriggersButton() {
  auto triggers = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWTriggersController");
  if (!triggers || !ticket().navigationController()) return;
  ticket().navigationController()->pushViewController(triggers, true);
}

void JWTradeController::handleClickQuoteButton() {
  auto user = JQAppData::shareInstance()->user();
  if (!user) return;
  // The checks run from the widest to the narrowest: real time offered instead, no right to
  // refresh, no refreshes left. Only a tap that passes them all changes the flags or sends a
  // request.
  if (refreshButton_->titleForState(uikit::ControlStateNormal) == "启用实时") {
    if (auto* container = JWRootContainerPresenting::windowRoot()) container->exchangeQuoteToRealtime();
    return;
  }
  if (user->quoteState() != 1) {
    ticket().showAlert("未能成功刷新实时", "您暂无实时报价权限，存入资金每月可获得100次刷新实时报价机会",
                       {{"我知道了", 2}});
    return;
  }
  if (user->refreshPriceLeftClickCount() < 1) {
    ticket().showAlert("实时刷新次数已用完",
                       "您存入了资金，每月已获得100次刷新实时报价机会，现在已用完。您可以前往岚衡证券网站开通实时权限",
                       {{"我知道了", 2}});
    return;
  }
  // The form and the keyboard are switched to the refreshed price before the request goes out, so
  // the reply finds both ready for it. They stay switched when there is no stock to ask for. The
  // reply comes back through the observer set in loaded.
  form().setShouldUseClickRefreshPrice(true);
  keyboard_->setShouldUseClickRefreshPrice(true);
  auto stock = form().order()->stock();
  if (!stock) return;
  if (const auto& handler = JQTradeService::tradeService().quoteHandler()) handler->getClickPriceOfStockID(stock->ID());
}

void JWTradeController::showKeyboard() {
  auto order = form().order();
  // Without a stock the code comes first; with one, a trigger order starts at its trigger price
  // and any other at its price.
  uikit::TextField* field = ticket().textFieldWithTag(JWTradeFieldCode);
  if (order && order->stock())
    field = order->triggerOrder() ? triggerPriceTextField_.get() : ticket().textFieldWithTag(JWTradeFieldPrice);
  // A field outside a window can't take the focus, so a call that comes while the ticket is off
  // screen does nothing.
  if (field && field->window()) field->becomeFirstResponder();
}

bool JWTradeController::focusAllowed(int tag) {
  if (tag != JWTradeFieldCode) return true;
  // The stock went: the coach mark on the order type may come now, and the
  // keypad must not cover it.
  JWTipsView::eligibleDisplayWithID(kHKTicketTypeTip);
  // false refuses the focus while the mark is still due; the end of the mark then calls
  // showKeyboard.
  return !JWTipsView::shouldShowTipsWithTipsID(kHKTicketTypeTip);
}

void JWTradeController::orderSent() {
  JWTipsView::eligibleDisplayWithID(kHKTicketOrdersTip);
  showTradeTodayOrderTips();
}

// --- tips ---

void JWTradeController::addTip(unsigned tipsID) {
  // Over the whole trade container, the ticket's navigation bar included.
  auto* navigation = ticket().navigationController();
  // Takes the navigation controller's parent, else the navigation controller itself, else the
  // window of the ticket's view. If none of them is there, the mark is not shown.
  uikit::ViewController* host = navigation ? navigation->parentViewController() : nullptr;
  if (!host && navigation) host = navigation;
  uikit::View* over = host ? host->view().get() : ticket().view()->window();
  if (over) over->addSubview(JWTipsView::initWithTipsID(tipsID));
}

void JWTradeController::showTradeSpriteTips() {
  // While the order type's mark is still due this one waits, so the two don't lie on top of each
  // other. A later edit of the price field tries again.
  if (JWTipsView::shouldShowTipsWithTipsID(kHKTicketTypeTip) || !JWTipsView::shouldShowTipsWithTipsID(kHKTicketSpriteTip))
    return;
  // The input view is turned to its first page before the mark is laid over it, since the mark
  // points at what that page shows.
  keyboard_->selectIndex(0, true);
  addTip(kHKTicketSpriteTip);
}

void JWTradeController::showTradeTodayOrderTips() {
  if (JWTipsView::shouldShowTipsWithTipsID(kHKTicketTypeTip) || !JWTipsView::shouldShowTipsWithTipsID(kHKTicketOrdersTip))
    return;
  addTip(kHKTicketOrdersTip);
}

// --- the input view ---

void JWTradeController::spriteViewSelectIten(JWSpriteItem& item, int selection) {
  // The coach mark over the levels goes before the level is taken.
  JWTipsView::removeAllTips();
  // An item that holds no level selects nothing, though the marks are gone by then.
  if (const auto& level = item.sprite()) form().selectLevel(*level, selection);
}

unsigned JWTradeController::numberOfColumnInPickerView(JWPickerView&) { return 3; }

unsigned JWTradeController::numberOfRowsInColumn(JWPickerView&, unsigned column) {
  // There is no window until the expiry field is first edited, so the picker is empty before that.
  return expiryWindow_ ? static_cast<unsigned>(expiryWindow_->numberOfRows(static_cast<int>(column))) : 0;
}

std::string JWTradeController::titleForRow(JWPickerView&, unsigned row, unsigned column) {
  return expiryWindow_ ? expiryWindow_->title(static_cast<int>(row), static_cast<int>(column)) : std::string();
}

void JWTradeController::didSelectRow(JWPickerView& picker, unsigned row, unsigned column) {
  if (!expiryWindow_) return;
  // The window is updated first because the rows of the columns to the right depend on the choice.
  // A new year reloads month and day, a new month reloads the day, and each gets the row the
  // window settled on, which may differ from the one the picker showed.
  expiryWindow_->select(static_cast<int>(row), static_cast<int>(column));
  if (column != JWTradeExpiryWindow::ColumnDay) {
    for (unsigned c = column + 1; c < 3; ++c) {
      picker.reloadColumn(c);
      picker.selectRow(static_cast<unsigned>(expiryWindow_->selectedRow(static_cast<int>(c))), c);
    }
  }
  // Written after each turn of a column, so the order carries the end of the chosen day without a
  // confirming step.
  if (auto order = form().order()) order->setTriggerExpired(expiryWindow_->expiry());
}

// --- fields ---

void JWTradeController::fieldBeganEditing(uikit::TextField& field, double& offset) {
  const int tag = static_cast<int>(field.tag());
  // One keyboard serves all fields, so each start of editing sets the mode both ways: the date
  // picker for the expiry, the keys for any other field.
  keyboard_->setKeyboardToBeDatePicker(tag == JWTradeFieldExpiry);
  auto order = form().order();
  const bool conditional = order && order->orderType() == JQHOrderType::Conditional;
  if (tag == JWTradeFieldCode) form().codeFieldDidBeginEditing();
  if (tag == JWTradeFieldPrice) {
    JWTipsView::eligibleDisplayWithID(kHKTicketSpriteTip);
    showTradeSpriteTips();
  }
  // A conditional order's price and quantity sit 145 lower, under the trigger line, so they need a
  // shift to stay clear of the keyboard, a larger one on a short screen. For other fields offset
  // stays as the caller set it.
  if (conditional && (tag == JWTradeFieldPrice || tag == JWTradeFieldQuantity)) offset = uikit::Screen::isTall() ? 50 : 140;
  if (tag == JWTradeFieldExpiry && order) {
    // Built anew at each edit, so a ticket left open past midnight offers the days counted from
    // the new today.
    expiryWindow_.emplace(static_cast<int64_t>(hkTicketNow()));
    const auto before = order->triggerExpired();
    // The old expiry is copied before the order is overwritten, as the comparison below needs it.
    // Opening the field is enough to give an order without an expiry the end of today.
    expiryWindow_->setExpiry(before);
    order->setTriggerExpired(expiryWindow_->expiry());
    // The picker offers today and the 13 days after it: an expiry outside
    // them (a modified order's, a day gone by) moves to the nearest offered
    // day, and the user is told which.
    if (before && std::isfinite(*before) &&
        JWTradeExpiryWindow::dayOf(*before) != JWTradeExpiryWindow::dayOf(expiryWindow_->expiry())) {
      JQHKTDateFormatter formatter;
      formatter.setDateFormat("yyyy/MM/dd");
      JWStatusBarWindow::displayMessage(
          fmt::format("到期日{}不在可选日期内，已改为{}", formatter.stringFromDate(static_cast<int64_t>(*before)),
                      formatter.stringFromDate(static_cast<int64_t>(expiryWindow_->expiry()))));
    }
    if (auto picker = keyboard_->datePickerView()) {
      // The picker may still hold the rows of an earlier window, so it is reloaded before the rows
      // are selected.
      picker->reloadData();
      for (unsigned c = 0; c < 3; ++c) picker->selectRow(static_cast<unsigned>(expiryWindow_->selectedRow(static_cast<int>(c))), c);
    }
  }
}
