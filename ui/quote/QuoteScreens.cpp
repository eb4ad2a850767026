/*
 * Ties each quote screen's identifier to a maker, so that a screen can be created from its
 * identifier alone. Each maker written here returns a new controller; the other classes register
 * themselves through their own static methods. The images go in first and the fallback web view
 * last.
 */
#include "ui/quote/QuoteScreens.h"

#include "ui/quote/JWChartLanscapeController.h"
#include "ui/quote/JWKLineController.h"
#include "ui/quote/JWNewsDetailsController.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/JWQuoteNavController.h"
#include "ui/quote/JWQuoteTopController.h"
#include "ui/quote/JWSymbolPickerController.h"
#include "ui/quote/JWSymbolsController.h"
#include "ui/quote/JWTextWebView.h"
#include "ui/quote/JWTickerController.h"
#include "ui/quote/JWWarrantKingController.h"
#include "ui/quote/QuoteScreenArtwork.h"
#include "ui/uikit/ScreenRegistry.h"

using uikit::ScreenRegistry;

void registerQuoteScreens() {
  // Has its own guard against a second run, while the screen registrations below are repeated on
  // each call.
  quoteartwork::registerQuoteScreenArtwork();
  ScreenRegistry::registerScreen(JWQuoteController::kIdentifier, [] { return std::make_shared<JWQuoteController>(); });
  ScreenRegistry::registerScreen(JWQuoteTopController::kIdentifier,
                                 [] { return std::make_shared<JWQuoteTopController>(); });
  ScreenRegistry::registerScreen(JWKLineController::kIdentifier, [] { return std::make_shared<JWKLineController>(); });
  ScreenRegistry::registerScreen(JWChartLanscapeController::kIdentifier,
                                 [] { return std::make_shared<JWChartLanscapeController>(); });
  ScreenRegistry::registerScreen(JWQuoteVeilController::kIdentifier,
                                 [] { return std::make_shared<JWQuoteVeilController>(); });
  JWNewsDetailsController::registerScreen();
  JWTickerController::registerScreen();
  JWSymbolsController::registerScreens();
  JWSymbolPickerController::registerScreen();
  JWWarrantKingController::registerScreens();
  // A web view maker that is already there is kept; one meant to win must be registered before
  // this call.
  if (!uikit::WebView::hasMaker()) JWTextWebView::registerAsWebView();
}
