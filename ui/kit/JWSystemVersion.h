#pragma once

// The phone system's version text, which a few screens check ("7.0" lays the
// screens under the status bar, earlier versions start them below it). The
// stand-in toolkit draws its status bar above the normal windows and starts
// the screens below it, as the systems before 7 did, so that is the default.
// Main thread only.

#include <string>

std::string jwSystemVersion();
// For a host that plays another system.
void jwSetSystemVersion(std::string version);
// True when the version text begins with "7".
bool jwIsSystemVersion7();
