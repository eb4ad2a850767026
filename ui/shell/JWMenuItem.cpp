/*
 * Builds one row of the side menu: a table cell with an icon, a title, a separator and a coloured
 * bar at the left edge that marks the active row. The constructor creates these views once, and
 * setupWithAttributes fills them from a record whose identifier selects the icon. State setters
 * only store the change and request layout and drawing; layoutSubviews then places and shows the
 * views, and drawRect paints the fill behind them. The IPO subscription row also gets a count
 * badge, which follows the shared JWIPOData through an observer.
 */
#include "ui/shell/JWMenuItem.h"

#include <cstdio>

#include "ui/ipo/JWIPOData.h"
#include "ui/shell/JWShellArtwork.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {
const Color kRowFill = palette::kMenuRow;
const Color kRowFillSelected = palette::kMenuHeaderFill;
const Color kTitleColor = palette::kValueSilver;
const Color kBarColor = palette::kMenuBlue;
const Color kBadgeColor = palette::kEmphasisGrey;
constexpr double kRowHeight = 40;
}  // namespace

JWMenuItem::JWMenuItem() : TableViewCell("") {
  // Must come before the image lookups by name, here and in setupWithAttributes.
  jwartwork::registerShellArtwork();
  setFrame({0, 0, 320, kRowHeight});
  // The cell and its content view stay clear so that the fill from drawRect shows through.
  setBackgroundColor(Color::clear());
  contentView()->setBackgroundColor(Color::clear());
  // The built-in selection look is off; the bar and drawRect's fill show the state instead.
  setSelectionStyle(TableViewCellSelectionStyle::None);
  setClipsToBounds(true);
  // The frames given here are provisional. layoutSubviews replaces them, moving the icon from x 10
  // to 9 and the title from 45 to 40, so adjust positions there.
  icon_ = std::make_shared<ImageView>(Rect{10, 8, 24, 24});
  icon_->setBackgroundColor(Color::clear());
  contentView()->addSubview(icon_);
  title_ = std::make_shared<Label>(Rect{45, 0, 200, kRowHeight});
  title_->setTextColor(kTitleColor);
  title_->setFont(Font::fontWithName("STHeitiTC-Medium", 14));
  title_->setBackgroundColor(Color::clear());
  contentView()->addSubview(title_);
  separator_ = std::make_shared<ImageView>(Image::named("menu_separator.png"));
  separator_->setBackgroundColor(palette::kHeaderBackground);
  addSubview(separator_);
  bar_ = std::make_shared<View>(Rect{0, 0, 7, kRowHeight});
  bar_->setBackgroundColor(kBarColor);
  bar_->setHidden(true);
  addSubview(bar_);
}

JWMenuItem::~JWMenuItem() = default;

// Keys are compared letter for letter, so an identifier must be spelt here exactly as the
// attributes carry it. An unknown one yields an empty string.
std::string JWMenuItem::iconNameForIdentifier(const std::string& identifier) {
  static const std::map<std::string, std::string> icons = {
      {"kMenuItemWatchList", "menu_watchlist.png"},
      {"kMenuItemTradeHK", "menu_trade_hk.png"},
      {"kMenuItemOrderHistoryHK", "menu_order_hk.png"},
      {"kMenuItemTriggersHK", "menu_triggers.png"},
      {"kMenuItemPositionHK", "menu_position_hk.png"},
      {"kMenuItemAccountHK", "menu_account_hk.png"},
      {"kMenuItemWarrantKingHK", "menu_warrants.png"},
      {"kMenuItemTradeUS", "menu_trade_us.png"},
      {"kMenuItemOrderTradeHisotryUS", "menu_order_us.png"},
      {"kMenuItemPositionUS", "menu_position_us.png"},
      {"kMenuItemAccountUS", "menu_account_us.png"},
      {"kMenuItemIpoSubscribe", "menu_ipo.png"},
      {"kMenuItemUserNotifications", "menu_notice.png"},
      {"kMenuItemAbout", "menu_about.png"},
      {"kMenuItemHelp", "menu_help.png"},
      {"kMenuItemSetting", "menu_set.png"},
  };
  auto it = icons.find(identifier);
  return it == icons.end() ? std::string() : it->second;
}

void JWMenuItem::setupWithAttributes(const JWMenuItemAttributes& attributes) {
  attributes_ = attributes;
  title_->setText(attributes.title);
  const std::string icon = iconNameForIdentifier(attributes.identifier);
  // An empty image is set for an unknown identifier, so a cell set up again doesn't keep its
  // former icon.
  icon_->setImage(icon.empty() ? Image() : Image::named(icon));
  if (attributes.identifier != "kMenuItemIpoSubscribe") return;
  shouldShowNotifyTips_ = true;
  // Created on the first setup only, so repeated setups don't stack badges. Both parts start
  // hidden, and the label is added last to lie above its background.
  if (!tipsIcon_ && !tipsLabel_) {
    tipsIcon_ = std::make_shared<ImageView>(Image::named("menu_tips_bg.png"));
    tipsIcon_->setFrame({210, 13, 20, 15});
    tipsIcon_->setHidden(true);
    tipsLabel_ = std::make_shared<Label>(Rect{210, 13, 20, 15});
    tipsLabel_->setTextColor(kBadgeColor);
    tipsLabel_->setFont(Font::fontWithName("STHeitiTC-Medium", 12));
    tipsLabel_->setTextAlignment(TextAlignment::Center);
    tipsLabel_->setBackgroundColor(Color::clear());
    tipsLabel_->setHidden(true);
    addSubview(tipsIcon_);
    addSubview(tipsLabel_);
  }
  const auto& data = JWIPOData::sharedInstance();
  if (!data) return;
  // The callback holds the cell weakly, so observing doesn't keep it alive. This needs a cell
  // already owned by a shared_ptr, which rules out doing it in the constructor.
  std::weak_ptr<View> weak = weak_from_this();
  ipoToken_ = data->observe(JWIPOData::kShouldShowTipsKey,
                            platform::ObservingOptions::New | platform::ObservingOptions::Initial,
                            [weak](const platform::ObservedChange&) {
                              if (auto self = std::static_pointer_cast<JWMenuItem>(weak.lock())) self->updateTips();
                            });
}

// The count and the visibility come from separate sources: with three stocks and shouldShowTips
// false, the label holds "3" but stays hidden. Testing the label covers the icon too, as both are
// created together.
void JWMenuItem::updateTips() {
  const auto& data = JWIPOData::sharedInstance();
  if (!data || !tipsLabel_) return;
  char text[16];
  std::snprintf(text, sizeof text, "%i", int(data->enableSubscribeStocks().size()));
  tipsLabel_->setText(text);
  const bool show = data->shouldShowTips();
  tipsIcon_->setHidden(!show);
  tipsLabel_->setHidden(!show);
}

// Hides the badge only until the next observed change, when updateTips decides again. Rows without
// a badge have null pointers here.
void JWMenuItem::hideTips() {
  if (tipsIcon_) tipsIcon_->setHidden(true);
  if (tipsLabel_) tipsLabel_->setHidden(true);
}

void JWMenuItem::setShowSeparator(bool show) {
  showSeparator_ = show;
  setNeedsLayout();
  setNeedsDisplay();
}

void JWMenuItem::setSelected(bool selected, bool animated) {
  // The base class goes first so that isSelected() is current when the row is laid out and drawn.
  // Layout updates the bar and display updates the fill, so both requests are needed.
  TableViewCell::setSelected(selected, animated);
  setNeedsLayout();
  setNeedsDisplay();
}

void JWMenuItem::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  setNeedsLayout();
  setNeedsDisplay();
}

void JWMenuItem::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const double h = bounds().height();
  // Centres the icon in the actual height: 40 gives y 8.
  icon_->setFrame({9, (h - 24) / 2, 24, 24});
  title_->setFrame({40, 0, 200, h});
  bar_->setFrame({0, 0, 7, h});
  // The same condition picks the fill in drawRect; keep the two in step, or bar and fill will
  // disagree.
  bar_->setHidden(!(isHighlighted() || isSelected()));
  // The width is fixed at 320, and clipping to bounds trims it in a narrower cell.
  separator_->setFrame({0, h - 1, 320, 1});
  separator_->setHidden(!showSeparator_);
}

void JWMenuItem::drawRect(GraphicsContext& context, const Rect& rect) {
  context.setFillColor(isHighlighted() || isSelected() ? kRowFillSelected : kRowFill);
  context.fillRect(rect);
}
