#pragma once

// Stand-in of the registration screen until it is built; the login screen
// pushes it from its register button.

#include "ui/shell/JWStandInController.h"

class JWRegisterController : public JWStandInController {
 public:
  JWRegisterController() : JWStandInController("注册", "注册将在后续版本提供") {}
  int controllerFrom() const { return controllerFrom_; }
  void setControllerFrom(int from) { controllerFrom_ = from; }

 private:
  int controllerFrom_ = 0;
};
