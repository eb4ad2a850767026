/*
 * Sorts the watch list in two steps: takeSnapshot reads one key per stock, and sortedStocks orders
 * the entries by those keys alone and returns the stocks.
 */
#include "ui/quote/WatchListSort.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/JQStock.h"

namespace watchlistsort {

// For example, 12 gives column 1 and mode 2, price ascending; 14 gives mode 1, since 4 % 3 is 1. A
// negative type means mode 0.
int modeOfSortType(int sortType) { return sortType < 0 ? 0 : (sortType % 10) % 3; }

int columnOfSortType(int sortType) { return sortType < 0 ? 0 : sortType / 10; }

Snapshot takeSnapshot(const Stocks& stocks, int sortType, int valueType) {
  Snapshot snapshot;
  snapshot.mode = modeOfSortType(sortType);
  const int column = columnOfSortType(sortType);
  snapshot.entries.reserve(stocks.size());
  for (const auto& stock : stocks) {
    if (!stock) continue;
    Key key;
    // Column and value type are fixed for the whole loop, so all keys hold the same variant
    // alternative and compare by value.
    switch (column) {
      case 0: key = stock->code(); break;
      case 1: key = int64_t(stock->price()); break;
      default:
        if (valueType != 0) {
          // A NaN would break the ordering the sort needs.
          const double percent = stock->percent();
          key = std::isnan(percent) ? 0.0 : percent;
        } else {
          key = int64_t(stock->change());
        }
        break;
    }
    snapshot.entries.push_back({stock, std::move(key)});
  }
  return snapshot;
}

Stocks sortedStocks(Snapshot snapshot) {
  auto& entries = snapshot.entries;
  if (snapshot.mode == 1) {
    // Swapping the operands gives descending order while equal keys still stay in place.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return b.key < a.key; });
  } else if (snapshot.mode == 2) {
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  }
  Stocks out;
  out.reserve(entries.size());
  for (auto& entry : entries) out.push_back(std::move(entry.stock));
  return out;
}

}  // namespace watchlistsort
