/*
 * Shows the title in a label made on first use and refits it on every call, then hands the title
 * to the base class.
 */
#include "ui/kit/JWBaseTableViewController.h"

#include "ui/kit/JWTitleLabel.h"

using namespace uikit;

void JWBaseTableViewController::setTitle(const std::string& title) {
  auto& item = navigationItem();
  if (!item.titleView) item.titleView = jwtitle::makeTitleLabel(false);
  // A title view of another type keeps its content and is only resized.
  if (auto* label = dynamic_cast<Label*>(item.titleView.get())) {
    label->setText(title);
  }
  item.titleView->sizeToFit();
  TableViewController::setTitle(title);
}
