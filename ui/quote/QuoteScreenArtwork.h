#pragma once

// The quote screens' own images, painted in code and registered by name: the
// tool bar's watch-list button backgrounds ("btn_quote_add.png",
// "btn_quote_delete.png"), the switching veil's still picture of a quote
// screen ("quote_veil_480.png", "quote_veil_568.png" and their "_ios7"
// forms, which include the status bar), the chart-type segments
// ("chart_seg_selected.png", "chart_seg_unselected.png"), the landscape
// bar's chosen root button ("landscape_indication_selected.png") and the
// chart panel's minute button ("kline_root_button.png"). Safe to call more
// than once; registering the quote screens calls it.

namespace quoteartwork {

void registerQuoteScreenArtwork();

}  // namespace quoteartwork
