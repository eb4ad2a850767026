#pragma once

// The content of the navigation-bar price title: the stock's code on the
// upper half; its price, change and change in percent on the lower half, in
// the change colour. Observing the price is the stock's summary
// subscription. Main thread only.

#include <memory>
#include <string>

#include "platform/ObserverToken.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/View.h"

class JQStock;

class JWMiniStockPriceView : public uikit::View {
 public:
  explicit JWMiniStockPriceView(const uikit::Rect& frame = {});
  ~JWMiniStockPriceView() override;

  // Only a different stock changes anything; none ends the observation.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // Writes the price, change and percent of the stock held.
  void refreshDataForStockInfo();

  uikit::Label* codeLabel() const { return codeLabel_.get(); }
  uikit::Label* priceLabel() const { return priceLabel_.get(); }
  uikit::Label* changeLabel() const { return changeLabel_.get(); }
  uikit::Label* percentLabel() const { return percentLabel_.get(); }

  struct Texts {
    std::string price, change, percent;
  };
  // An index (type 6) without decimals and its change with one; others three.
  static Texts textsForStock(const JQStock& stock);
  // The stock's change and percent as they follow from its two prices.
  static int changeOf(const JQStock& stock);
  static float percentOf(const JQStock& stock);

 private:
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<uikit::Label> codeLabel_;
  std::shared_ptr<uikit::Label> priceLabel_;
  std::shared_ptr<uikit::Label> changeLabel_;
  std::shared_ptr<uikit::Label> percentLabel_;
  platform::ObserverToken observation_;
};
