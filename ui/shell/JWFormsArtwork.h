#pragma once

// The images of the registration, login-binding and feedback forms, drawn:
// the check box, the tick and cross behind a field, the round choice marks
// and the form's box. Safe to call again.

namespace jwartwork {
void registerFormsArtwork();
}
