/*
 * Lays out the digit and letter keyboards from shared key factories and reports their taps. The
 * base constructor puts the background in first, beneath the keys; each keyboard then makes its
 * keys and adds them itself. Whatever the key, a tap runs onButton, which hands title and tag to
 * the delegate. The fitting methods rescale frames already in place, so they come after
 * construction and their factors multiply if applied again.
 */
#include "ui/kit/JWKeyBoard.h"

#include "ui/kit/JWControlsArtwork.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {

constexpr double kKeyHeight = 38;
const Color kBlueTitle = palette::kEmphasisGrey;
const Color kCloseShadow = palette::kCloseShadow;

}  // namespace

JWKeyBoardBase::JWKeyBoardBase(const Style& style) : View(Rect{0, 0, kWidth, kHeight}), style_(style), blueTitle_(kBlueTitle) {
  jwartwork::registerControlsArtwork();
  setBackgroundColor(style.background);
  background_ = std::make_shared<ImageView>(Image::named("popup_bg.png"));
  background_->setFrame(bounds());
  addSubview(background_);
}

// Returns the key without adding it; the caller does that. The tag is the index the delegate
// receives.
std::shared_ptr<Button> JWKeyBoardBase::darkKey(const Rect& frame, const std::string& title, int tag) {
  auto key = std::make_shared<Button>(frame);
  key->setTitle(title, ControlStateNormal);
  key->setTitleColor(style_.darkTitle, ControlStateNormal);
  key->setTitleColor(Color::black(), ControlStateHighlighted);
  key->titleLabel()->setFont(Font::fontWithName("STHeitiTC-Medium", style_.darkFontSize));
  key->setBackgroundImage(Image::named("keyboard_black.png").stretchableImage(style_.blackCap, style_.blackCap),
                          ControlStateNormal);
  key->setBackgroundImage(Image::named("keyboard_gray.png").stretchableImage(13, style_.grayTopCap),
                          ControlStateHighlighted);
  key->setTag(tag);
  // The action is attached to a Button, so the cast of its sender holds.
  key->addTarget(guard_.wrap(this, [this](Control& sender) { onButton(static_cast<Button&>(sender)); }),
                 ControlEventTouchUpInside);
  return key;
}

std::shared_ptr<Button> JWKeyBoardBase::blueKey(const Rect& frame, const std::string& title, int tag) {
  auto key = std::make_shared<Button>(frame);
  key->setTitle(title, ControlStateNormal);
  key->setTitleColor(blueTitle_, ControlStateNormal);
  key->setTitleColor(Color::black(), ControlStateHighlighted);
  key->titleLabel()->setFont(Font::boldSystemFont(16));
  key->setBackgroundImage(Image::named("keyboard_blue.png").stretchableImage(13, 19), ControlStateNormal);
  key->setBackgroundImage(Image::named("keyboard_gray.png").stretchableImage(13, style_.grayTopCap),
                          ControlStateHighlighted);
  key->setTag(tag);
  key->addTarget(guard_.wrap(this, [this](Control& sender) { onButton(static_cast<Button&>(sender)); }),
                 ControlEventTouchUpInside);
  return key;
}

std::shared_ptr<Button> JWKeyBoardBase::deleteKey(const Rect& frame) {
  auto key = blueKey(frame, {}, kJWKeyDelete);
  // These replace the blue cap and the grey highlight that blueKey has just set. The title stays
  // empty, so the delegate tells this key by its index.
  key->setBackgroundImage(Image::named("keyboard_delete.png"), ControlStateNormal);
  key->setBackgroundImage(Image::named("keyboard_delete_hl.png"), ControlStateHighlighted);
  return key;
}

std::shared_ptr<Button> JWKeyBoardBase::closeKey(const Rect& frame) {
  auto key = blueKey(frame, "关闭", kJWKeyClose);
  key->setTitleShadowColor(kCloseShadow, ControlStateNormal);
  // Remembered so that shrink can retitle it.
  hideButton_ = key;
  return key;
}

// The delegate is held weakly: once it is gone, taps are dropped, and the lock keeps it alive
// through the call. The title is read at the tap, so the close key reports "完成" after shrink while
// its index stays 14.
void JWKeyBoardBase::onButton(Button& key) {
  auto delegate = delegate_.lock();
  if (!delegate) return;
  delegate->onKeyBoardTouched(key.titleLabel()->text(), int(key.tag()));
}

void JWKeyBoardBase::shrink(double imageWidth, double imageHeight, double buttonX, double buttonY, double buttonWidth,
                            double buttonHeight) {
  // Positions scale as well as sizes, so the gaps shrink too: with y and height factors of 0.75
  // the "5" key goes from y 53, height 38 to y 39.75, height 28.5. Images keep their origin. Only
  // direct subviews are reached, so the unplaced "00" key keeps its size.
  for (const auto& view : subviews()) {
    const Rect f = view->frame();
    if (dynamic_cast<Button*>(view.get())) {
      view->setFrame({f.x() * buttonX, f.y() * buttonY, f.width() * buttonWidth, f.height() * buttonHeight});
    } else if (dynamic_cast<ImageView*>(view.get())) {
      view->setFrame({f.x(), f.y(), f.width() * imageWidth, f.height() * imageHeight});
    }
  }
  if (hideButton_) hideButton_->setTitle("完成", ControlStateNormal);
}

void JWKeyBoardBase::setFitTradeKeyboard() {
  shrink(1, 0.79, 1, 0.75, 1, 0.75);
  background_->setHidden(true);
}

JWNumberKeyBoard::JWNumberKeyBoard()
    : JWKeyBoardBase(Style{palette::kPanelBackground, palette::kSecondaryGrey, 20, 5, 19}) {
  constexpr double kKeyWidth = 69;
  // Columns step by 77 and rows by 42: digit 8 has row 7 / 3 = 2 and column 7 % 3 = 1, hence x 84,
  // y 95.
  auto place = [](int column, int row) { return Rect{7 + 77.0 * column, 11 + 42.0 * row, kKeyWidth, kKeyHeight}; };
  for (int digit = 1; digit <= 9; ++digit) {
    const int row = (digit - 1) / 3, column = (digit - 1) % 3;
    addSubview(darkKey(place(column, row), std::to_string(digit), digit));
  }
  addSubview(darkKey(place(1, 3), "0", kJWKeyZero));
  addSubview(darkKey(place(2, 3), ".", kJWKeyPoint));
  doubleZero_ = darkKey(place(1, 3), "00", kJWKeyDoubleZero);  // kept off the keyboard
  abcButton_ = blueKey(place(0, 3), "ABC", kJWKeyToLetters);
  abcButton_->setTitleColor(palette::kSecondaryGrey, ControlStateDisabled);
  abcButton_->setEnabled(false);
  addSubview(abcButton_);
  addSubview(deleteKey({244, 11, kKeyWidth, kKeyHeight}));
  addSubview(blueKey({244, 53, kKeyWidth, kKeyHeight}, "清空", kJWKeyClear));
  addSubview(closeKey({244, 137, kKeyWidth, kKeyHeight}));
}

// Narrows the keys as well as lowering them: the "5" key goes from x 84, width 69 to x 63, width
// 51.75. The background stays visible and the keyboard's own frame is unchanged.
void JWNumberKeyBoard::setFitTradeCommonQuantSetting() { shrink(0.75, 0.79, 0.75, 0.75, 0.75, 0.75); }

JWAlphabetKeyBoard::JWAlphabetKeyBoard() : JWKeyBoardBase(Style{palette::kKeyFill, palette::kDimGrey, 21, 8, 10}) {
  const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  const double starts[] = {1.5, 17.5, 17.5};
  for (int row = 0; row < 3; ++row) {
    const std::string letters = rows[row];
    for (std::size_t column = 0; column < letters.size(); ++column) {
      // Keys 29 wide step by 32, which leaves 3 between them; "P", in column 9, runs from 289.5 to
      // 318.5.
      const Rect frame{starts[row] + 32.0 * double(column), 11 + 42.5 * row, 29, kKeyHeight};
      // The letters share index 0, so a delegate has to tell them apart by title.
      addSubview(darkKey(frame, letters.substr(column, 1), kJWKeyZero));
    }
  }
  addSubview(blueKey({1.5, 138.5, 69, kKeyHeight}, "123", kJWKeyToDigits));
  addSubview(blueKey({73.5, 138.5, 173, kKeyHeight}, "清空", kJWKeyClear));
  addSubview(closeKey({249.5, 138.5, 69, kKeyHeight}));
  auto erase = deleteKey({249.5, 96, 69, kKeyHeight});
  erase->titleLabel()->setFont(Font::systemFont(16));
  addSubview(erase);
}

void JWAlphabetKeyBoard::setFitTradeKeyboard() {
  JWKeyBoardBase::setFitTradeKeyboard();
  // The base has shrunk only the subviews. The bottom row now ends at (138.5 + 38) * 0.75 =
  // 132.375, within the new height of 181 * 0.77 = 139.37.
  const Rect f = frame();
  setFrame({f.x(), f.y(), f.width(), f.height() * 0.77});
}
