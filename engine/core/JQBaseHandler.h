#pragma once

// Base of every socket session handler (trade, simulation, quote, short).
// One handler owns one socket whose callbacks run on the handler's serial
// queue; it cuts frames out of the received bytes and hands each to the
// subclass's decodePacker(), writes requests with serial numbers, keeps the
// caller's context of each outstanding request, keeps the key-update and
// keep-alive bookkeeping that the heartbeat checks, and reports every change
// of its connection status to its status delegate.
//
// Handlers are always owned through std::shared_ptr (std::make_shared): the
// socket holds its handler weakly and queued requests are dropped once the
// handler is gone.
//
// Threads: commands(), serialNumber() and securityToken() belong to the
// handler's queue. connect(), redirectConnect(), the disconnects and
// checkConnectionWithLeeway() may be called from any queue; the status and
// heartbeat values they touch are atomics.

#include "engine/wire/FrameCutter.h"
#include "engine/wire/jw_packer.h"
#include "platform/Disk.h"
#include "platform/Error.h"
#include "platform/SerialQueue.h"
#include "platform/TcpSocket.h"
#include "platform/Value.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum JQHandlerConnectionStatus : int {
  JQHandlerConnectionStatusNotConnected = 0,
  JQHandlerConnectionStatusConnecting = 1,
  JQHandlerConnectionStatusConnected = 2,
  JQHandlerConnectionStatusLoggingIn = 3,
  JQHandlerConnectionStatusLoginUpgradeSuggested = 4,
  JQHandlerConnectionStatusLoginSuccess = 5,
  JQHandlerConnectionStatusLoginError = 6,
  JQHandlerConnectionStatusServerBusy = 7,
  JQHandlerConnectionStatusLoginFailed = 8,
  JQHandlerConnectionStatusRedirect = 9,
  JQHandlerConnectionStatusForceUpgrade = 10,
  JQHandlerConnectionStatusForceLogout = 11,
};

class JQAppData;
class JQBaseHandler;

class JQHandlerStatusDelegate {
 public:
  // handler:didChangedConnectionStatus:error:
  virtual void handler(JQBaseHandler& handler, int didChangedConnectionStatus, const platform::ErrorPtr& error) = 0;

 protected:
  ~JQHandlerStatusDelegate() = default;
};

// The userInfo key of the object a reply or push delivers.
inline constexpr const char* kJQResponseData = "kJQResponseData";

class JQBaseHandler : public platform::TcpSocketDelegate, public std::enable_shared_from_this<JQBaseHandler> {
 public:
  // Error codes of the handler's own domains.
  static constexpr int kConnectErrorCode = 10001;          // "%@_handler"
  static constexpr int kRedirectConnectErrorCode = 10002;  // "%@_handler"
  // A frame with a wrong magic or an over-cap length ends the connection with
  // this code in errorDomain(); the socket's own time-out code 3 stays apart.
  static constexpr int kBadFrameErrorCode = 10003;

  using PackerBlock = std::function<void(util_byteios_net& writer)>;
  using TimeOutBlock = std::function<void()>;

  // initWithQueue: with the application data of the engine the handler
  // serves (none: the defaults a frame header announces before it exists).
  explicit JQBaseHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data = nullptr);
  ~JQBaseHandler() override;

  JQBaseHandler(const JQBaseHandler&) = delete;
  JQBaseHandler& operator=(const JQBaseHandler&) = delete;

  const std::shared_ptr<platform::SerialQueue>& dispatchQueue() const { return queue_; }
  // The application data the handler reads and fills; set once, at creation.
  const std::shared_ptr<JQAppData>& appData() const { return appData_; }
  // Where the session's files are written: the data folder's disk (the
  // system's for a handler made without application data).
  const platform::Disk& disk() const;
  platform::TcpSocket& socket() { return *socket_; }
  const platform::TcpSocket& socket() const { return *socket_; }

  // The heartbeat check of the connection manager's timer: false when a key
  // update or keep-alive reply is overdue. Sends a due key update, then a due
  // keep-alive.
  bool checkConnectionWithLeeway(double leeway);
  // Set the interval, schedule the next due time at now + interval and mark
  // the matching reply as received.
  void setKeyInterval(uint16_t seconds);
  void setAliveInterval(uint16_t seconds);

  // Socket callbacks (on the handler's queue).
  void socketDidConnect(const std::string& host, uint16_t port) override;
  void socketDidDisconnect(const platform::ErrorPtr& error) override;
  void socketDidRead(const uint8_t* data, size_t length, long tag) override;

  // Raw bytes with the current serial as tag; false when there are none.
  bool writeSocketData(const std::optional<std::vector<uint8_t>>& data);

  // The three ways to the main thread; all return at once.
  static void postNotificationNameInOperationMainQueue(std::string name, const void* object,
                                                       platform::Dictionary userInfo);
  static void postNotificationNameInGCDMainQueue(std::string name, const void* object, platform::Dictionary userInfo);
  static void performBlockInMainThread(std::function<void()> block);

  void connect();
  void redirectConnect();
  // Whether the current (or last) connection was made by redirectConnect().
  bool isRedirectedConnection() const { return redirectedConnection_.load(); }
  void disconnect();
  void disconnectWithoutStatusFeedback();
  void disconnectWithError(platform::ErrorPtr error);

  virtual void login() {}
  virtual bool isLoginSuccess() const;
  bool isConnecting() const;
  virtual void keepAlive() {}
  virtual void keyUpdate() {}
  // "%@ErrorDomain" with the name.
  std::string errorDomain() const;

  // The subclass's dispatcher: the packer holds one decoded frame (header and
  // reader). Runs on the handler's queue.
  virtual void decodePacker(jw_packer& /*packer*/) {}
  // Replies of commands served by other parts (trading-time tables, chart
  // data, one-shot requests) go to the decoder set for their command, on the
  // handler's queue, when the subclass's dispatcher does not know them. An
  // empty decoder removes the entry. Any thread.
  using CommandDecoder = std::function<void(jw_packer&)>;
  void setCommandDecoder(uint16_t command, CommandDecoder decoder);
  CommandDecoder commandDecoder(uint16_t command) const;
  // Encodes the packer's frame and writes it with the current serial as tag;
  // nothing is written when the frame cannot be encoded.
  void writePacker(jw_packer& packer);
  // Builds and sends one request on the handler's queue. The time-out block
  // is accepted but never called.
  void writeCommand(uint16_t command, bool securityToken, platform::Value userData, PackerBlock packerBlock,
                    TimeOutBlock timeOutBlock);

  // Properties.
  std::string name() const;
  void setName(std::string name);
  std::string server() const;
  void setServer(std::string server);
  uint16_t port() const { return port_.load(); }
  void setPort(uint16_t port) { port_.store(port); }
  std::string redirectedServer() const;
  void setRedirectedServer(std::string server);
  uint16_t redirectedPort() const { return redirectedPort_.load(); }
  void setRedirectedPort(uint16_t port) { redirectedPort_.store(port); }

  uint16_t aliveInterval() const { return aliveInterval_.load(); }
  uint16_t keyInterval() const { return keyInterval_.load(); }
  bool keepAliveReceived() const { return keepAliveReceived_.load(); }
  void setKeepAliveReceived(bool v) { keepAliveReceived_.store(v); }
  bool keyUpdateReceived() const { return keyUpdateReceived_.load(); }
  void setKeyUpdateReceived(bool v) { keyUpdateReceived_.store(v); }
  uint32_t loginTime() const { return loginTime_.load(); }
  void setLoginTime(uint32_t v) { loginTime_.store(v); }
  uint32_t didLoginTime() const { return didLoginTime_.load(); }
  void setDidLoginTime(uint32_t v) { didLoginTime_.store(v); }

  uint32_t securityToken() const { return securityToken_.load(std::memory_order_relaxed); }
  void setSecurityToken(uint32_t v) { securityToken_.store(v, std::memory_order_relaxed); }
  uint32_t serialNumber() const { return serialNumber_.load(std::memory_order_relaxed); }
  void setSerialNumber(uint32_t v) { serialNumber_.store(v, std::memory_order_relaxed); }

  // serial -> caller's context; handler's queue only.
  std::map<uint32_t, platform::Value>& commands() { return commands_; }
  // The context stored under a serial, null when there is none.
  platform::Value contextForSerial(uint32_t serial) const;
  // What a login does to commands(): drops the contexts of requests of
  // earlier connections, but keeps those of requests already written on the
  // current one (queued while it was being made), whose replies will come.
  // Handler's queue.
  void dropCommandsOfEarlierConnections();

  double connectTimeoutInterval() const { return connectTimeoutInterval_.load(); }
  void setConnectTimeoutInterval(double v) { connectTimeoutInterval_.store(v); }
  double loginTimeoutInterval() const { return loginTimeoutInterval_.load(); }
  void setLoginTimeoutInterval(double v) { loginTimeoutInterval_.store(v); }
  bool shouldLogConnectionStatus() const { return shouldLogConnectionStatus_.load(); }
  void setShouldLogConnectionStatus(bool v) { shouldLogConnectionStatus_.store(v); }

  int connectionStatus() const { return connectionStatus_.load(); }
  void setConnectionStatus(int status) { connectionStatus_.store(status); }
  // Not retained: the owner clears it before it goes away.
  JQHandlerStatusDelegate* statusDelegate() const { return statusDelegate_.load(); }
  void setStatusDelegate(JQHandlerStatusDelegate* delegate) { statusDelegate_.store(delegate); }

 protected:
  // Sets the status and tells the delegate when it changed or an error came.
  void reportStatus(int status, const platform::ErrorPtr& error);
  // A fresh packer for one request or one received block.
  virtual std::unique_ptr<jw_packer> makePacker() const;

 private:
  void connectTo(const std::string& host, uint16_t port, bool redirect);
  void attachSocketDelegate();
  static uint32_t nowSinceReferenceDate();
  // A decode still running for a connection that has been dropped or
  // replaced meanwhile (another thread disconnected it): what it reports or
  // asks to send belongs to no connection. Handler's queue.
  bool isStaleRead() const;
  // Remembers a request with a context written before the connect callback
  // of its connection ran. Handler's queue.
  void noteWrittenCommand(uint32_t serial);

  std::shared_ptr<platform::SerialQueue> queue_;
  const std::shared_ptr<JQAppData> appData_;
  std::unique_ptr<platform::TcpSocket> socket_;
  std::once_flag delegateAttached_;

  mutable std::mutex textMutex_;
  std::string name_;
  std::string server_;
  std::string redirectedServer_;
  std::atomic<uint16_t> port_{0};
  std::atomic<uint16_t> redirectedPort_{0};
  std::atomic<bool> redirectedConnection_{false};
  // Moves on with every connect and disconnect.
  std::atomic<uint64_t> connectionSerial_{0};
  // Handler's queue only: the read being decoded and its connection.
  bool reading_ = false;
  uint64_t readingSerial_ = 0;

  std::atomic<uint16_t> aliveInterval_{0};
  std::atomic<uint16_t> keyInterval_{0};
  std::atomic<bool> keepAliveReceived_{false};
  std::atomic<bool> keyUpdateReceived_{false};
  std::atomic<uint32_t> nextKeyTime_{0};
  std::atomic<uint32_t> nextAliveTime_{0};
  std::atomic<uint32_t> loginTime_{0};
  std::atomic<uint32_t> didLoginTime_{0};

  std::atomic<uint32_t> securityToken_{0};
  std::atomic<uint32_t> serialNumber_{0};
  std::map<uint32_t, platform::Value> commands_;
  // Handler's queue only: the connection whose connect callback ran last,
  // and the serials with a context written on a later one before its own.
  uint64_t connectedConnection_ = 0;
  uint64_t earlyWritesConnection_ = 0;
  std::vector<uint32_t> earlyWriteSerials_;
  mutable std::mutex decodersMutex_;
  std::map<uint16_t, CommandDecoder> decoders_;
  FrameCutter cutter_;  // the kept tail of an incomplete frame

  std::atomic<double> connectTimeoutInterval_{5.0};
  std::atomic<double> loginTimeoutInterval_{5.0};
  std::atomic<bool> shouldLogConnectionStatus_{true};
  std::atomic<int> connectionStatus_{JQHandlerConnectionStatusNotConnected};
  std::atomic<JQHandlerStatusDelegate*> statusDelegate_{nullptr};
};
