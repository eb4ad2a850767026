#include "ui/trade/JWAlertViewPassword.h"

#include "engine/core/JQUserData.h"
#include "ui/kit/JWAlertViewMetrics.h"
#include "ui/trade/JWTradeAlertMetrics.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Palette.h"

using namespace uikit;
namespace m = jwalert;

JWAlertViewPassword::JWAlertViewPassword(std::string title, Sender sender)
    : JWAlertView(std::move(title), JWAlertViewContentStyleTradePassword), sender_(std::move(sender)) {
  passwordObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kJQNotifyOrderPasswordResponse, nullptr, [this](const platform::Notification& n) { onPasswordResponds(n); });
}

JWAlertViewPassword::~JWAlertViewPassword() {
  if (textField_) textField_->setDelegate(nullptr);
}

std::shared_ptr<JWAlertViewPassword> JWAlertViewPassword::passwordSelf() {
  return std::static_pointer_cast<JWAlertViewPassword>(sharedSelf());
}

double JWAlertViewPassword::middleHeight() const { return m::kPasswordMiddleHeight; }

void JWAlertViewPassword::makeMiddleView() {
  auto middle = std::make_shared<View>(Rect{0, m::kTitleBarHeight, m::kBoxWidth, m::kPasswordMiddleHeight});
  auto frame = std::make_shared<ImageView>(m::kPasswordBoxFrame);
  frame->setImage(Image::named("Input_box_white.png").stretchableImage(20, 20));
  middle->addSubview(frame);
  textField_ = std::make_shared<TextField>(m::kPasswordFieldFrame);
  textField_->setSecureTextEntry(true);
  textField_->setTextColor(palette::kAlertTitle);
  textField_->setDelegate(this);
  std::weak_ptr<JWAlertViewPassword> weak = passwordSelf();
  textField_->addTarget(
      [weak](Control&) {
        if (auto self = weak.lock()) self->handHeldKeysToField();
      },
      ControlEventEditingDidBegin);
  middle->addSubview(textField_);
  setMiddleView(std::move(middle));
}

void JWAlertViewPassword::didTeardown() {
  if (textField_) textField_->setDelegate(nullptr);
  textField_.reset();
  holdingKeys_ = false;
  heldKeys_.clear();
}

double JWAlertViewPassword::keyboardLift() const {
  return Screen::isTall() ? m::kKeyboardLiftTall : m::kKeyboardLiftShort;
}

void JWAlertViewPassword::didStartTransitionIn(std::uint64_t transition) { liftForKeyboard(transition); }

void JWAlertViewPassword::liftForKeyboard(std::uint64_t token) {
  auto self = passwordSelf();
  const double lift = keyboardLift();
  // A desktop keyboard types at once; what it types before the field has the
  // keys waits for the field.
  holdingKeys_ = true;
  heldKeys_.clear();
  Animator::animate(
      m::kLiftDuration, [self, lift] { self->setTransform(AffineTransform::translation(0, lift)); },
      [self, token](bool) {
        if (token != self->currentTransition() || !self->isVisible() || !self->textField_) return;
        // Taking the keys hands it what was typed meanwhile.
        self->textField_->becomeFirstResponder();
        self->holdingKeys_ = false;
        self->heldKeys_.clear();
      });
}

bool JWAlertViewPassword::takeKey(const KeyPress& key) {
  if (!holdingKeys_ || !textField_ || textField_->isFirstResponder()) return false;
  if (heldKeys_.size() < m::kMaxKeysWhileRising) heldKeys_.push_back(key);
  return true;
}

void JWAlertViewPassword::handHeldKeysToField() {
  if (!holdingKeys_) return;
  holdingKeys_ = false;
  const std::vector<KeyPress> keys = std::move(heldKeys_);
  heldKeys_.clear();
  auto self = passwordSelf();  // a Return among them may close the alert
  const auto field = textField_;
  for (const KeyPress& key : keys) {
    // One of them may have closed the alert or moved the keys elsewhere.
    if (field != textField_ || !field->isFirstResponder()) break;
    field->keyPressed(key);
  }
}

bool JWAlertViewPassword::handleButton(std::size_t index) {
  if (index != 1) return false;
  sendPassword(true);
  return true;
}

void JWAlertViewPassword::sendPassword(bool closeKeyboard) {
  if (!textField_) return;
  const std::string password = textField_->text();
  if (password.empty()) {
    animateIncorrectOrderPassword();
    return;
  }
  if (sender_) sender_(password);
  if (closeKeyboard && textField_ && textField_->isFirstResponder()) textField_->resignFirstResponder();
}

bool JWAlertViewPassword::textFieldShouldReturn(TextField& field) {
  if (field.text().empty()) {
    animateIncorrectOrderPassword();
    return false;
  }
  sendPassword(false);
  return true;
}

void JWAlertViewPassword::onPasswordResponds(const platform::Notification& notification) {
  // The answer to a lock (the password forgotten) is no answer to the prompt.
  if (notification.userInfo.getBool(kJQOrderPasswordLockAnswer).value_or(false)) return;
  // Alive to the end: the reply may take this alert out of the queue.
  auto self = passwordSelf();
  // A reply without a code is no acceptance.
  const int code = notification.userInfo.getInteger<int>(kJQResponseResultCode).value_or(-1);
  if (code == 0) {
    if (textField_ && textField_->isFirstResponder()) textField_->resignFirstResponder();
    dismissAnimated(true);
    return;
  }
  // A waiting alert has no field to empty and nothing on screen to shake.
  if (!isVisible() || !textField_) return;
  animateIncorrectOrderPassword();
  if (textField_ && !textField_->isFirstResponder()) textField_->becomeFirstResponder();
}

void JWAlertViewPassword::animateIncorrectOrderPassword() {
  if (textField_) textField_->setText("");
  auto self = passwordSelf();
  if (!self) return;
  const double y = keyboardLift();
  const double steps[] = {-m::kShakeOffset, m::kShakeOffset, -m::kShakeOffset, 0};
  // Four steps of 0.1 s, each from where the one before ended.
  Animator::animateKeyframes(4 * m::kShakeStepDuration, 0, [self, y, steps] {
    for (int i = 0; i < 4; ++i) {
      const double x = steps[i];
      Animator::addKeyframe(i * 0.25, 0.25, [self, x, y] { self->setTransform(AffineTransform::translation(x, y)); });
    }
  });
}
