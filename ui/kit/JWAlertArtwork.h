#pragma once

// The pictures of the alert, the status-bar notices, the progress overlay and
// the coach-mark tips, painted in code and registered by name with the image
// catalogue: button backgrounds by button type, the check box, the password
// field's frame, the notice icons and bar backgrounds, the overlay's panel
// and close button, and one full-screen picture per tip. Safe to call more
// than once. Main thread only.

namespace jwartwork {

void registerAlertArtwork();

}  // namespace jwartwork
