#include "ui/trade/JWUTradeController.h"

#include <fmt/format.h>

#include <algorithm>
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
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/KeyboardNotifications.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TableViewCell.h"
#include "ui/uikit/Window.h"

using uikit::Button;
using uikit::Color;
using uikit::Font;
using uikit::Label;
using uikit::Rect;

namespace {

const Color kUTicketBackground = Color::rgb(30, 33, 39);
const Color kUTicketText = Color::rgb(185, 188, 195);
const Color kUTicketDim = Color::rgb(112, 120, 139);
const Color kUTicketLight = Color::rgb(217, 217, 217);
constexpr double kUTicketStripTravel = 140;
constexpr double kUTicketStripSeconds = 0.25;
constexpr double kUTicketTypeListHeight = 70;
constexpr int kUTicketMarketType = 1;
constexpr int kUTicketNormalType = 2;
// Posted by the root's side panels when one slides in or out.
constexpr const char* kUTicketSidePanelChange = "kNotifySidePanelControllerChangeState";

double uTicketStripRestY() { return uikit::Screen::isTall() ? 474 : 386; }

std::shared_ptr<Label> uTicketLabel(uikit::View& parent, const Rect& frame, const std::string& text,
                                    const Color& color = kUTicketText, double size = 15) {
  auto label = std::make_shared<Label>(frame);
  label->setText(text);
  label->setTextColor(color);
  label->setFont(Font::boldSystemFont(size));
  label->setBackgroundColor(Color::clear());
  parent.addSubview(label);
  return label;
}

std::shared_ptr<Button> uTicketButton(uikit::View& parent, const Rect& frame, const std::string& title,
                                      std::function<void(Button&)> action, const char* image = "btn_normal.png") {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(title, uikit::ControlStateNormal);
  button->setTitleColor(kUTicketLight, uikit::ControlStateNormal);
  button->titleLabel()->setFont(Font::boldSystemFont(15));
  if (image) button->setBackgroundImage(uikit::Image::named(image).stretchableImage(10, 10), uikit::ControlStateNormal);
  button->addTarget([action = std::move(action)](uikit::Control& sender) { action(static_cast<Button&>(sender)); },
                    uikit::ControlEventTouchUpInside);
  parent.addSubview(button);
  return button;
}

}  // namespace

JWUTradeController::JWUTradeController() : form_(std::make_unique<JWUTradeForm>()) { setTitle("美股交易"); }

JWUTradeController::JWUTradeController(FromStoryboard tag)
    : JWSubAccountViewController(tag), form_(std::make_unique<JWUTradeForm>()) {
  setTitle("美股交易");
}

JWUTradeController::~JWUTradeController() {
  tokens_.clear();
  for (auto* field : {stockCodeTextField_.get(), priceTextField_.get(), quantTextField_.get()}) {
    if (!field) continue;
    field->resignFirstResponder();
    field->setDelegate(nullptr);
  }
  if (typeSelectView_) typeSelectView_->setDelegate(nullptr);
  if (tap_) tap_->setDelegate(nullptr);
  if (symbolsTableView_) {
    symbolsTableView_->setDataSource(nullptr);
    symbolsTableView_->setTableDelegate(nullptr);
  }
  form_->setOnChange(nullptr);
  form_->setOnFocusRequest(nullptr);
  if (keyboard_ && keyboard_->topView()) keyboard_->topView()->removeFromSuperview();
}

std::shared_ptr<JWUTradeController> JWUTradeController::self() {
  return std::static_pointer_cast<JWUTradeController>(shared_from_this());
}

std::shared_ptr<JQOrder> JWUTradeController::order() const { return form_->order(); }

void JWUTradeController::setOrder(std::shared_ptr<JQOrder> order) {
  auto uOrder = std::dynamic_pointer_cast<JQUOrder>(order);
  if (order && !uOrder) LOG_WARN("the US ticket takes no order of another market");
  form_->setOrder(std::move(uOrder));
}

void JWUTradeController::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  JWSubAccountViewController::setSubAccount(subAccount);
  form_->setSubAccount(std::move(subAccount));
}

uikit::TextField* JWUTradeController::textFieldWithTag(int tag) const {
  switch (tag) {
    case JWUTradeFieldCode: return stockCodeTextField_.get();
    case JWUTradeFieldPrice: return priceTextField_.get();
    case JWUTradeFieldQuantity: return quantTextField_.get();
    default: return nullptr;
  }
}

// --- set-up ---

void JWUTradeController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  buildViews();
  // The ticket always trades on the user's US account.
  if (auto user = JQAppData::shareInstance()->user(); user && user->usAccount()) setSubAccount(user->usAccount());
  form_->setOnChange([this] { refresh(); });
  form_->setOnFocusRequest([this](int tag) {
    if (!isViewLoaded()) return;
    if (auto* field = textFieldWithTag(tag); field && field->window()) field->becomeFirstResponder();
  });
  form_->start();

  auto& center = platform::NotificationCenter::defaultCenter();
  // Only the input view of this ticket's own fields moves its strip.
  auto ownField = [this](const void* sender) {
    for (int tag = 0; tag <= JWUTradeFieldQuantity; ++tag)
      if (sender == textFieldWithTag(tag)) return true;
    return false;
  };
  tokens_.push_back(center.addObserver(uikit::UIKeyboardWillShowNotification, nullptr,
                                       [this, ownField](const platform::Notification& n) {
                                         if (ownField(n.object)) onKeyboardWillShow(true);
                                       }));
  tokens_.push_back(center.addObserver(uikit::UIKeyboardWillHideNotification, nullptr,
                                       [this, ownField](const platform::Notification& n) {
                                         if (ownField(n.object)) onKeyboardWillShow(false);
                                       }));
  tokens_.push_back(center.addObserver(kUTicketSidePanelChange, nullptr,
                                       [this](const platform::Notification&) { view()->endEditing(true); }));
  tokens_.push_back(JQAppData::shareInstance()->observe("user.usHistoryStocks", platform::ObservingOptions::None,
                                                        [this](const platform::ObservedChange&) {
                                                          if (isHistory_ && !symbolsView_->isHidden())
                                                            symbolsTableView_->reloadData();
                                                        }));
  refresh();
}

void JWUTradeController::viewDidAppear(bool animated) {
  JWSubAccountViewController::viewDidAppear(animated);
  auto order = form_->order();
  uikit::TextField* field = order && order->stock() ? priceTextField_.get() : stockCodeTextField_.get();
  if (field && field->window()) field->becomeFirstResponder();
}

void JWUTradeController::buildViews() {
  auto& root = *view();
  root.setBackgroundColor(kUTicketBackground);
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  if (navigationItem().leftBarButtonItem && navigationItem().leftBarButtonItem->customView) {
    if (auto* back = dynamic_cast<Button*>(navigationItem().leftBarButtonItem->customView.get())) {
      back->removeAllTargets();
      back->addTarget([this](uikit::Control&) { handleBackButton(); }, uikit::ControlEventTouchUpInside);
    }
  }
  orderTypeButton_ = std::make_shared<Button>(Rect{0, 0, 160, 30});
  orderTypeButton_->titleLabel()->setFont(Font::boldSystemFont(17));
  orderTypeButton_->setTitleColor(kUTicketLight, uikit::ControlStateNormal);
  orderTypeButton_->setTitleColor(kUTicketDim, uikit::ControlStateDisabled);
  orderTypeButton_->addTarget([this](uikit::Control&) { handleOrderTypeButton(); }, uikit::ControlEventTouchUpInside);
  navigationItem().titleView = orderTypeButton_;
  todayOrderButton_ = std::make_shared<Button>(Rect{0, 0, 40, 28});
  todayOrderButton_->setBackgroundImage(uikit::Image::named("topbtn_finish.png").stretchableImage(10, 10),
                                        uikit::ControlStateNormal);
  todayOrderButton_->setTitleColor(kUTicketLight, uikit::ControlStateNormal);
  todayOrderButton_->addTarget([this](uikit::Control&) { handleTodayOrderButton(); }, uikit::ControlEventTouchUpInside);
  navigationItem().rightBarButtonItem = std::make_shared<uikit::BarButtonItem>(uikit::BarButtonItem{todayOrderButton_, ""});

  const Rect b = root.bounds();
  scrollView_ = std::make_shared<uikit::ScrollView>(Rect{0, 0, b.width(), b.height()});
  scrollView_->setContentSize({0, 560});
  scrollView_->setContentOffset({0, 0}, false);
  root.addSubview(scrollView_);
  auto& form = *scrollView_;

  typeSelectView_ = std::make_shared<JWUOrderTypeSelectView>();
  typeSelectView_->setDelegate(this);
  form.addSubview(typeSelectView_);

  auto field = [this](uikit::View& parent, const Rect& frame, int tag) {
    auto f = std::make_shared<uikit::TextField>(frame);
    f->setTag(tag);
    f->setDelegate(this);
    f->setFont(Font::fontWithName("Helvetica-Bold", 16));
    f->setTextColor(kUTicketText);
    f->setBackgroundColor(Color::rgb(40, 43, 52));
    parent.addSubview(f);
    return f;
  };

  // The stock line.
  uTicketLabel(form, {10, 8, 45, 30}, "股票");
  stockCodeTextField_ = field(form, {55, 8, 150, 30}, JWUTradeFieldCode);
  stockCodeTextField_->setPlaceholder("请输入股票代码");
  historyButton_ = uTicketButton(form, {210, 8, 40, 30}, "▼", [this](Button&) { handleHistoryButton(); }, nullptr);
  stockNameLabel_ = uTicketLabel(form, {10, 44, 150, 26}, "", kUTicketText, 14);
  uTicketLabel(form, {165, 44, 45, 26}, "现价:", kUTicketDim, 14);
  currentPriceLabel_ = uTicketLabel(form, {210, 44, 100, 26}, "", kUTicketText, 14);
  orderEditTopView_ = std::make_shared<uikit::View>(Rect{0, 0, 320, 40});
  orderEditTopView_->setBackgroundColor(kUTicketBackground);
  directionLabel_ = uTicketLabel(*orderEditTopView_, {10, 8, 60, 30}, "");
  orderEditStockNameLabel_ = uTicketLabel(*orderEditTopView_, {70, 8, 150, 30}, "");
  closeOrderLockButton_ = uTicketButton(*orderEditTopView_, {230, 8, 80, 30}, "新订单",
                                        [this](Button&) { handleCloseOrderLockButton(); });
  form.addSubview(orderEditTopView_);

  // Price, quantity, maxima, buy and sell.
  bottomTradeView_ = std::make_shared<uikit::View>(Rect{0, 80, 320, 166});
  auto& bottom = *bottomTradeView_;
  uTicketLabel(bottom, {10, 5, 45, 32}, "价格");
  priceCutButton_ = uTicketButton(bottom, {55, 5, 60, 32}, "-", [this](Button& s) { handleUnitButton(s); });
  priceTextField_ = field(bottom, {120, 5, 130, 32}, JWUTradeFieldPrice);
  priceAddButton_ = uTicketButton(bottom, {255, 5, 60, 32}, "+", [this](Button& s) { handleUnitButton(s); });
  priceDisableImgView_ = std::make_shared<uikit::View>(Rect{55, 5, 260, 32});
  priceDisableImgView_->setBackgroundColor(Color::rgb(30, 33, 39, 0.8));
  priceDisableImgView_->setUserInteractionEnabled(false);
  bottom.addSubview(priceDisableImgView_);
  uTicketLabel(bottom, {10, 45, 45, 32}, "数量");
  quantCutButton_ = uTicketButton(bottom, {55, 45, 60, 32}, "", [this](Button& s) { handleUnitButton(s); });
  quantTextField_ = field(bottom, {120, 45, 130, 32}, JWUTradeFieldQuantity);
  quantAddButton_ = uTicketButton(bottom, {255, 45, 60, 32}, "", [this](Button& s) { handleUnitButton(s); });
  uTicketLabel(bottom, {10, 85, 70, 28}, "最大可买", kUTicketDim, 13);
  maxBuyButton_ = uTicketButton(bottom, {80, 85, 75, 28}, "0", [this](Button& s) { handleMaxButton(s); }, nullptr);
  uTicketLabel(bottom, {165, 85, 70, 28}, "最大可卖", kUTicketDim, 13);
  maxSellButton_ = uTicketButton(bottom, {235, 85, 75, 28}, "0", [this](Button& s) { handleMaxButton(s); }, nullptr);
  buyButton_ = uTicketButton(bottom, {10, 120, 145, 40}, "买入", [this](Button& s) { handleTradeButton(s); }, "btn_buy.png");
  buyButton_->setTitleColor(Color::rgb(112, 120, 139), uikit::ControlStateDisabled);
  buyButton_->setBackgroundColor(Color::rgb(200, 40, 40));
  sellButton_ = uTicketButton(bottom, {165, 120, 145, 40}, "卖出", [this](Button& s) { handleTradeButton(s); }, "btn_sell.png");
  sellButton_->setTitleColor(Color::rgb(112, 120, 129), uikit::ControlStateDisabled);
  sellButton_->setBackgroundColor(Color::rgb(40, 150, 70));
  form.addSubview(bottomTradeView_);

  // The drop-down list under the code field, above the rest of the form.
  symbolsView_ = std::make_shared<uikit::View>(Rect{55, 38, 230, 180});
  symbolsView_->setBackgroundColor(Color::rgb(40, 43, 52));
  symbolsTableView_ = std::make_shared<uikit::TableView>(Rect{0, 0, 230, 180});
  symbolsTableView_->setDataSource(this);
  symbolsTableView_->setTableDelegate(this);
  symbolsTableView_->setBackgroundColor(Color::clear());
  symbolsView_->addSubview(symbolsTableView_);
  symbolsView_->setHidden(true);
  form.addSubview(symbolsView_);

  // The input view: its strip on the ticket's view, its pages as the fields' input.
  keyboard_ = std::make_unique<JWUTradeKeyboard>(Rect{0, uikit::Screen::isTall() ? 334.0 : 246.0, 320, 170});
  keyboard_->setDelegate(std::shared_ptr<JWUTradeKeyboardTicket>(self(), static_cast<JWUTradeKeyboardTicket*>(this)));
  keyboard_->topView()->setFrame({0, uTicketStripRestY(), 320, JWUTradeKeyboard::kTabHeight});
  root.addSubview(keyboard_->topView());
  for (int tag = 0; tag <= JWUTradeFieldQuantity; ++tag) textFieldWithTag(tag)->setInputView(keyboard_->bottomView());

  tap_ = std::make_shared<uikit::TapGestureRecognizer>([this](uikit::GestureRecognizer&) {
    view()->endEditing(true);
    symbolsView_->setHidden(true);
    isHistory_ = false;
    form_->setSymbolsListShown(false);
    scrollView_->setScrollEnabled(true);
    if (isUnfold_) handleOrderTypeButton();
  });
  tap_->setDelegate(this);
  scrollView_->addGestureRecognizer(tap_);
}

// --- showing the form's state ---

void JWUTradeController::refresh() {
  if (!isViewLoaded() || !stockCodeTextField_) return;
  auto order = form_->order();
  if (!order) return;
  auto setText = [](uikit::TextField& field, const std::string& text) {
    if (field.text() != text) field.setText(text);
  };
  if (!order->directionLock()) setText(*stockCodeTextField_, form_->codeText());
  setText(*priceTextField_, form_->priceText());
  setText(*quantTextField_, form_->quantityText());
  const std::string step = form_->quantityStepTitle();
  quantAddButton_->setTitle(step, uikit::ControlStateNormal);
  quantCutButton_->setTitle(step, uikit::ControlStateNormal);
  maxBuyButton_->setTitle(form_->maxBuyText(), uikit::ControlStateNormal);
  maxSellButton_->setTitle(form_->maxSellText(), uikit::ControlStateNormal);
  buyButton_->setEnabled(form_->buyEnabled());
  sellButton_->setEnabled(form_->sellEnabled());
  const std::string count = fmt::format("{}", form_->todayOrderCount());
  todayOrderButton_->setTitle(count, uikit::ControlStateNormal);
  todayOrderButton_->titleLabel()->setFont(Font::boldSystemFont(count.size() > 2 ? 15 : 17));

  auto stock = order->stock();
  if (keyboard_->stock() != stock) keyboard_->setStock(stock);
  if (laidOutType_ != order->type()) layoutForType();
  orderTypeButton_->setTitle(fmt::format("美股-{}", order->typeText().value_or("")), uikit::ControlStateNormal);

  if (form_->symbolsListShown()) {
    isHistory_ = false;
    symbolsView_->setHidden(false);
    symbolsTableView_->reloadData();
  } else if (!isHistory_) {
    symbolsView_->setHidden(true);
  }
  scrollView_->setScrollEnabled(symbolsView_->isHidden());
  updateTopView();
}

void JWUTradeController::layoutForType() {
  const int type = form_->order()->type();
  laidOutType_ = type;
  typeSelectView_->setOrderType(type);
  if (type != kUTicketMarketType && type != kUTicketNormalType) return;
  const bool market = type == kUTicketMarketType;
  if (market && priceTextField_->isEditing()) priceTextField_->resignFirstResponder();
  uikit::Animator::animate(0.3, 0, {}, [this, market] {
    priceDisableImgView_->setHidden(!market);
    priceTextField_->setEnabled(!market);
  });
}

void JWUTradeController::updateTopView() {
  auto order = form_->order();
  const bool locked = order->directionLock();
  orderTypeButton_->setEnabled(!locked);
  typeSelectView_->setUserInteractionEnabled(!locked);
  orderEditTopView_->setHidden(!locked);
  if (locked) {
    directionLabel_->setText(fmt::format("{}:", order->directionString().value_or("")));
    orderEditStockNameLabel_->setText(order->name());
    stockNameLabel_->setText(order->symbol());
  } else {
    stockNameLabel_->setText(order->name());
  }
  auto stock = order->stock();
  if (!stock) {
    currentPriceLabel_->setText("");
    return;
  }
  currentPriceLabel_->setText(jwPriceDisplayString(stock->price()));
  currentPriceLabel_->setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(stock->change())));
}

void JWUTradeController::onKeyboardWillShow(bool show) {
  if (!keyboard_) return;
  const double statusBar = uikit::Screen::isStatusBarHidden() ? 0 : uikit::Screen::kStatusBarHeight;
  const bool tall = uikit::Screen::isTall();
  const double y = (show ? (tall ? 494 : 406) : (tall ? 354 : 266)) - statusBar;
  auto strip = keyboard_->topView();
  strip->setFrame({0, y, 320, JWUTradeKeyboard::kTabHeight});
  const double to = show ? y - kUTicketStripTravel : y + kUTicketStripTravel;
  uikit::Animator::animate(kUTicketStripSeconds, 0, {uikit::AnimationCurve::EaseInOut, true},
                           [strip, to] { strip->setFrame({0, to, 320, JWUTradeKeyboard::kTabHeight}); });
  keyboard_->setTopViewUnfoldState(show);
}

// --- actions ---

void JWUTradeController::handleBackButton() {
  auto root = uikit::Window::applicationWindow() ? uikit::Window::applicationWindow()->rootViewController() : nullptr;
  if (auto* presenter = dynamic_cast<JWOrderTradeViewPresenting*>(root.get())) presenter->dismissTradeController();
}

void JWUTradeController::handleOrderTypeButton() {
  isUnfold_ = !isUnfold_;
  const bool unfold = isUnfold_;
  uikit::Animator::animate(0.2, [this, unfold] { scrollView_->setContentInset({unfold ? kUTicketTypeListHeight : 0.0, 0, 0, 0}); },
                           [this](bool) {
                             if (!isUnfold_) scrollView_->setContentOffset({0, 0}, true);
                           });
  if (unfold) scrollView_->setContentOffset({0, -kUTicketTypeListHeight}, true);
}

void JWUTradeController::typeSelectViewDidSelectedOrderType(JWUOrderTypeSelectView& list) {
  form_->setOrderType(list.orderType());
  if (isUnfold_) handleOrderTypeButton();
}

void JWUTradeController::handleTodayOrderButton() {
  view()->endEditing(true);
  if (auto* container = JWRootContainerPresenting::windowRoot()) container->showTodayOrders();
}

void JWUTradeController::handleCloseOrderLockButton() { form_->resetOrder(); }

void JWUTradeController::handleHistoryButton() {
  if (!symbolsView_->isHidden()) {
    symbolsView_->setHidden(true);
    isHistory_ = false;
  } else {
    isHistory_ = true;
    symbolsTableView_->reloadData();
    symbolsView_->setHidden(false);
  }
  scrollView_->setScrollEnabled(symbolsView_->isHidden());
}

void JWUTradeController::handleUnitButton(Button& sender) {
  if (&sender == priceCutButton_.get()) form_->stepPrice(false);
  else if (&sender == priceAddButton_.get()) form_->stepPrice(true);
  else if (&sender == quantCutButton_.get()) form_->stepQuantity(false);
  else if (&sender == quantAddButton_.get()) form_->stepQuantity(true);
}

void JWUTradeController::handleMaxButton(Button& sender) {
  if (&sender == maxBuyButton_.get()) form_->takeMaxBuy();
  else form_->takeMaxSell();
}

void JWUTradeController::handleTradeButton(Button& sender) {
  const bool sell = &sender == sellButton_.get();
  std::weak_ptr<JWUTradeController> weak = self();
  const auto refusal = form_->send(sell, [weak](const std::shared_ptr<JQUOrder>& order, std::function<void()> send) {
    if (!weak.lock()) return;
    auto alert = std::make_shared<JWAlertView>("订单明细", order, 3);
    alert->setCornerRadius(8);
    alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
    alert->addButtonWithTitle("确定", order->isSell() ? JWAlertViewButtonTypeSell : JWAlertViewButtonTypeBuy,
                              [send = std::move(send)](JWAlertView&) { send(); });
    alert->show();
  });
  if (refusal == JWUTradeForm::SendRefusal::BelowFilledQuantity) {
    auto alert = std::make_shared<JWAlertView>(
        "股数不合法", fmt::format("改单股数不能低于委托已成交量 {} 股", form_->order()->successQuantity()));
    alert->setCornerRadius(8);
    alert->addButtonWithTitle("确定", 0, nullptr);
    alert->show();
    return;
  }
  view()->endEditing(true);
}

bool JWUTradeController::gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer&, const uikit::Touch& touch) {
  for (uikit::View* v = touch.view(); v; v = v->superview()) {
    if (dynamic_cast<uikit::TableViewCell*>(v) || dynamic_cast<uikit::TableView*>(v) || dynamic_cast<uikit::Button*>(v) ||
        dynamic_cast<uikit::TextField*>(v))
      return false;
  }
  return true;
}

// --- the input view ---

void JWUTradeController::onKeyBoardTouched(const std::string& title, int index) {
  if (!currentTextField_) return;
  auto* field = currentTextField_;
  form_->onKeyBoardTouched(static_cast<int>(field->tag()), title, index);
  if (index == kJWKeyClose) field->resignFirstResponder();
}

void JWUTradeController::tradeKeyboardShouldHideKeyboard(JWUTradeKeyboard&, bool hide) {
  if (hide) {
    view()->endEditing(true);
    return;
  }
  if (!currentTextField_) currentTextField_ = stockCodeTextField_.get();
  if (isViewLoaded() && currentTextField_ && currentTextField_->window()) currentTextField_->becomeFirstResponder();
}

void JWUTradeController::commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView&, uint64_t quantity) {
  form_->selectPresetQuantity(quantity);
}

void JWUTradeController::commonQuantSettingViewTouchedSettingButtonToShowController(
    JWCommonQuantSettingView&, std::shared_ptr<uikit::ViewController> controller) {
  if (navigationController() && controller) navigationController()->pushViewController(std::move(controller), true);
}

// --- fields ---

void JWUTradeController::textFieldDidBeginEditing(uikit::TextField& field) {
  currentTextField_ = &field;
  keyboard_->setCurrentTextField(&field);
  keyboard_->hideABCButton(field.tag() != JWUTradeFieldCode);
  if (!isUnfold_) scrollView_->setContentOffset({0, 0}, true);
}

bool JWUTradeController::textFieldShouldChangeCharactersInRange(uikit::TextField& field, uikit::TextRange,
                                                                const std::string& replacement) {
  // Typed on a desktop keyboard: the same road as the keys of the input view.
  const int tag = static_cast<int>(field.tag());
  if (replacement.empty()) {
    form_->onKeyBoardTouched(tag, "", kJWKeyDelete);
  } else {
    for (char c : replacement) {
      if (c == '.') form_->onKeyBoardTouched(tag, ".", kJWKeyPoint);
      else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) form_->onKeyBoardTouched(tag, std::string(1, c), 0);
      else if (c >= 'a' && c <= 'z') form_->onKeyBoardTouched(tag, std::string(1, static_cast<char>(c - 'a' + 'A')), 0);
    }
  }
  return false;
}

// --- the drop-down list ---

JQAppData::Stocks JWUTradeController::listedStocks() const {
  if (!isHistory_) return form_->matchedStocks();
  auto user = JQAppData::shareInstance()->user();
  return user ? user->usHistoryStocks().value_or(JQAppData::Stocks{}) : JQAppData::Stocks{};
}

int JWUTradeController::numberOfRowsInSection(uikit::TableView&, int) {
  return std::max<int>(1, static_cast<int>(listedStocks().size()));
}

std::shared_ptr<uikit::TableViewCell> JWUTradeController::cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier("JWTradeTableViewSymbolCell");
  if (!cell) cell = std::make_shared<uikit::TableViewCell>("JWTradeTableViewSymbolCell");
  cell->setBackgroundColor(Color::clear());
  cell->textLabel()->setFont(Font::boldSystemFont(13));
  cell->textLabel()->setTextColor(kUTicketText);
  const auto source = listedStocks();
  const auto row = static_cast<std::size_t>(path.row);
  if (source.empty()) cell->textLabel()->setText(isHistory_ ? "暂无历史纪录" : "无匹配股票");
  else if (row < source.size() && source[row])
    cell->textLabel()->setText(fmt::format("{} {}", source[row]->symbol(), source[row]->name()));
  return cell;
}

double JWUTradeController::heightForRowAtIndexPath(uikit::TableView&, uikit::IndexPath) { return 30; }

void JWUTradeController::didSelectRowAtIndexPath(uikit::TableView&, uikit::IndexPath path) {
  const auto source = listedStocks();
  const auto row = static_cast<std::size_t>(path.row);
  isHistory_ = false;
  symbolsView_->setHidden(true);
  if (row < source.size()) form_->chooseStock(source[row]);
  else form_->setSymbolsListShown(false);
  refresh();
}
