#pragma once

// The order screens' images, painted in code and registered by name: the
// row buttons (cancel, delete, pause, begin, quote), the selected tab, the
// calendar panel's buttons and the picker's tool bar. Safe to call more than once.

namespace jwartwork {

void registerOrdersArtwork();

}  // namespace jwartwork
