/*
 * Decodes from the caller's buffer when no tail is kept, and otherwise joins the new bytes to the
 * tail so that a split frame becomes contiguous.
 */
#include "engine/wire/FrameCutter.h"

#include "platform/Log.h"

FrameCutter::Block FrameCutter::begin(const uint8_t* data, size_t length) {
  if (tail_.empty()) return {data, data ? length : 0};
  if (data && length > 0) tail_.insert(tail_.end(), data, data + length);
  return {tail_.data(), tail_.size()};
}

void FrameCutter::keep(const Block& block, size_t consumed) {
  // The caller's buffer is only borrowed, so its unread rest is copied: of 100 bytes with 70
  // consumed, 30 are kept.
  const bool fromTail = !tail_.empty() && block.bytes == tail_.data();
  if (fromTail) {
    tail_.erase(tail_.begin(), tail_.begin() + static_cast<std::ptrdiff_t>(consumed));
  } else if (consumed < block.length) {
    tail_.assign(block.bytes + consumed, block.bytes + block.length);
  }
}

void FrameCutter::reportInvalid(uint16_t command) { LOG_ERROR("[decode] 数据错误 cmd={}", command); }

void FrameCutter::reportUndecryptable(uint16_t command) {
  LOG_ERROR("[decode] 数据错误 cmd={} (body dropped)", command);
}
