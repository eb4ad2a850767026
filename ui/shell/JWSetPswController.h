#pragma once

// Trade-password setup for a user who has none yet: the password and its
// confirmation, a live strength hint under the first and a consistency hint
// under the second, and a submit button enabled only when both are
// acceptable. Submitting closes the screen and hands the new password to
// the trade session; the root menu controller that presented the screen
// shows the outcome. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWTextField.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"

class JWSetPswController : public JWBaseViewController {
 public:
  // The verdict of one field: the hint, whether it is an error (red) and
  // whether the field is acceptable.
  struct Verdict {
    std::string hint;
    bool error = false;
    bool acceptable = false;
    bool operator==(const Verdict&) const = default;
  };
  static constexpr std::size_t kMinimumLength = 6;
  static Verdict passwordVerdict(const std::string& password);
  static Verdict confirmationVerdict(const std::string& confirmation, const std::string& password);

  JWSetPswController();
  ~JWSetPswController() override;

  void handleCancelButton();
  void handleSendButton();
  // Runs after a submit, once the password is on its way (the presenter
  // then waits for the engine's answer).
  void setSubmittedHandler(std::function<void()> handler) { submitted_ = std::move(handler); }

  uikit::View* contentView() const { return contentView_.get(); }
  uikit::Label* titleLabel() const { return titleLabel_.get(); }
  JWTextField* textField1() const { return textField1_.get(); }
  JWTextField* textField2() const { return textField2_.get(); }
  uikit::Label* tipsLabel() const { return tipsLabel_.get(); }
  uikit::Label* tipsLabel2() const { return tipsLabel2_.get(); }
  uikit::Button* sendButton() const { return sendButton_.get(); }
  uikit::Button* cancelButton() const { return cancelButton_.get(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  void onTextFeildDidChange(uikit::TextField& field);
  void close();

  std::function<void()> submitted_;
  bool passwordAcceptable_ = true;
  bool confirmationAcceptable_ = false;
  std::shared_ptr<uikit::View> contentView_;
  std::shared_ptr<uikit::Label> titleLabel_, setLabel_, setAgainLabel_, tipsLabel_, tipsLabel2_;
  std::shared_ptr<JWTextField> textField1_, textField2_;
  std::shared_ptr<uikit::Button> sendButton_, cancelButton_;
};
