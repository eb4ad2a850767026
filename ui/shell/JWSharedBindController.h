#pragma once

// Stand-in of the Sina Weibo authorisation page until it is built: the
// login screen pushes it for a Weibo sign-in; its back button asks the
// delegate to dismiss it, as the real page does.

#include <memory>

#include "ui/shell/JWStandInController.h"

class JWSharedBindController;

class JWSharedBindControllerDelegate {
 public:
  virtual void bindControllerShouldDismiss(JWSharedBindController& controller) = 0;

 protected:
  ~JWSharedBindControllerDelegate() = default;
};

class JWSharedBindController : public JWStandInController {
 public:
  JWSharedBindController() : JWStandInController("新浪微博授权", "新浪微博授权将在后续版本提供") {}

  std::weak_ptr<JWSharedBindControllerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWSharedBindControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  void setControllerType(int controllerType, int bindingType) {
    controllerType_ = controllerType;
    bindingType_ = bindingType;
  }
  int controllerType() const { return controllerType_; }
  int bindingType() const { return bindingType_; }
  // The back button.
  void onBackButton() {
    if (auto d = delegate_.lock()) d->bindControllerShouldDismiss(*this);
  }

 private:
  std::weak_ptr<JWSharedBindControllerDelegate> delegate_;
  int controllerType_ = 0;
  int bindingType_ = 0;
};
