#pragma once

// Posted on the main queue by the side-panel container (ui/shell's
// XPSidePanelController) as soon as a panel starts to slide into view; object:
// nil. Screens below the container (the order ticket, the warrant finder)
// close their keyboards on it, so the name lives here, where they reach it.
inline constexpr const char* kNotifySidePanelControllerChangeState = "kNotifySidePanelControllerChangeState";
