#pragma once

// The order book: ten bid rows on the left and ten ask rows on the right, of
// which the first 5 or 10 per side are fed from the stock's live depth or,
// in click-refresh mode, from the last refreshed quote. Observing the live
// depth is the stock's order-book subscription. A user with delayed quotes
// sees only the best prices, so the view follows the user's quote state for
// its whole life. Main thread only.
//
// Hosts size the view: 117 points high shows 5 levels, 234 shows 10 (rows
// beyond the height lie outside it).

#include <memory>
#include <vector>

#include "engine/core/JQHandicapData.h"
#include "platform/ObserverToken.h"
#include "ui/quote/JWSpriteItem.h"
#include "ui/uikit/View.h"

class JQSprite;
class JQStock;
class JWSpriteDelegate;

class JWSpriteView : public uikit::View {
 public:
  using Levels = JQHandicapData<JQSprite>::Array;
  using Items = std::vector<std::shared_ptr<JWSpriteItem>>;

  explicit JWSpriteView(const uikit::Rect& frame = {});
  // Shows no stock first (ending the stock's observations), then stops
  // following the user.
  ~JWSpriteView() override;

  // Shows `stock` (or none). The style is accepted and has no effect. The
  // same stock again changes nothing; a new stock turns click-refresh off.
  void updateSpriteViewWithStock(std::shared_ptr<JQStock> stock, int style);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }

  bool isFive() const { return five_; }
  // Rebuilds the rows (handing them the delegate) and feeds them again.
  void setFive(bool five);
  bool shouldUseClickRefreshPrice() const { return shouldUseClickRefreshPrice_; }
  // Takes effect with the next lists of the chosen source. Set it after the stock.
  void setShouldUseClickRefreshPrice(bool use);
  std::shared_ptr<JWSpriteDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<JWSpriteDelegate> delegate);

  // NO when the user's quote server is delayed and the live depth is shown.
  bool shouldDisplayAllData() const;
  // Feeds the first 5 or 10 rows of each side from the lists held.
  void updateData();
  // The style has no effect: removes every subview and builds 10 rows a side.
  void setupPropertiesWithStyle(int style);

  int levelCount() const { return five_ ? 5 : 10; }
  const Items& buyItems() const { return buyItems_; }
  const Items& askItems() const { return askItems_; }
  const Levels& buyArray() const { return buyArray_; }
  const Levels& askArray() const { return askArray_; }

 private:
  void takeList(bool clickRefresh, bool ask);
  void feed(const Items& items, const Levels& levels);

  bool five_ = false;
  bool shouldUseClickRefreshPrice_ = false;
  std::shared_ptr<JQStock> stock_;
  std::weak_ptr<JWSpriteDelegate> delegate_;
  Levels buyArray_;
  Levels askArray_;
  Items buyItems_;
  Items askItems_;
  std::vector<platform::ObserverToken> stockObservations_;
  std::vector<platform::ObserverToken> userObservations_;
};
