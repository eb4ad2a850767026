#pragma once

// One level row of the order book: the title ("买1".."卖10"), the price in the
// change colour, the volume and the order count. A changed volume or count
// flashes its cell in the rise or fall colour; a touch highlights the cells
// and reports the level to the delegate. Flashes and highlights clear 1.0 s
// after the row's last redraw: the row has one clear timer, re-armed by each
// redraw that shows one and cancelled with the row. Main thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/Timer.h"
#include "ui/uikit/View.h"

class JQSprite;
class JQStock;
class JWSpriteDelegate;

class JWSpriteItem : public uikit::View {
 public:
  static constexpr int kSelectionTitle = 1;
  static constexpr int kSelectionPrice = 2;
  static constexpr int kSelectionOther = 3;

  explicit JWSpriteItem(const uikit::Rect& frame = {});
  ~JWSpriteItem() override;

  // Fixes side, rank and title; resets the colours and the texts to "-".
  void setIsAsk(bool isAsk, bool isFirstItem, unsigned flag);
  bool isAsk() const { return isAsk_; }
  bool isFirstItem() const { return isFirstItem_; }
  unsigned flag() const { return flag_; }
  const std::string& title() const { return title_; }

  // Keeps the previous value in oldShouldDisplayAllData; does not redraw.
  void setShouldDisplayAllData(bool display);
  bool shouldDisplayAllData() const { return shouldDisplayAllData_; }
  bool oldShouldDisplayAllData() const { return oldShouldDisplayAllData_; }

  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  void setStock(std::shared_ptr<JQStock> stock) { stock_ = std::move(stock); }
  std::shared_ptr<JWSpriteDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<JWSpriteDelegate> delegate) { delegate_ = std::move(delegate); }

  // Applies a level (nullptr reads as a level of zeros).
  void setSprite(std::shared_ptr<JQSprite> sprite);
  const std::shared_ptr<JQSprite>& sprite() const { return sprite_; }

  // Clears every flash and highlight at once, when one is showing.
  void refreshViewAfterAnimatedBackgroundColor();
  // The style is accepted and has no effect.
  void getWidthsWithStyle(int style);

  // --- what the row shows ---
  bool shouldUpdate() const { return shouldUpdate_; }
  // "%.3f" at first; chosen again from the first price of each new stock.
  std::string priceFormat() const;
  int priceDecimals() const { return priceDecimals_; }
  const std::string& priceText() const { return priceText_; }
  const std::string& volumeText() const { return volumeText_; }
  const std::string& countText() const { return countText_; }
  uikit::Color priceColor() const { return priceColor_; }
  uikit::Color rowBackground() const { return rowBackground_; }
  const std::optional<uikit::Color>& titleBackground() const { return titleBackground_; }
  const std::optional<uikit::Color>& priceBackground() const { return priceBackground_; }
  uikit::Color volumeBackground() const { return volumeBackground_; }
  uikit::Color countBackground() const { return countBackground_; }
  // A clear is due.
  bool isClearPending() const { return clearTimer_.isActive(); }
  // How often the row asked to be redrawn: each call repaints this row only.
  std::size_t redrawCount() const { return redrawCount_; }

  void layoutSubviews() override;
  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  void touchesBegan(const uikit::TouchList& touches) override;

  // Decimals for the first price (thousandths) of a stock in a row: 3 below
  // 100, 2 below 1000, 1 below 10000, 0 below 100000, else 3.
  static int priceDecimalsForPrice(uint32_t price);
  // The index futures and the index whose deeper levels need the user's flag.
  static bool isFuturesCode(const std::string& code);

 private:
  void redraw();

  bool isAsk_ = false;
  bool isFirstItem_ = false;
  unsigned flag_ = 0;
  std::string title_;
  bool shouldDisplayAllData_ = true;
  bool oldShouldDisplayAllData_ = true;
  bool shouldUpdate_ = false;
  std::shared_ptr<JQStock> stock_;
  std::weak_ptr<JWSpriteDelegate> delegate_;
  std::shared_ptr<JQSprite> sprite_;

  int priceDecimals_ = 3;
  std::string priceText_ = "-";
  std::string volumeText_ = "-";
  std::string countText_ = "-";
  uikit::Color rowBackground_;
  uikit::Color titleColor_;
  uikit::Font titleFont_;
  uikit::Color priceColor_;
  std::optional<uikit::Color> titleBackground_;
  std::optional<uikit::Color> priceBackground_;
  uikit::Color volumeBackground_;
  uikit::Color countBackground_;
  uikit::Rect titleCell_, priceCell_, volumeCell_, volumeTextBox_, countCell_, countTextBox_;

  platform::Timer clearTimer_;
  std::size_t redrawCount_ = 0;
};
