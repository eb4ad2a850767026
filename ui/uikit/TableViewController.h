#pragma once

// A screen whose view is a table, serving as the table's data source and
// delegate; subclasses answer the rows.

#include <memory>

#include "ui/uikit/TableView.h"
#include "ui/uikit/ViewController.h"

namespace uikit {

class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  TableViewController() = default;
  ~TableViewController() override;

  TableView* tableView();
  void loadView() override;
  void viewWillAppear(bool animated) override;

  int numberOfRowsInSection(TableView&, int) override { return 0; }
  std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView&, IndexPath) override;
};

}  // namespace uikit
