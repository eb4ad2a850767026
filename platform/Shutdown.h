#pragma once

// The orderly end of the process's background work. The process's quit
// path calls shutdown() once, after the last use of the engine and before
// main() returns, so that no worker thread is still running while static
// objects are destroyed.
//
//   platform::addShutdownStep("trade service", [] { ...stop the sessions... });
//   ...
//   platform::shutdown();
//
// shutdown() runs the registered steps, newest first (each stops what its
// owner started: sessions, sockets, timers), then stops the HTTP worker
// (transfers are dropped without calling back), closes every serial queue
// (a task that is running finishes; tasks not yet started never run), stops
// the system clock's timer thread, stops the I/O workers and the background
// pool and joins their threads. After it returns nothing queued runs any
// more. It is called from the main thread; a second call does nothing.

#include <functional>
#include <string>

namespace platform {

using ShutdownStep = std::function<void()>;

// Registers `step` for shutdown(). A step must return in bounded time; it may
// still use the queues (they close after the last step). Any thread.
void addShutdownStep(std::string name, ShutdownStep step);

// Runs the steps and stops every worker thread; see above. Refused (logged)
// when called from a worker thread of the queues, which cannot join itself.
void shutdown();

// True from the start of shutdown() on.
bool isShuttingDown();

}  // namespace platform
