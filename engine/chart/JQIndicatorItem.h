#pragma once

#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <vector>

#include "engine/chart/JQSnapshotItem.h"

class JQIndicatorSetting;

// The value of a missing indicator value: a float whose bits are 0x51BC255F,
// exactly 101010104320.0 when read as a double. The panes draw nothing for it.
inline constexpr float kJQIndicatorNoValue = 101010104320.0f;
inline constexpr double kJQIndicatorNoValueDouble = 101010104320.0;
static_assert(static_cast<double>(kJQIndicatorNoValue) == kJQIndicatorNoValueDouble);

using JQChartItems = std::vector<std::shared_ptr<JQSnapshotItem>>;
using JQIndicatorItems = std::vector<std::shared_ptr<JQIndicatorItem>>;

// One bar's values of one indicator, in the order its formula defines.
// Single-precision values are kept widened, so a reader compares with
// kJQIndicatorNoValueDouble.
class JQIndicatorItem {
 public:
  using Values = std::pmr::vector<double>;

  JQIndicatorItem() = default;
  // Values drawn from `memory`: a formula's result keeps all its entries'
  // values in one arena instead of one allocation per bar.
  explicit JQIndicatorItem(std::pmr::memory_resource* memory) : aryValue_(memory) {}
  JQIndicatorItem(const JQIndicatorItem&) = default;
  JQIndicatorItem(JQIndicatorItem&&) = default;
  JQIndicatorItem& operator=(const JQIndicatorItem&) = default;
  JQIndicatorItem& operator=(JQIndicatorItem&&) = default;
  virtual ~JQIndicatorItem() = default;

  Values& aryValue() { return aryValue_; }
  const Values& aryValue() const { return aryValue_; }
  void setAryValue(const std::vector<double>& v) { aryValue_.assign(v.begin(), v.end()); }

  virtual const char* className() const { return "JQIndicatorItem"; }
  virtual std::string description() const;

  // The formula of the class: one entry per input item, or nullopt. The
  // context travels from the caller and is not read.
  static std::optional<JQIndicatorItems> calculateWithItems(const JQChartItems& items,
                                                            const JQIndicatorSetting* setting, const void* context);
  // Turns the entries of the trailing items whose price is not valid (times
  // still to come) into markers; nothing when the lengths differ.
  static void normalizeIndicatorItems(JQIndicatorItems& indicatorItems, const JQChartItems& originalItems);
  // The highest and lowest shown value over the items' stored entries of the
  // setting's type; false, leaving both alone, for no items or no setting.
  static bool getHighestValue(double& highest, double& lowest, const JQChartItems& items,
                              const JQIndicatorSetting* setting);

 private:
  Values aryValue_;
};

#define JQ_INDICATOR_ITEM_CLASS(NAME)                                                                                  \
  class NAME : public JQIndicatorItem {                                                                                \
   public:                                                                                                             \
    using JQIndicatorItem::JQIndicatorItem;                                                                            \
    const char* className() const override { return #NAME; }                                                           \
    static std::optional<JQIndicatorItems> calculateWithItems(const JQChartItems& items,                               \
                                                              const JQIndicatorSetting* setting, const void* context); \
  };
