#pragma once

// Counts the cell objects a table has shown over a test: a data source that
// takes its cells back from the table shows the same few again and again,
// one that makes them anew shows a new object for each row at every reload.

#include <memory>
#include <set>

#include "ui/uikit/TableView.h"

namespace uitest {

class CellCensus {
 public:
  // Notes every cell the table shows now.
  void take(uikit::TableView& table) {
    for (const auto& path : table.indexPathsForVisibleRows()) {
      if (auto* cell = table.cellForRowAtIndexPath(path)) seen_.insert(cell->weak_from_this());
    }
  }
  // Cell objects shown at least once.
  std::size_t distinct() const { return seen_.size(); }
  // Of those, the ones still alive.
  std::size_t alive() const {
    std::size_t n = 0;
    for (const auto& cell : seen_) n += cell.expired() ? 0 : 1;
    return n;
  }

 private:
  std::set<std::weak_ptr<uikit::View>, std::owner_less<std::weak_ptr<uikit::View>>> seen_;
};

}  // namespace uitest
