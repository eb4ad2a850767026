#pragma once

// The one asio io_context of the process, run by a small pool of worker
// threads. Serial queues are strands on it; sockets use it too. It lives for
// the whole process and is never stopped.

#include <asio/io_context.hpp>

namespace platform {

asio::io_context& ioContext();

}  // namespace platform
