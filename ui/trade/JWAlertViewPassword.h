#pragma once

// The trade-password entry (the alert's content style 1): a secure field,
// lifted over the keyboard. "确认" (the second button) or Return hands the
// typed password to the sender it was made with; Tab goes from the field to
// the buttons and back; the trade session's reply
// reaches every password alert that exists, also a waiting one: a refusal
// shakes the alert and empties the field, an acceptance closes it. Main
// thread only.

#include <functional>
#include <string>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWAlertView.h"
#include "ui/uikit/TextField.h"

class JWAlertViewPassword : public JWAlertView, private uikit::TextFieldDelegate {
 public:
  using Sender = std::function<void(const std::string& password)>;

  JWAlertViewPassword(std::string title, Sender sender);
  ~JWAlertViewPassword() override;

  // While the alert is on screen (else null).
  const std::shared_ptr<uikit::TextField>& textField() const { return textField_; }

 protected:
  double middleHeight() const override;
  void makeMiddleView() override;
  bool takesKeyWindow() const override { return true; }
  void didStartTransitionIn(std::uint64_t transition) override;
  bool handleButton(std::size_t index) override;
  bool takeKey(const uikit::KeyPress& key) override;
  uikit::TextField* keyFocusField() const override { return textField_.get(); }
  void didTeardown() override;

 private:
  std::shared_ptr<JWAlertViewPassword> passwordSelf();
  void liftForKeyboard(std::uint64_t transition);
  void handHeldKeysToField();
  double keyboardLift() const;
  void sendPassword(bool closeKeyboard);
  void onPasswordResponds(const platform::Notification& notification);
  void animateIncorrectOrderPassword();
  bool textFieldShouldReturn(uikit::TextField& field) override;

  Sender sender_;
  std::shared_ptr<uikit::TextField> textField_;
  platform::ObserverToken passwordObserver_;
  // Keys typed on the desktop while the alert rises, in order, until its
  // field takes the keys.
  bool holdingKeys_ = false;
  std::vector<uikit::KeyPress> heldKeys_;
};
