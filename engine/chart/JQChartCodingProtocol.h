#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

// The chart coder: records packed little-endian, back to back, no padding.
// Every read is bounds-checked: the bytes come back from the chart cache and
// a damaged record must read as absent, never past its end.

class ChartCodingWriter {
 public:
  ChartCodingWriter(uint8_t* buffer, size_t capacity) : buffer_(buffer), capacity_(capacity) {}

  bool ok() const { return ok_; }
  size_t position() const { return position_; }

  void putU8(uint8_t v);
  void putU32(uint32_t v);
  void putI32(int32_t v) { putU32(static_cast<uint32_t>(v)); }
  void putU64(uint64_t v);

 private:
  uint8_t* reserve(size_t n);

  uint8_t* buffer_;
  size_t capacity_;
  size_t position_ = 0;
  bool ok_ = true;
};

class ChartCodingReader {
 public:
  ChartCodingReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool ok() const { return ok_; }
  size_t position() const { return position_; }
  size_t remaining() const { return ok_ ? size_ - position_ : 0; }
  void fail() { ok_ = false; }

  // Once a read would overrun, the reader fails and every later read gives 0.
  uint8_t getU8();
  uint32_t getU32();
  int32_t getI32() { return static_cast<int32_t>(getU32()); }
  uint64_t getU64();

 private:
  const uint8_t* take(size_t n);

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool ok_ = true;
};

// Adopted by every class that has a chart coder record. Each adopting class
// also offers:
//   static std::shared_ptr<T> initWithChartCoder(ChartCodingReader&)  (nullptr on failure)
//   static size_t classSizeForChartCoding()  (the size with all nested arrays empty)
class JQChartCodingProtocol {
 public:
  virtual ~JQChartCodingProtocol() = default;
  virtual bool encodeWithChartCoder(ChartCodingWriter& coder) const = 0;
  virtual size_t sizeForChartCoding() const = 0;
};

// Array records: u32 count, u8 type code of the elements' class (0 when
// empty), then the element records.
inline constexpr size_t kChartArrayHeaderSize = 5;

size_t sizeForChartCodingOfArray(const std::vector<const JQChartCodingProtocol*>& elements);
bool encodeArrayWithChartCoder(const std::vector<const JQChartCodingProtocol*>& elements,
                               ChartCodingWriter& coder);
// Decodes an array record; nullopt when the record is damaged.
std::optional<std::vector<std::shared_ptr<JQChartCodingProtocol>>> decodeArrayWithChartCoder(
    ChartCodingReader& coder);

template <class T>
std::vector<const JQChartCodingProtocol*> chartCodingElements(const std::vector<std::shared_ptr<T>>& array) {
  std::vector<const JQChartCodingProtocol*> elements;
  elements.reserve(array.size());
  for (const auto& e : array) elements.push_back(e.get());
  return elements;
}

template <class T>
size_t sizeForChartCodingOfArray(const std::vector<std::shared_ptr<T>>& array) {
  return sizeForChartCodingOfArray(chartCodingElements(array));
}

template <class T>
bool encodeArrayWithChartCoder(const std::vector<std::shared_ptr<T>>& array, ChartCodingWriter& coder) {
  return encodeArrayWithChartCoder(chartCodingElements(array), coder);
}

// Decodes an array record whose elements must all be T (or a class derived
// from T); nullopt when the record is damaged or holds another class.
template <class T>
std::optional<std::vector<std::shared_ptr<T>>> decodeArrayWithChartCoder(ChartCodingReader& coder) {
  auto decoded = decodeArrayWithChartCoder(coder);
  if (!decoded) return std::nullopt;
  std::vector<std::shared_ptr<T>> result;
  result.reserve(decoded->size());
  for (auto& e : *decoded) {
    auto typed = std::dynamic_pointer_cast<T>(e);
    if (!typed) {
      coder.fail();
      return std::nullopt;
    }
    result.push_back(std::move(typed));
  }
  return result;
}

// A record as one BLOB, in a buffer allocated once at its exact size;
// nullopt when the record cannot be encoded.
std::optional<std::vector<uint8_t>> encodeChartBlob(const JQChartCodingProtocol& record);

void logDamagedChartBlob(const char* className, size_t size, size_t position);

// Decodes a whole BLOB as one T record. A damaged, truncated or over-long
// BLOB counts as absent (nullptr) and is logged.
template <class T>
std::shared_ptr<T> decodeChartBlob(const uint8_t* data, size_t size) {
  ChartCodingReader reader(data, size);
  auto record = T::initWithChartCoder(reader);
  if (!record || !reader.ok() || reader.remaining() != 0) {
    logDamagedChartBlob(typeid(T).name(), size, reader.position());
    return nullptr;
  }
  return record;
}

template <class T>
std::shared_ptr<T> decodeChartBlob(const std::vector<uint8_t>& blob) {
  return decodeChartBlob<T>(blob.data(), blob.size());
}
