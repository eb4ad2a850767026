/*
 * Image view, button and label that take their look from the shared ThemeManager by name. Each
 * constructor registers for the theme-change notification, and both that and the name setters lead
 * to the same reload. The reload reads the manager's state at that moment, so a new theme must be
 * set there before the notification is posted.
 */
#include "ui/kit/ThemeViews.h"

#include "platform/NotificationCenter.h"
#include "ui/kit/ThemeManager.h"

namespace {
template <class Reload>
platform::ObserverToken observeThemeChange(Reload reload) {
  // The reloads passed in capture a bare `this`, so the observation must not outlast the view that
  // holds the token.
  return platform::NotificationCenter::defaultCenter().addObserver(
      kThemeDidChangeNofication, nullptr, [reload](const platform::Notification&) { reload(); });
}
}  // namespace

ThemeImageView::ThemeImageView() {
  observer_ = observeThemeChange([this] { loadThemeImage(); });
}

ThemeImageView::ThemeImageView(const std::string& imageName) : ThemeImageView() { setImageName(imageName); }

void ThemeImageView::setImageName(const std::string& name) {
  if (name != imageName_) imageName_ = name;
  // Runs for an unchanged name too, so setting the same name again refreshes the picture.
  loadThemeImage();
}

void ThemeImageView::loadThemeImage() {
  // An empty name leaves the current image in place instead of clearing it.
  if (imageName_.empty()) return;
  setImage(ThemeManager::shareInstance()->getThemeImage(imageName_).stretchableImage(leftCapWidth_, topCapHeight_));
}

ThemeButton::ThemeButton() {
  observer_ = observeThemeChange([this] { loadThemeImage(); });
}

std::shared_ptr<ThemeButton> ThemeButton::initWithImage(const std::string& image, const std::string& highlighted) {
  // Each setter below reloads all four images, so the button is briefly without a highlighted one
  // until the second call.
  auto button = std::make_shared<ThemeButton>();
  button->setImageName(image);
  button->setHighligtImageName(highlighted);
  return button;
}

std::shared_ptr<ThemeButton> ThemeButton::initWithBackground(const std::string& background,
                                                             const std::string& highlightedBackground) {
  auto button = std::make_shared<ThemeButton>();
  button->setBackgroundImageName(background);
  button->setBackgroundHighligtImageName(highlightedBackground);
  return button;
}

// `field` is one of the button's four name members, changed in place before the reload reads it.
void ThemeButton::changeName(std::string& field, const std::string& name) {
  if (name != field) field = name;
  loadThemeImage();
}

void ThemeButton::setImageName(const std::string& name) { changeName(imageName_, name); }
void ThemeButton::setHighligtImageName(const std::string& name) { changeName(highligtImageName_, name); }
void ThemeButton::setBackgroundImageName(const std::string& name) { changeName(backgroundImageName_, name); }
void ThemeButton::setBackgroundHighligtImageName(const std::string& name) {
  changeName(backgroundHighligtImageName_, name);
}

// Unlike the image view, an empty name is not skipped: getThemeImage answers with a null image,
// which is then set for that state.
void ThemeButton::loadThemeImage() {
  const auto* theme = ThemeManager::shareInstance();
  setImage(theme->getThemeImage(imageName_), uikit::ControlStateNormal);
  setImage(theme->getThemeImage(highligtImageName_), uikit::ControlStateHighlighted);
  setBackgroundImage(theme->getThemeImage(backgroundImageName_), uikit::ControlStateNormal);
  setBackgroundImage(theme->getThemeImage(backgroundHighligtImageName_), uikit::ControlStateHighlighted);
}

ThemeLabel::ThemeLabel() {
  observer_ = observeThemeChange([this] { setColor(); });
}

// The delegated constructor registers the observer first; setting the name then applies the colour
// at once.
ThemeLabel::ThemeLabel(const std::string& colorName) : ThemeLabel() { setColorName(colorName); }

void ThemeLabel::setColorName(const std::string& name) {
  if (name != colorName_) colorName_ = name;
  setColor();
}

void ThemeLabel::setColor() {
  // No colour under the name: the label's default text colour.
  setTextColor(ThemeManager::shareInstance()->getColorWithName(colorName_).value_or(uikit::Color::black()));
}
