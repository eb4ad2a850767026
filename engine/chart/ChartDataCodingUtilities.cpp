#include "engine/chart/ChartDataCodingUtilities.h"

#include <array>

#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQSnapshotItem.h"
#include "engine/chart/JQTimeSection.h"

namespace {

template <class T>
std::shared_ptr<JQChartCodingProtocol> decodeAs(ChartCodingReader& coder) {
  return T::initWithChartCoder(coder);
}

template <class T>
ChartCodingClass entry(uint8_t code, const char* name) {
  return ChartCodingClass{code, std::type_index(typeid(T)), name, &T::classSizeForChartCoding,
                          &decodeAs<T>};
}

// Codes 100 to 102 (chart data, its sections and section index) join this
// table with their classes.
const std::array<ChartCodingClass, 5>& classes() {
  static const std::array<ChartCodingClass, 5> table = {
      entry<JQGroupedTimeSection>(103, "JQGroupedTimeSection"),
      entry<JQTimeSection>(104, "JQTimeSection"),
      entry<JQSnapshotItem>(105, "JQSnapshotItem"),
      entry<JQMinuteItem>(106, "JQMinuteItem"),
      entry<JQKLineItem>(107, "JQKLineItem"),
  };
  return table;
}

}  // namespace

const ChartCodingClass* ChartDataCodingUtilities::classForItemType(uint8_t code) {
  for (const auto& c : classes())
    if (c.code == code) return &c;
  return nullptr;
}

uint8_t ChartDataCodingUtilities::itemTypeForClass(const std::type_info& type) {
  const std::type_index index(type);
  for (const auto& c : classes())
    if (c.type == index) return c.code;
  return kNoClassCode;
}
