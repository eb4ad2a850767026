/*
 * Fills the table's own background with the row fill at construction; a later setBackgroundColor
 * replaces it.
 */
#include "ui/kit/JWBaseTableView.h"

#include "ui/kit/JWTableViewCell.h"

JWBaseTableView::JWBaseTableView(const uikit::Rect& frame) : uikit::TableView(frame) {
  setBackgroundColor(jwcell::rowFill());
}
