/*
 * Draws the search bar's three images in code, lays out its views and creates the two keyboards
 * that serve the field. The clear button does not edit the text itself: its tap goes through
 * onClearButton to both keyboards as a clear key.
 */
#include "ui/quote/JWSearchBar.h"

#include "ui/quote/WatchListStyle.h"
#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Path.h"
#include "ui/uikit/QPainterContext.h"

using namespace uikit;

namespace {

// Must run before the constructor looks the images up by name, since these registrations supply
// them.
void registerSearchBarArtwork() {
  Image::registerNamed("search_bg.png", [] {
    return QPainterContext::renderImage({44, 36}, 2, false, [](GraphicsContext& c) {
      c.setFillColor(palette::kFieldFill);
      c.fillPath(Path::roundedRect({0, 0, 44, 36}, 8));
      c.setStrokeColor(palette::kControlGrey);
      c.setLineWidth(1);
      // A stroke is centred on its path, so the half-point inset keeps the 1-point line inside the
      // image: it runs from 0.5 to 43.5 of 44.
      c.strokePath(Path::roundedRect({0.5, 0.5, 43, 35}, 8));
    });
  });
  Image::registerNamed("search_search.png", [] {
    return QPainterContext::renderImage({28, 28}, 2, false, [](GraphicsContext& c) {
      c.setStrokeColor(palette::kLabelGrey);
      c.setLineWidth(2);
      c.strokePath(Path::ellipse({7, 7, 11, 11}));
      c.setLineCap(LineCap::Round);
      // The handle starts on the lens's rim: the circle's centre is 12.5 and its radius 5.5, which
      // puts the diagonal point near 16.4.
      c.strokeLine({16.5, 16.5}, {21, 21});
    });
  });
  Image::registerNamed("search_Remove.png", [] {
    return QPainterContext::renderImage({24, 24}, 2, false, [](GraphicsContext& c) {
      c.setFillColor(palette::kSecondaryGrey);
      c.fillPath(Path::ellipse({2, 2, 20, 20}));
      c.setStrokeColor(palette::kScreenBackground);
      c.setLineWidth(2);
      c.strokeLine({8, 8}, {16, 16});
      c.strokeLine({16, 8}, {8, 16});
    });
  });
}

}  // namespace

JWSearchBar::JWSearchBar(const Rect& frame) : View(frame) {
  registerSearchBarArtwork();
  setBackgroundColor(Color::clear());
  const double w = frame.width(), h = frame.height();
  numberKeyBoard_ = std::make_shared<JWNumberKeyBoard>();
  if (numberKeyBoard_->abcButton()) numberKeyBoard_->abcButton()->setEnabled(true);
  alphabetKeyboard_ = std::make_shared<JWAlphabetKeyBoard>();
  background_ = std::make_shared<ImageView>(Rect{3, 3, w - 6, h - 6});
  // The caps of 20 and 15 cover the 8-point corners, so stretching to the bar's size leaves their
  // shape alone.
  background_->setImage(Image::named("search_bg.png").stretchableImage(20, 15));
  icon_ = std::make_shared<ImageView>(Rect{7, 7, 28, 28});
  icon_->setImage(Image::named("search_search.png"));
  searchTextField_ = std::make_shared<JWTextField>(Rect{47, 10, w - 47, h - 20});
  searchTextField_->setBackgroundColor(Color::clear());
  searchTextField_->setFont(Font::fontWithName("Helvetica-Bold", 16));
  searchTextField_->setTextColor(watchliststyle::kLightText);
  searchTextField_->setTextAlignment(TextAlignment::Left);
  searchTextField_->setInputView(numberKeyBoard_);
  clearButton_ = std::make_shared<Button>(Rect{w - 44, -1, 44, 44});
  clearButton_->setImage(Image::named("search_Remove.png"), ControlStateNormal);
  // Insets of 10 leave 24 by 24 for the 24-point image, while the whole 44-point square takes
  // taps.
  clearButton_->setImageEdgeInsets({10, 10, 10, 10});
  clearButton_->setHidden(true);
  clearButton_->addTarget([this](Control&) { onClearButton(); }, ControlEventTouchUpInside);
  addSubview(background_);
  addSubview(searchTextField_);
  addSubview(icon_);
  // Added last because it overlaps the field's right 44 points and has to lie on top to get the
  // taps there.
  addSubview(clearButton_);
}

// This reaches the text field only; neither keyboard's delegate changes.
void JWSearchBar::setDelegate(TextFieldDelegate* delegate) { searchTextField_->setDelegate(delegate); }

void JWSearchBar::onClearButton() {
  // onButton reads its key from a button, so a temporary one carries the clear tag. Both keyboards
  // are told whichever is in use, so a delegate shared by both hears the key twice.
  Button clearKey;
  clearKey.setTag(kJWKeyClear);
  numberKeyBoard_->onButton(clearKey);
  alphabetKeyboard_->onButton(clearKey);
}
