#pragma once

// Makes the IPO screens reachable by class name through the screen
// registry: "JWIPOSSubscribeController", "JWIPOSSubscribeController_nav"
// (the navigation controller whose first screen it is) and
// "JWIPOSHistoryController". The prospectus opens in the in-app web page
// ("JWWebViewController"), which the shell registers. Safe to call more
// than once. `webSessionKey` gives the logged-in user's web session key the
// IPO requests carry (the trade service's, which the shell reaches); the
// screens send to `manager` (the application delegate's), held weakly, so a
// screen made after it went sends nothing. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

class JWIPOManager;

void registerIpoScreens(std::function<std::optional<std::string>()> webSessionKey, std::weak_ptr<JWIPOManager> manager);
