#pragma once

// Pictures of the positions and account screens, painted in code and
// registered by name: the market pictures of the account-not-open page
// ("position_hk_not_open.png", "position_us_not_open.png"), plus the kit's
// button and panel backgrounds these screens use. Safe to call more than once.

namespace jwartwork {

void registerPositionArtwork();

}  // namespace jwartwork
