#pragma once

// The news of one stock: at most 11 headlines with their times, a button
// "点击查看更多" that opens the full list, and the article screen on a tap.
// A warrant shows its underlying's news. The list registers with the
// per-stock news service for its stock and takes the lists it is handed.
//
// The news service may answer on any thread, also after the list is gone:
// it holds only a small receiver (weakly), which hands each answer to the
// main queue, where the list applies it if the list is still there and the
// answer is for its stock. Otherwise main thread only.

#include <memory>
#include <string>
#include <vector>

#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/NavigationController.h"
#include "ui/uikit/TableView.h"

class JQStock;
class JQStockInfo;
class JQStockInfoDelegate;
class JQStockInfoItem;
namespace platform {
class TaskQueue;
}

class JWNewsController : public JWBaseViewController,
                         public uikit::TableViewDataSource,
                         public uikit::TableViewDelegate {
 public:
  using Items = std::vector<std::shared_ptr<JQStockInfoItem>>;

  // Sets the news service's client and skin types, which article links carry.
  // News lists load on `fetchQueue`; by default the running engine's utility
  // queue (none without an engine: a request answers at once as failed).
  JWNewsController();
  explicit JWNewsController(std::shared_ptr<platform::TaskQueue> fetchQueue);
  // Unregisters from the news service.
  ~JWNewsController() override;

  // Registers for the stock's news (its underlying's for a warrant) and asks
  // for them; another stock moves the registration, none ends it. The same
  // stock again asks nothing.
  void setStock(std::shared_ptr<JQStock> stock);
  // The stock whose news are shown (the underlying of a warrant).
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // Where the article and the full list are pushed (not owned: it owns us).
  void setNavController(std::weak_ptr<uikit::NavigationController> navController) {
    navController_ = std::move(navController);
  }

  // The news service's answer, from any thread while the list is alive;
  // applied later on the main queue.
  void didFetchedStockInfo(std::shared_ptr<JQStockInfo> info);
  // The full-list style: all the items given, under `title`, scrollable.
  void setToFitMoreNewsStyleWithAllNews(Items allNews, const std::string& title);
  // Opens the full list of the last answer.
  void handleMoreButton();

  const std::shared_ptr<JQStockInfo>& stockInfo() const { return stockInfo_; }
  const Items& allNews() const { return allNews_; }
  const Items& newsItems() const { return newsItems_; }
  bool isMoreNewsController() const { return isMoreNewsController_; }
  uikit::TableView* tableView();
  uikit::Button* moreButton();
  // The object registered with the news service for this list, if any.
  std::shared_ptr<JQStockInfoDelegate> stockInfoReceiver() const;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table,
                                                              uikit::IndexPath indexPath) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;

 private:
  class Receiver;
  static void applyLater(std::weak_ptr<uikit::ViewController> list, std::shared_ptr<JQStockInfo> info);
  void applyStockInfo(const std::shared_ptr<JQStockInfo>& info);
  void showItems(Items allNews);
  const std::shared_ptr<JQStockInfoItem>* itemAtRow(int row) const;

  const std::shared_ptr<platform::TaskQueue> fetchQueue_;
  std::shared_ptr<JQStock> givenStock_;
  std::shared_ptr<JQStock> stock_;
  std::weak_ptr<uikit::NavigationController> navController_;
  std::shared_ptr<JQStockInfo> stockInfo_;
  Items allNews_;
  Items newsItems_;
  // The stock the rows belong to.
  uint64_t rowsStockID_ = 0;
  bool isMoreNewsController_ = false;
  std::shared_ptr<Receiver> receiver_;
  std::shared_ptr<uikit::TableView> tableView_;
  std::shared_ptr<uikit::Button> moreButton_;
};
