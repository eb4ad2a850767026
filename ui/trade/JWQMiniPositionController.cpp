/*
 * Draws a small panel with the figures of one stock's holding and keeps them current. setStock
 * chooses the account by the stock's market and hands it to setSubAccount, whose observation of
 * the positions list runs findPosition. That looks up the matching holding, swaps position_ and
 * its observations, and ends in redraw. Price and quantity changes lead to redraw too, which reads
 * the figures afresh from position_. Stock and account may be set before the view is loaded; the
 * labels and the search then wait for viewDidLoad.
 */
#include "ui/trade/JWQMiniPositionController.h"

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQSessionSettings.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/trade/PositionArtwork.h"
#include "ui/trade/PositionStyle.h"
#include "ui/trade/PositionTexts.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Screen.h"

using namespace uikit;
using platform::ObservingOptions;

namespace {

constexpr double kMiniPositionWidth = 320;
constexpr double kMiniPositionHeight = 200;
constexpr double kValueMinimumScale = 0.7;

std::shared_ptr<Label> miniPositionCaption(const Rect& frame, const char* text) {
  auto label = std::make_shared<Label>(frame);
  label->setText(localized(text));
  label->setFont(Font::systemFont(13));
  label->setTextColor(positionstyle::kCaption);
  label->setBackgroundColor(Color::clear());
  return label;
}

}  // namespace

JWQMiniPositionController::~JWQMiniPositionController() {
  // Tokens first, while the objects they name are still held.
  positionTokens_.clear();
  priceToken_.reset();
  positionsToken_.reset();
  greenIncreaseToken_.reset();
}

std::string JWQMiniPositionController::stringJudgeValue(int64_t amount) { return positiontexts::stringJudgeValue(amount); }

void JWQMiniPositionController::loadView() {
  auto root = std::make_shared<View>(Rect{0, 0, kMiniPositionWidth, kMiniPositionHeight});
  root->setBackgroundColor(positionstyle::kPanelBackground);
  setView(root);
}

void JWQMiniPositionController::viewDidLoad() {
  JWSubAccountViewController::viewDidLoad();
  jwartwork::registerPositionArtwork();
  View& root = *view();
  backgroundImageView_ = std::make_shared<ImageView>(Image::named("popup_bg.png").stretchableImage(10, 10));
  backgroundImageView_->setFrame(root.bounds());
  root.addSubview(backgroundImageView_);

  title_ = std::make_shared<Label>(Rect{12, 6, 200, 22});
  title_->setText(localized("持仓概述"));
  title_->setFont(Font::boldSystemFont(15));
  title_->setTextColor(positionstyle::kLightText);
  title_->setBackgroundColor(Color::clear());
  root.addSubview(title_);

  // Two columns of caption and value, five rows; the last row holds the
  // account and its currency.
  static const char* const kCaptions[kValueCount] = {"持有数量:", "可卖数量:",   "参考盈亏:", "今日盈亏:",
                                                     "持股市值:", "成  本  价:", "盈亏比例:", "今日成交额:"};
  // Captions, slots and values share the index of the Value enum, so a new figure needs its place
  // in each. An even slot goes left, an odd one right, and slot / 2 is the row: kCost is 5, so its
  // caption stands at x 166 and y 32 + 24 * 2 = 80.
  static const int kSlots[kValueCount] = {0, 1, 2, 3, 4, 5, 6, 7};
  values_.resize(kValueCount);
  for (int i = 0; i < kValueCount; ++i) {
    const double x = kSlots[i] % 2 == 0 ? 12 : 166;
    const double y = 32 + 24 * (kSlots[i] / 2);
    auto caption = miniPositionCaption({x, y, 72, 20}, kCaptions[i]);
    captions_.push_back(caption);
    root.addSubview(caption);
    // A value takes the rest of its column and shrinks rather than lose digits.
    const double columnEnd = kSlots[i] % 2 == 0 ? 160 : kMiniPositionWidth - 6;
    // Both columns leave a value 76 points: 160 - 12 - 72 on the left and 314 - 166 - 72 on the
    // right.
    auto value = std::make_shared<JWLN_14_Sliver_Bold>(Rect{x + 72, y, columnEnd - x - 72, 20});
    value->setAdjustsFontSizeToFitWidth(true);
    value->setMinimumScaleFactor(kValueMinimumScale);
    value->setText("0");
    values_[std::size_t(i)] = value;
    root.addSubview(value);
  }
  values_[kValue]->setTextColor(positionstyle::kCash);
  auto accountCaption = miniPositionCaption({12, 128, 72, 20}, "所属账户:");
  auto currencyCaption = miniPositionCaption({166, 128, 72, 20}, "货币单位:");
  captions_.push_back(accountCaption);
  captions_.push_back(currencyCaption);
  root.addSubview(accountCaption);
  root.addSubview(currencyCaption);
  // These labels begin where their 72-point captions end: 12 + 72 = 84 and 166 + 72 = 238.
  for (auto* label : {&accountLabel_, &currencyLabel_}) {
    *label = std::make_shared<Label>(Rect{label == &accountLabel_ ? 84.0 : 238.0, 128, 76, 20});
    (*label)->setFont(Font::boldSystemFont(14));
    (*label)->setTextColor(positionstyle::kAccountCaption);
    (*label)->setBackgroundColor(Color::clear());
    root.addSubview(*label);
  }

  buttonBorderView_ = std::make_shared<View>(Rect{159.5, 162, 1, 25});
  buttonBorderView_->setBackgroundColor(positionstyle::kCaption);
  root.addSubview(buttonBorderView_);
  // The panel owns its buttons and tokens, so their callbacks hold it weakly; a strong capture
  // would make a cycle and keep the panel alive.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto makeButton = [&](const Rect& frame, const char* title, void (JWQMiniPositionController::*action)()) {
    auto button = std::make_shared<Button>(frame);
    button->setTitle(localized(title), ControlStateNormal);
    button->setTitleColor(positionstyle::kLightText, ControlStateNormal);
    button->titleLabel()->setFont(Font::boldSystemFont(15));
    button->addTarget(
        [weak, action](Control&) {
          if (auto self = std::static_pointer_cast<JWQMiniPositionController>(weak.lock())) ((*self).*action)();
        },
        ControlEventTouchUpInside);
    root.addSubview(button);
    return button;
  };
  tradeButton_ = makeButton({0, 156, 159, 40}, "交易", &JWQMiniPositionController::onTradeButton);
  cancelButton_ = makeButton({161, 156, 159, 40}, "关闭", &JWQMiniPositionController::onCancelButton);

  // The theme hears of the setting first (observers run in order), so the
  // redraw below reads the new colours.
  JWPhoneTheme::currentTheme();
  greenIncreaseToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyGreenIncreaseChange, nullptr, [weak](const platform::Notification&) {
        if (auto self = std::static_pointer_cast<JWQMiniPositionController>(weak.lock())) self->redraw();
      });
  subAccountChanged();
  observeSubAccount();
  // observeSubAccount returns early when there is no account, so the search is also started here.
  // If the position is already found, this only redraws.
  findPosition();
}

// The same account again returns early and keeps the running observation. Before the view is
// loaded the account is only stored, because subAccountChanged writes to labels that viewDidLoad
// has yet to make.
void JWQMiniPositionController::setSubAccount(std::shared_ptr<JQSubAccount> subAccount) {
  if (subAccount == this->subAccount()) return;
  JWSubAccountViewController::setSubAccount(std::move(subAccount));
  if (!isViewLoaded()) return;
  subAccountChanged();
  observeSubAccount();
}

// The old token goes first, so that a change to no account also ends the observation of the former
// one.
void JWQMiniPositionController::observeSubAccount() {
  positionsToken_.reset();
  auto account = subAccount();
  if (!account) return;
  std::weak_ptr<ViewController> weak = weak_from_this();
  positionsToken_ =
      account->observe(JQSubAccount::kPositionsKey, ObservingOptions::Initial, [weak](const platform::ObservedChange&) {
        if (auto self = std::static_pointer_cast<JWQMiniPositionController>(weak.lock())) self->findPosition();
      });
}

// Needs the labels, so it is called only once the view is loaded. Without an account both texts
// are emptied rather than left from the former one.
void JWQMiniPositionController::subAccountChanged() {
  auto account = subAccount();
  accountLabel_->setText(account ? account->accountMarketString().value_or("") + localized("账户") : std::string());
  currencyLabel_->setText(account ? account->currency() : std::string());
}

// Stocks are compared as objects here, so an equal stock in another object is taken as new. The
// old position is dropped before stock_ changes, so a redraw set off by the calls below can't show
// the former stock's holding. For a market other than Hong Kong or US, without a user, or for a
// null stock, the account stays as it was; with a null stock findPosition finds nothing and the
// figures become "0".
void JWQMiniPositionController::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;
  dropPosition();
  priceToken_.reset();
  stock_ = std::move(stock);
  if (stock_) {
    auto user = JQAppData::shareInstance()->user();
    if (user && stock_->stockMarketType() == JQStockMarketTypeHK)
      setSubAccount(user->hkAccount());
    else if (user && stock_->stockMarketType() == JQStockMarketTypeUS)
      setSubAccount(user->usAccount());
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Holds the stock's live quote while the panel shows it.
    priceToken_ =
        stock_->observe(JQStock::kPriceKey, ObservingOptions::Initial, [weak](const platform::ObservedChange&) {
          auto self = std::static_pointer_cast<JWQMiniPositionController>(weak.lock());
          if (self && self->isViewLoaded()) self->redraw();
        });
  }
  if (isViewLoaded()) findPosition();
}

// Takes the first position in the account's list whose stock equals stock_ and whose quantity is
// above zero. Without an account or a stock nothing is found, which clears the panel.
void JWQMiniPositionController::findPosition() {
  std::shared_ptr<JQPosition> found;
  if (auto account = subAccount(); account && stock_) {
    for (const auto& position : account->positions()) {
      auto stock = position ? position->stock() : nullptr;
      // A holding sold down to nothing may stay in the list: it counts as none.
      if (stock && stock->isEqual(*stock_) && position->quantity() > 0) {
        found = position;
        break;
      }
    }
  }
  // The same object keeps its observations and is only redrawn. A new object for the same stock
  // counts as a change, so the observations move over to it.
  if (found == position_) {
    redraw();
    return;
  }
  // A position no longer in the list (sold out) is dropped with its
  // observations, so the panel never shows a holding the user has left.
  dropPosition();
  position_ = std::move(found);
  if (position_) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    // position_ is set before this loop because the callbacks read it. Either quantity can change
    // alone, so both are observed.
    for (const char* key : {JQPosition::kQuantityKey, JQPosition::kQuantityTradeableKey})
      positionTokens_.push_back(position_->observe(key, ObservingOptions::Initial, [weak](const platform::ObservedChange&) {
        auto self = std::static_pointer_cast<JWQMiniPositionController>(weak.lock());
        if (!self || !self->isViewLoaded()) return;
        // Sold out in place: look again, which drops it.
        if (self->position_ && self->position_->quantity() <= 0)
          self->findPosition();
        else
          self->redraw();
      }));
  }
  redraw();
}

// Doesn't redraw: a caller must do so, or the labels keep the dropped position's figures.
void JWQMiniPositionController::dropPosition() {
  positionTokens_.clear();
  position_.reset();
}

void JWQMiniPositionController::redraw() {
  // The view can be loaded while viewDidLoad has yet to fill values_, so both are checked before a
  // label is touched.
  if (!isViewLoaded() || values_.empty()) return;
  if (!position_) {
    for (auto& label : values_) label->setText("0");
    return;
  }
  const JQPosition& p = *position_;
  values_[kQuantity]->setText(jwString(p.quantity()));
  values_[kTradeable]->setText(jwString(p.quantityTradeable()));
  values_[kProfit]->setText(stringJudgeValue(p.profit()));
  // The cast to float rounds large amounts, but it can't change the sign or turn a nonzero amount
  // into zero. Only the colour is taken from it; the text comes from the full integer.
  values_[kProfit]->setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(p.profit())));
  values_[kTodayProfit]->setText(stringJudgeValue(p.todayProfit()));
  values_[kTodayProfit]->setTextColor(JWPhoneTheme::colorForValue(static_cast<float>(p.todayProfit())));
  values_[kValue]->setText(stringJudgeValue(p.value()));
  values_[kCost]->setText(jwFiveZeroAutoFractionString(p.costPrice()));
  values_[kRatio]->setText(positiontexts::signedPercentText(p.profitRate()));
  values_[kTodayValue]->setText(stringJudgeValue(p.todayValue()));
}

// Reaches the quote screen as the parent controller. With a parent of another kind no ticket is
// asked for, yet the panel still closes after kCloseDelay.
void JWQMiniPositionController::onTradeButton() {
  if (auto* quote = dynamic_cast<JWQuoteController*>(parentViewController())) quote->onTradeInQuote(nullptr);
  std::weak_ptr<ViewController> weak = weak_from_this();
  platform::mainQueue()->after(platform::Seconds(kCloseDelay), [weak] {
    if (auto self = std::static_pointer_cast<JWQMiniPositionController>(weak.lock())) self->onCancelButton();
  });
}

// closing_ is set once and not reset, so a panel closes a single time. If the user taps trade and
// then close within the second, the delayed call finds closing_ true and returns.
void JWQMiniPositionController::onCancelButton() {
  if (closing_ || !isViewLoaded()) return;
  closing_ = true;
  // Held strongly by both animation blocks, so the panel lives until the completion has taken it
  // out of its parent and superview.
  auto self = std::static_pointer_cast<JWQMiniPositionController>(shared_from_this());
  const double bottom = Screen::isTall() ? 568 : 480;
  Animator::animate(kSlideDuration, 0, AnimationOptions{AnimationCurve::EaseInOut, true},
                    [self, bottom] {
                      Rect f = self->view()->frame();
                      f.origin.y = bottom;
                      self->view()->setFrame(f);
                    },
                    [self](bool) {
                      self->removeFromParentViewController();
                      self->view()->removeFromSuperview();
                      // The stock's live quote ends with the panel's time on screen.
                      self->setStock(nullptr);
                    });
}
