#pragma once

// A drop-up chooser: a root button showing the current choice and, above it,
// a tray with one button per choice. A touch on the root button fades the
// tray out or in (1 s); a touch on a choice makes it current, tells the
// delegate and toggles the tray. There must be at least one choice.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/kit/JWTargetAction.h"
#include "ui/uikit/Button.h"

class JWPopupButtons;

class JWPopupButtonsDelegate {
 public:
  virtual ~JWPopupButtonsDelegate() = default;
  virtual void popupButtonsView(JWPopupButtons&, unsigned /*selectedIndex*/) {}
};

class JWPopupButtons : public uikit::View {
 public:
  static constexpr double kTrayDuration = 1.0;

  // A control whose root button lies on `rootFrame` (in `view`'s
  // coordinates), added to `view`; none for an empty list of titles.
  static std::shared_ptr<JWPopupButtons> initWithRootButtonFrame(const uikit::Rect& rootFrame,
                                                                 const std::vector<std::string>& titles,
                                                                 std::weak_ptr<JWPopupButtonsDelegate> delegate,
                                                                 uikit::View* view);

  uikit::Button* rootButton() const { return rootButton_.get(); }
  uikit::Rect rootButtonFrame() const { return rootButtonFrame_; }
  const std::vector<std::shared_ptr<uikit::Button>>& buttons() const { return buttons_; }
  const std::vector<std::string>& buttonTitles() const { return titles_; }
  uikit::View* salverView() const { return salver_.get(); }
  uikit::Rect salverViewFrame() const { return salverFrame_; }

  std::weak_ptr<JWPopupButtonsDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWPopupButtonsDelegate> delegate) { delegate_ = std::move(delegate); }
  // Take effect from the next choice on.
  const std::string& selectedImageName() const { return selectedImageName_; }
  void setSelectedImageName(const std::string& name) { selectedImageName_ = name; }
  const std::string& unSelectedImageName() const { return unSelectedImageName_; }
  void setUnSelectedImageName(const std::string& name) { unSelectedImageName_ = name; }
  // Stored only: a choice does not change it.
  std::uint32_t selectedIndex() const { return selectedIndex_; }
  void setSelectedIndex(std::uint32_t index) { selectedIndex_ = index; }

  void onRootButtonAction();
  void onButtonAction(uikit::Button& button);
  // Fades the tray in when it is out, out otherwise.
  void salverViewBeginAnimation();

  // Use initWithRootButtonFrame.
  JWPopupButtons(const uikit::Rect& rootFrame, const std::vector<std::string>& titles,
                 std::weak_ptr<JWPopupButtonsDelegate> delegate);

 private:
  void setupButtons(double width, double height);

  std::shared_ptr<uikit::Button> rootButton_;
  uikit::Rect rootButtonFrame_;
  std::vector<std::shared_ptr<uikit::Button>> buttons_;
  std::vector<std::string> titles_;
  std::shared_ptr<uikit::View> salver_;
  uikit::Rect salverFrame_;
  std::weak_ptr<JWPopupButtonsDelegate> delegate_;
  std::string selectedImageName_ = "popup_selected.png";
  std::string unSelectedImageName_ = "popup_unselected.png";
  std::uint32_t selectedIndex_ = 0;
  JWSelfGuard guard_;
};
