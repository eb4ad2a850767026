#pragma once

// A bare trade-connection client for the broker's own tests: it logs in with
// the wire's login layout and then sends trade commands and reads their
// replies and the pushes that come meanwhile (or, on any port, frames that
// need no login), over real loopback TCP, with
// the client's frame codec and nothing else of the engine. One at a time per
// process (the codec's keys are process-wide).

#include "engine/wire/clt_key_store.h"
#include "engine/wire/jw_packer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brokertest {

struct TradeFrame {
  uint16_t command = 0;
  uint32_t serial = 0;
  std::vector<uint8_t> body;
};

class BrokerTradeClient {
 public:
  using Writer = std::function<void(util_byteios_net&)>;

  ~BrokerTradeClient() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool connect(uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }

  // The login result byte (0 logged in), or nullopt when no reply came.
  std::optional<uint8_t> login(const std::string& name, const std::string& password) {
    clear_all_keys();
    set_login_key_from_password(password.data(), static_cast<uint8_t>(password.size()));
    const auto reply = call(1001, [&](util_byteios_net& w) {
      w.write_str8(name).write_be(uint8_t{1}).write_be(uint32_t{0}).write_be(uint8_t{0});
      w.write_str8("device-broker-test").write_be(uint8_t{0x61}).write_be(uint32_t{0}).write_be(uint32_t{0});
    });
    if (!reply || reply->body.empty()) return std::nullopt;
    util_byteios_net r(reply->body.data(), static_cast<uint32_t>(reply->body.size()));
    uint8_t result = 0;
    uint32_t unused = 0, service = 0;
    uint8_t tradeKey[16] = {};
    r.read_be(result);
    if (result != 0) return result;
    r.read_be(userID_).read_be(unused).read_be(service).read_be(sessionID_).read(tradeKey, 16);
    if (!r.ok()) return std::nullopt;
    set_trade_session_key(tradeKey);
    return result;
  }

  uint64_t userID() const { return userID_; }

  // Sends a command whose body starts with the token and the user ID, then
  // what `body` writes; waits for the reply of its serial.
  std::optional<TradeFrame> request(uint16_t command, const Writer& body = {}) {
    return call(command, withSession(body));
  }

  // A command whose body is the token and then what `body` writes.
  std::optional<TradeFrame> rawRequest(uint16_t command, const Writer& body) {
    return call(command, [&](util_byteios_net& w) {
      w.write_be(++token_);
      body(w);
    });
  }

  // Pushes (serial 0) received so far; taken by the caller.
  std::vector<TradeFrame> takePushes() {
    auto out = std::move(pushes_);
    pushes_.clear();
    return out;
  }

  // Reads what arrives for `wait`, keeping the pushes.
  void drain(std::chrono::milliseconds wait) {
    readFrames(wait, [](const TradeFrame&) { return false; });
  }

  // Sends a command whose body is exactly what `body` writes, without waiting
  // for its reply; returns its serial, nullopt when it could not be sent.
  std::optional<uint32_t> post(uint16_t command, const Writer& body) {
    auto frame = encode(command, body);
    if (!frame || !sendBytes(frame->bytes)) return std::nullopt;
    return frame->serial;
  }

  // A request as `request` words it, encoded but not sent, so that several
  // go out in one write.
  struct Encoded {
    uint32_t serial = 0;
    std::vector<uint8_t> bytes;
  };
  std::optional<Encoded> encodeRequest(uint16_t command, const Writer& body = {}) {
    return encode(command, withSession(body));
  }
  bool sendBytes(const std::vector<uint8_t>& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Every frame that arrives up to the reply of `serial`, that one last; all
  // that came within 10 s when it never does.
  std::vector<TradeFrame> framesUpTo(uint32_t serial) {
    std::vector<TradeFrame> frames;
    readFrames(std::chrono::seconds(10), [&](const TradeFrame& f) {
      frames.push_back(f);
      return f.serial == serial;
    });
    return frames;
  }

 private:
  // The token and the user ID, then what `body` writes.
  Writer withSession(const Writer& body) {
    return [this, &body](util_byteios_net& w) {
      w.write_be(++token_).write_be(userID_);
      if (body) body(w);
    };
  }

  std::optional<Encoded> encode(uint16_t command, const Writer& body) {
    jw_packer p;
    p.init_buffers(jw_packer::kRequestCapacity, 0);
    p.outgoing_head().command = command;
    p.outgoing_head().serial = ++serial_;
    body(p.writer());
    auto bytes = packer_to_data(p);
    if (!bytes) return std::nullopt;
    return Encoded{serial_, std::move(*bytes)};
  }

  std::optional<TradeFrame> call(uint16_t command, const Writer& body) {
    const auto sent = post(command, body);
    if (!sent) return std::nullopt;
    const uint32_t serial = *sent;
    std::optional<TradeFrame> reply;
    readFrames(std::chrono::seconds(10), [&](const TradeFrame& f) {
      if (f.serial != serial) return false;
      reply = f;
      return true;
    });
    return reply;
  }

  // Reads frames until `done` takes one or the time is up; frames it does
  // not take with serial 0 are kept as pushes.
  void readFrames(std::chrono::milliseconds wait, const std::function<bool(const TradeFrame&)>& done) {
    const auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      // Whole frames already in hand first.
      while (buffer_.size() >= 32) {
        jw_packer p;
        p.init_buffers(0, jw_packer::kMaxBodyLength);
        const auto r = p.decode_frame(buffer_.data(), buffer_.size());
        if (r.status == jw_frame_status::incomplete) break;
        if (r.status == jw_frame_status::invalid) return;
        TradeFrame f{p.incoming_head().command, p.incoming_head().serial, {}};
        if (r.status == jw_frame_status::complete) {
          auto& reader = p.reader();
          f.body.resize(reader.remaining());
          reader.read(f.body.data(), static_cast<uint32_t>(f.body.size()));
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + r.consumed);
        if (done(f)) return;
        if (f.serial == 0) pushes_.push_back(std::move(f));
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd pfd{fd_, POLLIN, 0};
      if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return;
      uint8_t chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return;
      buffer_.insert(buffer_.end(), chunk, chunk + n);
    }
  }

  int fd_ = -1;
  uint32_t serial_ = 0;
  uint32_t token_ = 1000;
  uint64_t userID_ = 0;
  uint64_t sessionID_ = 0;
  std::vector<uint8_t> buffer_;
  std::vector<TradeFrame> pushes_;
};

}  // namespace brokertest
