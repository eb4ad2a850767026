#pragma once

// Where the quote screens toggle a stock in the user's watch list and upload
// a reordered list: the trade service's stock manager, unless a test
// installs another. Main thread only.

#include <functional>
#include <memory>
#include <vector>

class JQStock;

namespace watchlistaccess {
using Toggler = std::function<void(const std::shared_ptr<JQStock>&)>;
void watchListToggle(const std::shared_ptr<JQStock>& stock);
// An empty toggler restores the trade service's manager.
void setToggler(Toggler toggler);

using Stocks = std::vector<std::shared_ptr<JQStock>>;
using Uploader = std::function<void(int action, const Stocks& stocks)>;
// With action 2 the list becomes the user's watch list at once, then goes
// to the server.
void watchListUploadWitchAction(int action, const Stocks& stocks);
// An empty uploader restores the trade service's manager.
void setUploader(Uploader uploader);
}  // namespace watchlistaccess
