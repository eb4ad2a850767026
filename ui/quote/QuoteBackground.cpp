/*
 * Hands work to the caller's runner if there is one, otherwise to the global pool.
 */
#include "ui/quote/QuoteBackground.h"

#include <utility>

#include "platform/GlobalPool.h"

namespace quotebackground {

void run(const Runner& runner, std::function<void()> work) {
  if (runner) {
    runner(std::move(work));
    return;
  }
  platform::GlobalPool::execute(std::move(work));
}

}  // namespace quotebackground
