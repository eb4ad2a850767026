#pragma once

// The 30-point strip with an underlying's name, price, change and percent,
// the numbers in the change colour. The warrant finder shows it over its
// list and the quote screen as a warrant's header. Observing the price is the
// underlying's subscription. Main thread only.

#include <array>
#include <memory>
#include <string>

#include "platform/ObserverToken.h"
#include "ui/uikit/Color.h"
#include "ui/uikit/View.h"

class JQStock;
class JWWarrantUnderylingStockInfoView;

class JWUnderylingStockInfoViewDelegate {
 public:
  virtual ~JWUnderylingStockInfoViewDelegate() = default;
  // Optional.
  virtual void underylingStockViewDidTouched(JWWarrantUnderylingStockInfoView& /*view*/) {}
};

class JWWarrantUnderylingStockInfoView : public uikit::View {
 public:
  explicit JWWarrantUnderylingStockInfoView(const uikit::Rect& frame = {});
  ~JWWarrantUnderylingStockInfoView() override;

  // The same stock again changes nothing; none leaves the background alone.
  void setUnderylingStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& underylingStock() const { return underylingStock_; }
  void setDelegate(std::weak_ptr<JWUnderylingStockInfoViewDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<JWUnderylingStockInfoViewDelegate> delegate() const { return delegate_.lock(); }

  struct Text {
    std::string text;
    uikit::Color color;
  };
  // Price ("jwPriceDisplayString"), change ("%+.3f") and percent ("%+.2f%%").
  static std::array<Text, 3> numberTexts(const JQStock& stock);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;
  void touchesBegan(const uikit::TouchList& touches) override;

 private:
  std::shared_ptr<JQStock> underylingStock_;
  std::weak_ptr<JWUnderylingStockInfoViewDelegate> delegate_;
  platform::ObserverToken observation_;
  platform::ObserverToken themeObservation_;
};
