#pragma once

// The quote screen's top block: price, change and percent, the day's high,
// low, open and last close, and the key-figure grid. It observes the stock's
// "price" and "simple" while it holds the stock.

#include <memory>

#include "platform/ObserverToken.h"
#include "ui/kit/JWBaseViewController.h"
#include "ui/uikit/Label.h"

class JQStock;
class JWStockSimpleView;

class JWQuoteTopController : public JWBaseViewController {
 public:
  static constexpr const char* kIdentifier = "JWQuoteTopController";

  JWQuoteTopController();
  ~JWQuoteTopController() override;

  // Only a different stock moves the observations; none ends them.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }

  void loadView() override;
  void viewDidLoad() override;

  uikit::Label* priceLabel() const { return priceLabel_.get(); }
  uikit::Label* changeLabel() const { return changeLabel_.get(); }
  uikit::Label* percentLabel() const { return percentLabel_.get(); }
  uikit::Label* highLabel() const { return highLabel_.get(); }
  uikit::Label* lowLabel() const { return lowLabel_.get(); }
  uikit::Label* openPriceLabel() const { return openPriceLabel_.get(); }
  uikit::Label* closePriceLabel() const { return closePriceLabel_.get(); }
  JWStockSimpleView* simpleView() const { return simpleView_.get(); }
  uikit::Label* locHighLabel() const { return locHighLabel_.get(); }
  uikit::Label* locLowLabel() const { return locLowLabel_.get(); }
  uikit::Label* locOpenLabel() const { return locOpenLabel_.get(); }
  uikit::Label* locCloseLabel() const { return locCloseLabel_.get(); }

 private:
  void priceChanged();
  void simpleChanged();

  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<uikit::Label> priceLabel_, changeLabel_, percentLabel_;
  std::shared_ptr<uikit::Label> highLabel_, lowLabel_, openPriceLabel_, closePriceLabel_;
  std::shared_ptr<uikit::Label> locHighLabel_, locLowLabel_, locOpenLabel_, locCloseLabel_;
  std::shared_ptr<JWStockSimpleView> simpleView_;
  platform::ObserverToken priceObservation_;
  platform::ObserverToken simpleObservation_;
};
