#pragma once

// A ring (doughnut) chart: each component takes the share of the full circle
// that its value has of the sum, in its own colour, one after the other
// counter-clockwise from twelve o'clock. A component below zero counts as
// zero (the shown figures keep their sign; only the ring ignores it). With
// nothing to share the ring is an even grey. It takes no touches.
// Main thread only.

#include <cstdint>
#include <vector>

#include "ui/uikit/View.h"

struct JWRingComponent {
  std::int64_t value = 0;
  uikit::Color color;
  friend bool operator==(const JWRingComponent&, const JWRingComponent&) = default;
};

class JWRingView : public uikit::View {
 public:
  explicit JWRingView(const uikit::Rect& frame = {}) : uikit::View(frame) {}

  const std::vector<JWRingComponent>& components() const { return components_; }
  // Takes new components (recomputing the total when they differ); always
  // turns touches off and redraws.
  void setComponents(const std::vector<JWRingComponent>& components);
  // The sum of the values, each counted from 0.
  std::uint64_t total() const { return total_; }
  // The angle (radians) that a component of `value` sweeps.
  double sweepFor(std::int64_t value) const;

  void drawRect(uikit::GraphicsContext& context, const uikit::Rect& rect) override;

 private:
  std::vector<JWRingComponent> components_;
  std::uint64_t total_ = 0;
};
