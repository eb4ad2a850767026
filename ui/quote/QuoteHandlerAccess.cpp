#include "ui/quote/QuoteHandlerAccess.h"

#include "engine/root/JQTradeService.h"
#include "engine/quote/JQQuoteHandler.h"

namespace quoteaccess {

namespace {
Provider& provider() {
  static Provider* slot = new Provider;  // main thread only, for the process
  return *slot;
}
}  // namespace

std::shared_ptr<JQQuoteHandler> quoteHandler() {
  if (const Provider& p = provider()) return p();
  return std::dynamic_pointer_cast<JQQuoteHandler>(JQTradeService::tradeService().quoteHandler());
}

void setQuoteHandlerProvider(Provider provider_) { provider() = std::move(provider_); }

}  // namespace quoteaccess
