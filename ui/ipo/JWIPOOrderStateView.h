#pragma once

// The four-step progress bar of a subscription record: four boxes joined by
// three short connectors, the steps reached in blue and the rest in grey.
// Step k (1 to 4) shows the first k boxes and the k - 1 connectors between
// them as reached; 5 shows all; 0 none. Main thread only.

#include <cstdint>

#include "ui/kit/JWView.h"

class JWIPOOrderStateView : public JWBaseView {
 public:
  explicit JWIPOOrderStateView(const uikit::Rect& frame = {});

  int32_t orderState() const { return orderState_; }
  // Stores the step and redraws.
  void setOrderState(int32_t state);

  // Fills the box `rect` with `background`, then, when asked, the connector
  // from its right edge to the next box in `lineColor`.
  static void addRect(uikit::GraphicsContext& context, const uikit::Rect& rect, const uikit::Color& background,
                      bool drawLine, const uikit::Color& lineColor);
  // Where step i's box and the connector after it lie.
  static uikit::Rect boxRect(int step);
  static uikit::Rect connectorRect(int step);

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  int32_t orderState_ = 0;
};
