#include "ui/trade/JWTradeController.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQDateFormatter.h"
#include "engine/core/JQOrder.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/JWSpriteItem.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/KeyboardNotifications.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/TableViewCell.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/uikit/Window.h"

using uikit::Button;
using uikit::Color;
using uikit::Font;
using uikit::Label;
using uikit::Rect;

namespace {

const Color kTicketBackground = Color::rgb(30, 33, 39);
const Color kTicketText = Color::rgb(185, 188, 195);
const Color kTicketDim = Color::rgb(112, 120, 139);
const Color kTicketLight = Color::rgb(217, 217, 217);
constexpr double kTicketStripTravel = 140;
constexpr double kTicketStripSeconds = 0.25;
constexpr int kTicketAuctionType = 1;
constexpr int kTicketAuctionLimitType = 3;
constexpr int kTicketConditionalType = 5;
// Posted by the trade container whenever it has shown a panel (the name the
// container's own header gives it; the ticket cannot reach that header).
constexpr const char* kTicketSidePanelChanged = "kNotifySidePanelControllerChangeState";
// The coach mark that explains the change of order type.
constexpr unsigned kTicketTypeTip = 15;
// The coach marks of the order book and of today's orders.
constexpr unsigned kTicketSpriteTip = 9;
constexpr unsigned kTicketOrdersTip = 10;

// Where the strip of input pages rests at the bottom of the ticket's view.
double ticketStripRestY() { return uikit::Screen::isTall() ? 474 : 386; }

std::shared_ptr<Label> ticketLabel(uikit::View& parent, const Rect& frame, const std::string& text,
                                   const Color& color = kTicketText, double size = 15) {
  auto label = std::make_shared<Label>(frame);
  label->setText(text);
  label->setTextColor(color);
  label->setFont(Font::boldSystemFont(size));
  label->setBackgroundColor(Color::clear());
  parent.addSubview(label);
  return label;
}

std::shared_ptr<Button> ticketButton(uikit::View& parent, const Rect& frame, const std::string& title,
                                     std::function<void(Button&)> action, const char* image = "btn_normal.png") {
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

std::string ticketStockLine(const std::shared_ptr<JQStock>& stock) {
  return stock ? fmt::format("{} {}", stock->symbol(), stock->name()) : std::string();
}

}  // namespace

JWTradeController::JWTradeController() : form_(std::make_unique<JWTradeForm>()) { setTitle("港股交易"); }

JWTradeController::JWTradeController(FromStoryboard tag)
    : JWSubAccountViewController(tag), form_(std::make_unique<JWTradeForm>()) {
  setTitle("港股交易");
  form_->setSubAccount(JWSubAccountViewController::subAccount());
}

JWTradeController::~JWTradeController() {
  tokens_.clear();
  for (auto* field : {stockCodeTextField_.get(), priceTextField_.get(), quantTextField_.get(),
                      triggerPriceTextField_.get(), expiredDateTextField_.get()}) {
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
  form_->setOnSent(nullptr);
  if (keyboard_ && keyboard_->topView()) keyboard_->topView()->removeFromSuperview();
}

std::shared_ptr<JWTradeController> JWTradeController::self() {
  return std::static_pointer_cast<JWTradeController>(shared_from_this());
}

std::shared_ptr<JQOrder> JWTradeController::order() const { return form_->order(); }

void JWTradeController::setOrder(std::shared_ptr<JQOrder> order) {
  auto hOrder = std::dynamic_pointer_cast<JQHOrder>(order);
  if (order && !hOrder) LOG_WARN("the Hong Kong ticket takes no order of another market");
  form_->setOrder(std::move(hOrder));
}

void JWTradeController::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  JWSubAccountViewController::setSubAccount(subAccount);
  form_->setSubAccount(std::move(subAccount));
}

uikit::TextField* JWTradeController::textFieldWithTag(int tag) const {
  switch (tag) {
    case JWTradeFieldCode: return stockCodeTextField_.get();
    case JWTradeFieldPrice: return priceTextField_.get();
    case JWTradeFieldQuantity: return quantTextField_.get();
    case JWTradeFieldTriggerPrice: return triggerPriceTextField_.get();
    case JWTradeFieldExpiry: return expiredDateTextField_.get();
    default: return nullptr;
  }
}

// --- set-up ---

void JWTradeController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  buildViews();
  form_->setOnChange([this] { refresh(); });
  form_->setOnSent([this] {
    JWTipsView::eligibleDisplayWithID(kTicketOrdersTip);
    showTradeTodayOrderTips();
  });
  form_->setOnFocusRequest([this](int tag) {
    if (!isViewLoaded()) return;
    if (auto* field = textFieldWithTag(tag); field && field->window()) field->becomeFirstResponder();
  });
  form_->start();

  auto& center = platform::NotificationCenter::defaultCenter();
  // Only the input view of this ticket's own fields moves its strip; a
  // screen pushed over it has inputs of its own.
  auto ownField = [this](const void* sender) {
    for (int tag = 0; tag <= JWTradeFieldExpiry; ++tag)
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
  tokens_.push_back(center.addObserver(kJQNotifyQuoteClickRefreshInfoFinish, nullptr,
                                       [this](const platform::Notification&) { updateQuoteState(); }));
  tokens_.push_back(center.addObserver(kTicketSidePanelChanged, nullptr, [this](const platform::Notification&) {
    if (isViewLoaded()) view()->endEditing(true);
  }));
  tokens_.push_back(center.addObserver(kNotifyTipsEndWithID, nullptr, [this](const platform::Notification& n) {
    if (n.userInfo.getInt64(kTipsID).value_or(0) == kTicketTypeTip) showKeyboard();
  }));
  auto app = JQAppData::shareInstance();
  tokens_.push_back(app->observe("user.quoteState", platform::ObservingOptions::Initial,
                                 [this](const platform::ObservedChange&) { updateQuoteState(); }));
  tokens_.push_back(app->observe("user.quoteServerState", platform::ObservingOptions::Initial,
                                 [this](const platform::ObservedChange&) { updateQuoteState(); }));
  tokens_.push_back(app->observe("user.hkHistoryStocks", platform::ObservingOptions::None,
                                 [this](const platform::ObservedChange&) {
                                   if (isHistory_ && !symbolsView_->isHidden()) symbolsTableView_->reloadData();
                                 }));
  refresh();
}

void JWTradeController::viewDidAppear(bool animated) {
  JWSubAccountViewController::viewDidAppear(animated);
  JWTipsView::eligibleDisplayWithID(kTicketTypeTip);
  if (JWTipsView::shouldShowTipsWithTipsID(kTicketTypeTip)) {
    addTip(kTicketTypeTip);
    return;
  }
  showKeyboard();
}

void JWTradeController::buildViews() {
  auto& root = *view();
  root.setBackgroundColor(kTicketBackground);
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  if (navigationItem().leftBarButtonItem && navigationItem().leftBarButtonItem->customView) {
    if (auto* back = dynamic_cast<Button*>(navigationItem().leftBarButtonItem->customView.get())) {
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
  root.addSubview(scrollView_);
  auto& form = *scrollView_;

  typeSelectView_ = std::make_shared<JWOrderTypeSelectView>();
  typeSelectView_->setDelegate(this);
  form.addSubview(typeSelectView_);

  auto field = [this](uikit::View& parent, const Rect& frame, int tag) {
    auto f = std::make_shared<uikit::TextField>(frame);
    f->setTag(tag);
    f->setDelegate(this);
    f->setFont(Font::fontWithName("Helvetica-Bold", 16));
    f->setTextColor(kTicketText);
    f->setBackgroundColor(Color::rgb(40, 43, 52));
    parent.addSubview(f);
    return f;
  };

  // The stock line.
  ticketLabel(form, {10, 8, 45, 30}, "股票");
  stockCodeTextField_ = field(form, {55, 8, 150, 30}, JWTradeFieldCode);
  stockCodeTextField_->setPlaceholder("请输入股票代码");
  historyButton_ = ticketButton(form, {210, 8, 40, 30}, "▼", [this](Button&) { handleHistoryButton(); }, nullptr);
  stockNameLabel_ = ticketLabel(form, {10, 44, 120, 26}, "", kTicketText, 14);
  currentPriceLabel_ = ticketLabel(form, {130, 44, 80, 26}, "", kTicketText, 14);
  delayRemindLabel_ = ticketLabel(form, {210, 44, 60, 26}, "（延时）", kTicketDim, 12);
  refreshButton_ = ticketButton(form, {255, 44, 60, 26}, "刷新", [this](Button&) { handleClickQuoteButton(); }, nullptr);
  refreshButton_->setTitleColor(Color::rgb(23, 87, 161), uikit::ControlStateNormal);
  orderEditTopView_ = std::make_shared<uikit::View>(Rect{0, 0, 320, 40});
  orderEditTopView_->setBackgroundColor(kTicketBackground);
  directionLabel_ = ticketLabel(*orderEditTopView_, {10, 8, 60, 30}, "");
  orderEditStockNameLabel_ = ticketLabel(*orderEditTopView_, {70, 8, 150, 30}, "");
  closeOrderLockButton_ = ticketButton(*orderEditTopView_, {230, 8, 80, 30}, "新订单",
                                       [this](Button&) { handleCloseOrderLockButton(); });
  form.addSubview(orderEditTopView_);

  // The conditional order's trigger line.
  triggerView_ = std::make_shared<uikit::View>(Rect{0, 80, 320, 145});
  ticketLabel(*triggerView_, {10, 5, 40, 30}, "若在");
  expiredDateTextField_ = field(*triggerView_, {50, 5, 120, 30}, JWTradeFieldExpiry);
  ticketLabel(*triggerView_, {175, 5, 60, 30}, "收盘前");
  ticketLabel(*triggerView_, {10, 45, 60, 30}, "股价到");
  triggerPriceTextField_ = field(*triggerView_, {70, 45, 120, 30}, JWTradeFieldTriggerPrice);
  ticketLabel(*triggerView_, {195, 45, 30, 30}, "时");
  ticketLabel(*triggerView_, {10, 85, 200, 30}, "提交以下订单:", kTicketDim);
  triggersButton_ = ticketButton(*triggerView_, {220, 85, 90, 30}, "条件单", [this](Button&) { handleTriggersButton(); });
  form.addSubview(triggerView_);

  // Price, quantity, maxima, buy and sell.
  bottomTradeView_ = std::make_shared<uikit::View>(Rect{0, 80, 320, 166});
  auto& bottom = *bottomTradeView_;
  ticketLabel(bottom, {10, 5, 45, 32}, "价格");
  priceCutButton_ = ticketButton(bottom, {55, 5, 60, 32}, "", [this](Button& b2) { handleUnitButton(b2); });
  priceTextField_ = field(bottom, {120, 5, 130, 32}, JWTradeFieldPrice);
  priceAddButton_ = ticketButton(bottom, {255, 5, 60, 32}, "", [this](Button& b2) { handleUnitButton(b2); });
  priceDisableImgView_ = std::make_shared<uikit::View>(Rect{55, 5, 260, 32});
  priceDisableImgView_->setBackgroundColor(Color::rgb(30, 33, 39, 0.8));
  priceDisableImgView_->setUserInteractionEnabled(false);
  bottom.addSubview(priceDisableImgView_);
  ticketLabel(bottom, {10, 45, 45, 32}, "数量");
  quantCutButton_ = ticketButton(bottom, {55, 45, 60, 32}, "", [this](Button& b2) { handleUnitButton(b2); });
  quantTextField_ = field(bottom, {120, 45, 130, 32}, JWTradeFieldQuantity);
  quantAddButton_ = ticketButton(bottom, {255, 45, 60, 32}, "", [this](Button& b2) { handleUnitButton(b2); });
  ticketLabel(bottom, {10, 85, 70, 28}, "最大可买", kTicketDim, 13);
  maxBuyButton_ = ticketButton(bottom, {80, 85, 75, 28}, "0", [this](Button& b2) { handleMaxButton(b2); }, nullptr);
  ticketLabel(bottom, {165, 85, 70, 28}, "最大可卖", kTicketDim, 13);
  maxSellButton_ = ticketButton(bottom, {235, 85, 75, 28}, "0", [this](Button& b2) { handleMaxButton(b2); }, nullptr);
  buyButton_ = ticketButton(bottom, {10, 120, 145, 40}, "买入", [this](Button& b2) { handleTradeButton(b2); }, "btn_buy.png");
  buyButton_->setTitleColor(Color::rgb(112, 120, 139), uikit::ControlStateDisabled);
  buyButton_->setBackgroundColor(Color::rgb(200, 40, 40));
  sellButton_ = ticketButton(bottom, {165, 120, 145, 40}, "卖出", [this](Button& b2) { handleTradeButton(b2); }, "btn_sell.png");
  sellButton_->setTitleColor(Color::rgb(112, 120, 129), uikit::ControlStateDisabled);
  sellButton_->setBackgroundColor(Color::rgb(40, 150, 70));
  form.addSubview(bottomTradeView_);

  auctionView_ = std::make_shared<uikit::View>(Rect{0, 246, 320, 40});
  ticketLabel(*auctionView_, {10, 0, 300, 40}, "竞价交易需9:00-9:20下单，无须填入价格，9:15后将不能改单和撤单。", kTicketDim, 11)
      ->setNumberOfLines(2);
  form.addSubview(auctionView_);
  auctionLimitView_ = std::make_shared<uikit::View>(Rect{0, 246, 320, 40});
  ticketLabel(*auctionLimitView_, {10, 0, 300, 40}, "竞价限价交易需9:00-9:15下单，9:15后将不能改单和撤单。", kTicketDim, 11)
      ->setNumberOfLines(2);
  form.addSubview(auctionLimitView_);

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
  keyboard_ = std::make_unique<JWTradeKeyboard>(Rect{0, uikit::Screen::isTall() ? 334.0 : 246.0, 320, 170});
  keyboard_->setDelegate(std::shared_ptr<JWTradeKeyboardTicket>(self(), static_cast<JWTradeKeyboardTicket*>(this)));
  keyboard_->topView()->setFrame({0, ticketStripRestY(), 320, JWTradeKeyboard::kTabHeight});
  root.addSubview(keyboard_->topView());
  for (int tag = 0; tag <= JWTradeFieldExpiry; ++tag) textFieldWithTag(tag)->setInputView(keyboard_->bottomView());

  tap_ = std::make_shared<uikit::TapGestureRecognizer>([this](uikit::GestureRecognizer&) {
    view()->endEditing(true);
    symbolsView_->setHidden(true);
    isHistory_ = false;
    form_->hideSymbolsList();
    scrollView_->setScrollEnabled(true);
    if (isUnfold_) handleOrderTypeButton();
  });
  tap_->setDelegate(this);
  scrollView_->addGestureRecognizer(tap_);
}

// --- showing the form's state ---

void JWTradeController::refresh() {
  if (!isViewLoaded() || !stockCodeTextField_) return;
  auto order = form_->order();
  if (!order) return;
  auto setText = [](uikit::TextField& field, const std::string& text) {
    if (field.text() != text) field.setText(text);
  };
  setText(*stockCodeTextField_, form_->codeText());
  setText(*priceTextField_, form_->priceText());
  setText(*quantTextField_, form_->quantityText());
  setText(*triggerPriceTextField_, form_->triggerPriceText());
  std::string expiry;
  if (order->triggerExpired()) {
    JQHKTDateFormatter formatter;
    formatter.setDateFormat("yyyy/MM/dd");
    expiry = formatter.stringFromDate(static_cast<int64_t>(*order->triggerExpired()));
  }
  setText(*expiredDateTextField_, expiry);

  auto stock = order->stock();
  const auto step = [&](bool increase) {
    return stock ? jwFiveZeroMoneyString(JQHOrder::priceStepForStock(stock, static_cast<uint64_t>(std::max<int64_t>(0, order->price())), increase))
                 : std::string();
  };
  priceAddButton_->setTitle(step(true), uikit::ControlStateNormal);
  priceCutButton_->setTitle(step(false), uikit::ControlStateNormal);
  const std::string unit = stock ? fmt::format("{}", stock->unit()) : std::string();
  for (auto* b : {quantAddButton_.get(), quantCutButton_.get()}) {
    b->setTitle(unit, uikit::ControlStateNormal);
    b->titleLabel()->setFont(Font::boldSystemFont(unit.size() >= 5 ? 9 : 11));
  }
  maxBuyButton_->setTitle(form_->maxBuyText(), uikit::ControlStateNormal);
  maxSellButton_->setTitle(form_->maxSellText(), uikit::ControlStateNormal);
  buyButton_->setEnabled(form_->buyEnabled());
  sellButton_->setEnabled(form_->sellEnabled());
  const std::string count = fmt::format("{}", form_->todayOrderCount());
  todayOrderButton_->setTitle(count, uikit::ControlStateNormal);
  todayOrderButton_->titleLabel()->setFont(Font::boldSystemFont(count.size() > 2 ? 15 : 17));

  if (keyboard_->stock() != stock) keyboard_->setStock(stock);
  keyboard_->setShouldUseClickRefreshPrice(form_->shouldUseClickRefreshPrice());
  if (laidOutType_ != order->orderType()) layoutForType();
  orderTypeButton_->setTitle(fmt::format("港股-{}", order->typeText().value_or("")), uikit::ControlStateNormal);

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

void JWTradeController::layoutForType() {
  auto order = form_->order();
  const int type = order->orderType();
  laidOutType_ = type;
  const bool auction = type == kTicketAuctionType;
  triggersButton_->setHidden(type != kTicketConditionalType);
  priceDisableImgView_->setHidden(!auction);
  for (auto* c : {priceTextField_.get()}) c->setEnabled(!auction);
  priceCutButton_->setEnabled(!auction);
  priceAddButton_->setEnabled(!auction);
  if (auction && priceTextField_->isEditing()) priceTextField_->resignFirstResponder();
  triggerView_->setHidden(type != kTicketConditionalType);
  auctionView_->setHidden(!auction);
  auctionLimitView_->setHidden(type != kTicketAuctionLimitType);
  uikit::Animator::animate(0.3, 0, {}, [this, type] {
    bottomTradeView_->setFrame({0, type == kTicketConditionalType ? 225.0 : 80.0, 320, 166});
  });
}

void JWTradeController::updateTopView() {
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
    stockNameLabel_->setText(order->stock() ? fmt::format("{}:", order->name()) : std::string());
  }
  auto stock = order->stock();
  const double nameWidth = stockNameLabel_->font().sizeOfText(stockNameLabel_->text()).width;
  Rect price = currentPriceLabel_->frame();
  price.origin.x = stockNameLabel_->frame().x() + nameWidth + 5;
  currentPriceLabel_->setFrame(price);
  Rect delay = delayRemindLabel_->frame();
  delay.origin.x = price.x() + price.width() + 5;
  delayRemindLabel_->setFrame(delay);
  if (!stock) {
    currentPriceLabel_->setText("");
    delayRemindLabel_->setText("");
    return;
  }
  delayRemindLabel_->setText("（延时）");
  if (form_->shouldUseClickRefreshPrice()) {
    const uint32_t p = stock->clickRefreshCurrentPrice();
    currentPriceLabel_->setText(jwPriceDisplayString(p));
    const int64_t diff = static_cast<int64_t>(p) - static_cast<int64_t>(stock->clickRefreshLastClosePrice());
    currentPriceLabel_->setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(diff)));
  } else if (order->orderType() != kTicketAuctionType) {
    currentPriceLabel_->setText(jwPriceDisplayString(stock->price()));
    currentPriceLabel_->setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(stock->change())));
  }
}

void JWTradeController::updateQuoteState() {
  if (!isViewLoaded() || !refreshButton_) return;
  auto user = JQAppData::shareInstance()->user();
  const int state = user ? user->userQuoteDisplayState() : 2;
  if (state == 1 || state == 0) {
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

void JWTradeController::onKeyboardWillShow(bool show) {
  if (!keyboard_) return;
  const double statusBar = uikit::Screen::isStatusBarHidden() ? 0 : uikit::Screen::kStatusBarHeight;
  const bool tall = uikit::Screen::isTall();
  const double y = (show ? (tall ? 494 : 406) : (tall ? 354 : 266)) - statusBar;
  auto strip = keyboard_->topView();
  strip->setFrame({0, y, 320, JWTradeKeyboard::kTabHeight});
  const double to = show ? y - kTicketStripTravel : y + kTicketStripTravel;
  uikit::Animator::animate(kTicketStripSeconds, 0, {uikit::AnimationCurve::EaseInOut, true},
                           [strip, to] { strip->setFrame({0, to, 320, JWTradeKeyboard::kTabHeight}); });
  keyboard_->setTopViewUnfoldState(show);
}

// --- actions ---

void JWTradeController::handleBackButton() {
  auto root = uikit::Window::applicationWindow() ? uikit::Window::applicationWindow()->rootViewController() : nullptr;
  if (auto* presenter = dynamic_cast<JWOrderTradeViewPresenting*>(root.get())) presenter->dismissTradeController();
}

void JWTradeController::handleOrderTypeButton() {
  isUnfold_ = !isUnfold_;
  const bool unfold = isUnfold_;
  uikit::Animator::animate(0.2, [this, unfold] { scrollView_->setContentInset({unfold ? 140.0 : 0.0, 0, 0, 0}); },
                           [this](bool) {
                             if (!isUnfold_) scrollView_->setContentOffset({0, 0}, true);
                           });
  if (unfold) scrollView_->setContentOffset({0, -140}, true);
}

void JWTradeController::typeSelectViewDidSelectedOrderType(JWOrderTypeSelectView& list) {
  if (auto order = form_->order(); order && !order->directionLock()) order->setOrderType(list.orderType());
  if (isUnfold_) handleOrderTypeButton();
}

void JWTradeController::handleTriggersButton() {
  auto triggers = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier("JWTriggersController");
  if (!triggers || !navigationController()) return;
  navigationController()->pushViewController(triggers, true);
}

void JWTradeController::handleTodayOrderButton() {
  view()->endEditing(true);
  if (auto* container = JWRootContainerPresenting::windowRoot()) container->showTodayOrders();
}

void JWTradeController::handleCloseOrderLockButton() { form_->resetOrder(); }

void JWTradeController::handleHistoryButton() {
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

void JWTradeController::handleClickQuoteButton() {
  auto user = JQAppData::shareInstance()->user();
  if (!user) return;
  if (refreshButton_->titleForState(uikit::ControlStateNormal) == "启用实时") {
    if (auto* container = JWRootContainerPresenting::windowRoot()) container->exchangeQuoteToRealtime();
    return;
  }
  if (user->quoteState() != 1) {
    showAlert("未能成功刷新实时", "您暂无实时报价权限，存入资金每月可获得100次刷新实时报价机会", {{"我知道了", 2}});
    return;
  }
  if (user->refreshPriceLeftClickCount() < 1) {
    showAlert("实时刷新次数已用完",
              "您存入了资金，每月已获得100次刷新实时报价机会，现在已用完。您可以前往岚衡证券网站开通实时权限",
              {{"我知道了", 2}});
    return;
  }
  form_->setShouldUseClickRefreshPrice(true);
  keyboard_->setShouldUseClickRefreshPrice(true);
  auto stock = form_->order()->stock();
  if (!stock) return;
  if (const auto& handler = JQTradeService::tradeService().quoteHandler()) handler->getClickPriceOfStockID(stock->ID());
}

void JWTradeController::handleUnitButton(Button& sender) {
  if (&sender == priceCutButton_.get()) form_->stepPrice(false);
  else if (&sender == priceAddButton_.get()) form_->stepPrice(true);
  else if (&sender == quantCutButton_.get()) form_->stepQuantity(false);
  else if (&sender == quantAddButton_.get()) form_->stepQuantity(true);
}

void JWTradeController::handleMaxButton(Button& sender) {
  if (&sender == maxBuyButton_.get()) form_->takeMaxBuy();
  else form_->takeMaxSell();
}

void JWTradeController::handleTradeButton(Button& sender) {
  const bool sell = &sender == sellButton_.get();
  std::weak_ptr<JWTradeController> weak = self();
  const auto refusal = form_->send(sell, [weak](const std::shared_ptr<JQHOrder>& order, std::function<void()> send) {
    if (!weak.lock()) return;
    auto alert = std::make_shared<JWAlertView>("订单明细", order, 3);
    alert->setCornerRadius(8);
    alert->addButtonWithTitle("取消", JWAlertViewButtonTypeCancel, nullptr);
    alert->addButtonWithTitle("确定", order->isSell() ? JWAlertViewButtonTypeSell : JWAlertViewButtonTypeBuy,
                              [send = std::move(send)](JWAlertView&) { send(); });
    alert->show();
  });
  switch (refusal) {
    case JWTradeForm::SendRefusal::BelowFilledQuantity:
      showAlert("股数不合法",
                fmt::format("改单股数不能低于委托已成交量 {} 股", form_->order()->successQuantity()), {{"确定", 0}});
      return;
    case JWTradeForm::SendRefusal::NoTriggerPrice:
      showAlert("触发价不能为空", "您条件单的触发价未填写，请予以确认。", {{"知道了", 2}, {"去填写", 0}},
                [weak](int index) {
                  if (auto s = weak.lock(); s && index == 1) s->triggerPriceTextField_->becomeFirstResponder();
                });
      return;
    case JWTradeForm::SendRefusal::None:
      break;
  }
  view()->endEditing(true);
}

void JWTradeController::showAlert(const std::string& title, const std::string& message,
                                  const std::vector<std::pair<std::string, int>>& buttons,
                                  std::function<void(int)> handler) {
  auto alert = std::make_shared<JWAlertView>(title, message);
  alert->setCornerRadius(8);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    alert->addButtonWithTitle(buttons[i].first, buttons[i].second, [handler, i](JWAlertView&) {
      if (handler) handler(static_cast<int>(i));
    });
  }
  alert->show();
}

void JWTradeController::showKeyboard() {
  auto order = form_->order();
  uikit::TextField* field = stockCodeTextField_.get();
  if (order && order->stock()) field = order->triggerOrder() ? triggerPriceTextField_.get() : priceTextField_.get();
  if (field && field->window()) field->becomeFirstResponder();
}

bool JWTradeController::gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer&, const uikit::Touch& touch) {
  for (uikit::View* v = touch.view(); v; v = v->superview()) {
    if (dynamic_cast<uikit::TableViewCell*>(v) || dynamic_cast<uikit::TableView*>(v) || dynamic_cast<uikit::Button*>(v) ||
        dynamic_cast<uikit::TextField*>(v))
      return false;
  }
  return true;
}

// --- tips ---

void JWTradeController::addTip(unsigned tipsID) {
  // Over the whole trade container, the ticket's navigation bar included.
  uikit::ViewController* host = navigationController() ? navigationController()->parentViewController() : nullptr;
  if (!host && navigationController()) host = navigationController();
  uikit::View* over = host ? host->view().get() : view()->window();
  if (over) over->addSubview(JWTipsView::initWithTipsID(tipsID));
}

void JWTradeController::showTradeSpriteTips() {
  if (JWTipsView::shouldShowTipsWithTipsID(kTicketTypeTip) || !JWTipsView::shouldShowTipsWithTipsID(kTicketSpriteTip)) return;
  keyboard_->selectIndex(0, true);
  addTip(kTicketSpriteTip);
}

void JWTradeController::showTradeTodayOrderTips() {
  if (JWTipsView::shouldShowTipsWithTipsID(kTicketTypeTip) || !JWTipsView::shouldShowTipsWithTipsID(kTicketOrdersTip)) return;
  addTip(kTicketOrdersTip);
}

// --- the input view ---

void JWTradeController::onKeyBoardTouched(const std::string& title, int index) {
  if (!currentTextField_) return;
  if (index == kJWKeyClose) {
    currentTextField_->resignFirstResponder();
    return;
  }
  form_->onKeyBoardTouched(static_cast<int>(currentTextField_->tag()), title, index);
}

void JWTradeController::tradeKeyboardShouldHideKeyboard(JWTradeKeyboard&, bool hide) {
  if (hide) {
    view()->endEditing(true);
    return;
  }
  if (!currentTextField_) currentTextField_ = stockCodeTextField_.get();
  if (isViewLoaded() && currentTextField_ && currentTextField_->window()) currentTextField_->becomeFirstResponder();
}

void JWTradeController::spriteViewSelectIten(JWSpriteItem& item, int selection) {
  if (const auto& level = item.sprite()) form_->selectLevel(*level, selection);
}

void JWTradeController::commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView&, uint64_t quantity) {
  form_->selectPresetQuantity(quantity);
}

void JWTradeController::commonQuantSettingViewTouchedSettingButtonToShowController(
    JWCommonQuantSettingView&, std::shared_ptr<uikit::ViewController> controller) {
  if (navigationController() && controller) navigationController()->pushViewController(std::move(controller), true);
}

unsigned JWTradeController::numberOfColumnInPickerView(JWPickerView&) { return 3; }

unsigned JWTradeController::numberOfRowsInColumn(JWPickerView&, unsigned column) {
  return expiryWindow_ ? static_cast<unsigned>(expiryWindow_->numberOfRows(static_cast<int>(column))) : 0;
}

std::string JWTradeController::titleForRow(JWPickerView&, unsigned row, unsigned column) {
  return expiryWindow_ ? expiryWindow_->title(static_cast<int>(row), static_cast<int>(column)) : std::string();
}

void JWTradeController::didSelectRow(JWPickerView& picker, unsigned row, unsigned column) {
  if (!expiryWindow_) return;
  expiryWindow_->select(static_cast<int>(row), static_cast<int>(column));
  if (column != JWTradeExpiryWindow::ColumnDay) {
    for (unsigned c = column + 1; c < 3; ++c) {
      picker.reloadColumn(c);
      picker.selectRow(static_cast<unsigned>(expiryWindow_->selectedRow(static_cast<int>(c))), c);
    }
  }
  if (auto order = form_->order()) order->setTriggerExpired(expiryWindow_->expiry());
}

// --- fields ---

void JWTradeController::textFieldDidBeginEditing(uikit::TextField& field) {
  currentTextField_ = &field;
  const int tag = static_cast<int>(field.tag());
  keyboard_->setCurrentTextField(&field);
  keyboard_->hideABCButton(tag != JWTradeFieldCode);
  keyboard_->setKeyboardToBeDatePicker(tag == JWTradeFieldExpiry);
  auto order = form_->order();
  const bool conditional = order && order->orderType() == kTicketConditionalType;
  double offset = 0;
  if (tag == JWTradeFieldCode) form_->codeFieldDidBeginEditing();
  if (tag == JWTradeFieldPrice) {
    JWTipsView::eligibleDisplayWithID(kTicketSpriteTip);
    showTradeSpriteTips();
  }
  if (conditional && (tag == JWTradeFieldPrice || tag == JWTradeFieldQuantity)) offset = uikit::Screen::isTall() ? 50 : 140;
  if (tag == JWTradeFieldExpiry && order) {
    const auto now = JQAppData::shareInstance()->serverTime().value_or(static_cast<double>(
        std::chrono::duration_cast<std::chrono::seconds>(platform::clock()->wallNow().time_since_epoch()).count()));
    expiryWindow_.emplace(static_cast<int64_t>(now));
    expiryWindow_->setExpiry(order->triggerExpired());
    order->setTriggerExpired(expiryWindow_->expiry());
    if (auto picker = keyboard_->datePickerView()) {
      picker->reloadData();
      for (unsigned c = 0; c < 3; ++c) picker->selectRow(static_cast<unsigned>(expiryWindow_->selectedRow(static_cast<int>(c))), c);
    }
  }
  if (!isUnfold_) scrollView_->setContentOffset({0, offset}, true);
}

bool JWTradeController::textFieldShouldChangeCharactersInRange(uikit::TextField& field, uikit::TextRange,
                                                               const std::string& replacement) {
  // Typed on a desktop keyboard: the same road as the keys of the input view.
  if (replacement.empty()) {
    form_->onKeyBoardTouched(static_cast<int>(field.tag()), "", kJWKeyDelete);
  } else {
    for (char c : replacement) {
      if (c == '.') form_->onKeyBoardTouched(static_cast<int>(field.tag()), ".", kJWKeyPoint);
      else if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'))
        form_->onKeyBoardTouched(static_cast<int>(field.tag()), std::string(1, c), 0);
      else if (c >= 'a' && c <= 'z')
        form_->onKeyBoardTouched(static_cast<int>(field.tag()), std::string(1, static_cast<char>(c - 'a' + 'A')), 0);
    }
  }
  return false;
}

// --- the drop-down list ---

int JWTradeController::numberOfRowsInSection(uikit::TableView&, int) {
  const std::size_t count = isHistory_ ? JQAppData::shareInstance()->user()
                                            ? JQAppData::shareInstance()->user()->hkHistoryStocks().value_or(JQAppData::Stocks{}).size()
                                            : 0
                                       : form_->matchedStocks().size();
  return std::max<int>(1, static_cast<int>(count));
}

std::shared_ptr<uikit::TableViewCell> JWTradeController::cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) {
  auto cell = table.dequeueReusableCellWithIdentifier("JWTradeTableViewSymbolCell");
  if (!cell) cell = std::make_shared<uikit::TableViewCell>("JWTradeTableViewSymbolCell");
  cell->setBackgroundColor(Color::clear());
  cell->textLabel()->setFont(Font::boldSystemFont(13));
  cell->textLabel()->setTextColor(kTicketText);
  JQAppData::Stocks source;
  if (isHistory_) {
    if (auto user = JQAppData::shareInstance()->user()) source = user->hkHistoryStocks().value_or(JQAppData::Stocks{});
  } else {
    source = form_->matchedStocks();
  }
  const auto row = static_cast<std::size_t>(path.row);
  if (source.empty()) cell->textLabel()->setText(isHistory_ ? "暂无历史纪录" : "无匹配股票");
  else if (row < source.size()) cell->textLabel()->setText(ticketStockLine(source[row]));
  return cell;
}

double JWTradeController::heightForRowAtIndexPath(uikit::TableView&, uikit::IndexPath) { return 30; }

void JWTradeController::didSelectRowAtIndexPath(uikit::TableView&, uikit::IndexPath path) {
  JQAppData::Stocks source;
  if (isHistory_) {
    if (auto user = JQAppData::shareInstance()->user()) source = user->hkHistoryStocks().value_or(JQAppData::Stocks{});
  } else {
    source = form_->matchedStocks();
  }
  const auto row = static_cast<std::size_t>(path.row);
  isHistory_ = false;
  symbolsView_->setHidden(true);
  if (row < source.size()) form_->chooseStock(source[row]);
  else form_->hideSymbolsList();
  refresh();
}
