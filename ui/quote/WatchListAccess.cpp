#include "ui/quote/WatchListAccess.h"

#include "engine/root/JQTradeService.h"
#include "engine/quote/JQStockMananger.h"

namespace watchlistaccess {
namespace {
Toggler& installed() {
  static Toggler toggler;
  return toggler;
}
Uploader& installedUploader() {
  static Uploader uploader;
  return uploader;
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

void watchListUploadWitchAction(int action, const Stocks& stocks) {
  if (installedUploader()) {
    installedUploader()(action, stocks);
    return;
  }
  if (const auto& manager = JQTradeService::tradeService().stockMananger())
    manager->watchListUploadWitchAction(action, stocks);
}

void setUploader(Uploader uploader) { installedUploader() = std::move(uploader); }
}  // namespace watchlistaccess
