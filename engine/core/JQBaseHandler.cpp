/*
 * Runs one server connection over a TCP socket: it connects, cuts the incoming bytes into frames
 * for decodePacker, sends numbered requests, checks the heartbeat and reports status changes.
 * Connects and disconnects move connectionSerial_, and comparing that number tells reads, queued
 * requests and stored contexts of the present connection from those of an ended one. Requests are
 * built on queue_, which the socket is given too, so serials and contexts are handled there
 * without a lock. A shared_ptr must own the handler before it connects or writes, because the
 * socket and the queued requests hold it weakly.
 */
#include "engine/core/JQBaseHandler.h"

#include "engine/core/DataFolderStores.h"
#include "engine/core/JQAppData.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/MainQueue.h"
#include "platform/NotificationCenter.h"

#include <cmath>
#include <utility>

namespace {
std::string errorText(const platform::ErrorPtr& error) {
  if (!error) return "(null)";
  return fmt::format("{} {} {}", error->domain, error->code, error->localizedDescription);
}
}  // namespace

JQBaseHandler::JQBaseHandler(std::shared_ptr<platform::SerialQueue> queue, std::shared_ptr<JQAppData> data)
    : queue_(std::move(queue)),
      appData_(std::move(data)),
      // The handler is not shared-owned yet while it is being built; the
      // socket gets it as delegate before the first connect.
      socket_(std::make_unique<platform::TcpSocket>(std::weak_ptr<platform::TcpSocketDelegate>(), queue_)) {}

JQBaseHandler::~JQBaseHandler() = default;

const platform::Disk& JQBaseHandler::disk() const {
  // Without application data the system disk stands in, so the reference is valid either way.
  return appData_ ? appData_->dataFolderStores().disk() : *platform::Disk::system();
}

// Called from connectTo because weak_from_this yields nothing inside the constructor. The once
// flag is spent even if no shared_ptr owns the handler yet, so ownership has to be in place before
// the first connect.
void JQBaseHandler::attachSocketDelegate() {
  std::call_once(delegateAttached_, [this]() {
    std::weak_ptr<JQBaseHandler> self = weak_from_this();
    if (self.expired()) LOG_ERROR("[{}] handler is not owned by a shared_ptr; socket events are lost", name());
    socket_->setDelegate(self);
  });
}

// Drops the fraction and clamps a clock before the reference date to 0, since converting a
// negative double to an unsigned integer is undefined.
uint32_t JQBaseHandler::nowSinceReferenceDate() {
  const double now = platform::clock()->secondsSinceReferenceDate();
  return now <= 0 ? 0u : static_cast<uint32_t>(now);
}

// ---- properties

std::string JQBaseHandler::name() const {
  std::lock_guard<std::mutex> lock(textMutex_);
  return name_;
}
void JQBaseHandler::setName(std::string name) {
  std::lock_guard<std::mutex> lock(textMutex_);
  name_ = std::move(name);
}
std::string JQBaseHandler::server() const {
  std::lock_guard<std::mutex> lock(textMutex_);
  return server_;
}
void JQBaseHandler::setServer(std::string server) {
  std::lock_guard<std::mutex> lock(textMutex_);
  server_ = std::move(server);
}
std::string JQBaseHandler::redirectedServer() const {
  std::lock_guard<std::mutex> lock(textMutex_);
  return redirectedServer_;
}
void JQBaseHandler::setRedirectedServer(std::string server) {
  std::lock_guard<std::mutex> lock(textMutex_);
  redirectedServer_ = std::move(server);
}

std::string JQBaseHandler::errorDomain() const { return name() + "ErrorDomain"; }

bool JQBaseHandler::isLoginSuccess() const { return connectionStatus() == JQHandlerConnectionStatusLoginSuccess; }

// Covers the whole way from the first attempt to the end of login; a logged-in handler is no
// longer connecting.
bool JQBaseHandler::isConnecting() const {
  const int s = connectionStatus();
  return s == JQHandlerConnectionStatusConnecting || s == JQHandlerConnectionStatusConnected ||
         s == JQHandlerConnectionStatusLoggingIn;
}

// An empty decoder removes the entry, so the map never holds a function that cannot be called.
void JQBaseHandler::setCommandDecoder(uint16_t command, CommandDecoder decoder) {
  std::lock_guard lock(decodersMutex_);
  if (decoder) decoders_[command] = std::move(decoder);
  else decoders_.erase(command);
}

// Returns a copy, so the caller can run the decoder without the lock and a decoder may itself call
// setCommandDecoder.
JQBaseHandler::CommandDecoder JQBaseHandler::commandDecoder(uint16_t command) const {
  std::lock_guard lock(decodersMutex_);
  const auto it = decoders_.find(command);
  return it == decoders_.end() ? CommandDecoder() : it->second;
}

// A null value means that no context is stored: writeCommand skips null user data. The map has no
// lock, so this belongs on queue_.
platform::Value JQBaseHandler::contextForSerial(uint32_t serial) const {
  const auto it = commands_.find(serial);
  return it == commands_.end() ? platform::Value() : it->second;
}

// Keeps only the contexts of requests written for the current connection before its
// socketDidConnect ran. With contexts 3, 8 and 9 stored and 8 and 9 noted early for this
// connection, 3 goes. If the noted serials belong to another connection, every context goes.
void JQBaseHandler::dropCommandsOfEarlierConnections() {
  const uint64_t connection = connectionSerial_.load();
  std::map<uint32_t, platform::Value> kept;
  if (earlyWritesConnection_ == connection)
    for (const uint32_t serial : earlyWriteSerials_)
      if (auto node = commands_.extract(serial)) kept.insert(std::move(node));
  commands_.swap(kept);
  earlyWriteSerials_.clear();
}

// Notes a request written between connectTo and socketDidConnect, for example while
// connectionSerial_ is 5 and connectedConnection_ still 4, so that
// dropCommandsOfEarlierConnections spares its context. A request without a stored context has
// nothing to spare.
void JQBaseHandler::noteWrittenCommand(uint32_t serial) {
  // Read after the write: connectTo moves the number before it starts the
  // socket's new session, so bytes that went to that session see it.
  const uint64_t connection = connectionSerial_.load();
  if (connection == connectedConnection_ || commands_.find(serial) == commands_.end()) return;
  if (connection != earlyWritesConnection_) {
    earlyWriteSerials_.clear();
    earlyWritesConnection_ = connection;
  }
  earlyWriteSerials_.push_back(serial);
}

// True only inside socketDidRead, once the connection number has moved since that read began. The
// queue test comes first so that a status reported from another thread during a read, such as
// connectTo's "connecting", is not taken for a stale one.
bool JQBaseHandler::isStaleRead() const {
  return queue_->isCurrent() && reading_ && readingSerial_ != connectionSerial_.load();
}

void JQBaseHandler::reportStatus(int status, const platform::ErrorPtr& error) {
  if (isStaleRead()) {
    LOG_WARN("[{}] status {} decoded for a connection that has ended; dropped", name(), status);
    return;
  }
  // A repeated status is swallowed, but one with an error still goes through, so a second failure
  // in a row reaches the delegate.
  if (status == connectionStatus() && !error) return;
  // Stored before the delegate is called, so a delegate that asks for the status sees the new one.
  setConnectionStatus(status);
  if (auto* delegate = statusDelegate()) delegate->handler(*this, status, error);
}

std::unique_ptr<jw_packer> JQBaseHandler::makePacker() const {
  // Every header announces the client's version and language; without the
  // application data, the defaults it would start with.
  const JQAppData* data = appData_.get();
  const int version = data ? data->clientVersion() : JQAppData::kClientVersion;
  const JQAppLanguage language = data ? data->appLanguage() : JQAppLanguageSimplifiedChinese;
  return std::make_unique<jw_packer>(static_cast<uint16_t>(version), static_cast<uint8_t>(language));
}

// ---- heartbeat

void JQBaseHandler::setKeyInterval(uint16_t seconds) {
  // A new interval restarts the countdown and counts as an answer, so the next check does not fail
  // over an update nobody asked for. With 30 at time 1000, the next one is due at 1030.
  keyInterval_.store(seconds);
  nextKeyTime_.store(nowSinceReferenceDate() + seconds);
  keyUpdateReceived_.store(true);
}

// Works as setKeyInterval does. Zero turns the keep-alive check off, which socketDidDisconnect
// relies on.
void JQBaseHandler::setAliveInterval(uint16_t seconds) {
  aliveInterval_.store(seconds);
  nextAliveTime_.store(nowSinceReferenceDate() + seconds);
  keepAliveReceived_.store(true);
}

// Returns false when the previous key update or keep-alive is still unanswered as the next falls
// due. With interval 30, leeway 5 and a due time of 1000, a call at 996 sends one (1001 > 1000),
// clears the flag and moves the due time to 1026; a call at 1022 then fails if no answer has set
// the flag. The caller acts on the result, as nothing is disconnected here. Before login there is
// nothing to check.
bool JQBaseHandler::checkConnectionWithLeeway(double leeway) {
  if (!isLoginSuccess()) return true;
  const double now = platform::clock()->secondsSinceReferenceDate();
  const uint32_t wholeNow = now <= 0 ? 0u : static_cast<uint32_t>(now);
  bool result = true;
  if (const uint16_t interval = keyInterval(); interval != 0 && now + leeway > nextKeyTime_.load()) {
    if (!keyUpdateReceived()) {
      LOG_WARN("[{}] checkConnection key update failed, key interval {}", name(), interval);
      result = false;
    }
    // Due time and flag change before the request goes out, so an answer that arrives quickly is
    // not wiped by a late reset.
    nextKeyTime_.store(wholeNow + interval);
    keyUpdateReceived_.store(false);
    keyUpdate();
  }
  if (const uint16_t interval = aliveInterval(); interval != 0 && now + leeway > nextAliveTime_.load()) {
    if (!keepAliveReceived()) {
      LOG_WARN("[{}] checkConnection keep alive failed, keep alive interval {}", name(), interval);
      result = false;
    }
    nextAliveTime_.store(wholeNow + interval);
    keepAliveReceived_.store(false);
    keepAlive();
  }
  return result;
}

// ---- socket callbacks

void JQBaseHandler::socketDidConnect(const std::string& host, uint16_t port) {
  if (shouldLogConnectionStatus()) LOG_WARN("[{}] connected {}:{}", name(), host, port);
  // Bytes of an earlier connection never prefix the new one.
  cutter_.clear();
  // Set before login, so that requests from here on count as ordinary writes and
  // noteWrittenCommand no longer collects them.
  connectedConnection_ = connectionSerial_.load();
  if (connectionStatus() != JQHandlerConnectionStatusConnected) reportStatus(JQHandlerConnectionStatusConnected, nullptr);
  login();
  // Starts the chain of reads; socketDidRead asks for the next one after each chunk.
  socket_->readData(0);
}

void JQBaseHandler::socketDidDisconnect(const platform::ErrorPtr& error) {
  if (shouldLogConnectionStatus())
    LOG_WARN("[{}]:socketDidDisconnect server:{} port:{} error:{}", name(), server(), port(), errorText(error));
  cutter_.clear();
  if (connectionStatus() != JQHandlerConnectionStatusNotConnected || error)
    reportStatus(JQHandlerConnectionStatusNotConnected, error);
  // The key interval can stay, because checkConnectionWithLeeway returns early while the handler
  // is not logged in.
  setAliveInterval(0);
}

void JQBaseHandler::socketDidRead(const uint8_t* data, size_t length, long /*tag*/) {
  auto packer = makePacker();
  reading_ = true;
  // Pins the connection these bytes came from; a decoder that disconnects or reconnects moves
  // connectionSerial_ away from it.
  readingSerial_ = connectionSerial_.load();
  const auto outcome = cutter_.feed(*packer, data, length, [this](jw_packer& p) {
    // Frames after a disconnect from elsewhere belong to the old connection.
    if (!isStaleRead()) decodePacker(p);
  });
  // Must be asked while reading_ is still set, since isStaleRead is false without it. Clearing
  // reading_ next lets the disconnect below report its status without being dropped as stale.
  const bool stale = isStaleRead();
  reading_ = false;
  // No further read is requested for the old connection; a new one starts its own in
  // socketDidConnect.
  if (stale) return;
  if (outcome == FrameCutter::Outcome::close) {
    // A broken header means the stream cannot be resynchronised: end the
    // connection so the connection manager builds a fresh one.
    disconnectWithError(platform::makeError(errorDomain(), kBadFrameErrorCode, "数据错误",
                                            fmt::format("bad frame header, cmd={}", packer->incoming_head().command)));
    return;
  }
  socket_->readData(0);
}

// ---- writing

void JQBaseHandler::writePacker(jw_packer& packer) {
  auto data = packer_to_data(packer);
  if (!data) {
    LOG_ERROR("[{}] request cmd={} serial={} not sent: the frame cannot be encoded", name(),
              packer.outgoing_head().command, packer.outgoing_head().serial);
    return;
  }
  socket_->writeData(std::move(*data), static_cast<long>(serialNumber()));
  noteWrittenCommand(packer.outgoing_head().serial);
}

// Sends bytes that are already framed, without assigning a serial or storing a context. True means
// they were handed to the socket, not that they arrived.
bool JQBaseHandler::writeSocketData(const std::optional<std::vector<uint8_t>>& data) {
  if (!data) return false;
  socket_->writeData(*data, static_cast<long>(serialNumber()));
  return true;
}

// Serial, token and context are assigned inside the queued block, so callers on several threads
// get numbers in the order their requests are written.
void JQBaseHandler::writeCommand(uint16_t command, bool securityToken, platform::Value userData,
                                 PackerBlock packerBlock, TimeOutBlock timeOutBlock) {
  std::weak_ptr<JQBaseHandler> weak = weak_from_this();
  if (weak.expired()) {
    LOG_ERROR("[{}] request cmd={} dropped: handler is not owned by a shared_ptr", name(), command);
    return;
  }
  // A request asked for by a decode belongs to that decode's connection.
  std::optional<uint64_t> forConnection;
  if (queue_->isCurrent() && reading_) {
    if (isStaleRead()) return;
    // A request made while decoding for connection 5 is dropped if the number is 6 by the time its
    // block runs. Requests from elsewhere carry no number and go to whatever connection exists
    // then.
    forConnection = readingSerial_;
  }
  queue_->async([weak, command, securityToken, userData = std::move(userData), packerBlock = std::move(packerBlock),
                 timeOutBlock = std::move(timeOutBlock), forConnection]() {
    auto self = weak.lock();
    if (!self) return;
    if (forConnection && *forConnection != self->connectionSerial_.load()) {
      LOG_INFO("[{}] request cmd={} of a connection that has ended dropped", self->name(), command);
      return;
    }
    auto packer = self->makePacker();
    packer->init_buffers(jw_packer::kRequestCapacity, 0);
    packer->outgoing_head().command = command;
    const uint32_t serial = self->serialNumber() + 1;  // wraps to 0 after 4,294,967,295
    self->setSerialNumber(serial);
    packer->outgoing_head().serial = serial;
    if (securityToken) {
      // The token is written before packerBlock runs, so it precedes the fields of the request.
      const uint32_t token = self->securityToken() + 1;
      self->setSecurityToken(token);
      packer->writer().write_be(token);
    }
    // Stored before the write, because noteWrittenCommand looks the serial up here and the answer
    // may need it.
    if (!userData.isNull()) self->commands_[serial] = userData;
    if (packerBlock) packerBlock(packer->writer());
    self->writePacker(*packer);
  });
}

// ---- main thread

void JQBaseHandler::performBlockInMainThread(std::function<void()> block) {
  if (block) platform::mainQueue()->async(std::move(block));
}

// The object is a plain pointer that the queued block does not keep alive until the post.
void JQBaseHandler::postNotificationNameInOperationMainQueue(std::string name, const void* object,
                                                             platform::Dictionary userInfo) {
  platform::mainQueue()->async([name = std::move(name), object, userInfo = std::move(userInfo)]() mutable {
    platform::NotificationCenter::defaultCenter().post(std::move(name), object, std::move(userInfo));
  });
}

void JQBaseHandler::postNotificationNameInGCDMainQueue(std::string name, const void* object,
                                                       platform::Dictionary userInfo) {
  performBlockInMainThread([name = std::move(name), object, userInfo = std::move(userInfo)]() mutable {
    platform::NotificationCenter::defaultCenter().post(std::move(name), object, std::move(userInfo));
  });
}

// ---- connecting

void JQBaseHandler::connect() { connectTo(server(), port(), false); }

void JQBaseHandler::redirectConnect() { connectTo(redirectedServer(), redirectedPort(), true); }

void JQBaseHandler::connectTo(const std::string& host, uint16_t port, bool redirect) {
  attachSocketDelegate();
  const std::string n = name();
  const char* prefix = redirect ? "redirect connect" : "connect";
  bool checked = true;
  if (host.empty() || port == 0) {
    LOG_ERROR("[{}] {} check parameter failed. server:{} port:{}", n, prefix, host.empty() ? "(null)" : host, port);
    checked = false;
  }
  // Both conditions are checked before giving up, so the log names each one that failed. A refused
  // call leaves connectionSerial_ alone.
  if (!socket_->isDisconnected()) {
    LOG_ERROR("[{}] {} check status before connect failed, socket is not disconnected.", n, prefix);
    checked = false;
  }
  if (!checked) {
    reportStatus(JQHandlerConnectionStatusNotConnected,
                 redirect ? platform::makeError(n + "_handler", kRedirectConnectErrorCode, "重定向连接到服务器出错")
                          : platform::makeError(n + "_handler", kConnectErrorCode, "连接到服务器出错"));
    return;
  }
  redirectedConnection_.store(redirect);
  // Moved before the socket starts, so reads and requests of the previous connection are already
  // stale when the new session opens.
  connectionSerial_.fetch_add(1);
  // "Connecting" is reported before the socket starts, so it can never
  // arrive after the socket's own "connected" from the handler's queue.
  reportStatus(JQHandlerConnectionStatusConnecting, nullptr);
  if (platform::ErrorPtr error = socket_->connectToHost(host, port, connectTimeoutInterval())) {
    LOG_ERROR("[{}] {} error: host:{} port:{} error:{}", n, prefix, host, port, errorText(error));
    reportStatus(JQHandlerConnectionStatusNotConnected, error);
    return;
  }
  if (redirect) LOG_WARN("[{}] redirect connect to host:{} port:{}", n, host, port);
}

void JQBaseHandler::disconnect() {
  // Moved first, so frames still being decoded count as stale before the socket closes.
  connectionSerial_.fetch_add(1);
  socket_->disconnect();
}

void JQBaseHandler::disconnectWithError(platform::ErrorPtr error) {
  connectionSerial_.fetch_add(1);
  socket_->disconnectWithError(std::move(error));
}

void JQBaseHandler::disconnectWithoutStatusFeedback() {
  if (socket_->isDisconnected()) return;
  connectionSerial_.fetch_add(1);
  auto delegate = socket_->delegate();
  // With the delegate off and the status set directly instead of through reportStatus, the status
  // delegate is not called from here.
  socket_->setDelegate({});
  socket_->disconnect();
  setConnectionStatus(JQHandlerConnectionStatusNotConnected);
  // Has to be put back by hand, because attachSocketDelegate runs only once and a later connect
  // would otherwise get no socket events.
  socket_->setDelegate(delegate);
}
