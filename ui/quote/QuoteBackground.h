#pragma once

// Where a quote screen's background work runs (the watch-list sort, the
// stock search). A screen holds a runner; an empty one, the default, runs the
// work on the global pool; whoever makes the screen may hand it another.
// Results come back to the main queue by the caller's own hop. Main thread.

#include <functional>

namespace quotebackground {

using Runner = std::function<void(std::function<void()>)>;
// Runs `work` by `runner`, or on the global pool when `runner` is empty.
void run(const Runner& runner, std::function<void()> work);

}  // namespace quotebackground
