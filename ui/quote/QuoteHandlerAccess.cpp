/*
 * Looks the handler up on each call; the cast gives null for another kind of handler.
 */
#include "ui/quote/QuoteHandlerAccess.h"

#include "engine/quote/JQQuoteHandler.h"
#include "engine/root/JQTradeService.h"

namespace quoteaccess {

std::shared_ptr<JQQuoteHandler> engineQuoteHandler() {
  return std::dynamic_pointer_cast<JQQuoteHandler>(JQTradeService::tradeService().quoteHandler());
}

}  // namespace quoteaccess
