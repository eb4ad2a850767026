#pragma once

// The single-stock quote screen: the top block, the chart panel and either
// the details tab or the stock's news, in a table of three sections; a
// navigation bar with the stock's name, a small price line and a trade
// button; a tool bar that adds or removes the stock from the watch list,
// slides up the position panel and shares a screenshot; the market-index
// bar above the tool bar. It gives up its stock while hidden, so every
// observation below it ends, and takes it back when shown again.

#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "platform/Timer.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/quote/JWIndexController.h"
#include "ui/quote/JWQuoteNavController.h"
#include "ui/quote/JWQSharedShowing.h"
#include "ui/quote/JWWarrantUnderylingStockInfoView.h"
#include "ui/quote/QuoteHandlerAccess.h"
#include "ui/quote/WatchListAccess.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/RefreshTableHeaderView.h"
#include "ui/uikit/TableView.h"

class JQStock;
class JWIndexController;
class JWKLineController;
class JWMiniStockPriceScrollView;
class JWNewsController;
class JWQuoteTopController;
class JWSegment;
class JWStockNameLabel;
class JWTickerController;

class JWQuoteController : public JWBaseViewController,
                          public uikit::TableViewDataSource,
                          public uikit::TableViewDelegate,
                          public uikit::RefreshTableHeaderDelegate,
                          public JWUnderylingStockInfoViewDelegate,
                          public JWQuoteNavDelegate,
                          public JWQSharedPanelDelegate,
                          public uikit::GestureRecognizerDelegate {
 public:
  using Stocks = std::vector<std::shared_ptr<JQStock>>;
  static constexpr const char* kIdentifier = "JWQuoteController";
  // The stock a screen opened without one shows.
  static constexpr const char* kDefaultStockCode = "00700";
  static constexpr int kFromWatchList = 10;
  static constexpr int kAddTag = 10;
  static constexpr int kDeleteTag = 20;
  static constexpr double kToolBarHeight = 35;
  static constexpr double kRefreshSeconds = 1.0;
  static constexpr double kPanelDuration = 0.3;

  JWQuoteController();
  ~JWQuoteController() override;

  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  void setStockFrom(int from) { stockFrom_ = from; }
  int stockFrom() const { return stockFrom_; }
  // The list stock switching walks: the watch list when opened from it.
  const Stocks* stocks() const { return hasStocks_ ? &stocks_ : nullptr; }

  bool shouldShowUnderyling() const { return shouldShowUnderyling_; }
  void setShouldShowUnderyling(bool flag);
  bool onlyShowNewsForUSStock() const { return onlyShowNewsForUSStock_; }
  void setOnlyShowNewsForUSStock(bool flag);
  bool addSecondSectionHeight() const { return addSecondSectionHeight_; }
  void setAddSecondSectionHeight(bool flag);
  bool reloading() const { return reloading_; }
  double exchangeDistance() const { return exchangeDistance_; }
  double scrollScale() const { return scrollScale_; }

  // Actions.
  void onTradeInQuote(uikit::View* sender = nullptr);
  void onAddButton(uikit::View* sender = nullptr);
  void onPositionButton(uikit::View* sender = nullptr);
  void onSharedButton(uikit::View* sender = nullptr);
  void onSegmentSelected(uikit::View* sender = nullptr);
  void onPreviousButton(uikit::View* sender = nullptr);
  void onNextButton(uikit::View* sender = nullptr);
  void updateButtonState();
  void hideIndexController();

  // Delegates.
  void quoteNavController(JWQuoteNavController& controller, const std::shared_ptr<JQStock>& newStock) override;
  void underylingStockViewDidTouched(JWWarrantUnderylingStockInfoView& view) override;
  // Closes the share panel: slides it down and takes it off the screen.
  void sharedControllerDidTouchedCancelButton(uikit::ViewController& panel) override;
  void refreshTableHeaderDidTriggerRefresh(uikit::RefreshTableHeaderView& header) override;
  bool refreshTableHeaderDataSourceIsLoading(uikit::RefreshTableHeaderView& header) override;
  std::optional<platform::Clock::WallTime> refreshTableHeaderDataSourceLastUpdated(
      uikit::RefreshTableHeaderView& header) override;

  // The table scrolls only for vertical drags: horizontal ones switch stocks.
  bool gestureRecognizerShouldBegin(uikit::GestureRecognizer& recognizer) override;

  // Table.
  int numberOfSectionsInTableView(uikit::TableView& table) override;
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table,
                                                              uikit::IndexPath indexPath) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  double heightForHeaderInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section) override;
  void scrollViewDidScroll(uikit::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(uikit::ScrollView& scrollView, bool willDecelerate) override;

  // Life cycle.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Parts.
  uikit::TableView* tableView() const { return tableView_.get(); }
  uikit::View* quoteToolBar() const { return quoteToolBar_.get(); }
  uikit::Button* addButton() const { return addButton_.get(); }
  uikit::Button* positionButton() const { return positionButton_.get(); }
  uikit::Button* sharedButton() const { return sharedButton_.get(); }
  uikit::Button* backButton() const { return backButton_.get(); }
  uikit::Button* tradeButton() const { return tradeButton_.get(); }
  JWStockNameLabel* nameLabel() const { return nameLabel_.get(); }
  JWMiniStockPriceScrollView* priceLine() const { return priceLine_.get(); }
  JWQuoteTopController* topController() const { return topController_.get(); }
  JWKLineController* chartPanel() const { return chartPanel_.get(); }
  JWTickerController* detailsTab() const { return detailsTab_.get(); }
  JWNewsController* newsTab() const { return newsTab_.get(); }
  JWSegment* segment() const { return segment_.get(); }
  JWIndexController* indexPanel() const { return indexPanel_.get(); }
  JWWarrantUnderylingStockInfoView* underlyingStrip() const { return underlyingStrip_.get(); }
  uikit::RefreshTableHeaderView* refreshView() const { return refreshView_.get(); }
  uikit::ViewController* positionPanel() const { return positionPanel_.lock().get(); }
  // Made on the first share, kept for the next.
  uikit::ViewController* sharedController() const { return sharedController_.get(); }
  JWQuoteNavController* quoteNavController() const { return quoteNav_.lock().get(); }
  double screenHeight() const;
  // Whose quote session a pull to refresh reports on; the engine's unless
  // one is handed over.
  void setQuoteHandlerSource(quoteaccess::QuoteHandlerSource source) { quoteHandler_ = std::move(source); }
  // Where the add button toggles the stock; the engine's unless one is
  // handed over.
  void setWatchListAccess(watchlistaccess::Access access) { watchList_ = std::move(access); }

 private:
  void stockChanged();
  void watchStocksChanged();
  void takeListByRule();
  void ensureNewsTab();
  void doneLoadingTableViewData();
  void slidePanelUp(uikit::View& panel);
  std::shared_ptr<JQStock> defaultStock() const;
  // Whether the held navigation controller's switching is this screen's:
  // a quote screen pushed above or left below does not touch it.
  bool ownsStockSwitching(const JWQuoteNavController& nav) const;

  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<JQStock> oldStock_;
  Stocks stocks_;
  bool hasStocks_ = false;
  int stockFrom_ = 0;
  bool stockGiven_ = false;
  bool shouldShowUnderyling_ = false;
  bool onlyShowNewsForUSStock_ = false;
  bool addSecondSectionHeight_ = false;
  bool reloading_ = false;
  double exchangeDistance_ = 45;
  double scrollScale_ = 0.4;

  std::shared_ptr<JWQuoteTopController> topController_;
  std::shared_ptr<JWKLineController> chartPanel_;
  std::shared_ptr<JWTickerController> detailsTab_;
  std::shared_ptr<JWNewsController> newsTab_;
  std::shared_ptr<JWSegment> segment_;
  std::shared_ptr<JWIndexController> indexPanel_;
  std::weak_ptr<uikit::ViewController> positionPanel_;
  std::shared_ptr<uikit::ViewController> sharedController_;
  unsigned sharedPanelMoves_ = 0;
  std::weak_ptr<JWQuoteNavController> quoteNav_;

  std::shared_ptr<uikit::TableView> tableView_;
  std::shared_ptr<uikit::View> quoteToolBar_;
  std::shared_ptr<uikit::Button> addButton_, positionButton_, sharedButton_;
  std::shared_ptr<uikit::Button> backButton_, tradeButton_;
  std::shared_ptr<uikit::View> rightItemsView_;
  std::shared_ptr<JWStockNameLabel> nameLabel_;
  std::shared_ptr<JWMiniStockPriceScrollView> priceLine_;
  std::shared_ptr<JWWarrantUnderylingStockInfoView> underlyingStrip_;
  std::shared_ptr<uikit::View> newsTitleBar_;
  std::shared_ptr<uikit::RefreshTableHeaderView> refreshView_;

  platform::ObserverToken watchStocksObservation_;
  platform::Timer refreshTimer_;
  quoteaccess::QuoteHandlerSource quoteHandler_ = quoteaccess::engineQuoteHandler;
  watchlistaccess::Access watchList_;
};
