#pragma once

// The registration screen: an e-mail address, a user name and a login
// password, checked while the user types, with completions of the e-mail
// address from a list of mail providers; the user confirms the address,
// the registration goes to the broker's web API ("reg"), and on success a
// sheet offers to open the mail application to activate the account.
// Pushed by the login screen (origin 1) or embedded in the login-binding
// screen (origin 2), where the registration also links the open-platform
// identity just authorised and the open-platform manager keeps asking
// whether the new account got linked. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/HttpClient.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWTextField.h"
#include "ui/uikit/ActionSheet.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/TableViewCell.h"

class JQAccount;
class JWLoginViewController;

// A row of the e-mail drop-down: the typed text in grey, the completion in white.
class JWCandicateEmailCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "CandicateEmailsCell";
  JWCandicateEmailCell();

  const std::string& email() const { return email_; }
  const std::string& currentText() const { return currentText_; }
  void updateCellWithCurrenText(const std::string& text, const std::string& email);

  // The pieces drawn from x 10, in order: text and whether it is white.
  struct Piece {
    std::string text;
    bool white = false;
    bool operator==(const Piece&) const = default;
  };
  static std::vector<Piece> pieces(const std::string& typed, const std::string& email);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  std::string email_;
  std::string currentText_;
};

class JWRegisterController : public JWBaseViewController,
                             public uikit::ActionSheetDelegate,
                             private uikit::TextFieldDelegate,
                             private uikit::TableViewDataSource,
                             private uikit::TableViewDelegate {
 public:
  static constexpr int kFromLogin = 1;
  static constexpr int kFromLoginBind = 2;
  static constexpr int kBoxUnchecked = 456;
  static constexpr int kBoxChecked = 123;
  static constexpr double kSuggestionRowHeight = 30;
  static const std::vector<std::string>& emails();

  JWRegisterController();
  ~JWRegisterController() override;

  int controllerFrom() const { return controllerFrom_; }
  void setControllerFrom(int from) { controllerFrom_ = from; }
  void setNavController(std::weak_ptr<uikit::NavigationController> nav) { navController_ = std::move(nav); }
  // Never set or read.
  const std::shared_ptr<JQAccount>& account() const { return account_; }

  // ---- the field rules
  bool isValidateEmail() const;
  bool isValidateUserName() const;
  bool isValidatePassword() const;
  static bool isValidateEmail(const std::string& text);

  // ---- actions
  void reloadCandicateView();
  void onChoiceButton();
  void onServiceTermsButton();
  void onRegisterButton();
  void onBackButton();
  void showSuccessAlertToCheckEmail();
  // What "提交" of the confirmation runs.
  void sendRegistration();

  // ---- state
  const std::vector<std::string>& candicateEmails() const { return candicateEmails_; }
  uikit::Rect candicateViewFrame() const { return candicateViewFrame_; }
  bool isRegistering() const { return call_ != nullptr; }

  // ---- views
  JWTextField* emailTextField() const { return emailTextField_.get(); }
  JWTextField* userNameTextField() const { return userNameTextField_.get(); }
  JWTextField* passwordTextField() const { return passwordTextField_.get(); }
  uikit::ImageView* emailIndicateImageView() const { return emailIndicator_.get(); }
  uikit::ImageView* userNameIndicateImageView() const { return userNameIndicator_.get(); }
  uikit::ImageView* passwordIndicateImageView() const { return passwordIndicator_.get(); }
  uikit::Button* choiceButton() const { return choiceButton_.get(); }
  uikit::Button* serviceTermsButton() const { return serviceTermsButton_.get(); }
  uikit::Button* registerButton() const { return registerButton_.get(); }
  uikit::View* candicateEmailsView() const { return candicateEmailsView_.get(); }
  uikit::TableView* candicateEmailsTableView() const { return candicateEmailsTableView_.get(); }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void touchesEnded(const uikit::TouchList& touches) override;

  void actionSheetClickedButtonAtIndex(uikit::ActionSheet& sheet, int buttonIndex) override;

 private:
  void onTextFieldChangeResponse(uikit::TextField& field);
  void showIndicator(uikit::ImageView& indicator, bool valid, const uikit::TextField& field);
  void updateRegisterButton();
  std::shared_ptr<JWLoginViewController> embeddingLoginScreen() const;
  void handleReply(const platform::HttpClient::Result& result, const std::string& url);
  // A registration that did not succeed: the identity is no longer awaited.
  void abandonLinking();

  // TextFieldDelegate
  void textFieldDidBeginEditing(uikit::TextField& field) override;
  bool textFieldShouldReturn(uikit::TextField& field) override;
  // TableViewDataSource / TableViewDelegate
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;

  int controllerFrom_ = 0;
  std::weak_ptr<uikit::NavigationController> navController_;
  std::shared_ptr<JQAccount> account_;
  std::vector<std::string> candicateEmails_;
  uikit::Rect candicateViewFrame_;
  uikit::TextField* currentTextField_ = nullptr;
  bool linking_ = false;
  std::shared_ptr<platform::HttpClient::Call> call_;

  std::shared_ptr<JWTextField> emailTextField_, userNameTextField_, passwordTextField_;
  std::shared_ptr<uikit::ImageView> emailIndicator_, userNameIndicator_, passwordIndicator_;
  std::shared_ptr<uikit::Label> emailLabel_, userNameLabel_, passwordLabel_, noticeLabel_;
  std::shared_ptr<uikit::Button> choiceButton_, serviceTermsButton_, registerButton_;
  std::shared_ptr<uikit::View> candicateEmailsView_;
  std::shared_ptr<uikit::ImageView> candicateImageView_;
  std::shared_ptr<uikit::TableView> candicateEmailsTableView_;
  std::shared_ptr<uikit::ActionSheet> successSheet_;
  // The address the last registration went out with: where its mail waits.
  std::string sentEmail_;
};
