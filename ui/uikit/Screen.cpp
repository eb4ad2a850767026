/*
 * Keeps the screen's size, scale, status bar state and turned state as process-wide values, with
 * two lists of observers. The two setters that have observers store the new value first, then
 * notifyObservers walks the matching list. addObserver hands back a token whose clean-up erases
 * the entry by its id, which is why both lists draw ids from one counter.
 */
#include "ui/uikit/Screen.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace uikit {

namespace {
// Main thread only.
Size gSize{320, 480};
double gScale = 2;
bool gStatusBarHidden = false;

struct StatusBarObserver {
  std::uint64_t id;
  // Shared, so the copy made for a notification keeps a callback alive while it runs, even if it
  // drops its own observer.
  std::shared_ptr<std::function<void(bool)>> callback;
};
std::vector<StatusBarObserver>& statusBarObservers() {
  // Not deleted at exit, so a token dropped that late still finds the list.
  static auto* observers = new std::vector<StatusBarObserver>;
  return *observers;
}
std::uint64_t gNextObserver = 1;
bool gDisplayTurned = false;
std::vector<StatusBarObserver>& displayTurnObservers() {
  static auto* observers = new std::vector<StatusBarObserver>;
  return *observers;
}

// A copy: an observer may add or drop observers, itself included.
void notifyObservers(std::vector<StatusBarObserver>& (*list)(), bool value) {
  const auto observers = list();
  for (const auto& o : observers) {
    const auto& live = list();
    // The copy may name observers that an earlier callback of this round dropped; they are
    // skipped. Ones added meanwhile are not in the copy and wait for the next change.
    if (std::none_of(live.begin(), live.end(), [&](const StatusBarObserver& l) { return l.id == o.id; })) continue;
    (*o.callback)(value);
  }
}

platform::ObserverToken addObserver(std::vector<StatusBarObserver>& (*list)(), std::function<void(bool)> callback,
                                    bool initial, bool now) {
  if (!callback) return {};
  const std::uint64_t id = gNextObserver++;
  auto shared = std::make_shared<std::function<void(bool)>>(std::move(callback));
  list().push_back({id, shared});
  if (initial) (*shared)(now);
  return platform::ObserverToken([id, list] { std::erase_if(list(), [id](const StatusBarObserver& o) { return o.id == id; }); });
}
}  // namespace

Rect Screen::bounds() { return {{0, 0}, gSize}; }
void Screen::setBounds(Size size) {
  // A size without area is ignored and the old one stays.
  if (size.width > 0 && size.height > 0) gSize = size;
}
double Screen::scale() { return gScale; }
void Screen::setScale(double scale) {
  if (scale > 0) gScale = scale;
}
Rect Screen::applicationFrame() {
  if (gStatusBarHidden) return bounds();
  return {0, kStatusBarHeight, gSize.width, gSize.height - kStatusBarHeight};
}
bool Screen::isStatusBarHidden() { return gStatusBarHidden; }
void Screen::setStatusBarHidden(bool hidden) {
  if (gStatusBarHidden == hidden) return;
  gStatusBarHidden = hidden;
  notifyObservers(statusBarObservers, hidden);
}

platform::ObserverToken Screen::observeStatusBarHidden(std::function<void(bool)> callback, bool initial) {
  return addObserver(statusBarObservers, std::move(callback), initial, gStatusBarHidden);
}

bool Screen::isDisplayTurned() { return gDisplayTurned; }
void Screen::setDisplayTurned(bool turned) {
  if (gDisplayTurned == turned) return;
  gDisplayTurned = turned;
  notifyObservers(displayTurnObservers, turned);
}

platform::ObserverToken Screen::observeDisplayTurned(std::function<void(bool)> callback, bool initial) {
  return addObserver(displayTurnObservers, std::move(callback), initial, gDisplayTurned);
}

}  // namespace uikit
