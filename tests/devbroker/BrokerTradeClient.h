#pragma once

// A bare trade-connection client for the broker's own tests: it logs in with
// the wire's login layout and then sends trade commands and reads their
// replies and the pushes that come meanwhile (or, on any port, frames that
// need no login), over real loopback TCP, with
// the client's frame codec and nothing else of the engine. By default it
// uses the codec's process-wide keys, so one at a time per process; one made
// with keys of its own leaves them alone, and several (and an engine) may
// run side by side.

#include "engine/wire/clt_crypt.h"
#include "engine/wire/clt_key_store.h"
#include "engine/wire/jw_packer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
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

// The codec over a client's own key slots (the process-wide ones without).
class ClientKeysPacker : public jw_packer {
 public:
  using Slots = std::array<clt_key, 10>;
  explicit ClientKeysPacker(const Slots* slots) : slots_(slots) {}
  clt_key login_key() const override { return slots_ ? at(clt_key_slot::login) : jw_packer::login_key(); }
  clt_key key_for_command(uint16_t command) const override {
    return slots_ ? at(key_slot_for_command(command)) : jw_packer::key_for_command(command);
  }
  clt_key previous_key_for_command(uint16_t command) const override {
    return slots_ ? at(previous_key_slot_for_command(command)) : jw_packer::previous_key_for_command(command);
  }

 private:
  clt_key at(clt_key_slot slot) const { return (*slots_)[static_cast<size_t>(slot)]; }
  const Slots* slots_;
};

class BrokerTradeClient {
 public:
  using Writer = std::function<void(util_byteios_net&)>;
  enum class Keys { kProcessWide, kOwn };

  explicit BrokerTradeClient(Keys keys = Keys::kProcessWide) : ownKeys_(keys == Keys::kOwn) {}
  BrokerTradeClient(const BrokerTradeClient&) = delete;
  BrokerTradeClient& operator=(const BrokerTradeClient&) = delete;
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
    if (ownKeys_) {
      slots_ = {};
      clt_md5(password.data(), password.size(), slot(clt_key_slot::login).data());
    } else {
      clear_all_keys();
      set_login_key_from_password(password.data(), static_cast<uint8_t>(password.size()));
    }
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
    if (ownKeys_) {
      slot(clt_key_slot::previous_trade_session) = slot(clt_key_slot::trade_session);
      std::copy(tradeKey, tradeKey + 16, slot(clt_key_slot::trade_session).begin());
    } else {
      set_trade_session_key(tradeKey);
    }
    return result;
  }

  uint64_t userID() const { return userID_; }
  uint64_t sessionID() const { return sessionID_; }
  // The trade session key of the last login (own keys only).
  clt_key tradeSessionKey() const { return slots_[static_cast<size_t>(clt_key_slot::trade_session)]; }
  // Takes over another client's session (own keys only): its user, session
  // and keys, for a connection of the session's quote side.
  void useSessionOf(const BrokerTradeClient& other) {
    userID_ = other.userID_;
    sessionID_ = other.sessionID_;
    slots_ = other.slots_;
  }

  // Replaces the trade session key (own keys only).
  void setTradeSessionKey(const clt_key& key) { slot(clt_key_slot::trade_session) = key; }

  // Sends a command whose body is exactly what `body` writes and waits for
  // the reply of its serial.
  std::optional<TradeFrame> exchange(uint16_t command, const Writer& body) { return call(command, body); }

  // The first push of `command` among those received so far or arriving
  // within `wait` (taken out of the kept pushes); nullopt when none came.
  std::optional<TradeFrame> waitForPush(uint16_t command, std::chrono::milliseconds wait) {
    auto take = [&]() -> std::optional<TradeFrame> {
      for (auto it = pushes_.begin(); it != pushes_.end(); ++it) {
        if (it->command != command) continue;
        TradeFrame f = std::move(*it);
        pushes_.erase(it);
        return f;
      }
      return std::nullopt;
    };
    if (auto kept = take()) return kept;
    std::optional<TradeFrame> found;
    readFrames(wait, [&](const TradeFrame& f) {
      if (f.serial != 0 || f.command != command) return false;
      found = f;
      return true;
    });
    return found;
  }

  // Reads (keeping the pushes) until the broker closes the connection or
  // `wait` is up; whether it closed.
  bool waitForClose(std::chrono::milliseconds wait) {
    readFrames(wait, [](const TradeFrame&) { return false; });
    return closed_;
  }
  bool closedByBroker() const { return closed_; }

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

  clt_key& slot(clt_key_slot s) { return slots_[static_cast<size_t>(s)]; }
  const ClientKeysPacker::Slots* keys() const { return ownKeys_ ? &slots_ : nullptr; }

  std::optional<Encoded> encode(uint16_t command, const Writer& body) {
    ClientKeysPacker p(keys());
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
        ClientKeysPacker p(keys());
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
      if (n <= 0) {
        closed_ = true;
        return;
      }
      buffer_.insert(buffer_.end(), chunk, chunk + n);
    }
  }

  bool ownKeys_ = false;
  ClientKeysPacker::Slots slots_{};
  bool closed_ = false;
  int fd_ = -1;
  uint32_t serial_ = 0;
  uint32_t token_ = 1000;
  uint64_t userID_ = 0;
  uint64_t sessionID_ = 0;
  std::vector<uint8_t> buffer_;
  std::vector<TradeFrame> pushes_;
};

}  // namespace brokertest
