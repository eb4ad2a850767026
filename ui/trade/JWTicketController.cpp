/*
 * Joins the ticket's views to the order form that holds their state, with a market object adding
 * what differs by market. Typing, keypad keys and step buttons go to the form, whose change
 * callback runs refresh() to copy texts, refusals and enabled states back to the views. One
 * drop-down serves two lists, the matches for a typed code and the history, and isHistory_ says
 * which. Sending goes through the form too, which either refuses or hands back the order to be
 * confirmed. viewDidLoad() builds the views before it hooks up and starts the form; the destructor
 * takes those hooks off again.
 */
#include "ui/trade/JWTicketController.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWAlertView.h"
#include "ui/trade/JWAlertViewOrder.h"
#include "ui/trade/JWTradeForm.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/SidePanelNotifications.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/KeyboardNotifications.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TableViewCell.h"
#include "ui/uikit/Window.h"

using uikit::Button;
using uikit::Color;
using uikit::Font;
using uikit::Label;
using uikit::Rect;

namespace {

const Color kTicketBackground = uikit::palette::kScreenBackground;
const Color kTicketText = uikit::palette::kValueSilver;
const Color kTicketDim = uikit::palette::kSecondaryGrey;
const Color kTicketLight = uikit::palette::kEmphasisGrey;
// Must equal the gap between the two start heights in onKeyboardWillShow(): 494 - 354 on a tall
// screen and 406 - 266 on a short one are both 140.
constexpr double kTicketStripTravel = 140;
constexpr double kTicketStripSeconds = 0.25;
// How far the form is pulled down before a release reveals the type list.
constexpr double kTicketRevealPull = 70;
constexpr const char* kTicketSymbolCell = "JWTradeTableViewSymbolCell";

// Where the strip of input pages rests at the bottom of the ticket's view.
double ticketStripRestY() { return uikit::Screen::isTall() ? 474 : 386; }

// A field of the ticket: what an input method is still composing shows only
// when the field would take it, so a number field never shows letters.
class TicketTextField final : public uikit::TextField {
 public:
  using Judge = std::function<bool(std::size_t location, std::size_t length, const std::string& text)>;
  TicketTextField(const Rect& frame, Judge judge) : TextField(frame), judge_(std::move(judge)) {}
  void setMarkedText(const std::string& text, std::size_t cursor) override {
    const auto range = selectedRange();
    if (text.empty() || !judge_ || judge_(range.location, range.length, text)) {
      TextField::setMarkedText(text, cursor);
    } else {
      // Replaces what was being composed with nothing, so a composition that becomes unacceptable
      // as it grows disappears instead of staying at its last accepted form.
      TextField::setMarkedText({}, 0);
    }
  }

 private:
  Judge judge_;
};

}  // namespace

JWTicketController::JWTicketController(FromStoryboard tag, std::unique_ptr<JWTicketForm> form,
                                       std::unique_ptr<JWTicketMarket> market)
    : JWSubAccountViewController(tag), form_(std::move(form)), market_(std::move(market)) {
  // Runs after both members are in place, but before there are any views: what the market does on
  // being attached can't count on them.
  market_->attach(*this);
  setTitle(market_->rules().title);
  // The base constructor writes its own member directly and doesn't come through setSubAccount()
  // below, so the form has to be given the starting account here.
  form_->setSubAccount(JWSubAccountViewController::subAccount());
}

JWTicketController::~JWTicketController() {
  // The observers go before the fields resign, since a resigning field may announce that its input
  // view hides, and that handler would work on a ticket being torn down.
  tokens_.clear();
  for (auto* field : fields_) {
    // Off the screen first: nothing it tells on leaving reaches a ticket going.
    field->setDelegate(nullptr);
    field->resignFirstResponder();
  }
  // The null checks here and below are for a ticket whose view was never loaded: these members are
  // made in buildViews().
  if (tap_) tap_->setDelegate(nullptr);
  if (typeList_) typeList_->detach();
  if (scrollView_) scrollView_->setDelegate(nullptr);
  if (symbolsTableView_) {
    symbolsTableView_->setDataSource(nullptr);
    symbolsTableView_->setTableDelegate(nullptr);
  }
  // The form's callbacks hold a plain pointer to this ticket, so they are emptied before its
  // members go.
  form_->setOnChange(nullptr);
  form_->setOnFocusRequest(nullptr);
  form_->setOnRefused(nullptr);
  form_->setOnSent(nullptr);
  form_->setOnNotSent(nullptr);
  if (keyboard_ && keyboard_->topView()) keyboard_->topView()->removeFromSuperview();
}

std::shared_ptr<JQOrder> JWTicketController::order() const { return form_->anyOrder(); }

void JWTicketController::setOrder(std::shared_ptr<JQOrder> order) { form_->takeOrder(std::move(order)); }

std::shared_ptr<Label> JWTicketController::makeLabel(uikit::View& parent, const Rect& frame, const std::string& text,
                                                     bool dim, double size) {
  auto label = std::make_shared<Label>(frame);
  label->setText(text);
  label->setTextColor(dim ? kTicketDim : kTicketText);
  label->setFont(Font::boldSystemFont(size));
  label->setBackgroundColor(Color::clear());
  parent.addSubview(label);
  return label;
}

// The action receives the button that was tapped, so one handler can serve several buttons. The
// cast holds because the target is added to this Button alone. A null image leaves the button
// without a background picture.
std::shared_ptr<Button> JWTicketController::makeButton(uikit::View& parent, const Rect& frame, const std::string& title,
                                                       std::function<void(Button&)> action, const char* image) {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(title, uikit::ControlStateNormal);
  button->setTitleColor(kTicketLight, uikit::ControlStateNormal);
  button->titleLabel()->setFont(Font::boldSystemFont(15));
  if (image) button->setBackgroundImage(uikit::Image::named(image).stretchableImage(10, 10), uikit::ControlStateNormal);
  button->addTarget([action = std::move(action)](uikit::Control& sender) { action(static_cast<Button&>(sender)); },
                    uikit::ControlEventTouchUpInside);
  parent.addSubview(button);
  return button;
}

void JWTicketController::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  // The account is kept twice, in the base for subAccount() and in the form for its orders. The
  // base gets a copy first; moving into it would leave the form with null.
  JWSubAccountViewController::setSubAccount(subAccount);
  form_->setSubAccount(std::move(subAccount));
}

// The three common fields come straight from their members and are null until buildViews() has
// made them. Other tags are looked up among the fields made by makeField(), with null when none
// matches.
uikit::TextField* JWTicketController::textFieldWithTag(int tag) const {
  switch (tag) {
    case JWTicketFieldCode: return stockCodeTextField_.get();
    case JWTicketFieldPrice: return priceTextField_.get();
    case JWTicketFieldQuantity: return quantTextField_.get();
    default: break;
  }
  // A field of the market's own.
  const auto own =
      std::find_if(fields_.begin(), fields_.end(), [tag](const uikit::TextField* f) { return f->tag() == tag; });
  return own == fields_.end() ? nullptr : *own;
}

std::shared_ptr<uikit::TextField> JWTicketController::makeField(uikit::View& parent, const Rect& frame, int tag) {
  auto f = std::make_shared<TicketTextField>(frame, [this, tag](std::size_t location, std::size_t length,
                                                                 const std::string& text) {
    return form_->wouldTake(tag, location, length, text);
  });
  f->setTag(tag);
  f->setDelegate(&views_);
  f->setFont(Font::fontWithName("Helvetica-Bold", 16));
  f->setTextColor(kTicketText);
  f->setBackgroundColor(uikit::palette::kPanelBackground);
  parent.addSubview(f);
  // Being in fields_ is what gives a field its keypad, its refusal rim, the strip's movement and
  // the clean-up in the destructor, so a ticket's field has to be made here. The list holds plain
  // pointers: the field must live as long as the ticket does.
  fields_.push_back(f.get());
  return f;
}

// --- set-up ---

void JWTicketController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  buildViews();
  form_->setOnChange([this] { refresh(); });
  form_->setOnNotSent([this](const std::string& why) {
    // Nothing went: the ticket says so at once and keeps what the user typed.
    showAlert("委托未发送", why, {{"确定", 0}});
  });
  form_->setOnFocusRequest([this](int tag) {
    // A request is dropped when the view isn't loaded, the market forbids the focus, or the field
    // isn't in a window, so the form may ask at any time.
    if (!isViewLoaded() || !market_->focusAllowed(tag)) return;
    if (auto* field = textFieldWithTag(tag); field && field->window()) field->becomeFirstResponder();
  });
  form_->setOnRefused([this](int tag) {
    // Told where it was typed; the field's rim stays while it refuses on.
    if (auto* field = textFieldWithTag(tag)) field->shakeForRefusal();
  });
  // Started only now that the views exist and the callbacks are set, so that a change reported
  // during the start is shown.
  form_->start();

  auto& center = platform::NotificationCenter::defaultCenter();
  // Only the input view of this ticket's own fields moves its strip; a
  // screen pushed over it has inputs of its own.
  auto ownField = [this](const void* sender) {
    return std::any_of(fields_.begin(), fields_.end(), [sender](const uikit::TextField* f) { return f == sender; });
  };
  tokens_.push_back(center.addObserver(uikit::UIKeyboardWillShowNotification, nullptr,
                                       [this, ownField](const platform::Notification& n) {
                                         if (ownField(n.object)) onKeyboardWillShow(true);
                                       }));
  tokens_.push_back(center.addObserver(uikit::UIKeyboardWillHideNotification, nullptr,
                                       [this, ownField](const platform::Notification& n) {
                                         if (ownField(n.object)) onKeyboardWillShow(false);
                                       }));
  tokens_.push_back(
      center.addObserver(kNotifySidePanelControllerChangeState, nullptr, [this](const platform::Notification&) {
        if (isViewLoaded()) view()->endEditing(true);
      }));
  tokens_.push_back(
      JQAppData::shareInstance()->observe(platform::keyPath(JQAppData::kUserKey, market_->rules().historyKey),
                                          platform::ObservingOptions::None, [this](const platform::ObservedChange&) {
                                            // The history is reloaded here only while it is open.
                                            // Opening it reloads the table anyway, and the list of
                                            // matches is reloaded by refresh().
                                            if (isHistory_ && !symbolsView_->isHidden())
                                              symbolsTableView_->reloadData();
                                          }));
  // A market may name a member of the user that holds its own account. When it names none, or the
  // user has no such account, the ticket stays on the one from the constructor. It goes through
  // setSubAccount() so that the form follows.
  if (const auto own = market_->rules().ownAccount) {
    if (auto user = JQAppData::shareInstance()->user(); user && std::invoke(own, *user))
      setSubAccount(std::invoke(own, *user));
  }
  // The market has its turn once the form is running and the account is settled; the refresh after
  // it shows what either of them changed.
  market_->loaded();
  refresh();
}

void JWTicketController::viewDidAppear(bool animated) {
  JWSubAccountViewController::viewDidAppear(animated);
  market_->appeared();
}

// Subviews added later lie over earlier ones, so the order here is also the drawing order: the
// header of a locked order covers the stock line, the drop-down covers the form, and the strip
// lies over the scroll view.
void JWTicketController::buildViews() {
  auto& root = *view();
  root.setBackgroundColor(kTicketBackground);
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  if (navigationItem().leftBarButtonItem && navigationItem().leftBarButtonItem->customView) {
    if (auto* back = dynamic_cast<Button*>(navigationItem().leftBarButtonItem->customView.get())) {
      // Whatever action the factory gave the button is taken off, so that a tap runs
      // handleBackButton() alone.
      back->removeAllTargets();
      back->addTarget([this](uikit::Control&) { handleBackButton(); }, uikit::ControlEventTouchUpInside);
    }
  }
  orderTypeButton_ = std::make_shared<Button>(Rect{0, 0, 160, 30});
  orderTypeButton_->titleLabel()->setFont(Font::boldSystemFont(17));
  orderTypeButton_->setTitleColor(kTicketLight, uikit::ControlStateNormal);
  orderTypeButton_->setTitleColor(kTicketDim, uikit::ControlStateDisabled);
  orderTypeButton_->addTarget([this](uikit::Control&) { handleOrderTypeButton(); }, uikit::ControlEventTouchUpInside);
  navigationItem().titleView = orderTypeButton_;
  todayOrderButton_ = std::make_shared<Button>(Rect{0, 0, 40, 28});
  todayOrderButton_->setBackgroundImage(uikit::Image::named("topbtn_finish.png").stretchableImage(10, 10),
                                        uikit::ControlStateNormal);
  todayOrderButton_->setTitleColor(kTicketLight, uikit::ControlStateNormal);
  todayOrderButton_->addTarget([this](uikit::Control&) { handleTodayOrderButton(); }, uikit::ControlEventTouchUpInside);
  navigationItem().rightBarButtonItem = std::make_shared<uikit::BarButtonItem>(uikit::BarButtonItem{todayOrderButton_, ""});

  const Rect b = root.bounds();
  scrollView_ = std::make_shared<uikit::ScrollView>(Rect{0, 0, b.width(), b.height()});
  scrollView_->setContentSize({320, 560});
  scrollView_->setContentOffset({0, 0}, false);
  scrollView_->setDelegate(&views_);
  root.addSubview(scrollView_);
  auto& form = *scrollView_;

  typeList_ = market_->makeTypeList();
  form.addSubview(typeList_);

  // The stock line.
  makeLabel(form, {10, 8, 45, 30}, "股票");
  stockCodeTextField_ = makeField(form, {55, 8, 150, 30}, JWTicketFieldCode);
  stockCodeTextField_->setPlaceholder("请输入股票代码");
  historyButton_ = makeButton(form, {210, 8, 40, 30}, "▼", [this](Button&) { handleHistoryButton(); }, nullptr);
  stockNameLabel_ = makeLabel(form, {10, 44, 120, 26}, "", false, 14);
  currentPriceLocLabel_ = makeLabel(form, {130, 44, 40, 26}, "现价:", true, 14);
  currentPriceLabel_ = makeLabel(form, {170, 44, 80, 26}, "", false, 14);
  // At 40 high with a solid background it hides the code field and history button beneath it,
  // which end at 38. updateTopView() shows it while the order's direction is locked.
  orderEditTopView_ = std::make_shared<uikit::View>(Rect{0, 0, 320, 40});
  orderEditTopView_->setBackgroundColor(kTicketBackground);
  directionLabel_ = makeLabel(*orderEditTopView_, {10, 8, 60, 30}, "");
  orderEditStockNameLabel_ = makeLabel(*orderEditTopView_, {70, 8, 150, 30}, "");
  closeOrderLockButton_ = makeButton(*orderEditTopView_, {230, 8, 80, 30}, "新订单",
                                       [this](Button&) { handleCloseOrderLockButton(); });
  form.addSubview(orderEditTopView_);

  // Price, quantity, maxima, buy and sell.
  bottomTradeView_ = std::make_shared<uikit::View>(Rect{0, 80, 320, 166});
  auto& bottom = *bottomTradeView_;
  makeLabel(bottom, {10, 5, 45, 32}, "价格");
  priceCutButton_ = makeButton(bottom, {55, 5, 60, 32}, "", [this](Button& s) { handleUnitButton(s); });
  priceTextField_ = makeField(bottom, {120, 5, 130, 32}, JWTicketFieldPrice);
  priceAddButton_ = makeButton(bottom, {255, 5, 60, 32}, "", [this](Button& s) { handleUnitButton(s); });
  // A veil over the price row, from the minus button at 55 to the end of the plus button at 315.
  // It takes no touches itself, so it dims the row without disabling the controls under it.
  priceDisableImgView_ = std::make_shared<uikit::View>(Rect{55, 5, 260, 32});
  priceDisableImgView_->setBackgroundColor(uikit::palette::kScreenBackground.withAlpha(0.8));
  priceDisableImgView_->setUserInteractionEnabled(false);
  priceDisableImgView_->setHidden(true);
  bottom.addSubview(priceDisableImgView_);
  makeLabel(bottom, {10, 45, 45, 32}, "数量");
  quantCutButton_ = makeButton(bottom, {55, 45, 60, 32}, "", [this](Button& s) { handleUnitButton(s); });
  quantTextField_ = makeField(bottom, {120, 45, 130, 32}, JWTicketFieldQuantity);
  quantAddButton_ = makeButton(bottom, {255, 45, 60, 32}, "", [this](Button& s) { handleUnitButton(s); });
  makeLabel(bottom, {10, 85, 70, 28}, "最大可买", true, 13);
  maxBuyButton_ = makeButton(bottom, {80, 85, 75, 28}, "0", [this](Button& s) { handleMaxButton(s); }, nullptr);
  makeLabel(bottom, {165, 85, 70, 28}, "最大可卖", true, 13);
  maxSellButton_ = makeButton(bottom, {235, 85, 75, 28}, "0", [this](Button& s) { handleMaxButton(s); }, nullptr);
  buyButton_ = makeButton(bottom, {10, 120, 145, 40}, "买入", [this](Button& s) { handleTradeButton(s); }, "btn_buy.png");
  buyButton_->setTitleColor(uikit::palette::kSecondaryGrey, uikit::ControlStateDisabled);
  buyButton_->setBackgroundColor(uikit::palette::kTicketBuyRed);
  // Tab goes from the quantity to the buttons that finish the form; the
  // steps and maxima stay the mouse's, so the keyboard's way is short.
  buyButton_->setTakesKeyFocus(true);
  sellButton_ = makeButton(bottom, {165, 120, 145, 40}, "卖出", [this](Button& s) { handleTradeButton(s); }, "btn_sell.png");
  sellButton_->setTitleColor(uikit::palette::kSellDisabledTitle, uikit::ControlStateDisabled);
  sellButton_->setBackgroundColor(uikit::palette::kTicketSellGreen);
  sellButton_->setTakesKeyFocus(true);
  form.addSubview(bottomTradeView_);

  // Placed before the drop-down, which has to cover the market's views, and before the loop over
  // fields_ below, so that fields the market makes with makeField() get the input view as well.
  market_->buildViews(form);

  // The drop-down list under the code field, above the rest of the form.
  symbolsView_ = std::make_shared<uikit::View>(Rect{55, 38, 230, 180});
  symbolsView_->setBackgroundColor(uikit::palette::kPanelBackground);
  symbolsTableView_ = std::make_shared<uikit::TableView>(Rect{0, 0, 230, 180});
  symbolsTableView_->setDataSource(&views_);
  symbolsTableView_->setTableDelegate(&views_);
  symbolsTableView_->setBackgroundColor(Color::clear());
  symbolsView_->addSubview(symbolsTableView_);
  symbolsView_->setHidden(true);
  form.addSubview(symbolsView_);

  // The input view: its strip on the ticket's view, its pages as the fields' input.
  keyboard_ = market_->makeKeyboard({0, uikit::Screen::isTall() ? 334.0 : 246.0, 320, 170});
  keyboard_->topView()->setFrame({0, ticketStripRestY(), 320, JWTicketKeyboard::kTabHeight});
  // The strip belongs to the root view and not to the scroll view, so it stays in place while the
  // form scrolls.
  root.addSubview(keyboard_->topView());
  // The fields share one input view. A field made after this loop would not get it.
  for (auto* f : fields_) f->setInputView(keyboard_->bottomView());

  tap_ = std::make_shared<uikit::TapGestureRecognizer>([this](uikit::GestureRecognizer&) {
    view()->endEditing(true);
    hideList();
    // handleOrderTypeButton() is a toggle, so without the test a tap on the empty form would open
    // the type list.
    if (isUnfold_) handleOrderTypeButton();
  });
  tap_->setDelegate(&views_);
  scrollView_->addGestureRecognizer(tap_);
}

// --- showing the form's state ---

void JWTicketController::refresh() {
  // The form is the source and the views are overwritten from it, so a change made only in a view
  // is lost here. Before the views are built, or while the form has no order, there is nothing to
  // show.
  if (!isViewLoaded() || !stockCodeTextField_) return;
  auto order = form_->anyOrder();
  if (!order) return;
  auto setText = [](uikit::TextField& field, const std::string& text) {
    // An equal text isn't written again, so a refresh caused by something else leaves the field
    // being edited alone.
    if (field.text() != text) field.setText(text);
  };
  setText(*stockCodeTextField_, form_->codeText());
  setText(*priceTextField_, form_->priceText());
  setText(*quantTextField_, form_->quantityText());
  for (auto* f : fields_) f->setShowsRefusal(form_->refusing(static_cast<int>(f->tag())));
  maxBuyButton_->setTitle(form_->maxBuyText(), uikit::ControlStateNormal);
  maxSellButton_->setTitle(form_->maxSellText(), uikit::ControlStateNormal);
  buyButton_->setEnabled(form_->buyEnabled());
  sellButton_->setEnabled(form_->sellEnabled());
  const std::string count = fmt::format("{}", form_->todayOrderCount());
  todayOrderButton_->setTitle(count, uikit::ControlStateNormal);
  // Three digits need the smaller font to fit the 40-wide button: 99 is shown at 15 + 2 = 17
  // points, 100 at 15.
  todayOrderButton_->titleLabel()->setFont(Font::boldSystemFont(count.size() > 2 ? 15 : 17));

  if (keyboard_->stock() != order->stock()) keyboard_->setStock(order->stock());
  if (laidOutType_ != market_->orderType()) {
    // Noted before the layout runs, so a refresh started from within it doesn't lay out a second
    // time. Refreshes with an unchanged type skip the layout.
    laidOutType_ = market_->orderType();
    market_->layoutForType();
  }
  orderTypeButton_->setTitle(fmt::format("{}{}", market_->rules().typeTitlePrefix, order->typeText().value_or("")),
                             uikit::ControlStateNormal);

  if (form_->symbolsListShown()) {
    // Matches for a typed code take the drop-down over from the history. The other way round, a
    // form without matches closes the drop-down only when it isn't showing the history; otherwise
    // the next form change would shut a history the user has just opened.
    isHistory_ = false;
    symbolsView_->setHidden(false);
    symbolsTableView_->reloadData();
  } else if (!isHistory_) {
    symbolsView_->setHidden(true);
  }
  // The form is held still while a list lies open over it.
  scrollView_->setScrollEnabled(symbolsView_->isHidden());
  updateTopView();
  market_->refresh();
}

void JWTicketController::updateTopView() {
  // Needs an order, as it is used without a test: refresh() has already returned when there is
  // none.
  auto order = form_->anyOrder();
  const bool locked = order->directionLock();
  orderTypeButton_->setEnabled(!locked);
  typeList_->setUserInteractionEnabled(!locked);
  orderEditTopView_->setHidden(!locked);
  if (locked) {
    directionLabel_->setText(fmt::format("{}:", order->directionString().value_or("")));
    orderEditStockNameLabel_->setText(order->name());
    // The header above carries the name while the order is locked and covers the code field, so
    // this label shows the code instead of the name.
    stockNameLabel_->setText(order->symbol());
  }
}

void JWTicketController::onKeyboardWillShow(bool show) {
  if (!keyboard_) return;
  const double statusBar = uikit::Screen::isStatusBarHidden() ? 0 : uikit::Screen::kStatusBarHeight;
  const bool tall = uikit::Screen::isTall();
  // Where the strip starts, not where it ends: it is put there at once and then slides by the
  // travel. On a tall screen with a 20-point status bar, showing starts at 474 and ends at 334,
  // the top of the input pages; hiding starts at 334 and ends at 474, which is ticketStripRestY().
  const double y = (show ? (tall ? 494 : 406) : (tall ? 354 : 266)) - statusBar;
  auto strip = keyboard_->topView();
  strip->setFrame({0, y, 320, JWTicketKeyboard::kTabHeight});
  const double to = show ? y - kTicketStripTravel : y + kTicketStripTravel;
  // The animation holds the strip itself and not the ticket, so it can run on after the ticket has
  // gone.
  uikit::Animator::animate(kTicketStripSeconds, 0, {uikit::AnimationCurve::EaseInOut, true},
                           [strip, to] { strip->setFrame({0, to, 320, JWTicketKeyboard::kTabHeight}); });
  keyboard_->setTopViewUnfoldState(show);
}

// --- actions ---

void JWTicketController::handleBackButton() {
  auto root = uikit::Window::applicationWindow() ? uikit::Window::applicationWindow()->rootViewController() : nullptr;
  // The ticket doesn't close itself: the window's root does, and a root of another kind leaves the
  // tap without effect.
  if (auto* presenter = dynamic_cast<JWOrderTradeViewPresenting*>(root.get())) presenter->dismissTradeController();
}

void JWTicketController::handleOrderTypeButton() {
  // Switched before any scrolling starts, because the scroll callbacks below read it and would
  // otherwise toggle the list again.
  isUnfold_ = !isUnfold_;
  const bool unfold = isUnfold_;
  const double height = market_->rules().typeListHeight;
  // The top inset makes room for the list, and the scroll to minus its height brings it into view.
  // The completion reads the member and not the copy: if the user opens the list again within the
  // 0.2 seconds, the form isn't scrolled back over it.
  uikit::Animator::animate(0.2, [this, unfold, height] { scrollView_->setContentInset({unfold ? height : 0.0, 0, 0, 0}); },
                           [this](bool) {
                             // Folded: the form goes back to its top, unless a finger holds it.
                             if (!isUnfold_ && !scrollView_->isDragging()) scrollView_->setContentOffset({0, 0}, true);
                           });
  if (unfold) scrollView_->setContentOffset({0, -height}, true);
}

void JWTicketController::scrollViewDidScroll(uikit::ScrollView& scrollView) {
  // Pushing the form up folds a revealed list.
  if (&scrollView != scrollView_.get()) return;
  // The toggle clears isUnfold_, so the further scroll events of the same push don't open the list
  // again.
  if (isUnfold_ && scrollView.contentOffset().y > 0) handleOrderTypeButton();
}

void JWTicketController::scrollViewWillEndDragging(uikit::ScrollView& scrollView, uikit::Point velocity,
                                                   uikit::Point*) {
  // The drop-down's table reports its scrolling to the same delegate. Only the form's own
  // scrolling may move the type list, here and in scrollViewDidScroll().
  if (&scrollView != scrollView_.get()) return;
  // The offset is negative while the form is pulled down: a release at -71 opens the list, one at
  // exactly -70 doesn't.
  if (velocity.y < 0 && !isUnfold_ && scrollView.contentOffset().y < -kTicketRevealPull) {
    // Let go while pulling the form down far enough: the list opens.
    handleOrderTypeButton();
  } else if (velocity.y >= 0 && isUnfold_) {
    // A finger lifted without movement has velocity 0 and counts here too, so an open list stays
    // open only when the release is still moving downwards.
    handleOrderTypeButton();
  }
}

void JWTicketController::handleTodayOrderButton() {
  view()->endEditing(true);
  if (auto* container = JWRootContainerPresenting::windowRoot()) container->showTodayOrders();
}

void JWTicketController::handleCloseOrderLockButton() { form_->resetOrder(); }

// Closes either list. The form has to be told as well: while it still reports its matches as
// shown, the next refresh() would open the drop-down again.
void JWTicketController::hideList() {
  symbolsView_->setHidden(true);
  isHistory_ = false;
  form_->hideSymbolsList();
  scrollView_->setScrollEnabled(true);
}

void JWTicketController::handleHistoryButton() {
  // The button closes whichever list is open, the matches included, so from there it takes a
  // second tap to see the history.
  if (!symbolsView_->isHidden()) {
    hideList();
    return;
  }
  // Set before the reload, since listedStocks() chooses its source by this flag.
  isHistory_ = true;
  symbolsTableView_->reloadData();
  symbolsView_->setHidden(false);
  scrollView_->setScrollEnabled(false);
}

void JWTicketController::handleUnitButton(Button& sender) {
  // The sender is told by its address. A button that is none of the four does nothing.
  if (&sender == priceCutButton_.get()) form_->stepPrice(false);
  else if (&sender == priceAddButton_.get()) form_->stepPrice(true);
  else if (&sender == quantCutButton_.get()) form_->stepQuantity(false);
  else if (&sender == quantAddButton_.get()) form_->stepQuantity(true);
}

void JWTicketController::handleMaxButton(Button& sender) {
  // Whatever isn't the buy button counts as the sell one, so no third button may share this
  // handler.
  if (&sender == maxBuyButton_.get()) form_->takeMaxBuy();
  else form_->takeMaxSell();
}

void JWTicketController::handleTradeButton(Button& sender) {
  const bool sell = &sender == sellButton_.get();
  // The form may ask for the confirmation later, after a password for instance, and by then the
  // ticket may be gone. A weak pointer neither keeps it alive nor dangles.
  std::weak_ptr<uikit::ViewController> weak = shared_from_this();
  // Editing ends before the gate: what is still being typed is in the order
  // the password and the confirmation are asked for.
  view()->endEditing(true);
  // The form returns its refusal at once. Otherwise it calls back with the order and a send
  // function, which is run here only by the confirm button; cancelling leaves it uncalled.
  const auto refusal = form_->sendAny(sell, [weak](const std::shared_ptr<JQOrder>& order, std::function<void()> send) {
    if (!weak.lock()) return;
    auto alert = std::make_shared<JWAlertViewOrder>("订单明细", order, 3);
    alert->setCornerRadius(8);
    alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
    alert->addButtonWithTitle("确定", order->isSell() ? JWAlertViewButtonTypeSell : JWAlertViewButtonTypeBuy,
                              [send = std::move(send)](JWAlertView&) { send(); });
    alert->show();
  });
  switch (refusal) {
    case JWTicketForm::SendRefusal::BelowFilledQuantity:
      showAlert("股数不合法", fmt::format("改单股数不能低于委托已成交量 {} 股", form_->anyOrder()->successQuantity()),
                {{"确定", 0}});
      return;
    case JWTicketForm::SendRefusal::NoTriggerPrice: {
      // The alert can outlast the ticket, so its handler holds the ticket weakly and checks it at
      // the tap.
      std::weak_ptr<JWTicketController> self = std::static_pointer_cast<JWTicketController>(shared_from_this());
      showAlert("触发价不能为空", "您条件单的触发价未填写，请予以确认。", {{"知道了", 2}, {"去填写", 0}},
                [self](int index) {
                  auto s = self.lock();
                  if (!s || index != 1) return;
                  // The trigger price isn't one of the three common fields, so it is found by tag
                  // among the market's own. A market without one gets no focus change.
                  if (auto* trigger = s->textFieldWithTag(JWTradeFieldTriggerPrice)) trigger->becomeFirstResponder();
                });
      return;
    }
    case JWTicketForm::SendRefusal::Unsendable:
      showAlert("委托无法发送", form_->refusalText(), {{"确定", 0}});
      return;
    case JWTicketForm::SendRefusal::None:
      return;
  }
}

void JWTicketController::showAlert(const std::string& title, const std::string& message,
                                   const std::vector<std::pair<std::string, int>>& buttons,
                                   std::function<void(int)> handler) {
  auto alert = std::make_shared<JWAlertView>(title, message);
  alert->setCornerRadius(8);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    // The handler is told the button's place in the list, not its type: of the two trigger-price
    // buttons, with types 2 and 0, the first reports 0 and the second 1. Each button keeps its own
    // copy of the handler, which may be empty.
    alert->addButtonWithTitle(buttons[i].first, buttons[i].second, [handler, i](JWAlertView&) {
      if (handler) handler(static_cast<int>(i));
    });
  }
  alert->show();
}

bool JWTicketController::gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer&, const uikit::Touch& touch) {
  // A touch usually lands on something inside a control, such as a cell's label, so the parents
  // are searched too. Without this the tap that puts the lists away could take a touch meant for a
  // row, a button or a field.
  for (uikit::View* v = touch.view(); v; v = v->superview()) {
    if (dynamic_cast<uikit::TableViewCell*>(v) || dynamic_cast<uikit::TableView*>(v) || dynamic_cast<uikit::Button*>(v) ||
        dynamic_cast<uikit::TextField*>(v))
      return false;
  }
  return true;
}

// --- the input view ---

void JWTicketController::onKeyBoardTouched(const std::string& title, int index) {
  if (!currentTextField_) return;
  // Kept in a local because the form's answer to a key may move the focus and change
  // currentTextField_; the close key still has to end the field it was pressed for.
  auto* field = currentTextField_;
  form_->onKeyBoardTouched(static_cast<int>(field->tag()), title, index);
  if (index == kJWKeyClose) field->resignFirstResponder();
}

void JWTicketController::keyboardShouldHide(bool hide) {
  if (hide) {
    view()->endEditing(true);
    return;
  }
  // Bringing the input view back returns to the field last edited, or to the code field when none
  // has been edited yet.
  if (!currentTextField_) currentTextField_ = stockCodeTextField_.get();
  if (isViewLoaded() && currentTextField_ && currentTextField_->window()) currentTextField_->becomeFirstResponder();
}

void JWTicketController::commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView&, uint64_t quantity) {
  form_->selectPresetQuantity(quantity);
}

void JWTicketController::commonQuantSettingViewTouchedSettingButtonToShowController(
    JWCommonQuantSettingView&, std::shared_ptr<uikit::ViewController> controller) {
  // The settings screen is pushed, so a ticket outside a navigation controller ignores the
  // request.
  if (navigationController() && controller) navigationController()->pushViewController(std::move(controller), true);
}

// --- fields ---

void JWTicketController::textFieldDidBeginEditing(uikit::TextField& field) {
  // Not cleared when editing ends: keyboardShouldHide() uses it to reopen the input view on the
  // same field.
  currentTextField_ = &field;
  keyboard_->setCurrentTextField(&field);
  keyboard_->hideABCButton(field.tag() != JWTicketFieldCode);
  double offset = 0;
  // The market may raise the offset to bring the field above the input view; left at 0, the form
  // goes to its top. With the type list open the form isn't moved, since that would scroll the
  // list away.
  market_->fieldBeganEditing(field, offset);
  if (!isUnfold_) scrollView_->setContentOffset({0, offset}, true);
}

void JWTicketController::textFieldDidEndEditing(uikit::TextField& field) {
  if (field.tag() != JWTicketFieldCode) return;
  // The code's drop-down goes with the code's keys, as a desktop's list does
  // when Tab or Escape leaves its field: it would cover the price and the
  // buttons the keys go to next. A row is chosen while the field has them.
  if (isViewLoaded() && symbolsView_) hideList();
  form_->codeFieldDidEndEditing();
}

bool JWTicketController::textFieldShouldChangeCharactersInRange(uikit::TextField& field, uikit::TextRange range,
                                                                const std::string& replacement) {
  // Typed on a desktop keyboard, committed by an input method or pasted: the
  // field's rule takes the whole result or nothing, as for the keypad's keys.
  form_->replaceText(static_cast<int>(field.tag()), range.location, range.length, replacement);
  // The field must not apply the edit itself. The accepted text comes back from the form through
  // refresh(); returning true would put the typed text in a second time or let a refused one
  // through.
  return false;
}

bool JWTicketController::textFieldShouldReturn(uikit::TextField& field) {
  // Return picks the stock when the open list holds exactly one. With none or several it chooses
  // nothing, as the user's meaning isn't clear.
  if (field.tag() == JWTicketFieldCode && !symbolsView_->isHidden() && listedStocks().size() == 1)
    didSelectRowAtIndexPath(*symbolsTableView_, {0, 0});
  return true;
}

// --- the drop-down list ---

JQAppData::Stocks JWTicketController::listedStocks() const {
  // The list is worked out anew at each call, so the row count, the cells and the selection follow
  // isHistory_ at that moment. With no user, or a user without a history, the list is empty.
  if (!isHistory_) return form_->matchedStocks();
  auto user = JQAppData::shareInstance()->user();
  return user ? std::invoke(market_->rules().historyStocks, *user).value_or(JQAppData::Stocks{}) : JQAppData::Stocks{};
}

int JWTicketController::numberOfRowsInSection(uikit::TableView&, int) {
  // An empty list still has one row, which carries the message that there is nothing to show;
  // three stocks give three rows.
  return std::max<int>(1, static_cast<int>(listedStocks().size()));
}

std::shared_ptr<uikit::TableViewCell> JWTicketController::cellForRowAtIndexPath(uikit::TableView& table,
                                                                                uikit::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier(kTicketSymbolCell);
  if (!cell) cell = std::make_shared<uikit::TableViewCell>(kTicketSymbolCell);
  cell->setBackgroundColor(Color::clear());
  cell->setSelectionStyle(uikit::TableViewCellSelectionStyle::Gray);
  cell->textLabel()->setFont(Font::boldSystemFont(13));
  cell->textLabel()->setTextColor(kTicketText);
  const auto source = listedStocks();
  const auto row = static_cast<std::size_t>(path.row);
  // The single row of an empty list: its message depends on which list is open.
  if (source.empty()) cell->textLabel()->setText(isHistory_ ? "暂无历史纪录" : "无匹配股票");
  else if (row < source.size() && source[row])
    cell->textLabel()->setText(fmt::format("{} {}", source[row]->symbol(), source[row]->name()));
  return cell;
}

double JWTicketController::heightForRowAtIndexPath(uikit::TableView&, uikit::IndexPath) { return 30; }

void JWTicketController::didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) {
  // Read before hideList(), which clears isHistory_ and the form's matches; afterwards the same
  // row number would point into another list.
  const auto source = listedStocks();
  const auto row = static_cast<std::size_t>(path.row);
  // The table keeps a selection through its reloads: left, the row would
  // show highlighted the next time the list opens.
  table.deselectRowAtIndexPath(path, false);
  hideList();
  // On the message row of an empty list 0 < 0 is false, so tapping it closes the drop-down and
  // chooses nothing.
  if (row < source.size()) form_->chooseStock(source[row]);
  refresh();
}
