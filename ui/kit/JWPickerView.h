#pragma once

// A hand-drawn scrolling picker of 320 × 140 points: one to a few columns
// side by side, each a list of text rows behind a fixed glass strip. The row
// under the strip is selected; a column snaps to whole rows after a drag, and
// a tap above or below the strip steps one or two rows. The picker builds its
// columns from its data source and reports selections to its delegate.
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Timer.h"
#include "ui/kit/JWTargetAction.h"
#include "ui/uikit/ImageView.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TapGestureRecognizer.h"

class JWPickerView;
class JWPickerViewColumn;

// Every method has the answer of a data source that does not implement it.
class JWPickerViewDataSource {
 public:
  virtual ~JWPickerViewDataSource() = default;
  virtual unsigned numberOfColumnInPickerView(JWPickerView&) { return 1; }
  virtual unsigned numberOfRowsInColumn(JWPickerView&, unsigned /*column*/) { return 0; }
  virtual std::string titleForRow(JWPickerView&, unsigned /*row*/, unsigned /*column*/) { return {}; }
};

class JWPickerViewDelegate {
 public:
  virtual ~JWPickerViewDelegate() = default;
  virtual void didSelectRow(JWPickerView&, unsigned /*row*/, unsigned /*column*/) {}
};

class JWPickerViewColumnDataSource {
 public:
  virtual ~JWPickerViewColumnDataSource() = default;
  virtual unsigned numberOfRowsInPickerViewColumn(JWPickerViewColumn&) = 0;
  virtual std::string titleForRow(JWPickerViewColumn&, unsigned row) = 0;
};

class JWPickerViewColumnDelegate {
 public:
  virtual ~JWPickerViewColumnDelegate() = default;
  virtual void didSelectedRow(JWPickerViewColumn&, unsigned row) = 0;
};

class JWPickerViewColumn : public uikit::View, public uikit::ScrollViewDelegate {
 public:
  static constexpr double kRowHeight = 28;
  static constexpr double kHeight = 140;
  // Two rows of room above the first row and below the last.
  static constexpr double kPadding = 2 * kRowHeight;
  static constexpr double kRowIndent = 40;
  static constexpr double kRecolourDelay = 0.3;
  // More rows than this are not shown (a data source gone wrong).
  static constexpr unsigned kMostRows = 10000;

  explicit JWPickerViewColumn(const uikit::Rect& frame);
  ~JWPickerViewColumn() override;

  // Takes the rows afresh; the first row is selected.
  void reloadData();
  unsigned rowsCount() const { return rowsCount_; }
  unsigned selectedRow() const { return selectedRow_; }
  // A row that exists becomes selected and is put under the strip at once;
  // the delegate is not told. Others are ignored.
  void setSelectedRow(unsigned row);
  // Steps of -2, -1, 1 or 2 rows; a step of 2 that would leave the list is
  // taken as 1; anything else does nothing.
  void makeSteps(int steps);

  unsigned flag() const { return flag_; }
  void setFlag(unsigned flag) { flag_ = flag; }
  std::weak_ptr<JWPickerViewColumnDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<JWPickerViewColumnDataSource> source) { dataSource_ = std::move(source); }
  std::weak_ptr<JWPickerViewColumnDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWPickerViewColumnDelegate> delegate) { delegate_ = std::move(delegate); }

  // Row labels are reused: a reload puts the labels it shows into the
  // recycled set and takes the new rows' labels from it before it makes any.
  static constexpr std::size_t kMostRecycledRows = 16;
  std::shared_ptr<uikit::Label> dequeueRecycleView();
  bool isDisplayingViewForIndex(unsigned row) const;
  // Places a row's label and gives it the row's title, font and colour.
  void configureView(uikit::Label& label, unsigned row);
  std::size_t recycledViewCount() const { return recycled_.size(); }
  // The font and left indent of the rows, for the labels shown and recycled
  // now and for every reload after.
  void setRowFont(const uikit::Font& font);
  double rowIndent() const { return rowIndent_; }
  void setRowIndent(double indent);

  uikit::ScrollView* contentScrollView() const { return scroll_.get(); }
  uikit::ImageView* middleGlassImageView() const { return glass_.get(); }
  const uikit::Font& rowFont() const { return rowFont_; }
  uikit::Color defaultColor() const { return defaultColor_; }
  uikit::Color selectedColor() const { return selectedColor_; }
  // The label of a row, while the list shows it.
  uikit::Label* labelForRow(unsigned row) const;

  void scrollViewDidScroll(uikit::ScrollView&) override;
  void scrollViewDidEndDragging(uikit::ScrollView&, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(uikit::ScrollView&) override;

 private:
  void didTap(uikit::GestureRecognizer& tap);
  // Recolours the rows a moment after the list moved: one pending recolouring
  // at a time, done with the rows and the selection it finds then.
  void tileViews();
  void recolourRows();
  // Snaps to the nearest row and reports it.
  void handleCurrentRow();
  void report(unsigned row);

  std::shared_ptr<uikit::ScrollView> scroll_;
  std::shared_ptr<uikit::ImageView> glass_;
  // The visible set, by row, and the recycled set.
  std::vector<std::shared_ptr<uikit::Label>> labels_;
  std::vector<std::shared_ptr<uikit::Label>> recycled_;
  unsigned rowsCount_ = 0;
  unsigned selectedRow_ = 0;
  unsigned flag_ = 0;
  std::weak_ptr<JWPickerViewColumnDataSource> dataSource_;
  std::weak_ptr<JWPickerViewColumnDelegate> delegate_;
  uikit::Font rowFont_;
  double rowIndent_ = kRowIndent;
  uikit::Color defaultColor_;
  uikit::Color selectedColor_;
  platform::Timer recolour_;
  JWSelfGuard guard_;
};

class JWPickerView : public uikit::View,
                     public JWPickerViewColumnDataSource,
                     public JWPickerViewColumnDelegate {
 public:
  static constexpr double kWidth = 320;
  // Narrower columns than a point cannot show anything.
  static constexpr unsigned kMostColumns = 320;

  // The frame is not used: the picker is 320 × 140 at (0, 41); callers move it.
  explicit JWPickerView(const uikit::Rect& ignored = {});

  std::weak_ptr<JWPickerViewDataSource> dataSource() const { return dataSource_; }
  void setDataSource(std::weak_ptr<JWPickerViewDataSource> source) { dataSource_ = std::move(source); }
  std::weak_ptr<JWPickerViewDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<JWPickerViewDelegate> delegate) { delegate_ = std::move(delegate); }

  // Builds the columns afresh from the data source, in place of the earlier ones.
  void reloadData();
  const std::vector<std::shared_ptr<JWPickerViewColumn>>& subColumns() const { return columns_; }
  // A column that does not exist, or a row that does not, is ignored.
  void reloadColumn(unsigned column);
  void selectRow(unsigned row, unsigned column);
  // None for a column that does not exist or has no rows.
  std::optional<unsigned> selectedRowInColumn(unsigned column) const;

  unsigned numberOfRowsInPickerViewColumn(JWPickerViewColumn& column) override;
  std::string titleForRow(JWPickerViewColumn& column, unsigned row) override;
  void didSelectedRow(JWPickerViewColumn& column, unsigned row) override;

 private:
  std::vector<std::shared_ptr<JWPickerViewColumn>> columns_;
  std::weak_ptr<JWPickerViewDataSource> dataSource_;
  std::weak_ptr<JWPickerViewDelegate> delegate_;
};
