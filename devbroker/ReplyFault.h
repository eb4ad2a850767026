#pragma once

// A scripted misbehaviour applied to one outgoing reply, for fault tests.

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace devbroker {

struct ReplyFault {
  enum class Kind {
    kNone,
    kDelay,        // send after `delay`
    kNeverReply,   // drop the reply
    kSplit,        // send the frame in `pieces` writes, `delay` apart
    kBatch,        // hold the frame and send it with the next `pieces - 1` replies in one write
    kGarbage,      // send `bytes` bytes of garbage instead of the reply
    kWrongMagic,   // send the reply with a broken magic
    kOversize,     // send a header announcing a body above the cap
    kPreviousKey,  // encrypt the reply with the session's previous key
    kClose,        // close the connection instead of replying
  };

  Kind kind = Kind::kNone;
  std::chrono::milliseconds delay{0};
  size_t pieces = 0;
  size_t bytes = 0;

  static ReplyFault none() { return {}; }
  static ReplyFault delayed(std::chrono::milliseconds d) { return {Kind::kDelay, d, 0, 0}; }
  static ReplyFault neverReply() { return {Kind::kNeverReply, {}, 0, 0}; }
  static ReplyFault split(size_t pieces, std::chrono::milliseconds gap = std::chrono::milliseconds(30)) {
    return {Kind::kSplit, gap, pieces, 0};
  }
  static ReplyFault batch(size_t frames) { return {Kind::kBatch, {}, frames, 0}; }
  static ReplyFault garbage(size_t bytes) { return {Kind::kGarbage, {}, 0, bytes}; }
  static ReplyFault wrongMagic() { return {Kind::kWrongMagic, {}, 0, 0}; }
  static ReplyFault oversize() { return {Kind::kOversize, {}, 0, 0}; }
  static ReplyFault previousKey() { return {Kind::kPreviousKey, {}, 0, 0}; }
  static ReplyFault close() { return {Kind::kClose, {}, 0, 0}; }
};

}  // namespace devbroker
