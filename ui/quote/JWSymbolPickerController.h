#pragma once

// The stock search: the user types a code, full pinyin or initials on the
// number and letter keyboards, and the matches show with an add button for
// stocks not yet watched; an empty text shows the last 20 stocks opened from
// here, newest first. Matching runs in the background and every search is
// numbered: an answer whose number is no longer the latest is dropped, so a
// slow answer to an earlier text never replaces a later one. An answer that
// comes after the screen has gone does nothing. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/quote/JWSearchBar.h"
#include "ui/quote/JWSearchStockCell.h"
#include "ui/quote/QuoteBackground.h"
#include "ui/quote/WatchListAccess.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/TextField.h"

class JQStock;

class JWSymbolPickerController : public JWBaseViewController,
                                 public uikit::TableViewDataSource,
                                 public uikit::TableViewDelegate,
                                 public uikit::TextFieldDelegate,
                                 public JWKeyBoardDelegate,
                                 public JWSearchStockCellDelegate {
 public:
  using Stocks = std::vector<std::shared_ptr<JQStock>>;
  static constexpr const char* kIdentifier = "JWSymbolPickerController";
  static constexpr const char* kHistoryKey = "kKeyHistoryStockCodes";
  static constexpr std::size_t kHistoryLength = 20;
  static constexpr int kFromSearch = 11;
  static constexpr int kStockTypeNeverFound = 7;

  JWSymbolPickerController();
  ~JWSymbolPickerController() override;

  static void registerScreen();

  // The history's codes, newest first; codes the stock table no longer
  // knows stay in the file.
  static std::vector<std::string> historyCodes();
  // Puts a code at the front, without repeats, keeping the first 20.
  static void rememberCode(const std::string& code);

  void showSearchHistory(bool show);
  void searchText(const std::string& text);

  const std::string& searchString() const { return searchString_; }
  const Stocks& matches() const { return matches_; }
  uint16_t searchSequence() const { return searchSequence_; }
  bool isHistory() const { return isHistory_; }
  JWSearchBar* searchBar() const { return searchBar_.get(); }
  uikit::TableView* tableView() const { return tableView_.get(); }
  // Where the matching runs; the global pool unless a runner is handed over.
  void setBackgroundRunner(quotebackground::Runner runner) { background_ = std::move(runner); }
  // Where an add button toggles the stock; the engine's unless one is handed
  // over.
  void setWatchListAccess(watchlistaccess::Access access) { watchList_ = std::move(access); }

  // Keyboards, rows, field and table.
  void onKeyBoardTouched(const std::string& title, int index) override;
  void searchCell(JWSearchStockCell& cell, const std::shared_ptr<JQStock>& willAddStock) override;
  void textFieldDidBeginEditing(uikit::TextField& field) override;
  void textFieldDidEndEditing(uikit::TextField& field) override;
  // Enter opens the only stock found, as a tap on its row does.
  bool textFieldShouldReturn(uikit::TextField& field) override;
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table,
                                                              uikit::IndexPath indexPath) override;
  double heightForRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;
  double heightForHeaderInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::View> viewForHeaderInSection(uikit::TableView& table, int section) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  // Every change of the text: history while empty, results otherwise.
  void textChanged();
  void applyMatches(uint16_t sequence, Stocks found);
  void fitTable(bool editing);

  std::shared_ptr<JWSearchBar> searchBar_;
  std::shared_ptr<uikit::TableView> tableView_;
  std::string searchString_;
  Stocks matches_;
  uint16_t searchSequence_ = 0;
  bool isHistory_ = true;
  quotebackground::Runner background_;
  watchlistaccess::Access watchList_;
  platform::ObserverToken watchStocksObservation_;
};
