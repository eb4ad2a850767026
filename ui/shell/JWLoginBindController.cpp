/*
 * Builds a two-part scrolling page from two other screens' views and passes the "完成" tap to one of
 * their forms. The constructor makes both child controllers and sizes their views, loadView()
 * builds the scroll view and the two clipped parts, and viewDidLoad() then puts the children's
 * views into those parts, so the three must run in that order. The scroll offset is the one record
 * of which part is shown: handleButtons() moves it and onDoneButton() reads it through
 * registrationShown(). A login's outcome comes back as a notification, which unlocks the embedded
 * login form.
 */
#include "ui/shell/JWLoginBindController.h"

#include "platform/NotificationCenter.h"
#include "ui/kit/JWFactory.h"
#include "ui/shell/JWAppDelegate.h"
#include "ui/shell/JWFormsArtwork.h"
#include "ui/shell/JWLoginViewController.h"
#include "ui/shell/JWRegisterController.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Touch.h"

using namespace uikit;
namespace m = shellmetrics;

namespace {

// What the storyboard held: each part a choice row over its form.
constexpr double kBindChoiceHeight = 40;
// The login form shows its two fields and its progress row, not its own
// buttons: "完成" logs in.
const Rect kBindLoginForm{0, 40, 320, 150};
// Both forms start at 40, right under the choice row. The login form ends at 40 + 150 = 190,
// exactly its part's height; this one ends at 240, inside the 250 of its part.
const Rect kBindRegisterForm{0, 40, 320, 200};
constexpr double kBindLoginPartHeight = 190;
constexpr double kBindRegisterPartHeight = 250;

// The button is 40 - 12 = 28 high and starts at 6, which leaves 6 free above and below it in the
// choice row.
std::shared_ptr<Button> bindChoiceButton(const std::string& title) {
  auto button = std::make_shared<Button>(Rect{10, 6, 300, kBindChoiceHeight - 12});
  button->setTitle(localized(title), ControlStateNormal);
  button->setTitleColor(m::kLightGrey, ControlStateNormal);
  button->titleLabel()->setFont(Font::systemFont(15));
  button->titleLabel()->setTextAlignment(TextAlignment::Left);
  button->setImageEdgeInsets({0, 0, 0, 0});
  return button;
}

}  // namespace

JWLoginBindController::JWLoginBindController() {
  jwartwork::registerFormsArtwork();
  // 1.
  loginCon_ = std::dynamic_pointer_cast<JWLoginViewController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier("JWLoginViewController"));
  // The cast gives null both when the registry has no such screen and when it returns one of
  // another type; the form is then made directly, so loginCon_ is set from here on.
  if (!loginCon_) loginCon_ = std::make_shared<JWLoginViewController>();
  // An embedded form ignores the login notifications in its handleNotify(), so the login screen at
  // the root of the stack handles each of them alone.
  loginCon_->setEmbedded(true);
  // The login screen's root view clips to its bounds, so this 150-high frame is what cuts off its
  // own buttons. Asking for view() also has to come before the next line, because the history
  // button is made in that screen's loadView().
  loginCon_->view()->setFrame(kBindLoginForm);
  loginCon_->loginHistoryButton()->setHidden(true);
  // 2.
  registerCon_ = std::dynamic_pointer_cast<JWRegisterController>(
      ScreenRegistry::instantiateViewControllerWithIdentifier("JWRegisterController"));
  if (!registerCon_) registerCon_ = std::make_shared<JWRegisterController>();
  registerCon_->setControllerFrom(JWRegisterController::kFromLoginBind);
  registerCon_->view()->setFrame(kBindRegisterForm);
  // 3.
  selectedImage_ = Image::named("round_choice_check.png");
  unselectedImage_ = Image::named("round_choice_check2.png");
}

JWLoginBindController::~JWLoginBindController() { observers_.clear(); }

// With a root 480 high the content is 190 + 480 = 670 high, so the largest offset is 670 - 480 =
// 190, just the top of the registration part. With the part's own 250 alone, the content would end
// before the part could reach the top.
void JWLoginBindController::loadView() {
  auto root = std::make_shared<View>(Screen::bounds());
  scrollView_ = std::make_shared<ScrollView>(root->bounds());
  scrollView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  scrollView_->setBackgroundColor(Color::clear());
  root->addSubview(scrollView_);
  loginSalverView_ = std::make_shared<View>(Rect{0, 0, 320, kBindLoginPartHeight});
  regisSalverView_ = std::make_shared<View>(Rect{0, kBindLoginPartHeight, 320, kBindRegisterPartHeight});
  for (const auto& part : {loginSalverView_, regisSalverView_}) {
    part->setBackgroundColor(Color::clear());
    part->setClipsToBounds(true);
    scrollView_->addSubview(part);
  }
  chooseLoginButton_ = bindChoiceButton("已有岚衡证券账号，登录并关联");
  loginSalverView_->addSubview(chooseLoginButton_);
  chooseRegisButton_ = bindChoiceButton("还没有账号，注册并关联");
  regisSalverView_->addSubview(chooseRegisButton_);
  // The registration part can scroll up to the top.
  scrollView_->setContentSize({320, kBindLoginPartHeight + std::max(kBindRegisterPartHeight, root->bounds().height())});
  setView(root);
}

void JWLoginBindController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  // The handlers below are stored in objects this controller owns, so they hold it weakly; a
  // shared_ptr in them would keep it alive for good.
  std::weak_ptr<JWLoginBindController> weak = std::static_pointer_cast<JWLoginBindController>(shared_from_this());
  // 1.
  setTitle(localized("第二步，关联"));
  view()->setBackgroundColor(m::kScreenBackground);
  navigationItem().hidesBackButton = true;
  navigationItem().leftBarButtonItem = JWFactory::backButtonAddTo(this);
  // 2.
  doneButton_ = std::make_shared<Button>(Rect{272, 9, 48, 25});
  doneButton_->setBackgroundImage(Image::named("topbtn_finish.png").stretchableImage(10, 10), ControlStateNormal);
  doneButton_->setTitleEdgeInsets({0, 1, 0, 0});
  doneButton_->setTitle(localized("完成"), ControlStateNormal);
  doneButton_->titleLabel()->setFont(Font::boldSystemFont(15));
  doneButton_->setTitleColor(m::kLightGrey, ControlStateNormal);
  doneButton_->addTarget([weak](Control&) { if (auto s = weak.lock()) s->onDoneButton(); }, ControlEventTouchUpInside);
  auto item = std::make_shared<BarButtonItem>();
  item->customView = doneButton_;
  navigationItem().rightBarButtonItem = item;
  setTitle(localized("第二步，关联"));  // shows the bar items
  // 3.
  loginSalverView_->addSubview(loginCon_->view());
  regisSalverView_->addSubview(registerCon_->view());
  // 4.
  chooseLoginButton_->setTag(kChooseLoginTag);
  chooseRegisButton_->setTag(kChooseRegisterTag);
  chooseLoginButton_->setImage(selectedImage_, ControlStateNormal);
  chooseRegisButton_->setImage(unselectedImage_, ControlStateNormal);
  for (const auto& button : {chooseLoginButton_, chooseRegisButton_}) {
    // The button owns the handler that keeps this pointer, so the pointer cannot outlive it. A
    // captured shared_ptr would make the button own itself.
    Button* raw = button.get();
    button->addTarget([weak, raw](Control&) { if (auto s = weak.lock()) s->handleButtons(*raw); },
                      ControlEventTouchUpInside);
  }
  // onLogin() locks the embedded form, and its own handleNotify() returns early, so without this
  // observer the fields would stay disabled after a failed login.
  observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyLoginResponse, nullptr, [weak](const platform::Notification&) {
        // Whatever the outcome, the embedded form can be used again.
        if (auto self = weak.lock()) self->loginCon_->setLoginFormEnabled(true);
      }));
}

void JWLoginBindController::viewWillAppear(bool animated) {
  JWBaseViewController::viewWillAppear(animated);
  // The registration finds the login screen, the root of this stack, with the authorised identity.
  if (auto* nav = navigationController())
    registerCon_->setNavController(std::static_pointer_cast<NavigationController>(nav->shared_from_this()));
}

// Reads the live offset, so dragging the page counts as much as a tap on a choice. An offset of 10
// still means login, 190 means registration; before loadView() the answer is false.
bool JWLoginBindController::registrationShown() const {
  return scrollView_ && scrollView_->contentOffset().y > kRegisterPartOffset;
}

// Either button switches to the part not shown, so the sender is not looked at. The target is
// worked out once, before the animated scroll starts, because the offset may still be the old one
// when the two images are set.
void JWLoginBindController::handleButtons(Button&) {
  const bool toRegistration = !registrationShown();
  scrollView_->setContentOffset({0, toRegistration ? loginSalverView_->frame().height() : 0}, true);
  chooseRegisButton_->setImage(toRegistration ? selectedImage_ : unselectedImage_, ControlStateNormal);
  chooseLoginButton_->setImage(toRegistration ? unselectedImage_ : selectedImage_, ControlStateNormal);
}

// The child form's own handler does the work with its own checks. While a login is running, the
// login handler takes the tap as a cancel.
void JWLoginBindController::onDoneButton() {
  if (registrationShown() && registerCon_->registerButton()->isEnabled())
    registerCon_->onRegisterButton();
  else
    loginCon_->onLogin();
}

// Both forms' views lie inside this view, so one call closes the keyboard whichever form has it.
void JWLoginBindController::touchesEnded(const TouchList& touches) {
  view()->endEditing(true);
  JWBaseViewController::touchesEnded(touches);
}
