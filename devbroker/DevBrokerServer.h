#pragma once

// The development broker: loopback trade, quote and short-data servers that
// speak the framed protocol, and its HTTP side (HttpServer). Command handlers
// are registered per port; later code adds the broker side of each command.
//
// Threads: one I/O thread runs every frame connection, command handler and
// hook; HTTP handlers run on the HTTP server's threads. The public methods
// are safe from any thread.

#include "devbroker/AccountBook.h"
#include "devbroker/FrameConnection.h"
#include "devbroker/HttpServer.h"
#include "devbroker/ReplyFault.h"

#include <asio.hpp>

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace devbroker {

// What a request's frame header announced of its client.
struct HeaderStamp {
  uint16_t clientVersion = 0;
  uint8_t language = 0;
  auto operator<=>(const HeaderStamp&) const = default;
};

struct DevBrokerOptions {
  std::string host = "127.0.0.1";
  uint16_t tradePort = 0;  // 0 picks a free port
  uint16_t quotePort = 0;
  uint16_t shortPort = 0;
  uint16_t httpPort = 0;
  bool enableHttp = true;
  AccountBook accounts;
};

class DevBrokerServer {
 public:
  using CommandHandler = std::function<void(FrameConnection&, const Frame&)>;
  // Sees every decoded request before the command handlers; returns true when
  // it dealt with the request itself.
  using RequestHook = std::function<bool(FrameConnection&, const Frame&)>;
  using ConnectionHook = std::function<void(FrameConnection&)>;
  using HttpHandler = HttpServer::Handler;

  explicit DevBrokerServer(DevBrokerOptions options);
  ~DevBrokerServer();
  DevBrokerServer(const DevBrokerServer&) = delete;
  DevBrokerServer& operator=(const DevBrokerServer&) = delete;

  // Binds and starts listening. Refuses hosts that are not loopback.
  bool start(std::string* error = nullptr);
  void stop();

  const std::string& host() const { return options_.host; }
  uint16_t port(PortKind kind) const;
  uint16_t httpPort() const { return http_.port(); }
  // "devbroker trade=H:P quote=H:P short=H:P http=H:P"
  std::string listeningLine() const;

  void handle(PortKind kind, uint16_t command, CommandHandler handler);
  // Registers a handler that `owner` takes back with release(owner).
  void handle(PortKind kind, uint16_t command, CommandHandler handler, const void* owner);
  // Removes the handlers `owner` registered that no one has replaced since,
  // and waits for those under way (unless called from the I/O thread). A
  // service calls it before it goes away.
  void release(const void* owner);
  void setRequestHook(RequestHook hook);
  void setConnectionHook(ConnectionHook hook);
  // The HTTP side: register handlers by method and path, read what it received.
  HttpServer& http() { return http_; }
  // Routes GET requests of one path (without the query) to `handler`.
  void handleHttp(std::string path, HttpHandler handler) { http_.handle("GET", std::move(path), std::move(handler)); }
  // Faults applied, one each, to the next replies sent with reply().
  void scriptReplies(std::vector<ReplyFault> faults);

  const AccountBook& accounts() const { return options_.accounts; }
  // The book to add accounts to while the broker runs (it is safe from any thread).
  AccountBook& accountBook() { return options_.accounts; }
  // Open connections of one port, oldest first.
  std::vector<std::shared_ptr<FrameConnection>> connections(PortKind kind) const;
  // Requests decoded so far on one port.
  size_t requestCount(PortKind kind) const;
  // The version and language stamps of the requests of one port, with how
  // many requests carried each.
  std::map<HeaderStamp, size_t> headerStamps(PortKind kind) const;

  // For FrameConnection.
  asio::io_context& io() { return io_; }
  void dispatch(FrameConnection& connection, const Frame& frame);
  std::optional<ReplyFault> nextFault();
  void forget(const FrameConnection& connection);

 private:
  struct Listener;
  void accept(PortKind kind);

  DevBrokerOptions options_;
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
  std::thread thread_;
  std::map<PortKind, std::unique_ptr<asio::ip::tcp::acceptor>> acceptors_;
  std::map<PortKind, uint16_t> ports_;
  HttpServer http_;

  // Held shared while a request is dispatched, exclusively by handle().
  std::shared_mutex dispatchMutex_;
  std::atomic<std::thread::id> ioThread_{};
  mutable std::mutex mutex_;
  struct Route {
    CommandHandler handler;
    const void* owner = nullptr;
  };
  std::map<std::pair<PortKind, uint16_t>, Route> handlers_;
  RequestHook requestHook_;
  ConnectionHook connectionHook_;
  std::deque<ReplyFault> faults_;
  std::vector<std::shared_ptr<FrameConnection>> connections_;
  std::map<PortKind, size_t> requestCounts_;
  std::map<PortKind, std::map<HeaderStamp, size_t>> headerStamps_;
  uint64_t nextConnectionID_ = 1;
  bool started_ = false;
};

}  // namespace devbroker
