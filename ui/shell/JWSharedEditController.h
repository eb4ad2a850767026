#pragma once

// The share editor: the text of a share that goes through the broker's
// server (QQ zone, Tencent Weibo, Sina Weibo), the picture's thumbnail, the
// bound identity's nickname, and the share button. Only a reply whose result
// is an explicit 0 closes it; a refusal, an unreadable reply, a transport
// failure or a time-out hide the progress and leave the text for another
// try. Main thread only.

#include <memory>
#include <string>

#include "platform/NotificationCenter.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWActivityIndicatorView.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TextView.h"

class JWSharedEditController;

class JWSharedEditControllerDelegate {
 public:
  virtual bool sharedEditControllerShouldDismiss(JWSharedEditController& editor) = 0;

 protected:
  ~JWSharedEditControllerDelegate() = default;
};

class JWSharedEditController : public JWBaseViewController {
 public:
  JWSharedEditController();
  ~JWSharedEditController() override;

  void setDelegate(std::weak_ptr<JWSharedEditControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  int sharedType() const { return sharedType_; }
  void setSharedType(int type) { sharedType_ = type; }

  uikit::TextView* textView() const { return textView_.get(); }
  uikit::Label* nameLabel() const { return nameLabel_.get(); }
  // The strip behind the nickname and the box behind the text and thumbnail.
  uikit::ImageView* topBgImageView() const { return topBgImageView_.get(); }
  uikit::ImageView* backgroundImageView() const { return backgroundImageView_.get(); }
  uikit::ImageView* thumbImageView() const { return thumbImageView_.get(); }
  uikit::Button* shareButton() const { return shareButton_.get(); }
  uikit::Button* cancelButton() const { return cancelButton_.get(); }
  bool isProgressShown() const { return progressView_ && !progressView_->isHidden(); }

  void hideHud(bool hidden);
  void onShareButton();
  void onCancelButton();

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  void onSharedResultResponse(const platform::Notification& n);
  void showNickName();
  void dismissEditor();

  std::weak_ptr<JWSharedEditControllerDelegate> delegate_;
  int sharedType_ = 0;
  std::shared_ptr<uikit::TextView> textView_;
  std::shared_ptr<uikit::ImageView> topBgImageView_;
  std::shared_ptr<uikit::ImageView> backgroundImageView_;
  std::shared_ptr<uikit::Label> nameLabel_;
  std::shared_ptr<uikit::ImageView> thumbImageView_;
  std::shared_ptr<uikit::View> progressView_;
  std::shared_ptr<JWActivityIndicatorView> indicator_;
  std::shared_ptr<uikit::Button> cancelButton_, shareButton_;
  platform::ObserverToken resultToken_;
  uint64_t nickObserver_ = 0;
  std::weak_ptr<JWOpenPlatformsManager> observedManager_;
};
