#pragma once

// The table of the dark lists, on the row fill. Main thread only.

#include "ui/uikit/TableView.h"

class JWBaseTableView : public uikit::TableView {
 public:
  explicit JWBaseTableView(const uikit::Rect& frame = {});
};
