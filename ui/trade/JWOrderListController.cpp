/*
 * Runs the tables of an order list from descriptions supplied by the derived screen. addTable
 * stores a Rows value beside its table, and each later question from a table is answered by
 * finding that entry through rowsOf and calling its functions. The open row is a single number
 * shared by all the tables, and a change to it shows only after a reload. Taps and account changes
 * reach the screen through weak pointers, so neither keeps it alive.
 */
#include "ui/trade/JWOrderListController.h"

#include <algorithm>

#include "engine/core/JQSubAccount.h"
#include "ui/kit/JWTableViewCell.h"
#include "ui/uikit/TapGestureRecognizer.h"
#include "ui/uikit/Touch.h"

using namespace uikit;

// Tables and taps are shared and may outlive the screen, while the answers_ they point to is a
// member of it.
JWOrderListController::~JWOrderListController() {
  for (auto& table : tables_) {
    table.view->setDataSource(nullptr);
    table.view->setTableDelegate(nullptr);
  }
  for (auto& tap : taps_) tap->setDelegate(nullptr);
}

std::shared_ptr<TableView> JWOrderListController::addTable(View& parent, const Rect& frame, unsigned mask, Rows rows) {
  auto table = std::make_shared<TableView>(frame);
  table->setAutoresizingMask(mask);
  table->setBackgroundColor(Color::clear());
  table->setDataSource(&answers_);
  table->setTableDelegate(&answers_);
  parent.addSubview(table);
  // Until this entry is stored rowsOf does not know the table, and its questions get the fallback
  // answers.
  tables_.push_back({table, std::move(rows)});
  return table;
}

std::shared_ptr<TapGestureRecognizer> JWOrderListController::addTap(
    View& view, std::function<void(JWOrderListController&)> action) {
  // Needs the screen to be owned by a shared_ptr already. Called from a constructor, it would give
  // an empty pointer and the action would never run.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto tap = std::make_shared<TapGestureRecognizer>([weak, action = std::move(action)](GestureRecognizer& g) {
    if (g.state() != GestureRecognizer::Recognized) return;
    if (auto self = std::static_pointer_cast<JWOrderListController>(weak.lock())) action(*self);
  });
  tap->setDelegate(&answers_);
  // The tap only watches: the touched view still gets its touches.
  tap->setCancelsTouchesInView(false);
  view.addGestureRecognizer(tap);
  taps_.push_back(tap);
  return tap;
}

platform::ObserverToken JWOrderListController::observeAccount(const char* key,
                                                              std::function<void(JWOrderListController&)> refresh) {
  auto account = subAccount();
  // Without an account the caller gets an empty token and `refresh` is not called, not even once.
  if (!account) return {};
  std::weak_ptr<ViewController> weak = weak_from_this();
  return account->observe(key, platform::ObservingOptions::Initial | platform::ObservingOptions::New,
                          [weak, refresh = std::move(refresh)](const platform::ObservedChange&) {
                            if (auto self = std::static_pointer_cast<JWOrderListController>(weak.lock()))
                              refresh(*self);
                          });
}

bool JWOrderListController::touchOnRow(const Touch& touch) {
  // Climbs from the touched view to the root, so a touch on a label or button inside a cell counts
  // as on the row.
  for (View* v = touch.view(); v; v = v->superview())
    if (dynamic_cast<TableViewCell*>(v)) return true;
  return false;
}

bool JWOrderListController::gestureRecognizerShouldReceiveTouch(GestureRecognizer&, const Touch& touch) {
  return !touchOnRow(touch);
}

void JWOrderListController::closeOpenRow() {
  if (openRow_ == kNoRow) return;
  // Reset before the reload, because heightForRowAtIndexPath reads it while the tables ask again.
  openRow_ = kNoRow;
  for (auto& table : tables_) table.view->reloadData();
}

// Matches by address. The result points into tables_, so it must not be kept across a call to
// addTable.
const JWOrderListController::Rows* JWOrderListController::rowsOf(const TableView& table) const {
  for (const auto& t : tables_)
    if (t.view.get() == &table) return &t.rows;
  return nullptr;
}

// With three entries, rows 0 to 2 pass. Row 0 of an empty list fails, which is how the placeholder
// is told from an entry.
bool JWOrderListController::inList(const Rows& rows, IndexPath path) {
  return path.row >= 0 && std::size_t(path.row) < rows.count();
}

int JWOrderListController::numberOfRowsInSection(TableView& table, int) {
  const Rows* rows = rowsOf(table);
  // An empty list still reports one row, the placeholder; five entries report five.
  return std::max<int>(1, rows ? int(rows->count()) : 0);
}

std::shared_ptr<TableViewCell> JWOrderListController::cellForRowAtIndexPath(TableView& table, IndexPath path) {
  const Rows* rows = rowsOf(table);
  if (!rows || !inList(*rows, path))
    return rows && rows->empty ? rows->empty(table) : JWTableViewCell::noDataCell(table);
  return rows->row(table, std::size_t(path.row));
}

double JWOrderListController::heightForRowAtIndexPath(TableView& table, IndexPath path) {
  const Rows* rows = rowsOf(table);
  if (!rows) return 0;
  // The count is checked so that the placeholder keeps the normal height even if openRow_ is 0.
  return rows->count() > 0 && path.row == openRow_ ? rows->openRowHeight : rows->rowHeight;
}

double JWOrderListController::heightForHeaderInSection(TableView& table, int) {
  const Rows* rows = rowsOf(table);
  return rows ? rows->headerHeight : 0;
}

std::shared_ptr<View> JWOrderListController::viewForHeaderInSection(TableView& table, int) {
  const Rows* rows = rowsOf(table);
  return rows && rows->header ? rows->header(table) : nullptr;
}

void JWOrderListController::didSelectRowAtIndexPath(TableView& table, IndexPath path) {
  // Done before the checks, so a touch on the placeholder is deselected too.
  table.deselectRowAtIndexPath(path, false);
  const Rows* rows = rowsOf(table);
  if (!rows || !inList(*rows, path) || !rows->select) return;
  rows->select(table, std::size_t(path.row));
}
