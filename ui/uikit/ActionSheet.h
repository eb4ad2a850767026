#pragma once

// A sheet of choices that rises from the bottom of a view: an optional
// title, a destructive button first, the other buttons, and a cancel button
// last. A tap on a button closes the sheet and reports the button's index to
// the delegate (held weakly), which tells sheets apart by their tag; a tap
// outside the buttons, or the desktop's Escape, counts as cancel. Main
// thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/View.h"

namespace uikit {

class ActionSheet;

class ActionSheetDelegate {
 public:
  virtual ~ActionSheetDelegate() = default;
  virtual void actionSheetClickedButtonAtIndex(ActionSheet& sheet, int buttonIndex) = 0;
};

enum ActionSheetStyle : int {
  ActionSheetStyleAutomatic = -1,
  ActionSheetStyleDefault = 0,
  ActionSheetStyleBlackTranslucent = 1,
  ActionSheetStyleBlackOpaque = 2,
};

class ActionSheet : public View {
 public:
  static constexpr double kDuration = 0.3;

  // Empty titles leave that button out.
  ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::string cancelButtonTitle,
              std::string destructiveButtonTitle, std::vector<std::string> otherButtonTitles);

  const std::string& title() const { return title_; }
  int addButtonWithTitle(const std::string& title);
  int numberOfButtons() const { return int(titles_.size()); }
  std::string buttonTitleAtIndex(int index) const;
  // -1 when there is none.
  int cancelButtonIndex() const { return cancelIndex_; }
  int destructiveButtonIndex() const { return destructiveIndex_; }
  int firstOtherButtonIndex() const;
  int actionSheetStyle() const { return style_; }
  void setActionSheetStyle(int style) { style_ = style; }

  // Over the whole of `view` (the key window's root view when shown there).
  void showInView(View& view);
  void showInKeyWindow();
  bool isVisible() const { return visible_; }
  void dismissWithClickedButtonIndex(int index, bool animated);

  // The buttons in index order, once shown.
  const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
  // The sheet on screen, if any.
  static std::shared_ptr<ActionSheet> visibleSheet();

  void touchesEnded(const TouchList& touches) override;
  // While shown the sheet takes the keys; the desktop's Escape cancels it.
  bool canBecomeFirstResponder() const override { return visible_; }
  void keyPressed(const KeyPress& key) override;

 private:
  void build();

  std::string title_;
  std::weak_ptr<ActionSheetDelegate> delegate_;
  std::vector<std::string> titles_;
  int cancelIndex_ = -1;
  int destructiveIndex_ = -1;
  int style_ = ActionSheetStyleAutomatic;
  bool visible_ = false;
  std::string cancelTitle_;
  std::shared_ptr<View> panel_;
  std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace uikit
