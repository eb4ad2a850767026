#pragma once

// The preset quantities page of the Hong Kong trade input view: five tiles,
// each a name and a stored quantity that a touch puts into the order, and a
// button that opens the settings screen. The quantities are kept through
// JWFiles under kKeyCommonQuantity, at most five, in tile order. Main thread
// only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/uikit/Color.h"
#include "ui/uikit/View.h"

namespace uikit {
class Button;
class Label;
class ViewController;
}  // namespace uikit

inline constexpr const char* kKeyCommonQuantity = "kKeyCommonQuantity";
// Posted when the settings screen saved the quantities; no sender, no userInfo.
inline constexpr const char* kNotifyCommonSettingResponse = "kNotifyCommonSettingResponse";

class JWQuantTouchView;

class JWQuantTouchViewDelegate {
 public:
  virtual ~JWQuantTouchViewDelegate() = default;
  virtual void quantTouchViewTouchedWithQuantity(JWQuantTouchView& tile, std::optional<int64_t> quantity) = 0;
};

// One tile: a name and a quantity; a touch flashes it and reports it.
class JWQuantTouchView : public uikit::View {
 public:
  static const uikit::Color& normalColor();
  static const uikit::Color& highlightColor();

  explicit JWQuantTouchView(const uikit::Rect& frame = {});

  uikit::Label& nameLabel() const { return *nameLabel_; }
  uikit::Label& valueLabel() const { return *valueLabel_; }
  const std::optional<int64_t>& quantity() const { return quantity_; }
  // None empties the tile.
  void setQuantity(std::optional<int64_t> quantity);
  void setDelegate(JWQuantTouchViewDelegate* delegate) { delegate_ = delegate; }

  void touchesEnded(const uikit::TouchList& touches) override;

 private:
  std::shared_ptr<uikit::Label> nameLabel_;
  std::shared_ptr<uikit::Label> valueLabel_;
  std::optional<int64_t> quantity_;
  JWQuantTouchViewDelegate* delegate_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class JWCommonQuantSettingView;

class JWCommonQuantSettingDelegate {
 public:
  virtual ~JWCommonQuantSettingDelegate() = default;
  virtual void commonQuantSettingViewDidSelectedQuantiy(JWCommonQuantSettingView& view, uint64_t quantity) = 0;
  virtual void commonQuantSettingViewTouchedSettingButtonToShowController(
      JWCommonQuantSettingView& view, std::shared_ptr<uikit::ViewController> controller) = 0;
};

class JWCommonQuantSettingView : public uikit::View, public JWQuantTouchViewDelegate {
 public:
  static constexpr int kTiles = 5;
  explicit JWCommonQuantSettingView(const uikit::Rect& frame = {});
  // Another market's page: its own stored list and settings screen.
  JWCommonQuantSettingView(const uikit::Rect& frame, const char* storageKey, const char* settingsScreen);
  ~JWCommonQuantSettingView() override;

  // Not owned; the owner clears it before it goes.
  void setDelegate(JWCommonQuantSettingDelegate* delegate) { delegate_ = delegate; }
  // Re-reads the stored quantities into the tiles.
  void reloadData();
  void handleSettingButton();

  const std::vector<std::shared_ptr<JWQuantTouchView>>& tiles() const { return tiles_; }
  uikit::Button& settingButton() const { return *settingButton_; }

  void quantTouchViewTouchedWithQuantity(JWQuantTouchView& tile, std::optional<int64_t> quantity) override;

  // The stored quantities, in tile order, at most five; an entry that is not
  // a whole number from 0 to 2^31 - 1 leaves its tile empty.
  static std::vector<std::optional<int64_t>> storedQuantities(const char* storageKey = kKeyCommonQuantity);

 private:
  JWCommonQuantSettingDelegate* delegate_ = nullptr;
  const char* storageKey_ = kKeyCommonQuantity;
  const char* settingsScreen_ = "JWCommonQuantController";
  std::shared_ptr<uikit::Button> settingButton_;
  std::vector<std::shared_ptr<JWQuantTouchView>> tiles_;
  platform::ObserverToken saved_;
};
