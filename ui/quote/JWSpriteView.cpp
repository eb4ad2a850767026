/*
 * Fills rows of bids and asks from two held level lists, and fills them again whenever the stock,
 * its lists or the user's quote state changes. Reports from the stock pass through takeList, which
 * replaces a held list only when the report comes from the source in use; reports about the user
 * go straight to updateData. Both paths end in feed, once for each side. The rows come from
 * setupPropertiesWithStyle and have to exist before feeding has any effect.
 */
#include "ui/quote/JWSpriteView.h"

#include <algorithm>

#include "engine/core/JQAppData.h"
#include "engine/core/JQSprite.h"
#include "engine/core/JQStock.h"
#include "engine/core/JQUserData.h"
#include "ui/quote/JWSpriteDelegate.h"
#include "ui/quote/QuoteStyle.h"

using namespace uikit;
using platform::ObservingOptions;

namespace {
// Index 0 is the buy side and index 1 the ask side, here and in the array below.
// updateSpriteViewWithStock derives its ask flag from the same index, so the order must stay.
const std::string kLivePaths[] = {platform::keyPath(JQStock::kSpriteDataKey, JQHandicapData<JQSprite>::kBuyArrayKey),
                                  platform::keyPath(JQStock::kSpriteDataKey, JQHandicapData<JQSprite>::kAskArrayKey)};
const std::string kClickRefreshPaths[] = {
    platform::keyPath(JQStock::kClickRefreshSpriteDataKey, JQHandicapData<JQSprite>::kBuyArrayKey),
    platform::keyPath(JQStock::kClickRefreshSpriteDataKey, JQHandicapData<JQSprite>::kAskArrayKey)};
}  // namespace

JWSpriteView::JWSpriteView(const Rect& frame) : View(frame) {
  setBackgroundColor(Color::clear());
  // The rows are built before observing starts, since the initial reports asked for below feed
  // them.
  setupPropertiesWithStyle(0);
  // The user object changes at login and logout, its quote state at any time.
  auto* data = JQAppData::shareInstance();
  for (const auto& path : {platform::keyPath(JQAppData::kUserKey, JQUserData::kQuoteStateKey),
                           platform::keyPath(JQAppData::kUserKey, JQUserData::kQuoteServerStateKey)}) {
    userObservations_.push_back(
        data->observe(path, ObservingOptions::Initial | ObservingOptions::New, [this](const auto&) { updateData(); }));
  }
}

JWSpriteView::~JWSpriteView() {
  updateSpriteViewWithStock(nullptr, 0);
  userObservations_.clear();
}

void JWSpriteView::updateSpriteViewWithStock(std::shared_ptr<JQStock> stock, int /*style*/) {
  if (stock == stock_) return;
  stockObservations_.clear();
  stock_ = std::move(stock);
  // Reset before observing, because takeList compares each report with this flag: the live lists
  // are then taken, and click-refresh reports only feed the rows again.
  shouldUseClickRefreshPrice_ = false;
  buyArray_.clear();
  askArray_.clear();
  if (stock_) {
    for (int side = 0; side < 2; ++side) {
      const bool ask = side == 1;
      stockObservations_.push_back(stock_->observe(kLivePaths[side], ObservingOptions::Initial | ObservingOptions::New,
                                                   [this, ask](const auto&) { takeList(false, ask); }));
      stockObservations_.push_back(stock_->observe(kClickRefreshPaths[side],
                                                   ObservingOptions::Initial | ObservingOptions::New,
                                                   [this, ask](const auto&) { takeList(true, ask); }));
    }
  }
  // Needed when the stock is null, as no observer is there to trigger the feed.
  updateData();
}

void JWSpriteView::setFive(bool five) {
  five_ = five;
  // five_ is already set, since the delegate and the feed reach only the first levelCount() rows.
  // The new rows have no delegate until the next call passes it on.
  setupPropertiesWithStyle(0);
  setDelegate(delegate_);
  updateData();
}

// The held lists stay those of the former source until the chosen one reports. Feeding at once
// still matters, because shouldDisplayAllData reads the flag.
void JWSpriteView::setShouldUseClickRefreshPrice(bool use) {
  shouldUseClickRefreshPrice_ = use;
  updateData();
}

void JWSpriteView::setDelegate(std::weak_ptr<JWSpriteDelegate> delegate) {
  delegate_ = std::move(delegate);
  const auto n = static_cast<std::size_t>(levelCount());
  for (const Items* side : {&buyItems_, &askItems_}) {
    for (std::size_t i = 0; i < n && i < side->size(); ++i) (*side)[i]->setDelegate(delegate_);
  }
}

// Without a user the answer is true; it is false only for a delayed user outside click-refresh
// mode.
bool JWSpriteView::shouldDisplayAllData() const {
  const auto user = JQAppData::shareInstance()->user();
  return !(user && user->isQuoteServerDelay() && !shouldUseClickRefreshPrice_);
}

void JWSpriteView::takeList(bool clickRefresh, bool ask) {
  // A change of the source not in use only feeds the rows again.
  if (clickRefresh == shouldUseClickRefreshPrice_ && stock_) {
    const auto& holder = clickRefresh ? stock_->clickRefreshSpriteData() : stock_->spriteData();
    // Starts empty, so a missing holder clears the side instead of leaving old levels in it.
    Levels levels;
    if (holder) levels = ask ? holder->askArray() : holder->buyArray();
    (ask ? askArray_ : buyArray_) = std::move(levels);
  }
  updateData();
}

void JWSpriteView::feed(const Items& items, const Levels& levels) {
  const bool display = shouldDisplayAllData();
  // In five-level mode the rows from index 5 on are not fed at all.
  const auto n = std::min(items.size(), static_cast<std::size_t>(levelCount()));
  for (std::size_t i = 0; i < n; ++i) {
    JWSpriteItem& item = *items[i];
    item.setStock(stock_);
    item.setShouldDisplayAllData(display);
    if (!stock_) {
      // No stock: the row's own level with nothing in it (no change either,
      // so no price shows as a rise); the stock's levels stay as they are.
      std::shared_ptr<JQSprite> zero;
      if (item.sprite()) {
        zero = item.sprite()->copy();
        zero->setPrice(0);
        zero->setVolume(0);
        zero->setCount(0);
        zero->setChange(0);
      }
      item.setSprite(std::move(zero));
    } else if (levels.empty()) {
      item.setSprite(nullptr);
    } else {
      // Fewer levels than rows: the last level repeats.
      item.setSprite(levels[std::min(i, levels.size() - 1)]);
    }
  }
}

void JWSpriteView::updateData() {
  feed(buyItems_, buyArray_);
  feed(askItems_, askArray_);
}

void JWSpriteView::setupPropertiesWithStyle(int /*style*/) {
  while (!subviews().empty()) subviews().back()->removeFromSuperview();
  // The lists share ownership of the rows, so without clearing them feed would go on filling rows
  // no longer in the view.
  buyItems_.clear();
  askItems_.clear();
  const double width = bounds().width() / 2;
  for (int side = 0; side < 2; ++side) {
    const bool ask = side == 1;
    Items& items = ask ? askItems_ : buyItems_;
    for (int i = 0; i < quotestyle::sprite::kRowsPerSide; ++i) {
      auto item = std::make_shared<JWSpriteItem>(
          Rect{ask ? width : 0, i * quotestyle::sprite::kRowHeight, width, quotestyle::sprite::kRowHeight});
      item->setIsAsk(ask, i == 0, static_cast<unsigned>(i));
      addSubview(item);
      items.push_back(std::move(item));
    }
  }
}
