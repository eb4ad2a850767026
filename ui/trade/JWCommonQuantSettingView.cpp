/*
 * Shows the stored preset quantities as tiles to touch and passes each touch on to the page's
 * delegate. storedQuantities reads and checks the list, and reloadData spreads it over the tiles,
 * once at construction and again after each save notification. A touch goes from the tile to the
 * page and from there to the page's delegate, which also receives the settings screen to show. The
 * delegates are plain pointers, so they have to be cleared before their targets go.
 */
#include "ui/trade/JWCommonQuantSettingView.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <limits>
#include <utility>

#include "engine/core/JQAdditions.h"
#include "engine/core/JWFiles.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/ViewController.h"

namespace {

const uikit::Color kQuantPageBackground = uikit::palette::kPanelBackground;
const uikit::Color kQuantTextColor = uikit::palette::kValueSilver;
const char* const kQuantTileNames[JWCommonQuantSettingView::kTiles] = {"数量一", "数量二", "数量三", "数量四", "数量五"};
constexpr double kQuantTileWidth = 200;
constexpr double kQuantTileHeight = 27;
constexpr double kQuantFlashSeconds = 0.3;

}  // namespace

// --- JWQuantTouchView ---

const uikit::Color& JWQuantTouchView::normalColor() { return kQuantPageBackground; }

const uikit::Color& JWQuantTouchView::highlightColor() {
  static const uikit::Color color = uikit::palette::kActiveRowFill;
  return color;
}

JWQuantTouchView::JWQuantTouchView(const uikit::Rect& frame) : View(frame) {
  // The tile starts clear, but after its first flash it keeps normalColor, which is the page's own
  // background and so looks the same there.
  setBackgroundColor(uikit::Color::clear());
  auto label = [this](double x) {
    auto l = std::make_shared<uikit::Label>(uikit::Rect{x, 5, 200, 20});
    l->setBackgroundColor(uikit::Color::clear());
    l->setFont(uikit::Font::boldSystemFont(14));
    l->setTextColor(kQuantTextColor);
    addSubview(l);
    return l;
  };
  nameLabel_ = label(20);
  valueLabel_ = label(80);
}

void JWQuantTouchView::setQuantity(std::optional<int64_t> quantity) {
  // A tile without a quantity shows nothing, while a stored 0 shows as a number; the optional
  // keeps the two apart.
  if (quantity == quantity_) return;
  quantity_ = quantity;
  valueLabel_->setText(quantity ? jwString(*quantity) : std::string());
}

void JWQuantTouchView::touchesEnded(const uikit::TouchList& touches) {
  View::touchesEnded(touches);
  setBackgroundColor(highlightColor());
  // The tile may be destroyed before the flash ends. alive_ dies with it, so the delayed call
  // finds the weak pointer expired and leaves the tile alone.
  std::weak_ptr<bool> alive = alive_;
  platform::mainQueue()->after(platform::Seconds(kQuantFlashSeconds), [this, alive] {
    if (alive.lock()) setBackgroundColor(normalColor());
  });
  // Called last, since the delegate may do anything with the page; nothing of the tile is used
  // afterwards.
  if (delegate_) delegate_->quantTouchViewTouchedWithQuantity(*this, quantity_);
}

// --- JWCommonQuantSettingView ---

JWCommonQuantSettingView::JWCommonQuantSettingView(const uikit::Rect& frame)
    : JWCommonQuantSettingView(frame, kKeyCommonQuantity, "JWCommonQuantController") {}

// Both strings are kept as pointers and read again on later reloads and touches, so they must
// outlive the page.
JWCommonQuantSettingView::JWCommonQuantSettingView(const uikit::Rect& frame, const char* storageKey,
                                                   const char* settingsScreen)
    : View(frame), storageKey_(storageKey), settingsScreen_(settingsScreen) {
  setBackgroundColor(kQuantPageBackground);
  const uikit::Rect b = bounds();
  // Placed once from the bounds at construction: a page of 320 by 200 puts the button at 240, 160.
  settingButton_ = std::make_shared<uikit::Button>(uikit::Rect{b.width() - 80, b.height() - 40, 70, 30});
  settingButton_->setBackgroundImage(uikit::Image::named("btn_normal.png").stretchableImage(10, 10),
                                     uikit::ControlStateNormal);
  settingButton_->setTitle("设置数量", uikit::ControlStateNormal);
  settingButton_->titleLabel()->setFont(uikit::Font::boldSystemFont(14));
  settingButton_->setTitleColor(uikit::palette::kEmphasisGrey, uikit::ControlStateNormal);
  settingButton_->addTarget([this](uikit::Control&) { handleSettingButton(); }, uikit::ControlEventTouchUpInside);
  addSubview(settingButton_);
  for (int i = 0; i < kTiles; ++i) {
    auto tile = std::make_shared<JWQuantTouchView>(uikit::Rect{0, kQuantTileHeight * i, kQuantTileWidth, kQuantTileHeight});
    tile->nameLabel().setText(kQuantTileNames[i]);
    tile->setDelegate(this);
    addSubview(tile);
    tiles_.push_back(std::move(tile));
  }
  reloadData();
  saved_ = platform::NotificationCenter::defaultCenter().addObserver(
      kNotifyCommonSettingResponse, nullptr, [this](const platform::Notification&) { reloadData(); });
}

JWCommonQuantSettingView::~JWCommonQuantSettingView() {
  // The save observer captures this page, and the tiles are shared and may outlive it, so both
  // links are cut here.
  saved_.reset();
  for (auto& tile : tiles_) tile->setDelegate(nullptr);
}

std::vector<std::optional<int64_t>> JWCommonQuantSettingView::storedQuantities(const char* storageKey) {
  std::vector<std::optional<int64_t>> out;
  const auto stored = JWFiles::getArrayForKey(storageKey);
  // With no list stored the result is empty, and the callers treat the missing positions as blank.
  if (!stored) return out;
  for (const auto& entry : *stored) {
    if (out.size() == kTiles) break;
    // The type is tested first because get would throw on a string, for one. A fraction such as
    // 100.0 does not count as an integer, and an unsigned number too large for 64 signed bits
    // turns negative and fails the lower bound.
    if (entry.is_number_integer() && entry.get<int64_t>() >= 0 &&
        entry.get<int64_t>() <= std::numeric_limits<int32_t>::max()) {
      out.emplace_back(entry.get<int64_t>());
    } else {
      LOG_WARN("a stored preset quantity that is not a whole number is left out");
      // The empty slot keeps later entries in place: [100, "x", 500] fills the first and third
      // tiles.
      out.emplace_back(std::nullopt);
    }
  }
  return out;
}

void JWCommonQuantSettingView::reloadData() {
  const auto stored = storedQuantities(storageKey_);
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    // A tile past the stored list is emptied: a removed quantity must not
    // stay there to be ordered.
    tiles_[i]->setQuantity(i < stored.size() ? stored[i] : std::nullopt);
  }
}

void JWCommonQuantSettingView::handleSettingButton() {
  if (!delegate_) return;
  // The screen is made by its registered name, and only when a delegate is there to show it; the
  // delegate then takes over the controller.
  auto controller = uikit::ScreenRegistry::instantiateViewControllerWithIdentifier(settingsScreen_);
  if (!controller) {
    LOG_WARN("no settings screen for the preset quantities");
    return;
  }
  delegate_->commonQuantSettingViewTouchedSettingButtonToShowController(*this, std::move(controller));
}

void JWCommonQuantSettingView::quantTouchViewTouchedWithQuantity(JWQuantTouchView&, std::optional<int64_t> quantity) {
  // An empty tile is reported as 0, so the delegate cannot tell it from a stored 0. Stored
  // quantities are never negative, so the cast keeps their value.
  if (delegate_) delegate_->commonQuantSettingViewDidSelectedQuantiy(*this, quantity ? static_cast<uint64_t>(*quantity) : 0);
}
