#pragma once

// The "more" menu: the trade button in its bar and rows for the account,
// conditional orders, notices, feedback, about, settings and the warrant
// finder. Main thread only.

#include <memory>

#include "ui/shell/JWSettingController.h"

class JWMoreController : public JWStaticTableController {
 public:
  JWMoreController();

  uikit::Button* tradeButton() const { return tradeButton_.get(); }
  JWMoreTableViewCell* accountCell() const { return cells_[0].get(); }
  JWMoreTableViewCell* triggerCell() const { return cells_[1].get(); }
  JWMoreTableViewCell* noticeCell() const { return cells_[2].get(); }
  JWMoreTableViewCell* feedbackCell() const { return cells_[3].get(); }
  JWMoreTableViewCell* aboutCell() const { return cells_[4].get(); }
  JWMoreTableViewCell* settingCell() const { return cells_[5].get(); }
  JWMoreTableViewCell* warrantCell() const { return cells_[6].get(); }

  void viewDidLoad() override;
  void didSelectRowAtIndexPath(uikit::TableView& table, uikit::IndexPath path) override;

 private:
  std::shared_ptr<uikit::Button> tradeButton_;
  std::shared_ptr<JWMoreTableViewCell> cells_[7];
};
