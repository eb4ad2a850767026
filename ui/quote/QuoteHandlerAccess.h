#pragma once

// The quote handler the quote views send their one-shot requests to (older
// ticks, the warrant list) and ask whether the quote session is up. A view
// holds a source of it, by default the engine's: the trade service's quote
// handler; whoever makes the view may hand it another. Main thread only.

#include <functional>
#include <memory>

class JQQuoteHandler;

namespace quoteaccess {

using QuoteHandlerSource = std::function<std::shared_ptr<JQQuoteHandler>()>;

// The trade service's; none while it has no quote handler of the engine's kind.
std::shared_ptr<JQQuoteHandler> engineQuoteHandler();

}  // namespace quoteaccess
