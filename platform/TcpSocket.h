#pragma once

// Asynchronous TCP client socket over asio.
//
// Every delegate callback runs on the delegate queue given at construction,
// in the order the events happened. Each connect starts a fresh connection
// ("session"); events of a session that has ended are never delivered, so a
// reconnect never sees bytes or callbacks of the connection before it.
//
// Delegate rules:
//  - The delegate is held weakly; a callback keeps it alive while it runs.
//  - After setDelegate() (or the destructor) returns, no callback starts for
//    the old delegate; one already running on the delegate queue finishes.
//  - A disconnect callback goes to the delegate attached when the disconnect
//    happened: detach, disconnect, re-attach gives no callback at all.
//  - Nothing here blocks on the delegate queue, so callbacks may call any
//    method of any socket.

#include "platform/Error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SerialQueue;
class TcpSocket;

class TcpSocketDelegate {
 public:
  virtual ~TcpSocketDelegate() = default;
  // The connection is up; host is the peer's numeric address.
  virtual void socketDidConnect(const std::string& host, uint16_t port) = 0;
  // The connection ended (or never came up). error is nullptr after a plain
  // disconnect(), the given error after disconnectWithError().
  virtual void socketDidDisconnect(const ErrorPtr& error) = 0;
  // One block of received bytes, answering readData(tag).
  virtual void socketDidRead(const uint8_t* data, size_t length, long tag) = 0;
  // All bytes of writeData(..., tag) were handed to the kernel.
  virtual void socketDidWrite(long /*tag*/) {}
};

class TcpSocket {
 public:
  // The socket's own error domain and codes.
  static constexpr const char* kErrorDomain = "TcpSocketErrorDomain";
  enum ErrorCode : int {
    kBadConfigError = 1,       // connect while not disconnected
    kBadParamError = 2,        // empty host or port 0
    kConnectTimeoutError = 3,  // the connect did not finish in time
    kClosedError = 7,          // the peer closed the connection
    kOtherError = 8,
  };
  // Operating-system errors (refused, unreachable, reset) carry errno here.
  static constexpr const char* kPosixErrorDomain = "NSPOSIXErrorDomain";

  // Turns the host and port of a connect into the numeric addresses to try,
  // in order. It calls `done` once, from any thread: with the addresses, or
  // with an error (and none). A resolver that never answers leaves the
  // connect to its time-out.
  using ResolveDone = std::function<void(std::vector<std::string> addresses, ErrorPtr error)>;
  using Resolver = std::function<void(const std::string& host, uint16_t port, ResolveDone done)>;

  // Without a resolver, the system's resolves each connect's host.
  TcpSocket(std::weak_ptr<TcpSocketDelegate> delegate, std::shared_ptr<SerialQueue> delegateQueue,
            Resolver resolver = nullptr);
  ~TcpSocket();

  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  void setDelegate(std::weak_ptr<TcpSocketDelegate> delegate);
  std::shared_ptr<TcpSocketDelegate> delegate() const;
  const std::shared_ptr<SerialQueue>& delegateQueue() const;

  // Starts connecting; nullptr when the attempt started (the outcome arrives
  // as socketDidConnect or socketDidDisconnect), else the reason it did not.
  ErrorPtr connectToHost(const std::string& host, uint16_t port, double timeoutSeconds);

  // Ends the connection now; socketDidDisconnect follows on the delegate
  // queue (with nullptr or the given error). Nothing happens when already
  // disconnected.
  void disconnect();
  void disconnectWithError(ErrorPtr error);

  // Asks for the next block of bytes. One read is outstanding at a time; a
  // second call before the first is answered is ignored. A read asked for
  // while connecting starts once connected.
  void readData(long tag);

  // Queues bytes to write, in call order, without a time-out.
  void writeData(std::vector<uint8_t> data, long tag);

  bool isConnected() const;
  bool isDisconnected() const;
  // The peer of the current connection (numeric address), empty/0 when none.
  std::string connectedHost() const;
  uint16_t connectedPort() const;

  struct Shared;
  struct Session;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform
