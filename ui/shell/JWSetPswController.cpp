/*
 * Builds the trade-password form, judges the fields as the user types and passes the accepted
 * password to the shell engine. Two static functions turn the typed text into a Verdict: the hint,
 * whether it is an error and whether the field passes. onTextFeildDidChange stores the two pass
 * flags and enables the submit button when both hold; handleSendButton tests the same flags again,
 * closes the screen and then calls changeTradePassword. loadView must run before viewDidLoad,
 * which fills in texts and handlers, and the controller must be owned by a shared_ptr for
 * shared_from_this().
 */
#include "ui/shell/JWSetPswController.h"

#include <algorithm>
#include <set>

#include "ui/kit/JWLable.h"
#include "ui/shell/JWFormText.h"
#include "ui/shell/JWFormsArtwork.h"
#include "ui/shell/JWShellEngine.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"

using namespace uikit;
namespace m = shellmetrics;

namespace {

// What the storyboard held.
const Rect kSetPswContent{0, 20, 320, 300};
const Rect kSetPswTitle{60, 10, 200, 30};
const Rect kSetPswCancel{10, 10, 50, 30};
// Each row is a caption, a field and a tips line. The field spans y 60 to 94 and its tips start 2
// points lower at 96; the second row repeats this 66 points further down, at 126 and 162.
const Rect kSetPswCaption1{15, 60, 80, 34};
const Rect kSetPswField1{95, 60, 210, 34};
const Rect kSetPswTips1{95, 96, 215, 20};
const Rect kSetPswCaption2{15, 126, 80, 34};
const Rect kSetPswField2{95, 126, 210, 34};
const Rect kSetPswTips2{95, 162, 215, 20};
const Rect kSetPswSend{15, 200, 290, 40};
const Color kSetPswAdvice = palette::kValueSilver;
const Color kSetPswError = palette::kAlertRed;

std::shared_ptr<JWTextField> setPswField(const Rect& frame) {
  auto field = std::make_shared<JWTextField>(frame);
  field->setFont(Font::systemFont(16));
  field->setTextColor(m::kLightGrey);
  field->setBackgroundColor(palette::kInsetFill);
  field->setBorderWidth(1);
  field->setBorderColor(palette::kFormLine);
  field->setCornerRadius(4);
  return field;
}

std::shared_ptr<Label> setPswTips(const Rect& frame) {
  auto label = std::make_shared<Label>(frame);
  label->setFont(Font::systemFont(12));
  label->setBackgroundColor(Color::clear());
  return label;
}

// Red marks an error, not just a field that does not pass yet: an empty confirmation is not
// acceptable, but its hint stays silver.
void showSetPswVerdict(Label& label, const JWSetPswController::Verdict& verdict) {
  label.setText(verdict.hint);
  label.setTextColor(verdict.error ? kSetPswError : kSetPswAdvice);
}

}  // namespace

// The first matching test wins: empty, too short, one repeated character, then strength. Empty
// counts as acceptable and gets a neutral hint; the confirmation is what holds back an empty form.
// Strength never rejects: a password of a single class gets the weak hint and still passes.
JWSetPswController::Verdict JWSetPswController::passwordVerdict(const std::string& password) {
  if (password.empty()) return {localized("6-30位字符，可包含字母、数字、符号"), false, true};
  // Lengths in UTF-16 units; classes by code point.
  if (jwformtext::utf16Length(password) < kMinimumLength) return {localized("您输入的交易密码过短，至少6位"), true, false};
  const auto chars = jwformtext::codePoints(password);
  // Compares code points, so a character outside the BMP counts as one: three copies of it make 6
  // UTF-16 units, pass the length test and are caught here.
  if (std::all_of(chars.begin(), chars.end(), [&](char32_t c) { return c == chars.front(); }))
    return {localized("交易密码不能全为相同字符"), true, false};
  // The set keeps distinct classes, so its size is the number of kinds used, however many
  // characters each has.
  std::set<jwformtext::CharClass> classes;
  for (char32_t c : chars) classes.insert(jwformtext::classify(c));
  switch (classes.size()) {
    case 1: return {localized("弱：试试数字、字母、符号混搭"), false, true};
    case 2: return {localized("中强：试试数字、字母、符号混搭"), false, true};
    default: return {localized("强：请牢记此交易密码"), false, true};
  }
}

JWSetPswController::Verdict JWSetPswController::confirmationVerdict(const std::string& confirmation,
                                                                    const std::string& password) {
  // Tested before equality: with both fields empty the strings match, and the button would be
  // enabled with no password typed.
  if (confirmation.empty()) return {localized("请再次输入交易密码"), false, false};
  if (confirmation == password) return {"", false, true};
  return {localized("密码输入不一致"), true, false};
}

JWSetPswController::JWSetPswController() = default;
JWSetPswController::~JWSetPswController() = default;

void JWSetPswController::loadView() {
  jwartwork::registerFormsArtwork();
  auto root = std::make_shared<View>(Screen::bounds());
  contentView_ = std::make_shared<View>(kSetPswContent);
  root->addSubview(contentView_);
  titleLabel_ = std::make_shared<Label>(kSetPswTitle);
  titleLabel_->setFont(Font::boldSystemFont(18));
  titleLabel_->setTextColor(Color::whiteColor());
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setBackgroundColor(Color::clear());
  contentView_->addSubview(titleLabel_);
  cancelButton_ = std::make_shared<Button>(kSetPswCancel);
  cancelButton_->setTitle(localized("取消"), ControlStateNormal);
  cancelButton_->setTitleColor(m::kLightGrey, ControlStateNormal);
  cancelButton_->titleLabel()->setFont(Font::systemFont(15));
  contentView_->addSubview(cancelButton_);
  setLabel_ = std::make_shared<JWL_16_Sliver>(kSetPswCaption1);
  setAgainLabel_ = std::make_shared<JWL_16_Sliver>(kSetPswCaption2);
  textField1_ = setPswField(kSetPswField1);
  textField2_ = setPswField(kSetPswField2);
  tipsLabel_ = setPswTips(kSetPswTips1);
  tipsLabel2_ = setPswTips(kSetPswTips2);
  sendButton_ = std::make_shared<Button>(kSetPswSend);
  sendButton_->titleLabel()->setFont(Font::systemFont(17));
  sendButton_->setTitleColor(Color::whiteColor(), ControlStateNormal);
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{setLabel_, setAgainLabel_, textField1_, textField2_,
                                                                    tipsLabel_, tipsLabel2_, sendButton_})
    contentView_->addSubview(v);
  setView(root);
}

void JWSetPswController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  // Weak, since the controller owns the controls and the controls own these handlers; a strong
  // pointer would keep the screen alive in a cycle.
  std::weak_ptr<JWSetPswController> weak = std::static_pointer_cast<JWSetPswController>(shared_from_this());
  // 1. The system version here is never one that starts with "7".
  view()->setBackgroundColor(m::kScreenBackground);
  contentView_->setBackgroundColor(m::kScreenBackground);
  Rect frame = contentView_->frame();
  frame.origin.y = 0;
  contentView_->setFrame(frame);
  // 2.
  titleLabel_->setText(localized("设置交易密码"));
  navigationItem().hidesBackButton = true;
  setLabel_->setText(localized("设置密码"));
  setAgainLabel_->setText(localized("再次确认"));
  // 3. and 5.
  for (JWTextField* field : {textField1_.get(), textField2_.get()}) {
    field->setSecureTextEntry(true);
    field->addTarget([weak, field](Control&) { if (auto s = weak.lock()) s->onTextFeildDidChange(*field); },
                     ControlEventEditingChanged);
  }
  // 4.
  sendButton_->setEnabled(false);
  sendButton_->setTitle(localized("提交"), ControlStateNormal);
  sendButton_->setBackgroundImage(Image::named("btn_normal.png").stretchableImage(15, 15), ControlStateNormal);
  sendButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->handleSendButton(); },
                         ControlEventTouchUpInside);
  cancelButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->handleCancelButton(); },
                           ControlEventTouchUpInside);
}

void JWSetPswController::viewDidAppear(bool animated) {
  JWBaseViewController::viewDidAppear(animated);
  textField1_->becomeFirstResponder();
}

// A change in the first field judges both, as it can break a match already made: with "abc123" in
// both, adding a 4 to the first turns the second's hint red and disables the button. A change in
// the second leaves passwordAcceptable_ as it was; that flag starts true to agree with the verdict
// on an empty password.
void JWSetPswController::onTextFeildDidChange(TextField& field) {
  if (&field == textField1_.get()) {
    const Verdict verdict = passwordVerdict(textField1_->text());
    showSetPswVerdict(*tipsLabel_, verdict);
    passwordAcceptable_ = verdict.acceptable;
  }
  const Verdict again = confirmationVerdict(textField2_->text(), textField1_->text());
  showSetPswVerdict(*tipsLabel2_, again);
  confirmationAcceptable_ = again.acceptable;
  sendButton_->setEnabled(passwordAcceptable_ && confirmationAcceptable_);
}

// Ends editing first so that the keyboard goes too, then pops the screen from its navigation
// stack, or dismisses it when it was presented without one.
void JWSetPswController::close() {
  view()->endEditing(true);
  if (auto* nav = navigationController()) {
    nav->popViewControllerAnimated(true);
  } else if (presentingViewController()) {
    dismissViewController(true);
  }
}

void JWSetPswController::handleCancelButton() { close(); }

void JWSetPswController::handleSendButton() {
  // The button is enabled only for an acceptable pair; a stray call sends nothing.
  if (!passwordAcceptable_ || !confirmationAcceptable_ || textField1_->text().empty()) return;
  // Both copies are taken before close(), which may drop the last reference to this controller;
  // the steps after it use these locals and the engine.
  const std::string password = textField1_->text();
  auto submitted = submitted_;
  close();
  currentShellEngine().changeTradePassword(password);
  if (submitted) submitted();
}
