#include "ui/quote/WatchListAccess.h"

#include "engine/core/JQTradeService.h"
#include "engine/quote/JQStockMananger.h"

namespace watchlistaccess {
namespace {
Toggler& installed() {
  static Toggler toggler;
  return toggler;
}
}  // namespace

void watchListToggle(const std::shared_ptr<JQStock>& stock) {
  if (!stock) return;
  if (installed()) {
    installed()(stock);
    return;
  }
  if (const auto& manager = JQTradeService::tradeService().stockMananger()) manager->watchListToggle(stock);
}

void setToggler(Toggler toggler) { installed() = std::move(toggler); }
}  // namespace watchlistaccess
