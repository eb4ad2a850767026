/*
 * Runs one client socket as a chain of handlers on the broker's I/O context. Bytes read are
 * appended to inbox_, cut into frames and dispatched one by one, and only then does the next read
 * start. Outgoing frames are posted to the same context, where a scripted fault may alter or hold
 * them, and end in the writes_ queue, which has one write in flight at a time. Pending handlers
 * hold a shared_ptr to the connection, so one must own it before start() runs. open_ turns false
 * once and stops both directions.
 */
#include "devbroker/FrameConnection.h"

#include "devbroker/DevBrokerServer.h"
#include "platform/Log.h"

#include <random>

namespace devbroker {

namespace {
// Never let a peer make the broker hold more than this unparsed.
constexpr size_t kMaxInbox = kMaxBodyLength + 64 * 1024;
}  // namespace

const char* portKindName(PortKind kind) {
  switch (kind) {
    case PortKind::kTrade: return "trade";
    case PortKind::kQuote: return "quote";
    case PortKind::kShort: return "short";
  }
  return "?";
}

FrameConnection::FrameConnection(DevBrokerServer& server, PortKind kind, uint64_t id, asio::ip::tcp::socket socket)
    : server_(server), kind_(kind), id_(id), socket_(std::move(socket)) {}

FrameConnection::~FrameConnection() = default;

void FrameConnection::start() {
  asio::error_code ignored;
  // With Nagle's algorithm off, a small write need not wait for an earlier one to be acknowledged,
  // which helps the pieces of a split frame leave separately.
  socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
  readMore();
}

void FrameConnection::readMore() {
  auto self = shared_from_this();
  socket_.async_read_some(asio::buffer(readBuffer_), [self](const asio::error_code& ec, size_t n) {
    if (ec) {
      self->closeNow();
      return;
    }
    self->inbox_.insert(self->inbox_.end(), self->readBuffer_.begin(),
                        self->readBuffer_.begin() + static_cast<ptrdiff_t>(n));
    self->consume();
    // A bad frame or an oversized inbox closes the connection inside consume(), and then no
    // further read is started.
    if (self->open_.load()) self->readMore();
  });
}

// One read can hold several frames or only part of one. offset moves past each whole frame, and
// the unfinished tail stays in inbox_ for the next read: 250 bytes holding two frames of 100 leave
// 50.
void FrameConnection::consume() {
  size_t offset = 0;
  while (open_.load() && offset < inbox_.size()) {
    Frame frame;
    const CutResult r =
        ServerFrameCodec::cut(inbox_.data() + offset, inbox_.size() - offset, keys_, &server_.accounts(), frame);
    if (r.status == CutStatus::kNeedMore) break;
    if (r.status == CutStatus::kBad) {
      LOG_WARN("devbroker[{}#{}]: bad frame from client, closing", portKindName(kind_), id_);
      closeNow();
      return;
    }
    offset += r.consumed;
    server_.dispatch(*this, frame);
  }
  // A single erase after the loop moves the tail to the front once, not after each frame.
  inbox_.erase(inbox_.begin(), inbox_.begin() + static_cast<ptrdiff_t>(std::min(offset, inbox_.size())));
  if (inbox_.size() > kMaxInbox) closeNow();
}

std::vector<uint8_t> FrameConnection::encode(uint16_t command, uint32_t serial, std::span<const uint8_t> body,
                                             bool previousKey) const {
  return ServerFrameCodec::encode(command, serial, body, keys_, previousKey);
}

void FrameConnection::reply(const Frame& request, std::vector<uint8_t> body) {
  // The fault is taken in the caller's thread, so scripted faults go to replies in the order
  // reply() is called. Frames passed to send() use none up.
  auto fault = server_.nextFault();
  sendWithFault(request.head.command, request.head.serial, std::move(body), fault.value_or(ReplyFault::none()));
}

void FrameConnection::send(uint16_t command, uint32_t serial, std::vector<uint8_t> body) {
  sendWithFault(command, serial, std::move(body), ReplyFault::none());
}

void FrameConnection::sendWithFault(uint16_t command, uint32_t serial, std::vector<uint8_t> body, ReplyFault fault) {
  auto self = shared_from_this();
  // Encoding waits until the handler runs, so a frame gets the keys in force at its turn, after
  // any switch posted before it.
  asio::post(server_.io(), [self, command, serial, body = std::move(body), fault]() {
    using K = ReplyFault::Kind;
    if (!self->open_.load()) return;
    if (fault.kind == K::kNeverReply) return;
    if (fault.kind == K::kClose) {
      self->closeNow();
      return;
    }
    if (fault.kind == K::kGarbage) {
      std::vector<uint8_t> junk(fault.bytes);
      // Seeded from the connection id and the length, so the same pair produces the same bytes
      // again.
      std::minstd_rand gen(static_cast<unsigned>(self->id_ * 7919 + junk.size()));
      for (auto& b : junk) b = static_cast<uint8_t>(gen());
      if (junk.size() >= 2 && junk[0] == 'J' && junk[1] == 'W') junk[0] = 'X';
      self->queueWrite(std::move(junk));
      return;
    }
    std::vector<uint8_t> frame = self->encode(command, serial, body, fault.kind == K::kPreviousKey);
    // Must come before the switch, which writes at fixed offsets into the frame.
    if (frame.empty()) return;
    switch (fault.kind) {
      case K::kWrongMagic:
        frame[0] = 'X';
        frame[1] = 'Y';
        break;
      case K::kOversize: {
        // Only bytes 18 to 21 change, high byte first, to one more than the body limit; the body
        // keeps its real size.
        const uint32_t len = kMaxBodyLength + 1;
        frame[18] = static_cast<uint8_t>(len >> 24);
        frame[19] = static_cast<uint8_t>(len >> 16);
        frame[20] = static_cast<uint8_t>(len >> 8);
        frame[21] = static_cast<uint8_t>(len);
        break;
      }
      case K::kDelay:
        self->after(fault.delay, [frame = std::move(frame)](FrameConnection& c) mutable {
          c.queueWrite(std::move(frame));
        });
        return;
      case K::kSplit: {
        std::vector<size_t> cuts;
        const size_t pieces = std::max<size_t>(fault.pieces, 1);
        // Evenly spaced cuts: 10 bytes in 4 pieces are cut at 2, 5 and 7, giving pieces of 2, 3, 2
        // and 3 bytes.
        for (size_t i = 1; i < pieces; ++i) cuts.push_back(frame.size() * i / pieces);
        self->sendInPieces(std::move(frame), std::move(cuts), fault.delay);
        return;
      }
      case K::kBatch:
        // With pieces at 3, this frame and the next two that reach the batch check below go out in
        // one write; 0 or 1 sends at once. Garbage, delayed and split frames bypass an open batch
        // and may overtake it.
        self->batchLeft_ = fault.pieces > 1 ? fault.pieces - 1 : 0;
        self->batched_.insert(self->batched_.end(), frame.begin(), frame.end());
        if (self->batchLeft_ == 0) self->queueWrite(std::exchange(self->batched_, {}));
        return;
      default:
        break;
    }
    if (self->batchLeft_ > 0) {
      self->batched_.insert(self->batched_.end(), frame.begin(), frame.end());
      if (--self->batchLeft_ == 0) self->queueWrite(std::exchange(self->batched_, {}));
      return;
    }
    self->queueWrite(std::move(frame));
  });
}

void FrameConnection::sendRaw(std::vector<uint8_t> bytes) {
  auto self = shared_from_this();
  asio::post(server_.io(), [self, bytes = std::move(bytes)]() mutable { self->queueWrite(std::move(bytes)); });
}

// Encoding, queueing and the switch share one handler, so no other posted frame is encoded between
// them. The reply takes no scripted fault and does not join an open batch. The keys change even
// when encoding gives an empty frame, but not once the connection is closed.
void FrameConnection::replyThenSwitchKeys(const Frame& request, std::vector<uint8_t> body,
                                          std::function<void(SessionKeys&)> switchKeys) {
  auto self = shared_from_this();
  asio::post(server_.io(), [self, command = request.head.command, serial = request.head.serial, body = std::move(body),
                            switchKeys = std::move(switchKeys)]() {
    if (!self->open_.load()) return;
    std::vector<uint8_t> frame = self->encode(command, serial, body);
    if (!frame.empty()) self->queueWrite(std::move(frame));
    switchKeys(self->keys_);
  });
}

void FrameConnection::sendInPieces(std::vector<uint8_t> bytes, std::vector<size_t> cuts,
                                   std::chrono::milliseconds gap) {
  auto self = shared_from_this();
  asio::post(server_.io(), [self, bytes = std::move(bytes), cuts = std::move(cuts), gap]() {
    size_t begin = 0;
    std::chrono::milliseconds wait{0};
    std::vector<size_t> ends = cuts;
    ends.push_back(bytes.size());
    for (size_t end : ends) {
      // Clamping turns a cut that goes backwards or past the end into an empty piece, skipped
      // without using up a gap. Cuts 4, 2 and 9 on 6 bytes give pieces of 4 and 2.
      end = std::min(std::max(end, begin), bytes.size());
      std::vector<uint8_t> piece(bytes.begin() + static_cast<ptrdiff_t>(begin),
                                 bytes.begin() + static_cast<ptrdiff_t>(end));
      begin = end;
      if (piece.empty()) continue;
      if (wait.count() == 0) {
        self->queueWrite(std::move(piece));
      } else {
        self->after(wait, [piece = std::move(piece)](FrameConnection& c) mutable { c.queueWrite(std::move(piece)); });
      }
      // With a gap of 50 ms the pieces are queued at 0, 50 and 100 ms; a gap of 0 queues them all
      // now, still as separate writes.
      wait += gap;
    }
  });
}

void FrameConnection::after(std::chrono::milliseconds delay, std::function<void(FrameConnection&)> fn) {
  auto self = shared_from_this();
  // The handler shares ownership of the timer, whose destruction on return would cancel the wait.
  // Closing does not cancel it, so the connection object stays alive until the timer expires.
  auto timer = std::make_shared<asio::steady_timer>(server_.io());
  timer->expires_after(delay);
  timer->async_wait([self, timer, fn = std::move(fn)](const asio::error_code& ec) {
    if (ec || !self->open_.load()) return;
    fn(*self);
  });
}

void FrameConnection::close() {
  auto self = shared_from_this();
  asio::post(server_.io(), [self]() { self->closeNow(); });
}

void FrameConnection::queueWrite(std::vector<uint8_t> bytes) {
  if (!open_.load() || bytes.empty()) return;
  writes_.push_back(std::move(bytes));
  writeNext();
}

void FrameConnection::writeNext() {
  // asio needs one async_write to finish before the next starts on the same socket, and writing_
  // ensures that. A deque leaves its elements in place on push_back, so the front buffer stays
  // valid while later frames are queued.
  if (writing_ || writes_.empty() || !open_.load()) return;
  writing_ = true;
  auto self = shared_from_this();
  asio::async_write(socket_, asio::buffer(writes_.front()), [self](const asio::error_code& ec, size_t) {
    self->writing_ = false;
    // A close while this write was in flight left its buffer alive for it.
    if (ec || !self->open_.load()) {
      self->closeNow();
      self->writes_.clear();
      return;
    }
    self->writes_.pop_front();
    self->writeNext();
  });
}

void FrameConnection::closeNow() {
  // The exchange lets only the first call through, so a read error, a write error and close()
  // arriving together still lead to one forget().
  if (!open_.exchange(false)) return;
  asio::error_code ignored;
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  socket_.close(ignored);
  // The front buffer belongs to an outstanding async_write until it completes.
  if (!writing_) writes_.clear();
  server_.forget(*this);
}

}  // namespace devbroker
