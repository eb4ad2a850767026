#include "ui/quote/QuoteBackground.h"

#include <utility>

#include "platform/GlobalPool.h"

namespace quotebackground {

namespace {
Runner& installedBackgroundRunner() {
  static Runner runner;
  return runner;
}
}  // namespace

void run(std::function<void()> work) {
  if (installedBackgroundRunner()) {
    installedBackgroundRunner()(std::move(work));
    return;
  }
  platform::GlobalPool::execute(std::move(work));
}

void setRunner(Runner runner) { installedBackgroundRunner() = std::move(runner); }

}  // namespace quotebackground
