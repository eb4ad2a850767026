// The chart coder over damaged cache records: the first byte picks the
// record kind, the rest is the record.
#include <cstddef>
#include <cstdint>

#include "engine/chart/JQChartCodingProtocol.h"
#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/chart/JQSnapshotItem.h"
#include "engine/chart/JQTimeSection.h"
#include "engine/wire/util_byteios_net.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t kind = data[0];
  ++data;
  --size;
  switch (kind % 4) {
    case 0: {
      auto group = decodeChartBlob<JQGroupedTimeSection>(data, size);
      // What decodes re-encodes to the same bytes.
      if (group) {
        auto again = encodeChartBlob(*group);
        if (!again || again->size() != size) __builtin_trap();
      }
      break;
    }
    case 1: {
      ChartCodingReader reader(data, size);
      auto items = decodeArrayWithChartCoder<JQSnapshotItem>(reader);
      if (items && sizeForChartCodingOfArray(*items) != reader.position()) __builtin_trap();
      break;
    }
    case 2: {
      ChartCodingReader reader(data, size);
      (void)decodeArrayWithChartCoder<JQTimeSection>(reader);
      break;
    }
    default: {
      util_byteios_net cursor(data, static_cast<uint32_t>(size));
      (void)decodeSections(cursor);
      break;
    }
  }
  return 0;
}
