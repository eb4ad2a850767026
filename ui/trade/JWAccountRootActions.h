#pragma once

// What the account screens ask of the window's root container: show its
// centre panel (before a coach mark) and switch the quotes to real time.
// The root implements it; a screen finds it through the application window.

class JWAccountRootActions {
 public:
  virtual ~JWAccountRootActions() = default;
  virtual void showCenterPanelControllerAnimated(bool animated) = 0;
  virtual void exchangeQuoteToRealtime() = 0;

  // The application window's root, when it answers these.
  static JWAccountRootActions* windowRoot();
};
