#pragma once

// The narrow list of the day's trade ticks beside the minute chart: time,
// price, volume and a direction arrow, oldest first. It keeps itself at the
// newest tick and asks for the 100 ticks before the oldest one held whenever
// the user pulls it past its top (the quote handler sends one request per
// stock at a time, so the many scroll callbacks of one pull cost one page).
// Observing the stock's ticks is their subscription. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/JQStock.h"
#include "platform/Observable.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/View.h"

class JQTicker;

// One drawn row: time, price, volume and arrow.
class JWTransactionCell : public JWTableViewCell {
 public:
  static constexpr const char* kIdentifier = "TickerCell";
  JWTransactionCell();

  const std::shared_ptr<JQTicker>& ticker() const { return ticker_; }
  void setTicker(std::shared_ptr<JQTicker> ticker);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  std::shared_ptr<JQTicker> ticker_;
};

class JWTransactionView : public uikit::View,
                          public uikit::TableViewDataSource,
                          public uikit::TableViewDelegate {
 public:
  using OlderTicksRequester = std::function<void(const std::shared_ptr<JQStock>&)>;

  explicit JWTransactionView(const uikit::Rect& frame = {});
  ~JWTransactionView() override;

  // Observes the stock's ticks (initial, new and old values); none ends it.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // Observable: the chart panel shows the list only while it holds ticks.
  int tickerCount() const { return tickerCount_; }
  void setTickerCount(int count);
  const std::vector<std::shared_ptr<JQTicker>>& ticks() const { return ticks_; }
  uikit::TableView* tableView() const { return table_.get(); }

  // Where pulls for older ticks go; none (the default) is the trade
  // service's quote handler.
  void setOlderTicksRequester(OlderTicksRequester requester) { requester_ = std::move(requester); }

  // Observers of tickerCount.
  platform::ObserverToken observeTickerCount(std::function<void(int)> block);

  // --- table ---
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table,
                                                              uikit::IndexPath indexPath) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  void scrollViewDidScroll(uikit::ScrollView& scrollView) override;

 private:
  void setUp();
  void tickersChanged(const platform::ObservedChange& change);

  std::shared_ptr<JQStock> stock_;
  std::vector<std::shared_ptr<JQTicker>> ticks_;
  int tickerCount_ = 0;
  bool firstDisplay_ = true;
  std::shared_ptr<uikit::TableView> table_;
  OlderTicksRequester requester_;
  platform::ObserverToken observation_;
  std::vector<std::pair<uint64_t, std::function<void(int)>>> countObservers_;
  uint64_t nextCountObserver_ = 0;
};
