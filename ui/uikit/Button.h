#pragma once

// A push button with a title, title colour, image and background image per
// state (a state without its own falls back to the normal state's), and edge
// insets for content, title and image. A button may take the desktop's key
// focus: Tab and Shift+Tab reach it among the text inputs, Space or Return
// presses it as a click does, and it wears a ring while it has the keys.
// Main thread only.

#include <map>
#include <memory>
#include <string>

#include "ui/uikit/Control.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"

namespace uikit {

class Button : public Control {
 public:
  Button();
  explicit Button(const Rect& frame);

  void setTitle(const std::string& title, unsigned state);
  std::string titleForState(unsigned state) const;
  void setTitleColor(const Color& color, unsigned state);
  Color titleColorForState(unsigned state) const;
  void setTitleShadowColor(const Color& color, unsigned state);
  Color titleShadowColorForState(unsigned state) const;
  void setImage(const Image& image, unsigned state);
  Image imageForState(unsigned state) const;
  void setBackgroundImage(const Image& image, unsigned state);
  Image backgroundImageForState(unsigned state) const;

  std::string currentTitle() const { return titleForState(state()); }
  Image currentBackgroundImage() const { return backgroundImageForState(state()); }

  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  void setTitleEdgeInsets(const EdgeInsets& insets);
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  void setImageEdgeInsets(const EdgeInsets& insets);

  // Set the font and other text settings here.
  Label* titleLabel() const { return titleLabel_.get(); }
  ImageView* imageView() const { return imageView_.get(); }

  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  // Off by default: only the buttons that finish a form take the keys.
  bool takesKeyFocus() const { return takesKeyFocus_; }
  void setTakesKeyFocus(bool takes);
  // The ring: while the button has the keys, or while its owner says so (an
  // alert keeps its own buttons' focus and leaves the screen's below).
  bool showsFocusRing() const { return showsFocusRing_ || isFirstResponder(); }
  void setShowsFocusRing(bool shows);

  bool canBecomeFirstResponder() const override;
  bool becomeFirstResponder() override;
  void keyPressed(const KeyPress& key) override;

  void layoutSubviews() override;
  void drawRect(GraphicsContext& context, const Rect& rect) override;
  Size sizeThatFits(Size size) const override;

 protected:
  void didResignFirstResponder() override;
  void drawOverSubviews(GraphicsContext& context, const Rect& rect) override;

 private:
  template <typename T>
  static T lookup(const std::map<unsigned, T>& table, unsigned state, const T& none);
  void updateContent();

  std::map<unsigned, std::string> titles_;
  std::map<unsigned, Color> titleColors_;
  std::map<unsigned, Color> shadowColors_;
  std::map<unsigned, Image> images_;
  std::map<unsigned, Image> backgrounds_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<ImageView> imageView_;
  bool takesKeyFocus_ = false;
  bool showsFocusRing_ = false;
};

}  // namespace uikit
