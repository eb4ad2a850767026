#pragma once

// The kit's images, painted in code and registered by name with the image
// catalogue: the bar's back button ("topbtn_back.png") and the bar's plain
// button ("topbtn_finish.png"). Safe to call more than once.

namespace jwartwork {

void registerKitArtwork();

}  // namespace jwartwork
