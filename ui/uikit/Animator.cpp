#include "ui/uikit/Animator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Timer.h"
#include "ui/uikit/View.h"

namespace uikit {

namespace {

constexpr double kFrameInterval = 1.0 / 60;

double now() {
  return std::chrono::duration<double>(platform::clock()->monotonicNow().time_since_epoch()).count();
}

// A cubic Bézier timing curve through (0,0) and (1,1), solved for x by bisection.
double bezier(double x1, double y1, double x2, double y2, double t) {
  auto coord = [](double p1, double p2, double s) {
    const double u = 1 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    if (coord(x1, x2, mid) < t) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  return coord(y1, y2, (lo + hi) / 2);
}

double mix(double a, double b, double f) { return a + (b - a) * f; }

LayerState interpolate(const LayerState& a, const LayerState& b, double f) {
  LayerState r;
  r.center = {mix(a.center.x, b.center.x, f), mix(a.center.y, b.center.y, f)};
  r.bounds = {mix(a.bounds.x(), b.bounds.x(), f), mix(a.bounds.y(), b.bounds.y(), f),
              mix(a.bounds.width(), b.bounds.width(), f), mix(a.bounds.height(), b.bounds.height(), f)};
  const auto& s = a.transform;
  const auto& e = b.transform;
  r.transform = {mix(s.a, e.a, f), mix(s.b, e.b, f), mix(s.c, e.c, f),
                 mix(s.d, e.d, f), mix(s.tx, e.tx, f), mix(s.ty, e.ty, f)};
  r.alpha = mix(a.alpha, b.alpha, f);
  r.backgroundColor = {mix(a.backgroundColor.red, b.backgroundColor.red, f),
                       mix(a.backgroundColor.green, b.backgroundColor.green, f),
                       mix(a.backgroundColor.blue, b.backgroundColor.blue, f),
                       mix(a.backgroundColor.alpha, b.backgroundColor.alpha, f)};
  return r;
}

struct Track {
  std::weak_ptr<View> view;
  View* key = nullptr;
  LayerState from;
  LayerState to;
  double start = 0;
  double duration = 0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  std::uint64_t group = 0;
};

// One open animation block: the views it touched and what they showed before.
struct Recording {
  double start = 0;
  double duration = 0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  std::uint64_t group = 0;
  bool keyframe = false;
  std::vector<std::pair<std::weak_ptr<View>, LayerState>> before;
};

struct Engine {
  bool enabled = true;
  std::vector<Recording> open;
  std::vector<Track> tracks;  // ordered by start
  std::map<std::uint64_t, platform::Timer> completions;
  // The blocks the completion timers run (taken out when one ends early).
  std::map<std::uint64_t, Animator::Completion> completionBlocks;
  std::uint64_t nextGroup = 1;
  platform::Timer ticker;
  std::weak_ptr<platform::Clock> tickerClock;  // timers stay on the clock they were armed with
  double keyframesStart = 0;
  double keyframesDuration = 0;
  std::uint64_t keyframesGroup = 0;
};

Engine& engine() {
  static Engine* e = new Engine;  // main thread only; lives for the process
  return *e;
}

void step();

void ensureTicking() {
  auto& e = engine();
  if (e.tracks.empty()) return;
  auto clock = platform::clock();
  if (e.ticker.isActive() && e.tickerClock.lock() == clock) return;
  e.tickerClock = clock;
  e.ticker = platform::Timer::repeating(platform::mainQueue(), platform::Seconds(kFrameInterval), platform::Seconds(kFrameInterval), [] { step(); });
}

// Shows every animated view at time `at`; drops tracks whose view has arrived.
void step() {
  auto& e = engine();
  const double at = now();
  std::map<View*, bool> running;
  std::map<View*, LayerState> shown;
  for (const auto& t : e.tracks) {
    auto view = t.view.lock();
    if (!view) continue;
    const double progress = t.duration > 0 ? std::clamp((at - t.start) / t.duration, 0.0, 1.0) : 1.0;
    if (progress < 1) running[t.key] = true;
    // The latest track already started wins; before any started, the first one's start.
    if (at >= t.start || !shown.count(t.key)) {
      shown[t.key] = at >= t.start ? interpolate(t.from, t.to, Animator::ease(t.curve, progress)) : t.from;
    }
  }
  std::vector<Track> kept;
  for (auto& t : e.tracks) {
    auto view = t.view.lock();
    if (!view) continue;
    // Each moving view asks for the parts it leaves and reaches, no more;
    // one that shows the same as the frame before asks for nothing.
    const bool runs = running.count(t.key) != 0;
    const bool moves = !(view->presentationState() == (runs ? shown[t.key] : view->modelState()));
    const auto before = moves ? view->shownTreeArea() : std::nullopt;
    if (runs) {
      view->setPresentationState(shown[t.key]);
      kept.push_back(std::move(t));
    } else {
      view->setPresentationState(std::nullopt);
    }
    if (moves) view->setNeedsDisplayOfTree(before);
  }
  e.tracks = std::move(kept);
  if (e.tracks.empty()) e.ticker.cancel();
}

void dropTracksOf(View* view, std::uint64_t keepGroup) {
  auto& e = engine();
  std::erase_if(e.tracks, [&](const Track& t) { return t.key == view && t.group != keepGroup; });
}

void commit(Recording& r) {
  auto& e = engine();
  for (auto& [weak, before] : r.before) {
    auto view = weak.lock();
    if (!view || before == view->modelState()) continue;
    dropTracksOf(view.get(), r.keyframe ? r.group : 0);
    Track t{weak, view.get(), before, view->modelState(), r.start, r.duration, r.curve, r.group};
    auto at = std::upper_bound(e.tracks.begin(), e.tracks.end(), t.start,
                               [](double s, const Track& x) { return s < x.start; });
    e.tracks.insert(at, std::move(t));
  }
  step();
  ensureTicking();
}

void scheduleCompletion(std::uint64_t group, double after, Animator::Completion completion) {
  auto& e = engine();
  if (completion) e.completionBlocks[group] = std::move(completion);
  e.completions[group] = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(after), [group] {
    auto& e = engine();
    e.completions.erase(group);
    Animator::Completion completion;
    if (auto block = e.completionBlocks.extract(group)) completion = std::move(block.mapped());
    // The group's views arrive exactly, whatever frame the last tick showed.
    std::vector<std::shared_ptr<View>> arrived;
    std::erase_if(e.tracks, [&](const Track& t) {
      if (t.group != group) return false;
      if (auto v = t.view.lock()) arrived.push_back(v);
      return true;
    });
    for (auto& v : arrived) {
      const bool more = std::any_of(e.tracks.begin(), e.tracks.end(), [&](const Track& t) { return t.key == v.get(); });
      if (more) continue;
      const auto before = v->shownTreeArea();
      v->setPresentationState(std::nullopt);
      v->setNeedsDisplayOfTree(before);
    }
    if (e.tracks.empty()) e.ticker.cancel();
    if (completion) completion(true);
  });
}

}  // namespace

double Animator::ease(AnimationCurve curve, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (curve) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return bezier(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut: return bezier(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut: return bezier(0.42, 0, 0.58, 1, t);
  }
  return t;
}

void Animator::animate(double duration, Block animations, Completion completion) {
  animate(duration, 0, {}, std::move(animations), std::move(completion));
}

void Animator::animate(double duration, double delay, AnimationOptions options, Block animations,
                       Completion completion) {
  auto& e = engine();
  if (!std::isfinite(duration) || duration < 0) duration = 0;
  if (!std::isfinite(delay) || delay < 0) delay = 0;
  const std::uint64_t group = e.nextGroup++;
  if (!e.enabled || duration == 0) {
    if (animations) animations();
    if (completion) {
      if (delay > 0) {
        scheduleCompletion(group, delay, std::move(completion));
      } else {
        platform::mainQueue()->async([completion] { completion(true); });
      }
    }
    return;
  }
  e.open.push_back({now() + delay, duration, options.curve, group, false, {}});
  if (animations) animations();
  Recording r = std::move(e.open.back());
  e.open.pop_back();
  commit(r);
  scheduleCompletion(group, delay + duration, std::move(completion));
}

void Animator::animateKeyframes(double duration, double delay, Block animations, Completion completion) {
  auto& e = engine();
  if (!e.enabled || !(duration > 0)) {
    // Every key frame applies at once.
    const bool was = e.enabled;
    e.enabled = false;
    animate(0, std::max(delay, 0.0), {}, std::move(animations), std::move(completion));
    e.enabled = was;
    return;
  }
  if (!std::isfinite(delay) || delay < 0) delay = 0;
  const std::uint64_t group = e.nextGroup++;
  const auto saved = std::make_tuple(e.keyframesStart, e.keyframesDuration, e.keyframesGroup);
  e.keyframesStart = now() + delay;
  e.keyframesDuration = duration;
  e.keyframesGroup = group;
  e.open.push_back({e.keyframesStart, duration, AnimationCurve::Linear, group, true, {}});
  if (animations) animations();
  Recording r = std::move(e.open.back());
  e.open.pop_back();
  std::tie(e.keyframesStart, e.keyframesDuration, e.keyframesGroup) = saved;
  commit(r);
  scheduleCompletion(group, delay + duration, std::move(completion));
}

void Animator::addKeyframe(double relativeStart, double relativeDuration, Block animations) {
  auto& e = engine();
  if (e.keyframesGroup == 0 || !animations) {
    if (animations) animations();  // outside a key-frame animation: plain change
    return;
  }
  relativeStart = std::clamp(relativeStart, 0.0, 1.0);
  relativeDuration = std::clamp(relativeDuration, 0.0, 1.0 - relativeStart);
  e.open.push_back({e.keyframesStart + relativeStart * e.keyframesDuration, relativeDuration * e.keyframesDuration,
                    AnimationCurve::Linear, e.keyframesGroup, true, {}});
  animations();
  Recording r = std::move(e.open.back());
  e.open.pop_back();
  commit(r);
}

void Animator::removeAllAnimations(View& view) {
  auto& e = engine();
  std::vector<std::uint64_t> groups;
  std::erase_if(e.tracks, [&](const Track& t) {
    if (t.key != &view) return false;
    groups.push_back(t.group);
    return true;
  });
  view.setPresentationState(std::nullopt);
  if (e.tracks.empty()) e.ticker.cancel();
  requestRedraw();
  for (const std::uint64_t group : groups) {
    const bool moving = std::any_of(e.tracks.begin(), e.tracks.end(), [&](const Track& t) { return t.group == group; });
    auto pending = e.completions.find(group);
    if (moving || pending == e.completions.end()) continue;
    // Ends now: its completion runs early, as unfinished.
    e.completions.erase(pending);
    if (auto block = e.completionBlocks.extract(group)) {
      platform::mainQueue()->async([done = std::move(block.mapped())] {
        if (done) done(false);
      });
    }
  }
}

void Animator::setAnimationsEnabled(bool enabled) { engine().enabled = enabled; }
bool Animator::areAnimationsEnabled() { return engine().enabled; }

std::size_t Animator::runningCount() { return engine().completions.size(); }

void Animator::viewWillChange(View& view) {
  auto& e = engine();
  if (e.open.empty()) {
    // A change outside any animation shows at once, ending what ran on the view.
    if (!e.tracks.empty()) {
      dropTracksOf(&view, 0);
      view.setPresentationState(std::nullopt);
    }
    return;
  }
  auto weak = view.weak_from_this();
  if (weak.expired()) return;  // not owned by a shared_ptr: not animated
  auto& r = e.open.back();
  for (auto& [w, before] : r.before) {
    if (w.lock().get() == &view) return;
  }
  // Key frames continue from the previous key frame's end, which is the model.
  r.before.emplace_back(weak, r.keyframe ? view.modelState() : view.presentationState());
}

}  // namespace uikit
