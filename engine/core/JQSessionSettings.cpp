/*
 * Translates the user's settings between platform values and the trade server's bytes. The key
 * alone decides the shape: history keys carry text, the panel layout carries zlib data, and the
 * rest carry a four-byte big-endian number. For an upload, encodeUpload() builds the entries and
 * writeUpload() puts them on the wire; readBody() does the reverse for a received body. An entry
 * that does not fit its shape is logged and left out without stopping the others.
 */
#include "engine/core/JQSessionSettings.h"

#include "platform/Log.h"

#include <zlib.h>

const std::vector<uint16_t>& JQSessionSettings::downloadKeys() {
  // Never destroyed: the order queue reads it until the process ends.
  static const auto* keys = new std::vector<uint16_t>{2002,  40001, 40002, 40003, 40004, 40005, 40006, 40007, 40008,
                                                      40011, 40012, 40013, 40014, 40015, 40016, 40017, 40018, 15001};
  return *keys;
}

std::optional<std::vector<uint8_t>> JQSessionSettings::deflateLayout(const std::vector<uint8_t>& plain) {
  // compressBound gives the worst-case size, so the buffer is large enough for any input; compress
  // then sets length to the bytes really written, and the vector is cut to that.
  uLongf length = compressBound(static_cast<uLong>(plain.size()));
  std::vector<uint8_t> out(length);
  if (compress(out.data(), &length, plain.data(), static_cast<uLong>(plain.size())) != Z_OK) return std::nullopt;
  out.resize(length);
  return out;
}

std::optional<std::vector<uint8_t>> JQSessionSettings::inflateLayout(const uint8_t* data, size_t length) {
  if (length == 0) return std::nullopt;
  // The output buffer is allocated at its full limit up front: 100 received bytes get room for
  // 1,000, and a layout that needs 1,001 fails as a whole instead of being cut.
  const size_t limit = kMaxInflationRatio * length;
  std::vector<uint8_t> out(limit);
  uLongf outLength = static_cast<uLongf>(limit);
  uLong inLength = static_cast<uLong>(length);
  // uncompress2 stops at the buffer's end, so nothing grows past the limit.
  if (uncompress2(out.data(), &outLength, data, &inLength) != Z_OK) return std::nullopt;
  out.resize(outLength);
  return out;
}

std::vector<JQSessionSettings::Entry> JQSessionSettings::encodeUpload(
    const std::map<uint16_t, platform::Value>& settings) {
  std::vector<Entry> entries;
  entries.reserve(settings.size());
  for (const auto& [key, value] : settings) {
    Entry entry;
    entry.key = key;
    if (isTextKey(key)) {
      const std::string* text = value.asString();
      if (!text || text->size() > kMaxEntryBytes) {
        LOG_ERROR("setting {} needs a text of at most {} bytes; not uploaded", key, kMaxEntryBytes);
        continue;
      }
      entry.value.assign(text->begin(), text->end());
    } else if (key == JQUserSettingKeyPanelLayout) {
      const auto* data = value.asBytes();
      if (!data) {
        LOG_ERROR("setting {} needs data; not uploaded", key);
        continue;
      }
      auto packed = deflateLayout(*data);
      // The limit applies to the compressed size, because the entry's length field on the wire has
      // only 16 bits.
      if (!packed || packed->size() > kMaxEntryBytes) {
        LOG_ERROR("panel layout of {} bytes does not compress into {} bytes; not uploaded", data->size(),
                  kMaxEntryBytes);
        continue;
      }
      entry.value = std::move(*packed);
    } else {
      std::optional<int64_t> number;
      // The first type that matches supplies the number: true becomes 1, and a double loses its
      // fraction, so 2.9 becomes 2.
      if (auto b = value.asBool()) {
        number = *b ? 1 : 0;
      } else if (auto i = value.asInt64()) {
        number = *i;
      } else if (auto u = value.asUInt64()) {
        number = static_cast<int64_t>(*u);
      } else if (auto d = value.asDouble()) {
        number = static_cast<int64_t>(*d);
      }
      if (!number) {
        LOG_ERROR("setting {} needs a number; not uploaded", key);
        continue;
      }
      // Only the low 32 bits travel, highest byte first: 258 is sent as 00 00 01 02 and -1 as FF
      // FF FF FF.
      const auto v = static_cast<uint32_t>(*number);
      entry.value = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                     static_cast<uint8_t>(v)};
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

void JQSessionSettings::writeUpload(util_byteios_net& w, uint64_t userID, const std::vector<Entry>& entries) {
  // The user ID takes 8 bytes and the count 2, then each entry has 2 for its key, 2 for its length
  // and the value. One number entry makes 18 bytes. The lengths fit 16 bits because encodeUpload()
  // lets no value exceed kMaxEntryBytes.
  w.write_be(userID).write_be(static_cast<uint16_t>(entries.size()));
  for (const auto& e : entries) {
    w.write_be(e.key).write_be(static_cast<uint16_t>(e.value.size()));
    w.write(e.value.data(), static_cast<uint32_t>(e.value.size()));
  }
}

std::optional<JQSessionSettings::Body> JQSessionSettings::readBody(util_byteios_net& r) {
  uint64_t userID = 0;
  if (!r.read_be(userID).ok()) return std::nullopt;
  Body body;
  uint16_t count = 0;
  if (!r.read_be(count).ok()) {
    body.complete = false;
    return body;
  }
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t key = 0;
    uint16_t length = 0;
    // The length is checked against what is left before any byte of the value is touched. A
    // declared 10 with 6 remaining ends the loop and marks the body incomplete.
    if (!r.read_be(key).read_be(length).ok() || length > r.remaining()) {
      body.complete = false;
      break;
    }
    const uint8_t* bytes = r.data() + r.read_position();
    // Skipping before decoding keeps the reader at the start of the next entry, even when this one
    // is dropped by a continue below.
    r.skip(length);
    Received entry;
    entry.key = key;
    if (isTextKey(key)) {
      entry.text = std::string(reinterpret_cast<const char*>(bytes), length);
    } else if (key == JQUserSettingKeyPanelLayout) {
      entry.layout = inflateLayout(bytes, length);
      if (!entry.layout) {
        LOG_WARN("panel layout of {} bytes does not inflate; skipped", length);
        continue;
      }
    } else if (length == 4) {
      // Reverses the number form of encodeUpload(): 00 00 01 02 gives 258. The value stays
      // unsigned, so an uploaded -1 comes back as 4294967295.
      entry.number = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    } else {
      LOG_WARN("setting {} of {} bytes has no known shape; skipped", key, length);
      continue;
    }
    body.entries.push_back(std::move(entry));
  }
  return body;
}
