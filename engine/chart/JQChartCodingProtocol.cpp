/*
 * Turns chart records into bytes and back, building each little-endian field byte by byte so that
 * the host's byte order does not matter. Writer and reader each keep a position and a failure flag
 * that stays set, so a caller can chain several calls and test ok() once at the end. Array records
 * are built on these two and name their element class by a code that ChartDataCodingUtilities maps
 * to a decoder, so an element class must be registered before its arrays are encoded or decoded.
 */
#include "engine/chart/JQChartCodingProtocol.h"

#include <typeinfo>

#include "engine/chart/ChartDataCodingUtilities.h"
#include "platform/Log.h"

uint8_t* ChartCodingWriter::reserve(size_t n) {
  // position_ never passes capacity_, so the subtraction cannot wrap, whereas position_ + n could
  // for a huge n. A refused call leaves position_ where it was.
  if (!ok_ || capacity_ - position_ < n) {
    ok_ = false;
    return nullptr;
  }
  uint8_t* at = buffer_ + position_;
  position_ += n;
  return at;
}

void ChartCodingWriter::putU8(uint8_t v) {
  if (uint8_t* at = reserve(1)) at[0] = v;
}

void ChartCodingWriter::putU32(uint32_t v) {
  if (uint8_t* at = reserve(4))
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

void ChartCodingWriter::putU64(uint64_t v) {
  if (uint8_t* at = reserve(8))
    for (int i = 0; i < 8; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

const uint8_t* ChartCodingReader::take(size_t n) {
  if (!ok_ || size_ - position_ < n) {
    ok_ = false;
    return nullptr;
  }
  const uint8_t* at = data_ + position_;
  position_ += n;
  return at;
}

uint8_t ChartCodingReader::getU8() {
  const uint8_t* at = take(1);
  return at ? at[0] : 0;
}

uint32_t ChartCodingReader::getU32() {
  const uint8_t* at = take(4);
  if (!at) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return v;
}

uint64_t ChartCodingReader::getU64() {
  const uint8_t* at = take(8);
  if (!at) return 0;
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(at[i]) << (8 * i);
  return v;
}

size_t sizeForChartCodingOfArray(const std::vector<const JQChartCodingProtocol*>& elements) {
  size_t size = kChartArrayHeaderSize;
  for (const auto* e : elements)
    if (e) size += e->sizeForChartCoding();
  return size;
}

bool encodeArrayWithChartCoder(const std::vector<const JQChartCodingProtocol*>& elements,
                               ChartCodingWriter& coder) {
  if (elements.size() > UINT32_MAX) return false;
  // One code stands for the whole array, so each element must have exactly the dynamic type of the
  // first; a derived class among them fails the encoding.
  const std::type_info* first = nullptr;
  uint8_t code = 0;
  if (!elements.empty()) {
    if (!elements.front()) return false;
    const JQChartCodingProtocol& head = *elements.front();
    first = &typeid(head);
    code = ChartDataCodingUtilities::itemTypeForClass(*first);
    if (code == ChartDataCodingUtilities::kNoClassCode) return false;
  }
  coder.putU32(static_cast<uint32_t>(elements.size()));
  coder.putU8(code);
  if (!coder.ok()) return false;
  for (const auto* e : elements) {
    if (!e) return false;
    const JQChartCodingProtocol& element = *e;
    if (typeid(element) != *first) return false;
    if (!element.encodeWithChartCoder(coder)) return false;
  }
  return coder.ok();
}

std::optional<std::vector<std::shared_ptr<JQChartCodingProtocol>>> decodeArrayWithChartCoder(
    ChartCodingReader& coder) {
  const uint32_t count = coder.getU32();
  const uint8_t code = coder.getU8();
  if (!coder.ok()) return std::nullopt;
  std::vector<std::shared_ptr<JQChartCodingProtocol>> elements;
  if (count == 0) return elements;
  // Dividing avoids the overflow that count times size could give. With 30 bytes left and a
  // minimum size of 12, at most 30 / 12 = 2 elements fit, so a count of 3 is refused.
  const ChartCodingClass* cls = ChartDataCodingUtilities::classForItemType(code);
  // A count that the remaining bytes cannot hold is damage, caught before
  // anything is allocated for it.
  if (!cls || count > coder.remaining() / cls->minimumSize()) {
    coder.fail();
    return std::nullopt;
  }
  elements.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    auto e = cls->decode(coder);
    if (!e || !coder.ok()) {
      coder.fail();
      return std::nullopt;
    }
    elements.push_back(std::move(e));
  }
  return elements;
}

std::optional<std::vector<uint8_t>> encodeChartBlob(const JQChartCodingProtocol& record) {
  std::vector<uint8_t> blob(record.sizeForChartCoding());
  ChartCodingWriter writer(blob.data(), blob.size());
  // The buffer has exactly the size the record announced, so a position short of its end means
  // that sizeForChartCoding and encodeWithChartCoder disagree.
  if (!record.encodeWithChartCoder(writer) || !writer.ok() || writer.position() != blob.size())
    return std::nullopt;
  return blob;
}

void logDamagedChartBlob(const char* className, size_t size, size_t position) {
  LOG_WARN("damaged chart record dropped: {} of {} bytes, failed at {}", className, size, position);
}
