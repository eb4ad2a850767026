// What the fetching controller's broker-backed suites share: a chart view
// that counts what reaches it, the delegate that forwards to the views as
// the chart-data controller does, and the handler hook-up over a loopback
// quote session.
#pragma once

#include "engine/chart/JQChartDataFetchingController.h"
#include "engine/chart/JQChartDataSectionRangeItem.h"
#include "engine/chart/JQQuoteHandlerChartData.h"
#include "engine/quote/JQQuoteHandler.h"
#include "tests/support/LoopbackQuoteSession.h"

#include <functional>
#include <memory>
#include <string>

namespace charttest {

class CountingChartView : public JQChartDataViewProtocol {
 public:
  CountingChartView(std::shared_ptr<JQChartData> data, uint64_t stockID, int start, int end, int type)
      : stockID_(stockID), type_(type) {
    range_ = std::make_shared<JQChartDataSectionRangeItem>(data);
    range_->setStartSectionIndex(start);
    range_->setEndSectionIndex(end);
  }
  std::shared_ptr<JQChartDataSectionRangeItem> dataSectionRangeItem() const override { return range_; }
  std::shared_ptr<JQStock> stock() const override { return nullptr; }
  uint64_t stockID() const override { return stockID_; }
  int chartType() const override { return type_; }
  bool displaySnapshot() const override { return false; }
  bool isHistoryMinute() const override { return false; }
  void didFetchChartData() override { ++chartData; }
  void didReceiveSubscribedChartData() override { ++subscribed; }
  void unloadChartData() override {}
  void clearCachedDataRangeItem() override {}
  void reloadChartDataWithStockID(uint64_t, int) override {}
  std::string description() const override { return "CountingChartView"; }
  void didFetchSnapshotData() override { ++snapshot; }

  int chartData = 0, subscribed = 0, snapshot = 0;

 private:
  std::shared_ptr<JQChartDataSectionRangeItem> range_;
  uint64_t stockID_;
  int type_;
};

// Forwards to the views as the chart-data controller does.
class ForwardingDelegate : public JQChartDataFetchingControllerDelegate {
 public:
  void didFetchChartDataForTargets(const JQChartDataViews& t) override {
    for (const auto& v : t) v->didFetchChartData();
  }
  void didFetchSnapshotDataForTargets(const JQChartDataViews& t) override {
    for (const auto& v : t) v->didFetchSnapshotData();
  }
  void didFetchSubscribedDataForTargets(const JQChartDataViews& t) override {
    for (const auto& v : t) v->didReceiveSubscribedChartData();
  }
};

// Opens the session's handler, gives it the chart decoder and logs in;
// false when the login fails.
inline bool connectChartHandler(sessiontest::LoopbackQuoteSession& quote,
                                const std::function<bool(const std::function<bool()>&)>& waitFor) {
  quote.openHandler();
  JQQuoteHandlerChartData::installDecoder(quote.handler);
  return quote.logIn(waitFor);
}

// The session's handler as a fetching controller is handed it.
inline JQChartDataFetchingController::QuoteSession quoteSessionOf(const sessiontest::LoopbackQuoteSession& quote) {
  std::weak_ptr<JQQuoteHandler> weak = quote.handler;
  return [weak]() -> std::shared_ptr<JQBaseHandler> { return weak.lock(); };
}

}  // namespace charttest
