#pragma once

// The watch list's column header: "名称代码", "最新价" and the value column's
// title, with an arrow at the sorted column. A touch that ends on it cycles
// that column's sort (descending, ascending, the user's order) or starts
// another column descending, and tells the sort delegate the new sort type
// (tens digit the column, units digit the mode). The value column's title
// follows the process-wide value type. Main thread only.

#include <memory>

#include "platform/ObserverToken.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/TableViewCell.h"
#include "ui/uikit/View.h"

class SUSymbolHeaderViewDelegate {
 public:
  virtual ~SUSymbolHeaderViewDelegate() = default;
  virtual void symbolHeaderChangeSortType(int sortType) = 0;
};

class JWSymbolHeaderView : public uikit::View {
 public:
  explicit JWSymbolHeaderView(const uikit::Rect& frame);
  ~JWSymbolHeaderView() override;

  uikit::Label* nameLabel() const { return nameLabel_.get(); }
  uikit::Label* priceLabel() const { return priceLabel_.get(); }
  uikit::Label* thirdLabel() const { return thirdLabel_.get(); }
  // Its tag holds the header's sort type.
  uikit::ImageView* sortImageView() const { return sortImageView_.get(); }
  void setSortDelegate(SUSymbolHeaderViewDelegate* delegate) { sortDelegate_ = delegate; }

  // 1 "涨跌幅", 0 "涨跌额"; any other value leaves the title.
  void updateTitleWithValueType(int valueType);
  // The sort type after a touch at x, from the sort type before it.
  int nextSortType(double x, int oldTag) const;
  // The process-wide value type every header shows.
  static int sharedValueType();

  void touchesEnded(const uikit::TouchList& touches) override;

 private:
  std::shared_ptr<uikit::Label> nameLabel_;
  std::shared_ptr<uikit::Label> priceLabel_;
  std::shared_ptr<uikit::Label> thirdLabel_;
  std::shared_ptr<uikit::ImageView> sortImageView_;
  SUSymbolHeaderViewDelegate* sortDelegate_ = nullptr;
  platform::ObserverToken valueTypeNotice_;
};

// The section header row that holds the header view.
class JWSymbolHeaderCell : public uikit::TableViewCell {
 public:
  static constexpr const char* kIdentifier = "JWSymbolHeaderCell";
  JWSymbolHeaderCell();
  JWSymbolHeaderView* headerView() const { return headerView_.get(); }
  // Clears the arrow's image; its tag keeps the sort type.
  void hideTheSortImageView();

 private:
  std::shared_ptr<JWSymbolHeaderView> headerView_;
};
