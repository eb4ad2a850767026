/*
 * Turns signed values into shares of a circle and paints them as ring slices. setComponents keeps
 * total_ in step with the stored components and asks for a redraw; drawRect then gets each slice's
 * angle from sweepFor, which divides by that total.
 */
#include "ui/kit/JWRingView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "ui/uikit/Path.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {
// Negatives become 0 before the cast, which would otherwise turn -1 into the largest unsigned
// value.
std::uint64_t counted(std::int64_t value) { return value > 0 ? std::uint64_t(value) : 0; }
}  // namespace

void JWRingView::setComponents(const std::vector<JWRingComponent>& components) {
  if (components != components_) {
    components_ = components;
    total_ = 0;
    for (const auto& c : components_) {
      const std::uint64_t v = counted(c.value);
      // Saturates rather than wrapping past the largest sum.
      total_ = v > std::numeric_limits<std::uint64_t>::max() - total_ ? std::numeric_limits<std::uint64_t>::max()
                                                                        : total_ + v;
    }
  }
  setUserInteractionEnabled(false);
  setNeedsDisplay();
}

double JWRingView::sweepFor(std::int64_t value) const {
  if (total_ == 0) return 0;
  // A value of 25 in a total of 100 gives 0.25 * 2π = π/2, a quarter turn.
  return double(counted(value)) / double(total_) * 2 * std::numbers::pi;
}

void JWRingView::drawRect(GraphicsContext& context, const Rect&) {
  const Rect b = bounds();
  const double w = b.width(), h = b.height();
  const Point centre{w / 2, h / 2};
  const double outer = std::min(w, h) / 2;
  const double inner = 0.7 * outer;
  context.save();
  // Flipped, so that angles grow counter-clockwise on screen.
  context.translate(0, h);
  context.scale(1, -1);
  if (total_ == 0) {
    Path circle;
    // A stroke 0.3 wide centred on 0.85 covers 0.7 to 1.0 of the outer radius, the same band as
    // the slices.
    circle.addArc(centre, 0.85 * outer, 0, 2 * std::numbers::pi, true);
    circle.close();
    context.setStrokeColor(palette::kHalfGrey);
    context.setLineWidth(0.3 * outer);
    context.strokePath(circle);
    context.restore();
    return;
  }
  double a = std::numbers::pi / 2;
  for (const auto& c : components_) {
    const double sweep = sweepFor(c.value);
    if (sweep <= 0) continue;
    context.setFillColor(c.color);
    Path slice;
    slice.addArc(centre, inner, a, a + sweep, true);
    // The angle moves on between the two arcs: the line must reach the outer edge at the slice's
    // end, from where the outer arc runs back to its start. The next slice then begins at this
    // angle.
    a += sweep;
    slice.lineTo({centre.x + outer * std::cos(a), centre.y + outer * std::sin(a)});
    slice.addArc(centre, outer, a, a - sweep, false);
    slice.close();
    context.fillPath(slice);
  }
  context.restore();
}
