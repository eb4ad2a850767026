#pragma once

// The warrant finder ("窝轮王"): the user picks an underlying by code, full
// pinyin or initials on the number and letter keyboards, narrows the
// warrants by expiry and kind in two drop-down lists, and sees the matching
// warrants in the warrant list below the underlying's live strip. Matching
// runs in the background and is numbered: only the latest match is applied,
// and only while the screen exists. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/kit/JWKeyBoard.h"
#include "ui/kit/JWTextField.h"
#include "ui/quote/JWWarrantUnderylingStockInfoView.h"
#include "ui/quote/JWWarrantsTableView.h"
#include "ui/quote/QuoteBackground.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/TableView.h"
#include "ui/uikit/TextField.h"

class JQStock;

class JWWarrantKingController : public JWBaseViewController,
                                public uikit::TableViewDataSource,
                                public uikit::TableViewDelegate,
                                public uikit::TextFieldDelegate,
                                public JWKeyBoardDelegate {
 public:
  using Stocks = std::vector<std::shared_ptr<JQStock>>;
  static constexpr const char* kIdentifier = "JWWarrantKingController";
  static constexpr const char* kNavIdentifier = "JWWarrantKingController_nav";
  static constexpr double kPopoverSeconds = 0.3;
  static constexpr double kPopoverRowHeight = 30;

  JWWarrantKingController();
  ~JWWarrantKingController() override;

  static void registerScreens();

  // From a filter code to its row of the drop-down list.
  static int monthRowForCode(int code);
  static int typeRowForCode(int code);
  static int monthCodeForRow(int row);
  static int typeCodeForRow(int row);

  void setUnderylingStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& underylingStock() const { return underylingStock_; }
  const Stocks& stocks() const { return stocks_; }
  uint32_t searchSequence() const { return searchSequence_; }

  // Actions.
  void handleMonthFilterButton();
  void handleTypeFilterButton();
  void hideKeyboard();

  // Parts.
  JWTextField* codeTextField() const { return codeTextField_.get(); }
  uikit::Button* monthFilterButton() const { return monthFilterButton_.get(); }
  uikit::Button* typeFilterButton() const { return typeFilterButton_.get(); }
  uikit::Button* tradeButton() const { return tradeButton_.get(); }
  JWWarrantUnderylingStockInfoView* stockInfoView() const { return stockInfoView_.get(); }
  JWWarrantsTableView* tableView() const { return tableView_.get(); }
  uikit::View* stocksPopover() const { return popovers_[0].view.get(); }
  uikit::View* monthPopover() const { return popovers_[1].view.get(); }
  uikit::View* typePopover() const { return popovers_[2].view.get(); }
  uikit::TableView* stocksTable() const { return popovers_[0].table.get(); }
  uikit::TableView* monthTable() const { return popovers_[1].table.get(); }
  uikit::TableView* typeTable() const { return popovers_[2].table.get(); }
  const std::shared_ptr<JWNumberKeyBoard>& numberKeyBoard() const { return numberKeyBoard_; }
  const std::shared_ptr<JWAlphabetKeyBoard>& alphabetKeyBoard() const { return alphabetKeyBoard_; }
  // Where the matching runs; the global pool unless a runner is handed over.
  void setBackgroundRunner(quotebackground::Runner runner) { background_ = std::move(runner); }

  void onKeyBoardTouched(const std::string& title, int index) override;
  void textFieldDidBeginEditing(uikit::TextField& field) override;
  void textFieldDidEndEditing(uikit::TextField& field) override;
  // Desktop typing, a paste or an input method's text: the field keeps what
  // the keyboards' keys could have typed (digits, letters as capitals, one
  // point), and matching follows as after a key.
  bool textFieldShouldChangeCharactersInRange(uikit::TextField& field, uikit::TextRange range,
                                              const std::string& replacement) override;
  // Enter chooses the only stock the list offers, as a tap on it does.
  bool textFieldShouldReturn(uikit::TextField& field) override;
  int numberOfRowsInSection(uikit::TableView& table, int section) override;
  std::shared_ptr<uikit::TableViewCell> cellForRowAtIndexPath(uikit::TableView& table,
                                                              uikit::IndexPath indexPath) override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath indexPath) override;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  struct Popover {
    std::shared_ptr<uikit::View> view;
    std::shared_ptr<uikit::TableView> table;
  };
  Popover makePopover(const uikit::Rect& frame);
  // Shows the given pop-over (none: hides all); the code field gives up the
  // keyboard unless the stocks list is the one shown.
  void makeVisiblePopover(uikit::View* popover);
  // The code field shows `text`: the stocks list follows and matching runs.
  void codeTextChanged(const std::string& text);
  void search();
  void applyMatches(uint32_t sequence, const std::string& pattern, Stocks found);
  void chooseUnderlying(const std::shared_ptr<JQStock>& stock);

  std::shared_ptr<JQStock> underylingStock_;
  Stocks stocks_;
  uint32_t searchSequence_ = 0;
  quotebackground::Runner background_;
  std::vector<std::string> monthStrings_;
  std::vector<std::string> typeStrings_;
  Popover popovers_[3];
  std::shared_ptr<JWNumberKeyBoard> numberKeyBoard_;
  std::shared_ptr<JWAlphabetKeyBoard> alphabetKeyBoard_;
  std::shared_ptr<JWWarrantUnderylingStockInfoView> stockInfoView_;
  std::shared_ptr<JWWarrantsTableView> tableView_;
  std::shared_ptr<uikit::Button> monthFilterButton_;
  std::shared_ptr<uikit::Button> typeFilterButton_;
  std::shared_ptr<JWTextField> codeTextField_;
  std::shared_ptr<uikit::Button> tradeButton_;
  platform::ObserverToken sidePanelNotice_;
};
