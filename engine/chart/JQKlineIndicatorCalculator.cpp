/*
 * Routes a calculation to the formula of an indicator type through a table of function pointers.
 * The caller passes the chart items with the setting for that type, the formula produces the
 * indicator items, and these are normalised against the same chart items before they are returned.
 * The range query uses the table only to reject unknown types and leaves the work to the shared
 * base class.
 */
#include "engine/chart/JQKlineIndicatorCalculator.h"

#include <array>

#include "engine/chart/JQIndicatorItemARBR.h"
#include "engine/chart/JQIndicatorItemBOLL.h"
#include "engine/chart/JQIndicatorItemCR.h"
#include "engine/chart/JQIndicatorItemDMA.h"
#include "engine/chart/JQIndicatorItemEMA.h"
#include "engine/chart/JQIndicatorItemEMV.h"
#include "engine/chart/JQIndicatorItemKDJ.h"
#include "engine/chart/JQIndicatorItemMA.h"
#include "engine/chart/JQIndicatorItemMACD.h"
#include "engine/chart/JQIndicatorItemRSI.h"
#include "engine/chart/JQIndicatorItemSAR.h"
#include "engine/chart/JQIndicatorItemVOL.h"
#include "engine/chart/JQIndicatorSetting.h"

// Entries stand in the order of JQIndicatorType, because the type number is the only link to a
// formula: type 12 reads index 11, the SAR entry. A new type needs its entry here and its row in
// the settings table at the same position.
const JQIndicatorItemClass* JQKlineIndicatorCalculator::itemClassOfIndicatorType(int type) {
  static const std::array<JQIndicatorItemClass, 12> classes = {{
      {"JQIndicatorItemVOL", &JQIndicatorItemVOL::calculateWithItems},
      {"JQIndicatorItemMACD", &JQIndicatorItemMACD::calculateWithItems},
      {"JQIndicatorItemKDJ", &JQIndicatorItemKDJ::calculateWithItems},
      {"JQIndicatorItemARBR", &JQIndicatorItemARBR::calculateWithItems},
      {"JQIndicatorItemCR", &JQIndicatorItemCR::calculateWithItems},
      {"JQIndicatorItemDMA", &JQIndicatorItemDMA::calculateWithItems},
      {"JQIndicatorItemEMV", &JQIndicatorItemEMV::calculateWithItems},
      {"JQIndicatorItemRSI", &JQIndicatorItemRSI::calculateWithItems},
      {"JQIndicatorItemMA", &JQIndicatorItemMA::calculateWithItems},
      {"JQIndicatorItemBOLL", &JQIndicatorItemBOLL::calculateWithItems},
      {"JQIndicatorItemEMA", &JQIndicatorItemEMA::calculateWithItems},
      {"JQIndicatorItemSAR", &JQIndicatorItemSAR::calculateWithItems},
  }};
  if (type < JQIndicatorTypeVOL || type > JQIndicatorTypeSAR) return nullptr;
  return &classes[static_cast<size_t>(type - 1)];
}

std::optional<JQIndicatorItems> JQKlineIndicatorCalculator::calculateWithItems(const JQChartItems& items, int type,
                                                                               const JQIndicatorSetting* setting,
                                                                               const void* context) {
  const auto* itemClass = itemClassOfIndicatorType(type);
  // The setting is tested only for null. Whether its arrays suit the formula is not checked here,
  // so callers must pass one that meets fitsFormula().
  if (!itemClass || !setting) return std::nullopt;
  auto result = itemClass->calculateWithItems(items, setting, context);
  // Changes the result in place, and is skipped when the formula returned nothing.
  if (result) JQIndicatorItem::normalizeIndicatorItems(*result, items);
  return result;
}

bool JQKlineIndicatorCalculator::getHighestValue(double& highest, double& lowest, const JQChartItems& items, int type,
                                                 const JQIndicatorSetting* setting) {
  // An unknown type returns before highest and lowest are touched. The type is not passed on, so
  // the result depends on the items and the setting.
  if (!itemClassOfIndicatorType(type)) return false;
  return JQIndicatorItem::getHighestValue(highest, lowest, items, setting);
}
