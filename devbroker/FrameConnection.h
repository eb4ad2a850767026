#pragma once

// One accepted client connection of the development broker. It cuts and
// decodes the client's frames, hands each to the broker, and writes replies
// and pushes. Every method may be called from any thread: the work runs on the
// broker's I/O thread, in call order.

#include "devbroker/ReplyFault.h"
#include "devbroker/ServerFrameCodec.h"
#include "devbroker/SessionKeys.h"

#include <asio.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace devbroker {

class DevBrokerServer;

enum class PortKind { kTrade, kQuote, kShort };
const char* portKindName(PortKind kind);

class FrameConnection : public std::enable_shared_from_this<FrameConnection> {
 public:
  FrameConnection(DevBrokerServer& server, PortKind kind, uint64_t id, asio::ip::tcp::socket socket);
  ~FrameConnection();

  PortKind kind() const { return kind_; }
  uint64_t id() const { return id_; }
  SessionKeys& keys() { return keys_; }
  const SessionKeys& keys() const { return keys_; }

  // Replies to a request with the same command and serial; the next scripted
  // fault of the broker, if any, is applied.
  void reply(const Frame& request, std::vector<uint8_t> body);
  // Sends a frame as it stands (a push, or a reply with another command).
  void send(uint16_t command, uint32_t serial, std::vector<uint8_t> body);
  // A fault applied to one frame.
  void sendWithFault(uint16_t command, uint32_t serial, std::vector<uint8_t> body, ReplyFault fault);
  // Raw bytes in one write.
  void sendRaw(std::vector<uint8_t> bytes);
  // Replies under the keys in use, then changes them with `switchKeys`, both
  // in the I/O thread's order: frames queued before go out under the old
  // keys, frames after under the new ones, as the client learns them.
  void replyThenSwitchKeys(const Frame& request, std::vector<uint8_t> body,
                           std::function<void(SessionKeys&)> switchKeys);
  // Raw bytes cut at the given offsets into several writes, `gap` apart.
  void sendInPieces(std::vector<uint8_t> bytes, std::vector<size_t> cuts, std::chrono::milliseconds gap);
  // Runs `fn` on the I/O thread after `delay`, unless the connection closed.
  void after(std::chrono::milliseconds delay, std::function<void(FrameConnection&)> fn);
  void close();

  // A frame with this connection's keys (for composing scripted byte streams).
  std::vector<uint8_t> encode(uint16_t command, uint32_t serial, std::span<const uint8_t> body,
                              bool previousKey = false) const;

  bool isOpen() const { return open_.load(); }

  // Called by the broker once the connection is registered.
  void start();

 private:
  void readMore();
  void consume();
  void queueWrite(std::vector<uint8_t> bytes);
  void writeNext();
  void closeNow();

  DevBrokerServer& server_;
  PortKind kind_;
  uint64_t id_;
  asio::ip::tcp::socket socket_;
  SessionKeys keys_;
  std::atomic<bool> open_{true};

  // I/O thread only.
  std::vector<uint8_t> inbox_;
  std::array<uint8_t, 16384> readBuffer_{};
  std::deque<std::vector<uint8_t>> writes_;
  bool writing_ = false;
  std::vector<uint8_t> batched_;
  size_t batchLeft_ = 0;
};

}  // namespace devbroker
