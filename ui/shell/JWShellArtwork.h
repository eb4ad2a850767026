#pragma once

// The shell's images, painted in code and registered by name with the image
// catalogue: the first-run guide's background and four pages (each also as
// "_long" for the 568-point screen) and its start button ("guide_login.png"),
// the login screen's drop-down background ("pull_down_bg.png"), the account
// row's delete button ("login_history_delete.png") and the login screen's
// drop-down arrow ("login_history_arrow.png"), the side menu's pieces, and
// (through registerMenuIconArtwork) its row icons and the bar backgrounds.
// Safe to call more than once.

namespace jwartwork {

void registerShellArtwork();

}  // namespace jwartwork
