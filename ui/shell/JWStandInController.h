#pragma once

// A screen that holds the place of one a later step builds: its title in the
// navigation bar and a line saying what will be here. Every stand-in of the
// shell is registered under the real screen's class name, so the real
// screen replaces it by registering under that name.

#include <memory>
#include <string>

#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Label.h"

class JWStandInController : public JWBaseViewController {
 public:
  JWStandInController(std::string title, std::string note);

  const std::string& note() const { return note_; }
  uikit::Label* noteLabel() const { return noteLabel_.get(); }

  void viewDidLoad() override;

 private:
  std::string note_;
  std::shared_ptr<uikit::Label> noteLabel_;
};
