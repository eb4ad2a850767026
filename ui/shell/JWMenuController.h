#pragma once

// Stand-in of the root menu screen until the side menu and the watch list
// are built: the main screen after login, with the user's account number.
// Like the real one it asks for the first-run guide whenever it appears.

#include <memory>

#include "ui/shell/JWStandInController.h"

class JWIndexController;
#include "ui/uikit/Label.h"

class JWMenuController : public JWStandInController {
 public:
  JWMenuController();
  ~JWMenuController() override;

  // The index panel's collapsed and expanded heights at the bottom.
  static constexpr double kIndexPanelHeight = 50;
  static constexpr double kIndexDetailsHeight = 236;

  uikit::Label* accountLabel() const { return accountLabel_.get(); }
  JWIndexController* indexPanel() const { return indexPanel_.get(); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

 private:
  void placeIndexPanel();

  std::shared_ptr<uikit::Label> accountLabel_;
  std::shared_ptr<JWIndexController> indexPanel_;
};
