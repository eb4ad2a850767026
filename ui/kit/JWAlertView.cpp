#include "ui/kit/JWAlertView.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "platform/Random.h"
#include "ui/kit/JWAlertArtwork.h"
#include "ui/kit/JWAlertViewMetrics.h"
#include "ui/kit/QBAlertBackgroundWindow.h"
#include "ui/kit/QBAlertViewController.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Screen.h"

using namespace uikit;
namespace m = jwalert;

namespace {

// What all alerts share; main thread only, for the life of the process.
struct SharedState {
  std::vector<std::shared_ptr<JWAlertView>> queue;
  std::shared_ptr<JWAlertView> current;
  // Set while an alert is in a transition, while a button's handler runs and
  // while a trade password is on its way: show() then only queues.
  bool animating = false;
  // clearSharedQueue() is at work: no alert is shown meanwhile.
  bool clearing = false;
  std::shared_ptr<QBAlertBackgroundWindow> background;
  bool backgroundHiding = false;
  // Bumped whenever the dimming window is made, revived or removed, so a
  // fade-out that ends after one of those leaves the window alone.
  std::uint64_t backgroundGeneration = 0;
};

SharedState& shared() {
  static auto* state = new SharedState;
  return *state;
}

void post(const char* name, const JWAlertView* alert) {
  platform::NotificationCenter::defaultCenter().post(name, alert);
}

std::ptrdiff_t indexInQueue(const JWAlertView* alert) {
  const auto& q = shared().queue;
  const auto it = std::find_if(q.begin(), q.end(), [&](const auto& a) { return a.get() == alert; });
  return it == q.end() ? -1 : it - q.begin();
}

void showBackground(int style) {
  auto& s = shared();
  if (s.background) {
    if (s.backgroundHiding) {
      // Fading out for an alert that has gone: bring it back for this one.
      s.backgroundHiding = false;
      ++s.backgroundGeneration;
      auto window = s.background;
      Animator::animate(m::kBackgroundFade, [window] { window->setAlpha(1); });
    }
    return;
  }
  auto window = std::make_shared<QBAlertBackgroundWindow>(Screen::bounds(), style);
  ++s.backgroundGeneration;
  s.background = window;
  window->setAlpha(0);
  window->setHidden(false);
  Animator::animate(m::kBackgroundFade, [window] { window->setAlpha(1); });
}

void hideBackgroundAnimated(bool animated) {
  auto& s = shared();
  if (!s.background) return;
  if (!animated) {
    s.background->setHidden(true);
    s.background.reset();
    s.backgroundHiding = false;
    ++s.backgroundGeneration;
    return;
  }
  if (s.backgroundHiding) return;
  s.backgroundHiding = true;
  const std::uint64_t generation = ++s.backgroundGeneration;
  auto window = s.background;
  Animator::animate(m::kBackgroundFade, [window] { window->setAlpha(0); },
                    [window, generation](bool) {
                      auto& s = shared();
                      if (s.backgroundGeneration != generation || s.background != window) return;
                      window->setHidden(true);
                      s.background.reset();
                      s.backgroundHiding = false;
                    });
}

}  // namespace

// ---- making

JWAlertView::JWAlertView() : JWAlertView(std::string(), std::string()) {}

JWAlertView::JWAlertView(std::string title, std::string message) : title_(std::move(title)), message_(std::move(message)) {
  initCommon();
}

JWAlertView::JWAlertView(std::string title, int contentStyle) : title_(std::move(title)) {
  contentStyle_ = contentStyle;
  initCommon();
}

JWAlertView::JWAlertView(std::string title, std::string message, std::string email)
    : title_(std::move(title)), message_(std::move(message)), email_(std::move(email)) {
  contentStyle_ = JWAlertViewContentStyleEmail;
  initCommon();
}

JWAlertView::~JWAlertView() = default;

void JWAlertView::initCommon() {
  jwartwork::registerAlertArtwork();
  setBackgroundColor(Color::clear());
  setOpaque(false);
  // The house look, which every alert carries from the start.
  viewBackgroundColor_ = m::kBoxColor;
  titleColor_ = m::kTitleColor;
  messageColor_ = m::kMessageColor;
  titleFont_ = Font::boldSystemFont(18);
  messageFont_ = Font::systemFont(16);
  buttonFont_ = Font::boldSystemFont(18);
  cornerRadius_ = 8;
  shadowRadius_ = 8;
  transitionStyle_ = JWAlertViewTransitionStyleFade;
  layoutDirty_ = true;
}

std::shared_ptr<JWAlertView> JWAlertView::sharedSelf() {
  return std::static_pointer_cast<JWAlertView>(weak_from_this().lock());
}

// ---- content and look

void JWAlertView::setTitle(std::string title) {
  title_ = std::move(title);
  if (containerView_) updateTitleLabel();
  invaliadateLayout();
}

void JWAlertView::setMessage(std::string message) {
  message_ = std::move(message);
  if (messageLabel_) messageLabel_->setText(message_);
  invaliadateLayout();
}

void JWAlertView::setTransitionStyle(int style) {
  if (style < JWAlertViewTransitionStyleSlideFromBottom || style > JWAlertViewTransitionStyleDropDown) {
    LOG_ERROR("no alert transition style {}", style);
    return;
  }
  transitionStyle_ = style;
}

void JWAlertView::setBackgroundStyle(int style) {
  if (style != JWAlertViewBackgroundStyleGradient && style != JWAlertViewBackgroundStyleSolid) {
    LOG_ERROR("no alert background style {}", style);
    return;
  }
  backgroundStyle_ = style;
}

void JWAlertView::setViewBackgroundColor(const Color& color) {
  if (color == viewBackgroundColor_) return;
  viewBackgroundColor_ = color;
  if (containerView_) containerView_->setBackgroundColor(color);
}

void JWAlertView::setTitleColor(const Color& color) {
  if (color == titleColor_) return;
  titleColor_ = color;
  if (titleLabel_) titleLabel_->setTextColor(color);
}

void JWAlertView::setMessageColor(const Color& color) {
  if (color == messageColor_) return;
  messageColor_ = color;
  if (messageLabel_) messageLabel_->setTextColor(color);
}

void JWAlertView::setTitleFont(const Font& font) {
  if (font == titleFont_) return;
  titleFont_ = font;
  if (titleLabel_) titleLabel_->setFont(font);
  invaliadateLayout();
}

void JWAlertView::setMessageFont(const Font& font) {
  if (font == messageFont_) return;
  messageFont_ = font;
  if (messageLabel_) messageLabel_->setFont(font);
  invaliadateLayout();
}

void JWAlertView::setButtonFont(const Font& font) {
  if (font == buttonFont_) return;
  buttonFont_ = font;
  for (auto& b : buttons_) b->titleLabel()->setFont(font);
}

void JWAlertView::setCornerRadius(float radius) {
  if (radius == cornerRadius_) return;
  cornerRadius_ = radius;
  if (containerView_) containerView_->setCornerRadius(radius);
}

void JWAlertView::setShadowRadius(float radius) {
  if (radius == shadowRadius_) return;
  shadowRadius_ = radius;
  if (containerView_) containerView_->setShadowRadius(radius);
}

void JWAlertView::addButtonWithTitle(std::string title, int type, Handler handler) {
  items_.push_back({std::move(title), type, std::move(handler)});
}

// ---- the box

void JWAlertView::setup() {
  setupContainerView();
  updateTitleLabel();
  setupTopView();
  setupMiddleView();
  setupButtons();
  invaliadateLayout();
}

void JWAlertView::setupContainerView() {
  containerView_ = std::make_shared<View>(bounds());
  containerView_->setBackgroundColor(viewBackgroundColor_);
  containerView_->setCornerRadius(cornerRadius_);
  containerView_->setShadowOffset({0, 0});
  containerView_->setShadowRadius(shadowRadius_);
  containerView_->setShadowOpacity(0.5);
  addSubview(containerView_);
}

void JWAlertView::updateTitleLabel() {
  if (title_.empty()) {
    if (titleLabel_) titleLabel_->removeFromSuperview();
    titleLabel_.reset();
    return;
  }
  if (!titleLabel_) {
    titleLabel_ = std::make_shared<Label>(m::kTitleFrame);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setBackgroundColor(Color::clear());
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumScaleFactor(0.75);
    titleLabel_->setMinimumFontSize(titleFont_.pointSize * 0.75);
    if (containerView_) containerView_->addSubview(titleLabel_);
  }
  titleLabel_->setFont(titleFont_);
  titleLabel_->setTextColor(titleColor_);
  titleLabel_->setText(title_);
}

void JWAlertView::setupTopView() {
  topView_ = std::make_shared<View>(m::kTitleBarFrame);
  topView_->setBackgroundColor(m::kTitleBarColor);
  topView_->setCornerRadius(cornerRadius_);
  topView_->setShadowOffset({0, 0});
  topView_->setShadowRadius(shadowRadius_);
  topView_->setShadowOpacity(0.5);
  // Squares off the bar's lower corners.
  topStrip_ = std::make_shared<View>(m::kTitleBarStripFrame);
  topStrip_->setBackgroundColor(m::kTitleBarColor);
  if (titleLabel_) {
    containerView_->insertSubviewBelow(topView_, titleLabel_.get());
    containerView_->insertSubviewBelow(topStrip_, titleLabel_.get());
  } else {
    containerView_->addSubview(topView_);
    containerView_->addSubview(topStrip_);
  }
}

double JWAlertView::middleHeight() const {
  switch (contentStyle_) {
    case JWAlertViewContentStyleMessage: return message_.empty() ? 0 : m::kMessageMiddleHeight;
    case JWAlertViewContentStyleEmail: return m::kEmailMiddleHeight;
    default: return 0;
  }
}

void JWAlertView::setupMiddleView() {
  if (middleView_) middleView_->removeFromSuperview();
  makeMiddleView();
  middleView_->setBackgroundColor(Color::clear());
  containerView_->addSubview(middleView_);
}

void JWAlertView::makeMiddleView() {
  switch (contentStyle_) {
    case JWAlertViewContentStyleEmail: {
      middleView_ = std::make_shared<View>(Rect{0, m::kTitleBarHeight, m::kBoxWidth, m::kEmailMiddleHeight});
      middleView_->setBackgroundColor(Color::clear());
      messageLabel_ = std::make_shared<Label>(m::kEmailMessageFrame);
      messageLabel_->setTextAlignment(TextAlignment::Left);
      messageLabel_->setBackgroundColor(Color::clear());
      messageLabel_->setTextColor(m::kMessageColor);
      messageLabel_->setFont(Font::fontWithName("STHeitiTC-Medium", 18));
      messageLabel_->setText(message_);
      // One line each: the whole sentence, and the whole address the user confirms.
      messageLabel_->setAdjustsFontSizeToFitWidth(true);
      messageLabel_->setMinimumScaleFactor(0.75);
      middleView_->addSubview(messageLabel_);
      showyMessagelabel_ = std::make_shared<Label>(m::kEmailAddressFrame);
      showyMessagelabel_->setAdjustsFontSizeToFitWidth(true);
      showyMessagelabel_->setMinimumScaleFactor(0.5);
      showyMessagelabel_->setTextAlignment(TextAlignment::Left);
      showyMessagelabel_->setTextColor(m::kEmailAddressColor);
      showyMessagelabel_->setFont(Font::fontWithName("Helvetica-Bold", 18));
      showyMessagelabel_->setBackgroundColor(Color::clear());
      showyMessagelabel_->setText(email_);
      middleView_->addSubview(showyMessagelabel_);
      break;
    }
    default: {
      if (message_.empty()) {
        middleView_ = std::make_shared<View>(Rect{0, m::kTitleBarHeight, 0, 0});
        if (messageLabel_) messageLabel_->removeFromSuperview();
        messageLabel_.reset();
        break;
      }
      middleView_ = std::make_shared<View>(Rect{0, m::kTitleBarHeight, m::kBoxWidth, m::kMessageMiddleHeight});
      messageLabel_ = std::make_shared<Label>(m::kMessageFrame);
      messageLabel_->setTextAlignment(TextAlignment::Left);
      messageLabel_->setBackgroundColor(Color::clear());
      messageLabel_->setFont(messageFont_);
      messageLabel_->setTextColor(messageColor_);
      messageLabel_->setNumberOfLines(0);
      messageLabel_->setLineBreakMode(LineBreakMode::WordWrap);
      messageLabel_->setText(message_);
      middleView_->addSubview(messageLabel_);
      break;
    }
  }
}

void JWAlertView::setupButtons() {
  buttons_.clear();
  for (std::size_t i = 0; i < items_.size(); ++i) {
    auto button = buttonForItemIndex(i);
    buttons_.push_back(button);
    containerView_->addSubview(button);
  }
  // The keys start on the default button, unless a field of the style's own
  // takes them.
  setKeyFocus(takesKeyWindow() ? std::nullopt : defaultButtonIndex());
  didSetupButtons();
}

std::shared_ptr<Button> JWAlertView::buttonForItemIndex(std::size_t index) {
  const QBAlertItem& item = items_[index];
  auto button = std::make_shared<Button>();
  button->setTag(std::int64_t(index));
  button->setAutoresizingMask(AutoresizingFlexibleWidth);
  button->titleLabel()->setFont(buttonFont_);
  button->setTitle(item.title, ControlStateNormal);
  button->setTitle(item.title, ControlStateHighlighted);
  button->setTitleColor(Color::whiteColor(), ControlStateNormal);
  button->setTitleColor(Color::whiteColor(), ControlStateHighlighted);
  const auto& names = m::buttonImages(item.type);
  auto capped = [](const Image& image) {
    // Stretches the middle pixel row and column only.
    const Size s = image.size();
    return image.stretchableImage(std::floor(s.width / 2), std::floor(s.height / 2));
  };
  button->setBackgroundImage(capped(Image::named(names.normal)), ControlStateNormal);
  button->setBackgroundImage(capped(Image::named(names.highlighted)), ControlStateHighlighted);
  std::weak_ptr<JWAlertView> weak = sharedSelf();
  button->addTarget(
      [weak, index](Control&) {
        if (auto self = weak.lock()) self->buttonAction(index);
      },
      ControlEventTouchUpInside);
  return button;
}

void JWAlertView::resetTransition() {
  // The transition's animations stop with the box where it is meant to be;
  // their completions run at once, so the show or dismissal goes on.
  if (containerView_) Animator::removeAllAnimations(*containerView_);
}

void JWAlertView::invaliadateLayout() {
  layoutDirty_ = true;
  setNeedsLayout();
}

double JWAlertView::preferredHeight() const {
  return m::kTitleBarHeight + middleHeight() + m::kButtonAreaHeight + extraHeight();
}

void JWAlertView::layoutSubviews() { validateLayout(); }

std::optional<std::size_t> JWAlertView::escapeButtonIndex() const {
  // One button is the only way out: Escape is it, as Return is.
  if (items_.size() == 1) return 0;
  const std::string cancel = localized("取消");
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].title == cancel || items_[i].title == "取消") return i;
  }
  // A button that only closes the alert; an alert whose every button acts
  // (a call, a switch) is left to the user's choice.
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (!items_[i].action) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> JWAlertView::defaultButtonIndex() const {
  if (items_.empty()) return std::nullopt;
  if (items_.size() == 1) return 0;
  // The confirming button, added last by the house rule; a cancel type may
  // carry a call or a switch and a destructive one must be chosen, so Return
  // never lands on either unless nothing else is there.
  for (std::size_t i = items_.size(); i-- > 0;) {
    const int type = items_[i].type;
    if (type != JWAlertViewButtonTypeCancel && type != JWAlertViewButtonTypeDestructive) return i;
  }
  return escapeButtonIndex();
}

void JWAlertView::setKeyFocus(std::optional<std::size_t> index) {
  keyFocus_ = index && *index < buttons_.size() ? index : std::nullopt;
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setShowsFocusRing(keyFocus_ == i);
}

void JWAlertView::pressButtonByKey(std::size_t index) {
  // Pressed as a finger presses it: the same handler and dismissal.
  if (index < buttons_.size()) buttons_[index]->sendActionsForControlEvents(ControlEventTouchUpInside);
}

bool JWAlertView::moveKeyFocus(bool forward) {
  if (!visible_ || buttons_.empty()) return false;
  // The stops in reading order: the style's field above the buttons, then
  // the buttons as they stand (side by side, or stacked from the top).
  TextField* field = keyFocusField();
  const bool hasField = field && field->window();
  const std::size_t stops = buttons_.size() + (hasField ? 1 : 0);
  const std::size_t first = hasField ? 1 : 0;
  std::size_t at;
  if (hasField && field->isFirstResponder()) {
    at = 0;
  } else if (keyFocus_) {
    at = *keyFocus_ + first;
  } else {
    at = forward ? stops - 1 : 0;  // nothing focused: Tab starts at the first stop
  }
  const std::size_t next = forward ? (at + 1) % stops : (at + stops - 1) % stops;
  if (hasField && next == 0) {
    setKeyFocus(std::nullopt);
    field->becomeFirstResponder();
    return true;
  }
  // The keys leave the field for the alert, which takes them with no first
  // responder of its own.
  if (hasField && field->isFirstResponder()) field->resignFirstResponder();
  setKeyFocus(next - first);
  return true;
}

void JWAlertView::keyPressed(const KeyPress& key) {
  if (key.key == Key::Escape) {
    if (!visible_) return;
    if (const auto index = escapeButtonIndex()) pressButtonByKey(*index);
    return;
  }
  if (takeKey(key)) return;
  if (!visible_) return View::keyPressed(key);
  switch (key.key) {
    case Key::Enter:
      // A held Return that opened this question does not answer it.
      if (!key.autoRepeat && keyFocus_) pressButtonByKey(*keyFocus_);
      return;
    case Key::Character:
      if (key.text == " " && !key.autoRepeat && keyFocus_) pressButtonByKey(*keyFocus_);
      return;
    case Key::Tab:
    case Key::Backtab: moveKeyFocus(key.key == Key::Tab); return;
    default: return View::keyPressed(key);
  }
}

void JWAlertView::validateLayout() {
  if (!layoutDirty_ || !containerView_) return;
  layoutDirty_ = false;
  const double height = preferredHeight();
  const Rect b = bounds();
  containerView_->setTransform(AffineTransform::identity());
  containerView_->setFrame({(b.width() - m::kBoxWidth) / 2, (b.height() - height) / 2, m::kBoxWidth, height});
  if (items_.empty()) return;
  const double middle = m::kTitleBarHeight + middleHeight();
  double y = middle > 12 ? middle + m::kButtonGap : middle;
  const double boxWidth = containerView_->bounds().width();
  if (buttons_.size() == 2) {
    const double w = (boxWidth - 30) / 2;
    buttons_[0]->setFrame({10, y, w, m::kButtonHeight});
    buttons_[1]->setFrame({20 + w, y, w, m::kButtonHeight});
    return;
  }
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    double top = y;
    // A closing cancel button of a stack stands a little apart.
    if (buttons_.size() >= 2 && i + 1 == buttons_.size() && items_[i].type == JWAlertViewButtonTypeCancel) top += 5;
    buttons_[i]->setFrame({10, top, boxWidth - 20, m::kButtonHeight});
    y += m::kButtonHeight + m::kButtonGap;
  }
}

void JWAlertView::teardown() {
  auto self = sharedSelf();  // its window's controller may hold the last reference
  const bool wasKey = alertWindow_ && alertWindow_->isKeyWindow();
  // Off the window first, so the password field gives up the keyboard.
  removeFromSuperview();
  if (containerView_) containerView_->removeFromSuperview();
  containerView_.reset();
  topView_.reset();
  topStrip_.reset();
  titleLabel_.reset();
  messageLabel_.reset();
  showyMessagelabel_.reset();
  middleView_.reset();
  buttons_.clear();
  keyFocus_.reset();
  didTeardown();
  if (alertWindow_) {
    alertWindow_->setHidden(true);
    alertWindow_->setRootViewController(nullptr);
    alertWindow_.reset();
  }
  // The key window returns to the application's, as when a key window hides.
  if (wasKey) {
    if (Window* app = Window::applicationWindow()) app->makeKeyWindow();
  }
}

// ---- the queue

const std::vector<std::shared_ptr<JWAlertView>>& JWAlertView::sharedQueue() { return shared().queue; }
std::shared_ptr<JWAlertView> JWAlertView::currentAlertView() { return shared().current; }
bool JWAlertView::isAnimating() { return shared().animating; }
Window* JWAlertView::backgroundWindow() { return shared().background.get(); }

void JWAlertView::show() {
  auto self = sharedSelf();
  if (!self) {
    LOG_ERROR("an alert must be owned by a shared_ptr to be shown");
    return;
  }
  auto& s = shared();
  if (indexInQueue(this) < 0) s.queue.push_back(self);
  if (s.animating || s.clearing) return;  // shown when its turn comes
  if (visible_) return;
  if (s.current && s.current->visible_) {
    // Pushed aside: its end shows the alert after it in the queue.
    s.current->dismissAnimated(true, false);
    return;
  }

  if (willShowHandler_) willShowHandler_(*this);
  post(QBAlertViewWillShowNotification, this);
  visible_ = true;
  s.animating = true;
  s.current = self;
  showBackground(backgroundStyle_);

  if (!alertWindow_) {
    alertWindow_ = std::make_shared<Window>(Screen::bounds());
    alertWindow_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    alertWindow_->setOpaque(false);
    alertWindow_->setWindowLevel(m::kAlertWindowLevel);
    alertWindow_->setRootViewController(std::make_shared<QBAlertViewController>(self));
  }
  // A field of the alert needs the key window for the keyboard.
  if (takesKeyWindow()) alertWindow_->makeKeyAndVisible();
  alertWindow_->setAlpha(1);
  alertWindow_->setHidden(false);
  validateLayout();

  const std::uint64_t token = ++transition_;
  transitionIn(token);
  didStartTransitionIn(token);
}

void JWAlertView::transitionInDidEnd(std::uint64_t token) {
  if (token != transition_) return;  // dismissed meanwhile
  if (didShowHandler_) didShowHandler_(*this);
  post(QBAlertViewDidShowNotification, this);
  auto& s = shared();
  s.animating = false;
  // An alert queued after this one while it came in takes its place now.
  const std::ptrdiff_t index = indexInQueue(this);
  if (index >= 0 && index + 1 < std::ptrdiff_t(s.queue.size())) dismissAnimated(true, false);
}

void JWAlertView::dismissAnimated(bool animated, bool cleanup) {
  auto self = sharedSelf();  // alive to the end, whoever lets go meanwhile
  auto& s = shared();
  const bool wasVisible = visible_;
  if (outgoing_) {
    // Already on its way out: one dismissal, with the stronger cleanup.
    cleanup = cleanup || outgoingCleanup_;
    if (animated) {
      outgoingCleanup_ = cleanup;
      return;
    }
    outgoing_ = false;
    ++transition_;
    finishDismissal(wasVisible, cleanup);
    if (s.queue.empty()) hideBackgroundAnimated(true);
    return;
  }
  if (wasVisible) {
    if (willDismissHandler_) willDismissHandler_(*this);
    post(QBAlertViewWillDismissNotification, this);
  }
  if (animated && wasVisible) {
    s.animating = true;
    outgoing_ = true;
    outgoingCleanup_ = cleanup;
    transitionOut(++transition_);
    if (s.queue.size() == 1) hideBackgroundAnimated(true);
    return;
  }
  ++transition_;
  finishDismissal(wasVisible, cleanup);
  if (s.queue.empty()) hideBackgroundAnimated(true);
}

void JWAlertView::finishDismissal(bool wasVisible, bool cleanup) {
  auto self = sharedSelf();
  auto& s = shared();
  visible_ = false;
  outgoing_ = false;
  teardown();
  if (s.current.get() == this) s.current.reset();
  std::shared_ptr<JWAlertView> next;
  const std::ptrdiff_t index = indexInQueue(this);
  if (index >= 0 && index + 1 < std::ptrdiff_t(s.queue.size())) next = s.queue[std::size_t(index + 1)];
  if (cleanup && index >= 0) s.queue.erase(s.queue.begin() + index);
  // Only the alert on screen holds the flag; a waiting one that leaves the
  // queue must not free the queue while another is still going out.
  if (wasVisible) s.animating = false;
  if (!wasVisible) return;
  if (didDismissHandler_) didDismissHandler_(*this);
  post(QBAlertViewDidDismissNotification, this);
  if (s.clearing) return;
  if (next) {
    next->show();
  } else if (!s.queue.empty()) {
    s.queue.back()->show();
  } else if (!s.current) {
    // Also when the queue ran empty by an alert that left it unseen.
    hideBackgroundAnimated(true);
  }
}

void JWAlertView::clearSharedQueue() {
  auto& s = shared();
  if (s.clearing) return;  // from a hook of the alerts being cleared: the running clear does it
  s.clearing = true;
  const auto alerts = s.queue;  // a copy: each dismissal changes the queue
  for (const auto& alert : alerts) alert->dismissAnimated(false, true);
  s.clearing = false;
  // Every transition of the cleared alerts now ends without effect.
  s.animating = false;
  hideBackgroundAnimated(false);
  // What a hook queued during the clear comes up now.
  if (!s.queue.empty()) s.queue.back()->show();
}

void JWAlertView::buttonAction(std::size_t index) {
  auto self = sharedSelf();
  if (index >= items_.size()) return;
  // An alert the handler shows waits until this one has gone.
  shared().animating = true;
  if (handleButton(index)) return;
  const Handler action = items_[index].action;  // the handler may change the items
  if (action) action(*this);
  dismissAnimated(true);
}

// ---- transitions

void JWAlertView::transitionIn(std::uint64_t token) {
  auto self = sharedSelf();
  auto box = containerView_;
  auto done = [self, token](bool) { self->transitionInDidEnd(token); };
  const Rect target = box->frame();
  const double alertHeight = bounds().height();
  switch (transitionStyle_) {
    case JWAlertViewTransitionStyleSlideFromBottom:
    case JWAlertViewTransitionStyleSlideFromTop: {
      Rect start = target;
      start.origin.y = transitionStyle_ == JWAlertViewTransitionStyleSlideFromBottom ? alertHeight : -target.height();
      box->setFrame(start);
      Animator::animate(m::kSlideDuration, [box, target] { box->setFrame(target); }, done);
      break;
    }
    case JWAlertViewTransitionStyleBounce: {
      box->setTransform(AffineTransform::scale(0.01, 0.01));
      Animator::animateKeyframes(m::kBounceInDuration, 0, [box] {
        Animator::addKeyframe(0, 0.4, [box] { box->setTransform(AffineTransform::scale(1.2, 1.2)); });
        Animator::addKeyframe(0.4, 0.2, [box] { box->setTransform(AffineTransform::scale(0.9, 0.9)); });
        Animator::addKeyframe(0.6, 0.4, [box] { box->setTransform(AffineTransform::identity()); });
      }, done);
      break;
    }
    case JWAlertViewTransitionStyleDropDown: {
      const Point c = box->center();
      box->setCenter({c.x, c.y - alertHeight});
      Animator::animateKeyframes(m::kDropInDuration, 0, [box, c] {
        Animator::addKeyframe(0, 0.5, [box, c] { box->setCenter({c.x, c.y + 20}); });
        Animator::addKeyframe(0.5, 0.25, [box, c] { box->setCenter({c.x, c.y - 10}); });
        Animator::addKeyframe(0.75, 0.25, [box, c] { box->setCenter(c); });
      }, done);
      break;
    }
    case JWAlertViewTransitionStyleFade:
    default:
      // The box appears at once while the dimming fades in.
      box->setAlpha(0);
      Animator::animate(0, [box] { box->setAlpha(1); }, done);
      break;
  }
}

void JWAlertView::transitionOut(std::uint64_t token) {
  auto self = sharedSelf();
  auto box = containerView_;
  auto done = [self, token](bool) {
    if (token != self->transition_) return;  // finished otherwise meanwhile
    self->finishDismissal(true, self->outgoingCleanup_);
  };
  if (!box) {
    platform::mainQueue()->async([done] { done(true); });
    return;
  }
  const double alertHeight = bounds().height();
  AnimationOptions easeIn;
  easeIn.curve = AnimationCurve::EaseIn;
  switch (transitionStyle_) {
    case JWAlertViewTransitionStyleSlideFromBottom:
    case JWAlertViewTransitionStyleSlideFromTop: {
      Rect end = box->frame();
      end.origin.y = transitionStyle_ == JWAlertViewTransitionStyleSlideFromBottom ? alertHeight : -end.height();
      Animator::animate(m::kSlideDuration, 0, easeIn, [box, end] { box->setFrame(end); }, done);
      break;
    }
    case JWAlertViewTransitionStyleBounce: {
      Animator::animateKeyframes(m::kBounceOutDuration, 0, [box] {
        Animator::addKeyframe(0, 0.4, [box] { box->setTransform(AffineTransform::scale(1.2, 1.2)); });
        Animator::addKeyframe(0.4, 0.6, [box] { box->setTransform(AffineTransform::scale(0.01, 0.01)); });
      }, done);
      break;
    }
    case JWAlertViewTransitionStyleDropDown: {
      const Point c = box->center();
      const double turn = double(platform::random().uniform(0, 99) - 50) / 100;
      Animator::animate(m::kDropOutDuration, 0, easeIn, [box, c, alertHeight, turn] {
        box->setCenter({c.x, c.y + alertHeight});
        box->setTransform(AffineTransform::rotation(turn));
      }, done);
      break;
    }
    case JWAlertViewTransitionStyleFade:
    default: Animator::animate(m::kFadeOutDuration, [box] { box->setAlpha(0); }, done); break;
  }
}
