#pragma once

// The base of the screens that work on one account of the user. Made in code
// it starts with no account; made through the screen registry (the storyboard
// path) it starts on the current user's Hong Kong account, taken once. The
// base never observes the account: a screen for another account sets it.

#include <memory>

#include "ui/kit/JQSubAccountBased.h"
#include "ui/kit/JWBaseViewController.h"

class JQSubAccount;

class JWSubAccountViewController : public JWBaseViewController, public JQSubAccountBased {
 public:
  // Tag of the storyboard path, for subclasses to pass on.
  struct FromStoryboard {};

  JWSubAccountViewController() = default;
  explicit JWSubAccountViewController(FromStoryboard);

  // The storyboard path for this class or a subclass that has a
  // FromStoryboard constructor.
  template <class Screen = JWSubAccountViewController>
  static std::shared_ptr<Screen> initWithCoder() {
    return std::make_shared<Screen>(FromStoryboard{});
  }

  std::shared_ptr<JQSubAccount> subAccount() const override { return subAccount_; }
  void setSubAccount(std::shared_ptr<JQSubAccount> subAccount) override { subAccount_ = std::move(subAccount); }

 private:
  std::shared_ptr<JQSubAccount> subAccount_;
};
