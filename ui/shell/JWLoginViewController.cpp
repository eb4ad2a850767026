/*
 * Runs the login form: it fills in a remembered account, sends a typed login to the engine, and
 * reacts to the answers, which arrive as notifications in handleNotify(). setLoginFormEnabled()
 * locks the form during an attempt, and onLogin() reads that same lock to tell a login from a
 * cancel. An open-platform login goes from token to identity check, and then either to a login or
 * to the login-binding screen, with the identity kept in members for a later bind. succussLogin()
 * shows the main screen and remembers the account. accountGeneration_ and reInputPassword_
 * together keep a late keychain answer out of the password field.
 */
#include "ui/shell/JWLoginViewController.h"

#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "ui/kit/JWActivityIndicatorView.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWLoginBindController.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWRegisterController.h"
#include "ui/shell/JWShellArtwork.h"
#include "ui/shell/JWShellEngine.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Touch.h"

using namespace uikit;
namespace m = shellmetrics;

namespace {

// A bordered button of the open-platform row.
std::shared_ptr<Button> platformButton(const Rect& frame, const std::string& title) {
  auto button = std::make_shared<Button>(frame);
  button->setTitle(localized(title), ControlStateNormal);
  button->setTitleColor(m::kSilver, ControlStateNormal);
  button->titleLabel()->setFont(Font::systemFont(15));
  button->setBorderWidth(1);
  button->setBorderColor(palette::kControlGrey);
  button->setCornerRadius(4);
  button->setBackgroundColor(m::kDropDownFill);
  return button;
}

// The field is clear and not opaque, so the fill of the login panel shows through it.
std::shared_ptr<TextField> formField(const Rect& frame, const std::string& placeholder) {
  auto field = std::make_shared<TextField>(frame);
  field->setPlaceholder(localized(placeholder));
  field->setTextColor(m::kLightGrey);
  field->setFont(Font::systemFont(16));
  field->setBackgroundColor(Color::clear());
  field->setOpaque(false);
  return field;
}

// The result can be null, so the callers here test it before use.
JWAppDelegate* appDelegate() { return JWAppDelegate::sharedDelegate(); }

}  // namespace

JWLoginViewController::JWLoginViewController() = default;

// The fields and the table were given a plain pointer to this controller and are shared objects
// that may outlive it, so the pointer is taken back here. They are null if loadView() never ran.
JWLoginViewController::~JWLoginViewController() {
  if (userNameTextField_) userNameTextField_->setDelegate(nullptr);
  if (passwordTextField_) passwordTextField_->setDelegate(nullptr);
  if (historyTableView_) {
    historyTableView_->setDataSource(nullptr);
    historyTableView_->setTableDelegate(nullptr);
  }
}

// ---- views

void JWLoginViewController::loadView() {
  // What the storyboard held.
  jwartwork::registerShellArtwork();
  auto root = std::make_shared<View>(Screen::bounds());
  // Clipping lets the login-binding screen show just the upper part of this form by giving the
  // root a smaller frame.
  root->setClipsToBounds(true);
  backgroundImageView_ = std::make_shared<ImageView>(root->bounds());
  backgroundImageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  backgroundImageView_->setBackgroundColor(Color::clear());
  root->addSubview(backgroundImageView_);

  loginView_ = std::make_shared<View>(m::kLoginPanel);
  loginView_->setBackgroundColor(m::kDropDownFill);
  loginView_->setCornerRadius(6);
  loginView_->setBorderWidth(1);
  loginView_->setBorderColor(palette::kFormLine);
  root->addSubview(loginView_);
  userNameTextField_ = formField(m::kUserNameField, "");
  loginView_->addSubview(userNameTextField_);
  loginHistoryButton_ = std::make_shared<Button>(m::kHistoryButton);
  loginHistoryButton_->setImage(Image::named("login_history_arrow.png"), ControlStateNormal);
  loginView_->addSubview(loginHistoryButton_);
  auto separator = std::make_shared<View>(Rect{0, m::kFormSeparatorY, m::kLoginPanel.width(), 1});
  separator->setBackgroundColor(palette::kFormLine);
  loginView_->addSubview(separator);
  passwordTextField_ = formField(m::kPasswordField, "");
  passwordTextField_->setSecureTextEntry(true);
  loginView_->addSubview(passwordTextField_);

  // The spinner is started once and not stopped again; setLoginFormEnabled() just shows or hides
  // the whole row around it.
  processView_ = std::make_shared<View>(m::kProcessView);
  processView_->setBackgroundColor(palette::kSunkenFill);
  auto spinner = std::make_shared<JWActivityIndicatorView>(Point{18, m::kProcessView.height() / 2});
  processView_->addSubview(spinner);
  spinner->startAnimating();
  auto waiting = std::make_shared<Label>(Rect{36, 0, m::kProcessView.width() - 40, m::kProcessView.height()});
  waiting->setText(localized("正在登录，请稍候…"));
  waiting->setFont(Font::systemFont(13));
  waiting->setTextColor(m::kSilver);
  waiting->setBackgroundColor(Color::clear());
  processView_->addSubview(waiting);
  processView_->setHidden(true);
  loginView_->addSubview(processView_);

  loginButton_ = std::make_shared<Button>(m::kLoginButton);
  root->addSubview(loginButton_);

  openPlatformLabel_ = std::make_shared<Label>(m::kOpenPlatformLabel);
  openPlatformLabel_->setText(localized("使用其他账号登录"));
  openPlatformLabel_->setFont(Font::systemFont(13));
  openPlatformLabel_->setTextColor(m::kGrey);
  openPlatformLabel_->setTextAlignment(TextAlignment::Center);
  openPlatformLabel_->setBackgroundColor(Color::clear());
  root->addSubview(openPlatformLabel_);
  qqButton_ = platformButton(m::kQQButton, "QQ");
  root->addSubview(qqButton_);
  sinaButton_ = platformButton(m::kSinaButton, "新浪微博");
  root->addSubview(sinaButton_);

  label_ = std::make_shared<Label>(m::kRegisterLabel);
  label_->setFont(Font::systemFont(14));
  label_->setTextColor(m::kGrey);
  label_->setTextAlignment(TextAlignment::Right);
  label_->setBackgroundColor(Color::clear());
  root->addSubview(label_);
  registerButton_ = std::make_shared<Button>(m::kRegisterButton);
  registerButton_->titleLabel()->setFont(Font::systemFont(14));
  root->addSubview(registerButton_);

  historyView_ = std::make_shared<View>(m::kHistoryView);
  historyView_->setBackgroundColor(Color::clear());
  historyView_->setOpaque(false);
  historyBgImageView_ = std::make_shared<ImageView>(historyView_->bounds());
  historyView_->addSubview(historyBgImageView_);
  // The table is 2 points smaller on each side, so the edge of the background picture stays
  // visible around the rows.
  historyTableView_ = std::make_shared<TableView>(historyView_->bounds().insetBy(2, 2));
  historyTableView_->setBackgroundColor(Color::clear());
  historyTableView_->setOpaque(false);
  historyView_->addSubview(historyTableView_);
  setView(root);
}

void JWLoginViewController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  auto self = std::static_pointer_cast<JWLoginViewController>(shared_from_this());
  // The button and notification handlers below hold the controller weakly. The buttons belong to
  // it, so a strong pointer in their handlers would form a cycle and keep the screen alive.
  std::weak_ptr<JWLoginViewController> weak = self;

  // 1.
  setTitle(localized("登录"));
  view()->setBackgroundColor(m::kScreenBackground);
  navigationItem().hidesBackButton = true;
  // 2. The show-password switch.
  secureSwitch_ = std::make_shared<JWSwith>(m::kSecureSwitch);
  secureSwitch_->setOnTitle("***");
  secureSwitch_->setOffTitle("ABC");
  secureSwitch_->addTarget(self, &JWLoginViewController::secureInputChange, loginView_.get());
  // 3.
  registerButton_->setTitleColor(m::kRegisterTitle, ControlStateNormal);
  registerButton_->setTitle(localized("立即注册"), ControlStateNormal);
  loginButton_->titleLabel()->setFont(Font::fontWithName("STHeitiTC-Medium", 17));
  loginButton_->setBackgroundImage(Image::named("btn_normal.png").stretchableImage(7, 7), ControlStateNormal);
  loginButton_->setTitleColor(Color::whiteColor(), ControlStateNormal);
  loginButton_->setTitle(localized("登录"), ControlStateNormal);
  // 4.
  userNameTextField_->setPlaceholder(localized("邮箱/鸥鸥号"));
  passwordTextField_->setPlaceholder(localized("登录密码"));
  userNameTextField_->setDelegate(this);
  passwordTextField_->setDelegate(this);
  label_->setText(localized("还没有岚衡证券账号？"));
  // 5. The drop-down.
  historyView_->setFrame(m::kHistoryView);
  // Added after the other parts of the root view, so the open list lies over the form.
  view()->addSubview(historyView_);
  historyView_->setHidden(true);
  historyBgImageView_->setImage(Image::named("pull_down_bg.png").stretchableImage(20, 20));
  historyTableView_->setRowHeight(m::kHistoryRowHeight);
  historyTableView_->setDataSource(this);
  historyTableView_->setTableDelegate(this);
  // 6.
  reInputPassword_ = false;
  // No saved list counts as an empty one. The form starts with the current account, else the first
  // remembered one, else a blank one. setAccount() needs the text fields in place and
  // reInputPassword_ false, or the keychain's answer would be dropped.
  auto remembered = JQAccount::accounts().value_or(JQAccount::Accounts{});
  accounts_.assign(remembered.begin(), remembered.end());
  // 7.
  if (auto current = JQAccount::currentAccount()) {
    setAccount(current);
  } else if (!remembered.empty()) {
    // The front of the list is the latest login, since succussLogin() puts the account there.
    setAccount(remembered.front());
  } else {
    setAccount(std::make_shared<JQAccount>());
  }
  // 8.
  auto& center = platform::NotificationCenter::defaultCenter();
  // One handler takes all four names and handleNotify() sorts them out. The tokens are kept in
  // observers_ together with the screen, and a notification that finds the screen gone does
  // nothing.
  for (const char* name : {kNotifyLoginResponse, kNotifyShowSharedBindRequst, kNotifySharedAccessTokenSuccessful,
                           kNotifyCheckOpenIDResultRespons}) {
    observers_.push_back(center.addObserver(name, nullptr, [weak](const platform::Notification& n) {
      if (auto s = weak.lock()) s->handleNotify(n);
    }));
  }
  processView_->setCornerRadius(m::kProcessCornerRadius);
  processView_->setClipsToBounds(true);
  isOpenPlatformsLogin_ = false;

  loginButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onLogin(); }, ControlEventTouchUpInside);
  registerButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onRegister(); },
                             ControlEventTouchUpInside);
  loginHistoryButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onLoginHistoryButton(); },
                                 ControlEventTouchUpInside);
  qqButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onOpenPlatformsLoginButton(JWBindTypeQQ); },
                       ControlEventTouchUpInside);
  sinaButton_->addTarget(
      [weak](Control&) { if (auto s = weak.lock()) s->onOpenPlatformsLoginButton(JWBindTypeSina); },
      ControlEventTouchUpInside);
}

void JWLoginViewController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // succussLogin() reads this flag to tell a login typed on this screen from one made on a screen
  // pushed over it.
  appeared_ = true;
  if (auto* delegate = appDelegate()) delegate->showGuideController();
}

void JWLoginViewController::viewDidDisappear(bool animated) {
  JWBaseViewController::viewDidDisappear(animated);
  appeared_ = false;
}

void JWLoginViewController::touchesEnded(const TouchList& touches) {
  // Touches on the background only: rows of the drop-down pass by here too.
  View* hit = touches.empty() ? nullptr : touches.front()->view();
  if (hit == view().get() || hit == backgroundImageView_.get()) {
    hideHistory();
    userNameTextField_->resignFirstResponder();
    passwordTextField_->resignFirstResponder();
  }
  JWBaseViewController::touchesEnded(touches);
}

// ---- the form

void JWLoginViewController::setAccount(std::shared_ptr<JQAccount> account) {
  // Shows an account in the form; null empties both fields. An account without a login name leaves
  // the fields as they are, and one without auto-login fills in the name but does not ask the
  // keychain.
  account_ = std::move(account);
  // Each call makes earlier keychain requests stale. If the request for one account captured 5 and
  // another account is then chosen, the counter is 6 and the late answer is dropped. Null counts
  // too, so a cleared form is not filled again.
  const unsigned generation = ++accountGeneration_;
  if (!account_) {
    userNameTextField_->setText("");
    passwordTextField_->setText("");
    return;
  }
  if (account_->login().empty()) return;
  userNameTextField_->setText(account_->login());
  if (!account_->autoLogin()) return;
  // The keychain may answer after the screen has gone, so the callback must not keep the screen or
  // rely on it.
  std::weak_ptr<JWLoginViewController> weak = std::static_pointer_cast<JWLoginViewController>(shared_from_this());
  currentShellEngine().keychain().passwordForService(
      kKeychainService, account_->login(), [weak, generation](std::optional<std::string> password) {
        auto self = weak.lock();
        // An empty stored password counts as none; an answer for an account no
        // longer shown, or one the user started typing over, is dropped.
        if (!self || !password || password->empty()) return;
        if (generation != self->accountGeneration_ || self->reInputPassword_) return;
        // Masking is switched on before the text is set, so the stored password does not appear in
        // clear even for a moment.
        self->passwordTextField_->setSecureTextEntry(true);
        self->passwordTextField_->setText(*password);
      });
}

// reInputPassword_ says whose text the password field holds: false for one filled in from the
// keychain, true once the user has started typing. The wipe happens on the change to true, so
// coming back to a half-typed password keeps it. Editing itself is always allowed.
bool JWLoginViewController::textFieldShouldBeginEditing(TextField& field) {
  hideHistory();
  if (&field == passwordTextField_.get() && !reInputPassword_) {
    // A password from the keychain is never shown or edited: the first tap wipes it.
    passwordTextField_->setText("");
    reInputPassword_ = true;
    passwordTextField_->setSecureTextEntry(secureSwitch_->on());
  }
  return true;
}

// The return key leads through the form: from the name to the password, and from the password to
// the login.
bool JWLoginViewController::textFieldShouldReturn(TextField& field) {
  if (&field == userNameTextField_.get()) {
    passwordTextField_->becomeFirstResponder();
  } else if (&field == passwordTextField_.get()) {
    onLogin();
  }
  return true;
}

// On means masked. Switching it off unmasks a password the user typed; one filled in from the
// keychain stays masked. In that case the switch takes effect later, when
// textFieldShouldBeginEditing() has wiped the field and reads its position.
void JWLoginViewController::secureInputChange(View*) {
  if (passwordTextField_->isFirstResponder()) passwordTextField_->resignFirstResponder();
  if (secureSwitch_->on()) {
    passwordTextField_->setSecureTextEntry(true);
  } else if (reInputPassword_) {
    passwordTextField_->setSecureTextEntry(false);
  }
}

void JWLoginViewController::onLogin() {
  auto* delegate = appDelegate();
  if (!delegate) return;
  // A disabled name field is the sign that an attempt is running, so whatever locks the form must
  // do it through setLoginFormEnabled(), or a second tap would start another login instead of
  // cancelling.
  if (!userNameTextField_->isEnabled()) {
    // A login is running and the button reads "取消".
    delegate->engine().logout();
    setLoginFormEnabled(true);
    return;
  }
  const std::string name = userNameTextField_->text();
  const std::string password = passwordTextField_->text();
  // Empty input is reported through the same delegate call as a login result and returns before
  // the form is locked, so nothing has to be undone.
  if (name.empty()) {
    delegate->userLoginResult(kLoginStatusEmptyAccount, localized("请输入账号"));
    return;
  }
  if (password.empty()) {
    delegate->userLoginResult(kLoginStatusEmptyPassword, localized("请输入您的登录密码！"));
    passwordTextField_->becomeFirstResponder();
    return;
  }
  // The lock comes before the request. The other way round, an answer that arrived during the call
  // would unlock the form first and this line would then leave it locked.
  setLoginFormEnabled(false);
  delegate->engine().sessionLogin(name, password);
  view()->endEditing(true);
}

// Keeps the fields, the button's title and the progress row in step. The login button itself stays
// enabled, because during an attempt it is the way to cancel.
void JWLoginViewController::setLoginFormEnabled(bool enabled) {
  userNameTextField_->setEnabled(enabled);
  passwordTextField_->setEnabled(enabled);
  loginButton_->setTitle(localized(enabled ? "登录" : "取消"), ControlStateNormal);
  processView_->setHidden(enabled);
}

void JWLoginViewController::handleNotify(const platform::Notification& n) {
  // The form embedded in the login-binding screen leaves the login and the
  // open-platform steps to the login screen at the root of the stack: once.
  if (embedded_) return;
  if (n.name == kNotifyLoginResponse) {
    // A notification without a result is read as -1 and treated as a failure: the form is unlocked
    // and no account is saved.
    const int status = n.userInfo.getInteger<int>(kKeyLoginResult).value_or(-1);
    // Status 10 is not taken as the end of the attempt: the form stays locked and
    // isOpenPlatformsLogin_ keeps its value for the answer that follows.
    if (status == 10) return;
    setLoginFormEnabled(true);
    if (status == 0 || status == 3) succussLogin();
    // Cleared after succussLogin(), which still needs it to decide what to remember. A failed
    // attempt clears it too, so the next typed login is not taken for an open-platform one.
    isOpenPlatformsLogin_ = false;
  } else if (n.name == kNotifyShowSharedBindRequst) {
    // The page gets this screen as its delegate, so that bindControllerShouldDismiss() can take it
    // off the stack again. Without a page or a navigation stack nothing is shown.
    auto bind = ScreenRegistry::instantiateViewControllerWithIdentifier("JWSharedBindController");
    if (auto* page = dynamic_cast<JWSharedBindController*>(bind.get())) {
      page->setDelegate(std::static_pointer_cast<JWLoginViewController>(shared_from_this()));
      page->setControllerType(1, n.userInfo.getInteger<int>(kKeyBindType).value_or(0));
    }
    if (bind && navigationController()) navigationController()->pushViewController(bind, true);
  } else if (n.name == kNotifySharedAccessTokenSuccessful) {
    // The identity is kept in members because it is needed again much later: if it belongs to no
    // account, succussLogin() hands it to the bind that follows the login. A missing string is
    // stored as empty and a missing type as 0.
    const auto* openID = n.userInfo.getString(kKeyOpenID);
    const auto* token = n.userInfo.getString(kKeyToken);
    openID_ = openID ? *openID : "";
    token_ = token ? *token : "";
    bindType_ = n.userInfo.getInteger<int>(kKeyBindType).value_or(0);
    const std::string tokenType = bindType_ == JWBindTypeSina ? "sina" : bindType_ == JWBindTypeQQ ? "qq" : "";
    JWOpenPlatformsManager::sharedInstance()->checkOpenIDWhetherActivatedWithOpenID(openID_, tokenType, false);
    // The form is locked while the identity is checked. The check's answer, the last branch below,
    // unlocks it on failure or when the user has to choose an account, and leaves it locked when a
    // login follows.
    setLoginFormEnabled(false);
  } else if (n.name == kNotifyCheckOpenIDResultRespons) {
    if (n.userInfo.contains(kKeyFailure)) {
      // The check never answered: the user may try again or log in by name.
      setLoginFormEnabled(true);
      JWStatusBarWindow::displayMessage(JWStatusMessage(localized("验证失败，请稍后再试"), JWStatusMessageTypeFailure));
      return;
    }
    const auto exists = n.userInfo.getInteger<int>("user_exist").value_or(0);
    const auto* loginToken = n.userInfo.getString("login_token");
    if (exists == 1 && loginToken) {
      // The login token serves as both name and password. The result comes back as a login
      // response like that of a typed login.
      if (auto* delegate = appDelegate()) delegate->engine().sessionLogin(*loginToken, *loginToken);
      // Tells succussLogin() that the text fields do not belong to this login, so their contents
      // must not be stored.
      isOpenPlatformsLogin_ = true;
    } else if (!isRegisting_) {
      // Unlocked before the binding screen covers it, so the form is usable when the user comes
      // back. While isRegisting_ is set, neither happens.
      setLoginFormEnabled(true);
      auto bind = ScreenRegistry::instantiateViewControllerWithIdentifier("JWLoginBindController");
      if (bind && navigationController()) navigationController()->pushViewController(bind, true);
    }
  }
}

// Tells three logins apart: typed here, made through an open platform, or made on a screen above
// this one. The first saves name and password for auto-login; the other two save just the user's
// identifier. The notification handler holds a shared_ptr during this call, so the object survives
// being removed by the root switch.
void JWLoginViewController::succussLogin() {
  auto* delegate = appDelegate();
  if (!delegate) return;
  delegate->showMainController();
  const auto user = delegate->engine().user();
  auto account = std::make_shared<JQAccount>();
  if (appeared_ && !isOpenPlatformsLogin_) {
    account->setLogin(userNameTextField_->text());
    account->setAutoLogin(true);
    // Only a typed password goes to the keychain, updating an existing entry.
    currentShellEngine().keychain().setPassword(kKeychainService, userNameTextField_->text(),
                                                passwordTextField_->text());
  } else {
    // The text fields do not hold this login's name, so it comes from the engine's user.
    // Auto-login is off because no password is stored here, and setAccount() will then not ask the
    // keychain for one.
    account->setLogin(user ? user->identifier : "");
    account->setAutoLogin(false);
    if (!appeared_ && !isOpenPlatformsLogin_) {
      // A login made from the login-and-bind screen: bind the waiting
      // identity. This screen goes with the root switch above, so the bind
      // waits on the main queue with what it needs.
      platform::mainQueue()->after(platform::Seconds(kBindAfterLoginSeconds),
                                   [openID = openID_, token = token_, bindType = bindType_] {
                                     bindOpenPlatformsAfterLoginSuccessed(openID, token, bindType);
                                   });
    }
  }
  account->setUserID(user ? user->userID : 0);
  auto remembered = JQAccount::accounts().value_or(JQAccount::Accounts{});
  // The old entry of this account goes before the new one is put in front, so it is listed once
  // and the list runs from the latest login back. With A, B, C remembered, a login as B gives B,
  // A, C.
  std::erase_if(remembered, [&](const std::shared_ptr<JQAccount>& a) { return a && a->isEqual(*account); });
  remembered.insert(remembered.begin(), account);
  JQAccount::saveAccounts(remembered);
  JQAccount::setCurrentAccount(account);
}

// Works from its arguments alone, because the login screen may be gone when the delayed task calls
// it.
void JWLoginViewController::bindOpenPlatformsAfterLoginSuccessed(const std::string& openID, const std::string& token,
                                                                 int bindType) {
  // Logged out meanwhile: there is no account to bind to.
  auto* delegate = appDelegate();
  if (!delegate || !delegate->engine().user()) return;
  JWOpenPlatformsManager::sharedInstance()->bindingOpenID(openID, token, bindType);
}

// The setting is made before the push. A registered screen of another type is still pushed, just
// without it; with no screen or no stack the tap does nothing.
void JWLoginViewController::onRegister() {
  auto screen = ScreenRegistry::instantiateViewControllerWithIdentifier("JWRegisterController");
  if (auto* reg = dynamic_cast<JWRegisterController*>(screen.get())) reg->setControllerFrom(1);
  if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

// The form is not locked here but when a token arrives in handleNotify(), so a request the user
// gives up leaves it usable.
void JWLoginViewController::onOpenPlatformsLoginButton(int bindType) {
  JWOpenPlatformsManager::sharedInstance()->requestTokenWithBindType(bindType);
}

// Takes off the top screen, which is the page that handleNotify() pushed.
void JWLoginViewController::bindControllerShouldDismiss(JWSharedBindController&) {
  if (navigationController()) navigationController()->popViewControllerAnimated(true);
}

// ---- the drop-down

void JWLoginViewController::hideHistory() { historyView_->setHidden(true); }

// The button opens and closes the list. The rows are reloaded on opening, so accounts saved or
// removed since the last time show correctly.
void JWLoginViewController::onLoginHistoryButton() {
  if (accounts_.empty()) {
    hideHistory();
    return;
  }
  historyView_->setHidden(!historyView_->isHidden());
  if (!historyView_->isHidden()) historyTableView_->reloadData();
}

// The count, the cells and the selection each read the saved list afresh, so a row number means
// the same account in all three. They must keep using the same source.
int JWLoginViewController::numberOfRowsInSection(TableView&, int) {
  return int(JQAccount::accounts().value_or(JQAccount::Accounts{}).size());
}

std::shared_ptr<TableViewCell> JWLoginViewController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  auto cell = std::dynamic_pointer_cast<JWAccountCell>(table.dequeueReusableCellWithIdentifier(JWAccountCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<JWAccountCell>();
  const auto remembered = JQAccount::accounts().value_or(JQAccount::Accounts{});
  // The list may have become shorter since the rows were counted; a row past its end gets an empty
  // cell instead of reading outside the list. A reused cell has its account and delegate set anew,
  // so nothing of its former row remains.
  cell->setAccount(path.row < int(remembered.size()) ? remembered[size_t(path.row)] : nullptr);
  cell->setDelegate(std::static_pointer_cast<JWLoginViewController>(shared_from_this()));
  return cell;
}

double JWLoginViewController::heightForRowAtIndexPath(TableView&, IndexPath) { return m::kHistoryRowHeight; }

void JWLoginViewController::didSelectRowAtIndexPath(TableView&, IndexPath path) {
  const auto remembered = JQAccount::accounts().value_or(JQAccount::Accounts{});
  if (path.row < 0 || path.row >= int(remembered.size())) return;
  // This may start a keychain request, which the last step of this method makes stale. If the call
  // raises the counter to 5, the request carries 5; the increment at the end makes it 6 and the
  // answer is dropped. reInputPassword_ is false by then, so the counter alone prevents the fill.
  setAccount(remembered[size_t(path.row)]);
  hideHistory();
  reInputPassword_ = false;
  passwordTextField_->setText("");
  // The field and the switch are both set to masked, so they agree when the user starts typing.
  passwordTextField_->setSecureTextEntry(true);
  secureSwitch_->setOn(true);
  // The user types the password of a chosen account.
  ++accountGeneration_;
}

// The rows are reloaded before the null check, so the table matches the saved list even when no
// account is passed.
void JWLoginViewController::cellFinishedDeleteAccount(JWAccountCell&, const std::shared_ptr<JQAccount>& account) {
  historyTableView_->reloadData();
  if (!account) return;
  // The remembered account goes with its stored password.
  if (!account->login().empty()) currentShellEngine().keychain().deletePassword(kKeychainService, account->login());
  // If the deleted account is the one in the form, both fields are emptied, and the raised counter
  // also drops a keychain answer still on its way.
  if (account_ && account_->isEqual(*account)) setAccount(nullptr);
  // With nobody left to choose, the open list is closed rather than shown empty.
  if (JQAccount::accounts().value_or(JQAccount::Accounts{}).empty()) hideHistory();
}
