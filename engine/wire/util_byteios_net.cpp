/*
 * Moves bytes in and out of a cursor whose storage is borrowed, owned, or borrowed first and owned
 * once outgrown. Writes end up in write(), which checks the limit, has reserve() find room and
 * only then copies and advances. String calls put a big-endian count before the bytes and read it
 * back first. The ok flag is shared by reads and writes, so a failure in one stops the other.
 */
#include "engine/wire/util_byteios_net.h"

#include <algorithm>
#include <cstring>
#include <utility>

util_byteios_net::util_byteios_net(const uint8_t* data, uint32_t size)
    : rdata_(data), size_(data ? size : 0) {}

util_byteios_net::util_byteios_net(uint8_t* buffer, uint32_t size)
    : rdata_(buffer), wdata_(buffer), size_(buffer ? size : 0) {}

util_byteios_net::util_byteios_net(util_byteios_net&& other) noexcept { *this = std::move(other); }

util_byteios_net& util_byteios_net::operator=(util_byteios_net&& other) noexcept {
  if (this == &other) return *this;
  // The source ends up as an empty cursor that is ok again. The raw pointers stay valid because
  // moving owned_ does not move the bytes it holds.
  ok_ = std::exchange(other.ok_, true);
  rdata_ = std::exchange(other.rdata_, nullptr);
  wdata_ = std::exchange(other.wdata_, nullptr);
  size_ = std::exchange(other.size_, 0);
  read_ = std::exchange(other.read_, 0);
  write_ = std::exchange(other.write_, 0);
  owned_ = std::move(other.owned_);
  allocated_ = std::exchange(other.allocated_, 0);
  growable_ = std::exchange(other.growable_, false);
  return *this;
}

util_byteios_net util_byteios_net::growable(uint32_t capacity) {
  util_byteios_net c;
  c.size_ = capacity;
  c.growable_ = true;
  return c;
}

util_byteios_net util_byteios_net::growable(uint32_t capacity, uint8_t* first, uint32_t firstSize) {
  util_byteios_net c = growable(capacity);
  if (first && firstSize > 0) {
    c.rdata_ = c.wdata_ = first;
    c.allocated_ = firstSize;
  }
  return c;
}

bool util_byteios_net::reserve(uint64_t end) {
  // Fixed storage was already measured against size_ by write(), so only a missing write pointer,
  // as in a read-only cursor, fails here.
  if (!growable_) return wdata_ != nullptr;
  if (end <= allocated_) return true;
  // Geometric growth keeps a body built field by field at a few allocations.
  constexpr uint64_t kFirst = 256;
  // With 256 bytes allocated and a large limit, an end of 300 gives 512. The caller must have
  // checked end against size_, which keeps the new block within the limit.
  const uint64_t grown = std::min<uint64_t>(size_, std::max<uint64_t>(kFirst, uint64_t{allocated_} * 2));
  const uint64_t want = std::max(end, grown);
  auto fresh = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(want));
  // Must come before owned_ is replaced, since wdata_ may point into the block that assignment
  // frees.
  if (write_ > 0) std::memcpy(fresh.get(), wdata_, write_);
  owned_ = std::move(fresh);
  allocated_ = static_cast<uint32_t>(want);
  rdata_ = wdata_ = owned_.get();
  return true;
}

util_byteios_net& util_byteios_net::write(const void* source, uint32_t n) {
  if (!ok_) return *this;
  const uint64_t end = uint64_t{write_} + n;
  if (end > size_ || !reserve(end)) {
    ok_ = false;
    return *this;
  }
  if (n > 0) std::memcpy(wdata_ + write_, source, n);
  write_ = static_cast<uint32_t>(end);
  return *this;
}

util_byteios_net& util_byteios_net::write_str8(std::string_view s) {
  if (s.size() > UINT8_MAX) {
    ok_ = false;
    return *this;
  }
  write_be(static_cast<uint8_t>(s.size()));
  return write(s.data(), static_cast<uint32_t>(s.size()));
}

util_byteios_net& util_byteios_net::write_str16(std::string_view s) {
  if (s.size() > UINT16_MAX) {
    ok_ = false;
    return *this;
  }
  write_be(static_cast<uint16_t>(s.size()));
  return write(s.data(), static_cast<uint32_t>(s.size()));
}

util_byteios_net& util_byteios_net::read_string(uint32_t n, std::string& s) {
  if (!ok_) return *this;
  // On failure the position stays just after the count, which the caller has already read.
  if (uint64_t{read_} + n > readable()) {
    ok_ = false;
    return *this;
  }
  s.assign(reinterpret_cast<const char*>(rdata_ + read_), n);
  read_ += n;
  return *this;
}

util_byteios_net& util_byteios_net::read_str8(std::string& s) {
  uint8_t n = 0;
  if (!read_be(n).ok_) return *this;
  return read_string(n, s);
}

util_byteios_net& util_byteios_net::read_str16(std::string& s) {
  uint16_t n = 0;
  if (!read_be(n).ok_) return *this;
  return read_string(n, s);
}
