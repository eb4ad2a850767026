/*
 * Keeps a process-wide list of windows and uses it to answer which one is key, which is the
 * application's, which lies under a point and in what order they draw. The constructor and
 * destructor keep that list of raw pointers in step with the live windows. Drawing goes from the
 * lowest level up and puts the status bar in between, while touch lookup goes through the same
 * order backwards. Drawing the bar also arms a timer for its next change of minute.
 */
#include "ui/uikit/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/Timer.h"

#include "ui/uikit/QPainterContext.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ViewController.h"

namespace uikit {

namespace {
struct Registry {
  std::vector<Window*> windows;  // in the order made
  Window* key = nullptr;
  Window* application = nullptr;
};
Registry& registry() {
  // Never deleted, so a window destroyed late in process exit still finds the registry.
  static Registry* r = new Registry;  // main thread only
  return *r;
}

// The bar's text may reach below the bar by a line's height at most.
constexpr double kBarTextReach = 20;

// The bar shows the machine's local time, as a phone's does; a timer asks for
// the bar again when the minute turns (only once the bar has been drawn).
std::string statusBarTime(double secondsSince1970) {
  // Rounds down before the cast, which would otherwise cut towards zero: -0.5 becomes -1, not 0.
  const auto t = static_cast<std::time_t>(std::floor(secondsSince1970));
  std::tm local{};
  if (!localtime_r(&t, &local)) return "--:--";
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

void redrawStatusBarAtTheNextMinute(double now) {
  static platform::Timer* const minuteTurn = new platform::Timer;  // main thread; lives as long as the process
  // The clock the timer was armed on: one put in place later (a test's) arms it anew.
  static auto* const armedOn = new std::weak_ptr<platform::Clock>;
  const auto clock = platform::clock();
  // The bar may be drawn many times in a minute; a timer already running on the same clock is left
  // alone.
  if (minuteTurn->isActive() && armedOn->lock() == clock) return;
  *armedOn = clock;
  // At 125 s the remainder is 5, so the timer waits 55 s, plus 0.05 s to land just past the turn.
  // A negative time is raised to 0, because its negative remainder would give a wait of over 60 s.
  const double toNextMinute = 60.0 - std::fmod(std::max(now, 0.0), 60.0);
  *minuteTurn = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(toNextMinute + 0.05), [] {
    requestRedraw({0, 0, Screen::bounds().width(), Screen::kStatusBarHeight}, {});
  });
}

void drawStatusBar(GraphicsContext& context) {
  const Rect bar{0, 0, Screen::bounds().width(), Screen::kStatusBarHeight};
  context.setFillColor(Color::black());
  context.fillRect(bar);
  TextStyle style;
  style.font = Font::boldSystemFont(12);
  style.color = Color::whiteColor();
  style.alignment = TextAlignment::Center;
  // One reading serves both the text and the timer, so they cannot fall on different sides of a
  // minute.
  const double now = platform::clock()->secondsSince1970();
  context.drawText(statusBarTime(now), bar.offsetBy(0, 2), style);
  redrawStatusBarAtTheNextMinute(now);
}
}  // namespace

Window::Window(const Rect& frame) : View(frame) {
  setHidden(true);
  registry().windows.push_back(this);
}

Window::~Window() {
  requestRedraw();  // what it showed goes
  auto& r = registry();
  std::erase(r.windows, this);
  // Both pointers are plain references into the list and would dangle if left. With application
  // cleared, applicationWindow() falls back to its search.
  if (r.key == this) r.key = nullptr;
  if (r.application == this) r.application = nullptr;
}

void Window::setWindowLevel(double level) {
  level_ = level;
  requestRedraw();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  if (root_ == controller) return;
  if (root_ && root_->isViewLoaded()) root_->view()->removeFromSuperview();
  root_ = std::move(controller);
  if (!root_) return;
  // The view is loaded and sized first, then added between begin and end, so viewWillAppear runs
  // before it joins the window and viewDidAppear after.
  auto view = root_->view();
  view->setFrame(Screen::applicationFrame());
    root_->beginAppearanceTransition(true);
  addSubview(view);
  root_->endAppearanceTransition();
}

void Window::layoutSubviews() {
  // Each layout puts the root view back to the application frame, so another frame given to it
  // lasts only until then.
  if (root_ && root_->isViewLoaded()) root_->view()->setFrame(Screen::applicationFrame());
}

void Window::makeKeyAndVisible() {
  makeKeyWindow();
  setHidden(false);
}

void Window::makeKeyWindow() { registry().key = this; }
bool Window::isKeyWindow() const { return registry().key == this; }
Window* Window::keyWindow() { return registry().key; }

Window* Window::applicationWindow() {
  auto& r = registry();
  if (r.application) return r.application;
  // Searches in the order made, not by level, and hidden windows count too.
  for (Window* w : r.windows) {
    if (w->level_ == kWindowLevelNormal) return w;
  }
  return nullptr;
}

void Window::setApplicationWindow(Window* window) { registry().application = window; }

std::vector<Window*> Window::windows() {
  auto list = registry().windows;
  // The sort must be stable to keep equal levels in the order made: A at 0, B at 2000 and C at 0
  // come out as A, C, B.
  std::stable_sort(list.begin(), list.end(), [](Window* a, Window* b) { return a->level_ < b->level_; });
  return list;
}

Point Window::convertFromScreen(Point screen) const {
  AffineTransform inverse;
  // Uses the model state, whereas drawing uses the presentation state. A transform with no
  // inverse, such as a scale of zero, leaves the point unchanged.
  if (!transformFor(modelState()).invert(inverse)) return screen;
  return inverse.apply(screen);
}

Window* Window::windowAtScreenPoint(Point screen) {
  auto list = windows();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Window* w = *it;
    if (w->isHidden()) continue;
    // A window whose hit test finds no view lets the search go on to those below.
    if (w->hitTest(w->convertFromScreen(screen))) return w;
  }
  return nullptr;
}

void Window::renderScreen(GraphicsContext& context) {
  // A hidden bar counts as already drawn, which turns off both places that would draw it.
  bool barDrawn = Screen::isStatusBarHidden();
  // Redrawing part of the screen, what lies wholly outside it stays.
  const std::optional<Rect>& part = context.isScreenRender() ? context.redrawArea() : std::nullopt;
  const bool barInPart =
      !part || part->intersects({0, 0, Screen::bounds().width(), Screen::kStatusBarHeight + 2 * kBarTextReach});
  for (Window* w : windows()) {
    // Tested before the hidden check, so even a hidden window at this level marks the bar's place.
    // With levels 0, 0 and 2000 the bar is drawn before the third; with normal windows only, it is
    // drawn after the loop.
    if (!barDrawn && w->level_ >= kWindowLevelStatusBar) {
      if (barInPart) drawStatusBar(context);
      barDrawn = true;
    }
    if (w->isHidden()) continue;
    if (part) {
      // A window with no recorded area is drawn regardless, since nothing shows that it lies
      // outside the part.
      if (const auto drawn = w->lastDrawnTreeArea(); drawn && !drawn->intersects(*part)) continue;
    }
    w->layoutIfNeeded();
    context.save();
    context.concatTransform(transformFor(w->presentationState()));
    w->renderInContext(context);
    context.restore();
  }
  if (!barDrawn && barInPart) drawStatusBar(context);
}

Image Window::screenImage(double scale) {
  return QPainterContext::renderImage(Screen::bounds().size, scale, true, [](GraphicsContext& c) { renderScreen(c); });
}

}  // namespace uikit
