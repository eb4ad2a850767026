/*
 * Draws a wheel that a repeating main-queue timer turns by advancing one step and asking for a
 * redraw, in which each spoke's fade follows from that step. Stopping keeps the step, so a restart
 * resumes there.
 */
#include "ui/kit/JWActivityIndicatorView.h"

#include <cmath>
#include <numbers>

#include "platform/MainQueue.h"

using namespace uikit;

JWActivityIndicatorView::JWActivityIndicatorView(Point centre)
    : View(Rect{centre.x - kSize / 2, centre.y - kSize / 2, kSize, kSize}) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
  setUserInteractionEnabled(false);
  setHidden(true);
}

void JWActivityIndicatorView::startAnimating() {
  setHidden(false);
  // A repeated start leaves the running timer and its rhythm alone.
  if (animating_) return;
  animating_ = true;
  const platform::Seconds interval(1.0 / kSpokes);
  timer_ = platform::Timer::repeating(platform::mainQueue(), interval, interval, [this] {
    step_ = (step_ + 1) % kSpokes;
    setNeedsDisplay();
  });
}

void JWActivityIndicatorView::stopAnimating() {
  animating_ = false;
  timer_.cancel();
  setHidden(true);
}

void JWActivityIndicatorView::drawRect(GraphicsContext& context, const Rect& rect) {
  const Point c{rect.midX(), rect.midY()};
  const double inner = kSize * 0.22, outer = kSize * 0.48;
  context.setLineWidth(3.5);
  context.setLineCap(LineCap::Round);
  for (int i = 0; i < kSpokes; ++i) {
    // The leading spoke is brightest; the ones behind it fade.
    const int behind = (step_ - i + kSpokes) % kSpokes;
    // With step_ at 2, spoke 2 gets alpha 1.0, spoke 1 gets 0.93, and spoke 3, 11 behind, gets
    // 0.23.
    context.setStrokeColor(Color::whiteColor().withAlpha(1.0 - 0.07 * behind));
    // The quarter turn taken off puts spoke 0 at the top instead of the right.
    const double angle = 2 * std::numbers::pi * i / kSpokes - std::numbers::pi / 2;
    context.strokeLine({c.x + inner * std::cos(angle), c.y + inner * std::sin(angle)},
                       {c.x + outer * std::cos(angle), c.y + outer * std::sin(angle)});
  }
}
