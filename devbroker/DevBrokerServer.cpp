/*
 * Runs the broker's listeners and routes decoded requests to registered handlers. start() binds
 * the three ports, starts HTTP if enabled, then launches one I/O thread on which accept() keeps
 * taking connections and dispatch() serves their requests; stop() closes them on that thread and
 * joins it. mutex_ guards the tables and lists for short look-ups, while dispatchMutex_ is held
 * through a handler's whole run so that handle() and release() can wait for it. Where both are
 * taken, dispatchMutex_ comes first.
 */
#include "devbroker/DevBrokerServer.h"

#include "platform/Log.h"

#include <fmt/format.h>

namespace devbroker {

namespace {
constexpr PortKind kKinds[] = {PortKind::kTrade, PortKind::kQuote, PortKind::kShort};
}

// http_ is built from options_, which works because options_ is declared before it in the class
// and so is initialized first.
DevBrokerServer::DevBrokerServer(DevBrokerOptions options)
    : options_(std::move(options)), http_(HttpServer::Options{options_.host, options_.httpPort}) {}

DevBrokerServer::~DevBrokerServer() { stop(); }

bool DevBrokerServer::start(std::string* error) {
  // Failures go through stop(), so listeners opened before the failing step are closed again.
  auto fail = [&](std::string why) {
    if (error) *error = why;
    LOG_ERROR("devbroker: {}", why);
    stop();
    return false;
  };
  if (started_) return fail("already started");
  asio::error_code ec;
  const auto address = asio::ip::make_address(options_.host, ec);
  // make_address() takes numeric addresses only, so a name such as localhost is refused too.
  if (ec || !address.is_loopback()) return fail(fmt::format("host {} is not a loopback address", options_.host));

  const std::map<PortKind, uint16_t> wanted = {
      {PortKind::kTrade, options_.tradePort}, {PortKind::kQuote, options_.quotePort}, {PortKind::kShort, options_.shortPort}};
  for (PortKind kind : kKinds) {
    auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(io_);
    const asio::ip::tcp::endpoint ep(address, wanted.at(kind));
    acceptor->open(ep.protocol(), ec);
    if (!ec) acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor->bind(ep, ec);
    if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec) return fail(fmt::format("cannot listen on {}:{} ({}): {}", options_.host, ep.port(), portKindName(kind), ec.message()));
    // With a wanted port of 0 the system picks one, so the real number is read back from the
    // socket.
    ports_[kind] = acceptor->local_endpoint().port();
    acceptors_[kind] = std::move(acceptor);
  }

  if (options_.enableHttp && !http_.start(error)) return fail(error ? *error : "cannot start http");

  started_ = true;
  for (PortKind kind : kKinds) accept(kind);
  // Keeps run() from returning when no operation is pending.
  work_.emplace(io_.get_executor());
  thread_ = std::thread([this]() {
    // Lets handle() and release() tell whether they are called from the I/O thread.
    ioThread_.store(std::this_thread::get_id());
    io_.run();
    ioThread_.store(std::thread::id());
  });
  return true;
}

void DevBrokerServer::stop() {
  if (thread_.joinable()) {
    // Acceptors and connections are used on the I/O thread, so they are closed there, not from the
    // caller's thread.
    asio::post(io_, [this]() {
      asio::error_code ignored;
      for (auto& [kind, acceptor] : acceptors_) acceptor->close(ignored);
      std::vector<std::shared_ptr<FrameConnection>> open;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Closed from a copy with the mutex released, since forget() locks it and removes entries
        // from the list.
        open = connections_;
      }
      for (auto& c : open) c->close();
      // Queued behind the closes, so they run first.
      asio::post(io_, [this]() { io_.stop(); });
    });
    work_.reset();
    thread_.join();
  }
  // The I/O thread has ended by now, so this cannot race with a pending accept.
  acceptors_.clear();
  http_.stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    connections_.clear();
  }
  started_ = false;
}

uint16_t DevBrokerServer::port(PortKind kind) const {
  const auto it = ports_.find(kind);
  return it == ports_.end() ? 0 : it->second;
}

std::string DevBrokerServer::listeningLine() const {
  const auto& h = options_.host;
  return fmt::format("devbroker trade={}:{} quote={}:{} short={}:{} http={}:{}", h, port(PortKind::kTrade), h,
                     port(PortKind::kQuote), h, port(PortKind::kShort), h, httpPort());
}

// Each completed accept queues the next one, failed ones included; the chain ends when stop()
// closes the acceptor.
void DevBrokerServer::accept(PortKind kind) {
  auto& acceptor = *acceptors_.at(kind);
  acceptor.async_accept([this, kind](const asio::error_code& ec, asio::ip::tcp::socket socket) {
    if (ec == asio::error::operation_aborted) return;
    if (!ec) {
      std::shared_ptr<FrameConnection> conn;
      ConnectionHook hook;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        conn = std::make_shared<FrameConnection>(*this, kind, nextConnectionID_++, std::move(socket));
        connections_.push_back(conn);
        hook = connectionHook_;
      }
      LOG_INFO("devbroker[{}#{}]: accepted", portKindName(kind), conn->id());
      // Runs before start(), and with the mutex released so that the hook may call the server's
      // locking methods.
      if (hook) hook(*conn);
      conn->start();
    }
    if (acceptors_.at(kind)->is_open()) accept(kind);
  });
}

void DevBrokerServer::handle(PortKind kind, uint16_t command, CommandHandler handler) {
  handle(kind, command, std::move(handler), nullptr);
}

void DevBrokerServer::handle(PortKind kind, uint16_t command, CommandHandler handler, const void* owner) {
  // From another thread, wait for a handler under way: a service that takes
  // its handlers away may be going away itself.
  std::unique_lock<std::shared_mutex> running(dispatchMutex_, std::defer_lock);
  // On the I/O thread dispatch() already holds this mutex shared, so locking it from inside a
  // handler would deadlock.
  if (std::this_thread::get_id() != ioThread_.load()) running.lock();
  std::lock_guard<std::mutex> lock(mutex_);
  if (handler)
    handlers_[{kind, command}] = {std::move(handler), owner};
  else
    handlers_.erase({kind, command});
}

void DevBrokerServer::release(const void* owner) {
  // Handlers registered without an owner carry null, so a null here would otherwise remove them
  // all.
  if (!owner) return;
  std::unique_lock<std::shared_mutex> running(dispatchMutex_, std::defer_lock);
  if (std::this_thread::get_id() != ioThread_.load()) running.lock();
  std::lock_guard<std::mutex> lock(mutex_);
  std::erase_if(handlers_, [owner](const auto& entry) { return entry.second.owner == owner; });
}

void DevBrokerServer::setRequestHook(RequestHook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  requestHook_ = std::move(hook);
}

void DevBrokerServer::setConnectionHook(ConnectionHook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  connectionHook_ = std::move(hook);
}

void DevBrokerServer::scriptReplies(std::vector<ReplyFault> faults) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.insert(faults_.end(), faults.begin(), faults.end());
}

std::optional<ReplyFault> DevBrokerServer::nextFault() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (faults_.empty()) return std::nullopt;
  ReplyFault f = faults_.front();
  // Faults are used up in the order they were scripted, one per call.
  faults_.pop_front();
  return f;
}

std::vector<std::shared_ptr<FrameConnection>> DevBrokerServer::connections(PortKind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::shared_ptr<FrameConnection>> out;
  for (const auto& c : connections_)
    if (c->kind() == kind && c->isOpen()) out.push_back(c);
  return out;
}

size_t DevBrokerServer::requestCount(PortKind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = requestCounts_.find(kind);
  return it == requestCounts_.end() ? 0 : it->second;
}

std::map<HeaderStamp, size_t> DevBrokerServer::headerStamps(PortKind kind) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = headerStamps_.find(kind);
  return it == headerStamps_.end() ? std::map<HeaderStamp, size_t>{} : it->second;
}

void DevBrokerServer::dispatch(FrameConnection& connection, const Frame& frame) {
  RequestHook hook;
  CommandHandler handler;
  // Held from the look-up on: a handler found here cannot be taken away, and
  // its service destroyed, before it has run.
  std::shared_lock<std::shared_mutex> running(dispatchMutex_);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted before the hook runs, so requests that the hook deals with, or that have no handler,
    // are included.
    ++requestCounts_[connection.kind()];
    ++headerStamps_[connection.kind()][{frame.head.client_version, frame.head.language}];
    hook = requestHook_;
    const auto it = handlers_.find({connection.kind(), frame.head.command});
    if (it != handlers_.end()) handler = it->second.handler;
  }
  // Hook and handler run as copies with mutex_ released, so they can call the locking methods,
  // even handle() to replace themselves.
  if (hook && hook(connection, frame)) return;
  if (handler) {
    handler(connection, frame);
    return;
  }
  // No reply is sent from here; the request is only logged.
  LOG_INFO("devbroker[{}#{}]: no handler for command {} serial {}", portKindName(connection.kind()), connection.id(),
           frame.head.command, frame.head.serial);
}

void DevBrokerServer::forget(const FrameConnection& connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  // This drops the server's own reference, so a caller needs another one if it goes on using the
  // connection.
  std::erase_if(connections_, [&](const auto& c) { return c.get() == &connection; });
}

}  // namespace devbroker
