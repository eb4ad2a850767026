#pragma once

// Stand-in of the login-and-bind screen until it is built; the login screen
// pushes it when an open-platform identity belongs to no account.

#include "ui/shell/JWStandInController.h"

class JWLoginBindController : public JWStandInController {
 public:
  JWLoginBindController() : JWStandInController("绑定账号", "登录并绑定将在后续版本提供") {}
};
