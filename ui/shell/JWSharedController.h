#pragma once

// The share panel: six share targets (WeChat friends and moments, QQ
// friends, QQ zone, Tencent Weibo, Sina Weibo) handed to the open-platform
// manager, which shares at once or opens the share editor, after an
// authorisation when the platform is not bound yet. While a user is logged
// in the panel also presents the Weibo authorisation page and binds the
// identities the platforms grant. Main thread only.

#include <memory>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/shell/JWSharedBindController.h"
#include "ui/shell/JWSharedEditController.h"
#include "ui/uikit/Button.h"

class JWSharedController;

class JWSharedControllerDelegate {
 public:
  virtual void sharedControllerDidTouchedCancelButton(JWSharedController& panel) = 0;
  virtual void sharedControllerDidTouchedSharedButton(JWSharedController&) {}

 protected:
  ~JWSharedControllerDelegate() = default;
};

class JWSharedController : public JWBaseViewController,
                           public JWSharedEditControllerDelegate,
                           public JWSharedBindControllerDelegate {
 public:
  JWSharedController();

  void setDelegate(std::weak_ptr<JWSharedControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  // The buttons in the order of their share types 1, 2, 4, 8, 16, 32.
  const std::vector<std::shared_ptr<uikit::Button>>& shareButtons() const { return buttons_; }
  uikit::Button* cancelButton() const { return cancelButton_.get(); }
  JWBaseNavController* navController() const { return navController_.get(); }
  JWSharedBindController* bindController() const { return bindController_.get(); }

  void onSharedButton(int sharedType);
  void onCancelButton();
  void setFitTodaySharedStyle();

  bool sharedEditControllerShouldDismiss(JWSharedEditController& editor) override;
  void bindControllerShouldDismiss(JWSharedBindController& page) override;

  void viewDidLoad() override;

 private:
  static bool isUserLoggedIn();
  void openEditor(int sharedType);
  void present(std::shared_ptr<uikit::ViewController> screen);
  void handle(const platform::Notification& n);

  std::weak_ptr<JWSharedControllerDelegate> delegate_;
  std::vector<std::shared_ptr<uikit::Button>> buttons_;
  std::shared_ptr<uikit::Button> cancelButton_;
  std::shared_ptr<uikit::View> background_;
  std::shared_ptr<JWBaseNavController> navController_;
  std::shared_ptr<JWSharedBindController> bindController_;
  std::vector<platform::ObserverToken> tokens_;
};
