#pragma once

// The subscription records screen: one row per record as the store holds
// them, following the store's changes; rows withdraw a record that may still
// be withdrawn or delete a withdrawn one. Pull-to-refresh asks for the first
// page again. Main thread only.

#include <memory>
#include <vector>

#include "platform/ObserverToken.h"
#include "platform/Timer.h"
#include "ui/ipo/JWIPOOrder.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/RefreshTableHeaderView.h"
#include "ui/uikit/TableView.h"

class JWIPOManager;

class JWIPOSHistoryController : public JWBaseViewController,
                                public uikit::TableViewDataSource,
                                public uikit::TableViewDelegate,
                                public uikit::RefreshTableHeaderDelegate {
 public:
  static constexpr const char* kIdentifier = "JWIPOSHistoryController";

  // Asks `manager` for the records and hands it to the rows, held weakly
  // (gone: nothing is asked).
  explicit JWIPOSHistoryController(std::weak_ptr<JWIPOManager> manager);
  ~JWIPOSHistoryController() override;

  void viewDidLoad() override;

  // Rereads the records and reloads the table.
  void handleNotify();
  void reloadTableViewDataSource();
  void doneReloadData();
  bool reloading() const { return reloading_; }

  uikit::TableView* tableView() const { return tableView_.get(); }
  uikit::RefreshTableHeaderView* refreshView() const { return refreshView_.get(); }
  const std::vector<std::shared_ptr<JWIPOOrder>>& recoredOrders() const { return recoredOrders_; }

  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  void scrollViewDidScroll(uikit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(uikit::ScrollView& scrollView, bool decelerate) override;

  void refreshTableHeaderDidTriggerRefresh(uikit::RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(uikit::RefreshTableHeaderView& header) override;
  std::optional<platform::Clock::WallTime> refreshTableHeaderDataSourceLastUpdated(
      uikit::RefreshTableHeaderView& header) override;

 private:
  const std::weak_ptr<JWIPOManager> manager_;
  std::shared_ptr<uikit::TableView> tableView_;
  std::vector<std::shared_ptr<JWIPOOrder>> recoredOrders_;
  std::shared_ptr<uikit::RefreshTableHeaderView> refreshView_;
  bool reloading_ = false;
  platform::Timer doneReload_;
  platform::ObserverToken ordersToken_;
  platform::ObserverToken updateToken_;
  platform::ObserverToken failureToken_;
};
