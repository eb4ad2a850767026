/*
 * Builds the feedback form and sends its two texts as one HTTP request. A tap on the button puts
 * the texts, the session and the device facts into a URL, and the pending call then blocks a
 * second send until its reply arrives on the main queue. The reply handler drops the call, shows
 * one alert for the outcome and makes the button usable again. The texts are left untouched, so
 * the user can edit them and send again.
 */
#include "ui/shell/JWFeedbackController.h"

#include "platform/MainQueue.h"
#include "ui/kit/JWAlertView.h"
#include "ui/kit/JWFactory.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/shell/JWFormsArtwork.h"
#include "ui/shell/JWMemberWebAPI.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Touch.h"

using namespace uikit;
namespace m = shellmetrics;

namespace {

// What the storyboard held.
const Rect kFeedbackBox{10, 12, 300, 250};
// The title ends at 18 + 36 = 54 and the text starts at 62, which leaves room for the separator
// line that loadView puts at 56.
const Rect kFeedbackTitle{20, 18, 280, 36};
const Rect kFeedbackText{16, 62, 288, 192};
const Rect kFeedbackSend{10, 280, 300, 40};

// The button has no handler of its own, so nothing in the form waits for the alert to be
// dismissed.
void showFeedbackAlert(const std::string& title, const std::string& message) {
  auto alert = std::make_shared<JWAlertView>(title, message);
  alert->setCornerRadius(8);
  alert->addButtonWithTitle(localized("我知道了"), JWAlertViewButtonTypeDefault, nullptr);
  alert->show();
}

}  // namespace

JWFeedbackController::JWFeedbackController() = default;

// The text views are shared objects and may outlive the controller, so their delegate is cleared
// here; otherwise they could call back into a destroyed object.
JWFeedbackController::~JWFeedbackController() {
  if (call_) call_->cancel();
  if (textField_) textField_->setDelegate(nullptr);
  if (textView_) textView_->setDelegate(nullptr);
}

// The session is read on each call, so a form left open across a new login sends the current user
// and key.
std::string JWFeedbackController::feedbackURL(const std::string& title, const std::string& content) const {
  const jwmember::Session session = session_();
  std::string url = jwmember::apiBase() + "post-feedback?";
  url += jwmember::queryPiece("user_id", std::to_string(session.userID));
  url += jwmember::queryPiece("web_session_key", session.webSessionKey);
  url += jwmember::queryPiece("pid", std::to_string(kProductID));
  url += jwmember::queryPiece("title", title);
  url += jwmember::queryPiece("content", content);
  url += jwmember::queryPiece("ostype", std::to_string(kOSType));
  url += jwmember::queryPiece("osver", jwSystemVersion());
  url += jwmember::queryPiece("clienttype", std::to_string(kClientType));
  url += jwmember::queryPiece("clientver", kClientVersion);
  url += jwmember::queryPiece("screencount", "1");
  // The fixed "%i*%i" text stays literal.
  url += "mainscreen=320*" + std::to_string(Screen::isTall() ? 568 : 480);
  return url;
}

// Subviews are added from back to front: the box image comes first, so the clear, non-opaque
// fields show it behind their text. The artwork is registered before viewDidLoad asks for images
// by name.
void JWFeedbackController::loadView() {
  jwartwork::registerFormsArtwork();
  auto root = std::make_shared<View>(Screen::bounds());
  scrollView_ = std::make_shared<ScrollView>(root->bounds());
  scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  root->addSubview(scrollView_);
  backgroundImageView_ = std::make_shared<ImageView>(kFeedbackBox);
  scrollView_->addSubview(backgroundImageView_);
  textField_ = std::make_shared<JWTextField>(kFeedbackTitle);
  textField_->setFont(Font::systemFont(16));
  textField_->setTextColor(m::kLightGrey);
  textField_->setBackgroundColor(Color::clear());
  textField_->setOpaque(false);
  scrollView_->addSubview(textField_);
  auto line = std::make_shared<View>(Rect{20, 56, 280, 1});
  line->setBackgroundColor(palette::kFormLine);
  scrollView_->addSubview(line);
  textView_ = std::make_shared<TextView>(kFeedbackText);
  textView_->setFont(Font::systemFont(15));
  textView_->setTextColor(m::kSilver);
  textView_->setBackgroundColor(Color::clear());
  textView_->setOpaque(false);
  scrollView_->addSubview(textView_);
  doneButton_ = std::make_shared<Button>(kFeedbackSend);
  doneButton_->setTitle(localized("提交"), ControlStateNormal);
  doneButton_->setTitleColor(Color::whiteColor(), ControlStateNormal);
  doneButton_->titleLabel()->setFont(Font::systemFont(17));
  scrollView_->addSubview(doneButton_);
  // The point is 10 + 30 = 40 across and 280 + 40 / 2 = 300 down, which puts the indicator over
  // the left part of the button.
  sendingActivityIndicator_ = std::make_shared<JWActivityIndicatorView>(Point{kFeedbackSend.minX() + 30, kFeedbackSend.midY()});
  scrollView_->addSubview(sendingActivityIndicator_);
  setView(root);
}

void JWFeedbackController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  setTitle(localized("反馈"));
  view()->setBackgroundColor(m::kScreenBackground);
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  scrollView_->setContentSize({320, 540});
  textField_->setDelegate(this);
  textField_->setPlaceholder(localized("请输入标题"));
  textView_->setDelegate(this);
  doneButton_->setBackgroundImage(Image::named("btn_normal.png").stretchableImage(10, 10), ControlStateNormal);
  backgroundImageView_->setImage(Image::named("Login_box.png").stretchableImage(20, 20));
  sendingActivityIndicator_->setHidden(true);
  // The controller owns the button and the button owns this handler, so a strong capture would
  // form a cycle and keep both alive.
  std::weak_ptr<JWFeedbackController> weak = std::static_pointer_cast<JWFeedbackController>(shared_from_this());
  doneButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onDoneButton(); }, ControlEventTouchUpInside);
  setTitle(localized("反馈"));  // shows the bar items
}

// Ends editing in both fields, whichever one has the focus, before the base class handles the
// touch.
void JWFeedbackController::touchesEnded(const TouchList& touches) {
  textField_->resignFirstResponder();
  textView_->resignFirstResponder();
  JWBaseViewController::touchesEnded(touches);
}

// Return in the title moves the focus to the message instead of submitting.
bool JWFeedbackController::textFieldShouldReturn(TextField&) {
  textView_->becomeFirstResponder();
  return false;
}

// Only a replacement that is exactly one newline ends editing; a longer pasted text that contains
// newlines does not.
bool JWFeedbackController::textViewShouldChangeTextInRange(TextView& view, TextRange, const std::string& replacement) {
  if (replacement == "\n") view.resignFirstResponder();
  return true;
}

// A pending call makes this return at once, so the guard holds even when the method is called
// directly and not through the disabled button.
void JWFeedbackController::onDoneButton() {
  if (call_) return;
  sendingActivityIndicator_->setHidden(false);
  sendingActivityIndicator_->startAnimating();
  doneButton_->setEnabled(false);
  const std::string url = feedbackURL(textField_->text(), textView_->text());
  platform::HttpClient::Request request;
  request.url = url;
  request.headers = {{"Accept", "application/json"}};
  platform::HttpClient::Options options;
  options.timeout = jwmember::kTimeout;
  std::weak_ptr<JWFeedbackController> weak = std::static_pointer_cast<JWFeedbackController>(shared_from_this());
  // Keeping the call marks the form as sending and lets the destructor cancel it. The weak pointer
  // means a pending request does not keep a closed form alive.
  call_ = platform::HttpClient::start(request, options, platform::mainQueue(),
                                      [weak, url](const platform::HttpClient::Result& result) {
                                        if (auto self = weak.lock()) self->handleReply(result, url);
                                      });
}

// Restores only the controls; it neither cancels nor clears the call, which handleReply has
// dropped by then.
void JWFeedbackController::endConnection() {
  sendingActivityIndicator_->stopAnimating();
  sendingActivityIndicator_->setHidden(true);
  doneButton_->setEnabled(true);
}

// The call is dropped first, so isSending is already false when the alert appears and the next tap
// can start a new request.
void JWFeedbackController::handleReply(const platform::HttpClient::Result& result, const std::string& url) {
  call_.reset();
  const jwmember::Reply reply = jwmember::readReply(result, "feedback", url);
  // An error status is a failed request like a lost connection: its alert
  // says what happened rather than showing an empty refusal.
  if (reply.transportFailed || reply.httpFailed) {
    endConnection();
    showFeedbackAlert(localized("提交失败。。"), localized("发生错误，请您稍后再试，我们期待收到您宝贵的意见。"));
    return;
  }
  // Success needs both a parsed reply and result 0; a parsed reply with another result shows the
  // server's own message.
  if (reply.parsed && reply.result == 0)
    showFeedbackAlert(localized("提交成功"), localized("感谢您宝贵的建议，我们一直在关注！"));
  else
    showFeedbackAlert(localized("抱歉，未成功.."), reply.retMsg);
  endConnection();
}
