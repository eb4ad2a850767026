/*
 * Shows queued notices one at a time in a small window over the right end of the status bar, with
 * a second window behind it as background. setDisplayMessage queues a notice, showNextMessage
 * slides it in from above, and after a delay disappearWithAnimationLabel slides it out below and
 * either starts the next or fades both windows out. A label's tag is 1 while it carries a notice
 * and 0 when it is free, and new notices wait as long as either tag is 1.
 */
#include "ui/kit/JWStatusBarWindow.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "platform/MainQueue.h"
#include "ui/kit/JWAlertArtwork.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/TapGestureRecognizer.h"

using namespace uikit;

namespace {
const Rect kWindowFrame{190, 0, 130, 20};
const Rect kBackgroundFrame{0, 0, 320, 20};
const Rect kLabelFrame{0, 0, 125, 20};
constexpr double kIconSize = 20;
// The icon stands this far left of the window's right edge, plus the text.
constexpr double kIconInset = 30;
}  // namespace

namespace {
std::shared_ptr<JWStatusBarWindow>& overlaySlot() {
  // The slot is allocated once and not deleted, so the window is not torn down with the statics at
  // program exit.
  static auto* slot = new std::shared_ptr<JWStatusBarWindow>;  // main thread only
  return *slot;
}
}  // namespace

const std::shared_ptr<JWStatusBarWindow>& JWStatusBarWindow::sharedOverlay() {
  // The window needs its owner in place before it builds its parts.
  auto& slot = overlaySlot();
  if (!slot) {
    slot.reset(new JWStatusBarWindow);
    // Kept out of the constructor because build ends in dismissSelf, whose shared_from_this needs
    // an owning shared_ptr to exist already.
    slot->build();
  }
  return slot;
}

void JWStatusBarWindow::releaseSharedOverlay() {
  // Out of the slot first: what the window does as it goes finds none.
  const auto released = std::exchange(overlaySlot(), nullptr);
  // The local pointer keeps the window alive through this call; animation blocks and delayed calls
  // that captured self can keep it longer.
  if (released) released->hideAtOnce();
}

void JWStatusBarWindow::displayMessage(const std::string& text) { displayMessage(JWStatusMessage(text)); }
void JWStatusBarWindow::displayMessage(const JWStatusMessage& message) { sharedOverlay()->setDisplayMessage(message); }
void JWStatusBarWindow::hide() { sharedOverlay()->hideAtOnce(); }
// The flag is read only when a notice is about to start: one already on screen runs its course,
// and new ones still join the queue. Clearing the flag does not start anything by itself.
void JWStatusBarWindow::disableToAppear(bool disabled) { sharedOverlay()->disabled_ = disabled; }

// Made with the status bar's frame, which gives way to the bar's right end.
JWStatusBarWindow::JWStatusBarWindow() : Window(Rect{{0, 0}, {Screen::bounds().width(), Screen::kStatusBarHeight}}) {
  jwartwork::registerAlertArtwork();
  setFrame(kWindowFrame);
}

JWStatusBarWindow::~JWStatusBarWindow() = default;

void JWStatusBarWindow::build() {
  setWindowLevel(kLevel);
  setClipsToBounds(true);
  setBackgroundColor(Color::clear());
  setOpaque(false);

  background_ = std::make_shared<Window>(kBackgroundFrame);
  background_->setWindowLevel(kBackgroundLevel);
  if (jwIsSystemVersion7()) {
    auto image = std::make_shared<ImageView>(background_->bounds());
    image->setImage(Image::named("status_bar_bg_ios7_1.png").stretchableImage(5, 5));
    background_->addSubview(image);
  } else {
    background_->setBackgroundColor(Color::black());
  }
  background_->setAlpha(1);
  background_->setHidden(false);

  icon_ = std::make_shared<ImageView>(Rect{0, 0, kIconSize, kIconSize});
  addSubview(icon_);
  for (auto& label : labels_) {
    label = std::make_shared<Label>(kLabelFrame);
    label->setTextAlignment(TextAlignment::Right);
    label->setLineBreakMode(LineBreakMode::TruncateTail);
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::whiteColor());
    label->setFont(Font::boldSystemFont(12));
    label->setTag(0);
    addSubview(label);
  }
  const double h = frame().height();
  shownFrame_ = labels_[0]->frame();
  // With a height of 20 a label waits at y -20, shows at 0 and leaves to 20. Both outer places lie
  // outside the window, whose clipping hides them.
  beforeFrame_ = shownFrame_.offsetBy(0, -h);
  afterFrame_ = shownFrame_.offsetBy(0, h);

  // Taps on a notice go nowhere.
  addGestureRecognizer(std::make_shared<TapGestureRecognizer>([](GestureRecognizer&) {}));
  statusBarObserver_ = Screen::observeStatusBarHidden(
      [this](bool hidden) {
        if (hidden) dismissSelf(true);
      },
      true);
  // The background was made visible above, so both windows are put away here until the first
  // notice.
  dismissSelf(true);
}

void JWStatusBarWindow::drawRect(GraphicsContext& context, const Rect& rect) {
  if (jwIsSystemVersion7()) {
    context.drawImage(Image::named("status_bar_bg_ios7.png"), bounds());
  } else {
    context.setFillColor(Color::black());
    context.fillRect(rect);
  }
}

void JWStatusBarWindow::setDisplayMessage(const JWStatusMessage& message) {
  // A newer notice replaces waiting ones of the same topic; those without a topic all stay. The
  // notice on screen has already left the queue and is not affected.
  if (!message.topic().empty())
    std::erase_if(queue_, [&](const JWStatusMessage& waiting) { return waiting.topic() == message.topic(); });
  queue_.push_back(message);
  if (Screen::isStatusBarHidden()) {
    queue_.clear();
    dismissSelf(true);
    return;
  }
  if (labels_[0]->tag() == 1 || labels_[1]->tag() == 1) return;  // waits for the one on screen
  showNextMessage();
}

void JWStatusBarWindow::showNextMessage() {
  if (queue_.empty() || disabled_) return;
  if (Screen::isStatusBarHidden()) {
    queue_.clear();
    return;
  }
  std::shared_ptr<Label> label;
  if (labels_[0]->tag() == 0) {
    label = labels_[0];
  } else if (labels_[1]->tag() == 0) {
    label = labels_[1];
  } else {
    return;
  }
  // Passing false brings the windows back and leaves the queue alone; true would empty it before
  // the next line takes its notice.
  dismissSelf(false);
  setupLabelReadyAppear(label);
  auto self = std::static_pointer_cast<JWStatusBarWindow>(shared_from_this());
  const Rect shown = shownFrame_;
  Animator::animate(
      kSlideDuration,
      [self, label, shown] {
        Rect icon = self->icon_->frame();
        icon.origin.y = shown.y();
        self->icon_->setFrame(icon);
        label->setFrame(shown);
      },
      [self, label](bool) {
        // The notice's time on screen; the delayed call keeps what it needs.
        platform::mainQueue()->after(platform::Seconds(kShowDuration),
                                     [self, label] { self->disappearWithAnimationLabel(label); });
      });
}

void JWStatusBarWindow::setupLabelReadyAppear(const std::shared_ptr<Label>& label) {
  if (queue_.empty()) return;
  // The newest waiting notice goes first, the newest urgent one before all.
  auto next = std::find_if(queue_.rbegin(), queue_.rend(), [](const JWStatusMessage& m) { return m.isUrgent(); });
  if (next == queue_.rend()) next = queue_.rbegin();
  // Copied, because the erase below destroys the queue's own element.
  const JWStatusMessage message = *next;
  // A reverse iterator's base() points one element past the one it refers to, so it is advanced
  // once first. For the last element, base() alone would be end().
  queue_.erase(std::next(next).base());
  label->setText(message.message());
  label->setFrame(beforeFrame_);
  label->setHidden(false);
  label->setTag(1);
  const auto name = message.imageName();
  // A notice without an image gets an empty one, so the previous notice's icon does not linger.
  icon_->setImage(name ? Image::named(*name) : Image());
  const double textWidth = label->font().sizeOfText(message.message()).width;
  // With a text 60 wide in the window of 130, x is 130 - 30 - 60 = 40. The icon ends at 60, 5
  // before the right-aligned text, which starts at 125 - 60 = 65.
  icon_->setFrame({frame().width() - kIconInset - textWidth, beforeFrame_.y(), kIconSize, kIconSize});
}

void JWStatusBarWindow::disappearWithAnimationLabel(const std::shared_ptr<Label>& label) {
  auto self = std::static_pointer_cast<JWStatusBarWindow>(shared_from_this());
  const Rect after = afterFrame_;
  Animator::animate(
      kSlideDuration,
      [self, label, after] {
        Rect icon = self->icon_->frame();
        icon.origin.y = after.y();
        self->icon_->setFrame(icon);
        label->setFrame(after);
      },
      [self, label](bool) {
        // Freed only once the label has slid out, and before showNextMessage looks for a free
        // label.
        label->setTag(0);
        if (!self->queue_.empty()) {
          self->showNextMessage();
        } else {
          self->dismissSelf(true);
        }
      });
}

void JWStatusBarWindow::dismissSelf(bool hide) {
  auto self = std::static_pointer_cast<JWStatusBarWindow>(shared_from_this());
  AnimationOptions easeIn;
  easeIn.curve = AnimationCurve::EaseIn;
  Animator::animate(kFadeDuration, 0, easeIn, [self, hide] {
    for (Window* w : {static_cast<Window*>(self.get()), self->background_.get()}) {
      w->setHidden(hide);
      w->setAlpha(hide ? 0 : 1);
    }
  });
  // Runs as soon as the fade has been requested, not in its completion, so notices queued after
  // this call are kept.
  if (hide) queue_.clear();
}

// Works without an animation and without shared_from_this. The label tags stay as they are: a
// notice under way still frees its label through its own callbacks.
void JWStatusBarWindow::hideAtOnce() {
  queue_.clear();
  for (Window* w : {static_cast<Window*>(this), background_.get()}) {
    w->setHidden(true);
    w->setAlpha(0);
  }
}
