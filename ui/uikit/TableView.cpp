/*
 * Lays the sections and rows of a data source out in one column and holds cells only for rows that
 * meet the visible bounds. A reload asks for counts, titles and heights and stores the top and
 * height of each row; layout and scrolling then turn these into the rows to show, fetch missing
 * cells and give the others to pools kept by reuse identifier. Hit tests, row drags and header
 * pinning read the same stored geometry, so a load has to come first; the first layout pass with a
 * data source starts it.
 */
#include "ui/uikit/TableView.h"

#include <algorithm>

#include "platform/Log.h"
#include "ui/uikit/Control.h"
#include "ui/uikit/Palette.h"

namespace uikit {

double TableViewDelegate::heightForRowAtIndexPath(TableView& table, IndexPath) { return table.rowHeight(); }

// Takes a touch that lands on a shown reorder control at once, so the
// table neither scrolls nor selects while a row is dragged.
class TableReorderRecognizer : public GestureRecognizer {
 public:
  explicit TableReorderRecognizer(TableView& table) : table_(table) {}

 protected:
  void touchesBegan(const TouchList&) override {
    // beginMove comes last because it lifts the row when it succeeds; the cheaper tests must have
    // passed by then.
    if (state() != State::Possible || numberOfTouches() != 1 || !table_.beginMove(locationInView(&table_))) {
      if (state() == State::Possible) setState(State::Failed);
      return;
    }
    setState(State::Began);
    // If the state did not stay at Began, the row already lifted goes back, or the table would be
    // left in a move that no touch drives.
    if (state() != State::Began) table_.endMove(false);
  }
  void touchesMoved(const TouchList&) override {
    if (state() != State::Began && state() != State::Changed) return;
    table_.continueMove(locationInView(&table_));
    setState(State::Changed);
  }
  void touchesEnded(const TouchList&) override {
    if (state() != State::Began && state() != State::Changed) return;
    // The lift may be at a new place, so the row follows once more before the drop picks its
    // target.
    table_.continueMove(locationInView(&table_));
    table_.endMove(true);
    setState(State::Ended);
  }
  void touchesCancelled(const TouchList& touches) override {
    // Only a drag that began has a lifted row to put back; the data source hears nothing of it.
    if (state() == State::Began || state() == State::Changed) table_.endMove(false);
    GestureRecognizer::touchesCancelled(touches);
  }

 private:
  TableView& table_;
};

TableView::TableView(const Rect& frame) : ScrollView(frame) {
  setAlwaysBounceVertical(true);
  setBackgroundColor(Color::whiteColor());
  tap_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& g) { handleTap(g); });
  // Cells and the controls in them still get their touches; handleTap sorts out the taps that a
  // control takes.
  tap_->setCancelsTouchesInView(false);
  addGestureRecognizer(tap_);
  reorder_ = std::make_shared<TableReorderRecognizer>(*this);
  addGestureRecognizer(reorder_);
}

TableView::~TableView() = default;

void TableView::setTableDelegate(TableViewDelegate* delegate) {
  tableDelegate_ = delegate;
  // One object serves as both table and scroll delegate, so clearing it here clears both pointers.
  setDelegate(delegate);
}

void TableView::setRowHeight(double height) {
  rowHeight_ = std::max(0.0, height);
  // Before the first load there is nothing to lay out again; computeLayout reads the new height
  // when it comes.
  if (loaded_) reloadData();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  // computeLayout keeps the height of the view's own frame and sets only its place and width, so
  // the height should be right before the view is handed over.
  if (tableHeader_) tableHeader_->removeFromSuperview();
  tableHeader_ = std::move(view);
  if (tableHeader_) addSubview(tableHeader_);
  if (loaded_) reloadData();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  if (tableFooter_) tableFooter_->removeFromSuperview();
  tableFooter_ = std::move(view);
  if (tableFooter_) addSubview(tableFooter_);
  if (loaded_) reloadData();
}

int TableView::numberOfRowsInSection(int section) const {
  if (section < 0 || section >= int(sections_.size())) return 0;
  return int(sections_[std::size_t(section)].rowTops.size());
}

// The limit follows the largest number of rows wanted at once so far, and applies to each
// identifier's pool separately.
std::size_t TableView::reuseLimit() const { return std::max(kLeastReusable, kReusableScreens * mostVisible_); }

std::size_t TableView::reusableCount(const std::string& identifier) const {
  const auto it = reusable_.find(identifier);
  return it == reusable_.end() ? 0 : it->second.size();
}

// `from` records the row the cell showed, so the same row can get it back; `keepShown` leaves it
// in the view tree during a reload. A cell without an identifier is not pooled at all.
void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell, std::optional<IndexPath> from, bool keepShown) {
  if (!keepShown) cell->removeFromSuperview();
  if (cell->reuseIdentifier().empty()) return;
  auto& pool = reusable_[cell->reuseIdentifier()];
  pool.push_back({cell, from});
  // A data source that makes its cells anew never takes these back: the
  // longest waiting go.
  const std::size_t limit = reuseLimit();
  // New cells join at the back, so the oldest are at the front: with a limit of 20 and 22 waiting,
  // the first 2 go.
  if (pool.size() > limit) pool.erase(pool.begin(), pool.begin() + std::ptrdiff_t(pool.size() - limit));
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
  auto it = reusable_.find(identifier);
  if (it == reusable_.end() || it->second.empty()) return nullptr;
  auto& pool = it->second;
  // The row being asked for gets the cell that showed it, else the newest.
  auto pick = std::prev(pool.end());
  // asking_ is set only while layoutVisible waits for a cell; a dequeue at any other time takes
  // the newest.
  if (asking_) {
    const auto same = std::find_if(pool.begin(), pool.end(), [&](const Reusable& r) { return r.from == asking_; });
    if (same != pool.end()) pick = same;
  }
  // The cell is moved out first, as erasing its entry ends the life of what `pick` points to.
  auto cell = std::move(pick->cell);
  pool.erase(pick);
  cell->prepareForReuse();
  return cell;
}

// Walks down the column with y as the running bottom edge: table header, then each section's
// header, rows and footer, then the table footer. What y ends at is the height of the content.
void TableView::computeLayout() {
  // Headers and footers that come back stay in place; the others go at the end.
  std::vector<Section> before = std::move(sections_);
  // A vector that was moved from has no promised contents, so it is emptied before it is filled
  // again.
  sections_.clear();
  // The title label a section had, when it shows the same title again.
  auto titleLabel = [&before](int s, bool header, const std::string& title) -> std::shared_ptr<View> {
    // Labels are matched by section number, so a title that has moved to another section gets a
    // new label.
    if (s >= int(before.size())) return nullptr;
    const Section& old = before[std::size_t(s)];
    const auto& made = header ? old.madeHeader : old.madeFooter;
    if (made && made->text() == title) return made;
    return nullptr;
  };
  const double width = bounds().width();
  double y = 0;
  if (tableHeader_) {
    tableHeader_->setFrame({0, 0, width, tableHeader_->frame().height()});
    y += tableHeader_->frame().height();
  }
  // Without a data source the count is 0 and the loop never runs, which is why its body can use
  // dataSource_ unchecked.
  const int sectionCount = dataSource_ ? std::clamp(dataSource_->numberOfSectionsInTableView(*this), 0, kMostRows) : 0;
  int rowsLeft = kMostRows;
  for (int s = 0; s < sectionCount; ++s) {
    Section section;
    section.top = y;
    const std::string title = dataSource_->titleForHeaderInSection(*this, s);
    const std::string footTitle = dataSource_->titleForFooterInSection(*this, s);
    // A negative height, which also stands in for a missing delegate, asks for the default: the
    // table's own header height when there is a title, else 0. At height 0 no header view is
    // requested, even if there is a title.
    double h = tableDelegate_ ? tableDelegate_->heightForHeaderInSection(*this, s) : -1;
    section.headerHeight = h >= 0 ? h : (title.empty() ? 0 : sectionHeaderHeight_);
    h = tableDelegate_ ? tableDelegate_->heightForFooterInSection(*this, s) : -1;
    section.footerHeight = h >= 0 ? h : (footTitle.empty() ? 0 : sectionFooterHeight_);
    if (section.headerHeight > 0) {
      section.header = tableDelegate_ ? tableDelegate_->viewForHeaderInSection(*this, s) : nullptr;
      if (!section.header && !title.empty()) {
        auto label = std::dynamic_pointer_cast<Label>(titleLabel(s, true, title));
        if (!label) {
          label = std::make_shared<Label>();
          label->setText(title);
          label->setFont(Font::boldSystemFont(16));
          label->setBackgroundColor(palette::kSectionHeader);
        }
        section.header = label;
        // Kept apart from `header` so that titleLabel offers only labels made here, not a view the
        // delegate supplied.
        section.madeHeader = label;
      }
    }
    if (section.footerHeight > 0) {
      section.footer = tableDelegate_ ? tableDelegate_->viewForFooterInSection(*this, s) : nullptr;
      if (!section.footer && !footTitle.empty()) {
        auto label = std::dynamic_pointer_cast<Label>(titleLabel(s, false, footTitle));
        if (!label) {
          label = std::make_shared<Label>();
          label->setText(footTitle);
          label->setFont(Font::systemFont(14));
        }
        section.footer = label;
        section.madeFooter = label;
      }
    }
    y += section.headerHeight;
    int rows = std::max(0, dataSource_->numberOfRowsInSection(*this, s));
    // The budget is shared by all sections: once it is used up, later sections still get their
    // headers and footers but no rows.
    if (rows > rowsLeft) {
      LOG_WARN("table asks for {} rows; showing {}", rows, rowsLeft);
      rows = rowsLeft;
    }
    rowsLeft -= rows;
    section.rowTops.reserve(std::size_t(rows));
    section.rowHeights.reserve(std::size_t(rows));
    for (int r = 0; r < rows; ++r) {
      const double rh = tableDelegate_ ? tableDelegate_->heightForRowAtIndexPath(*this, {s, r}) : rowHeight_;
      section.rowTops.push_back(y);
      // Clamping at 0 keeps the tops from ever decreasing, which the binary searches over rowTops
      // need. Heights 40, 0 and 30 starting at y = 100 give tops 100, 140 and 140 and leave y at
      // 170.
      section.rowHeights.push_back(std::max(0.0, rh));
      y += section.rowHeights.back();
    }
    y += section.footerHeight;
    section.bottom = y;
    if (section.header) {
      // Straight where pinning keeps it: a header that comes back pinned
      // does not move down and up again, and so draws nothing.
      const double pinned =
          std::max(section.top, std::min(bounds().minY() + contentInset().top, section.bottom - section.headerHeight));
      section.header->setFrame({0, pinned, width, section.headerHeight});
      if (section.header->superview() != this) addSubview(section.header);
    }
    if (section.footer) {
      section.footer->setFrame({0, y - section.footerHeight, width, section.footerHeight});
      if (section.footer->superview() != this) addSubview(section.footer);
    }
    sections_.push_back(std::move(section));
  }
  for (const auto& old : before) {
    for (const auto& v : {old.header, old.footer}) {
      if (!v) continue;
      // A view counts as back wherever it turns up, even when a header of one section has become
      // the footer of another.
      const bool back = std::any_of(sections_.begin(), sections_.end(),
                                    [&](const Section& n) { return n.header == v || n.footer == v; });
      if (!back) v->removeFromSuperview();
    }
  }
  if (tableFooter_) {
    tableFooter_->setFrame({0, y, width, tableFooter_->frame().height()});
    y += tableFooter_->frame().height();
  }
  setContentSize({width, y});
}

void TableView::setEditing(bool editing, bool animated) {
  if (editing_ == editing) return;
  editing_ = editing;
  // editing_ is already false here, so cells fetched by the layout inside endMove come up without
  // editing.
  if (!editing_ && move_) endMove(false);
  for (auto& [p, cell] : visible_) prepareCellForEditing(*cell, p);
  (void)animated;
}

void TableView::prepareCellForEditing(TableViewCell& cell, IndexPath p) {
  // The control shows only for rows the data source lets move, and beginMove accepts a touch only
  // on a control that shows.
  cell.setShowsReorderControl(editing_ && dataSource_ && dataSource_->canMoveRowAtIndexPath(*this, p));
  cell.setEditing(editing_);
}

std::optional<IndexPath> TableView::movingRow() const {
  if (!move_) return std::nullopt;
  return move_->from;
}

// Every test runs before move_ is set, so a refused touch leaves no move behind.
bool TableView::beginMove(Point at) {
  if (!editing_ || move_ || !dataSource_) return false;
  const auto p = indexPathForRowAtPoint(at);
  if (!p) return false;
  auto it = visible_.find(*p);
  if (it == visible_.end()) return false;
  const auto& cell = it->second;
  // The grip's frame can be stale until the cell is laid out, and the touch is tested against it
  // below.
  cell->layoutIfNeeded();
  View* grip = cell->showsReorderControl() ? cell->reorderControl() : nullptr;
  // The data source is asked again, as its answer may have changed since the cell was prepared.
  if (!grip || grip->isHidden() || !dataSource_->canMoveRowAtIndexPath(*this, *p)) return false;
  if (!grip->bounds().contains(grip->convertPointFromView(at, this))) return false;
  const Rect r = rectForRowAtIndexPath(*p);
  // The grab is the finger's distance below the row's top: a touch at 215 on a row at 200 keeps
  // 15, so the row does not jump when it starts to follow.
  move_ = Move{*p, cell, at.y - r.y(), r.y()};
  bringSubviewToFront(cell.get());
  return true;
}

// The row whose slot the dragged row's centre lies in, inside its section.
IndexPath TableView::proposedMoveTarget() const {
  const IndexPath from = move_->from;
  const auto& s = sections_[std::size_t(from.section)];
  // The centre is compared with the stored tops, not with the shifted frames, so rows making room
  // do not change the answer. With 40-high rows at 0, 40 and 80, a dragged top of 50 has its
  // centre at 70, which lies in row 1.
  const double centre = move_->y + s.rowHeights[std::size_t(from.row)] / 2;
  const auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), centre);
  int row = it == s.rowTops.begin() ? 0 : int(it - s.rowTops.begin()) - 1;
  row = std::clamp(row, 0, int(s.rowTops.size()) - 1);
  return {from.section, row};
}

void TableView::continueMove(Point at) {
  if (!move_) return;
  const auto& s = sections_[std::size_t(move_->from.section)];
  const double height = s.rowHeights[std::size_t(move_->from.row)];
  // The row cannot leave its section: with rows spanning 100 to 260 and a height of 40, its top
  // stays between 100 and 220. The section holds at least the dragged row, so front() and back()
  // exist.
  move_->y = std::clamp(at.y - move_->grab, s.rowTops.front(), s.rowTops.back() + s.rowHeights.back() - height);
  layoutVisible();
}

void TableView::endMove(bool commit) {
  if (!move_) return;
  const IndexPath from = move_->from;
  // The target is worked out from move_, so it must be read before the reset.
  const IndexPath to = proposedMoveTarget();
  // Back below the headers it was lifted above.
  if (move_->cell && move_->cell->superview() == this) sendSubviewToBack(move_->cell.get());
  // Cleared before the data source is called, so anything it asks of the table finds no move in
  // progress.
  move_.reset();
  if (commit && to != from && dataSource_) {
    // The data source must have changed its own order when this returns, since the reload asks it
    // for the rows again.
    dataSource_->moveRowAtIndexPath(*this, from, to);
    reloadData();
    return;
  }
  layoutVisible();
}

void TableView::reloadData() {
  if (move_) move_.reset();  // the rows they were dragged among are gone
  // The cells on screen stay where they are while the rows are asked for
  // again: a row given back its own cell, unchanged, draws nothing.
  std::vector<std::shared_ptr<TableViewCell>> shown;
  shown.reserve(visible_.size());
  for (auto& [path, cell] : visible_) {
    shown.push_back(cell);
    // Each cell is pooled under the row it showed, which lets the dequeue for that row pick it out
    // again.
    enqueue(cell, path, true);
  }
  // With nothing marked visible, layoutVisible asks the data source for every row on screen, not
  // just new ones.
  visible_.clear();
  computeLayout();
  loaded_ = true;
  // The selection is a position, not an item: it survives a reload as long as a row with that
  // number exists, whatever that row now shows.
  if (selected_ && (selected_->section >= numberOfSections() || selected_->row >= numberOfRowsInSection(selected_->section))) {
    selected_.reset();
  }
  layoutVisible();
  for (auto& cell : shown) {
    // Cells that no row took back leave the view tree here; those with an identifier can still
    // wait in their pool.
    if (cell->superview() != this) continue;
    const bool kept = std::any_of(visible_.begin(), visible_.end(), [&](const auto& v) { return v.second == cell; });
    if (!kept) cell->removeFromSuperview();
  }
}

Rect TableView::rectForRowAtIndexPath(IndexPath p) const {
  if (p.section < 0 || p.section >= int(sections_.size())) return {};
  const auto& s = sections_[std::size_t(p.section)];
  if (p.row < 0 || p.row >= int(s.rowTops.size())) return {};
  return {0, s.rowTops[std::size_t(p.row)], bounds().width(), s.rowHeights[std::size_t(p.row)]};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) const {
  for (std::size_t si = 0; si < sections_.size(); ++si) {
    const auto& s = sections_[si];
    // The row before the first one that starts below the point is the only candidate. Among rows
    // sharing a top, that is the last, so rows without height are passed over. The height test
    // turns away points in a footer or below the rows; x is not looked at.
    auto it = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), point.y);
    if (it == s.rowTops.begin()) continue;
    const std::size_t r = std::size_t(it - s.rowTops.begin()) - 1;
    if (point.y < s.rowTops[r] + s.rowHeights[r]) return IndexPath{int(si), int(r)};
  }
  return std::nullopt;
}

TableViewCell* TableView::cellForRowAtIndexPath(IndexPath p) const {
  auto it = visible_.find(p);
  // A row that is not on screen has no cell, so callers must expect null.
  return it == visible_.end() ? nullptr : it->second.get();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> out;
  for (const auto& [p, cell] : visible_) out.push_back(p);
  return out;
}

// Cells for the rows that meet the visible bounds; the rest go to the pool.
void TableView::layoutVisible() {
  if (!loaded_ || !dataSource_) return;
  const Rect visible = bounds();
  std::map<IndexPath, std::shared_ptr<TableViewCell>> keep;
  std::vector<IndexPath> wanted;
  for (std::size_t si = 0; si < sections_.size(); ++si) {
    const auto& s = sections_[si];
    auto first = std::upper_bound(s.rowTops.begin(), s.rowTops.end(), visible.minY());
    // Steps back one row, since the row that starts above the visible top may still reach into
    // view: with tops 0, 40 and 80 and a visible top of 50, the search stops at row 2 and the loop
    // starts at row 1.
    std::size_t r = first == s.rowTops.begin() ? 0 : std::size_t(first - s.rowTops.begin()) - 1;
    for (; r < s.rowTops.size() && s.rowTops[r] < visible.maxY(); ++r) {
      if (s.rowTops[r] + s.rowHeights[r] <= visible.minY()) continue;
      wanted.push_back({int(si), int(r)});
    }
  }
  for (auto& [p, cell] : visible_) {
    if (std::find(wanted.begin(), wanted.end(), p) != wanted.end()) {
      keep[p] = cell;
    } else {
      // Cells that scrolled out are pooled before any new row asks, so a row coming in can take
      // one of them in the same pass.
      enqueue(cell);
    }
  }
  visible_ = std::move(keep);
  // Raises the pool limit for later calls as soon as more rows fit on screen than before.
  mostVisible_ = std::max(mostVisible_, wanted.size());
  for (const auto& p : wanted) {
    if (visible_.count(p)) continue;
    asking_ = p;
    auto cell = dataSource_->cellForRowAtIndexPath(*this, p);
    asking_.reset();
    if (!cell) {
      LOG_ERROR("table data source gave no cell for row {} of section {}", p.row, p.section);
      // A blank cell takes the row's place in visible_; without it each layout would ask, and log,
      // again.
      cell = std::make_shared<TableViewCell>();
    }
    // A cell the data source keeps itself may still wait in a pool: it is
    // shown now, so no other row may take it.
    if (auto pool = reusable_.find(cell->reuseIdentifier()); pool != reusable_.end()) {
      std::erase_if(pool->second, [&](const Reusable& r) { return r.cell == cell; });
    }
    cell->setFrame(rectForRowAtIndexPath(p));
    // A reused cell may still carry the selection of its former row, and a selected row may have
    // been off screen when it was chosen, so the state is set from selected_ both ways.
    const bool selected = selected_ && *selected_ == p;
    if (cell->isSelected() != selected) cell->setSelected(selected);
    prepareCellForEditing(*cell, p);
    // Still in place from before a reload: it stays below the headers.
    if (cell->superview() != this) insertSubview(cell, 0);
    visible_[p] = cell;
  }
  // Covers the cells that stayed as well, because a drag shifts rows that are already shown.
  for (auto& [p, cell] : visible_) cell->setFrame(frameWhileMoving(p));
  pinHeaders();
}

// While a row is dragged it follows the finger and the rows between its old
// place and the proposed one shift by its height to make room.
Rect TableView::frameWhileMoving(IndexPath p) const {
  Rect r = rectForRowAtIndexPath(p);
  if (!move_ || p.section != move_->from.section) return r;
  const IndexPath from = move_->from;
  if (p == from) {
    r.origin.y = move_->y;
    return r;
  }
  const double height = sections_[std::size_t(from.section)].rowHeights[std::size_t(from.row)];
  const int to = proposedMoveTarget().row;
  // Dragging row 1 to 3 moves rows 2 and 3 up by its height; dragging row 3 to 1 moves rows 1 and
  // 2 down.
  if (from.row < p.row && p.row <= to) r.origin.y -= height;
  if (to <= p.row && p.row < from.row) r.origin.y += height;
  return r;
}

// Section headers stay at the top of the visible area while their section
// scrolls under them, and the next section's header pushes them up.
void TableView::pinHeaders() {
  const double top = bounds().minY() + contentInset().top;
  for (const auto& s : sections_) {
    if (!s.header) continue;
    // For a section from 200 to 500 with a 30-high header, a visible top of 150 leaves the header
    // at 200, one of 300 puts it at 300, and one of 490 holds it at 470, where the section's end
    // pushes it out.
    const double y = std::max(s.top, std::min(top, s.bottom - s.headerHeight));
    Rect frame = s.header->frame();
    frame.origin.y = y;
    s.header->setFrame(frame);
  }
}

void TableView::layoutSubviews() {
  // The reload lays out headers and rows itself at the current width, so nothing is left to do in
  // this pass.
  if (!loaded_ && dataSource_) {
    reloadData();
    return;
  }
  // Headers and footers follow a change of the table's width, as rows do.
  const double width = bounds().width();
  auto follow = [width](const std::shared_ptr<View>& v) {
    if (!v || v->frame().width() == width) return;
    Rect frame = v->frame();
    frame.size.width = width;
    v->setFrame(frame);
  };
  follow(tableHeader_);
  follow(tableFooter_);
  for (const auto& s : sections_) {
    follow(s.header);
    follow(s.footer);
  }
  layoutVisible();
}

void TableView::didScroll() {
  // Cells and pinned headers match the new offset before the base class goes on.
  layoutVisible();
  ScrollView::didScroll();
}

void TableView::selectRowAtIndexPath(IndexPath p, bool animated) {
  if (selected_ && *selected_ != p) {
    if (auto* old = cellForRowAtIndexPath(*selected_)) old->setSelected(false, animated);
  }
  // Recorded even if the row is off screen; its cell is marked when it scrolls in. No delegate
  // call is made here, only in handleTap.
  selected_ = p;
  if (auto* cell = cellForRowAtIndexPath(p)) cell->setSelected(true, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath p, bool animated) {
  // The cell is cleared even when p is not the recorded selection, which then stays as it is.
  if (auto* cell = cellForRowAtIndexPath(p)) cell->setSelected(false, animated);
  if (selected_ && *selected_ == p) selected_.reset();
}

void TableView::scrollToRowAtIndexPath(IndexPath p, bool animated) {
  const Rect r = rectForRowAtIndexPath(p);
  // A row near the end cannot reach the top: with a maximum offset of 600, a row at 900 scrolls
  // only to 600.
  const double y = std::clamp(r.y(), minimumOffset().y, maximumOffset().y);
  setContentOffset({contentOffset().x, y}, animated);
}

void TableView::handleTap(GestureRecognizer& tap) {
  // A tap while the content is still gliding selects nothing.
  if (!allowsSelection_ || isDecelerating()) return;
  const Point at = tap.locationInView(this);
  for (const auto& s : sections_) {
    if (s.header && s.header->frame().contains(at)) return;  // a pinned header covers the row
  }
  if (move_) return;
  // A tap that a control in the row takes (a button in a cell) selects nothing.
  for (View* v = hitTest(at); v && v != this; v = v->superview()) {
    // The climb starts at the deepest view hit, so a tap on a part inside a control counts too; a
    // disabled control lets the tap select the row.
    if (auto* control = dynamic_cast<Control*>(v); control && control->isEnabled()) return;
  }
  const auto p = indexPathForRowAtPoint(at);
  if (!p) return;
  if (selected_ && *selected_ != *p) {
    // Copied, because deselecting resets selected_ and the delegate still needs the old path.
    const IndexPath old = *selected_;
    deselectRowAtIndexPath(old, false);
    if (tableDelegate_) tableDelegate_->didDeselectRowAtIndexPath(*this, old);
  }
  selectRowAtIndexPath(*p, false);
  // Reported for every tap that gets this far, also when the row was already selected.
  if (tableDelegate_) tableDelegate_->didSelectRowAtIndexPath(*this, *p);
}

}  // namespace uikit
