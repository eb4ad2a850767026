#pragma once

#include <concepts>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

// A bounds-checked byte cursor: one for writing a request body, one for
// reading a reply body. The first operation that would overrun clears ok, and
// from then on every operation does nothing, so a decoder reads a group of
// fields and tests ok once.
//
// write()/read()/skip() copy bytes as they are; the typed helpers convert to
// and from big-endian, the byte order of every integer on the wire. Strings
// are str8 (u8 byte count + UTF-8 bytes) or str16 (u16 count + bytes).
class util_byteios_net {
 public:
  // An empty cursor: size 0, ok.
  util_byteios_net() = default;
  // Reads `size` bytes the caller keeps alive; writes fail.
  util_byteios_net(const uint8_t* data, uint32_t size);
  // Reads and writes over a caller's buffer of `size` bytes.
  util_byteios_net(uint8_t* buffer, uint32_t size);
  // A writer that owns its bytes and grows them as it is written, up to
  // `capacity`; the capacity is a limit, nothing of that size is allocated.
  static util_byteios_net growable(uint32_t capacity);
  // The same, writing into the caller's `first` bytes (kept alive by the
  // caller) until the body outgrows them: a small body allocates nothing.
  static util_byteios_net growable(uint32_t capacity, uint8_t* first, uint32_t firstSize);

  util_byteios_net(util_byteios_net&& other) noexcept;
  util_byteios_net& operator=(util_byteios_net&& other) noexcept;
  util_byteios_net(const util_byteios_net&) = delete;
  util_byteios_net& operator=(const util_byteios_net&) = delete;

  bool ok() const { return ok_; }
  // Writer: the capacity. Reader: the length of the body.
  uint32_t size() const { return size_; }
  uint32_t read_position() const { return read_; }
  // For a writer, the body length written so far.
  uint32_t write_position() const { return write_; }
  // Bytes left to read.
  uint32_t remaining() const { return readable() - read_; }
  // The first byte of the buffer (may be null while a growable writer is empty).
  const uint8_t* data() const { return rdata_; }

  util_byteios_net& write(const void* source, uint32_t n);
  // Inline: decoders read thousands of small fields a frame, and a known
  // size turns the copy into a plain load.
  util_byteios_net& read(void* destination, uint32_t n) {
    if (!ok_) return *this;
    const uint64_t end = uint64_t{read_} + n;
    if (end > readable()) {
      ok_ = false;
      return *this;
    }
    if (n > 0) std::memcpy(destination, rdata_ + read_, n);
    read_ = static_cast<uint32_t>(end);
    return *this;
  }
  util_byteios_net& skip(uint32_t n) {
    if (!ok_) return *this;
    const uint64_t end = uint64_t{read_} + n;
    if (end > readable()) {
      ok_ = false;
      return *this;
    }
    read_ = static_cast<uint32_t>(end);
    return *this;
  }

  template <std::integral T>
  util_byteios_net& write_be(T value) {
    using U = std::make_unsigned_t<T>;
    U v = static_cast<U>(value);
    uint8_t bytes[sizeof(U)];
    for (size_t i = sizeof(U); i-- > 0;) {
      bytes[i] = static_cast<uint8_t>(v);
      if constexpr (sizeof(U) > 1) v = static_cast<U>(v >> 8);
    }
    return write(bytes, sizeof bytes);
  }

  // Leaves `value` untouched when the read fails.
  template <std::integral T>
  util_byteios_net& read_be(T& value) {
    using U = std::make_unsigned_t<T>;
    uint8_t bytes[sizeof(U)];
    if (!read(bytes, sizeof bytes).ok_) return *this;
    U v = 0;
    for (size_t i = 0; i < sizeof(U); ++i) {
      if constexpr (sizeof(U) > 1) v = static_cast<U>(v << 8);
      v = static_cast<U>(v | bytes[i]);
    }
    value = static_cast<T>(v);
    return *this;
  }

  // A string too long for its count field clears ok (never truncated).
  util_byteios_net& write_str8(std::string_view s);
  util_byteios_net& write_str16(std::string_view s);
  // Leave `s` untouched when the read fails.
  util_byteios_net& read_str8(std::string& s);
  util_byteios_net& read_str16(std::string& s);

 private:
  uint32_t readable() const { return growable_ ? write_ : size_; }
  util_byteios_net& read_string(uint32_t n, std::string& s);
  bool reserve(uint64_t end);

  bool ok_ = true;
  const uint8_t* rdata_ = nullptr;
  uint8_t* wdata_ = nullptr;
  uint32_t size_ = 0;
  uint32_t read_ = 0;
  uint32_t write_ = 0;
  std::unique_ptr<uint8_t[]> owned_;
  uint32_t allocated_ = 0;
  bool growable_ = false;
};
