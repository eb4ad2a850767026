#pragma once

// The base of the table screens of the settings, more-menu and about pages:
// the title label of the screen base, left-aligned, showing the latest title.

#include <string>

#include "ui/uikit/TableViewController.h"

class JWBaseTableViewController : public uikit::TableViewController {
 public:
  JWBaseTableViewController() = default;

  // Every call shows the new title, in the label made by the first.
  void setTitle(const std::string& title) override;
};
