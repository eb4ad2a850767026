/*
 * Shows a panel of buttons over a dimmed view and reports the chosen index to a delegate. The
 * constructor and addButtonWithTitle collect titles; showInView has build turn them into buttons,
 * so titles belong in place before showing. Button taps, touches beside the panel and Escape all
 * end in dismissWithClickedButtonIndex, where visible_ lets only the first one through. One weak
 * slot shared by all sheets remembers the latest shown.
 */
#include "ui/uikit/ActionSheet.h"

#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Touch.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

namespace uikit {

namespace {
constexpr double kButtonHeight = 44;
constexpr double kGap = 8;
constexpr double kTitleHeight = 36;

// Weak, so the slot never keeps a sheet alive; showing another sheet replaces the entry.
std::weak_ptr<ActionSheet>& visible() {
  static std::weak_ptr<ActionSheet> sheet;
  return sheet;
}
}  // namespace

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::string cancelButtonTitle, std::string destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)), cancelTitle_(std::move(cancelButtonTitle)) {
  // Goes in before the others so that its index is 0, which firstOtherButtonIndex relies on.
  if (!destructiveButtonTitle.empty()) {
    destructiveIndex_ = 0;
    titles_.push_back(std::move(destructiveButtonTitle));
  }
  for (auto& t : otherButtonTitles) titles_.push_back(std::move(t));
}

int ActionSheet::addButtonWithTitle(const std::string& title) {
  // The cancel button stays last.
  if (cancelIndex_ >= 0) {
    // The new title takes the cancel button's index and cancel moves up one: with cancel at 1,
    // this returns 1 and cancel becomes 2.
    titles_.insert(titles_.begin() + cancelIndex_, title);
    return cancelIndex_++;
  }
  titles_.push_back(title);
  return int(titles_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(int index) const {
  return index >= 0 && index < int(titles_.size()) ? titles_[std::size_t(index)] : std::string();
}

// With only a destructive and a cancel button, first and end are both 1 and the result is -1.
// Before the first showing cancelIndex_ is still unset, so the end is the number of titles.
int ActionSheet::firstOtherButtonIndex() const {
  const int first = destructiveIndex_ >= 0 ? 1 : 0;
  const int end = cancelIndex_ >= 0 ? cancelIndex_ : int(titles_.size());
  return first < end ? first : -1;
}

void ActionSheet::build() {
  // The index check keeps a sheet that is shown again from gaining a second cancel button.
  if (!cancelTitle_.empty() && cancelIndex_ < 0) {
    titles_.push_back(cancelTitle_);
    cancelIndex_ = int(titles_.size()) - 1;
  }
  const Rect bounds = this->bounds();
  const double titleHeight = title_.empty() ? 0 : kTitleHeight;
  // A title and three buttons give 8 + 36 + 3 × 52 + 8 = 208 points.
  const double height = kGap + titleHeight + double(titles_.size()) * (kButtonHeight + kGap) + kGap;
  panel_ = std::make_shared<View>(Rect{0, bounds.height() - height, bounds.width(), height});
  const bool dark = style_ == ActionSheetStyleBlackTranslucent || style_ == ActionSheetStyleBlackOpaque;
  panel_->setBackgroundColor(
      dark ? palette::kScreenBackground.withAlpha(style_ == ActionSheetStyleBlackOpaque ? 1.0 : 0.9)
           : palette::kEmphasisGrey);
  panel_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleTopMargin);
  double y = kGap;
  if (!title_.empty()) {
    auto label = std::make_shared<Label>(Rect{10, y, bounds.width() - 20, kTitleHeight});
    label->setText(title_);
    label->setTextAlignment(TextAlignment::Center);
    label->setFont(Font::systemFont(13));
    label->setTextColor(dark ? palette::kValueSilver : palette::kSecondaryGrey);
    label->setBackgroundColor(Color::clear());
    panel_->addSubview(label);
    y += titleHeight;
  }
  buttons_.clear();
  for (int i = 0; i < int(titles_.size()); ++i) {
    auto button = std::make_shared<Button>(Rect{20, y, bounds.width() - 40, kButtonHeight});
    button->setTitle(titles_[std::size_t(i)], ControlStateNormal);
    button->titleLabel()->setFont(Font::boldSystemFont(17));
    const Color fill = i == destructiveIndex_ ? palette::kDestructiveRed
                       : i == cancelIndex_    ? palette::kSheetCancel
                                              : palette::kMenuRow;
    button->setBackgroundColor(fill);
    button->setCornerRadius(6);
    button->setTitleColor(Color::whiteColor(), ControlStateNormal);
    // The sheet owns its buttons, so a strong pointer in the handler would form a cycle and
    // neither would be freed.
    std::weak_ptr<View> weak = weak_from_this();
    button->addTarget(
        [weak, i](Control&) {
          if (auto self = std::static_pointer_cast<ActionSheet>(weak.lock()))
            self->dismissWithClickedButtonIndex(i, true);
        },
        ControlEventTouchUpInside);
    panel_->addSubview(button);
    buttons_.push_back(button);
    y += kButtonHeight + kGap;
  }
  addSubview(panel_);
}

void ActionSheet::showInView(View& view) {
  if (visible_) return;
  setFrame(view.bounds());
  setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  setBackgroundColor(palette::kBlack40);
  build();
  view.addSubview(shared_from_this());
  // Must be set before becomeFirstResponder, since canBecomeFirstResponder answers with this flag.
  visible_ = true;
  visible() = std::static_pointer_cast<ActionSheet>(shared_from_this());
  // Takes the keys while up, for the desktop's Escape.
  becomeFirstResponder();
  // The panel is laid out at its resting place, moved so its top meets the bottom edge, then
  // animated back up.
  const Rect rest = panel_->frame();
  Rect below = rest;
  below.origin.y = bounds().height();
  panel_->setFrame(below);
  auto panel = panel_;
  Animator::animate(kDuration, [panel, rest] { panel->setFrame(rest); });
}

void ActionSheet::showInKeyWindow() {
  Window* window = Window::keyWindow();
  // Falls back to the application window when no window is key, and does nothing when there is
  // neither.
  if (!window) window = Window::applicationWindow();
  if (!window) return;
  View* host = window;
  if (const auto& root = window->rootViewController()) host = root->view().get();
  showInView(*host);
}

void ActionSheet::dismissWithClickedButtonIndex(int index, bool animated) {
  if (!visible_) return;
  // Cleared before the delegate is called, so a dismissal from inside its callback returns at
  // once.
  visible_ = false;
  // Another sheet may have taken the slot since, and its entry must stay.
  if (visible().lock().get() == this) visible().reset();
  // Given up before the callback, so any focus the delegate sets there is not undone afterwards.
  if (isFirstResponder()) resignFirstResponder();
  // Kept alive until the delegate has heard and the sheet has gone.
  auto self = std::static_pointer_cast<ActionSheet>(shared_from_this());
  // The delegate hears before the slide-out starts, with the sheet still in its view. If the
  // delegate is gone, the sheet closes all the same.
  if (auto delegate = delegate_.lock()) delegate->actionSheetClickedButtonAtIndex(*this, index);
  if (!animated) {
    removeFromSuperview();
    return;
  }
  Rect below = panel_->frame();
  below.origin.y = bounds().height();
  auto panel = panel_;
  Animator::animate(kDuration, [panel, below] { panel->setFrame(below); }, [self](bool) { self->removeFromSuperview(); });
}

void ActionSheet::touchesEnded(const TouchList& touches) {
  // A tap on the dimmed part outside the panel cancels.
  if (touches.empty() || !panel_) return;
  const Point at = touches.front()->locationInView(this);
  // Without a cancel button the index passed on is -1, so delegates must expect it.
  if (!panel_->frame().contains(at)) dismissWithClickedButtonIndex(cancelIndex_, true);
}

void ActionSheet::keyPressed(const KeyPress& key) {
  // Escape is the tap beside the panel: cancel.
  if (key.key == Key::Escape && visible_) return dismissWithClickedButtonIndex(cancelIndex_, true);
  View::keyPressed(key);
}

std::shared_ptr<ActionSheet> ActionSheet::visibleSheet() { return visible().lock(); }

}  // namespace uikit
