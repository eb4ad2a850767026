/*
 * Scrolls by moving the origin of the view's bounds, be it for a drag, a flick, an animation or a
 * direct call; these all go through applyOffset, which tells the delegate of a changed offset.
 * handlePan follows the finger and, at release, picks how to go on: to the delegate's target, to a
 * page, back to an edge, or as a free flick. A timer then calls tick, which works out the position
 * from the time since the start. motion_, ticker_ and decelerating_ describe the run in progress,
 * and stopMotion resets them together.
 */
#include "ui/uikit/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Path.h"
#include "ui/uikit/Palette.h"

namespace uikit {

namespace {

constexpr double kScrollFrameInterval = 1.0 / 60;
constexpr double kStopSpeed = 1;           // points a second: below this a flick has ended
constexpr double kBounceTime = 0.1;        // time constant of the spring back from an edge
constexpr double kBounceLength = 8 * kBounceTime;
constexpr double kRubberBand = 0.5;        // how far the content follows a drag past an edge
constexpr double kPageFlickSpeed = 100;    // a release faster than this turns the page
constexpr double kIndicatorThickness = 2.5;
constexpr double kIndicatorMargin = 1;      // from the edges of the visible area
constexpr double kIndicatorShortest = 7;
constexpr double kIndicatorLinger = 0.5;    // seconds the bars stay after the content stops
const Color kIndicatorColor = palette::kBlack35;

// Position and length of one indicator along its axis, in bounds coordinates;
// it shortens while the content is pulled past an edge.
std::pair<double, double> indicatorSpan(double offset, double low, double high, double visible, double content,
                                        double leadingInset, double trailingInset) {
  // With 480 visible of 960 and no insets, the track is 478 and the bar 478 * 480 / 960 = 239
  // long. At offset 0 it starts at 1; at the far end, offset 480, it starts at 480 + 1 + 239 = 720
  // and ends at 959, one point short of the visible edge.
  const double track = visible - 2 * kIndicatorMargin - leadingInset - trailingInset;
  double length = std::max(kIndicatorShortest, track * visible / content);
  const double over = offset < low ? low - offset : offset > high ? offset - high : 0;
  // Each point past an edge takes one off the bar, down to the shortest length: at offset -50 a
  // bar of 239 becomes 189.
  length = std::clamp(length - over, kIndicatorShortest, track);
  const double fraction = high > low ? std::clamp((offset - low) / (high - low), 0.0, 1.0) : 0;
  return {offset + leadingInset + kIndicatorMargin + fraction * (track - length), length};
}

platform::Clock::MonoTime scrollNow() { return platform::clock()->monotonicNow(); }

// One axis of a flick: exponential slow-down, and past an edge a damped
// spring back to it. Closed form in the time since release.
struct Flick {
  double x0, v0, low, high, k;
  bool bounces;

  // Solves x0 + v0 / k * (1 - exp(-k * t)) = edge, with f standing for exp(-k * t). From 0 at
  // speed 1000 with k = 2, an edge at 300 gives f = 0.4 and t = 0.46 s. An f outside (0, 1] means
  // the edge lies behind the motion or beyond its reach, answered by -1.
  double crossing(double edge) const {
    // Time at which x(t) reaches `edge`, if ever.
    const double f = 1 - (edge - x0) * k / v0;
    if (!(f > 0) || f > 1) return -1;
    return -std::log(f) / k;
  }
  // The speed decays without reaching zero, so the end is set where it falls to kStopSpeed: from
  // 1000 with k = 2 that is ln(1000) / 2 = 3.45 s, 499.5 points on.
  double stopTime() const { return std::abs(v0) > kStopSpeed ? std::log(std::abs(v0) / kStopSpeed) / k : 0; }
  double free(double t) const { return x0 + v0 / k * (1 - std::exp(-k * t)); }
  double restingFree() const { return free(stopTime()); }

  // Position at t, and whether the motion is over.
  std::pair<double, bool> at(double t) const {
    // An axis without speed is over at once, so it does not hold up the other one.
    if (v0 == 0) return {std::clamp(x0, low, high), true};
    const double rest = restingFree();
    const double edge = rest > high ? high : rest < low ? low : std::nan("");
    if (std::isnan(edge)) {
      const double T = stopTime();
      return t >= T ? std::pair{rest, true} : std::pair{free(t), false};
    }
    const double tc = crossing(edge);
    if (tc < 0 || t < tc) return {free(std::max(t, 0.0)), false};
    if (!bounces) return {edge, true};
    const double s = t - tc;
    if (s >= kBounceLength) return {edge, true};
    // The spring leaves the edge at the speed the content arrived with, so the motion has no jump.
    // Arriving at 400, it is farthest out after kBounceTime, at 400 * 0.1 / e = 14.7 points; by
    // kBounceLength about 0.1 point is left, which the test above drops.
    const double vc = v0 * std::exp(-k * tc);
    return {edge + vc * s * std::exp(-s / kBounceTime), false};
  }
};

}  // namespace

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
  pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& r) { handlePan(static_cast<PanGestureRecognizer&>(r)); });
  pan_->setCancelsTouchesInView(true);
  pan_->setBeginCondition([this] { return panShouldBegin(); });
  addGestureRecognizer(pan_);
}

ScrollView::~ScrollView() {
  ticker_.cancel();
  indicatorHider_.cancel();
}

void ScrollView::setShowsVerticalScrollIndicator(bool shows) {
  showsVertical_ = shows;
  setNeedsDisplay();
}

void ScrollView::setShowsHorizontalScrollIndicator(bool shows) {
  showsHorizontal_ = shows;
  setNeedsDisplay();
}

std::optional<Rect> ScrollView::verticalScrollIndicatorFrame() const {
  const Point lo = minimumOffset(), hi = maximumOffset();
  if (!indicatorsShown_ || !showsVertical_ || !(hi.y > lo.y)) return std::nullopt;
  const Rect b = bounds();
  const double content = contentSize_.height + inset_.top + inset_.bottom;
  const auto [y, length] = indicatorSpan(b.y(), lo.y, hi.y, b.height(), content, inset_.top, inset_.bottom);
  return Rect{b.maxX() - kIndicatorMargin - kIndicatorThickness, y, kIndicatorThickness, length};
}

std::optional<Rect> ScrollView::horizontalScrollIndicatorFrame() const {
  const Point lo = minimumOffset(), hi = maximumOffset();
  if (!indicatorsShown_ || !showsHorizontal_ || !(hi.x > lo.x)) return std::nullopt;
  const Rect b = bounds();
  const double content = contentSize_.width + inset_.left + inset_.right;
  const auto [x, length] = indicatorSpan(b.x(), lo.x, hi.x, b.width(), content, inset_.left, inset_.right);
  return Rect{x, b.maxY() - kIndicatorMargin - kIndicatorThickness, length, kIndicatorThickness};
}

void ScrollView::drawOverSubviews(GraphicsContext& context, const Rect&) {
  context.setFillColor(kIndicatorColor);
  for (const auto& bar : {verticalScrollIndicatorFrame(), horizontalScrollIndicatorFrame()}) {
    if (bar) context.fillPath(Path::roundedRect(*bar, kIndicatorThickness / 2));
  }
}

void ScrollView::showIndicators() {
  indicatorHider_.cancel();
  if (indicatorsShown_) return;
  indicatorsShown_ = true;
  setNeedsDisplay();
}

void ScrollView::hideIndicatorsSoon() {
  if (!indicatorsShown_) return;
  indicatorHider_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(kIndicatorLinger), [this] {
    // An animated setContentOffset does not cancel this timer, so it may fire amid a new motion;
    // the bars then stay, and tick sets the timer again when that motion ends.
    if (dragging_ || motion_ != Motion::None) return;
    indicatorsShown_ = false;
    setNeedsDisplay();
  });
}

void ScrollView::setContentSize(Size size) {
  contentSize_ = {std::max(0.0, size.width), std::max(0.0, size.height)};
  setNeedsLayout();
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  pan_->setEnabled(enabled);
}

void ScrollView::setDecelerationRate(double rate) {
  // The slow-down is k = -1000 * ln(rate), and Flick divides by it, so a rate of 1 would give
  // zero. The rate is the share of speed kept each millisecond; 0.998 gives k = 2.0.
  if (rate > 0 && rate < 1) rate_ = rate;
}

Point ScrollView::minimumOffset() const { return {-inset_.left, -inset_.top}; }

Point ScrollView::maximumOffset() const {
  // Content that fits leaves a single resting place: 300 points in a height of 480 with a top
  // inset of 60 give max(-60, -180) = -60, the same as the minimum. The maximum thus stays at or
  // above the minimum, as the clamps that use them need.
  const Size b = bounds().size;
  return {std::max(-inset_.left, contentSize_.width + inset_.right - b.width),
          std::max(-inset_.top, contentSize_.height + inset_.bottom - b.height)};
}

bool ScrollView::canScrollHorizontally() const {
  return alwaysBounceHorizontal_ || maximumOffset().x > minimumOffset().x;
}
bool ScrollView::canScrollVertically() const { return alwaysBounceVertical_ || maximumOffset().y > minimumOffset().y; }

void ScrollView::applyOffset(Point offset) {
  Rect b = bounds();
  // An unchanged offset returns before the delegate is told, so a delegate that sets the same
  // offset again from scrollViewDidScroll does not loop.
  if (b.origin == offset) return;
  b.origin = offset;
  setBounds(b);
  didScroll();
}

void ScrollView::didScroll() {
  if (delegate_) delegate_->scrollViewDidScroll(*this);
}

// Takes the offset as given, without clamping it to the limits. A motion under way is stopped
// first, or its next tick would move the content away again; the delegate gets no end call for it.
void ScrollView::setContentOffset(Point offset) {
  stopMotion();
  applyOffset(offset);
  hideIndicatorsSoon();
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!animated) return setContentOffset(offset);
  stopMotion();
  if (offset == contentOffset()) {
    // Already there: no frames to step through, only the animation's end.
    std::weak_ptr<View> weak = weak_from_this();
    // Queued, so the delegate hears of the end after this call has returned, as with a real
    // animation. The weak pointer covers a view gone by then, and the motion_ test a newer motion,
    // which has its own end to report.
    platform::mainQueue()->async([weak] {
      auto self = std::static_pointer_cast<ScrollView>(weak.lock());
      if (self && self->motion_ == Motion::None && self->delegate_)
        self->delegate_->scrollViewDidEndScrollingAnimation(*self);
    });
    return;
  }
  beginAnimation(offset);
}

Point ScrollView::restingOffset(Point offset, Point velocity) const {
  const double k = -1000 * std::log(rate_);
  const Point lo = minimumOffset(), hi = maximumOffset();
  const Flick fx{offset.x, velocity.x, lo.x, hi.x, k, bounces_};
  const Flick fy{offset.y, velocity.y, lo.y, hi.y, k, bounces_};
  return {fx.restingFree(), fy.restingFree()};
}

bool ScrollView::panShouldBegin() const {
  const ScrollView* outer = nullptr;
  for (const View* v = superview(); v && !outer; v = v->superview()) outer = dynamic_cast<const ScrollView*>(v);
  if (!outer) return true;
  const Point t = pan_->translationInView(nullptr);
  const bool vertical = std::abs(t.y) >= std::abs(t.x);
  if (vertical ? !canScrollVertically() : !canScrollHorizontally()) return false;
  if (vertical ? !outer->canScrollVertically() : !outer->canScrollHorizontally()) return true;
  // From here both views can scroll along the drag. This one takes it unless it already is at the
  // edge the drag pulls away from: at offset 0 with no insets, a drag 8 points down is refused,
  // which leaves it to the outer view.
  const double towards = vertical ? t.y : t.x;  // > 0: dragged down (right), towards the start
  const double at = vertical ? contentOffset().y : contentOffset().x;
  const double low = vertical ? minimumOffset().y : minimumOffset().x;
  const double high = vertical ? maximumOffset().y : maximumOffset().x;
  return !((towards > 0 && at <= low) || (towards < 0 && at >= high));
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
  Point lo = minimumOffset(), hi = maximumOffset();
  switch (pan.state()) {
    case GestureRecognizer::State::Began:
      // Stopped before the start offset is read: a drag begun during a flick catches the content
      // where it is and counts from there.
      stopMotion();
      dragging_ = true;
      showIndicators();
      dragStartOffset_ = contentOffset();
      if (delegate_) delegate_->scrollViewWillBeginDragging(*this);
      [[fallthrough]];
    case GestureRecognizer::State::Changed: {
      // This view's coordinates move with the offset; the finger's travel
      // on screen is what counts.
      const Point travel = pan.translationInView(nullptr);
      // delta is the finger's whole travel, so each call works from the start offset and errors do
      // not add up. With a low limit of 0, start 20 and delta 100 give -80, shown as -40 when
      // bouncing and as 0 when not.
      auto follow = [&](double start, double delta, double low, double high, bool can) {
        if (!can) return start;
        double x = start - delta;
        if (x < low) x = bounces_ ? low - (low - x) * kRubberBand : low;
        if (x > high) x = bounces_ ? high + (x - high) * kRubberBand : high;
        return x;
      };
      applyOffset({follow(dragStartOffset_.x, travel.x, lo.x, hi.x, canScrollHorizontally()),
                   follow(dragStartOffset_.y, travel.y, lo.y, hi.y, canScrollVertically())});
      break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
      dragging_ = false;
      Point v = pan.velocityInView(nullptr);
      // The offset grows as the finger moves up or left, hence the changed sign.
      v = {canScrollHorizontally() ? -v.x : 0, canScrollVertically() ? -v.y : 0};
      if (pan.state() == GestureRecognizer::State::Cancelled) v = {};
      if (delegate_ && pan.state() == GestureRecognizer::State::Ended) {
        const Point at = contentOffset();
        const Point free = restingOffset(at, v);
        const Point resting{std::clamp(free.x, lo.x, hi.x), std::clamp(free.y, lo.y, hi.y)};
        Point target = resting;
        delegate_->scrollViewWillEndDragging(*this, v, &target);
        if (motion_ != Motion::None) {
          // The delegate moved the content itself.
          delegate_->scrollViewDidEndDragging(*this, true);
          return;
        }
        if (target != resting) {
          delegate_->scrollViewDidEndDragging(*this, true);
          decelerating_ = true;
          delegate_->scrollViewWillBeginDecelerating(*this);
          beginAnimation(target);
          motion_ = Motion::Decelerating;
          return;
        }
        // The delegate may have changed the insets, and with them the
        // offsets the content may rest at.
        lo = minimumOffset();
        hi = maximumOffset();
      }
      const Point at = contentOffset();
      const bool outside = at.x < lo.x || at.x > hi.x || at.y < lo.y || at.y > hi.y;
      if (paging_) {
        const Size page = bounds().size;
        // A quick flick goes one page on from the page where the drag began, however far the
        // finger went; a slow release goes to the nearest page. With pages of 320 and a start at
        // 320, a slow release at 400 gives round(1.25) = 1, so 320, while a speed of 150 gives 1 +
        // 1 = 2, so 640 if the limits allow it.
        auto pick = [&](double start, double now, double speed, double low, double high, double size) {
          if (size <= 0) return now;
          double index = std::round(now / size);
          if (speed > kPageFlickSpeed) index = std::round(start / size) + 1;
          if (speed < -kPageFlickSpeed) index = std::round(start / size) - 1;
          return std::clamp(index * size, low, high);
        };
        const Point target{pick(dragStartOffset_.x, at.x, v.x, lo.x, hi.x, page.width),
                           pick(dragStartOffset_.y, at.y, v.y, lo.y, hi.y, page.height)};
        if (delegate_) delegate_->scrollViewDidEndDragging(*this, true);
        decelerating_ = true;
        if (delegate_) delegate_->scrollViewWillBeginDecelerating(*this);
        motion_ = Motion::Animating;
        beginAnimation(target);
        motion_ = Motion::Decelerating;  // ends as a deceleration for the delegate
        return;
      }
      // Past an edge the release speed is dropped and the content eases back to the limit.
      if (outside) {
        if (delegate_) delegate_->scrollViewDidEndDragging(*this, true);
        decelerating_ = true;
        if (delegate_) delegate_->scrollViewWillBeginDecelerating(*this);
        beginAnimation({std::clamp(at.x, lo.x, hi.x), std::clamp(at.y, lo.y, hi.y)});
        motion_ = Motion::Decelerating;
        return;
      }
      const bool moves = std::abs(v.x) > kStopSpeed || std::abs(v.y) > kStopSpeed;
      if (delegate_) delegate_->scrollViewDidEndDragging(*this, moves);
      if (moves) {
        beginDeceleration(v);
      } else {
        hideIndicatorsSoon();
      }
      break;
    }
    default: break;
  }
}

void ScrollView::beginDeceleration(Point velocity) {
  decelerating_ = true;
  if (delegate_) delegate_->scrollViewWillBeginDecelerating(*this);
  motion_ = Motion::Decelerating;
  motionStart_ = scrollNow();
  motionFrom_ = contentOffset();
  motionTo_ = {std::nan(""), std::nan("")};  // a flick, not an animation
  velocity_ = velocity;
  ticker_ = platform::Timer::repeating(platform::mainQueue(), platform::Seconds(kScrollFrameInterval),
                                       platform::Seconds(kScrollFrameInterval), [this] { tick(); });
}

void ScrollView::beginAnimation(Point target) {
  motion_ = Motion::Animating;
  motionStart_ = scrollNow();
  motionFrom_ = contentOffset();
  motionTo_ = target;
  velocity_ = {};
  ticker_ = platform::Timer::repeating(platform::mainQueue(), platform::Seconds(kScrollFrameInterval),
                                       platform::Seconds(kScrollFrameInterval), [this] { tick(); });
}

void ScrollView::tick() {
  // From whole clock ticks, so a replay computes the very same positions.
  const double t = std::chrono::duration<double>(scrollNow() - motionStart_).count();
  bool done = false;
  Point p;
  if (!std::isnan(motionTo_.x)) {
    const double f = Animator::ease(AnimationCurve::EaseOut, t / kScrollAnimationDuration);
    p = {motionFrom_.x + (motionTo_.x - motionFrom_.x) * f, motionFrom_.y + (motionTo_.y - motionFrom_.y) * f};
    done = t >= kScrollAnimationDuration;
    if (done) p = motionTo_;
  } else {
    const double k = -1000 * std::log(rate_);
    // The limits are read on each frame, so insets or a content size changed during a flick move
    // the edges it stops at. The position comes from elapsed time, not from a step per frame, so a
    // late frame does not slow the motion.
    const Point lo = minimumOffset(), hi = maximumOffset();
    const auto x = Flick{motionFrom_.x, velocity_.x, lo.x, hi.x, k, bounces_}.at(t);
    const auto y = Flick{motionFrom_.y, velocity_.y, lo.y, hi.y, k, bounces_}.at(t);
    p = {x.first, y.first};
    done = x.second && y.second;
  }
  applyOffset(p);
  if (!done) return;
  // Kept before stopMotion resets it. The motion is cleared before the delegate is told, so the
  // delegate can start another scroll from its end call.
  const Motion ended = motion_;
  stopMotion();
  hideIndicatorsSoon();
  if (!delegate_) return;
  if (ended == Motion::Decelerating) {
    delegate_->scrollViewDidEndDecelerating(*this);
  } else {
    delegate_->scrollViewDidEndScrollingAnimation(*this);
  }
}

void ScrollView::stopMotion() {
  ticker_.cancel();
  motion_ = Motion::None;
  decelerating_ = false;
}

}  // namespace uikit
