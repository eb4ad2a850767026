/*
 * Builds the share editor and carries one share from the button to its result. The share button
 * shows the progress layer and passes the text to the open-platform manager; the outcome comes
 * back as a notification, which hides the layer and, for a success, asks the delegate to dismiss
 * the screen. The nickname is read from the manager at load, at every appearance and whenever the
 * manager's nickname observer fires. The views exist only after viewDidLoad, so the share type may
 * be set earlier but the buttons' handlers may not run earlier.
 */
#include "ui/shell/JWSharedEditController.h"

#include "platform/NotificationCenter.h"
#include "ui/shell/JWFormsArtwork.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/shell/JWShellArtwork.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ViewController.h"

using namespace uikit;

namespace {

// Looks its background up by name, so the artwork must be registered before this is called. The
// frame is only a default: the back button replaces it to start at x = 12.
std::shared_ptr<Button> sharedEditBarButton(const std::string& title, const char* background, Color titleColor) {
  auto button = std::make_shared<Button>(Rect{0, 9, 40, 26});
  button->titleLabel()->setFont(Font::boldSystemFont(15));
  button->setTitleEdgeInsets({0, 1, 0, 0});
  button->setTitle(localized(title), ControlStateNormal);
  button->setTitleColor(titleColor, ControlStateNormal);
  button->setBackgroundImage(Image::named(background), ControlStateNormal);
  return button;
}

}  // namespace

JWSharedEditController::JWSharedEditController() = default;

// The nickname observer is known by a plain number and has to be removed by hand. The lock fails
// when the view never loaded or the manager is gone, and then there is nothing to remove.
JWSharedEditController::~JWSharedEditController() {
  if (auto manager = observedManager_.lock()) manager->removeNickNameObserver(nickObserver_);
}

// The heights are those of the 568- and 480-point screens less 64 points: 504 and 416.
void JWSharedEditController::loadView() {
  setView(std::make_shared<View>(Rect{0, 0, 320, Screen::isTall() ? 504.0 : 416.0}));
}

void JWSharedEditController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  auto manager = JWOpenPlatformsManager::sharedInstance();
  jwartwork::registerFormsArtwork();
  jwartwork::registerShellArtwork();
  view()->setBackgroundColor(palette::kScreenBackground);
  // The box behind the text and the thumbnail, and the strip behind the name.
  backgroundImageView_ = std::make_shared<ImageView>(Rect{6, 30, 308, 160});
  backgroundImageView_->setImage(Image::named("Login_box.png").stretchableImage(10, 10));
  topBgImageView_ = std::make_shared<ImageView>(Rect{0, 0, 320, 30});
  topBgImageView_->setImage(Image::named("menu_bg.png").stretchableImage(10, 10));
  view()->addSubview(backgroundImageView_);
  view()->addSubview(topBgImageView_);
  nameLabel_ = std::make_shared<Label>(Rect{12, 8, 296, 22});
  nameLabel_->setBackgroundColor(Color::clear());
  nameLabel_->setTextColor(palette::kPaleTitleGrey);
  nameLabel_->setFont(Font::systemFont(14));
  textView_ = std::make_shared<TextView>(Rect{12, 34, 200, 150});
  textView_->setBackgroundColor(Color::whiteColor());
  textView_->setFont(Font::systemFont(15));
  thumbImageView_ = std::make_shared<ImageView>(Rect{224, 34, 84, 126});
  // Read once, at load: a thumbnail the manager gets later does not reach this view.
  thumbImageView_->setImage(manager->thumbImage());
  // Covers the whole view and is added last, so it lies over the text while a share runs. The bar
  // buttons are outside it, which is why hideHud also disables the share button.
  progressView_ = std::make_shared<View>(view()->bounds());
  progressView_->setBackgroundColor(palette::kBlack40);
  indicator_ = std::make_shared<JWActivityIndicatorView>(Point{160, 120});
  progressView_->addSubview(indicator_);
  progressView_->setHidden(true);
  for (const auto& v : std::initializer_list<std::shared_ptr<View>>{nameLabel_, textView_, thumbImageView_, progressView_})
    view()->addSubview(v);

  // The buttons belong to this screen and keep their closures; a shared pointer in them would form
  // a cycle and the screen would never be freed.
  std::weak_ptr<ViewController> weak = weak_from_this();
  cancelButton_ = sharedEditBarButton("返回", "topbtn_edit.png", palette::kPaleTitleGrey);
  cancelButton_->setFrame({12, 9, 40, 26});
  cancelButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWSharedEditController>(weak.lock())) self->onCancelButton();
      },
      ControlEventTouchUpInside);
  shareButton_ = sharedEditBarButton("分享", "topbtn_finish.png", Color::whiteColor());
  shareButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWSharedEditController>(weak.lock())) self->onShareButton();
      },
      ControlEventTouchUpInside);
  auto left = std::make_shared<BarButtonItem>();
  left->customView = cancelButton_;
  navigationItem().leftBarButtonItem = left;
  auto right = std::make_shared<BarButtonItem>();
  right->customView = shareButton_;
  navigationItem().rightBarButtonItem = right;

  resultToken_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifySharedResultRespons, nullptr, [weak](const platform::Notification& n) {
        if (auto self = std::static_pointer_cast<JWSharedEditController>(weak.lock())) self->onSharedResultResponse(n);
      });
  // Kept so that the destructor takes the observer off the very manager it was added to, without
  // prolonging that manager's life.
  observedManager_ = manager;
  nickObserver_ = manager->addNickNameObserver([weak] {
    if (auto self = std::static_pointer_cast<JWSharedEditController>(weak.lock())) self->showNickName();
  });
  showNickName();
}

// Clears a progress layer left from an earlier showing and reads the name again, as the share type
// may have changed since the view loaded.
void JWSharedEditController::viewDidAppear(bool animated) {
  JWBaseViewController::viewDidAppear(animated);
  textView_->becomeFirstResponder();
  hideHud(true);
  showNickName();
}

// Every type but Sina Weibo shows the QQ nickname, so QQ zone and Tencent Weibo share one identity
// here.
void JWSharedEditController::showNickName() {
  auto manager = observedManager_.lock();
  if (!manager || !nameLabel_) return;
  nameLabel_->setText(sharedType_ == JWSharedTypeSinaWeibo ? manager->sinaNickName() : manager->qqNickName());
}

// `hidden` doubles as the share button's enabled state, so a second share cannot be started from
// it while one is running. Before the view has loaded the call does nothing.
void JWSharedEditController::hideHud(bool hidden) {
  if (!progressView_) return;
  progressView_->setHidden(hidden);
  shareButton_->setEnabled(hidden);
  if (hidden)
    indicator_->stopAnimating();
  else
    indicator_->startAnimating();
}

// The progress goes up before the manager is called: a result posted during the call would
// otherwise be handled first, and the layer would then stay up. The text is set first because the
// share call takes only the type.
void JWSharedEditController::onShareButton() {
  hideHud(false);
  auto manager = JWOpenPlatformsManager::sharedInstance();
  manager->setContentString(textView_->text());
  manager->sharedMessageDirectlyWithSharedType(sharedType_);
}

// The progress is hidden whatever the outcome. A code of 0 without the failure key dismisses; a
// code of 0 with that key, another code, or a missing code (nullopt, which differs from an
// optional 0) leaves the editor open.
void JWSharedEditController::onSharedResultResponse(const platform::Notification& n) {
  hideHud(true);
  // Only an explicit 0 is a share that went through.
  if (n.userInfo.contains(kKeyFailure) || n.userInfo.getInt64(kKeyResultCode) != std::optional<int64_t>(0)) return;
  dismissEditor();
}

// Only the screen is left: a share already handed to the manager is not called off here.
void JWSharedEditController::onCancelButton() { dismissEditor(); }

// The screen does not remove itself. Without a living delegate only the keyboard goes away.
void JWSharedEditController::dismissEditor() {
  textView_->resignFirstResponder();
  if (auto d = delegate_.lock()) d->sharedEditControllerShouldDismiss(*this);
}
