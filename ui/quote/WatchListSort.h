#pragma once

// The watch list's column sort. The keys are read on the main thread, where
// quote pushes change the stocks, into a snapshot; the snapshot alone is
// sorted in the background, so the sort never reads a stock the main thread
// is writing. Sort type: tens digit the column (0 code, 1 price, 2 the value
// column: percent when the value type is not 0, else change), units digit
// modulo 3 the mode (0 the user's order, 1 descending, 2 ascending).

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

class JQStock;

namespace watchlistsort {

using Stocks = std::vector<std::shared_ptr<JQStock>>;
using Key = std::variant<std::string, int64_t, double>;

struct Entry {
  std::shared_ptr<JQStock> stock;  // carried, never read off the main thread
  Key key;
};

struct Snapshot {
  std::vector<Entry> entries;
  int mode = 0;
};

int modeOfSortType(int sortType);
int columnOfSortType(int sortType);

// Main thread.
Snapshot takeSnapshot(const Stocks& stocks, int sortType, int valueType);
// Any thread. Equal keys keep the user's order.
Stocks sortedStocks(Snapshot snapshot);

}  // namespace watchlistsort
