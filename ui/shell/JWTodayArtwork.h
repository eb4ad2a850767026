#pragma once

// The today card's images, painted in code and registered by name with the
// image catalogue: the eleven badges ("tired_1" to "tired_5", "happy_1" to
// "happy_3", "sad_1" to "sad_3"), each also as "<name>_big" for the shared
// picture, and the backgrounds of the card ("shared_bg.png") and of the
// picture ("shared_bg_big.png"), both stretchable with caps of 10 points;
// and the button faces the card's choices wear. Safe to call more than once.

namespace jwartwork {

void registerTodayArtwork();

}  // namespace jwartwork
