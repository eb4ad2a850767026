/*
 * Builds and runs the progress overlay. sharedOverlay() makes it, still hidden, when the single
 * slot is empty; show() reveals it, makes it the key window and starts the wheel. dismiss() hides
 * it again and empties the slot, so the next sharedOverlay() starts afresh with empty texts. A tap
 * on the close button goes through dismiss() too and then posts a status bar message.
 */
#include "ui/kit/JWHUDWindow.h"

#include "platform/MainQueue.h"
#include "ui/kit/JWAlertArtwork.h"
#include "ui/kit/JWStatusBarWindow.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Screen.h"

using namespace uikit;

namespace {
// The panel and its parts, in the panel's coordinates.
constexpr Size kPanelSize{220, 200};
const Rect kTitleFrame{5, 20, 210, 20};
const Point kIndicatorCentre{110, 100};
const Rect kCloseFrame{170, 15, 31, 31};
const Rect kTipsFrame{5, 160, 210, 20};
const Color kTextColor = palette::kEmphasisGrey;

// Allocated once and not deleted, so an overlay still in the slot at exit is not destroyed during
// static destruction.
std::shared_ptr<JWHUDWindow>& sharedSlot() {
  static auto* slot = new std::shared_ptr<JWHUDWindow>;  // main thread only
  return *slot;
}
}  // namespace

std::shared_ptr<JWHUDWindow> JWHUDWindow::sharedOverlay() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<JWHUDWindow>();
  return slot;
}

// Searches the window list rather than the slot, so asking does not make an overlay.
bool JWHUDWindow::existHUD() {
  for (Window* w : Window::windows()) {
    if (dynamic_cast<JWHUDWindow*>(w)) return true;
  }
  return false;
}

// Drops only the slot's reference: nothing is hidden here, and the overlay lives on while someone
// else holds it.
void JWHUDWindow::releaseHUDWindow() { sharedSlot().reset(); }

JWHUDWindow::JWHUDWindow(const Rect&) : Window(Screen::bounds()) {
  jwartwork::registerAlertArtwork();
  setWindowLevel(kLevel);
  setHidden(true);
  setAlpha(0);
  setUserInteractionEnabled(true);
  setBackgroundColor(Color::clear());
  setOpaque(false);

  const Rect b = bounds();
  // Centred: on a 320 by 480 screen the panel starts at (160 - 110, 240 - 100) = (50, 140).
  contentView_ = std::make_shared<View>(
      Rect{b.midX() - kPanelSize.width / 2, b.midY() - kPanelSize.height / 2, kPanelSize.width, kPanelSize.height});
  contentView_->setBackgroundColor(Color::clear());

  auto background = std::make_shared<ImageView>(Rect{{0, 0}, kPanelSize});
  background->setImage(Image::named("hud_middle_bg.png").stretchableImage(15, 15));
  contentView_->addSubview(background);

  titleLabel_ = std::make_shared<Label>(kTitleFrame);
  tipsLabel_ = std::make_shared<Label>(kTipsFrame);
  for (auto* label : {titleLabel_.get(), tipsLabel_.get()}) {
    label->setTextAlignment(TextAlignment::Center);
    label->setBackgroundColor(Color::clear());
    label->setTextColor(kTextColor);
  }
  titleLabel_->setFont(Font::boldSystemFont(18));
  tipsLabel_->setFont(Font::boldSystemFont(14));
  contentView_->addSubview(titleLabel_);

  indicator_ = std::make_shared<JWActivityIndicatorView>(kIndicatorCentre);
  contentView_->addSubview(indicator_);

  closeButton_ = std::make_shared<Button>(kCloseFrame);
  closeButton_->setBackgroundImage(Image::named("close_half_alpha.png"), ControlStateNormal);
  closeButton_->setImageEdgeInsets({15, 15, 15, 15});
  // The button lives inside this window: no owner cycle through the action.
  closeButton_->addTarget([this](Control&) { handleCloseButton(); }, ControlEventTouchUpInside);
  // Added after the title, whose frame it overlaps from x 170 to 201, so the button lies on top
  // there.
  contentView_->addSubview(closeButton_);
  contentView_->addSubview(tipsLabel_);

  addSubview(contentView_);
}

void JWHUDWindow::setTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  titleLabel_->setText(title);
}

void JWHUDWindow::setTipsMessage(const std::string& tipsMessage) {
  if (tipsMessage == tipsMessage_) return;
  tipsMessage_ = tipsMessage;
  tipsLabel_->setText(tipsMessage);
}

void JWHUDWindow::show() {
  setAlpha(1);
  setHidden(false);
  makeKeyAndVisible();
  indicator_->startAnimating();
}

void JWHUDWindow::dismiss() {
  // The key window returns to the application's, as when a key window hides.
  if (isKeyWindow()) {
    if (Window* app = Window::applicationWindow()) app->makeKeyWindow();
  }
  setAlpha(0);
  setHidden(true);
  indicator_->stopAnimating();
  removeFromSuperview();
  // An overlay made directly leaves the shared one alone. This may drop the last reference to this
  // object, so it comes last and no member is touched after it.
  if (sharedSlot().get() == this) releaseHUDWindow();
}

void JWHUDWindow::handleCloseButton() {
  // Alive until the tap that got here has been delivered.
  auto keep = std::static_pointer_cast<JWHUDWindow>(weak_from_this().lock());
  dismiss();
  JWStatusBarWindow::displayMessage(localized("取消行情切换"));
  // The empty block holds a reference until the main queue runs it, since dismiss() may have
  // emptied the slot while the button's own action was still running.
  if (keep) platform::mainQueue()->async([keep] {});
}
