#pragma once

// Registers the quote screens with the screen registry by class name: the
// quote screen and its parts, the landscape chart, the veil of stock
// switching, the article page, the ticks, the watch list, the stock search
// and the warrant screens; the text web view unless a web view is
// registered. Safe to call again.
void registerQuoteScreens();
