#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <typeindex>
#include <typeinfo>

class ChartCodingReader;
class JQChartCodingProtocol;

// What the coder knows about one class with a chart coder type code.
struct ChartCodingClass {
  uint8_t code;
  std::type_index type;
  const char* name;
  // The smallest record of the class (all nested arrays empty): bounds the
  // element count an array record may claim.
  size_t (*minimumSize)();
  std::shared_ptr<JQChartCodingProtocol> (*decode)(ChartCodingReader&);
};

class ChartDataCodingUtilities {
 public:
  // Code for a class that has none.
  static constexpr uint8_t kNoClassCode = 1;

  // The class of a type code; nullptr for a code without a class.
  static const ChartCodingClass* classForItemType(uint8_t code);

  // The type code of exactly this class (a subclass does not count); 1 for a
  // class without a code.
  static uint8_t itemTypeForClass(const std::type_info& type);

  // Codes 100 to 102 belong to classes of the chart-data library, which sits
  // above this one: it registers them before its first encode or decode.
  // Registering a code again, or a code outside 100 to 102, changes nothing.
  static void registerClass(const ChartCodingClass& cls);
};
