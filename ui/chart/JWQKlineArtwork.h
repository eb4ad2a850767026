#pragma once

// The K-line main pane's zoom buttons, painted in code and registered by
// name with the image catalogue ("quote_chart_zoom_in",
// "quote_chart_zoom_out"). Safe to call more than once. Main thread only.

void registerKlineArtwork();
