#pragma once

// The stock search's field in the navigation bar: a rounded background, a
// search icon, the text field (whose input view starts as the number
// keyboard, "ABC" enabled) and a clear button that shows only while there is
// text. The clear button acts as the keyboards' clear key: each keyboard
// reports key 13 to its delegate. Main thread only.

#include <memory>

#include "ui/kit/JWKeyBoard.h"
#include "ui/kit/JWTextField.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/View.h"

class JWSearchBar : public uikit::View {
 public:
  explicit JWSearchBar(const uikit::Rect& frame);

  // Also the text field's delegate.
  void setDelegate(uikit::TextFieldDelegate* delegate);
  JWTextField* searchTextField() const { return searchTextField_.get(); }
  const std::shared_ptr<JWNumberKeyBoard>& numberKeyBoard() const { return numberKeyBoard_; }
  const std::shared_ptr<JWAlphabetKeyBoard>& alphabetKeyboard() const { return alphabetKeyboard_; }
  uikit::Button* clearButton() const { return clearButton_.get(); }
  void onClearButton();

 private:
  std::shared_ptr<uikit::ImageView> background_;
  std::shared_ptr<uikit::ImageView> icon_;
  std::shared_ptr<JWTextField> searchTextField_;
  std::shared_ptr<JWNumberKeyBoard> numberKeyBoard_;
  std::shared_ptr<JWAlphabetKeyBoard> alphabetKeyboard_;
  std::shared_ptr<uikit::Button> clearButton_;
};
