/*
 * Passes the questions and callbacks of the chart-data controller straight to the chart view
 * behind one raw pointer. Nothing is cached: an answer is read from the view at the moment of the
 * call, so it follows changes of stock, type or snapshot setting without another registration.
 * Callbacks run synchronously in the view, and with the pointer cleared they do nothing.
 */
#include "ui/chart/JWQChartViewProtocolItem.h"

#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/core/JQStock.h"
#include "ui/chart/JWQChartView.h"

std::shared_ptr<JQChartDataSectionRangeItem> JWQChartViewProtocolItem::dataSectionRangeItem() const {
  auto* view = implementer_;
  return view ? view->dataSectionRangeItem() : nullptr;
}

// Returns its own shared pointer, so the stock stays valid for the caller even if the view moves
// to another one.
std::shared_ptr<JQStock> JWQChartViewProtocolItem::stock() const {
  auto* view = implementer_;
  return view ? view->stock() : nullptr;
}

uint64_t JWQChartViewProtocolItem::stockID() const {
  auto* view = implementer_;
  return view ? view->stockID() : 0;
}

int JWQChartViewProtocolItem::chartType() const {
  auto* view = implementer_;
  return view ? view->chartType() : 0;
}

bool JWQChartViewProtocolItem::displaySnapshot() const {
  auto* view = implementer_;
  return view && view->displaySnapshot();
}

bool JWQChartViewProtocolItem::isHistoryMinute() const {
  auto* view = implementer_;
  return view && view->isHistoryMinute();
}

void JWQChartViewProtocolItem::didFetchChartData() {
  if (auto* view = implementer_) view->didFetchChartData();
}

void JWQChartViewProtocolItem::didReceiveSubscribedChartData() {
  if (auto* view = implementer_) view->didReceiveSubscribedChartData();
}

void JWQChartViewProtocolItem::unloadChartData() {
  if (auto* view = implementer_) view->unloadChartData();
}

void JWQChartViewProtocolItem::clearCachedDataRangeItem() {
  if (auto* view = implementer_) view->clearCachedDataRangeItem();
}

void JWQChartViewProtocolItem::reloadChartDataWithStockID(uint64_t stockID, int chartType) {
  if (auto* view = implementer_) view->reloadChartDataWithStockID(stockID, chartType);
}

// A detached proxy describes itself as an empty string.
std::string JWQChartViewProtocolItem::description() const {
  auto* view = implementer_;
  return view ? view->description() : std::string();
}

void JWQChartViewProtocolItem::didFetchSnapshotData() {
  if (auto* view = implementer_) view->didFetchSnapshotData();
}
