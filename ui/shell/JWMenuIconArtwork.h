#pragma once

// More of the shell's images, painted in code and registered by name: the
// side menu's row icons ("menu_watchlist.png" and the others JWMenuItem
// names; the Hong Kong and US rows carry a small market tag), the
// navigation bar's background ("nav_bg.png", stretchable with caps of 5) and
// the share editor's top strip ("menu_bg.png", caps of 10). Safe to call
// more than once; registerShellArtwork calls it.

namespace jwartwork {

void registerMenuIconArtwork();

}  // namespace jwartwork
