#pragma once

// What a chart widget asks of the chart-data controller: registration of its
// proxy, and fetches for it. The engine's controller is final and its view
// calls are not virtual, so the widget goes through this small interface,
// which an adapter serves from any real controller.
// Main thread only.

#include <cstdint>
#include <memory>

#include "engine/chart/JQChartDataViewProtocol.h"

class JQChartData;
class JQChartDataController;

class JWQChartDataControlling {
 public:
  virtual ~JWQChartDataControlling() = default;

  // The chart data shared by the views of the view's stock and type, or
  // nothing when the view is refused.
  virtual std::shared_ptr<JQChartData> registerView(const std::shared_ptr<JQChartDataViewProtocol>& view) = 0;
  virtual void unRegisterView(const std::shared_ptr<JQChartDataViewProtocol>& view) = 0;
  // True when sections were queued and a data callback will follow.
  virtual bool fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) = 0;
  virtual bool fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view) = 0;
  // The end of the market's latest minute session in the controller's
  // trading-time tables; 0 without them.
  virtual uint32_t latestMinuteTimeForMarket(uint8_t) const { return 0; }

  // The process-wide controller's adapter. The controller itself (which
  // opens the chart cache) is made on the first call through the adapter.
  static std::shared_ptr<JWQChartDataControlling> shared();
  // An adapter over a controller of the caller's; the caller keeps it alive.
  static std::shared_ptr<JWQChartDataControlling> adapting(JQChartDataController& controller);
};
