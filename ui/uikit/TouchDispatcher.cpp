/*
 * Runs each batch of finger events through one routine: it creates or updates the touch records,
 * hands the touches to gesture recognisers, then to the views still due them. A record stays in
 * byFinger_ while its finger is down, and in active_ until its last phase has been delivered. A
 * recogniser that begins calls back into recognizerBegan, possibly in the middle of a dispatch,
 * which fails its rivals and may cut the view off. Taps and wheel drags are built from the same
 * began, moved and ended calls.
 */
#include "ui/uikit/TouchDispatcher.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/Clock.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/PanGestureRecognizer.h"
#include "ui/uikit/View.h"
#include "ui/uikit/Window.h"

namespace uikit {

namespace {
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 20;
// More fingers than a phone tracks are ignored.
constexpr std::size_t kMostTouches = 10;

double touchNow() {
  return std::chrono::duration<double>(platform::clock()->monotonicNow().time_since_epoch()).count();
}
}  // namespace

// The recogniser list is fixed when the finger lands; weak references let recognisers and views
// die during the touch and be skipped. toView goes false once a recogniser takes the touch and
// never returns to true.
struct TouchDispatcher::Active {
  std::shared_ptr<Touch> touch;
  std::weak_ptr<View> view;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers;
  bool toView = true;
};

TouchDispatcher::TouchDispatcher() = default;

TouchDispatcher& TouchDispatcher::instance() {
  static TouchDispatcher* d = new TouchDispatcher;  // main thread only
  return *d;
}

void TouchDispatcher::tap(Point screen, int finger) {
  touchBegan(finger, screen);
  touchEnded(finger, screen);
}

void TouchDispatcher::wheelDrag(int finger, Point from, Point to) {
  const Point step{to.x - from.x, to.y - from.y};
  // A dot product of zero or less means the turn reversed or went square across, so the old travel
  // is dropped. With (6, 0) saved, a step of (3, 0) gives 18 and adds up to (9, 0); a step of (0,
  // 4) gives 0 and starts afresh from (0, 4).
  if (step.x * wheelRest_.x + step.y * wheelRest_.y <= 0) wheelRest_ = {};
  wheelRest_ = {wheelRest_.x + step.x, wheelRest_.y + step.y};
  // A point past the pan's threshold, so the drag never ends as a tap.
  if (std::hypot(wheelRest_.x, wheelRest_.y) < PanGestureRecognizer::kHysteresis + 1) return;
  // Ends the drag at the whole saved travel, not just at this last step, so the earlier short
  // turns are not lost.
  const Point end{from.x + wheelRest_.x, from.y + wheelRest_.y};
  wheelRest_ = {};
  // One instant: however long the three steps take, the drag carries no
  // speed, so the content moves as far as the turn and does not glide on.
  instant_ = touchNow();
  touchBegan(finger, from);
  touchMoved(finger, end);
  touchEnded(finger, end);
  instant_.reset();
}

void TouchDispatcher::dispatch(TouchPhase phase, const std::vector<Finger>& fingers) {
  const double at = instant_ ? *instant_ : touchNow();
  // A finger lands on what the next frame shows: views still waiting for
  // layout (a row a reload just made, say) get it before the hit test, as the
  // compositor lays them out before it draws.
  if (phase == TouchPhase::Began) {
    for (Window* w : Window::windows())
      if (!w->isHidden()) w->layoutIfNeeded();
  }
  std::vector<std::shared_ptr<Active>> batch;
  for (const auto& [id, screen] : fingers) {
    auto known = std::find_if(byFinger_.begin(), byFinger_.end(), [id = id](auto& f) { return f.first == id; });
    if (phase == TouchPhase::Began) {
      if (known != byFinger_.end() || active_.size() >= kMostTouches) continue;  // a finger can't land twice
      Window* window = Window::windowAtScreenPoint(screen);
      if (!window) continue;
      auto a = std::make_shared<Active>();
      a->touch = std::shared_ptr<Touch>(new Touch);
      Touch& t = *a->touch;
      t.window_ = window;
      t.location_ = t.previous_ = window->convertFromScreen(screen);
      t.timestamp_ = at;
      t.phase_ = TouchPhase::Began;
      // After a tap lifted at 10.0 s, a finger down within 20 points at 10.3 s continues the count
      // (1 becomes 2); at 10.4 s it starts again at 1.
      const bool again = lastTapTime_ >= 0 && at - lastTapTime_ <= kMultiTapInterval &&
                         std::hypot(screen.x - lastTapPoint_.x, screen.y - lastTapPoint_.y) <= kMultiTapDistance;
      t.tapCount_ = again ? lastTapCount_ + 1 : 1;
      View* hit = window->hitTest(t.location_);
      if (hit) {
        t.view_ = hit->weak_from_this();
        // Collects from the hit view up to the root, so for one touch the deepest view's
        // recognisers are served first.
        for (View* v = hit; v; v = v->superview()) {
          for (const auto& r : v->gestureRecognizers()) {
            if (!r->isEnabled()) continue;
            if (r->delegate() && !r->delegate()->gestureRecognizerShouldReceiveTouch(*r, t)) continue;
            a->recognizers.push_back(r);
          }
        }
      }
      a->view = t.view_;
      active_.push_back(a);
      byFinger_.emplace_back(id, a);
      batch.push_back(a);
    } else {
      if (known == byFinger_.end()) continue;
      auto a = known->second;
      Touch& t = *a->touch;
      t.previous_ = t.location_;
      t.location_ = t.window_ ? t.window_->convertFromScreen(screen) : screen;
      t.timestamp_ = at;
      t.phase_ = phase;
      if (phase == TouchPhase::Ended && t.tapCount_ > 0) {
        lastTapTime_ = at;
        lastTapPoint_ = screen;
        lastTapCount_ = t.tapCount_;
      }
      batch.push_back(a);
      // The id is free again from here, but active_ still holds the record, so a recogniser that
      // begins on this last phase finds its touches.
      if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) byFinger_.erase(known);
    }
  }
  if (batch.empty()) return;

  // Recognisers first, each with the touches of this batch it follows.
  std::vector<std::shared_ptr<GestureRecognizer>> order;
  // The map sorts its keys by address, so `order` separately keeps the order in which recognisers
  // were first met.
  std::map<GestureRecognizer*, TouchList> perRecognizer;
  for (const auto& a : batch) {
    for (const auto& weak : a->recognizers) {
      auto r = weak.lock();
      if (!r) continue;
      if (!perRecognizer.count(r.get())) order.push_back(r);
      perRecognizer[r.get()].push_back(a->touch);
    }
  }
  for (const auto& r : order) {
    const TouchList& touches = perRecognizer[r.get()];
    switch (phase) {
      case TouchPhase::Began: r->dispatchBegan(touches); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: r->dispatchMoved(touches); break;
      case TouchPhase::Ended: r->dispatchEnded(touches); break;
      case TouchPhase::Cancelled: r->dispatchCancelled(touches); break;
    }
  }

  // Then the views, unless a recogniser took the touches.
  std::vector<std::shared_ptr<View>> views;
  std::map<View*, TouchList> perView;
  for (const auto& a : batch) {
    // Read only now because a recogniser may have begun in the loop above and cleared it; the view
    // then got touchesCancelled in place of this phase.
    if (!a->toView) continue;
    auto v = a->view.lock();
    if (!v) continue;
    if (!perView.count(v.get())) views.push_back(v);
    perView[v.get()].push_back(a->touch);
  }
  for (const auto& v : views) {
    const TouchList& touches = perView[v.get()];
    switch (phase) {
      case TouchPhase::Began: v->touchesBegan(touches); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: v->touchesMoved(touches); break;
      case TouchPhase::Ended: v->touchesEnded(touches); break;
      case TouchPhase::Cancelled: v->touchesCancelled(touches); break;
    }
  }

  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    for (const auto& a : batch) std::erase(active_, a);
    for (const auto& r : order) r->resetIfFinished();
  }
}

void TouchDispatcher::cancelAll() {
  wheelRest_ = {};
  std::vector<Finger> fingers;
  for (const auto& [id, a] : byFinger_) fingers.emplace_back(id, a->touch->locationInView(nullptr));
  if (!fingers.empty()) dispatch(TouchPhase::Cancelled, fingers);
}

void TouchDispatcher::recognizerBegan(GestureRecognizer& winner) {
  // Gathers the winner's touches first, as shared pointers, so the calls below do not depend on
  // active_ staying unchanged.
  std::vector<std::shared_ptr<Active>> theirs;
  for (const auto& a : active_) {
    for (const auto& weak : a->recognizers) {
      if (weak.lock().get() == &winner) {
        theirs.push_back(a);
        break;
      }
    }
  }
  for (const auto& a : theirs) {
    for (const auto& weak : a->recognizers) {
      auto other = weak.lock();
      if (!other || other.get() == &winner) continue;
      // Either delegate's yes is enough; with no delegates the other recogniser fails.
      const bool together =
          (winner.delegate() && winner.delegate()->gestureRecognizerShouldRecognizeSimultaneously(winner, *other)) ||
          (other->delegate() && other->delegate()->gestureRecognizerShouldRecognizeSimultaneously(*other, winner));
      if (!together) other->failFromOutside();
    }
  }
  if (!winner.cancelsTouchesInView()) return;
  std::map<View*, std::pair<std::shared_ptr<View>, TouchList>> cancelled;
  for (const auto& a : theirs) {
    if (!a->toView) continue;
    // Cleared before the view is told, so a later recogniser on the same touch can't cancel it
    // twice.
    a->toView = false;
    if (auto v = a->view.lock()) {
      auto& entry = cancelled[v.get()];
      entry.first = v;
      entry.second.push_back(a->touch);
    }
  }
  for (auto& [raw, entry] : cancelled) entry.first->touchesCancelled(entry.second);
}

}  // namespace uikit
