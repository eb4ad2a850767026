#pragma once

// The watch list's images, painted in code and registered by name with the
// image catalogue: the price flashes, the market and position marks, the
// swipe buttons, the sort arrows and the warrant list's header strip. Safe to call more than once.

namespace watchlistartwork {

inline constexpr const char* kRedGradual = "red_gradual.png";
inline constexpr const char* kGreenGradual = "green_gradual.png";
inline constexpr const char* kHKSymbol = "hk_symbol.png";
inline constexpr const char* kUSSymbol = "us_symbol.png";
inline constexpr const char* kPositionMark = "symbol_position.png";
inline constexpr const char* kDrag = "symbol_drag.png";
inline constexpr const char* kTop = "symbol_top.png";
inline constexpr const char* kDelete = "symbol_delete.png";
inline constexpr const char* kSortDescending = "symbol_sort_descending.png";
inline constexpr const char* kSortAscending = "symbol_sort_ascending.png";
// The warrant list's header strip.
inline constexpr const char* kTitleBackground = "title_bg.png";

void registerWatchListArtwork();

}  // namespace watchlistartwork
