/*
 * Builds a row of buttons whose tags are their indexes and keeps one of them drawn as selected.
 * Touches and valid calls of setSelectedSegmentIndex both pass through buttonTouched, which stores
 * the index, redraws the row and then sends the action. showSelection changes looks only, so
 * setArray and a negative index can use it without telling the target.
 */
#include "ui/kit/JWSegment.h"

#include "ui/kit/JWControlsArtwork.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {

const Color kSelectedTitle = palette::kEmphasisGrey;
const Color kOtherTitle = palette::kSecondaryGrey;

}  // namespace

JWSegment::JWSegment(const Rect& frame) : View(frame), font_(Font::boldSystemFont(14)) {
  jwartwork::registerControlsArtwork();
  background_ = std::make_shared<ImageView>(Image::named("moving_seg_bg.png").stretchableImage(10, 10));
  background_->setFrame({0, 0, frame.width(), frame.height()});
  addSubview(background_);
  buttons_.reserve(10);
  unSelectedImage_ = Image::named("seg_off_new.png").stretchableImage(2, 4);
  selectedImage_ = Image::named("seg_on_new.png").stretchableImage(2, 4);
}

void JWSegment::setArray(const std::vector<std::string>& titles) {
  if (titles.empty()) return;
  for (const auto& button : buttons_) button->removeFromSuperview();
  buttons_.clear();
  titles_ = titles;
  const Rect b = bounds();
  // A view 300 wide with 3 titles gives segments 100 wide at x 0, 100 and 200.
  const double width = b.width() / double(titles.size());
  for (std::size_t i = 0; i < titles.size(); ++i) {
    auto button = std::make_shared<Button>(Rect{double(i) * width, 0, width, b.height()});
    button->setTitle(titles[i], ControlStateNormal);
    button->titleLabel()->setFont(font_);
    button->setBackgroundImage(selectedImage_, ControlStateHighlighted);
    button->setTag(std::int64_t(i));
    button->addTarget(guard_.wrap(this, [this](Control& sender) { buttonTouched(static_cast<Button&>(sender)); }),
                      ControlEventTouchUpInside);
    addSubview(button);
    buttons_.push_back(button);
  }
  selectedSegmentIndex_ = 0;
  showSelection(0);
}

// Tags start at 0, so an index of -1 matches no button and draws them all as unselected.
void JWSegment::showSelection(int index) {
  for (const auto& button : buttons_) {
    const bool selected = button->tag() == index;
    button->setTitleColor(selected ? kSelectedTitle : kOtherTitle, ControlStateNormal);
    button->setBackgroundImage(selected ? selectedImage_ : unSelectedImage_, ControlStateNormal);
  }
}

void JWSegment::buttonTouched(Button& button) {
  selectedSegmentIndex_ = int(button.tag());
  showSelection(selectedSegmentIndex_);
  // Sent last, so that the action already finds the new index and looks in place, and may itself
  // replace the segments.
  targetAction_.send(nullptr);
}

void JWSegment::setSelectedSegmentIndex(int index) {
  // Handled before the cast below, which would turn a negative index into a huge one. With no
  // segments built, even index 0 is ignored.
  if (index < 0) {
    showSelection(-1);
    return;
  }
  if (std::size_t(index) >= buttons_.size()) return;
  auto keep = buttons_[std::size_t(index)];  // the action may rebuild the segments
  buttonTouched(*keep);
}

void JWSegment::setFont(const Font& font) {
  if (font == font_) return;
  font_ = font;
  // Covers the existing segments; setArray gives later ones the stored font.
  for (const auto& button : buttons_) button->titleLabel()->setFont(font);
}

void JWSegment::setSelectedImage(const Image& image) {
  if (jwartwork::isSameImage(image, selectedImage_)) return;
  selectedImage_ = image;
  // showSelection sets only the normal state, so the highlighted image has to be replaced here.
  for (const auto& button : buttons_) button->setBackgroundImage(image, ControlStateHighlighted);
  // Redraws by selecting the current index again, which also sends the action when that segment
  // exists.
  setSelectedSegmentIndex(selectedSegmentIndex_);
}

void JWSegment::setUnSelectedImage(const Image& image) {
  if (jwartwork::isSameImage(image, unSelectedImage_)) return;
  unSelectedImage_ = image;
  setSelectedSegmentIndex(selectedSegmentIndex_);
}

void JWSegment::addTarget(std::weak_ptr<const void> target, JWTargetAction::Action action, unsigned) {
  targetAction_.set(std::move(target), std::move(action));
}

void JWSegment::changeFrame(const Rect& frame) {
  if (buttons_.empty()) return;
  const double width = frame.width() / double(buttons_.size());
  for (const auto& button : buttons_) {
    const Rect f = button->frame();
    button->setFrame({f.x(), f.y(), width, f.height()});
  }
}
