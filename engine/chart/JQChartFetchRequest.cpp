/*
 * Fills a fetch request from a section or a chart data and writes a section request's outcome
 * back. The next begin time, retry count and last close make a round trip: copied out at creation,
 * stored back whatever the outcome.
 */
#include "engine/chart/JQChartFetchRequest.h"

#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataSection.h"

std::shared_ptr<JQChartFetchRequest> JQChartFetchRequest::forSection(
    const std::shared_ptr<JQChartDataSection>& section, bool specialIndexCode) {
  auto r = std::make_shared<JQChartFetchRequest>();
  r->section = section;
  r->dataSetType = section->dataSetType();
  r->stockID = section->stockID();
  r->chartType = section->type();
  r->beginTime = section->beginTime();
  r->endTime = section->endTime();
  r->specialIndexCode = specialIndexCode;
  r->nextBeginTime = section->nextBeginTime();
  r->retryFetchCount = section->retryFetchCount();
  r->lastClosePrice = section->lastClosePrice();
  r->placeholders.reserve(section->aryItems().size());
  // One placeholder per item, in the section's order; every pointer is dereferenced, so the
  // section must hold no null item.
  for (const auto& item : section->aryItems()) r->placeholders.push_back({item->time(), item->itemType()});
  return r;
}

std::shared_ptr<JQChartFetchRequest> JQChartFetchRequest::forSnapshot(const std::shared_ptr<JQChartData>& chartData) {
  auto r = std::make_shared<JQChartFetchRequest>();
  // With section left null and no placeholders, a snapshot request carries only the chart data's
  // own times and state.
  r->chartData = chartData;
  r->dataSetType = chartData->dataSetType();
  r->stockID = chartData->stockID();
  r->chartType = chartData->type();
  r->beginTime = chartData->beginTime();
  r->endTime = chartData->endTime();
  r->nextBeginTime = chartData->nextBeginTime();
  r->retryFetchCount = chartData->retryFetchCount();
  return r;
}

void JQChartFetchRequest::applyToSection(JQChartDataSection& target) const {
  target.setLastClosePrice(lastClosePrice);
  target.setNextBeginTime(nextBeginTime);
  target.setRetryFetchCount(retryFetchCount);
  // Without normalized results the target keeps its items, data flag and update time, and only the
  // fetch progress above moves on.
  if (!normalized) return;
  target.setHasChartData(hasChartData);
  target.setDidUpdateAryItems(false);
  target.setAryNormalizedItems(normalizedItems);
  target.setDataUpdatedTime(dataUpdatedTime);
}
