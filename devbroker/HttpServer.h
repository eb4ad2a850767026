#pragma once

// The development broker's HTTP side (cpp-httplib), on a loopback address
// only. Handlers are registered by method and exact path; each sees the
// request as it arrived (HttpMessage.h) and returns the reply. Tests read
// what the server received.
//
//   devbroker::HttpServer http;                 // or DevBrokerServer::http()
//   http.handle("POST", "/mobile/post-feedback", [](const devbroker::HttpRequest& request) {
//     const std::string* title = request.param("title");
//     return devbroker::HttpReply{200, "application/json", R"({"result":0})"};
//   });
//   http.start();
//   ... client posts to http.url("/mobile/post-feedback?title=x") ...
//   const auto seen = http.received();         // oldest first
//   EXPECT_EQ(seen.back().body, "a=1&b=2");
//
// Bodies are read up to maxBodyBytes (a multipart body: its parts' contents
// and names, and 64 bytes a part); a larger one is answered 413 and neither
// handled nor recorded.
// A query with a broken escape is answered 400. "GET /ping" answers "ok".
// A path without a handler is answered 404, a known path with another
// method 405. Each connection carries one exchange.
//
// Threads: handlers run on the server's own threads, several at a time:
// they guard their own state. handle() and the readers are safe from any
// thread, also while the server runs.

#include "devbroker/HttpMessage.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace devbroker {

class HttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequest&)>;

  struct Options {
    std::string host = "127.0.0.1";  // must be a loopback address
    uint16_t port = 0;               // 0 picks a free one
    std::size_t maxBodyBytes = 8u * 1024u * 1024u;
    std::size_t threads = 4;
    std::size_t maxRecorded = 256;  // received() keeps the latest ones (and 64 MiB of bodies)
  };

  HttpServer();
  explicit HttpServer(Options options);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Registers (or replaces) the handler of `method` on `path`. With an
  // `owner`, release(owner) takes it back.
  void handle(std::string method, std::string path, Handler handler, const void* owner = nullptr);
  // Registers (or replaces) the handler of `method` on every path that starts
  // with `prefix` and has no handler of its own; the longest prefix wins.
  void handlePrefix(std::string method, std::string prefix, Handler handler, const void* owner = nullptr);
  // Removes the handlers `owner` registered that no one has replaced since,
  // then waits for its handlers under way on other threads. A service calls
  // it before it goes away.
  void release(const void* owner);

  // Binds and starts serving. Refuses hosts that are not loopback.
  bool start(std::string* error = nullptr);
  // Waits for the exchanges under way (a handler that never returns holds
  // this up), then closes. Idempotent.
  void stop();

  const std::string& host() const;
  uint16_t port() const;  // 0 until started
  // "http://host:port" followed by `pathAndQuery`.
  std::string url(std::string_view pathAndQuery) const;
  std::size_t maxBodyBytes() const;

  // Requests received (recorded before their handler runs), oldest first.
  std::vector<HttpRequest> received() const;
  std::size_t receivedCount() const;  // all since the last clear, also those no longer kept
  void clearReceived();
  // Waits (real time, at most `timeout`) until receivedCount() >= count.
  bool waitForReceived(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devbroker
