#pragma once

// The quote handler the quote views send their one-shot requests to (older
// ticks, for one): the trade service's, unless a host or a test installs
// another provider. Main thread only.

#include <functional>
#include <memory>

class JQQuoteHandler;

namespace quoteaccess {

using Provider = std::function<std::shared_ptr<JQQuoteHandler>()>;

// None while the trade service has no quote handler of the engine's kind.
std::shared_ptr<JQQuoteHandler> quoteHandler();
// An empty provider restores the trade service's handler.
void setQuoteHandlerProvider(Provider provider);

}  // namespace quoteaccess
