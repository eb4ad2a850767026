/*
 * Builds the tray and its buttons, then turns touches into title, background and alpha changes.
 * The constructor works out the frames first, because setupButtons creates the buttons from them.
 * Each choice carries its index into titles_ as its tag, and onButtonAction uses that tag to find
 * the new root title and the button to draw as selected. The delegate hears of the choice before
 * the tray is toggled.
 */
#include "ui/kit/JWPopupButtons.h"

#include "platform/Log.h"
#include "ui/kit/JWControlsArtwork.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

std::shared_ptr<JWPopupButtons> JWPopupButtons::initWithRootButtonFrame(const Rect& rootFrame,
                                                                        const std::vector<std::string>& titles,
                                                                        std::weak_ptr<JWPopupButtonsDelegate> delegate,
                                                                        View* view) {
  // Callers must expect null here. The constructor cannot take an empty list, since setupButtons
  // reads titles_.front().
  if (titles.empty()) {
    LOG_WARN("popup buttons without titles: none made");
    return nullptr;
  }
  auto control = std::make_shared<JWPopupButtons>(rootFrame, titles, std::move(delegate));
  if (view) view->addSubview(control);
  return control;
}

JWPopupButtons::JWPopupButtons(const Rect& rootFrame, const std::vector<std::string>& titles,
                               std::weak_ptr<JWPopupButtonsDelegate> delegate)
    : titles_(titles), delegate_(std::move(delegate)) {
  jwartwork::registerControlsArtwork();
  const double n = double(titles.size());
  const double x = rootFrame.x(), y = rootFrame.y(), w = rootFrame.width(), h = rootFrame.height();
  // The control reaches up from the root button and shares its bottom edge. With a root frame of
  // {10, 200, 100, 30} and 3 titles this gives {5, 80, 110, 150}; the root button then sits at y
  // 150 - 30 = 120 inside, which is 200 in the parent. The tray is 3 * 30 + 20 = 110 high, leaving
  // a gap of 10 above the root button.
  setFrame({x - 5, y - n * h - 30, w + 10, (n + 1) * h + 30});
  setBackgroundColor(palette::kAlertRed);
  const Rect b = bounds();
  rootButtonFrame_ = {5, b.height() - h, w, h};
  salverFrame_ = {0, 0, b.width(), n * h + 20};
  salver_ = std::make_shared<View>(salverFrame_);
  salver_->setAutoresizingMask(AutoresizingFlexibleTopMargin | AutoresizingFlexibleBottomMargin |
                               AutoresizingFlexibleHeight);
  salver_->setBackgroundColor(palette::kSalverGreen);
  auto tray = std::make_shared<ImageView>(Image::named("popup_bg.png").stretchableImage(10, 10));
  tray->setFrame(salver_->bounds());
  tray->setAutoresizingMask(AutoresizingFlexibleHeight);
  salver_->addSubview(tray);
  addSubview(salver_);
  setupButtons(w, h);
}

void JWPopupButtons::setupButtons(double width, double height) {
  rootButton_ = std::make_shared<Button>(rootButtonFrame_);
  rootButton_->setTitle(titles_.front(), ControlStateNormal);
  // Captures a bare this: the control owns the button, so an owning pointer here would form a
  // cycle.
  rootButton_->addTarget(guard_.wrap(this, [this](Control&) { onRootButtonAction(); }), ControlEventTouchUpInside);
  addSubview(rootButton_);
  for (std::size_t i = 0; i < titles_.size(); ++i) {
    auto button = std::make_shared<Button>(Rect{5, 10 + double(i) * height, width, height});
    button->setAutoresizingMask(AutoresizingFlexibleBottomMargin);
    button->setTag(std::int64_t(i));
    button->setTitle(titles_[i], ControlStateNormal);
    const std::string& image = i == 0 ? selectedImageName_ : unSelectedImageName_;
    button->setBackgroundImage(Image::named(image).stretchableImage(5, 5), ControlStateNormal);
    button->addTarget(guard_.wrap(this, [this](Control& sender) { onButtonAction(static_cast<Button&>(sender)); }),
                      ControlEventTouchUpInside);
    salver_->addSubview(button);
    buttons_.push_back(button);
  }
}

void JWPopupButtons::onRootButtonAction() { salverViewBeginAnimation(); }

void JWPopupButtons::onButtonAction(Button& button) {
  const std::int64_t tag = button.tag();
  // This method is public and may get a button from elsewhere, so the tag is checked before it
  // indexes titles_.
  if (tag < 0 || std::size_t(tag) >= titles_.size()) return;
  rootButton_->setTitle(titles_[std::size_t(tag)], ControlStateNormal);
  for (const auto& choice : buttons_) {
    const std::string& image = choice->tag() == tag ? selectedImageName_ : unSelectedImageName_;
    choice->setBackgroundImage(Image::named(image).stretchableImage(10, 10), ControlStateNormal);
  }
  if (auto delegate = delegate_.lock()) delegate->popupButtonsView(*this, unsigned(tag));
  salverViewBeginAnimation();
}

void JWPopupButtons::salverViewBeginAnimation() {
  AnimationOptions options;
  options.beginFromCurrentState = true;
  auto salver = salver_;
  // Any alpha other than exactly 0 counts as shown and leads to a fade out. The block holds the
  // tray itself, so it does not depend on the control staying alive.
  Animator::animate(kTrayDuration, 0, options, [salver] { salver->setAlpha(salver->alpha() == 0 ? 1 : 0); });
}
