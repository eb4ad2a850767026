#pragma once

// The watch list, the application's home screen: the user's stocks with name,
// code, live price and a value column, sorted by a tap on a column header or
// in the user's order; rows are reordered, moved to the top or deleted from
// the row itself, and the last row opens the stock search. The index panel
// sits at the bottom, and a banner says when quotes come delayed.
//
// Sorting reads each stock's key on the main thread into a snapshot and
// sorts the snapshot in the background. Every rebuild of the rows (a sort, a
// reorder, a move to top, an unsorted reload) takes a new number, and a
// background result is applied only when its number is still the latest and
// its screen still exists. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/NotificationCenter.h"
#include "platform/Observable.h"
#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseTableView.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/quote/JWIndexController.h"
#include "ui/quote/JWSymbolCell.h"
#include "ui/quote/JWSymbolHeaderView.h"
#include "ui/quote/QuoteBackground.h"
#include "ui/quote/WatchListAccess.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableView.h"

class JQStock;

class JWSymbolsController : public JWBaseViewController,
                            public uikit::TableViewDataSource,
                            public uikit::TableViewDelegate,
                            public JWIndexControllerDelegate,
                            public JWSymbolCellDelegate,
                            public SUSymbolHeaderViewDelegate {
 public:
  using Stocks = std::vector<std::shared_ptr<JQStock>>;
  static constexpr const char* kIdentifier = "JWSymbolsController";
  static constexpr const char* kNavIdentifier = "JWSymbolsController_nav";
  static constexpr const char* kPickerIdentifier = "JWSymbolPickerController";
  static constexpr const char* kDefaultStockKey = "kSettingDefaultWatchStock";
  static constexpr const char* kDefaultStockCode = "00700";
  static constexpr int kFromWatchList = 10;
  static constexpr int kFromIndexPanel = 13;
  static constexpr int kEditTips = 13;
  static constexpr int kSortTips = 3;
  static constexpr int kRefreshTips = 2;

  JWSymbolsController();
  ~JWSymbolsController() override;

  static void registerScreens();

  const Stocks& symbols() const { return symbols_; }
  int sortType() const { return sortType_; }
  int valueType() const { return valueType_; }
  void setValueType(int valueType) { valueType_ = valueType; }
  bool isDisappeared() const { return isDisappeared_; }
  // Rebuilds the rows, sorted (in the background) or in the user's order.
  void reloadTableView();
  void updateTableFrame();
  void showEditTips();
  void showSymbolsSortTips();
  void showRefreshTips();
  // The number of the latest rebuild of the rows.
  uint64_t sortSequence() const { return sortSequence_; }
  // Where the sorts run; the global pool unless a runner is handed over.
  void setBackgroundRunner(quotebackground::Runner runner) { background_ = std::move(runner); }
  // Where the list and its rows toggle and upload stocks; the engine's unless
  // one is handed over. Rows made later get it.
  void setWatchListAccess(watchlistaccess::Access access) { watchList_ = std::move(access); }

  // Parts.
  uikit::TableView* tableView() const { return tableView_.get(); }
  JWSymbolHeaderCell* headerCell();
  JWIndexController* indexController() const { return indexController_.get(); }
  uikit::View* delayedView() const { return delayedView_.get(); }
  uikit::Label* delayedLabel() const { return delayedLabel_.get(); }
  uikit::Button* useRealtimeButton() const { return useRealtimeButton_.get(); }

  // Delegates.
  void symbolHeaderChangeSortType(int sortType) override;
  void cellDidShowButtons(JWSymbolCell& cell) override;
  void cellDidTouchedTopButton(JWSymbolCell& cell) override;
  void indexControllerTapped(JWIndexController& controller) override;
  void indexController(JWIndexController& controller, bool didTouchedMiniButton) override;

  // Table.
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table,
                                                              uikit::IndexPath indexPath) override;
  bool canMoveRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  void moveRowAtIndexPath(uikit::TableView& table, uikit::IndexPath from, uikit::IndexPath to) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  double heightForHeaderInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  void scrollViewDidScroll(uikit::ScrollView& scrollView) override;

  // Life cycle.
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  void addDefaultStockOnce();
  void watchStocksChanged(const platform::ObservedChange& change);
  void updateDelayedBanner();
  void applySorted(uint64_t sequence, Stocks sorted);
  // Makes `list` the user's order and uploads it.
  void takeAsUserOrder(Stocks list);
  void openQuote(const std::shared_ptr<JQStock>& stock, int from);
  void showTip(int tipsID, bool scroll, bool animatedScroll);

  Stocks symbols_;
  int sortType_ = 0;
  int valueType_ = 1;
  bool isDisappeared_ = false;
  uint64_t sortSequence_ = 0;
  quotebackground::Runner background_;
  watchlistaccess::Access watchList_;
  std::shared_ptr<JWSymbolHeaderCell> headerCell_;
  std::shared_ptr<JWIndexController> indexController_;
  std::shared_ptr<JWBaseTableView> tableView_;
  std::shared_ptr<uikit::View> delayedView_;
  std::shared_ptr<uikit::Label> delayedLabel_;
  std::shared_ptr<uikit::Button> useRealtimeButton_;
  platform::ObserverToken watchStocksObservation_;
  platform::ObserverToken quoteStateObservation_;
  platform::ObserverToken quoteServerStateObservation_;
  platform::ObserverToken panelFrameObservation_;
  platform::ObserverToken cellNotice_;
  platform::ObserverToken valueTypeNotice_;
};
