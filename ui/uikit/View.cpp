#include "ui/uikit/View.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/MainThreadCheck.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/GestureRecognizer.h"
#include "ui/uikit/QPainterContext.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ViewController.h"
#include "ui/uikit/Window.h"

namespace uikit {

namespace {
std::function<void()>& redrawHandler() {
  static auto* handler = new std::function<void()>;
  return *handler;
}
// Views this faint take no touches and are not drawn, as on the phone.
constexpr double kInvisibleAlpha = 0.01;
}  // namespace

namespace {
RedrawRequest& pendingRedraw() {
  static auto* request = new RedrawRequest;  // main thread only
  return *request;
}
// Parts of the screen asked for at most before they are joined; views whose
// drawing is checked after a redraw at most before the whole screen is.
constexpr size_t kMaxRedrawAreas = 32;
constexpr size_t kMaxRedrawViews = 256;
// Parts this close (screen points) are asked for as one.
constexpr double kJoiningDistance = 0.5;
// Below the status bar, how far its text may reach.
constexpr double kStatusBarReach = 4;
// Moves of the picture asked for at most before a frame; more redraw.
constexpr size_t kMaxPictureMoves = 8;
// Views being drawn on the screen now that moved since they were last drawn
// there: their subviews moved with them, so none may be skipped.
int& movedBeingDrawn() {
  static int depth = 0;  // main thread only
  return depth;
}
// On a screen render: the part of the screen that the clipping ancestors of
// the view being drawn let show (nullopt: all of it). Where a view's drawing
// lands is kept to it, so that a row of a list scrolled partly out of sight
// is not taken for drawing outside the list.
std::optional<Rect>& ancestorsClip() {
  static std::optional<Rect> clip;  // main thread only
  return clip;
}
}  // namespace

void setRedrawRequestHandler(std::function<void()> handler) { redrawHandler() = std::move(handler); }

namespace {
std::function<void()>& layoutHandler() {
  static auto* handler = new std::function<void()>;
  return *handler;
}
struct LayoutRequest {
  bool asked = false;  // since the last pass
  bool running = false;
};
LayoutRequest& layoutRequest() {
  static LayoutRequest request;  // main thread only
  return request;
}
// Layout may ask for more layout (a view placed anew lays out its subviews):
// a pass runs again at once up to this many times, and a view that asks at
// every round waits for the next frame.
constexpr int kLayoutRounds = 4;
}  // namespace

void setLayoutRequestHandler(std::function<void()> handler) {
  layoutHandler() = std::move(handler);
  layoutRequest().asked = false;
}

void runRequestedLayout() {
  LayoutRequest& request = layoutRequest();
  if (request.running) return;
  request.running = true;
  for (int round = 0; round < kLayoutRounds && request.asked; ++round) {
    request.asked = false;
    for (Window* w : Window::windows())
      if (!w->isHidden()) w->layoutIfNeeded();
  }
  request.asked = false;
  request.running = false;
}

void requestRedraw() {
  RedrawRequest& pending = pendingRedraw();
  pending.everything = true;
  pending.areas.clear();
  pending.views.clear();
  pending.moves.clear();
  if (redrawHandler()) redrawHandler()();
}

bool joinsCheaply(const Rect& a, const Rect& b) {
  const auto area = [](const Rect& r) { return r.width() * r.height(); };
  return area(a.unionWith(b)) <= 2 * (area(a) + area(b));
}

void requestRedraw(const Rect& screenArea, std::weak_ptr<View> view) {
  RedrawRequest& pending = pendingRedraw();
  if (!pending.everything) {
    if (pending.views.size() >= kMaxRedrawViews) {
      requestRedraw();
      return;
    }
    if (!view.expired()) pending.views.push_back(std::move(view));
    auto& areas = pending.areas;
    // A part inside one asked for already adds nothing; one that meets it
    // joins it; beyond the bound a part joins the one it grows least (many
    // small parts of a list, the cells of an order book, stay one part of
    // the screen rather than the whole of it).
    const auto joined = std::find_if(areas.begin(), areas.end(), [&](const Rect& a) {
      return a.insetBy(-kJoiningDistance, -kJoiningDistance).intersects(screenArea) && joinsCheaply(a, screenArea);
    });
    if (joined != areas.end()) {
      *joined = joined->unionWith(screenArea);
    } else if (areas.size() < kMaxRedrawAreas) {
      areas.push_back(screenArea);
    } else {
      const auto growth = [&](const Rect& a) {
        const Rect u = a.unionWith(screenArea);
        return u.width() * u.height() - a.width() * a.height();
      };
      auto best = std::min_element(areas.begin(), areas.end(),
                                   [&](const Rect& a, const Rect& b) { return growth(a) < growth(b); });
      *best = best->unionWith(screenArea);
    }
  }
  if (redrawHandler()) redrawHandler()();
}

RedrawRequest takeRedrawRequest() {
  RedrawRequest taken = std::move(pendingRedraw());
  pendingRedraw() = RedrawRequest{false, {}, {}, {}};
  return taken;
}

void requestScroll(const Rect& screenArea, Point offset) {
  RedrawRequest& pending = pendingRedraw();
  if (pending.everything || screenArea.isEmpty() || offset == Point{}) return;
  const double dx = offset.x, dy = offset.y;
  if (!(std::fabs(dx) < screenArea.width()) || !(std::fabs(dy) < screenArea.height()) ||
      pending.moves.size() >= kMaxPictureMoves) {
    requestRedraw(screenArea, {});
    return;
  }
  // A part still to be redrawn holds a stale picture, which moves along.
  const std::vector<Rect> before = pending.areas;
  for (const Rect& a : before) {
    const Rect moved = a.offsetBy(dx, dy).intersection(screenArea);
    if (a.intersects(screenArea) && !moved.isEmpty()) requestRedraw(moved, {});
  }
  if (pending.everything) return;
  pending.moves.push_back({screenArea, offset});
  const Rect& r = screenArea;
  if (dx > 0) requestRedraw({r.minX(), r.minY(), dx, r.height()}, {});
  if (dx < 0) requestRedraw({r.maxX() + dx, r.minY(), -dx, r.height()}, {});
  if (dy > 0) requestRedraw({r.minX(), r.minY(), r.width(), dy}, {});
  if (dy < 0) requestRedraw({r.minX(), r.maxY() + dy, r.width(), -dy}, {});
}

std::optional<Rect> pendingRedrawBounds() {
  const RedrawRequest& pending = pendingRedraw();
  if (pending.everything || pending.areas.empty()) return std::nullopt;
  Rect bounds;
  for (const Rect& r : pending.areas) bounds = bounds.unionWith(r);
  return bounds;
}

View::View(const Rect& frame) { setFrame(frame); }

View::~View() {
  for (auto& child : subviews_) child->superview_ = nullptr;
  for (auto& recognizer : recognizers_) recognizer->view_ = nullptr;
}

void View::willChangeAnimatable() { Animator::viewWillChange(*this); }

Rect View::frame() const {
  const Size s = model_.bounds.size;
  const Rect local{-s.width / 2, -s.height / 2, s.width, s.height};
  const Rect r = model_.transform.apply(local);
  return r.offsetBy(model_.center.x, model_.center.y);
}

void View::setFrame(const Rect& frame) {
  platform::checkMainThread("a view change");
  LayerState next = model_;
  next.center = {frame.midX(), frame.midY()};
  if (model_.transform.isIdentity()) {
    next.bounds.size = frame.size;
  } else {
    // Undo the transform's scale so the transformed box still has this size.
    const Rect unit = model_.transform.apply(Rect{0, 0, 1, 1});
    next.bounds.size = {unit.width() > 0 ? frame.width() / unit.width() : 0,
                        unit.height() > 0 ? frame.height() / unit.height() : 0};
  }
  changeModel(next);
}

// Setting what is already there changes nothing, so an animation in flight
// keeps running when layout sets the same frame again.
void View::setPresentationState(std::optional<LayerState> state) {
  presentation_ = std::move(state);
  moved_ = true;
  markTreeChanged();
}

// A view animated off the screen steps no frames: read, it shows what the
// clock says it shows by now.
void View::catchUpPresentation() const { Animator::catchUp(const_cast<View&>(*this)); }

void View::markTreeChanged() {
  for (View* v = this; v; v = v->superview_) v->treeChanged_ = true;
}

// Only the parts of the screen the tree leaves and reaches are redrawn.
void View::changeModel(const LayerState& next) {
  if (next == model_) return;
  const bool all = pendingRedraw().everything;
  const std::optional<Rect> before = all ? std::nullopt : shownTreeArea();
  willChangeAnimatable();
  markTreeChanged();
  if (next.center != model_.center || next.bounds != model_.bounds || next.transform != model_.transform) moved_ = true;
  const Size oldSize = model_.bounds.size;
  model_ = next;
  if (oldSize != model_.bounds.size) resizeSubviews(oldSize);
  if (all) {
    requestRedraw();
  } else {
    setNeedsDisplayOfTree(before);
  }
}

void View::setBounds(const Rect& bounds) {
  LayerState next = model_;
  next.bounds = bounds;
  changeModel(next);
}

void View::setCenter(Point center) {
  LayerState next = model_;
  next.center = center;
  changeModel(next);
}

void View::setTransform(const AffineTransform& transform) {
  LayerState next = model_;
  next.transform = transform;
  changeModel(next);
}

// As with the model: setting what is already there asks for no redraw.
void View::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  markTreeChanged();
  if (pendingRedraw().everything) {
    requestRedraw();
  } else if (const auto area = shownTreeArea(true)) {
    requestRedraw(*area, weak_from_this());
  }
  if (!hidden) Animator::treeMayShow();
}

void View::setAlpha(double alpha) {
  LayerState next = model_;
  next.alpha = std::isnan(alpha) ? 0 : std::clamp(alpha, 0.0, 1.0);
  changeModel(next);
}

void View::setBackgroundColor(const Color& color) {
  LayerState next = model_;
  next.backgroundColor = color;
  changeModel(next);
}

void View::setClipsToBounds(bool clips) {
  if (clips == clipsToBounds_) return;
  clipsToBounds_ = clips;
  requestRedraw();
}
void View::setCornerRadius(double radius) {
  cornerRadius_ = std::max(radius, 0.0);
  requestRedraw();
}
void View::setBorderWidth(double width) {
  borderWidth_ = std::max(width, 0.0);
  requestRedraw();
}
void View::setBorderColor(const Color& color) {
  if (color == borderColor_) return;
  borderColor_ = color;
  requestRedraw();
}
void View::setShadowColor(const Color& color) {
  if (color == shadowColor_) return;
  shadowColor_ = color;
  requestRedraw();
}
void View::setShadowOpacity(double opacity) {
  shadowOpacity_ = std::clamp(opacity, 0.0, 1.0);
  requestRedraw();
}
void View::setShadowOffset(Size offset) {
  if (offset == shadowOffset_) return;
  shadowOffset_ = offset;
  requestRedraw();
}
void View::setShadowRadius(double radius) {
  shadowRadius_ = std::isfinite(radius) ? std::max(0.0, radius) : 0.0;
  requestRedraw();
}

// Margins and size share a change of the superview's size in proportion to
// their current lengths, among those that are flexible.
void View::resizeSubviews(Size oldSize) {
  setNeedsLayout();
  if (!autoresizesSubviews_) return;
  const Size newSize = model_.bounds.size;
  const double dw = newSize.width - oldSize.width;
  const double dh = newSize.height - oldSize.height;
  auto share = [](double delta, bool flexA, double a, bool flexB, double b, bool flexC, double c, double out[3]) {
    const double lengths[3] = {flexA ? a : 0, flexB ? b : 0, flexC ? c : 0};
    const bool flex[3] = {flexA, flexB, flexC};
    const int count = int(flexA) + int(flexB) + int(flexC);
    double sum = 0;
    for (double l : lengths) sum += std::max(l, 0.0);
    for (int i = 0; i < 3; ++i) {
      out[i] = 0;
      if (!flex[i] || count == 0) continue;
      out[i] = sum > 0 ? delta * std::max(lengths[i], 0.0) / sum : delta / count;
    }
  };
  for (auto& child : subviews_) {
    const unsigned m = child->autoresizingMask_;
    if (m == AutoresizingNone) continue;
    Rect f = child->frame();
    double h[3], v[3];
    share(dw, m & AutoresizingFlexibleLeftMargin, f.x(), m & AutoresizingFlexibleWidth, f.width(),
          m & AutoresizingFlexibleRightMargin, oldSize.width - f.maxX(), h);
    share(dh, m & AutoresizingFlexibleTopMargin, f.y(), m & AutoresizingFlexibleHeight, f.height(),
          m & AutoresizingFlexibleBottomMargin, oldSize.height - f.maxY(), v);
    f = {f.x() + h[0], f.y() + v[0], f.width() + h[1], f.height() + v[1]};
    child->setFrame(f);
  }
}

// ---- the tree ----

void View::detach(View* child) {
  willRemoveSubview(child);
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == child; });
  if (it == subviews_.end()) return;
  std::shared_ptr<View> keep = *it;  // alive until its hooks have run
  const std::optional<Rect> shown = pendingRedraw().everything ? std::nullopt : keep->shownTreeArea();
  subviews_.erase(it);
  keep->superview_ = nullptr;
  keep->markTreeChanged();
  markTreeChanged();
  keep->endEditing(true);
  keep->didMoveToSuperview();
  keep->notifyMovedToWindow();
  // Only where it showed is drawn again.
  if (shown) {
    requestRedraw(*shown, {});
  } else if (pendingRedraw().everything) {
    requestRedraw();
  }
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
  platform::checkMainThread("a view change");
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;  // would make a cycle
  if (view->superview_ == this) {
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    const std::size_t from = std::size_t(it - subviews_.begin());
    if (from == std::min(index, subviews_.size() - 1)) return;  // already there
    subviews_.erase(it);
    if (index > from) --index;
    subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), view);
    view->redrawWholeTree();
    return;
  }
  std::shared_ptr<View> keep = view;
  if (keep->superview_) keep->superview_->detach(keep.get());
  subviews_.insert(subviews_.begin() + std::ptrdiff_t(std::min(index, subviews_.size())), keep);
  keep->superview_ = this;
  keep->didMoveToSuperview();
  keep->notifyMovedToWindow();
  didAddSubview(keep.get());
  setNeedsLayout();
  keep->redrawWholeTree();
  Animator::treeMayShow();
}

// The tree shows somewhere new, or above or below other views: all of it
// is drawn again where it shows.
void View::redrawWholeTree() {
  markTreeChanged();
  if (pendingRedraw().everything) {
    requestRedraw();
  } else if (const auto area = shownTreeArea()) {
    requestRedraw(*area, weak_from_this());
  }
}

void View::notifyMovedToWindow() {
  didMoveToWindow();
  // Copy: the hook may change the tree.
  auto children = subviews_;
  for (auto& child : children) child->notifyMovedToWindow();
}

void View::addSubview(const std::shared_ptr<View>& view) { insertSubview(view, subviews_.size()); }

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
  insertSubview(view, std::size_t(it - subviews_.begin()));
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == sibling; });
  insertSubview(view, it == subviews_.end() ? subviews_.size() : std::size_t(it - subviews_.begin()) + 1);
}

void View::removeFromSuperview() {
  platform::checkMainThread("a view change");
  if (superview_) superview_->detach(this);
}

void View::bringSubviewToFront(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  if (it + 1 == subviews_.end()) return;  // already in front
  std::rotate(it, it + 1, subviews_.end());
  subviews_.back()->redrawWholeTree();
}

void View::sendSubviewToBack(const View* view) {
  auto it = std::find_if(subviews_.begin(), subviews_.end(), [&](auto& v) { return v.get() == view; });
  if (it == subviews_.end()) return;
  if (it == subviews_.begin()) return;  // already at the back
  std::rotate(subviews_.begin(), it, it + 1);
  subviews_.front()->redrawWholeTree();
}

bool View::isDescendantOfView(const View* view) const {
  for (const View* v = this; v; v = v->superview_) {
    if (v == view) return true;
  }
  return false;
}

View* View::viewWithTag(std::int64_t tag) {
  if (tag_ == tag) return this;
  for (auto& child : subviews_) {
    if (auto* found = child->viewWithTag(tag)) return found;
  }
  return nullptr;
}

Window* View::window() const {
  const View* root = this;
  while (root->superview_) root = root->superview_;
  return dynamic_cast<Window*>(const_cast<View*>(root));
}

// ---- layout and drawing ----

void View::setNeedsLayout() {
  platform::checkMainThread("a view change");
  needsLayout_ = true;
  LayoutRequest& request = layoutRequest();
  if (request.asked || !layoutHandler()) return;
  const Window* shown = window();
  if (!shown || shown->isHidden()) return;  // laid out when its window shows
  request.asked = true;
  if (!request.running) layoutHandler()();
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    needsLayout_ = false;
    layoutSubviews();
  }
  auto children = subviews_;
  for (auto& child : children) child->layoutIfNeeded();
}

void View::sizeToFit() {
  const Size s = sizeThatFits(model_.bounds.size);
  Rect f = frame();
  f.size = s;
  setFrame(f);
}

void View::drawRect(GraphicsContext&, const Rect&) {}

Rect View::treeBounds() const {
  const LayerState& s = presentationState();
  Rect r = s.bounds;
  if (shadowOpacity_ > 0) {
    const Rect shadow = s.bounds.offsetBy(shadowOffset_.width, shadowOffset_.height);
    r = r.unionWith(shadow.insetBy(-shadowRadius_, -shadowRadius_));
  }
  if (clipsToBounds_) return r;
  for (const auto& child : subviews_) {
    if (child->hidden_) continue;
    r = r.unionWith(transformFor(child->presentationState()).apply(child->treeBounds()));
  }
  return r;
}

namespace {
// A view shows nowhere outside an ancestor that clips to its bounds: a row
// of a list scrolled partly out of sight asks only for what the list shows.
Rect clippedByAncestors(const View& view, Rect area) {
  for (const View* v = view.superview(); v; v = v->superview()) {
    if (v->clipsToBounds()) area = area.intersection(v->transformToScreen().apply(v->presentationState().bounds));
  }
  return area;
}
}  // namespace

std::optional<Rect> View::shownTreeArea(bool evenIfHidden) const {
  const View* root = this;
  for (const View* v = this; v; v = v->superview_) {
    if (v->hidden_ && !(v == this && evenIfHidden)) return std::nullopt;
    root = v;
  }
  if (!dynamic_cast<const Window*>(root)) return std::nullopt;
  Rect area = transformToScreen().apply(treeBounds());
  // What the tree drew last may reach past its bounds (text, shadows).
  if (drawnOnScreen_) area = area.unionWith(treeArea_);
  area = clippedByAncestors(*this, area);
  if (area.isEmpty()) return std::nullopt;
  return area;
}

void View::setNeedsDisplayOfTree(const std::optional<Rect>& before) {
  if (pendingRedraw().everything) {
    requestRedraw();
    return;
  }
  const auto now = shownTreeArea();
  if (before) requestRedraw(*before, weak_from_this());
  if (now && now != before) requestRedraw(*now, weak_from_this());
}

void View::setNeedsDisplay() {
  platform::checkMainThread("a view change");
  // Its drawing changed, so where it drew last no longer tells where it
  // draws: the next render that reaches it draws it, also where it drew
  // nothing last time (an empty text field given its first character) and
  // one that comes when it is back on the screen (changed while hidden).
  markTreeChanged();
  // A view that no window holds is not on the screen.
  if (!window()) return;
  Rect area = transformToScreen().apply(presentationState().bounds);
  // Drawing may reach beyond the bounds: what was drawn last goes too.
  if (drawnOnScreen_) area = area.unionWith(ownArea_);
  area = clippedByAncestors(*this, area);
  if (area.isEmpty()) return;
  requestRedraw(area, weak_from_this());
}

void View::setNeedsDisplayInRect(const Rect& rect) {
  if (!window()) return;
  const Rect part = rect.intersection(presentationState().bounds);
  if (part.isEmpty()) return;
  // No view to check afterwards: its drawing keeps to where it was.
  requestRedraw(transformToScreen().apply(part), {});
}

namespace {
// Turned by quarters at most (a landscape chart), so a rectangle stays one.
bool keepsRectangles(const AffineTransform& t) {
  constexpr double kNearZero = 1e-9;
  return (std::fabs(t.b) < kNearZero && std::fabs(t.c) < kNearZero) ||
         (std::fabs(t.a) < kNearZero && std::fabs(t.d) < kNearZero);
}
}  // namespace

void View::scrollContentInRect(const Rect& rect, Point offset, const std::vector<const View*>& moving) {
  platform::checkMainThread("a view change");
  if (!window() || pendingRedraw().everything) return;
  const Rect part = rect.intersection(presentationState().bounds);
  if (part.isEmpty()) return;
  const AffineTransform t = transformToScreen();
  const Rect area = clippedByAncestors(*this, t.apply(part));
  if (area.isEmpty()) return;
  // The picture there must be this view's as drawn last, where it is now.
  bool asDrawn = keepsRectangles(t);
  for (const View* v = this; v && asDrawn; v = v->superview_)
    asDrawn = v->drawnOnScreen_ && !v->moved_ && !v->presentationLags_ && v->borderWidth_ == 0;
  if (!asDrawn) {
    requestRedraw(area, {});
    return;
  }
  const Point shift{t.a * offset.x + t.c * offset.y, t.b * offset.x + t.d * offset.y};
  requestScroll(area, shift);
  // What is drawn over the content and stayed: redrawn where it is, and
  // where the move took its picture.
  const auto stayed = [&](const Rect& drawn) {
    const Rect here = drawn.intersection(area);
    if (here.isEmpty()) return;
    requestRedraw(here, {});
    const Rect moved = here.offsetBy(shift.x, shift.y).intersection(area);
    if (!moved.isEmpty()) requestRedraw(moved, {});
  };
  const std::function<void(const View&)> over = [&](const View& v) {
    for (const auto& child : v.subviews_) {
      if (std::find(moving.begin(), moving.end(), child.get()) != moving.end()) {
        over(*child);
      } else if (child->drawnOnScreen_) {
        stayed(child->treeArea_);
      }
    }
  };
  over(*this);
  for (const View* v = this; v->superview_; v = v->superview_) {
    const auto& siblings = v->superview_->subviews_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& s) { return s.get() == v; });
    if (it == siblings.end()) continue;
    for (++it; it != siblings.end(); ++it)
      if ((*it)->drawnOnScreen_) stayed((*it)->treeArea_);
  }
  // The windows drawn after this one, and the status bar over them all.
  const Window* own = window();
  bool after = false;
  for (const Window* w : Window::windows()) {
    if (after && w->drawnOnScreen_) stayed(w->treeArea_);
    after = after || w == own;
  }
  if (!Screen::isStatusBarHidden())
    stayed({0, 0, Screen::bounds().width(), Screen::kStatusBarHeight + kStatusBarReach});
}

AffineTransform View::transformToScreen() const {
  AffineTransform t;
  for (const View* v = this; v; v = v->superview_) t = t.concat(transformFor(v->presentationState()));
  return t;
}

AffineTransform View::transformToSuperview() const {
  return transformFor(model_);
}

AffineTransform View::transformFor(const LayerState& s) {
  const Rect& b = s.bounds;
  return AffineTransform::translation(-(b.x() + b.width() / 2), -(b.y() + b.height() / 2))
      .concat(s.transform)
      .concat(AffineTransform::translation(s.center.x, s.center.y));
}

// On a partial redraw: the first subview not covered, within the part
// redrawn, by a later one that paints all of it opaque (shown, unfaded, an
// opaque background, square corners, not turned); 0 when none covers it.
std::size_t View::firstUncovered(const GraphicsContext& context) const {
  const auto& area = context.redrawArea();
  const AffineTransform t = context.currentTransform();
  if (!area || t.b != 0 || t.c != 0) return 0;
  for (std::size_t i = subviews_.size(); i-- > 1;) {
    const View& v = *subviews_[i];
    const LayerState& vs = v.presentationState();
    if (v.hidden_ || vs.alpha < 1 || vs.backgroundColor.alpha < 1 || v.cornerRadius_ > 0 || vs.transform.b != 0 ||
        vs.transform.c != 0) {
      continue;
    }
    const Rect covered = t.apply(transformFor(vs).apply(vs.bounds));
    if (covered.unionWith(*area) == covered) return i;
  }
  return 0;
}

namespace {
// On a partial redraw: whether the part redrawn keeps clear of the rounded
// corners of `bounds` (user space), where a rounded clip is its rectangle.
bool clearOfCorners(const GraphicsContext& context, const Rect& bounds, double radius) {
  const auto& area = context.redrawArea();
  const AffineTransform t = context.currentTransform();
  AffineTransform back;
  if (!area || t.b != 0 || t.c != 0 || !t.invert(back)) return false;
  const Rect part = back.apply(area->insetBy(-1, -1));
  const double r = radius + 1;
  for (const Rect& corner :
       {Rect{bounds.minX(), bounds.minY(), r, r}, Rect{bounds.maxX() - r, bounds.minY(), r, r},
        Rect{bounds.minX(), bounds.maxY() - r, r, r}, Rect{bounds.maxX() - r, bounds.maxY() - r, r, r}}) {
    if (corner.intersects(part)) return false;
  }
  return true;
}
}  // namespace

void View::renderContents(GraphicsContext& context) const {
  const LayerState& s = presentationState();
  const Rect bounds = s.bounds;
  context.save();
  if (clipsToBounds_) {
    if (cornerRadius_ > 0 && !clearOfCorners(context, bounds, cornerRadius_)) {
      context.clipToPath(Path::roundedRect(bounds, cornerRadius_));
    } else {
      context.clipToRect(bounds);
    }
  }
  // What a clipped view draws lands inside its clip, whatever the drawings
  // say: where its tree lands is kept to it (a list's rows scrolled out of
  // sight are not parts of the screen its next change redraws).
  const std::optional<Rect> clip = clipsToBounds_ && context.isScreenRender()
                                       ? std::optional<Rect>(context.currentTransform().apply(bounds))
                                       : std::nullopt;
  Rect* own = context.drawnArea();
  Rect drawn;
  if (clip) context.setDrawnArea(&drawn);
  context.save();
  const_cast<View*>(this)->drawRect(context, bounds);
  context.restore();
  if (clip) {
    context.setDrawnArea(own);
    if (own) *own = own->unionWith(drawn.intersection(*clip));
  }
  // On the screen a subview whose drawing last landed wholly outside the
  // part being redrawn is left as it is, and so is one that a later, opaque
  // sibling covers there; the rest record where they land.
  Rect subviewsArea;
  const std::size_t firstShown = context.isScreenRender() ? firstUncovered(context) : 0;
  const std::optional<Rect> outerClip = ancestorsClip();
  if (clip) ancestorsClip() = outerClip ? outerClip->intersection(*clip) : *clip;
  for (std::size_t i = 0; i < subviews_.size(); ++i) {
    const auto& child = subviews_[i];
    const LayerState& cs = child->presentationState();
    if (child->hidden_ || cs.alpha < kInvisibleAlpha) continue;
    if (i < firstShown ||
        (context.isScreenRender() && child->drawnOnScreen_ && !child->treeChanged_ && movedBeingDrawn() == 0 &&
         context.redrawArea() && !child->treeArea_.intersects(*context.redrawArea()))) {
      subviewsArea = subviewsArea.unionWith(child->treeArea_);
      // Still to be drawn where it moved: this tree is not done either.
      if (child->treeChanged_) const_cast<View*>(this)->treeChanged_ = true;
      continue;
    }
    context.save();
    context.concatTransform(transformFor(cs));
    if (context.isScreenRender()) context.setDrawnArea(&subviewsArea);
    child->renderInContext(context);
    if (context.isScreenRender()) context.setDrawnArea(own);
    context.restore();
    if (context.isScreenRender() && child->treeChanged_) const_cast<View*>(this)->treeChanged_ = true;
  }
  ancestorsClip() = outerClip;
  if (context.isScreenRender())
    const_cast<View*>(this)->treeArea_ = clip ? subviewsArea.intersection(*clip) : subviewsArea;
  context.save();
  const_cast<View*>(this)->drawOverSubviews(context, bounds);
  context.restore();
  context.restore();
}

namespace {
// Appends `from`'s elements to `to`.
void appendPath(Path& to, const Path& from) {
  for (const auto& e : from.elements()) {
    switch (e.kind) {
      case Path::Kind::MoveTo: to.moveTo(e.p1); break;
      case Path::Kind::LineTo: to.lineTo(e.p1); break;
      case Path::Kind::QuadTo: to.quadTo(e.p1, e.p2); break;
      case Path::Kind::CurveTo: to.curveTo(e.p1, e.p2, e.p3); break;
      case Path::Kind::Close: to.close(); break;
    }
  }
}
constexpr int kMostShadowRings = 12;
}  // namespace

// The shape's shadow at full strength, and with a radius rings around it
// that fade out over that distance: where the rings overlap most, next to
// the shape, the shadow is as strong as under it.
void View::drawShadow(GraphicsContext& context, const Rect& bounds) const {
  const double strength = shadowColor_.alpha * shadowOpacity_;
  const Rect shape = bounds.offsetBy(shadowOffset_.width, shadowOffset_.height);
  const Path shapePath = Path::roundedRect(shape, cornerRadius_);
  context.setFillColor(shadowColor_.withAlpha(strength));
  if (cornerRadius_ > 0) {
    context.fillPath(shapePath);
  } else {
    context.fillRect(shape);
  }
  if (!(shadowRadius_ > 0)) return;
  // The rings lie around the shape: a part redrawn inside it (a row of a
  // panel that casts a shadow around its edges) has none of them.
  if (const auto& area = context.redrawArea()) {
    const AffineTransform t = context.currentTransform();
    AffineTransform back;
    if (t.b == 0 && t.c == 0 && t.invert(back)) {
      Rect inside = shape.insetBy(cornerRadius_ + 1, cornerRadius_ + 1);
      if (context.isScreenRender()) {
        // Along an edge the shape shares with the screen or reaches past, the
        // rings lie off the screen: a part redrawn there (a panel at the
        // bottom of a screen-wide view casting a shadow) has none of them.
        const Rect screen = back.apply(Screen::bounds());
        const double left = shape.minX() <= screen.minX() ? screen.minX() : inside.minX();
        const double top = shape.minY() <= screen.minY() ? screen.minY() : inside.minY();
        const double right = shape.maxX() >= screen.maxX() ? screen.maxX() : inside.maxX();
        const double bottom = shape.maxY() >= screen.maxY() ? screen.maxY() : inside.maxY();
        if (right > left && bottom > top) inside = {left, top, right - left, bottom - top};
      }
      if (back.apply(*area).unionWith(inside) == inside) return;
    }
  }
  const int rings = std::clamp(static_cast<int>(std::ceil(shadowRadius_)), 1, kMostShadowRings);
  const double each = 1 - std::pow(1 - std::min(strength, 0.999), 1.0 / rings);
  context.setFillColor(shadowColor_.withAlpha(each));
  for (int k = 1; k <= rings; ++k) {
    const double grow = shadowRadius_ * k / rings;
    Path ring = Path::roundedRect(shape.insetBy(-grow, -grow), cornerRadius_ + grow);
    appendPath(ring, shapePath);
    context.fillPath(ring, true);
  }
}

// Shadow, background, content and subviews, border: the layer's order.
void View::renderInContext(GraphicsContext& context) const {
  // A screen render notes where this view's own drawing lands (ownArea_)
  // and where its tree's does (treeArea_, which renderContents starts with
  // the subviews'), and adds the tree's to the caller's.
  Rect* callers = context.drawnArea();
  Rect own;
  if (context.isScreenRender()) context.setDrawnArea(&own);
  const bool moved = context.isScreenRender() && moved_;
  if (moved) ++movedBeingDrawn();
  // Drawn now; a subview still waiting to be drawn marks it again.
  if (context.isScreenRender()) const_cast<View*>(this)->treeChanged_ = false;
  context.save();
  const LayerState& s = presentationState();
  const Rect bounds = s.bounds;
  // A faded view with parts that overlap fades as one picture, as a layer's
  // opacity does: its subviews do not show through each other.
  const bool group = s.alpha < 1 && (!subviews_.empty() || !s.backgroundColor.isClear() || borderWidth_ > 0 ||
                                     shadowOpacity_ > 0);
  if (group) {
    context.beginTransparencyLayer(s.alpha);
  } else {
    context.setAlpha(context.alpha() * s.alpha);
  }
  if (shadowOpacity_ > 0 && !shadowColor_.isClear()) drawShadow(context, bounds);
  if (!s.backgroundColor.isClear()) {
    context.setFillColor(s.backgroundColor);
    if (cornerRadius_ > 0) {
      context.fillPath(Path::roundedRect(bounds, cornerRadius_));
    } else {
      context.fillRect(bounds);
    }
  }
  renderContents(context);
  if (borderWidth_ > 0 && !borderColor_.isClear()) {
    context.setStrokeColor(borderColor_);
    context.setLineWidth(borderWidth_);
    context.setLineDash(0, {});
    const Rect inner = bounds.insetBy(borderWidth_ / 2, borderWidth_ / 2);
    context.strokePath(Path::roundedRect(inner, std::max(0.0, cornerRadius_ - borderWidth_ / 2)));
  }
  if (group) context.endTransparencyLayer();
  context.restore();
  if (context.isScreenRender()) {
    auto* self = const_cast<View*>(this);
    self->ownArea_ = own;
    self->treeArea_ = self->treeArea_.unionWith(own);
    if (const auto& shown = ancestorsClip()) {
      self->ownArea_ = self->ownArea_.intersection(*shown);
      self->treeArea_ = self->treeArea_.intersection(*shown);
    }
    self->drawnOnScreen_ = true;
    self->moved_ = false;
    context.setDrawnArea(callers);
    if (callers) *callers = callers->unionWith(self->treeArea_);
  }
  if (moved) --movedBeingDrawn();
}

Image View::snapshotImage(double scale, bool opaque) const {
  const_cast<View*>(this)->layoutIfNeeded();
  const Rect b = presentationState().bounds;
  return QPainterContext::renderImage(b.size, scale, opaque, [&](GraphicsContext& context) {
    context.translate(-b.x(), -b.y());
    renderInContext(context);
  });
}

// ---- touches ----

bool View::pointInside(Point point) const { return model_.bounds.contains(point); }

View* View::hitTest(Point point) {
  if (hidden_ || !userInteractionEnabled_ || model_.alpha < kInvisibleAlpha) return nullptr;
  if (!pointInside(point)) return nullptr;
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    AffineTransform toChild;
    if (!(*it)->transformToSuperview().invert(toChild)) continue;
    if (View* hit = (*it)->hitTest(toChild.apply(point))) return hit;
  }
  return this;
}

AffineTransform View::transformToRoot() const {
  AffineTransform t;
  for (const View* v = this; v->superview_; v = v->superview_) t = t.concat(v->transformToSuperview());
  return t;
}

Point View::convertPointToView(Point point, const View* to) const {
  const Point inRoot = transformToRoot().apply(point);
  if (!to) return inRoot;
  AffineTransform fromRoot;
  if (!to->transformToRoot().invert(fromRoot)) return inRoot;
  return fromRoot.apply(inRoot);
}

Point View::convertPointFromView(Point point, const View* from) const {
  const Point inRoot = from ? from->transformToRoot().apply(point) : point;
  AffineTransform fromRoot;
  if (!transformToRoot().invert(fromRoot)) return inRoot;
  return fromRoot.apply(inRoot);
}

Rect View::convertRectToView(const Rect& rect, const View* to) const {
  AffineTransform t = transformToRoot();
  if (to) {
    AffineTransform fromRoot;
    if (to->transformToRoot().invert(fromRoot)) t = t.concat(fromRoot);
  }
  return t.apply(rect);
}

Responder* View::nextResponder() const {
  if (controller_) return controller_;
  return superview_;
}

void View::addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer) {
  if (!recognizer) return;
  if (recognizer->view_ && recognizer->view_ != this) recognizer->view_->removeGestureRecognizer(recognizer.get());
  if (std::find(recognizers_.begin(), recognizers_.end(), recognizer) != recognizers_.end()) return;
  recognizer->view_ = this;
  recognizers_.push_back(recognizer);
}

void View::removeGestureRecognizer(const GestureRecognizer* recognizer) {
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& r) { return r.get() == recognizer; });
  if (it == recognizers_.end()) return;
  (*it)->view_ = nullptr;
  recognizers_.erase(it);
}

bool View::endEditing(bool force) {
  auto* first = dynamic_cast<View*>(Responder::firstResponder());
  if (!first || !first->isDescendantOfView(this)) return true;
  // Forced, the responder's own refusal (a delegate saying no) is passed over.
  if (force) return first->Responder::resignFirstResponder();
  return first->resignFirstResponder();
}

}  // namespace uikit
