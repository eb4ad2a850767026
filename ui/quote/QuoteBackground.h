#pragma once

// Where the quote screens' background work runs (the watch-list sort, the
// stock search): the global pool, unless a test installs another runner.
// Results come back to the main queue by the caller's own hop. Main thread.

#include <functional>

namespace quotebackground {

using Runner = std::function<void(std::function<void()>)>;
void run(std::function<void()> work);
// An empty runner restores the pool.
void setRunner(Runner runner);

}  // namespace quotebackground
