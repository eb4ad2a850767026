#pragma once

// The stock search's rows: a stock's code and name with the typed text
// highlighted, and either an add-to-watch-list button ("AddStockCell") or a
// label that says the stock is already in the list ("HadAddCell"); and the
// header above the search history ("HeaderCell"). Main thread only.

#include <memory>
#include <string>

#include "ui/kit/JWTableViewCell.h"
#include "ui/uikit/Button.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Label.h"

class JQStock;
class JWSearchStockCell;

class JWSearchStockCellDelegate {
 public:
  virtual ~JWSearchStockCellDelegate() = default;
  virtual void searchCell(JWSearchStockCell& cell, const std::shared_ptr<JQStock>& willAddStock) = 0;
};

// Where a search text shows in a text: the first occurrence, letters compared
// without case, sliced out of the text itself so its characters keep their case.
struct JWSearchHighlight {
  std::string before, match, after;
  // No search text, or no occurrence: the whole text in `before`.
  static JWSearchHighlight of(const std::string& text, const std::string& searchString);
};

class JWSearchStockCell : public JWAnoleTableViewCell {
 public:
  static constexpr const char* kAddIdentifier = "AddStockCell";
  static constexpr const char* kHadAddIdentifier = "HadAddCell";

  // The identifier chooses the prototype: the add button or the added label.
  explicit JWSearchStockCell(std::string reuseIdentifier = kAddIdentifier);

  void updateStock(std::shared_ptr<JQStock> stock, const std::string& searchString);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  const std::string& searchString() const { return searchString_; }
  // Not retained: the search screen clears it before it goes.
  void setDelegate(JWSearchStockCellDelegate* delegate) { delegate_ = delegate; }
  JWSearchStockCellDelegate* delegate() const { return delegate_; }
  uikit::Label* hadAddLabel() const { return hadAddLabel_.get(); }
  uikit::Button* addButton() const { return addButton_.get(); }

  // The code as drawn: ".HK" after a Hong Kong code.
  static std::string codeText(const JQStock& stock);

  void onAddButton();
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  void drawString(uikit::GraphicsContext& context, const std::string& text, uikit::Rect rect, const uikit::Font& font);

 private:
  std::shared_ptr<JQStock> stock_;
  std::string searchString_;
  JWSearchStockCellDelegate* delegate_ = nullptr;
  std::shared_ptr<uikit::Label> hadAddLabel_;
  std::shared_ptr<uikit::Button> addButton_;
};

class JWSearchHistoryHeaderCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "HeaderCell";
  JWSearchHistoryHeaderCell();
  uikit::Label* titleLabel() const { return titleLabel_.get(); }

 private:
  std::shared_ptr<uikit::Label> titleLabel_;
};
