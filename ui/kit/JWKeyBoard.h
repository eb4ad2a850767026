#pragma once

// The number and letter keyboards that stand in for the system keyboard for
// prices, quantities and stock codes. They edit no text: each key reports its
// title and index to the delegate, which edits its field, swaps keyboards or
// closes the keyboard. Users install one as their field's input view.
//
// Key indexes (the key's tag): 0 "0" and every letter; 1 to 9 the digits;
// 10 "00" (made, never shown); 11 "."; 12 delete (no title); 13 clear;
// 14 close; 15 to letters ("ABC", disabled until a user enables it);
// 16 to digits ("123"). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/kit/JWTargetAction.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/View.h"

class JWKeyBoardDelegate {
 public:
  virtual ~JWKeyBoardDelegate() = default;
  // `title` is the key's title text, empty for the delete key.
  virtual void onKeyBoardTouched(const std::string& title, int index) = 0;
};

enum JWKeyIndex : int {
  kJWKeyZero = 0,
  kJWKeyDoubleZero = 10,
  kJWKeyPoint = 11,
  kJWKeyDelete = 12,
  kJWKeyClear = 13,
  kJWKeyClose = 14,
  kJWKeyToLetters = 15,
  kJWKeyToDigits = 16,
};

// What both keyboards share: the key styles, reporting and the trade fitting.
class JWKeyBoardBase : public uikit::View {
 public:
  static constexpr double kWidth = 320;
  static constexpr double kHeight = 181;

  std::weak_ptr<JWKeyBoardDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWKeyBoardDelegate> delegate) { delegate_ = std::move(delegate); }
  const std::shared_ptr<uikit::Button>& hideButton() const { return hideButton_; }
  void setHideButton(std::shared_ptr<uikit::Button> button) { hideButton_ = std::move(button); }
  const std::shared_ptr<uikit::ImageView>& backgroundImageView() const { return background_; }

  // Every key's action: reports the key's title and tag to the delegate.
  void onButton(uikit::Button& key);

  // Shrinks the keys for the order tickets' shorter input view; apply once.
  virtual void setFitTradeKeyboard();

 protected:
  struct Style {
    uikit::Color background;
    uikit::Color darkTitle;
    double darkFontSize;
    double blackCap;       // both caps of the dark key image
    double grayTopCap;     // the highlighted image's top cap (left cap 13)
  };
  explicit JWKeyBoardBase(const Style& style);

  std::shared_ptr<uikit::Button> darkKey(const uikit::Rect& frame, const std::string& title, int tag);
  std::shared_ptr<uikit::Button> blueKey(const uikit::Rect& frame, const std::string& title, int tag);
  std::shared_ptr<uikit::Button> deleteKey(const uikit::Rect& frame);
  // The close key's title and its shadow.
  std::shared_ptr<uikit::Button> closeKey(const uikit::Rect& frame);
  void shrink(double imageWidth, double imageHeight, double buttonX, double buttonY, double buttonWidth,
              double buttonHeight);

 private:
  Style style_;
  uikit::Color blueTitle_;
  std::weak_ptr<JWKeyBoardDelegate> delegate_;
  std::shared_ptr<uikit::ImageView> background_;
  std::shared_ptr<uikit::Button> hideButton_;
  JWSelfGuard guard_;
};

class JWNumberKeyBoard : public JWKeyBoardBase {
 public:
  JWNumberKeyBoard();

  const std::shared_ptr<uikit::Button>& abcButton() const { return abcButton_; }
  void setAbcButton(std::shared_ptr<uikit::Button> button) { abcButton_ = std::move(button); }
  // The "00" key: made but not on the keyboard.
  const std::shared_ptr<uikit::Button>& doubleZeroButton() const { return doubleZero_; }

  // A second shrink for the preset-quantity settings.
  void setFitTradeCommonQuantSetting();

 private:
  std::shared_ptr<uikit::Button> abcButton_;
  std::shared_ptr<uikit::Button> doubleZero_;
};

class JWAlphabetKeyBoard : public JWKeyBoardBase {
 public:
  JWAlphabetKeyBoard();

  // Also makes the keyboard itself 0.77 as high.
  void setFitTradeKeyboard() override;
};
