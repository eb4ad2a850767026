/*
 * Runs TCP client connections on the shared asio context and reports their events on the delegate
 * queue. Public methods take the current session from the shared state under a mutex, then post
 * the work to that session's strand. A session goes from resolving to connecting to connected; a
 * failure, a time-out, a disconnect or the socket's destruction all lead to endSession(). It marks
 * the session ended, and handlers still in flight check that mark before they act, so they cannot
 * disturb the connection that follows.
 */
#include "platform/TcpSocket.h"

#include "platform/Clock.h"
#include "platform/IoContext.h"
#include "platform/Log.h"
#include "platform/SerialQueue.h"

#include <asio.hpp>

#include <array>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

namespace {
enum class State : int { kDisconnected, kConnecting, kConnected };
constexpr size_t kReadBlock = 64 * 1024;

ErrorPtr socketError(int code, std::string text) {
  return makeError(TcpSocket::kErrorDomain, code, std::move(text));
}

// End of stream is tested first so that it becomes kClosedError. Operating-system errors keep
// their number under the POSIX domain; other categories fall through to kOtherError and keep only
// their text.
ErrorPtr errorFromAsio(const asio::error_code& ec) {
  if (ec == asio::error::eof) return socketError(TcpSocket::kClosedError, "Socket closed by remote peer");
  if (ec.category() == asio::system_category() || ec.category() == asio::error::get_netdb_category() ||
      ec.category() == asio::error::get_addrinfo_category()) {
    if (ec.category() == asio::system_category())
      return makeError(TcpSocket::kPosixErrorDomain, ec.value(), ec.message());
  }
  return socketError(TcpSocket::kOtherError, ec.message());
}
}  // namespace

// State shared by the socket object and the asio handlers still in flight.
struct TcpSocket::Shared {
  std::shared_ptr<SerialQueue> queue;
  // Set at construction; empty for the system's resolver.
  Resolver resolver;

  mutable std::mutex delegateMutex;
  std::weak_ptr<TcpSocketDelegate> delegate;  // guarded by delegateMutex

  std::weak_ptr<TcpSocketDelegate> currentDelegate() const {
    std::lock_guard<std::mutex> lock(delegateMutex);
    return delegate;
  }

  // Taken before delegateMutex where both are needed: endSession() calls deliver() while holding
  // it. Taking them the other way round could deadlock.
  mutable std::mutex stateMutex;
  // Session::shared points back here, so the two own each other while the session is current;
  // endSession() resets this and breaks the cycle.
  std::shared_ptr<Session> current;  // guarded by stateMutex
  std::string host;                  // guarded by stateMutex
  uint16_t port = 0;                 // guarded by stateMutex
  std::atomic<int> state{static_cast<int>(State::kDisconnected)};

  void endSession(const std::shared_ptr<Session>& s, ErrorPtr error);
};

// One connection attempt and the connection that follows it. Its asio
// objects are touched only on its strand.
struct TcpSocket::Session : std::enable_shared_from_this<TcpSocket::Session> {
  explicit Session(std::shared_ptr<Shared> sh)
      : shared(std::move(sh)),
        strand(asio::make_strand(ioContext())),
        socket(strand),
        resolver(strand) {}

  std::shared_ptr<Shared> shared;
  // Declared before socket and resolver, which are built on it. Their handlers run through this
  // strand, so they do not overlap even with several I/O threads.
  asio::strand<asio::io_context::executor_type> strand;
  asio::ip::tcp::socket socket;
  asio::ip::tcp::resolver resolver;
  // The connect time-out runs on the platform clock, so tests can move it.
  // Armed on the strand, cancelled by whoever ends the session: an owner's
  // disconnect leaves no timer behind once it returns.
  std::mutex timeoutMutex;
  std::shared_ptr<Clock> timeoutClock;
  std::optional<Clock::Ticket> timeoutTicket;
  std::atomic<bool> ended{false};

  // Strand-confined.
  bool connected = false;
  bool closed = false;
  bool reading = false;
  std::optional<long> pendingReadTag;
  std::array<uint8_t, kReadBlock> readBuffer{};
  std::deque<std::pair<std::vector<uint8_t>, long>> writes;
  bool writing = false;

  // Posts a callback to the delegate queue. The delegate is captured now and
  // must still be attached, and the session still alive, when it runs.
  template <typename Fn>
  void deliver(Fn fn, bool evenIfEnded = false) {
    // With no delegate attached the event is dropped, not kept for one attached later. evenIfEnded
    // serves the disconnect callback, whose session is already marked ended.
    std::weak_ptr<TcpSocketDelegate> captured = shared->currentDelegate();
    if (captured.expired()) return;
    auto self = shared_from_this();
    shared->queue->async([self, captured = std::move(captured), evenIfEnded, fn = std::move(fn)]() {
      if (!evenIfEnded && self->ended.load()) return;
      auto d = captured.lock();
      // A callback queued for delegate A is skipped if B has taken its place by the time the queue
      // reaches it.
      if (!d || d != self->shared->currentDelegate().lock()) return;
      fn(*d);
    });
  }

  void start(const std::string& host, uint16_t port, double timeoutSeconds) {
    auto self = shared_from_this();
    asio::post(strand, [self, host, port, timeoutSeconds]() {
      if (timeoutSeconds > 0) {
        // The lock covers both the check and the arming. endSession() sets ended before
        // cancelTimeout() takes this lock, so either the check sees the end or the cancel finds
        // the ticket.
        std::lock_guard lock(self->timeoutMutex);
        // An end that came first has cancelled nothing yet to be armed.
        if (self->ended.load()) return;
        self->timeoutClock = platform::clock();
        std::weak_ptr<Session> weak = self;
        self->timeoutTicket = self->timeoutClock->schedule(
            self->timeoutClock->monotonicNow() + Clock::toDuration(Seconds(timeoutSeconds)), [weak]() {
              auto s = weak.lock();
              if (!s) return;
              // connected may be read only on the strand, so the clock's callback hops there; a
              // connect that finished before this runs wins over the time-out.
              asio::post(s->strand, [s]() {
                if (s->connected || s->ended.load()) return;
                s->shared->endSession(s, socketError(kConnectTimeoutError, "Attempt to connect to host timed out"));
              });
            });
      }
      if (self->ended.load()) return;
      if (self->shared->resolver) {
        self->resolveWith(self->shared->resolver, host, port);
        return;
      }
      self->resolver.async_resolve(
          host, std::to_string(port), asio::ip::resolver_base::numeric_service,
          [self](const asio::error_code& ec, asio::ip::tcp::resolver::results_type results) {
            if (self->ended.load()) return;
            if (ec) {
              self->shared->endSession(self, errorFromAsio(ec));
              return;
            }
            asio::async_connect(self->socket, results,
                                [self](const asio::error_code& ec2, const asio::ip::tcp::endpoint& ep) {
                                  self->onConnected(ec2, ep);
                                });
          });
    });
  }

  // Connects to the addresses a resolver of the socket's owner names; an
  // address that is not numeric ends the attempt.
  void resolveWith(const Resolver& resolve, const std::string& host, uint16_t port) {
    // Weak, so a resolver that never answers but holds on to its callback does not keep the
    // session alive.
    std::weak_ptr<Session> weak = shared_from_this();
    resolve(host, port, [weak, port](std::vector<std::string> addresses, ErrorPtr error) {
      auto self = weak.lock();
      if (!self) return;
      asio::post(self->strand, [self, port, addresses = std::move(addresses), error = std::move(error)]() {
        if (self->ended.load()) return;
        std::vector<asio::ip::tcp::endpoint> endpoints;
        // The whole list is checked before the first connect: if the last of three entries is a
        // name, none is tried and the attempt ends with kBadParamError.
        for (const auto& address : addresses) {
          asio::error_code ec;
          const auto ip = asio::ip::make_address(address, ec);
          if (ec) {
            self->shared->endSession(self, socketError(kBadParamError, "Not a numeric address: " + address));
            return;
          }
          endpoints.emplace_back(ip, port);
        }
        if (error || endpoints.empty()) {
          self->shared->endSession(self, error ? error : socketError(kOtherError, "The host has no address"));
          return;
        }
        asio::async_connect(
            self->socket, endpoints,
            [self](const asio::error_code& ec, const asio::ip::tcp::endpoint& ep) { self->onConnected(ec, ep); });
      });
    });
  }

  void onConnected(const asio::error_code& ec, const asio::ip::tcp::endpoint& ep) {
    if (ended.load()) return;
    if (ec) {
      shared->endSession(shared_from_this(), errorFromAsio(ec));
      return;
    }
    connected = true;
    cancelTimeout();
    asio::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    const std::string host = ep.address().to_string();
    const uint16_t port = ep.port();
    {
      std::lock_guard<std::mutex> lock(shared->stateMutex);
      // Checked again under the lock, where endSession() sets the flag. Without this, a disconnect
      // on another thread since the first check would be overwritten with kConnected.
      if (ended.load()) return;
      shared->host = host;
      shared->port = port;
      shared->state.store(static_cast<int>(State::kConnected));
    }
    deliver([host, port](TcpSocketDelegate& d) { d.socketDidConnect(host, port); });
    if (pendingReadTag) {
      const long tag = *pendingReadTag;
      pendingReadTag.reset();
      startRead(tag);
    }
    startWrite();
  }

  void startRead(long tag) {
    if (ended.load() || closed) return;
    if (!connected) {
      // After readData(1) and readData(2) while connecting, tag 1 is kept and 2 is ignored;
      // onConnected() then starts the read.
      if (!pendingReadTag) pendingReadTag = tag;
      return;
    }
    if (reading) return;
    reading = true;
    auto self = shared_from_this();
    socket.async_read_some(asio::buffer(readBuffer), [self, tag](const asio::error_code& ec, size_t n) {
      self->reading = false;
      if (self->ended.load()) return;
      if (ec) {
        self->shared->endSession(self, errorFromAsio(ec));
        return;
      }
      // Copied out because the next read may refill readBuffer before the delegate queue gets to
      // this block of at most 65536 bytes.
      std::vector<uint8_t> bytes(self->readBuffer.begin(), self->readBuffer.begin() + static_cast<ptrdiff_t>(n));
      self->deliver([bytes = std::move(bytes), tag](TcpSocketDelegate& d) {
        d.socketDidRead(bytes.data(), bytes.size(), tag);
      });
    });
  }

  void queueWrite(std::vector<uint8_t> data, long tag) {
    if (ended.load() || closed) return;
    writes.emplace_back(std::move(data), tag);
    startWrite();
  }

  void startWrite() {
    if (!connected || writing || writes.empty() || ended.load() || closed) return;
    writing = true;
    auto self = shared_from_this();
    // Completes once the whole entry is sent or an error occurs. asio reads from the front entry's
    // memory meanwhile, which is why the entry is popped in the handler rather than here;
    // appending to a deque does not move it.
    asio::async_write(socket, asio::buffer(writes.front().first), [self](const asio::error_code& ec, size_t) {
      self->writing = false;
      if (self->ended.load()) return;
      if (ec) {
        self->shared->endSession(self, errorFromAsio(ec));
        return;
      }
      const long tag = self->writes.front().second;
      self->writes.pop_front();
      self->deliver([tag](TcpSocketDelegate& d) { d.socketDidWrite(tag); });
      self->startWrite();
    });
  }

  void cancelTimeout() {
    std::lock_guard lock(timeoutMutex);
    if (timeoutTicket) timeoutClock->cancel(*timeoutTicket);
    timeoutTicket.reset();
  }

  // Operations still pending complete with an error after this, and their handlers return at the
  // ended check, so closing reports nothing by itself.
  void close() {
    if (closed) return;
    closed = true;
    asio::error_code ignored;
    cancelTimeout();
    resolver.cancel();
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
    writes.clear();
  }
};

// Ends a session exactly once: the socket becomes disconnected at once, the
// disconnect callback is queued behind every callback already queued, and the
// asio objects are closed on the session's strand.
void TcpSocket::Shared::endSession(const std::shared_ptr<Session>& s, ErrorPtr error) {
  if (!s) return;
  {
    std::lock_guard<std::mutex> lock(stateMutex);
    // The first caller wins and its error is the one reported: if the peer closes while the owner
    // disconnects, the later of the two returns here.
    if (s->ended.exchange(true)) return;
    if (current == s) {
      current.reset();
      host.clear();
      port = 0;
      state.store(static_cast<int>(State::kDisconnected));
    }
    // Queued while stateMutex is held: connectToHost() needs the same lock, so no callback of a
    // following session can get ahead of this one.
    s->deliver([error](TcpSocketDelegate& d) { d.socketDidDisconnect(error); },
               /*evenIfEnded=*/true);
  }
  s->cancelTimeout();
  asio::post(s->strand, [s]() { s->close(); });
}

TcpSocket::TcpSocket(std::weak_ptr<TcpSocketDelegate> delegate, std::shared_ptr<SerialQueue> delegateQueue,
                     Resolver resolver)
    : shared_(std::make_shared<Shared>()) {
  shared_->queue = std::move(delegateQueue);
  shared_->resolver = std::move(resolver);
  shared_->delegate = std::move(delegate);
}

TcpSocket::~TcpSocket() {
  // Detached first, so that endSession() finds no delegate and queues no disconnect callback.
  setDelegate({});
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> lock(shared_->stateMutex);
    s = shared_->current;
  }
  shared_->endSession(s, nullptr);
}

void TcpSocket::setDelegate(std::weak_ptr<TcpSocketDelegate> delegate) {
  std::lock_guard<std::mutex> lock(shared_->delegateMutex);
  shared_->delegate = std::move(delegate);
}

std::shared_ptr<TcpSocketDelegate> TcpSocket::delegate() const { return shared_->currentDelegate().lock(); }

const std::shared_ptr<SerialQueue>& TcpSocket::delegateQueue() const { return shared_->queue; }

// A refusal is reported by the return value alone, without a delegate callback.
ErrorPtr TcpSocket::connectToHost(const std::string& host, uint16_t port, double timeoutSeconds) {
  if (host.empty() || port == 0)
    return socketError(kBadParamError, "Invalid host parameter (nil or \"\"). Should be a domain name or IP address string.");
  std::shared_ptr<Session> s;
  {
    // Check and change share one lock, so of two threads connecting at once, one gets
    // kBadConfigError. An attempt still connecting counts as busy too.
    std::lock_guard<std::mutex> lock(shared_->stateMutex);
    if (shared_->state.load() != static_cast<int>(State::kDisconnected))
      return socketError(kBadConfigError, "Attempting to connect while connected or accepting connections. Disconnect first.");
    s = std::make_shared<Session>(shared_);
    shared_->current = s;
    shared_->host.clear();
    shared_->port = 0;
    shared_->state.store(static_cast<int>(State::kConnecting));
  }
  // Called after the lock is released; if a disconnect slips in between, the posted start sees the
  // session ended and does nothing.
  s->start(host, port, timeoutSeconds);
  return nullptr;
}

void TcpSocket::disconnect() { disconnectWithError(nullptr); }

// Copies the session under the lock and releases it before endSession(), which locks the same
// non-recursive mutex.
void TcpSocket::disconnectWithError(ErrorPtr error) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> lock(shared_->stateMutex);
    s = shared_->current;
  }
  shared_->endSession(s, std::move(error));
}

void TcpSocket::readData(long tag) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> lock(shared_->stateMutex);
    s = shared_->current;
  }
  if (!s) return;
  asio::post(s->strand, [s, tag]() { s->startRead(tag); });
}

// Bytes given while connecting wait in the session and go out from onConnected(). Without a
// session they are dropped and no socketDidWrite() follows.
void TcpSocket::writeData(std::vector<uint8_t> data, long tag) {
  std::shared_ptr<Session> s;
  {
    std::lock_guard<std::mutex> lock(shared_->stateMutex);
    s = shared_->current;
  }
  if (!s) return;
  asio::post(s->strand, [s, data = std::move(data), tag]() mutable { s->queueWrite(std::move(data), tag); });
}

bool TcpSocket::isConnected() const { return shared_->state.load() == static_cast<int>(State::kConnected); }

bool TcpSocket::isDisconnected() const { return shared_->state.load() == static_cast<int>(State::kDisconnected); }

// Empty while connecting too; onConnected() fills in the peer's numeric address, not the name
// passed to connectToHost().
std::string TcpSocket::connectedHost() const {
  std::lock_guard<std::mutex> lock(shared_->stateMutex);
  return shared_->host;
}

uint16_t TcpSocket::connectedPort() const {
  std::lock_guard<std::mutex> lock(shared_->stateMutex);
  return shared_->port;
}

}  // namespace platform
