/*
 * Makes a table the controller's view, with the controller as its data source and delegate, and
 * reloads it whenever the view is about to appear.
 */
#include "ui/uikit/TableViewController.h"

#include "ui/uikit/Screen.h"

namespace uikit {

// The table keeps plain pointers to this object and, being shared, may outlive it, so both are
// cleared here.
TableViewController::~TableViewController() {
  if (auto* table = isViewLoaded() ? dynamic_cast<TableView*>(view().get()) : nullptr) {
    table->setDataSource(nullptr);
    table->setTableDelegate(nullptr);
  }
}

TableView* TableViewController::tableView() { return dynamic_cast<TableView*>(view().get()); }

void TableViewController::loadView() {
  auto table = std::make_shared<TableView>(Screen::applicationFrame());
  table->setDataSource(this);
  table->setTableDelegate(this);
  setView(table);
}

void TableViewController::viewWillAppear(bool) {
  if (auto* table = tableView()) table->reloadData();
}

std::shared_ptr<TableViewCell> TableViewController::cellForRowAtIndexPath(TableView& table, IndexPath) {
  auto cell = table.dequeueReusableCellWithIdentifier("cell");
  return cell ? cell : std::make_shared<TableViewCell>("cell");
}

}  // namespace uikit
