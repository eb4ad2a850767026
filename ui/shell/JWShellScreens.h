#pragma once

// Registers the shell's screens by class name: the login screen and its
// navigation controller ("JWLoginViewController_nav"), the root
// (JWMenuController), registration (JWRegisterController) and login binding
// (JWLoginBindController), the settings, about and text pages, and the
// stand-ins of the screens later steps build (JWSharedBindController, the
// order tickets and the side menu's destinations). A stand-in is registered
// only under a name nobody registered yet, so a real screen registered
// first wins, and one registered later replaces it. Safe to call again.

void registerShellScreens();
