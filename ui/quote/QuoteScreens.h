#pragma once

// Registers the quote screens with the screen registry by class name: the
// quote screen and its parts, the landscape chart, the veil of stock
// switching and the article page; the position panel's and the web page's
// stand-ins unless the real ones are registered. Safe to call again.
void registerQuoteScreens();
