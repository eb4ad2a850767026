/*
 * Builds the request bodies for the two table commands and decodes their replies into a
 * JQTimeTablePage. Both decoders read their own header and result first, then share
 * readSectionsPart for the next start and the section list. A short read leaves complete false,
 * while a server error is complete but not successful; JQTimeTable::applyFetchedPage fails the
 * fetch on either.
 */
#include "engine/chart/JQTimeTablePage.h"

#include "engine/chart/JQChartDataType.h"
#include "engine/wire/util_byteios_net.h"

int protocolTypeWithChartDataType(int chartType) {
  switch (chartType) {
    case JQChartDataTypeMinute:
    case JQChartDataTypeM1:
    case JQChartDataTypeMultiDay:
      return 1;
    default:
      return (chartType >= JQChartDataTypeKDay && chartType <= JQChartDataTypeM60) ? chartType : 0;
  }
}

namespace {

std::vector<uint8_t> bytesOf(const util_byteios_net& w) {
  // Copies only the bytes written so far, not the whole buffer.
  return std::vector<uint8_t>(w.data(), w.data() + w.write_position());
}

// Next start and sections; the page is complete only when both were read.
void readSectionsPart(util_byteios_net& reader, JQTimeTablePage& page) {
  reader.read_be(page.nextStartTime);
  if (!reader.ok()) return;
  page.sections = decodeSections(reader);
  page.complete = reader.ok();
  // A page cut short in its list keeps no sections, so partial data cannot be merged.
  if (!page.complete) page.sections.clear();
}

}  // namespace

std::vector<uint8_t> encodeTimeTableTradeRequest(uint8_t marketID, uint8_t klineType, uint32_t startTime,
                                                 uint32_t endTime) {
  // One byte each for market and type plus two u32 times make 10 bytes.
  auto w = util_byteios_net::growable(10);
  w.write_be(marketID).write_be(klineType).write_be(startTime).write_be(endTime);
  return bytesOf(w);
}

std::vector<uint8_t> encodeTimeTableSuspendRequest(uint64_t stockID, uint32_t startTime, uint32_t endTime) {
  auto w = util_byteios_net::growable(16);
  w.write_be(stockID).write_be(startTime).write_be(endTime);
  return bytesOf(w);
}

JQTimeTablePage decodeTimeTableTradePage(util_byteios_net& reader) {
  JQTimeTablePage page;
  reader.read_be(page.marketID).read_be(page.klineType).read_be(page.result);
  if (!reader.ok()) return page;
  if (page.result != 0) {
    page.complete = true;
    return page;
  }
  page.success = true;
  readSectionsPart(reader, page);
  return page;
}

JQTimeTablePage decodeTimeTableSuspendPage(util_byteios_net& reader) {
  JQTimeTablePage page;
  reader.read_be(page.stockID).read_be(page.result);
  if (!reader.ok()) return page;
  if (page.result == 1) {
    page.complete = true;
    page.success = true;
    // Equal to JQTimeTable::kOpenEnd, so applyFetchedPage takes this as the last page and
    // completes the fetch with nothing to add.
    page.nextStartTime = 0xFFFFFFFF;
    return page;
  }
  if (page.result != 0) {
    page.complete = true;
    return page;
  }
  page.success = true;
  readSectionsPart(reader, page);
  return page;
}
