#pragma once

// The bid and ask strength bar: its width split by the volume of the best bid
// against the best ask, with both shares written over it. Observes the
// stock's order book (its subscription) while it holds a stock. Main thread
// only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/JQHandicapData.h"
#include "platform/ObserverToken.h"
#include "ui/uikit/View.h"

class JQSprite;
class JQStock;

class JWSpriteStrengthView : public uikit::View {
 public:
  explicit JWSpriteStrengthView(const uikit::Rect& frame = {});
  ~JWSpriteStrengthView() override;

  // None ends the observation and returns the bar to an even split.
  void setStock(std::shared_ptr<JQStock> stock);
  const std::shared_ptr<JQStock>& stock() const { return stock_; }
  // Recomputes the split from the best levels and redraws (the book is not kept).
  void setSpriteData(const std::shared_ptr<JQHandicapData<JQSprite>>& spriteData);
  std::shared_ptr<JQHandicapData<JQSprite>> spriteData() const { return spriteData_.lock(); }

  // The bid share, 0 to 1; 0.5 when neither side has volume.
  float value() const { return value_; }
  std::string bidText() const;
  std::string askText() const;
  static float valueForVolumes(uint64_t bidVolume, uint64_t askVolume);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  void setValue(float value);

  std::shared_ptr<JQStock> stock_;
  std::weak_ptr<JQHandicapData<JQSprite>> spriteData_;
  float value_ = 0.5f;
  std::vector<platform::ObserverToken> observations_;
};
