#pragma once

// The subscription screen: the issues open for subscription as the store
// holds them, each with its subscribe, modify or withdraw button. Subscribing
// and modifying slide up a list of the quantities the issue offers, with the
// amount payable for each; choosing one asks for confirmation and hands the
// order to the IPO manager. Pull-to-refresh asks for the list again; the
// records button leads to the records screen. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/ObserverToken.h"
#include "platform/Timer.h"
#include "ui/ipo/JWIPOManager.h"
#include "ui/ipo/JWIPOStock.h"
#include "ui/ipo/JWIPOStockCell.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/RefreshTableHeaderView.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/TapGestureRecognizer.h"

class JWIPOSSubscribeController : public JWBaseViewController,
                                  public uikit::TableViewDataSource,
                                  public uikit::TableViewDelegate,
                                  public JWIPOStockCellDelegate,
                                  public uikit::GestureRecognizerDelegate,
                                  public uikit::RefreshTableHeaderDelegate {
 public:
  static constexpr const char* kIdentifier = "JWIPOSSubscribeController";
  // The navigation controller whose first screen it is (the side menu's row).
  static constexpr const char* kNavIdentifier = "JWIPOSSubscribeController_nav";
  // The tables by tag.
  static constexpr int64_t kIssuesTag = 0;
  static constexpr int64_t kSubscribeTag = 1;
  static constexpr int64_t kEditTag = 2;

  // Sends what the user asks to `manager`, held weakly (gone: nothing is sent).
  explicit JWIPOSSubscribeController(std::weak_ptr<JWIPOManager> manager);
  ~JWIPOSSubscribeController() override;

  void viewDidLoad() override;

  // The store's list, then the list reloads.
  void reloadData();
  void handleRecordButton();
  void creatPopopQuantListViewWithTag(int64_t tag, const std::shared_ptr<JWIPOStock>& stock);
  void dismissPopupQuantListView();
  // The withdrawal confirmation, for an issue or a record; shown only over
  // the application's root container and only for a subscription with a
  // trade ID. The withdrawal goes to `manager`, else the application's.
  static void showCancelAlertWithIPOStock(const JWIPOManager::Subscription& object,
                                          std::shared_ptr<JWIPOManager> manager = nullptr);

  // Pull-to-refresh.
  void reloadTableViewDataSource();
  void doneReloadData();
  bool reloading() const { return reloading_; }

  uikit::TableView* tableView() const { return tableView_.get(); }
  uikit::Button* recordButton() const { return recordButton_.get(); }
  uikit::RefreshTableHeaderView* refreshView() const { return refreshView_.get(); }
  const std::vector<std::shared_ptr<JWIPOStock>>& enableSubscribeIPOStocks() const { return enableSubscribeIPOStocks_; }
  const std::shared_ptr<JWIPOStock>& subscribeStock() const { return subscribeStock_; }
  const std::vector<std::string>& subscribeStockQuantList() const { return subscribeStockQuantList_; }
  uikit::View* quantListPopupView() const { return quantListPopupView_.get(); }
  uikit::TableView* quantListTableView() const { return quantTable_.get(); }
  uikit::Point tableOldContentOffSet() const { return tableOldContentOffSet_; }

  // ---- table data source and delegate
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  void scrollViewDidScroll(uikit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(uikit::ScrollView& scrollView, bool decelerate) override;

  // ---- the rows' buttons
  void ipoStockCell(JWIPOStockCell& cell, int32_t operation) override;

  // ---- the tap that closes the quantity list
  bool gestureRecognizerShouldReceiveTouch(uikit::GestureRecognizer& recognizer, const uikit::Touch& touch) override;
  // Alongside the list's own tap on its rows.
  bool gestureRecognizerShouldRecognizeSimultaneously(uikit::GestureRecognizer& recognizer,
                                                      uikit::GestureRecognizer& other) override;

  // ---- the pull-to-refresh header
  void refreshTableHeaderDidTriggerRefresh(uikit::RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(uikit::RefreshTableHeaderView& header) override;
  std::optional<platform::Clock::WallTime> refreshTableHeaderDataSourceLastUpdated(
      uikit::RefreshTableHeaderView& header) override;

  // The quantities of a price list in ascending numeric order.
  static std::vector<std::string> sortedQuantities(const std::map<std::string, uint64_t>& priceList);

 private:
  void showQuantList(int64_t tag, uint64_t opening, std::vector<std::string> sorted);
  void buildQuantList(int64_t tag);
  void confirmQuantity(int64_t tag, const std::string& quant);
  static bool tallScreen();

  const std::weak_ptr<JWIPOManager> manager_;
  std::shared_ptr<uikit::TableView> tableView_;
  std::shared_ptr<uikit::Button> recordButton_;
  std::vector<std::shared_ptr<JWIPOStock>> enableSubscribeIPOStocks_;
  std::shared_ptr<JWIPOStock> subscribeStock_;
  std::vector<std::string> subscribeStockQuantList_;
  std::shared_ptr<uikit::View> quantListPopupView_;
  std::shared_ptr<uikit::TableView> quantTable_;
  uikit::Point tableOldContentOffSet_;
  std::shared_ptr<uikit::RefreshTableHeaderView> refreshView_;
  std::shared_ptr<uikit::TapGestureRecognizer> tap_;
  bool reloading_ = false;
  // Each opening of the quantity list has its number: a sort that comes
  // back late, and the end of a closing that a new opening overtook, are
  // dropped by it.
  uint64_t openings_ = 0;
  platform::Timer doneReload_;
  platform::ObserverToken listToken_;
  platform::ObserverToken updateToken_;
  platform::ObserverToken failureToken_;
};
