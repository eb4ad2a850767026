#pragma once

// A scrolling list of rows in sections, with section headers and footers and
// a table header and footer. Section headers stay pinned at the top while
// their section scrolls under them. Only the rows on screen have cells; a cell that
// scrolls away goes to the reuse pool of its identifier, and the data source
// takes it back with dequeueReusableCellWithIdentifier. Each pool holds at
// most a few screens' worth of cells (reuseLimit); the rest are let go. A
// reload offers each row the cell that showed it before, which stays where it
// is, so a reload that changes no figure draws nothing. A tap selects a row.
// In editing mode the rows the data source lets move show a reorder control;
// dragging a row by it moves the row, and the data source is told once where
// it went when the finger lifts. Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/uikit/ScrollView.h"
#include "ui/uikit/TableViewCell.h"
#include "ui/uikit/TapGestureRecognizer.h"

namespace uikit {

struct IndexPath {
  int section = 0;
  int row = 0;
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

class TableView;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSectionsInTableView(TableView&) { return 1; }
  virtual int numberOfRowsInSection(TableView& table, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath indexPath) = 0;
  virtual std::string titleForHeaderInSection(TableView&, int) { return {}; }
  virtual std::string titleForFooterInSection(TableView&, int) { return {}; }
  // Editing: whether a row shows a reorder control, and where a dragged row
  // went (inside its own section; called only when it moved).
  virtual bool canMoveRowAtIndexPath(TableView&, IndexPath) { return false; }
  virtual void moveRowAtIndexPath(TableView&, IndexPath /*from*/, IndexPath /*to*/) {}
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  virtual double heightForRowAtIndexPath(TableView& table, IndexPath indexPath);
  // Negative: the table's own rule (its header height when there is a title, else 0).
  virtual double heightForHeaderInSection(TableView&, int) { return -1; }
  virtual double heightForFooterInSection(TableView&, int) { return -1; }
  virtual std::shared_ptr<View> viewForHeaderInSection(TableView&, int) { return nullptr; }
  virtual std::shared_ptr<View> viewForFooterInSection(TableView&, int) { return nullptr; }
  virtual void didSelectRowAtIndexPath(TableView&, IndexPath) {}
  virtual void didDeselectRowAtIndexPath(TableView&, IndexPath) {}
};

class TableView : public ScrollView {
 public:
  // More rows than this in one table are not shown (a data source gone wrong).
  static constexpr int kMostRows = 1'000'000;

  explicit TableView(const Rect& frame);
  ~TableView() override;

  // Neither is owned; the owner clears them before it goes.
  void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
  TableViewDataSource* dataSource() const { return dataSource_; }
  void setTableDelegate(TableViewDelegate* delegate);
  TableViewDelegate* tableDelegate() const { return tableDelegate_; }

  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  double sectionHeaderHeight() const { return sectionHeaderHeight_; }
  void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = std::max(0.0, height); }
  double sectionFooterHeight() const { return sectionFooterHeight_; }
  void setSectionFooterHeight(double height) { sectionFooterHeight_ = std::max(0.0, height); }
  void setTableHeaderView(std::shared_ptr<View> view);
  void setTableFooterView(std::shared_ptr<View> view);
  bool allowsSelection() const { return allowsSelection_; }
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }

  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated = false);
  // The row being dragged by its reorder control, if any.
  std::optional<IndexPath> movingRow() const;

  void reloadData();
  std::shared_ptr<TableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
  // The most cells one identifier's pool keeps: a few screens' worth of the
  // most rows seen on screen at once, and never fewer than kLeastReusable.
  static constexpr std::size_t kLeastReusable = 16;
  static constexpr std::size_t kReusableScreens = 3;
  std::size_t reuseLimit() const;
  // Cells waiting in the pool of an identifier.
  std::size_t reusableCount(const std::string& identifier) const;

  int numberOfSections() const { return int(sections_.size()); }
  int numberOfRowsInSection(int section) const;
  Rect rectForRowAtIndexPath(IndexPath indexPath) const;
  std::optional<IndexPath> indexPathForRowAtPoint(Point point) const;
  // The cell on screen for a row, if the row is on screen.
  TableViewCell* cellForRowAtIndexPath(IndexPath indexPath) const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;

  void selectRowAtIndexPath(IndexPath indexPath, bool animated);
  void deselectRowAtIndexPath(IndexPath indexPath, bool animated);
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void scrollToRowAtIndexPath(IndexPath indexPath, bool animated);

  void layoutSubviews() override;

 protected:
  void didScroll() override;

 private:
  struct Section {
    double top = 0;
    double headerHeight = 0;
    double footerHeight = 0;
    double bottom = 0;  // where the next section starts
    std::vector<double> rowTops;
    std::vector<double> rowHeights;
    std::shared_ptr<View> header;
    std::shared_ptr<View> footer;
    // The title labels the table made itself, kept while their titles stay.
    std::shared_ptr<Label> madeHeader;
    std::shared_ptr<Label> madeFooter;
  };
  void computeLayout();
  void layoutVisible();
  void pinHeaders();
  // Into the pool; `from` is the row it showed, and a cell kept on screen
  // (`keepShown`) waits there for that row to take it back.
  void enqueue(const std::shared_ptr<TableViewCell>& cell, std::optional<IndexPath> from = std::nullopt,
               bool keepShown = false);
  void handleTap(GestureRecognizer& tap);
  void prepareCellForEditing(TableViewCell& cell, IndexPath indexPath);
  // Reordering, driven by the reorder recogniser.
  friend class TableReorderRecognizer;
  bool beginMove(Point at);
  void continueMove(Point at);
  void endMove(bool commit);
  IndexPath proposedMoveTarget() const;
  Rect frameWhileMoving(IndexPath indexPath) const;

  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* tableDelegate_ = nullptr;
  double rowHeight_ = 44;
  double sectionHeaderHeight_ = 22;
  double sectionFooterHeight_ = 22;
  bool allowsSelection_ = true;
  std::shared_ptr<View> tableHeader_;
  std::shared_ptr<View> tableFooter_;
  std::vector<Section> sections_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  struct Reusable {
    std::shared_ptr<TableViewCell> cell;
    std::optional<IndexPath> from;
  };
  std::map<std::string, std::vector<Reusable>> reusable_;
  // The row the data source is asked for now: its old cell is handed back first.
  std::optional<IndexPath> asking_;
  std::size_t mostVisible_ = 0;
  std::optional<IndexPath> selected_;
  std::shared_ptr<TapGestureRecognizer> tap_;
  std::shared_ptr<GestureRecognizer> reorder_;
  struct Move {
    IndexPath from;
    std::shared_ptr<TableViewCell> cell;
    double grab = 0;  // finger y minus the row's top when the drag began
    double y = 0;     // the dragged row's top now
  };
  std::optional<Move> move_;
  bool loaded_ = false;
  bool editing_ = false;
};

}  // namespace uikit
