/*
 * Translates between chart coder type codes and class descriptions, in both directions. Codes 103
 * to 107 live in a constant table built on first use, while 100 to 102 are atomic slots that
 * registerClass fills at run time. Both lookups search the table and then the slots, so a
 * registered class is found only by lookups made after its registration.
 */
#include "engine/chart/ChartDataCodingUtilities.h"

#include <array>
#include <atomic>

#include "engine/chart/JQGroupedTimeSection.h"
#include "engine/chart/JQKLineItem.h"
#include "engine/chart/JQMinuteItem.h"
#include "engine/chart/JQSnapshotItem.h"
#include "engine/chart/JQTimeSection.h"

namespace {

// Wraps T's own decoder in a function whose type is the same for each T, so that its address fits
// ChartCodingClass::decode.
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

// Codes 100 to 102, filled once each by registerClass; lookups from any
// thread see either nothing or the whole entry.
constexpr uint8_t kFirstRegisteredCode = 100;
std::array<std::atomic<const ChartCodingClass*>, 3> registered{};

}  // namespace

void ChartDataCodingUtilities::registerClass(const ChartCodingClass& cls) {
  // Code 102 maps to slot 2, the last one; 103 equals 100 + 3 and is turned away.
  if (cls.code < kFirstRegisteredCode || cls.code >= kFirstRegisteredCode + registered.size()) return;
  auto* entry = new ChartCodingClass(cls);
  const ChartCodingClass* expected = nullptr;
  // The exchange succeeds only on a null slot, so when two threads register one code the loser
  // frees its copy. A stored entry is never deleted, which keeps pointers returned by
  // classForItemType valid.
  if (!registered[cls.code - kFirstRegisteredCode].compare_exchange_strong(expected, entry)) delete entry;
}

const ChartCodingClass* ChartDataCodingUtilities::classForItemType(uint8_t code) {
  for (const auto& c : classes())
    if (c.code == code) return &c;
  if (code >= kFirstRegisteredCode && code < kFirstRegisteredCode + registered.size())
    return registered[code - kFirstRegisteredCode].load(std::memory_order_acquire);
  return nullptr;
}

uint8_t ChartDataCodingUtilities::itemTypeForClass(const std::type_info& type) {
  const std::type_index index(type);
  for (const auto& c : classes())
    if (c.type == index) return c.code;
  for (const auto& slot : registered)
    if (const auto* c = slot.load(std::memory_order_acquire); c && c->type == index) return c->code;
  return kNoClassCode;
}
