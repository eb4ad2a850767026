#pragma once

// What a chart widget registers with the chart-data controller. The
// controller keeps what is registered, so the widget registers this proxy
// and the proxy holds the widget without owning it: each call goes to the
// widget while it lives, and answers nothing (null, 0, false) once it is
// gone. The widget owns the proxy and clears the pointer as it goes, after
// unregistering (which still needs its stock and type). Main thread only.

#include <memory>

#include "engine/chart/JQChartDataViewProtocol.h"

class JWQChartView;

class JWQChartViewProtocolItem final : public JQChartDataViewProtocol {
 public:
  explicit JWQChartViewProtocolItem(JWQChartView* implementer = nullptr) : implementer_(implementer) {}

  JWQChartView* actualProtocolImplementer() const { return implementer_; }
  void setActualProtocolImplementer(JWQChartView* implementer) { implementer_ = implementer; }

  std::shared_ptr<JQChartDataSectionRangeItem> dataSectionRangeItem() const override;
  std::shared_ptr<JQStock> stock() const override;
  uint64_t stockID() const override;
  int chartType() const override;
  bool displaySnapshot() const override;
  bool isHistoryMinute() const override;
  void didFetchChartData() override;
  void didReceiveSubscribedChartData() override;
  void unloadChartData() override;
  void clearCachedDataRangeItem() override;
  void reloadChartDataWithStockID(uint64_t stockID, int chartType) override;
  std::string description() const override;
  void didFetchSnapshotData() override;

 private:
  JWQChartView* implementer_ = nullptr;
};
