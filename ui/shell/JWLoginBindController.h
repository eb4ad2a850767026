#pragma once

// The login-binding screen ("第二步，关联"): after an open-platform identity
// that belongs to no account was authorised, the user either logs in with
// an existing account or registers a new one, the two forms one above the
// other in a scroll view; the identity is linked to whichever account comes
// of it. Its "完成" button submits the part shown. Main thread only.

#include <memory>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ScrollView.h"

class JWLoginViewController;
class JWRegisterController;

class JWLoginBindController : public JWBaseViewController {
 public:
  static constexpr int kChooseLoginTag = 100;
  static constexpr int kChooseRegisterTag = 200;
  // Above this vertical offset the registration part is the one shown.
  static constexpr double kRegisterPartOffset = 10;

  JWLoginBindController();
  ~JWLoginBindController() override;

  void handleButtons(uikit::Button& sender);
  void onDoneButton();
  bool registrationShown() const;

  JWLoginViewController* loginCon() const { return loginCon_.get(); }
  JWRegisterController* registerCon() const { return registerCon_.get(); }
  uikit::ScrollView* scrollView() const { return scrollView_.get(); }
  uikit::View* loginSalverView() const { return loginSalverView_.get(); }
  uikit::View* regisSalverView() const { return regisSalverView_.get(); }
  uikit::Button* chooseLoginButton() const { return chooseLoginButton_.get(); }
  uikit::Button* chooseRegisButton() const { return chooseRegisButton_.get(); }
  uikit::Button* doneButton() const { return doneButton_.get(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void touchesEnded(const uikit::TouchList& touches) override;

 private:
  std::shared_ptr<JWLoginViewController> loginCon_;
  std::shared_ptr<JWRegisterController> registerCon_;
  std::shared_ptr<uikit::ScrollView> scrollView_;
  std::shared_ptr<uikit::View> loginSalverView_, regisSalverView_;
  std::shared_ptr<uikit::Button> chooseLoginButton_, chooseRegisButton_, doneButton_;
  uikit::Image selectedImage_, unselectedImage_;
  std::vector<platform::ObserverToken> observers_;
};
