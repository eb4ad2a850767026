#pragma once

// One line of the index panel's ticker (290 × 25): an index's name, last
// price, change and change in percent, the three numbers in the change
// colour. Observing the price is the index's price subscription. Main thread
// only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ObserverToken.h"
#include "ui/uikit/Label.h"
#include "ui/uikit/View.h"

class JQStock;

class JWMiniIndexView : public uikit::View {
 public:
  explicit JWMiniIndexView(const uikit::Rect& frame = {});
  // Stops observing the notification and the stock.
  ~JWMiniIndexView() override;

  // Observes the new stock's price (the labels fill at once); none clears
  // the numbers, which belong to the index the line showed before.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // Renews the observation of the stock held.
  void loginSuccessed();

  // Declared for the line's callers; not used.
  int32_t oldPriceChange() const { return oldPriceChange_; }

  uikit::Label* nameLabel() const { return nameLabel_.get(); }
  uikit::Label* priceLabel() const { return priceLabel_.get(); }
  uikit::Label* changeLabel() const { return changeLabel_.get(); }
  uikit::Label* percentLabel() const { return percentLabel_.get(); }

  struct Texts {
    std::string price, change, percent;
  };
  // "%.2f" of the price, "%+.2f" of the change, "%+.2f%%" of the percent.
  static Texts textsForStock(const JQStock& stock);

 private:
  void setupSubviews();
  void priceChanged();

  int32_t oldPriceChange_ = 0;
  std::shared_ptr<uikit::Label> priceLabel_;
  std::shared_ptr<uikit::Label> changeLabel_;
  std::shared_ptr<uikit::Label> percentLabel_;
  std::shared_ptr<JQStock> stock_;
  std::shared_ptr<uikit::Label> nameLabel_;
  platform::ObserverToken observation_;
  platform::ObserverToken themeObservation_;
};
