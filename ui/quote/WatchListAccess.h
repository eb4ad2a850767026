#pragma once

// Where a quote screen toggles a stock in the user's watch list and uploads
// a reordered list. A screen (and each watch-list row) holds an Access; its
// empty parts, the default, go to the trade service's stock manager;
// whoever makes the screen may hand it another. Main thread only.

#include <functional>
#include <memory>
#include <vector>

class JQStock;

namespace watchlistaccess {

using Stocks = std::vector<std::shared_ptr<JQStock>>;
using Toggler = std::function<void(const std::shared_ptr<JQStock>&)>;
using Uploader = std::function<void(int action, const Stocks& stocks)>;

struct Access {
  Toggler toggle;
  Uploader upload;

  // Nothing for no stock.
  void watchListToggle(const std::shared_ptr<JQStock>& stock) const;
  // With action 2 the list becomes the user's watch list at once, then goes
  // to the server.
  void watchListUploadWitchAction(int action, const Stocks& stocks) const;
};

}  // namespace watchlistaccess
