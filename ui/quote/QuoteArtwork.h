#pragma once

// The quote views' images, painted in code and registered by name with the
// image catalogue: the strength bar's images, the order book's 5/10 switch
// and the tick arrows. Safe to call more than once.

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

void registerQuoteArtwork();

}  // namespace quoteartwork
