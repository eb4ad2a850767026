#pragma once

// The kit's text fields.
//
// JWTextField and JW44HeightTextField are the toolkit's text field with the
// placeholder drawn in the system's grey and typeface, moved down from the
// top of the placeholder rectangle by an offset that depends on the system
// version the kit reports (the second is the field of 44-point rows).
//
// JWCustomInputViewTextField is a plain view that draws a one-line text, a
// placeholder and a caret blinking once a second itself, and shows its input
// view (one of the kit's keyboards) at the bottom of the window while it
// edits. A tap on it starts editing. Main thread only.

#include <memory>
#include <string>

#include "platform/Timer.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/TextField.h"
#include "ui/uikit/View.h"

class JWTextField : public uikit::TextField {
 public:
  using uikit::TextField::TextField;

  // How far below the top of the placeholder rectangle the placeholder goes.
  static double placeholderOffset(const std::string& systemVersion);

 protected:
  void drawPlaceholderInRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
};

class JW44HeightTextField : public uikit::TextField {
 public:
  using uikit::TextField::TextField;

  static double placeholderOffset(const std::string& systemVersion);

 protected:
  void drawPlaceholderInRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
};

class JWCustomInputViewTextField;

class JWCustomInputViewTextFieldDelegate {
 public:
  virtual ~JWCustomInputViewTextFieldDelegate() = default;
  virtual void customTextFieldDidBeganEditing(JWCustomInputViewTextField&) {}
  virtual void customTextFieldDidEndEditing(JWCustomInputViewTextField&) {}
};

class JWCustomInputViewTextField : public uikit::View {
 public:
  static constexpr double kBlinkInterval = 1.0;

  explicit JWCustomInputViewTextField(const uikit::Rect& frame = {});
  ~JWCustomInputViewTextField() override;

  const std::string& text() const { return text_; }
  void setText(const std::string& text);
  const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(const std::string& placeholder);
  uikit::Color textColor() const { return textColor_; }
  void setTextColor(const uikit::Color& color);
  uikit::Color placeholderColor() const { return placeholderColor_; }
  void setPlaceholderColor(const uikit::Color& color);
  const uikit::Font& font() const { return font_; }
  void setFont(const uikit::Font& font) { font_ = font; }
  const uikit::Font& placeholderFont() const { return placeholderFont_; }
  void setPlaceholderFont(const uikit::Font& font) { placeholderFont_ = font; }
  const std::shared_ptr<uikit::View>& inputView() const { return inputView_; }
  void setInputView(std::shared_ptr<uikit::View> view);

  std::weak_ptr<JWCustomInputViewTextFieldDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWCustomInputViewTextFieldDelegate> delegate) { delegate_ = std::move(delegate); }

  // The editing flag that drawing reads, and the caret's blink phase.
  bool isFirstResponser() const { return editing_; }
  bool indicateFlag() const { return indicateFlag_; }
  // Where the caret stands now (x of its left edge, in the field).
  double caretX() const;

  bool canBecomeFirstResponder() const override { return true; }
  bool becomeFirstResponder() override;
  bool resignFirstResponder() override;
  // Turns the caret over and redraws, while editing; the blink timer calls it.
  void refreshEditIndicator();

  void touchesBegan(const uikit::TouchList& touches) override;
  void touchesEnded(const uikit::TouchList& touches) override;
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 protected:
  void didResignFirstResponder() override;

 private:
  void endEditing();
  void showInputView(bool show);

  std::string text_;
  std::string placeholder_;
  uikit::Color textColor_;
  uikit::Color placeholderColor_;
  uikit::Font font_;
  uikit::Font placeholderFont_;
  std::shared_ptr<uikit::View> inputView_;
  std::weak_ptr<JWCustomInputViewTextFieldDelegate> delegate_;
  bool editing_ = false;
  bool indicateFlag_ = false;
  // One blink chain per field, stopped with the editing and with the field.
  platform::Timer blink_;
};
