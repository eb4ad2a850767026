#pragma once

// Registers the positions screen ("JWAccountController" and its navigation
// controller), the capital account, the quote screen's position panel and
// the side menu's account summary under their class names.
void registerPositionScreens();
