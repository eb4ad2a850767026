#include "ui/uikit/Animator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Timer.h"
#include "ui/uikit/View.h"
#include "ui/uikit/Window.h"

namespace uikit {

namespace {

constexpr double kFrameInterval = 1.0 / 60;
// A fade (alpha or colour, nothing moving) is stepped on a grid of about
// this many slots over its duration, so that fades begun apart still step on
// the same frames...
constexpr double kFadeSteps = 32;
// ...and shows its eased change in this many equal steps: a frame only where
// the picture changes by a step, none for the slow ends of an eased fade
// where a slot changes it by less than a step.
constexpr double kFadeLevels = 16;

double now() {
  return std::chrono::duration<double>(platform::clock()->monotonicNow().time_since_epoch()).count();
}

// A cubic Bézier timing curve through (0,0) and (1,1): x and y as
// polynomials of the curve's parameter, solved for the parameter by Newton's
// method (a few steps), with bisection where the slope is too flat.
struct TimingCurve {
  // Coefficients of a·s³ + b·s² + c·s for each coordinate.
  double ax, bx, cx, ay, by, cy;

  constexpr TimingCurve(double x1, double y1, double x2, double y2)
      : ax(1 + 3 * x1 - 3 * x2),
        bx(3 * x2 - 6 * x1),
        cx(3 * x1),
        ay(1 + 3 * y1 - 3 * y2),
        by(3 * y2 - 6 * y1),
        cy(3 * y1) {}

  double x(double s) const { return ((ax * s + bx) * s + cx) * s; }
  double y(double s) const { return ((ay * s + by) * s + cy) * s; }

  // The parameter at which one coordinate (its coefficients a, b, c; it
  // rises from 0 to 1) reaches `v`.
  static double solve(double a, double b, double c, double v) {
    if (v <= 0) return 0;
    if (v >= 1) return 1;
    double s = v;
    for (int i = 0; i < 8; ++i) {
      const double error = ((a * s + b) * s + c) * s - v;
      if (std::abs(error) < 1e-12) return s;
      const double slope = (3 * a * s + 2 * b) * s + c;
      if (std::abs(slope) < 1e-6) break;
      s -= error / slope;
      if (!(s >= 0 && s <= 1)) break;
    }
    double lo = 0, hi = 1;
    s = v;
    for (int i = 0; i < 60 && hi - lo > 1e-13; ++i) {
      s = (lo + hi) / 2;
      (((a * s + b) * s + c) * s < v ? lo : hi) = s;
    }
    return (lo + hi) / 2;
  }

  // The eased fraction at linear progress t.
  double at(double t) const { return y(solve(ax, bx, cx, t)); }
  // The linear progress at which the eased fraction reaches f.
  double progressFor(double f) const { return x(solve(ay, by, cy, f)); }
};

constexpr TimingCurve kEaseIn(0.42, 0, 1, 1);
constexpr TimingCurve kEaseOut(0, 0, 0.58, 1);
constexpr TimingCurve kEaseInOut(0.42, 0, 0.58, 1);

const TimingCurve* curveOf(AnimationCurve curve) {
  switch (curve) {
    case AnimationCurve::EaseIn: return &kEaseIn;
    case AnimationCurve::EaseOut: return &kEaseOut;
    case AnimationCurve::EaseInOut: return &kEaseInOut;
    case AnimationCurve::Linear: break;
  }
  return nullptr;
}

// The linear progress (0 to 1) at which a curve's eased fraction reaches f.
double progressFor(AnimationCurve curve, double f) {
  f = std::clamp(f, 0.0, 1.0);
  const TimingCurve* c = curveOf(curve);
  return c ? std::clamp(c->progressFor(f), 0.0, 1.0) : f;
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

// Seconds between the steps a track shows: 0 (every frame, on the clock) for
// anything that moves, whole frames for a fade slow enough to need fewer.
double strideFor(const LayerState& from, const LayerState& to, double duration) {
  if (!(from.center == to.center) || !(from.bounds == to.bounds) || !(from.transform == to.transform)) return 0;
  const double frames = std::round(duration / kFadeSteps / kFrameInterval);
  return frames >= 2 ? frames * kFrameInterval : 0;
}

// A fade's steps: a sixteenth of the whole range of its alpha or colour
// each, so that a fade over part of the range (a flash taken up again
// halfway) steps no finer than a whole one.
double fadeLevels(const LayerState& from, const LayerState& to) {
  const Color& a = from.backgroundColor;
  const Color& b = to.backgroundColor;
  const double change = std::max({std::abs(to.alpha - from.alpha), std::abs(b.red - a.red), std::abs(b.green - a.green),
                                  std::abs(b.blue - a.blue), std::abs(b.alpha - a.alpha)});
  return std::max(1.0, std::ceil(change * kFadeLevels - 1e-9));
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
  double stride = 0;
  double levels = 0;  // a fade's steps of change; 0 for anything that moves

  // The time the track shows at `at`: a fade holds each step until the next
  // multiple of its stride, so fades of one stride step on the same frames.
  double shownTime(double at) const { return stride > 0 ? std::floor(at / stride + 1e-9) * stride : at; }
  double progress(double at) const { return duration > 0 ? std::clamp((at - start) / duration, 0.0, 1.0) : 1.0; }
  // The eased fraction shown at linear progress p: a fade's in whole steps.
  double shownFraction(double p) const {
    const double f = Animator::ease(curve, p);
    return levels > 0 && p < 1 ? std::round(f * levels) / levels : f;
  }
  // The next time after `at` at which what the track shows changes.
  double nextChange(double at) const {
    const double grid = stride > 0 ? stride : kFrameInterval;
    const auto onGrid = [&](double t) {
      const double slot = std::ceil(t / grid - 1e-9) * grid;
      return slot > at + 1e-9 ? slot : slot + grid;
    };
    if (levels <= 0) return onGrid(std::max(at, start));
    // The linear progress at which the eased fraction reaches the middle
    // between the step shown and the next one.
    const double shown = std::round(Animator::ease(curve, progress(shownTime(at))) * levels);
    const double target = (shown + 0.5) / levels;
    if (target >= 1) return onGrid(start + duration);
    // The curves rise throughout, so the crossing lies ahead of `at`.
    const double crossing = std::max(progress(at), progressFor(curve, target));
    return onGrid(start + crossing * duration);
  }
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
  double tickerAt = 0;
  std::weak_ptr<platform::Clock> tickerClock;  // timers stay on the clock they were armed with
  std::uint64_t frames = 0;
  double keyframesStart = 0;
  double keyframesDuration = 0;
  std::uint64_t keyframesGroup = 0;
  // The start shared by the animations begun in the current frame (-1: none yet).
  double frameStart = -1;
};

Engine& engine() {
  static Engine* e = new Engine;  // main thread only; lives for the process
  return *e;
}

void step();

// Animations begun within a frame of one another start together, as those of
// one turn of the phone's run loop do: the rows one push flashes step on the
// same frames and end on the same timer deadline, one wakeup for them all.
double startNow() {
  auto& e = engine();
  const double at = now();
  if (!(at >= e.frameStart && at - e.frameStart < kFrameInterval)) e.frameStart = at;
  return e.frameStart;
}

// Frames tick only for views a shown window holds: one off the screen
// catches up when it is read or comes back (Animator::treeMayShow).
bool onScreen(const View& view) {
  const View* root = &view;
  for (const View* v = &view; v; v = v->superview()) {
    if (v->isHidden()) return false;
    root = v;
  }
  return dynamic_cast<const Window*>(root) != nullptr;
}

// Ticks once, at `at` (nullopt: not at all), the next time a running track
// shows something new.
void tickAt(std::optional<double> at) {
  auto& e = engine();
  auto clock = platform::clock();
  if (!at) {
    e.ticker.cancel();
    return;
  }
  if (e.ticker.isActive() && e.tickerAt == *at && e.tickerClock.lock() == clock) return;
  e.tickerAt = *at;
  e.tickerClock = clock;
  e.ticker =
      platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(std::max(0.0, *at - now())), [] { step(); });
}

// What the tracks of `key` show at `at`: the latest track already started
// wins; before any started, the first one's start. Whether one still runs.
std::optional<LayerState> shownBy(const std::vector<Track>& tracks, const View* key, double at, bool& running) {
  std::optional<LayerState> shown;
  running = false;
  for (const auto& t : tracks) {
    if (t.key != key) continue;
    if (t.progress(at) < 1) running = true;
    const double when = t.shownTime(at);
    if (when >= t.start || !shown) {
      shown = when >= t.start ? interpolate(t.from, t.to, t.shownFraction(t.progress(when))) : t.from;
    }
  }
  return shown;
}

// Shows every animated view on the screen at this frame; drops tracks whose
// view has arrived, and ticks again as often as the running ones need.
void step() {
  auto& e = engine();
  const double at = now();
  ++e.frames;
  std::map<View*, std::optional<LayerState>> shown;  // nullopt: no track of the view still runs
  std::map<View*, bool> visible;
  std::optional<double> next;
  for (const auto& t : e.tracks) {
    if (shown.count(t.key)) continue;
    auto view = t.view.lock();
    if (!view) continue;
    bool running = false;
    auto state = shownBy(e.tracks, t.key, at, running);
    shown[t.key] = running ? std::move(state) : std::nullopt;
    visible[t.key] = onScreen(*view);
  }
  std::vector<Track> kept;
  for (auto& t : e.tracks) {
    auto view = t.view.lock();
    if (!view) continue;
    const auto& state = shown[t.key];
    if (state) {
      if (!visible[t.key]) {
        view->setPresentationLags(true);
        kept.push_back(std::move(t));
        continue;
      }
      const double change = t.nextChange(at);
      if (!next || change < *next) next = change;
    }
    // Each moving view asks for the parts it leaves and reaches, no more;
    // one that shows the same as the frame before asks for nothing. One that
    // lagged off the screen is asked for whole.
    const bool lagged = view->presentationLags();
    view->setPresentationLags(false);
    const bool moves = lagged || !(view->presentationState() == (state ? *state : view->modelState()));
    const auto before = moves ? view->shownTreeArea() : std::nullopt;
    if (state) {
      view->setPresentationState(*state);
      kept.push_back(std::move(t));
    } else {
      view->setPresentationState(std::nullopt);
    }
    if (moves) view->setNeedsDisplayOfTree(before);
  }
  e.tracks = std::move(kept);
  tickAt(next);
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
    t.stride = strideFor(t.from, t.to, t.duration);
    if (t.from.center == t.to.center && t.from.bounds == t.to.bounds && t.from.transform == t.to.transform)
      t.levels = fadeLevels(t.from, t.to);
    auto at = std::upper_bound(e.tracks.begin(), e.tracks.end(), t.start,
                               [](double s, const Track& x) { return s < x.start; });
    e.tracks.insert(at, std::move(t));
  }
  step();
}

// `end` is a time on the animation clock.
void scheduleCompletion(std::uint64_t group, double end, Animator::Completion completion) {
  auto& e = engine();
  const double after = std::max(0.0, end - now());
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
      v->setPresentationLags(false);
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
  const TimingCurve* c = curveOf(curve);
  return c ? c->at(t) : t;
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
        scheduleCompletion(group, now() + delay, std::move(completion));
      } else {
        platform::mainQueue()->async([completion] { completion(true); });
      }
    }
    return;
  }
  const double start = startNow() + delay;
  e.open.push_back({start, duration, options.curve, group, false, {}});
  if (animations) animations();
  Recording r = std::move(e.open.back());
  e.open.pop_back();
  commit(r);
  scheduleCompletion(group, start + duration, std::move(completion));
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
  const double start = startNow() + delay;
  e.keyframesStart = start;
  e.keyframesDuration = duration;
  e.keyframesGroup = group;
  e.open.push_back({e.keyframesStart, duration, AnimationCurve::Linear, group, true, {}});
  if (animations) animations();
  Recording r = std::move(e.open.back());
  e.open.pop_back();
  std::tie(e.keyframesStart, e.keyframesDuration, e.keyframesGroup) = saved;
  commit(r);
  scheduleCompletion(group, start + duration, std::move(completion));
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
  view.setPresentationLags(false);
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

std::uint64_t Animator::framesStepped() { return engine().frames; }

bool Animator::isTicking() { return engine().ticker.isActive(); }

void Animator::catchUp(View& view) {
  auto& e = engine();
  bool running = false;
  auto state = shownBy(e.tracks, &view, now(), running);
  if (!running) {
    view.setPresentationLags(false);
    view.setPresentationState(std::nullopt);
  } else if (!(view.presentationStateAsSet() == *state)) {
    view.setPresentationState(*state);
  }
}

void Animator::treeMayShow() {
  auto& e = engine();
  // The next frame finds out whether an animated view is on the screen now.
  if (!e.tracks.empty() && !e.ticker.isActive()) tickAt(now() + kFrameInterval);
}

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
