/*
 * Draws one watch-list row and runs its left-swipe button tray. A stock given to setStock fills
 * the labels and starts a price subscription, whose reports reach priceChanged for the text, the
 * colour and the flash. Rows coordinate through one notification: the row that acts posts it, and
 * each live row answers in handleNotify by opening or closing itself. Two process-wide values, the
 * open stock and the open flag, outlive any single row object, so a reused row can tell whether
 * its new stock is the open one. Position marks are worked out again from the user's accounts
 * whenever these report a change.
 */
#include "ui/quote/JWSymbolCell.h"

#include <cstdio>

#include "engine/core/JQAppData.h"
#include "engine/core/JQPosition.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQSubAccount.h"
#include "engine/core/JQUserData.h"
#include "ui/kit/JWPhoneTheme.h"
#include "ui/quote/JWSymbolTransformView.h"
#include "ui/quote/WatchListArtwork.h"
#include "ui/quote/WatchListStyle.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/SwipeGestureRecognizer.h"
#include "ui/uikit/TapGestureRecognizer.h"

using namespace uikit;
namespace style = watchliststyle;

namespace {

// Shared by every row for the life of the process (main thread).
std::shared_ptr<JQStock>& symbolOpenStock() {
  // Remembers the open row by its stock and not by its cell, because a row object can be handed
  // another stock while the buttons are out.
  static std::shared_ptr<JQStock> stock;
  return stock;
}

bool& symbolButtonsOpen() {
  static bool open = false;
  return open;
}

std::shared_ptr<Label> symbolLabel(const Rect& frame, const Font& font, const Color& colour) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(font);
  label->setTextColor(colour);
  label->setBackgroundColor(Color::clear());
  return label;
}

// The button starts at the hidden x, outside any view; refreshViewState adds it to the row and
// slides it in. The title is a localization key, so callers pass it untranslated.
std::shared_ptr<Button> symbolButton(const std::string& title, const char* image, double height) {
  auto button = std::make_shared<Button>(Rect{style::kHiddenX, 0, style::kButtonWidth, height});
  button->setTitle(localized(title), ControlStateNormal);
  button->setTitleColor(style::kLightText, ControlStateNormal);
  button->titleLabel()->setFont(style::kButtonFont);
  button->setTitleEdgeInsets({0, style::kButtonTitleInset, 0, 0});
  button->setBackgroundImage(Image::named(image), ControlStateNormal);
  return button;
}

}  // namespace

JWSymbolCell::JWSymbolCell() : JWAnoleTableViewCell(kIdentifier) {
  watchlistartwork::registerWatchListArtwork();
  setFrame({0, 0, style::kWidth, style::kRowHeight});
  setBackgroundColor(style::kBackground);
  setSelectionStyle(TableViewCellSelectionStyle::None);

  auto swipe = std::make_shared<SwipeGestureRecognizer>([this](GestureRecognizer& g) {
    if (g.state() == GestureRecognizer::Recognized) handleSwipGes();
  });
  swipe->setDirection(SwipeDirectionLeft);
  swipe->setDelegate(this);
  swipe_ = swipe;
  addGestureRecognizer(swipe_);
  tap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) {
    if (g.state() == GestureRecognizer::Recognized) handleTapGes();
  });
  tap_->setDelegate(this);
  addGestureRecognizer(tap_);

  View* content = contentView();
  // Shares the price label's frame and is added before it, so the flash lies under the digits. It
  // stays at alpha 0 except while priceChanged animates it.
  colorImageView_ = std::make_shared<ImageView>(style::kPriceFrame);
  colorImageView_->setAlpha(0);
  content->addSubview(colorImageView_);
  nameLabel_ = symbolLabel(style::kNameFrame, style::kNameFont, style::kName);
  codeLabel_ = symbolLabel(style::kCodeFrame, style::kCodeFont, style::kCode);
  priceLabel_ = symbolLabel(style::kPriceFrame, style::kPriceFont, style::kLightText);
  priceLabel_->setTextAlignment(TextAlignment::Right);
  priceLabel_->setAdjustsFontSizeToFitWidth(true);
  priceLabel_->setMinimumScaleFactor(style::kPriceMinimumScale);
  for (const auto& label : {nameLabel_, codeLabel_, priceLabel_}) content->addSubview(label);
  marketIndicator_ = std::make_shared<ImageView>(style::kMarketFrame);
  positionIndicator_ = std::make_shared<ImageView>(style::kPositionFrame);
  positionIndicator_->setImage(Image::named(watchlistartwork::kPositionMark));
  positionIndicator_->setHidden(true);
  content->addSubview(marketIndicator_);
  content->addSubview(positionIndicator_);
  transformView_ = std::make_shared<JWSymbolTransformView>(Rect{style::kValueX, 0, style::kValueWidth, style::kRowHeight});
  transformView_->setAutoresizingMask(AutoresizingFlexibleHeight);
  // Added to the row itself and not to the content view, which is why layoutSubviews has to settle
  // its place in the stacking order.
  addSubview(transformView_);

  auto& center = platform::NotificationCenter::defaultCenter();
  // No sender is named, so a row hears the other rows' actions as well as its own; that is how
  // opening one row closes another.
  cellNotice_ = center.addObserver(kNotifySymbolsCellResponse, nullptr,
                                   [this](const platform::Notification& n) { handleNotify(n); });
  // Any sender: the sub-account is compared when the notice comes, so a
  // sub-account that went with its user is never looked at.
  accountNotice_ = center.addObserver(kJQNotifyAccountInfoResponsed, nullptr,
                                      [this](const platform::Notification& n) { handleNotify(n); });
  themeNotice_ = center.addObserver(kJWNotificationThemeChanged, nullptr,
                                    [this](const platform::Notification& n) { handleNotify(n); });
  // The mark follows the positions themselves: the stocks' flag stays set
  // after a position is sold, and US positions arrive with no notice.
  const auto positionsOf = [this](const char* account) {
    // The Initial option reports once at registration, so positionIndicator_ must already exist
    // here. The path begins at the app data's user key, not at the present user object.
    return JQAppData::shareInstance()->observe(
        platform::keyPath(JQAppData::kUserKey, account, JQSubAccount::kPositionsKey),
        platform::ObservingOptions::New | platform::ObservingOptions::Initial,
        [this](const platform::ObservedChange&) { updatePositionIndicator(); });
  };
  accountObservation_ = positionsOf(JQUserData::kHKAccountKey);
  usAccountObservation_ = positionsOf(JQUserData::kUSAccountKey);
}

JWSymbolCell::~JWSymbolCell() {
  // The callbacks and both recognizers hold a plain pointer to this row, so they are let go before
  // any member is destroyed. The recognizers are shared objects and could outlive the row, hence
  // the cleared delegates.
  cellNotice_.reset();
  accountNotice_.reset();
  themeNotice_.reset();
  accountObservation_.reset();
  usAccountObservation_.reset();
  priceObservation_.reset();
  if (swipe_) swipe_->setDelegate(nullptr);
  if (tap_) tap_->setDelegate(nullptr);
}

const std::shared_ptr<JQStock>& JWSymbolCell::openStock() { return symbolOpenStock(); }

bool JWSymbolCell::buttonsOpen() { return symbolButtonsOpen(); }

std::string JWSymbolCell::imageForMaketIndicator(const JQStock& stock) {
  switch (stock.stockMarketType()) {
    case JQStockMarketTypeHK: return watchlistartwork::kHKSymbol;
    case JQStockMarketTypeUS: return watchlistartwork::kUSSymbol;
  }
  return {};
}

std::string JWSymbolCell::priceText(const JQStock& stock) {
  // Suspension wins over any price. Prices are whole thousandths: 12340 gives "12.340", or "12.34"
  // when the stock type is 6.
  if (stock.suspended()) return localized("停牌");
  char text[32];
  std::snprintf(text, sizeof text, stock.stockType() == 6 ? "%.2f" : "%.3f", stock.price() / 1000.0);
  return text;
}

void JWSymbolCell::setStock(std::shared_ptr<JQStock> stock) {
  // Must come before the move below, which leaves the parameter empty. Handing over the same stock
  // again keeps the running subscription and goes on to applyOpenState.
  transformView_->setStock(stock);
  if (stock != stock_) {
    priceObservation_.reset();
    stock_ = std::move(stock);
    // Hides a flash that belonged to the previous stock.
    colorImageView_->setAlpha(0);
    if (stock_) {
      nameLabel_->setText(stock_->name());
      codeLabel_->setText(stock_->symbol());
      const std::string market = imageForMaketIndicator(*stock_);
      marketIndicator_->setImage(market.empty() ? Image() : Image::named(market));
      // The Initial report is what first fills the price label in this branch; Old supplies the
      // earlier price that priceChanged compares with.
      priceObservation_ = stock_->observe(
          JQStock::kPriceKey,
          platform::ObservingOptions::New | platform::ObservingOptions::Old | platform::ObservingOptions::Initial,
          [this](const platform::ObservedChange& change) { priceChanged(change); });
    } else {
      nameLabel_->setText({});
      codeLabel_->setText({});
      priceLabel_->setText({});
      marketIndicator_->setImage(Image());
    }
    updatePositionIndicator();
    setNeedsDisplay();
  }
  applyOpenState();
}

// A row object handed another stock shows the buttons it still holds only
// when that stock is the open one.
void JWSymbolCell::applyOpenState() {
  // The null test matters: with no open stock, an empty row would otherwise compare equal to it
  // and count as open.
  const bool open = stock_ && stock_ == symbolOpenStock();
  for (const auto& button : {dragButton_, topButton_, deleteButton_}) {
    if (button) button->setHidden(!open);
  }
  if (View* grip = reorderControl()) grip->setHidden(!open);
  priceLabel_->setHidden(open);
}

void JWSymbolCell::priceChanged(const platform::ObservedChange& change) {
  if (!stock_) return;
  priceLabel_->setText(priceText(*stock_));
  priceLabel_->setTextColor(JWPhoneTheme::colorForValue(float(stock_->change())));
  // The first report fills in the text and colour without a flash, as there is no earlier price to
  // have moved from.
  if (change.isInitial || !change.oldValue) return;
  // An old value that is not an unsigned integer becomes 0, and 0 is treated below as no earlier
  // price.
  const uint64_t before = change.oldValue->asUInt64().value_or(0);
  const uint64_t now = stock_->price();
  if (before == 0 || now == before) return;
  const bool rise = now > before;
  // Equality covers all four cases. With red for increases, a move from 10000 to 10050 is a rise
  // and flashes red, and a fall flashes green; with the setting off, both are swapped.
  const bool red = JWPhoneTheme::currentTheme()->redIncrease() == rise;
  colorImageView_->setImage(
      Image::named(red ? watchlistartwork::kRedGradual : watchlistartwork::kGreenGradual).stretchableImage(20, 20));
  std::weak_ptr<View> weak = weak_from_this();
  Animator::animate(style::kFlashSeconds, 0, {}, [this] { colorImageView_->setAlpha(1); },
                    [weak, image = colorImageView_](bool) {
                      // Once the fade-in ends, the alpha drops straight back to 0. The image view
                      // is captured by its own shared pointer, and the weak pointer skips the step
                      // if the row has gone.
                      if (weak.lock()) image->setAlpha(0);
                    });
}

bool JWSymbolCell::userHoldsStock(const JQStock& stock) {
  const auto user = JQAppData::shareInstance()->user();
  if (!user) return false;
  // The list holds shared pointers, so both accounts stay alive for the loop even if the user lets
  // one go.
  for (const std::shared_ptr<JQSubAccount>& account :
       {std::shared_ptr<JQSubAccount>(user->hkAccount()), user->usAccount()}) {
    if (!account || account->simulation()) continue;
    for (const auto& position : account->positions()) {
      if (!position || position->quantity() <= 0) continue;
      const auto held = position->stock();
      // A position that carries a stock object is matched by identity; the codes are compared just
      // when it carries none.
      if (held ? held.get() == &stock : position->code() == stock.code()) return true;
    }
  }
  return false;
}

void JWSymbolCell::updatePositionIndicator() { positionIndicator_->setHidden(!(stock_ && userHoldsStock(*stock_))); }

void JWSymbolCell::setShowButtons(bool show) {
  // Opening does not record the stock here: handleNotify does that when the swipe notice comes
  // back to this row. Closing clears the shared stock at once.
  symbolButtonsOpen() = show;
  if (!show) symbolOpenStock().reset();
  showButtons_ = show;
  if (auto delegate = delegate_.lock()) delegate->cellDidShowButtons(*this);
  refreshViewState();
}

void JWSymbolCell::makeButtons() {
  // Old buttons go first, so a repeated call never leaves a stray set in the row. The new ones are
  // not yet subviews.
  dropButtons();
  const double h = bounds().height();
  dragButton_ = symbolButton("拖动", watchlistartwork::kDrag, h);
  dragButton_->setUserInteractionEnabled(false);  // the table's reorder control lies beneath it
  topButton_ = symbolButton("置顶", watchlistartwork::kTop, h);
  topButton_->addTarget([this](Control&) { handleTopButton(); }, ControlEventTouchUpInside);
  deleteButton_ = symbolButton("删除", watchlistartwork::kDelete, h);
  deleteButton_->addTarget([this](Control&) { handleDeleteButton(); }, ControlEventTouchUpInside);
}

void JWSymbolCell::dropButtons() {
  for (auto* button : {&dragButton_, &topButton_, &deleteButton_}) {
    if (*button) (*button)->removeFromSuperview();
    button->reset();
  }
}

void JWSymbolCell::refreshViewState() {
  setNeedsLayout();
  priceLabel_->setHidden(showButtons_);
  if (showButtons_) {
    // Buttons already made by handleSwipGes are kept; the second refresh, caused by the row's own
    // swipe notice, also finds them in place.
    if (!dragButton_) makeButtons();
    for (const auto& button : {deleteButton_, topButton_, dragButton_}) {
      if (button->superview() != this) addSubview(button);
      button->setHidden(false);
      // Each opening starts from the hidden x and takes the row's present height, which may have
      // changed since the buttons were made.
      button->setFrame({style::kHiddenX, 0, style::kButtonWidth, bounds().height()});
    }
  }
  // The slide uses the state as it is now, while the completion reads showButtons_ afresh. A row
  // reopened during its slide-out therefore keeps its buttons.
  const bool show = showButtons_;
  std::weak_ptr<View> weak = weak_from_this();
  AnimationOptions options;
  options.beginFromCurrentState = true;
  Animator::animate(
      style::kButtonsSeconds, 0, options,
      [this, show] {
        const double xs[] = {show ? style::kDeleteShownX : style::kHiddenX, show ? style::kTopShownX : style::kHiddenX,
                             show ? style::kDragShownX : style::kHiddenX};
        const std::shared_ptr<Button> buttons[] = {deleteButton_, topButton_, dragButton_};
        for (int i = 0; i < 3; ++i) {
          // Rows that were never opened have no buttons, yet they come through here whenever
          // another row posts an action.
          if (!buttons[i]) continue;
          Rect frame = buttons[i]->frame();
          frame.origin.x = xs[i];
          buttons[i]->setFrame(frame);
        }
      },
      [weak, this](bool) {
        // Checked before any member is read, because the row may have been destroyed while the
        // slide ran.
        if (!weak.lock()) return;
        if (!showButtons_) dropButtons();
      });
}

bool JWSymbolCell::gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer, const Touch& touch) {
  if (&recognizer == tap_.get()) {
    // Climbs from the touched view to the root, so a touch on a label inside a button also counts
    // as the button's and does not close the tray.
    for (View* v = touch.view(); v; v = v->superview()) {
      if (dynamic_cast<Button*>(v)) return false;
    }
    // The tap is claimed only while some row is open, so at other times the row's tap recognizer
    // stays out of the way.
    return symbolButtonsOpen();
  }
  if (&recognizer == swipe_.get()) return !showButtons_;
  return true;
}

// The swipe runs beside the table's scrolling; the table decides nothing
// about a sideways stroke.
bool JWSymbolCell::gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& recognizer, GestureRecognizer&) {
  return &recognizer == swipe_.get();
}

void JWSymbolCell::handleSwipGes() {
  // The buttons must exist before setShowButtons lays them out, and the notice goes last: it
  // closes the other rows and records this stock as the open one.
  makeButtons();
  setShowButtons(true);
  postAction(kActionSwipe);
}

void JWSymbolCell::handleTapGes() {
  // Clears just the flag; the posted notice makes each row close itself and drop the open stock.
  // Unlike setShowButtons, this path does not call the delegate.
  symbolButtonsOpen() = false;
  postAction(kActionTap);
}

void JWSymbolCell::handleTopButton() {
  // Ignores a second touch that lands while the buttons are already sliding out.
  if (!showButtons_) return;
  setShowButtons(false);
  if (auto delegate = delegate_.lock()) delegate->cellDidTouchedTopButton(*this);
  postAction(kActionTop);
}

void JWSymbolCell::handleDeleteButton() {
  if (!showButtons_) return;
  // setShowButtons calls the delegate, which could hand this row another stock, so the one the
  // user chose is kept first.
  auto stock = stock_;
  setShowButtons(false);
  watchList_.watchListToggle(stock);
  postAction(kActionDelete);
}

void JWSymbolCell::postAction(int action) {
  platform::Dictionary info;
  info.set(kKeyActionType, platform::Value(action));
  // Keeps the row alive through the delivery, whatever its observers do.
  const auto self = weak_from_this().lock();
  platform::NotificationCenter::defaultCenter().post(kNotifySymbolsCellResponse, this, std::move(info));
}

void JWSymbolCell::handleNotify(const platform::Notification& n) {
  if (n.name == kNotifySymbolsCellResponse) {
    // A notice without an action reads as -1 and falls into the closing branch, like tap, top and
    // delete.
    const int action = n.userInfo.getInteger<int>(kKeyActionType).value_or(-1);
    if (action == kActionSwipe) {
      const bool mine = n.object == this;
      // The posting row opens and the rest close, which keeps at most one tray out.
      showButtons_ = mine;
      if (mine) symbolOpenStock() = stock_;
    } else {
      symbolOpenStock().reset();
      showButtons_ = false;
    }
    refreshViewState();
  } else if (n.name == kJQNotifyAccountInfoResponsed) {
    auto user = JQAppData::shareInstance()->user();
    // The sender is compared with the current user's Hong Kong account, so a notice from an
    // earlier user's account is ignored.
    if (user && user->hkAccount() && n.object == user->hkAccount().get()) updatePositionIndicator();
  } else if (n.name == kJWNotificationThemeChanged) {
    // The same change can map to another colour under the new theme, so it is looked up again
    // without waiting for a price.
    if (stock_) priceLabel_->setTextColor(JWPhoneTheme::colorForValue(float(stock_->change())));
  }
}

void JWSymbolCell::layoutSubviews() {
  JWAnoleTableViewCell::layoutSubviews();
  const Rect b = bounds();
  // Set after the base class has laid out its parts, so the full-width frame is the one that
  // stands.
  if (View* content = contentView()) content->setFrame({0, 0, b.width(), b.height()});
  // The reorder control sits under the drag button, faint, and only the row
  // that shows its buttons can be dragged.
  if (View* grip = reorderControl()) {
    grip->setFrame({style::kDragShownX, 0, style::kButtonWidth, b.height()});
    grip->setAlpha(0.1);
    grip->setHidden(!showButtons_);
  }
  // Order decides what covers what: the value column rises above the content, then the buttons
  // above the value column, with the drag button last and so on top.
  if (transformView_) bringSubviewToFront(transformView_.get());
  for (const auto& button : {deleteButton_, topButton_, dragButton_}) {
    if (button) bringSubviewToFront(button.get());
  }
}
