/*
 * Fills the table of factories and hooks that the trade service facade works from and hands it
 * over in one call. The facade decides when a part is made; the functions here decide how, and
 * connect the parts through callbacks. Opening the quote stores fetches the trading-time tables
 * and links them to the chart data. Making the quote handler then gives those same tables their
 * fetcher and login check, so the stores are expected to be open first; without the tables the
 * handler is still built, but that wiring is left out.
 */
#include "engine/trade/JQEngineAssembly.h"

#include "engine/chart/JQChartDataController.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/chart/JQTimeTableTradeController.h"
#include "engine/chart/TimeTableFetcher.h"
#include "engine/chart/TradeTimeTableChartSource.h"
#include "engine/core/JQShortHandlerLauncher.h"
#include "engine/core/JQTradeService.h"
#include "engine/quote/JQPriceNoticeManager.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/trade/JQHTradeMananger.h"
#include "engine/trade/JQUTradeMananger.h"

namespace {

// Opens both quote stores and ties the chart data to the trading-time tables,
// which run on the facade's utility queue.
void openQuoteStores(const std::shared_ptr<platform::SerialQueue>& utilityQueue) {
  // The queue is named before the shared tables are asked for, since they are to run on it.
  JQTimeTableTradeController::setDefaultQueue(utilityQueue);
  auto tables = JQTimeTableTradeController::shareInstance();
  installTradeTimeTableChartSource(tables);
  tables->setTimeTableUpdatedHandler(
      [] { JQChartDataController::shareInstance().checkToUpdateDataWithTimeTableUpdated(); });
  auto& charts = JQChartDataController::shareInstance();
  charts.setNetworkReachable([] { return JQTradeService::tradeService().isNetworkReachable(); });
}

// Everything that speaks through the quote session is bound to it here.
JQTradeServiceParts::QuoteHandlerPart makeQuoteHandler(std::shared_ptr<platform::SerialQueue> queue,
                                                       const std::shared_ptr<JQPriceNoticeManager>& notices,
                                                       const std::shared_ptr<JQStockMananger>& stocks) {
  auto handler = JQQuoteHandler::createInstalled(std::move(queue));
  // The tables keep the login check made below; a strong pointer in it would keep the handler
  // alive for as long as they hold the check. Once the handler is gone the check answers false.
  std::weak_ptr<JQQuoteHandler> weak = handler;

  JQStockMananger::bindToHandler(stocks, handler);
  JQPriceNoticeManager::bindToHandler(notices, handler);
  JQQuoteHandlerChartData::installDecoder(handler);

  auto fetcher = TimeTableFetcher::install(handler);
  // Made by the quote stores' opening, on the facade's utility queue.
  auto tables = JQTimeTableTradeController::shareInstance();
  if (tables) {
    tables->setFetcher(fetcher);
    tables->setQuoteLoginCheck([weak] {
      auto h = weak.lock();
      return h && h->isLoginSuccess();
    });
  }
  // The fetcher is captured strongly, so it lives at least as long as the chart controller keeps
  // this callback.
  JQChartDataController::shareInstance().setSuspendTableRequester(
      [fetcher](const std::shared_ptr<JQTimeTableSuspend>& table) { fetcher->getTimeTableSuspend(table); });
  handler->updateServices([tables](JQQuoteHandlerServices& services) {
    services.updateTimeTableTrade = [tables](uint32_t loginTime,
                                             const std::optional<std::map<std::string, uint64_t>>& marketTimeInfo) {
      if (tables) tables->updateTimeTableTradeFromServerWithQuoteLoginTime(loginTime, marketTimeInfo);
    };
  });
  return {handler, handler};
}

}  // namespace

void installEngineParts() {
  JQTradeServiceParts parts;
  parts.makePriceNoticeMananger = [] { return std::make_shared<JQPriceNoticeManager>(); };
  parts.makeStockMananger = [] { return std::make_shared<JQStockMananger>(); };
  parts.makeQuoteHandler = makeQuoteHandler;
  parts.quoteUserDidLogined = [](JQQuoteHandler& quoteHandler) {
    // Suspension fetches of the previous session will not be answered.
    JQBaseHandler::performBlockInMainThread([] {
      // Asks only for an instance that already exists: with no chart controller there are no
      // pending fetches to reset, so none is made for it.
      if (auto* charts = JQChartDataController::existingInstance()) charts->quoteSessionDidReset();
    });
    quoteHandler.userDidLogined();
  };
  parts.makeHTradeManager = makeHTradeMananger;
  parts.makeUTradeManager = makeUTradeManager;
  parts.cleanupLocalQuoteStores = [] {
    JQTimeTableTradeController::cleanupLocalData();
    JQChartDataController::cleanupLocalData();
  };
  parts.openQuoteStores = openQuoteStores;
  parts.localQuoteStoresSize = [] {
    return JQTimeTableTradeController::localDataSize() + JQChartDataController::localDataSize();
  };
  parts.startShortHandler = JQShortHandlerLauncher::startShortHandler;
  parts.stopShortHandler = JQShortHandlerLauncher::stopShortHandler;
  // Handed over last, once every entry above is filled in.
  JQTradeService::setParts(std::move(parts));
}
