#pragma once

// Where the quote screen toggles a stock in the user's watch list: the trade
// service's stock manager, unless a test installs another. Main thread only.

#include <functional>
#include <memory>

class JQStock;

namespace watchlistaccess {
using Toggler = std::function<void(const std::shared_ptr<JQStock>&)>;
void watchListToggle(const std::shared_ptr<JQStock>& stock);
// An empty toggler restores the trade service's manager.
void setToggler(Toggler toggler);
}  // namespace watchlistaccess
