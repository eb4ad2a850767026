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
  std::shared_ptr<std::function<void(bool)>> callback;
};
std::vector<StatusBarObserver>& statusBarObservers() {
  static auto* observers = new std::vector<StatusBarObserver>;
  return *observers;
}
std::uint64_t gNextObserver = 1;
}  // namespace

Rect Screen::bounds() { return {{0, 0}, gSize}; }
void Screen::setBounds(Size size) {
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
  // A copy: an observer may add or drop observers, itself included.
  const auto observers = statusBarObservers();
  for (const auto& o : observers) {
    const auto& live = statusBarObservers();
    if (std::none_of(live.begin(), live.end(), [&](const StatusBarObserver& l) { return l.id == o.id; })) continue;
    (*o.callback)(hidden);
  }
}

platform::ObserverToken Screen::observeStatusBarHidden(std::function<void(bool)> callback, bool initial) {
  if (!callback) return {};
  const std::uint64_t id = gNextObserver++;
  auto shared = std::make_shared<std::function<void(bool)>>(std::move(callback));
  statusBarObservers().push_back({id, shared});
  if (initial) (*shared)(gStatusBarHidden);
  return platform::ObserverToken([id] { std::erase_if(statusBarObservers(), [id](const StatusBarObserver& o) { return o.id == id; }); });
}

}  // namespace uikit
