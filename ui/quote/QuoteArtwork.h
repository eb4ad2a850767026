#pragma once

// The quote views' images, painted in code and registered by name with the
// image catalogue: the strength bar's images, the order book's 5/10 switch,
// the tick arrows, the index panel's tab and the search row's add button. Safe to call more than once.

namespace quoteartwork {

inline constexpr const char* kStrengthBuy = "quote_strenth_buy.png";
inline constexpr const char* kStrengthAsk = "quote_strenth_ask.png";
inline constexpr const char* kStrengthTile = "quote_strenth_tile.png";
// Shown while the book has 10 levels (it folds back to 5) and while it has 5.
inline constexpr const char* kSpriteUnfold = "sprite_unfold.png";
inline constexpr const char* kSpriteContrace = "sprite_contrace.png";
inline constexpr const char* kUpRed = "up_red.png";
inline constexpr const char* kUpGreen = "up_green.png";
inline constexpr const char* kUpFair = "up_Fair.png";
inline constexpr const char* kDownGreen = "down_green.png";
inline constexpr const char* kDownRed = "down_red.png";
// The index panel's tab: it opens the panel upwards, and folds it back down.
inline constexpr const char* kIndexUnfold = "index_unfold.png";
inline constexpr const char* kIndexFold = "index_fold.png";
// The search row's add-to-watch-list button.
inline constexpr const char* kSearchAdd = "search_add.png";

void registerQuoteArtwork();

}  // namespace quoteartwork
