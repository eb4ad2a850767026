#pragma once

// The login screen: a login name and a password, a drop-down of the accounts
// remembered on this machine, sign-in with a QQ or Sina Weibo identity, and
// the way to registration. It starts the login through the engine, learns
// the outcome from "kNotifyLoginResponse", and on success remembers the
// account (and, for a typed password, the keychain entry) before the main
// screen takes over. A password filled in from the keychain is never shown:
// the first tap into the field wipes it. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/JQAccount.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWKnobToggle.h"
#include "ui/shell/JWAccountCell.h"
#include "ui/shell/JWSharedBindController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/TextField.h"

namespace platform {
struct Notification;
}

class JWLoginViewController : public JWBaseViewController,
                              public JWAccountCellDelegate,
                              public JWSharedBindControllerDelegate,
                              private uikit::TextFieldDelegate,
                              private uikit::TableViewDataSource,
                              private uikit::TableViewDelegate {
 public:
  // A login made from the login-and-bind screen binds the waiting identity this much later.
  static constexpr double kBindAfterLoginSeconds = 2.0;

  JWLoginViewController();
  ~JWLoginViewController() override;

  // ---- what other screens call
  void onLogin();
  void setLoginFormEnabled(bool enabled);
  bool isRegisting() const { return isRegisting_; }
  void setIsRegisting(bool registering) { isRegisting_ = registering; }
  // A second form inside the login-binding screen: it only logs in.
  void setEmbedded(bool embedded) { embedded_ = embedded; }
  void bindControllerShouldDismiss(JWSharedBindController& controller) override;
  void cellFinishedDeleteAccount(JWAccountCell& cell, const std::shared_ptr<JQAccount>& account) override;

  // ---- button actions
  void onRegister();
  void onLoginHistoryButton();
  void onOpenPlatformsLoginButton(int bindType);
  void secureInputChange(uikit::View* sender);

  // ---- state
  const std::shared_ptr<JQAccount>& account() const { return account_; }
  void setAccount(std::shared_ptr<JQAccount> account);
  const std::vector<std::shared_ptr<JQAccount>>& accounts() const { return accounts_; }
  int bindType() const { return bindType_; }
  const std::string& openID() const { return openID_; }
  const std::string& token() const { return token_; }
  bool appeared() const { return appeared_; }
  bool reInputPassword() const { return reInputPassword_; }
  bool isOpenPlatformsLogin() const { return isOpenPlatformsLogin_; }

  // ---- views
  uikit::View* loginView() const { return loginView_.get(); }
  uikit::TextField* userNameTextField() const { return userNameTextField_.get(); }
  uikit::TextField* passwordTextField() const { return passwordTextField_.get(); }
  uikit::Button* loginButton() const { return loginButton_.get(); }
  uikit::Button* registerButton() const { return registerButton_.get(); }
  uikit::Button* loginHistoryButton() const { return loginHistoryButton_.get(); }
  uikit::Button* qqButton() const { return qqButton_.get(); }
  uikit::Button* sinaButton() const { return sinaButton_.get(); }
  uikit::Label* label() const { return label_.get(); }
  uikit::View* historyView() const { return historyView_.get(); }
  uikit::TableView* historyTableView() const { return historyTableView_.get(); }
  uikit::View* processView() const { return processView_.get(); }
  JWSwith* secureSwitch() const { return secureSwitch_.get(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void touchesEnded(const uikit::TouchList& touches) override;

 private:
  void handleNotify(const platform::Notification& notification);
  void succussLogin();
  static void bindOpenPlatformsAfterLoginSuccessed(const std::string& openID, const std::string& token, int bindType);
  void hideHistory();

  // TextFieldDelegate
  bool textFieldShouldBeginEditing(uikit::TextField& field) override;
  bool textFieldShouldReturn(uikit::TextField& field) override;
  // TableViewDataSource / TableViewDelegate
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;

  std::vector<std::shared_ptr<JQAccount>> accounts_;
  std::shared_ptr<JQAccount> account_;
  int bindType_ = 0;
  std::string openID_;
  std::string token_;
  bool isRegisting_ = false;
  bool embedded_ = false;
  bool appeared_ = false;
  bool reInputPassword_ = false;
  bool isOpenPlatformsLogin_ = false;
  // Bumped by every setAccount: a keychain answer for an earlier account is dropped.
  unsigned accountGeneration_ = 0;

  std::shared_ptr<uikit::ImageView> backgroundImageView_;
  std::shared_ptr<uikit::View> loginView_;
  std::shared_ptr<uikit::TextField> userNameTextField_;
  std::shared_ptr<uikit::TextField> passwordTextField_;
  std::shared_ptr<uikit::Button> loginHistoryButton_;
  std::shared_ptr<uikit::Button> loginButton_;
  std::shared_ptr<uikit::Button> registerButton_;
  std::shared_ptr<uikit::Label> label_;
  std::shared_ptr<uikit::Label> openPlatformLabel_;
  std::shared_ptr<uikit::Button> qqButton_;
  std::shared_ptr<uikit::Button> sinaButton_;
  std::shared_ptr<uikit::View> historyView_;
  std::shared_ptr<uikit::ImageView> historyBgImageView_;
  std::shared_ptr<uikit::TableView> historyTableView_;
  std::shared_ptr<uikit::View> processView_;
  std::shared_ptr<JWSwith> secureSwitch_;
  std::vector<platform::ObserverToken> observers_;
};
