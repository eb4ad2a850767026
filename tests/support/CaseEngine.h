#pragma once

// The parts a test's engine runs with. The program runs every part; a test
// of the trade session alone leaves out what would talk to servers its
// broker does not serve: the quote handler (the engine then drives a bare
// quote session), the stock and price-notice managers, the short data
// connection and the trade managers, unless it asks for them. Trade managers
// of the test's own come from `tradeManagers`.

#include <memory>

#include "engine/core/JQShortHandlerLauncher.h"
#include "engine/quote/JQPriceNoticeManager.h"
#include "engine/quote/JQQuoteHandler.h"
#include "engine/quote/JQStockMananger.h"
#include "engine/root/JQTradeService.h"
#include "platform/AtomicFile.h"

namespace testengine {

class SessionParts : public JQEngineParts {
 public:
  bool quoteHandler = false;
  bool stockMananger = false;
  bool priceNoticeMananger = false;
  bool shortHandler = false;
  bool hkTradeManagers = false;
  bool usTradeManager = false;
  // Makes the trade managers asked for above in place of the program's.
  std::shared_ptr<JQEngineParts> tradeManagers;
  // The short data connection made, owned by the engine made with these parts.
  JQShortHandlerLauncher* shortDataConnection = nullptr;
  // Where the engine's stores write; the system's disk when null.
  std::shared_ptr<const platform::Disk> disk;

  // Every part, as the program runs them.
  static std::shared_ptr<SessionParts> program() {
    auto parts = std::make_shared<SessionParts>();
    parts->quoteHandler = parts->stockMananger = parts->priceNoticeMananger = parts->shortHandler =
        parts->hkTradeManagers = parts->usTradeManager = true;
    return parts;
  }
  // The sessions alone.
  static std::shared_ptr<SessionParts> bare() { return std::make_shared<SessionParts>(); }

  std::shared_ptr<JQQuoteHandler> makeQuoteHandler(std::shared_ptr<platform::SerialQueue> queue,
                                                   std::shared_ptr<JQAppData> data) override {
    return quoteHandler ? JQEngineParts::makeQuoteHandler(std::move(queue), std::move(data)) : nullptr;
  }
  std::shared_ptr<JQStockMananger> makeStockMananger(std::shared_ptr<JQAppData> data) override {
    return stockMananger ? JQEngineParts::makeStockMananger(std::move(data)) : nullptr;
  }
  std::shared_ptr<JQPriceNoticeManager> makePriceNoticeMananger(std::shared_ptr<JQAppData> data) override {
    return priceNoticeMananger ? JQEngineParts::makePriceNoticeMananger(std::move(data)) : nullptr;
  }
  std::shared_ptr<JQHTradeManangerInterface> makeHTradeManager(std::shared_ptr<JQAppData> data,
                                                               HandlerProvider provider,
                                                               std::weak_ptr<JQStockMananger> stocks) override {
    if (!hkTradeManagers) return nullptr;
    if (tradeManagers) return tradeManagers->makeHTradeManager(std::move(data), std::move(provider), std::move(stocks));
    return JQEngineParts::makeHTradeManager(std::move(data), std::move(provider), std::move(stocks));
  }
  std::shared_ptr<JQUTradeManangerInterface> makeUTradeManager(std::shared_ptr<JQAppData> data,
                                                               USHandlerProvider provider,
                                                               std::weak_ptr<JQStockMananger> stocks) override {
    if (!usTradeManager) return nullptr;
    if (tradeManagers) return tradeManagers->makeUTradeManager(std::move(data), std::move(provider), std::move(stocks));
    return JQEngineParts::makeUTradeManager(std::move(data), std::move(provider), std::move(stocks));
  }
  std::shared_ptr<const platform::Disk> makeDisk() override { return disk ? disk : JQEngineParts::makeDisk(); }
  std::unique_ptr<JQShortHandlerLauncher> makeShortDataConnection(
      std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data,
      std::shared_ptr<const JQServerSettings> servers) override {
    if (!shortHandler) return nullptr;
    auto made = JQEngineParts::makeShortDataConnection(std::move(queue), std::move(data), std::move(servers));
    shortDataConnection = made.get();
    return made;
  }
};

}  // namespace testengine
