#pragma once

// Registers the shell's screens by class name: the login screen and its
// navigation controller ("JWLoginViewController_nav"), the root
// (JWMenuController), registration (JWRegisterController) and login binding
// (JWLoginBindController), the mail box, feedback, sharing, the in-app web
// page, and the settings, about and text pages. Safe to call again.

void registerShellScreens();
