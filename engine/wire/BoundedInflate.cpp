#include "engine/wire/BoundedInflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace compression {

std::optional<std::vector<uint8_t>> inflateBounded(const uint8_t* data, size_t length, size_t maxOutput) {
  if (data == nullptr || length == 0 || length > UINT_MAX) return std::nullopt;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(length);
  std::vector<uint8_t> out;
  int rc = Z_OK;
  // Grow with what the stream really yields, never past the ceiling.
  while (rc == Z_OK) {
    const size_t have = out.size();
    const size_t room = std::min<size_t>(maxOutput - have, 64 * 1024);
    if (room == 0) {
      // Full: the stream must end here, with no byte to spare.
      uint8_t probe = 0;
      z.next_out = &probe;
      z.avail_out = 1;
      rc = inflate(&z, Z_FINISH);
      if (z.avail_out == 0) rc = Z_DATA_ERROR;
      break;
    }
    out.resize(have + room);
    z.next_out = out.data() + have;
    z.avail_out = static_cast<uInt>(room);
    rc = inflate(&z, Z_NO_FLUSH);
    out.resize(have + room - z.avail_out);
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;  // the input ended early
  }
  inflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace compression
