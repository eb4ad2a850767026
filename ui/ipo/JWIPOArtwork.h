#pragma once

// The images of the IPO screens, painted in code and registered by name
// with the image catalogue: the rows' card ("ipo_cell_bg.png"), the red
// button ("btn_red.png") and the quantity list's title strip
// ("ipo_price_list_title_bg.png"); also the kit's images they use. Safe to
// call more than once. Main thread only.

namespace jwartwork {

void registerIpoArtwork();

}  // namespace jwartwork
