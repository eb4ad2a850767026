#pragma once

// The one asio io_context of the process, run by a small pool of worker
// threads. Serial queues are strands on it; sockets use it too. It lives for
// the whole process; shutdown() (Shutdown.h) stops its workers.

#include <asio/io_context.hpp>

namespace platform {

asio::io_context& ioContext();

// Stops the io_context and joins its worker threads; handlers not yet run
// never run. No worker starts afterwards. For shutdown().
void stopIoContext();

// True on a worker thread of the io_context.
bool isIoWorkerThread();

}  // namespace platform
