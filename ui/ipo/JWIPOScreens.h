#pragma once

// Makes the IPO screens reachable by class name through the screen
// registry: "JWIPOSSubscribeController", "JWIPOSSubscribeController_nav"
// (the navigation controller whose first screen it is) and
// "JWIPOSHistoryController". The prospectus opens in the in-app web page
// ("JWWebViewController"), which the shell registers. Safe to call more
// than once. Main thread only.

void registerIpoScreens();
