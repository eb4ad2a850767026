#pragma once

// The framed box of the preset-quantity rows, "Login_box.png", painted in
// code and registered by name. The account forms of the shell draw the same
// box, so they register it through here. The settings screen's bar button
// comes with it. Safe to call more than once.

namespace jwartwork {

void registerCommonQuantArtwork();

}  // namespace jwartwork
