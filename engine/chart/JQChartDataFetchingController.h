#pragma once

// Brings one shared chart data up to date for the views that show it: the
// sections their visible ranges need are queued and fetched newest first,
// one at a time (6151); the snapshot is fetched for the K-line overview;
// pushed minutes and bars are merged into the newest section by observing
// the stock's subscribed chart data; the delegate hears which views have
// new data. Main thread only.

#include "engine/chart/ChartDataEnvironment.h"
#include "engine/chart/ChartTimeTableSource.h"
#include "engine/chart/JQChartData.h"
#include "engine/chart/JQChartDataViewProtocol.h"
#include "platform/ObserverToken.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class JQBaseHandler;
class JQStock;
namespace platform {
struct Notification;
}

class JQChartDataFetchingTarget {
 public:
  JQChartDataFetchingTarget(const std::shared_ptr<JQChartDataViewProtocol>& target, int startIndex, int endIndex)
      : target_(target), requestStartSectionIndex_(startIndex), requestEndSectionIndex_(endIndex) {}

  std::shared_ptr<JQChartDataViewProtocol> target() const { return target_.lock(); }
  const JQChartDataViewProtocol* identity() const { return identity_; }
  int requestStartSectionIndex() const { return requestStartSectionIndex_; }
  void setRequestStartSectionIndex(int v) { requestStartSectionIndex_ = v; }
  int requestEndSectionIndex() const { return requestEndSectionIndex_; }
  void setRequestEndSectionIndex(int v) { requestEndSectionIndex_ = v; }
  std::string description() const;

 private:
  std::weak_ptr<JQChartDataViewProtocol> target_;
  const JQChartDataViewProtocol* identity_ = target_.lock().get();
  int requestStartSectionIndex_ = 0;
  int requestEndSectionIndex_ = 0;
};

class JQChartDataFetchingControllerDelegate {
 public:
  virtual void didFetchChartDataForTargets(const JQChartDataViews& targets) = 0;
  virtual void didFetchSnapshotDataForTargets(const JQChartDataViews& targets) = 0;
  virtual void didFetchSubscribedDataForTargets(const JQChartDataViews& targets) = 0;

 protected:
  ~JQChartDataFetchingControllerDelegate() = default;
};

class JQChartDataFetchingController : public std::enable_shared_from_this<JQChartDataFetchingController> {
 public:
  static constexpr int kNotFound = 0x7FFFFFFF;

  // The quote session requests go to; it gives none while there is none
  // (then no request is sent).
  using QuoteSession = std::function<std::shared_ptr<JQBaseHandler>()>;

  // initWithChartData: also starts observing the reply notifications.
  // `tables` gives the latest minute session end a section is judged by.
  static std::shared_ptr<JQChartDataFetchingController> initWithChartData(std::shared_ptr<JQChartData> chartData,
                                                                          QuoteSession quoteSession,
                                                                          ChartTimeTableSource tables);
  JQChartDataFetchingController(std::shared_ptr<JQChartData> chartData, QuoteSession quoteSession,
                                ChartTimeTableSource tables);
  ~JQChartDataFetchingController();
  JQChartDataFetchingController(const JQChartDataFetchingController&) = delete;
  JQChartDataFetchingController& operator=(const JQChartDataFetchingController&) = delete;

  std::shared_ptr<JQStock> stock() const { return stock_.lock(); }
  uint64_t stockID() const { return stockID_; }
  int type() const { return type_; }
  const std::shared_ptr<JQChartData>& chartData() const { return chartData_; }
  int isFetchingSnapshot() const { return isFetchingSnapshot_; }
  uint32_t fetchingSnapshotExpireTime() const { return fetchingSnapshotExpireTime_; }
  int currentFetchingIndex() const { return currentFetchingIndex_; }
  const std::set<int>& queueIndexToBeFetch() const { return queueIndexToBeFetch_; }
  const JQChartDataViews& aryTargets() const { return aryTargets_; }
  const std::vector<JQChartDataFetchingTarget>& aryTargetRequestChartData() const { return aryTargetRequestChartData_; }
  const JQChartDataViews& aryTargetRequestSnapshot() const { return aryTargetRequestSnapshot_; }
  bool didSubscribeStockInfo() const { return didSubscribeStockInfo_; }
  uint32_t lastAccessTime() const { return lastAccessTime_; }
  int usedCount() const { return usedCount_; }
  // Seconds since 1970.
  double dateToBeRelease() const;
  JQChartDataFetchingControllerDelegate* delegate() const { return delegate_; }
  // Not owned; the owner clears it before it goes.
  void setDelegate(JQChartDataFetchingControllerDelegate* d) { delegate_ = d; }

  void addTarget(const std::shared_ptr<JQChartDataViewProtocol>& view);
  void removeTarget(const std::shared_ptr<JQChartDataViewProtocol>& view);
  bool hasTarget() const { return !aryTargets_.empty(); }

  bool fetchChartDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view);
  bool fetchSnapshotDataForView(const std::shared_ptr<JQChartDataViewProtocol>& view);
  void fetchDataInQueueWithForce(bool force);
  bool needToFetchChartDataForDataSectionIndex(int index) const;
  void fetchLatestChartDataSection();
  void checkAndNotifyTargetDidFetchDataWithSectionIndex(int index);

  std::string keyOfPushedChartData() const;
  void checkToSubscribeQuoteData();
  void checkToUnsubscribeQuoteData();

  void didFetchChartData(const platform::Notification& notification);
  void didFetchSnapshotData(const platform::Notification& notification);

 private:
  void start();
  void pushedChartDataChanged();
  std::shared_ptr<JQBaseHandler> quoteHandler() const;

  std::weak_ptr<JQStock> stock_;
  uint64_t stockID_ = 0;
  int type_ = 0;
  const QuoteSession quoteSession_;
  const ChartTimeTableSource tables_;
  ChartDataEnvironment environment_;  // the chart data's
  std::shared_ptr<JQChartData> chartData_;
  int isFetchingSnapshot_ = 0;
  uint32_t fetchingSnapshotExpireTime_ = 0;
  bool snapshotExpiryOnDeviceClock_ = false;  // set without a server time
  int currentFetchingIndex_ = kNotFound;
  std::set<int> queueIndexToBeFetch_;
  JQChartDataViews aryTargets_;
  std::vector<JQChartDataFetchingTarget> aryTargetRequestChartData_;
  JQChartDataViews aryTargetRequestSnapshot_;
  bool didSubscribeStockInfo_ = false;
  std::string subscribedKeyPath_;
  uint32_t lastAccessTime_ = 0;
  int usedCount_ = 0;
  JQChartDataFetchingControllerDelegate* delegate_ = nullptr;
  platform::ObserverToken chartDataToken_;
  platform::ObserverToken snapshotToken_;
};
