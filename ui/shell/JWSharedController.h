#pragma once

// The share panel: six share targets (WeChat friends and moments, QQ
// friends, QQ zone, Tencent Weibo, Sina Weibo) handed to the open-platform
// manager, which shares at once or opens the share editor, after an
// authorisation when the platform is not bound yet. While a user is logged
// in the panel also presents the Weibo authorisation page and binds the
// identities the platforms grant.
//
// What it presents outlives its opener: while the editor or the
// authorisation page is on screen, the root screen they slide over holds
// the panel (and the panel its navigation controller), so a today card that
// closed itself, or a quote screen that was left, leaves them working; they
// are let go when they slide out, or with the root at a logout. Main thread
// only.

#include <memory>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/quote/JWQSharedShowing.h"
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
                           public JWSharedBindControllerDelegate,
                           public JWQSharedShowing {
 public:
  JWSharedController();
  ~JWSharedController() override;

  void setDelegate(std::weak_ptr<JWSharedControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  // The quote screen's way in: it hears of the cancel button (and of every
  // share started) as its delegate would.
  void setQuoteDelegate(std::weak_ptr<JWQSharedPanelDelegate> delegate) override;
  // The buttons in the order of their share types 1, 2, 4, 8, 16, 32.
  const std::vector<std::shared_ptr<uikit::Button>>& shareButtons() const { return buttons_; }
  uikit::Button* cancelButton() const { return cancelButton_.get(); }
  JWBaseNavController* navController() const { return navController_.get(); }
  JWSharedBindController* bindController() const { return bindController_.get(); }

  void onSharedButton(int sharedType);
  void onCancelButton();
  void setFitTodaySharedStyle();
  // The bind type of a share type: Sina Weibo's (8), whatever the type.
  int getBindTypeWithSharedTyep(int sharedType) const;

  bool sharedEditControllerShouldDismiss(JWSharedEditController& editor) override;
  void bindControllerShouldDismiss(JWSharedBindController& page) override;

  void viewDidLoad() override;

 private:
  static bool isUserLoggedIn();
  void openEditor(int sharedType);
  void present(std::shared_ptr<uikit::ViewController> screen);
  // The presented navigation controller slides out; the panel lets go of it
  // (and of the authorisation page) and the root of the panel.
  void dismissPresented();
  void handle(const platform::Notification& n);

  std::weak_ptr<JWSharedControllerDelegate> delegate_;
  std::vector<std::shared_ptr<uikit::Button>> buttons_;
  std::shared_ptr<uikit::Button> cancelButton_;
  std::shared_ptr<uikit::View> background_;
  std::shared_ptr<JWBaseNavController> navController_;
  std::shared_ptr<JWSharedBindController> bindController_;
  std::vector<platform::ObserverToken> tokens_;
  std::shared_ptr<JWSharedControllerDelegate> quoteBridge_;
  bool heldByRoot_ = false;
};
