#pragma once

// A row of the side menu: the item's icon and title on a dark background, a
// blue bar at the left edge while highlighted or selected, a separator
// line, and for the IPO item a badge with the number of IPOs open for
// subscription while the IPO data say there is news. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "platform/ObserverToken.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableViewCell.h"
#include "ui/uikit/ViewController.h"

// Keys of a menu item's attributes; each key's text is its own name.
inline constexpr const char* kKeyMenuItemIndentifierSting = "kKeyMenuItemIndentifierSting";
inline constexpr const char* kKeyMenuItemTitleString = "kKeyMenuItemTitleString";
inline constexpr const char* kKeyMenuSectionNumberValue = "kKeyMenuSectionNumberValue";
inline constexpr const char* kKeyMenuItemIsConstantIndexBoolValue = "kKeyMenuItemIsConstantIndexBoolValue";
inline constexpr const char* kKeyMenuItemDefaultPriorityLevelNumberValue = "kKeyMenuItemDefaultPriorityLevelNumberValue";

struct JWMenuItemAttributes {
  std::string identifier;
  std::string title;
  int section = 0;
  bool constantIndex = false;
  int priority = 0;
};

class JWMenuItem : public uikit::TableViewCell {
 public:
  JWMenuItem();
  ~JWMenuItem() override;

  // The icon of an identifier; empty when it has none.
  static std::string iconNameForIdentifier(const std::string& identifier);

  void setupWithAttributes(const JWMenuItemAttributes& attributes);
  const JWMenuItemAttributes& attributeDic() const { return attributes_; }
  bool shouldShowNotifyTips() const { return shouldShowNotifyTips_; }
  void hideTips();
  bool showSeparator() const { return showSeparator_; }
  void setShowSeparator(bool show);
  int section() const { return attributes_.section; }
  // The screen the row opened, kept for the menu, which sets and reads it.
  const std::shared_ptr<uikit::ViewController>& targetController() const { return targetController_; }
  void setTargetController(std::shared_ptr<uikit::ViewController> controller) {
    targetController_ = std::move(controller);
  }

  uikit::Label* titleLabel() const { return title_.get(); }
  uikit::ImageView* iconView() const { return icon_.get(); }
  uikit::View* selectionBar() const { return bar_.get(); }
  uikit::ImageView* separatorView() const { return separator_.get(); }
  uikit::ImageView* tipsIcon() const { return tipsIcon_.get(); }
  uikit::Label* tipsLabel() const { return tipsLabel_.get(); }

  void setSelected(bool selected, bool animated = false) override;
  void setHighlighted(bool highlighted, bool animated = false) override;
  void layoutSubviews() override;
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  void updateTips();

  JWMenuItemAttributes attributes_;
  std::shared_ptr<uikit::ViewController> targetController_;
  bool shouldShowNotifyTips_ = false;
  bool showSeparator_ = true;
  std::shared_ptr<uikit::Label> title_;
  std::shared_ptr<uikit::ImageView> icon_;
  std::shared_ptr<uikit::View> bar_;
  std::shared_ptr<uikit::ImageView> separator_;
  std::shared_ptr<uikit::ImageView> tipsIcon_;
  std::shared_ptr<uikit::Label> tipsLabel_;
  platform::ObserverToken ipoToken_;
};
