/*
 * Passes the two watch-list actions on: a function set in the Access handles the call alone;
 * otherwise the trade service's stock manager, looked up afresh each time, gets it, and without a
 * manager nothing happens.
 */
#include "ui/quote/WatchListAccess.h"

#include "engine/root/JQTradeService.h"
#include "engine/quote/JQStockMananger.h"

namespace watchlistaccess {

void Access::watchListToggle(const std::shared_ptr<JQStock>& stock) const {
  if (!stock) return;
  if (toggle) {
    toggle(stock);
    return;
  }
  if (const auto& manager = JQTradeService::tradeService().stockMananger()) manager->watchListToggle(stock);
}

void Access::watchListUploadWitchAction(int action, const Stocks& stocks) const {
  if (upload) {
    upload(action, stocks);
    return;
  }
  if (const auto& manager = JQTradeService::tradeService().stockMananger())
    manager->watchListUploadWitchAction(action, stocks);
}

}  // namespace watchlistaccess
