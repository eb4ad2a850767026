/*
 * Runs an account registration form: e-mail, user name and password fields, a terms box, and a
 * drop-down that completes the e-mail address. Each edit reaches onTextFieldChangeResponse, which
 * rebuilds the suggestions and refreshes the field's mark and the submit button. Submitting goes
 * through a confirmation alert to sendRegistration, and the answer comes back on the main queue to
 * handleReply; call_ is set for that whole time and keeps a second request from starting. When the
 * form sits inside a login screen that is binding a platform identity, the request carries that
 * identity too, and linking_ records that this form must still stop the open-ID check it started.
 */
#include "ui/shell/JWRegisterController.h"

#include <algorithm>
#include <regex>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQAppData.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWFactory.h"
#include "ui/shell/JWFormText.h"
#include "ui/shell/JWFormsArtwork.h"
#include "ui/shell/JWLoginViewController.h"
#include "ui/shell/JWMemberWebAPI.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWShellArtwork.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Touch.h"
#include "ui/uikit/URLOpener.h"

using namespace uikit;
namespace m = shellmetrics;

namespace {

// What the storyboard held: three rows of caption, field and mark, the box
// row and the submit button, 200 points in all (the embedded form's height).
constexpr double kRegisterRowY[3] = {4, 42, 80};
constexpr double kRegisterRowHeight = 32;
// The caption, field and mark rectangles are relative to the top of a row and are shifted by
// kRegisterRowY. In the second row (42) the mark therefore covers y 48 to 68.
const Rect kRegisterCaption{10, 0, 72, kRegisterRowHeight};
const Rect kRegisterField{84, 0, 194, kRegisterRowHeight};
const Rect kRegisterMark{284, 6, 20, 20};
const Rect kRegisterBox{10, 121, 22, 22};
const Rect kRegisterNotice{34, 121, 86, 22};
const Rect kRegisterTerms{118, 121, 190, 22};
// The bottom edge is 152 + 40 = 192, which leaves 8 points of the 200-point form. Moving a row
// means moving the box, notice, terms and button by hand, since none of them is derived from
// kRegisterRowY.
const Rect kRegisterButton{10, 152, 300, 40};
// The drop-down below the e-mail field: five rows at most.
const Rect kRegisterDropDown{84, 36, 194, 150};
const Color kTermsColour = palette::kAccentBlue;
const Font kSuggestionFont = Font::fontWithName("STHeitiTC-Medium", 14);

std::shared_ptr<Label> registerCaption(double y, const std::string& text) {
  auto label = std::make_shared<Label>(kRegisterCaption.offsetBy(0, y));
  label->setText(localized(text));
  label->setFont(Font::systemFont(15));
  label->setTextColor(m::kLightGrey);
  label->setBackgroundColor(Color::clear());
  return label;
}

std::shared_ptr<JWTextField> registerField(double y) {
  auto field = std::make_shared<JWTextField>(kRegisterField.offsetBy(0, y));
  field->setFont(Font::systemFont(15));
  field->setBackgroundColor(Color::clear());
  field->setOpaque(false);
  return field;
}

// Starts hidden because an untouched field is neither right nor wrong; showIndicator reveals the
// mark once the field holds text.
std::shared_ptr<ImageView> registerMark(double y) {
  auto mark = std::make_shared<ImageView>(kRegisterMark.offsetBy(0, y));
  mark->setHidden(true);
  return mark;
}

}  // namespace

// ---- the suggestion row

JWCandicateEmailCell::JWCandicateEmailCell() : TableViewCell(kReuseIdentifier) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
}

// Both strings are needed because the row colours what was typed differently from what would be
// added. The redraw is requested even when neither string changed.
void JWCandicateEmailCell::updateCellWithCurrenText(const std::string& text, const std::string& email) {
  if (text != currentText_) currentText_ = text;
  if (email != email_) email_ = email;
  setNeedsDisplay();
}

std::vector<JWCandicateEmailCell::Piece> JWCandicateEmailCell::pieces(const std::string& typed,
                                                                      const std::string& email) {
  const std::string& vip = JWRegisterController::emails()[1];
  if (typed.find("@q") != std::string::npos && email.find(vip) != std::string::npos) {
    const std::size_t at = typed.find('@');
    const std::string afterAt = typed.substr(at + 1);
    const std::size_t rest = email.find("." + afterAt);
    if (rest == std::string::npos) return {};
    return {{typed.substr(0, at + 1), false},
            {"vip.", true},
            {afterAt, false},
            {email.substr(rest + 1 + afterAt.size()), true}};
  }
  std::vector<Piece> out{{typed, false}};
  // The size test avoids an empty white piece when the address is already typed in full. Cutting
  // at typed.size() relies on the typed text being the start of the address, which holds for the
  // suggestions reloadCandicateView builds outside the "vip." case.
  if (email.find(typed) != std::string::npos && email.size() > typed.size())
    out.push_back({email.substr(typed.size()), true});
  return out;
}

// The base class draws first so that the text lands on top of it. Pieces are laid side by side
// from x = 10, each starting where the measured width of the previous one ends; the available
// width is clamped at zero for text that runs past the row.
void JWCandicateEmailCell::drawRect(GraphicsContext& context, const Rect& rect) {
  TableViewCell::drawRect(context, rect);
  double x = 10;
  for (const Piece& piece : pieces(currentText_, email_)) {
    TextStyle style;
    style.font = kSuggestionFont;
    style.color = piece.white ? Color::whiteColor() : palette::kHalfGrey;
    const double width = kSuggestionFont.sizeOfText(piece.text).width;
    context.drawText(piece.text, {x, 8, std::max(0.0, bounds().width() - x), 18}, style);
    x += width;
  }
}

// ---- the screen

const std::vector<std::string>& JWRegisterController::emails() {
  // The first two are one provider's ordinary and "vip." domains.
  static const std::vector<std::string> kEmails = {"@qq.com",   "@vip.qq.com", "@163.com",   "@126.com",
                                                   "@sina.com", "@sohu.com",   "@gmail.com", "@hotmail.com",
                                                   "@yeah.net", "@139.com"};
  // The order matters: reloadCandicateView and JWCandicateEmailCell::pieces take entries 0 and 1
  // by index, so new domains belong after those two.
  return kEmails;
}

JWRegisterController::JWRegisterController() = default;

// The text fields and the table were given plain pointers to this object in viewDidLoad, so they
// are cleared here in case a view outlives the controller. The null tests cover a controller whose
// view was never loaded.
JWRegisterController::~JWRegisterController() {
  if (call_) call_->cancel();
  // Gone before the answer: no account will be linked through this form.
  abandonLinking();
  for (auto* field : {emailTextField_.get(), userNameTextField_.get(), passwordTextField_.get()})
    if (field) field->setDelegate(nullptr);
  if (candicateEmailsTableView_) {
    candicateEmailsTableView_->setDataSource(nullptr);
    candicateEmailsTableView_->setTableDelegate(nullptr);
  }
}

// Builds the view tree with frames and fonts only; pictures, delegates and actions follow in
// viewDidLoad, which depends on every member created here. The artwork is registered first because
// viewDidLoad looks the pictures up by name.
void JWRegisterController::loadView() {
  jwartwork::registerFormsArtwork();
  jwartwork::registerShellArtwork();  // the drop-down's panel
  auto root = std::make_shared<View>(Screen::bounds());
  emailLabel_ = registerCaption(kRegisterRowY[0], "电子邮箱");
  userNameLabel_ = registerCaption(kRegisterRowY[1], "用 户 名");
  passwordLabel_ = registerCaption(kRegisterRowY[2], "登录密码");
  emailTextField_ = registerField(kRegisterRowY[0]);
  userNameTextField_ = registerField(kRegisterRowY[1]);
  passwordTextField_ = registerField(kRegisterRowY[2]);
  passwordTextField_->setSecureTextEntry(true);
  emailIndicator_ = registerMark(kRegisterRowY[0]);
  userNameIndicator_ = registerMark(kRegisterRowY[1]);
  passwordIndicator_ = registerMark(kRegisterRowY[2]);
  for (int i = 0; i < 3; ++i) {
    const auto& caption = i == 0 ? emailLabel_ : i == 1 ? userNameLabel_ : passwordLabel_;
    const auto& field = i == 0 ? emailTextField_ : i == 1 ? userNameTextField_ : passwordTextField_;
    const auto& mark = i == 0 ? emailIndicator_ : i == 1 ? userNameIndicator_ : passwordIndicator_;
    root->addSubview(caption);
    root->addSubview(field);
    root->addSubview(mark);
    // The dividing line lies 2 points below its row: for the first row at 4 + 32 + 2 = 38, between
    // that row's end at 36 and the next row's start at 42.
    auto line = std::make_shared<View>(Rect{10, kRegisterRowY[i] + kRegisterRowHeight + 2, 300, 1});
    line->setBackgroundColor(palette::kFormLine);
    root->addSubview(line);
  }
  choiceButton_ = std::make_shared<Button>(kRegisterBox);
  root->addSubview(choiceButton_);
  noticeLabel_ = std::make_shared<Label>(kRegisterNotice);
  noticeLabel_->setFont(Font::systemFont(13));
  noticeLabel_->setTextColor(m::kSilver);
  noticeLabel_->setBackgroundColor(Color::clear());
  root->addSubview(noticeLabel_);
  serviceTermsButton_ = std::make_shared<Button>(kRegisterTerms);
  serviceTermsButton_->titleLabel()->setFont(Font::systemFont(13));
  serviceTermsButton_->titleLabel()->setTextAlignment(TextAlignment::Left);
  root->addSubview(serviceTermsButton_);
  registerButton_ = std::make_shared<Button>(kRegisterButton);
  registerButton_->titleLabel()->setFont(Font::systemFont(17));
  root->addSubview(registerButton_);
  // Added to the root last so that it lies above the user name and password rows it overlaps. The
  // picture and the table inside it resize with it, because reloadCandicateView changes only the
  // outer frame.
  candicateEmailsView_ = std::make_shared<View>(kRegisterDropDown);
  candicateEmailsView_->setBackgroundColor(Color::clear());
  candicateEmailsView_->setOpaque(false);
  candicateImageView_ = std::make_shared<ImageView>(candicateEmailsView_->bounds());
  candicateImageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  candicateEmailsView_->addSubview(candicateImageView_);
  candicateEmailsTableView_ = std::make_shared<TableView>(candicateEmailsView_->bounds());
  candicateEmailsTableView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  candicateEmailsTableView_->setBackgroundColor(Color::clear());
  candicateEmailsTableView_->setOpaque(false);
  candicateEmailsView_->addSubview(candicateEmailsTableView_);
  root->addSubview(candicateEmailsView_);
  setView(root);
}

void JWRegisterController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  // The control actions below hold the controller weakly. A strong capture would form a cycle,
  // since the controller owns the controls that store these closures.
  std::weak_ptr<JWRegisterController> weak = std::static_pointer_cast<JWRegisterController>(shared_from_this());
  // 1.
  setTitle(localized("注册"));
  view()->setBackgroundColor(m::kScreenBackground);
  view()->setClipsToBounds(true);
  // 2.
  emailLabel_->setText(localized("电子邮箱"));
  userNameLabel_->setText(localized("用 户 名"));
  passwordLabel_->setText(localized("登录密码"));
  noticeLabel_->setText(localized("已阅读并同意"));
  // The raw field pointer in the closure is used only after the weak pointer locks, when the
  // controller, and with it the field it owns, is still alive.
  for (auto* field : {emailTextField_.get(), userNameTextField_.get(), passwordTextField_.get()}) {
    field->setTextColor(m::kSilver);
    field->setDelegate(this);
    // 6. Every change of a field's text.
    field->addTarget(
        [weak, field](Control&) {
          if (auto self = weak.lock()) self->onTextFieldChangeResponse(*field);
        },
        ControlEventEditingChanged);
  }
  // 3.
  choiceButton_->setImage(Image::named("Multiple_choice_nocheck.png"), ControlStateNormal);
  // The tag, not the picture, is the box's state: updateRegisterButton and onChoiceButton read it,
  // so tag and picture must change together.
  choiceButton_->setTag(kBoxUnchecked);
  // 4.
  serviceTermsButton_->setTitle(localized("《岚衡证券服务条款》"), ControlStateNormal);
  serviceTermsButton_->setTitleColor(kTermsColour, ControlStateNormal);
  registerButton_->setBackgroundImage(Image::named("btn_normal.png").stretchableImage(7, 7), ControlStateNormal);
  registerButton_->setTitle(localized("提交注册"), ControlStateNormal);
  registerButton_->setTitleColor(Color::whiteColor(), ControlStateNormal);
  // Dimmed while the form cannot be sent, so a tap that does nothing is no surprise.
  registerButton_->setTitleColor(m::kGrey, ControlStateDisabled);
  registerButton_->setEnabled(false);
  // 5.
  candicateImageView_->setImage(Image::named("pull_down_bg.png").stretchableImage(20, 20));
  candicateEmailsView_->setHidden(true);
  // Keeps the full-size frame. reloadCandicateView starts from this copy each time, so a list
  // shortened for two suggestions can grow back for ten.
  candicateViewFrame_ = candicateEmailsView_->frame();
  candicateEmailsTableView_->setRowHeight(kSuggestionRowHeight);
  candicateEmailsTableView_->setDataSource(this);
  candicateEmailsTableView_->setTableDelegate(this);

  choiceButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onChoiceButton(); },
                           ControlEventTouchUpInside);
  serviceTermsButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onServiceTermsButton(); },
                                 ControlEventTouchUpInside);
  registerButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onRegisterButton(); },
                             ControlEventTouchUpInside);
}

void JWRegisterController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  setTitle(localized("注册"));  // shows the bar items
}

// Only a touch on the bare background ends the editing and closes the drop-down; a touch whose
// view is a subview leaves both alone. The base class gets the touches either way.
void JWRegisterController::touchesEnded(const TouchList& touches) {
  View* hit = touches.empty() ? nullptr : touches.front()->view();
  if (hit == view().get()) {
    if (currentTextField_) currentTextField_->resignFirstResponder();
    candicateEmailsView_->setHidden(true);
  }
  JWBaseViewController::touchesEnded(touches);
}

// ---- rules

bool JWRegisterController::isValidateEmail(const std::string& text) {
  static const std::regex rule("^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}$");
  return std::regex_match(text, rule);
}

bool JWRegisterController::isValidateEmail() const { return isValidateEmail(emailTextField_->text()); }

// The limits of 1 to 24 apply to the count from utf16Length, not to the byte size of the string,
// which is larger for Chinese text in UTF-8.
bool JWRegisterController::isValidateUserName() const {
  const std::size_t n = jwformtext::utf16Length(userNameTextField_->text());
  return n >= 1 && n <= 24;
}

// Accepts 6 to 30 units by the same count as the user name. The text sent later is a digest, so
// the length has to be judged here, on what was typed.
bool JWRegisterController::isValidatePassword() const {
  const std::size_t n = jwformtext::utf16Length(passwordTextField_->text());
  return n >= 6 && n <= 30;
}

// ---- typing

void JWRegisterController::showIndicator(ImageView& indicator, bool valid, const TextField& field) {
  indicator.setImage(Image::named(valid ? "register_right.png" : "register_error.png"));
  indicator.setHidden(field.text().empty());
}

// The one place where all the conditions for sending meet. Anything that changes a field, the box
// or call_ should be followed by this call, or the button keeps its old state.
void JWRegisterController::updateRegisterButton() {
  registerButton_->setEnabled(isValidateEmail() && isValidateUserName() && isValidatePassword() &&
                              choiceButton_->tag() == kBoxChecked && !call_);
}

void JWRegisterController::onTextFieldChangeResponse(TextField& field) {
  if (&field == emailTextField_.get()) {
    reloadCandicateView();
    // Open only while there is something to complete: an address typed in
    // full (or one no provider completes) leaves the fields below it free
    // for the taps meant for them.
    const std::string& typed = field.text();
    candicateEmailsView_->setHidden(
        typed.empty() || candicateEmails_.empty() ||
        std::find(candicateEmails_.begin(), candicateEmails_.end(), typed) != candicateEmails_.end());
    showIndicator(*emailIndicator_, isValidateEmail(), field);
  } else if (&field == userNameTextField_.get()) {
    showIndicator(*userNameIndicator_, isValidateUserName(), field);
  } else if (&field == passwordTextField_.get()) {
    showIndicator(*passwordIndicator_, isValidatePassword(), field);
  } else {
    return;
  }
  updateRegisterButton();
}

// Rebuilds the suggestions from the text in the e-mail field. Without an "@" all ten domains are
// offered; with one, only the completions that contain the typed text remain, so "bob@1" leaves
// the 163, 126 and 139 domains.
void JWRegisterController::reloadCandicateView() {
  const std::string typed = emailTextField_->text();
  const auto& suffixes = emails();
  candicateEmails_.clear();
  const std::size_t at = typed.find('@');
  if (at == std::string::npos) {
    for (const auto& suffix : suffixes) candicateEmails_.push_back(typed + suffix);
  } else {
    const std::string local = typed.substr(0, at);
    for (const auto& suffix : suffixes)
      if ((local + suffix).find(typed) != std::string::npos) candicateEmails_.push_back(local + suffix);
    // "@q" is the "@" and the initial of the first provider's domain.
    const std::string vip = local + suffixes[1];
    if (typed.find("@" + suffixes[0].substr(1, 1)) != std::string::npos &&
        std::find(candicateEmails_.begin(), candicateEmails_.end(), vip) == candicateEmails_.end())
      candicateEmails_.push_back(vip);
  }
  candicateEmailsTableView_->reloadData();
  // Up to four suggestions shrink the drop-down to exactly their rows; with five or more it keeps
  // the full height saved in viewDidLoad.
  Rect frame = candicateViewFrame_;
  if (candicateEmails_.size() <= 4) frame.size.height = kSuggestionRowHeight * double(candicateEmails_.size());
  candicateEmailsView_->setFrame(frame);
}

int JWRegisterController::numberOfRowsInSection(TableView&, int) { return int(candicateEmails_.size()); }

// The cast yields null both when no cell can be reused and when the reused one has another type,
// and a new cell is made in either case. The current field text is passed along because the cell's
// colouring depends on it.
std::shared_ptr<TableViewCell> JWRegisterController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  auto cell = std::dynamic_pointer_cast<JWCandicateEmailCell>(
      table.dequeueReusableCellWithIdentifier(JWCandicateEmailCell::kReuseIdentifier));
  if (!cell) cell = std::make_shared<JWCandicateEmailCell>();
  if (path.row >= 0 && path.row < int(candicateEmails_.size()))
    cell->updateCellWithCurrenText(emailTextField_->text(), candicateEmails_[std::size_t(path.row)]);
  return cell;
}

double JWRegisterController::heightForRowAtIndexPath(TableView&, IndexPath) { return kSuggestionRowHeight; }

// Updates the mark and the button directly instead of through onTextFieldChangeResponse, which
// would rebuild the list just chosen from. The bounds test also matters for textFieldShouldReturn,
// which calls this with a row of its own.
void JWRegisterController::didSelectRowAtIndexPath(TableView&, IndexPath path) {
  if (path.row < 0 || path.row >= int(candicateEmails_.size())) return;
  emailTextField_->setText(candicateEmails_[std::size_t(path.row)]);
  candicateEmailsView_->setHidden(true);
  showIndicator(*emailIndicator_, isValidateEmail(), *emailTextField_);
  updateRegisterButton();
}

// The remembered field is the one touchesEnded takes the focus from. It is a plain pointer to one
// of the controller's own fields.
void JWRegisterController::textFieldDidBeginEditing(TextField& field) {
  currentTextField_ = &field;
  // The drop-down would cover the field below while it is typed in.
  if (&field != emailTextField_.get()) candicateEmailsView_->setHidden(true);
}

// Moves the focus from e-mail to user name to password, each step only if the current entry is
// valid. The result is true only when all three entries are valid, except that accepting a
// suggestion returns false at once.
bool JWRegisterController::textFieldShouldReturn(TextField& field) {
  // Enter takes the only address offered, as a tap on it does.
  if (&field == emailTextField_.get() && !candicateEmailsView_->isHidden() && candicateEmails_.size() == 1) {
    didSelectRowAtIndexPath(*candicateEmailsTableView_, {0, 0});
    return false;
  }
  if (&field == emailTextField_.get()) {
    if (isValidateEmail()) userNameTextField_->becomeFirstResponder();
    candicateEmailsView_->setHidden(true);
  } else if (&field == userNameTextField_.get()) {
    if (isValidateUserName()) passwordTextField_->becomeFirstResponder();
  } else if (&field == passwordTextField_.get()) {
    if (isValidatePassword()) {
      passwordTextField_->resignFirstResponder();
      // onChoiceButton toggles, so the tag is tested first; calling it on a ticked box would clear
      // the tick.
      if (choiceButton_->tag() != kBoxChecked) onChoiceButton();
      onRegisterButton();
    }
  }
  return isValidateEmail() && isValidateUserName() && isValidatePassword();
}

// ---- buttons

void JWRegisterController::onChoiceButton() {
  if (choiceButton_->tag() != kBoxChecked) {
    choiceButton_->setTag(kBoxChecked);
    choiceButton_->setImage(Image::named("Multiple_choice_check.png"), ControlStateNormal);
    updateRegisterButton();
  } else {
    choiceButton_->setTag(kBoxUnchecked);
    choiceButton_->setImage(Image::named("Multiple_choice_nocheck.png"), ControlStateNormal);
    registerButton_->setEnabled(false);
  }
}

// An embedded form pushes onto the navigation controller it was handed, in preference to its own.
// If the page or a navigation controller is absent, the tap does nothing.
void JWRegisterController::onServiceTermsButton() {
  auto page = ScreenRegistry::instantiateViewControllerWithIdentifier("JWLicenseController");
  NavigationController* nav = navigationController();
  if (auto embedding = navController_.lock()) nav = embedding.get();
  if (page && nav) nav->pushViewController(page, true);
}

// Sends nothing itself: it shows the typed address for confirmation, and only the submit choice
// calls sendRegistration. The alert holds the screen weakly, so confirming after the screen is
// gone has no effect.
void JWRegisterController::onRegisterButton() {
  // A request under way answers first: one registration at a time.
  if (call_) return;
  auto alert = std::make_shared<JWAlertView>(localized("确认注册"), localized("请再次确认您注册的电子邮件地址"),
                                             emailTextField_->text());
  alert->setCornerRadius(8);
  alert->addButtonWithTitle(localized("取消"), JWAlertViewButtonTypeCancel, nullptr);
  std::weak_ptr<JWRegisterController> weak = std::static_pointer_cast<JWRegisterController>(shared_from_this());
  alert->addButtonWithTitle(localized("提交"), JWAlertViewButtonTypeDefault, [weak](JWAlertView&) {
    if (auto self = weak.lock()) self->sendRegistration();
  });
  alert->show();
}

// Returns the login screen only when this form was opened for binding and that screen is the first
// controller of the stack. Null means an ordinary registration, and callers then skip everything
// about linking.
std::shared_ptr<JWLoginViewController> JWRegisterController::embeddingLoginScreen() const {
  if (controllerFrom_ != kFromLoginBind) return nullptr;
  auto nav = navController_.lock();
  if (!nav || nav->viewControllers().empty()) return nullptr;
  return std::dynamic_pointer_cast<JWLoginViewController>(nav->viewControllers().front());
}

void JWRegisterController::sendRegistration() {
  // Tested again although onRegisterButton tested it, because the confirmation arrives later and a
  // request may have started by then.
  if (call_) return;
  std::string url = jwmember::apiBase() + "reg?";
  // Keeps the address as sent, since the field can be edited while the request runs and the mail
  // hint after success must name the address that was registered.
  sentEmail_ = emailTextField_->text();
  url += jwmember::queryPiece("email", sentEmail_);
  url += jwmember::queryPiece("nick", userNameTextField_->text());
  url += jwmember::queryPiece("psw", md5Digest(passwordTextField_->text()));
  url += jwmember::queryPiece("mkey", JQAppData::shareInstance()->appMac());
  if (auto login = embeddingLoginScreen()) {
    const int bindType = login->bindType();
    // The bind type is turned into the name that both the request and the open-ID check use: 8
    // gives "sina" and 4 gives "qq".
    const std::string tokenType = bindType == JWBindTypeSina ? "sina" : bindType == JWBindTypeQQ ? "qq" : "";
    url += jwmember::queryPiece("token_type", tokenType);
    url += jwmember::queryPiece("openid", login->openID());
    url += jwmember::queryPiece("access_token", login->token());
    // The login screen's flag and linking_ are set as a pair before the registration request
    // starts, so whichever way it fails, abandonLinking knows there is something to undo.
    login->setIsRegisting(true);
    linking_ = true;
    // The manager keeps asking until the new account is linked; the login
    // screen then logs in by itself.
    JWOpenPlatformsManager::sharedInstance()->checkOpenIDWhetherActivatedWithOpenID(login->openID(), tokenType, true);
  }
  platform::HttpClient::Request request;
  request.url = url;
  request.headers = {{"Accept", "application/json"}};
  platform::HttpClient::Options options;
  options.timeout = jwmember::kTimeout;
  // The screen cancels the call when it goes, so the completion may hold it weakly.
  std::weak_ptr<JWRegisterController> weak = std::static_pointer_cast<JWRegisterController>(shared_from_this());
  // The completion runs on the main queue, so handleReply can touch views and call_ without
  // locking.
  call_ = platform::HttpClient::start(request, options, platform::mainQueue(),
                                      [weak, url](const platform::HttpClient::Result& result) {
                                        if (auto self = weak.lock()) self->handleReply(result, url);
                                      });
  // The button is disabled here because no field changes at this moment to trigger a refresh;
  // handleReply re-evaluates it once the answer is in.
  registerButton_->setEnabled(false);
}

// Undoes what sendRegistration set up for linking. It does nothing unless linking_ is set, so the
// destructor can call it unconditionally and a second call is harmless. Releasing affects the
// whole shared manager, not just this check: its other requests are cancelled too, and the next
// sharedInstance() call makes a new object.
void JWRegisterController::abandonLinking() {
  if (!linking_) return;
  linking_ = false;
  if (auto login = embeddingLoginScreen()) login->setIsRegisting(false);
  // Releasing the manager stops its open-ID check: no account will be linked.
  JWOpenPlatformsManager::releaseSharedInstance();
}

void JWRegisterController::handleReply(const platform::HttpClient::Result& result, const std::string& url) {
  // Cleared before updateRegisterButton runs; with call_ still set, the button would stay disabled
  // and the user could not try again.
  call_.reset();
  const jwmember::Reply reply = jwmember::readReply(result, "registration", url);
  updateRegisterButton();
  // Handled ahead of the result codes, since without an answer there is no code to judge. The form
  // keeps its contents, so the user can submit again.
  if (reply.transportFailed) {
    abandonLinking();
    auto alert = std::make_shared<JWAlertView>(localized("注册失败"), localized("网络连接失败，请检查网络后重试"));
    alert->setCornerRadius(8);
    alert->addButtonWithTitle(localized("我知道了"), JWAlertViewButtonTypeDefault, nullptr);
    alert->show();
    return;
  }
  // Zero counts as success only in a reply that was parsed. Clearing linking_ without calling
  // abandonLinking hands the check over: closing the form later no longer stops it, because the
  // destructor then finds nothing to abandon.
  if (reply.parsed && reply.result == 0) {
    // The check goes on: it logs the user in once the account is activated.
    linking_ = false;
    showSuccessAlertToCheckEmail();
    return;
  }
  abandonLinking();
  // This result gets its own fixed message; other failures show the text from the reply, or a
  // general one if that is empty.
  if (reply.result == 206) {
    auto alert = std::make_shared<JWAlertView>(localized("抱歉，请重试。。"), localized("您发送的可能太频繁了，请休息一下"));
    alert->setCornerRadius(8);
    alert->addButtonWithTitle(localized("稍后再试"), JWAlertViewButtonTypeDefault, nullptr);
    alert->show();
    return;
  }
  const std::string message = reply.retMsg.empty() ? localized("注册未成功，请稍后再试") : reply.retMsg;
  auto alert = std::make_shared<JWAlertView>(localized("抱歉，请重试。。"), message);
  alert->setCornerRadius(8);
  std::weak_ptr<JWRegisterController> weak = std::static_pointer_cast<JWRegisterController>(shared_from_this());
  alert->addButtonWithTitle(localized("返回"), JWAlertViewButtonTypeCancel, [weak](JWAlertView&) {
    if (auto self = weak.lock()) self->onBackButton();
  });
  alert->addButtonWithTitle(localized("重试"), JWAlertViewButtonTypeDefault, nullptr);
  alert->show();
}

// The sheet is kept in a member so that its callback can recognise it, and it refers back to this
// screen only weakly.
void JWRegisterController::showSuccessAlertToCheckEmail() {
  std::weak_ptr<ActionSheetDelegate> delegate = std::static_pointer_cast<JWRegisterController>(shared_from_this());
  successSheet_ = std::make_shared<ActionSheet>(localized("邮件已发送"), delegate, localized("取消"),
                                                localized("去邮箱中激活"), std::vector<std::string>{});
  successSheet_->setActionSheetStyle(ActionSheetStyleBlackTranslucent);
  successSheet_->showInKeyWindow();
}

void JWRegisterController::actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) {
  if (&sheet == successSheet_.get()) successSheet_.reset();
  // The order of the two tests matters: the mail program is opened only for the destructive
  // button, the one offering to go to the mailbox. If opening succeeds there is nothing more to
  // do; otherwise the alert below names the registered address.
  if (buttonIndex != sheet.destructiveButtonIndex() || URLOpener::openURL("mailto:")) return;
  // A desktop without a mail program: the user opens the mail by hand.
  auto alert = std::make_shared<JWAlertView>(
      localized("无法打开邮件程序"), localized("请到邮箱") + " " + sentEmail_ + " " + localized("中查收激活邮件"));
  alert->setCornerRadius(8.0);
  alert->addButtonWithTitle(localized("确定"), JWAlertViewButtonTypeDefault, nullptr);
  alert->show();
}

void JWRegisterController::onBackButton() {
  // Pops only when the form was opened from the login screen as a page of its own. In the binding
  // case it does nothing, so the embedding login screen stays in place.
  if (controllerFrom_ == kFromLogin && navigationController()) navigationController()->popViewControllerAnimated(true);
}
