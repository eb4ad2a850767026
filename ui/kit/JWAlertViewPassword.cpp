// The trade-password style of the alert: a secure field, lifted over the
// keyboard; the password goes to the trade session (2006), a refusal shakes
// the alert and empties the field, an acceptance closes it.

#include "engine/root/JQTradeService.h"
#include "engine/core/JQUserData.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWAlertViewMetrics.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Screen.h"

using namespace uikit;
namespace m = jwalert;

void JWAlertView::setupPasswordMiddleView() {
  middleView_ = std::make_shared<View>(Rect{0, m::kTitleBarHeight, m::kBoxWidth, m::kPasswordMiddleHeight});
  auto frame = std::make_shared<ImageView>(m::kPasswordBoxFrame);
  frame->setImage(Image::named("Input_box_white.png").stretchableImage(20, 20));
  middleView_->addSubview(frame);
  textField_ = std::make_shared<TextField>(m::kPasswordFieldFrame);
  textField_->setSecureTextEntry(true);
  textField_->setTextColor(Color::rgb(60, 77, 117));
  textField_->setDelegate(this);
  std::weak_ptr<JWAlertView> weak = sharedSelf();
  textField_->addTarget(
      [weak](Control&) {
        if (auto self = weak.lock()) self->handHeldKeysToField();
      },
      ControlEventEditingDidBegin);
  middleView_->addSubview(textField_);
}

double JWAlertView::keyboardLift() const { return Screen::isTall() ? m::kKeyboardLiftTall : m::kKeyboardLiftShort; }

void JWAlertView::liftForKeyboard(std::uint64_t token) {
  auto self = sharedSelf();
  const double lift = keyboardLift();
  // A desktop keyboard types at once; what it types before the field has the
  // keys waits for the field.
  holdingKeys_ = true;
  heldKeys_.clear();
  Animator::animate(m::kLiftDuration, [self, lift] { self->setTransform(AffineTransform::translation(0, lift)); },
                    [self, token](bool) {
                      if (token != self->transition_ || !self->visible_ || !self->textField_) return;
                      // Taking the keys hands it what was typed meanwhile.
                      self->textField_->becomeFirstResponder();
                      self->holdingKeys_ = false;
                      self->heldKeys_.clear();
                    });
}

bool JWAlertView::holdKeyForField(const KeyPress& key) {
  if (!holdingKeys_ || !textField_ || textField_->isFirstResponder()) return false;
  if (heldKeys_.size() < m::kMaxKeysWhileRising) heldKeys_.push_back(key);
  return true;
}

void JWAlertView::handHeldKeysToField() {
  if (!holdingKeys_) return;
  holdingKeys_ = false;
  const std::vector<KeyPress> keys = std::move(heldKeys_);
  heldKeys_.clear();
  auto self = sharedSelf();  // a Return among them may close the alert
  const auto field = textField_;
  for (const KeyPress& key : keys) {
    // One of them may have closed the alert or moved the keys elsewhere.
    if (field != textField_ || !field->isFirstResponder()) break;
    field->keyPressed(key);
  }
}

void JWAlertView::sendPassword(bool closeKeyboard) {
  if (!textField_) return;
  const std::string password = textField_->text();
  if (password.empty()) {
    animateIncorrectOrderPassword();
    return;
  }
  JQTradeService::tradeService().orderHandler()->orderPassowrd(password);
  if (closeKeyboard && textField_ && textField_->isFirstResponder()) textField_->resignFirstResponder();
}

bool JWAlertView::textFieldShouldReturn(TextField& field) {
  if (field.text().empty()) {
    animateIncorrectOrderPassword();
    return false;
  }
  sendPassword(false);
  return true;
}

void JWAlertView::onPasswordResponds(const platform::Notification& notification) {
  // The answer to a lock (the password forgotten) is no answer to the prompt.
  if (notification.userInfo.getBool(kJQOrderPasswordLockAnswer).value_or(false)) return;
  // Alive to the end: the reply may take this alert out of the queue.
  auto self = sharedSelf();
  // A reply without a code is no acceptance.
  const int code = notification.userInfo.getInteger<int>(kJQResponseResultCode).value_or(-1);
  if (code == 0) {
    if (textField_ && textField_->isFirstResponder()) textField_->resignFirstResponder();
    dismissAnimated(true);
    return;
  }
  // A waiting alert has no field to empty and nothing on screen to shake.
  if (!visible_ || !textField_) return;
  animateIncorrectOrderPassword();
  if (textField_ && !textField_->isFirstResponder()) textField_->becomeFirstResponder();
}

void JWAlertView::animateIncorrectOrderPassword() {
  if (textField_) textField_->setText("");
  auto self = sharedSelf();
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
