/*
 * Shows a panel of six share targets and carries a share from the tap to its edit screen. A tap
 * makes this panel the sharing one and hands the type to JWOpenPlatformsManager, whose callback
 * opens the editor. If a notification asks for a binding meanwhile, the authorisation page opens,
 * and the token it yields is passed back to the manager. Both screens live in one navigation
 * controller, which present creates and dismissPresented drops. Closing the panel itself is left
 * to its delegate.
 */
#include "ui/shell/JWSharedController.h"

#include "ui/kit/JWControlsArtwork.h"
#include "ui/shell/JWMenuController.h"
#include "ui/shell/JWOpenPlatformsManager.h"
#include "ui/trade/JWOrdersArtwork.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {
struct SharedTarget {
  int type;
  const char* title;
};
// Passes the panel's calls on to a quote screen, which cannot name the panel.
class SharedPanelQuoteBridge final : public JWSharedControllerDelegate {
 public:
  // Only the cancel call is passed on, and nothing happens once the opener is gone. The share
  // button's call keeps the base class's behaviour.
  explicit SharedPanelQuoteBridge(std::weak_ptr<JWQSharedPanelDelegate> opener) : opener_(std::move(opener)) {}
  void sharedControllerDidTouchedCancelButton(JWSharedController& panel) override {
    if (auto opener = opener_.lock()) opener->sharedControllerDidTouchedCancelButton(panel);
  }

 private:
  std::weak_ptr<JWQSharedPanelDelegate> opener_;
};

// The panel whose share is under way: it alone answers the authorisation
// request and binds the identity granted, when more than one panel lives
// (a quote screen's and a today card's).
std::weak_ptr<JWSharedController>& sharingPanel() {
  // Held weakly, so a closed panel is not kept alive by it. Once that panel is gone, the lock
  // gives null and the remaining panels ignore the notifications until one of them is tapped.
  static std::weak_ptr<JWSharedController> panel;
  return panel;
}

// The order here is the order on the panel, filled row by row, three to a row.
constexpr SharedTarget kSharedTargets[] = {
    {JWSharedTypeWeChatSession, "微信好友"}, {JWSharedTypeWeChatTimeline, "朋友圈"}, {JWSharedTypeQQFriend, "QQ好友"},
    {JWSharedTypeQZone, "QQ空间"},           {JWSharedTypeTencentWeibo, "腾讯微博"}, {JWSharedTypeSinaWeibo, "新浪微博"},
};
}  // namespace

JWSharedController::JWSharedController() = default;

JWSharedController::~JWSharedController() = default;

void JWSharedController::setQuoteDelegate(std::weak_ptr<JWQSharedPanelDelegate> delegate) {
  // An expired opener clears the delegate altogether, whichever setter installed it.
  if (delegate.expired()) {
    quoteBridge_.reset();
    delegate_.reset();
    return;
  }
  auto bridge = std::make_shared<SharedPanelQuoteBridge>(std::move(delegate));
  // delegate_ is weak, so quoteBridge_ has to own the bridge; otherwise it would die when this
  // method returns.
  quoteBridge_ = bridge;
  delegate_ = bridge;
}

int JWSharedController::getBindTypeWithSharedTyep(int) const { return JWBindTypeSina; }

void JWSharedController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  // The panel's tray and its cancel button's face, for a panel opened first.
  jwartwork::registerControlsArtwork();
  jwartwork::registerOrdersArtwork();
  view()->setBackgroundColor(palette::kScreenBackground);
  background_ = std::make_shared<ImageView>(Image::named("popup_bg.png").stretchableImage(10, 10));
  background_->setFrame(view()->bounds());
  background_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  view()->addSubview(background_);
  std::weak_ptr<ViewController> weak = weak_from_this();
  for (std::size_t i = 0; i < std::size(kSharedTargets); ++i) {
    // Column is i % 3 and row is i / 3: the fifth button (i = 4) lands at x = 10 + 102 = 112, y =
    // 14 + 64 = 78.
    auto button = std::make_shared<Button>(Rect{10 + double(i % 3) * 102, 14 + double(i / 3) * 64, 96, 56});
    button->setTitle(localized(kSharedTargets[i].title), ControlStateNormal);
    button->setTitleColor(palette::kEmphasisGrey, ControlStateNormal);
    button->titleLabel()->setFont(Font::systemFont(14));
    button->addTarget(
        [weak, type = kSharedTargets[i].type](Control&) {
          if (auto self = std::static_pointer_cast<JWSharedController>(weak.lock())) self->onSharedButton(type);
        },
        ControlEventTouchUpInside);
    buttons_.push_back(button);
    view()->addSubview(button);
  }
  cancelButton_ = std::make_shared<Button>(Rect{10, 150, 300, 40});
  cancelButton_->setTitle(localized("取消"), ControlStateNormal);
  cancelButton_->setBackgroundImage(Image::named("topbtn_edit.png").stretchableImage(10, 10), ControlStateNormal);
  cancelButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWSharedController>(weak.lock())) self->onCancelButton();
      },
      ControlEventTouchUpInside);
  view()->addSubview(cancelButton_);
  auto& center = platform::NotificationCenter::defaultCenter();
  // Observing starts with the view's loading, so a panel whose view was never loaded answers
  // neither notification.
  for (const char* name : {kNotifyShowSharedBindRequst, kNotifySharedAccessTokenSuccessful})
    tokens_.push_back(center.addObserver(name, nullptr, [weak](const platform::Notification& n) {
      if (auto self = std::static_pointer_cast<JWSharedController>(weak.lock())) self->handle(n);
    }));
}

void JWSharedController::setFitTodaySharedStyle() {
  // Called for its effect: it loads the view, and viewDidLoad creates the background_ used next.
  view();
  background_->setHidden(true);
  view()->setBackgroundColor(palette::kPanelBackground);
}

// The login state is read from the window's root: a JWMenuController there means logged in. No
// window or no root counts as logged out.
bool JWSharedController::isUserLoggedIn() {
  Window* window = Window::applicationWindow();
  return window && dynamic_cast<JWMenuController*>(window->rootViewController().get()) != nullptr;
}

void JWSharedController::onSharedButton(int sharedType) {
  // Keeps the panel alive to the end of the method, since the delegate's calls may release it.
  auto self = std::static_pointer_cast<JWSharedController>(shared_from_this());
  // Set before the manager is called, because handle ignores a binding request unless this panel
  // is already the sharing one.
  sharingPanel() = self;
  if (auto d = delegate_.lock()) d->sharedControllerDidTouchedSharedButton(*this);
  std::weak_ptr<ViewController> weak = self;
  JWOpenPlatformsManager::sharedInstance()->sendSharedType(sharedType, [weak, sharedType] {
    if (auto self = std::static_pointer_cast<JWSharedController>(weak.lock())) self->openEditor(sharedType);
  });
  // The panel closes at once, without waiting for the callback. The callback holds it weakly, so
  // no editor opens if the panel has been released by then.
  onCancelButton();
}

void JWSharedController::onCancelButton() {
  if (auto d = delegate_.lock()) d->sharedControllerDidTouchedCancelButton(*this);
}

void JWSharedController::present(std::shared_ptr<ViewController> screen) {
  // The first screen becomes the root of a new navigation controller. A later one, such as the
  // editor after an authorisation, is pushed on top of it.
  if (!navController_) {
    navController_ = std::make_shared<JWBaseNavController>(std::move(screen));
  } else {
    navController_->pushViewController(std::move(screen), true);
  }
  // A sheet already on screen needs only the push; presenting it again would restart the slide.
  if (navController_->view()->window()) return;
  Window* window = Window::applicationWindow();
  const auto root = window ? window->rootViewController() : nullptr;
  // As a child of the root the panel stays alive while its sheet is up, even if its opener has let
  // it go. heldByRoot_ records that the tie was made here, so dismissPresented leaves any other
  // parent alone.
  if (root && !parentViewController()) {
    root->addChildViewController(shared_from_this());
    heldByRoot_ = true;
  }
  // The frames are the screen's, the sheet directly under the status bar;
  // it slides into the root's view, which starts below the status bar.
  const bool tall = Screen::isTall();
  // With the root's view starting at y = 20, the shown frame moves from 20 to 0 and the tall start
  // frame from 568 to 548. Without a root nothing is shifted.
  const Point rootOrigin = root ? root->view()->convertPointToView({0, 0}, nullptr) : Point{0, 0};
  const Rect begin{0, tall ? 568.0 : 480.0, 320, tall ? 548.0 : 460.0};
  const Rect shown{0, 20, 320, tall ? 548.0 : 460.0};
  navController_->bePresentedAsModalViewControllerBeginFrame(begin.offsetBy(-rootOrigin.x, -rootOrigin.y),
                                                             shown.offsetBy(-rootOrigin.x, -rootOrigin.y));
}

void JWSharedController::dismissPresented() {
  if (navController_) navController_->dismissedSelf();
  navController_.reset();
  bindController_.reset();
  if (heldByRoot_) {
    // Cleared before the removal, which may drop the last reference to the panel; callers hold one
    // of their own across this method.
    heldByRoot_ = false;
    removeFromParentViewController();
  }
}

void JWSharedController::openEditor(int sharedType) {
  // The manager's callback may arrive after a logout, and then no editor opens.
  if (!isUserLoggedIn()) return;
  auto editor = std::make_shared<JWSharedEditController>();
  editor->setDelegate(std::shared_ptr<JWSharedEditControllerDelegate>(
      std::static_pointer_cast<JWSharedController>(shared_from_this()), static_cast<JWSharedEditControllerDelegate*>(this)));
  editor->setSharedType(sharedType);
  present(editor);
}

void JWSharedController::handle(const platform::Notification& n) {
  if (!isUserLoggedIn()) return;
  if (sharingPanel().lock().get() != this) return;
  if (n.name == kNotifyShowSharedBindRequst) {
    // A repeated request while the page is open steps its web view back instead of stacking a
    // second page.
    if (bindController_) {
      if (auto* web = bindController_->webView()) web->goBack();
      return;
    }
    bindController_ = std::make_shared<JWSharedBindController>();
    // Must come before present, since viewDidLoad reads the button title and the address set here.
    bindController_->setControllerType(2, n.userInfo.getInteger<int>(kKeyBindType).value_or(0));
    bindController_->setDelegate(std::shared_ptr<JWSharedBindControllerDelegate>(
        std::static_pointer_cast<JWSharedController>(shared_from_this()),
        static_cast<JWSharedBindControllerDelegate*>(this)));
    present(bindController_);
  } else if (n.name == kNotifySharedAccessTokenSuccessful) {
    const auto* openID = n.userInfo.getString(kKeyOpenID);
    const auto* token = n.userInfo.getString(kKeyToken);
    // Missing values are passed as empty strings and type 0. The authorisation page is not closed
    // here; it stays beneath an editor opened afterwards.
    JWOpenPlatformsManager::sharedInstance()->bindingOpenID(openID ? *openID : "", token ? *token : "",
                                                             n.userInfo.getInteger<int>(kKeyBindType).value_or(0));
  }
}

bool JWSharedController::sharedEditControllerShouldDismiss(JWSharedEditController&) {
  // dismissPresented drops the root's hold on the panel, and the lines after it still use this
  // object.
  auto keep = shared_from_this();
  // The page the editor came after (an authorisation) leaves with it.
  dismissPresented();
  // onSharedButton has already sent this call once, so the delegate can receive it twice for one
  // share.
  onCancelButton();
  return true;
}

// Going back from the authorisation page removes only the sheet; unlike the editor's dismissal, it
// does not call the panel's delegate.
void JWSharedController::bindControllerShouldDismiss(JWSharedBindController&) {
  auto keep = shared_from_this();
  dismissPresented();
}
