#pragma once

// A rectangle of the screen in a tree of views, as the phone toolkit has it:
// fractional frame, bounds and centre in points; a transform about the
// centre; hidden, alpha, background, clipping, corner radius, border and
// shadow; autoresizing of subviews when the bounds change; layout on demand;
// drawing through a GraphicsContext; hit-testing and touches.
//
// Views are owned by std::shared_ptr (make them with std::make_shared): a
// superview owns its subviews, a subview points back without owning.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/uikit/Color.h"
#include "ui/uikit/Geometry.h"
#include "ui/uikit/GraphicsContext.h"
#include "ui/uikit/Responder.h"

namespace uikit {

class GestureRecognizer;
class ViewController;
class Window;

// A turn of the desktop's mouse wheel (or a touchpad's scroll) over a view.
struct WheelTurn {
  // Where the pointer is, in the view's bounds coordinates.
  Point location;
  // The drag the turn stands for (what scroll views follow), in the view's
  // bounds coordinates: the picture follows it as it follows a finger.
  Point drag;
  // Steps of the wheel along its turn, a whole notch being 1: positive away
  // from the user (up), negative towards the user.
  double notches = 0;
  // Turned sideways (a tilt, a touchpad's sideways stroke, or with Shift).
  bool sideways = false;
};

enum AutoresizingMask : unsigned {
  AutoresizingNone = 0,
  AutoresizingFlexibleLeftMargin = 1 << 0,
  AutoresizingFlexibleWidth = 1 << 1,
  AutoresizingFlexibleRightMargin = 1 << 2,
  AutoresizingFlexibleTopMargin = 1 << 3,
  AutoresizingFlexibleHeight = 1 << 4,
  AutoresizingFlexibleBottomMargin = 1 << 5,
};

// The animatable part of a view, also what the screen shows mid-animation.
struct LayerState {
  Point center;
  Rect bounds;
  AffineTransform transform;
  double alpha = 1;
  Color backgroundColor;
  friend bool operator==(const LayerState&, const LayerState&) = default;
};

class View : public Responder, public std::enable_shared_from_this<View> {
 public:
  View() = default;
  explicit View(const Rect& frame);
  ~View() override;

  // Geometry. The frame is derived from centre, bounds size and transform.
  Rect frame() const;
  void setFrame(const Rect& frame);
  Rect bounds() const { return model_.bounds; }
  void setBounds(const Rect& bounds);
  Point center() const { return model_.center; }
  void setCenter(Point center);
  AffineTransform transform() const { return model_.transform; }
  void setTransform(const AffineTransform& transform);

  // Appearance.
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden);
  double alpha() const { return model_.alpha; }
  void setAlpha(double alpha);
  Color backgroundColor() const { return model_.backgroundColor; }
  void setBackgroundColor(const Color& color);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(const Color& color);
  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(const Color& color);
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset);
  // How far the shadow fades out beyond the view's shape (0: a hard edge).
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }

  // What the screen shows now: the model, or the in-flight animation values.
  const LayerState& presentationState() const {
    if (presentationLags_) catchUpPresentation();
    return presentationStateAsSet();
  }
  const LayerState& modelState() const { return model_; }
  // For the animator: what to show instead of the model (nullopt: the model),
  // and whether that lags the clock (no frames step a view off the screen).
  void setPresentationState(std::optional<LayerState> state);
  const LayerState& presentationStateAsSet() const { return presentation_ ? *presentation_ : model_; }
  void setPresentationLags(bool lags) { presentationLags_ = lags; }
  bool presentationLags() const { return presentationLags_; }

  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
  std::int64_t tag() const { return tag_; }
  void setTag(std::int64_t tag) { tag_ = tag; }
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool yes) { autoresizesSubviews_ = yes; }

  // The tree.
  View* superview() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const View* sibling);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  bool isDescendantOfView(const View* view) const;
  View* viewWithTag(std::int64_t tag);
  // The window at the root of the tree, if the root is one.
  Window* window() const;

  // Layout.
  virtual void layoutSubviews() {}
  // Marks the view for layout; a view in a shown window also has the host
  // lay the windows out soon, even when nothing asks for a redraw.
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out this view (when marked) and then its subviews, top down.
  void layoutIfNeeded();
  virtual Size sizeThatFits(Size size) const { return bounds().size.width > 0 ? bounds().size : size; }
  void sizeToFit();

  // Drawing.
  virtual void drawRect(GraphicsContext& context, const Rect& rect);
  // Asks the host to repaint this view's content: only its part of the
  // screen is redrawn. Any other change (geometry, appearance, the tree)
  // has the whole screen redrawn.
  void setNeedsDisplay();
  // Asks for only `rect` (bounds coordinates) of this view's drawing: the
  // view draws within what it drew before, so nothing beyond is redrawn.
  void setNeedsDisplayInRect(const Rect& rect);
  // The content of `rect` (bounds coordinates) moved by `offset` (bounds
  // coordinates), as a chart's bars do when it pans: the screen moves its
  // picture there instead of drawing it again, and redraws what the move
  // uncovers and what lies over that content and stayed (the subviews,
  // except those in `moving` whose own drawing moved along, and views drawn
  // later). Whatever shows through the view there must look the same moved.
  // A view turned other than by quarters has the rect redrawn instead.
  void scrollContentInRect(const Rect& rect, Point offset, const std::vector<const View*>& moving = {});
  // Draws this view (shadow, background, content, border) and its subviews as
  // they look now, in this view's bounds coordinates: the view's own position
  // and transform are not applied, its alpha is.
  void renderInContext(GraphicsContext& context) const;
  // This view's tree as an image of its bounds at `scale` pixels a point.
  Image snapshotImage(double scale, bool opaque) const;

  // Where this view's own drawing (not its subviews') landed at the last
  // screen render, in screen points; nullopt before it was drawn there.
  std::optional<Rect> lastDrawnArea() const { return drawnOnScreen_ ? std::optional<Rect>(ownArea_) : std::nullopt; }
  // The same for the view with its whole tree.
  std::optional<Rect> lastDrawnTreeArea() const {
    return drawnOnScreen_ ? std::optional<Rect>(treeArea_) : std::nullopt;
  }
  // Bounds coordinates to screen points, as the screen shows it now.
  AffineTransform transformToScreen() const;
  // Where this view's tree shows on the screen now (screen points): its
  // bounds and its subviews' unless clipped, its shadow, and where its tree
  // was drawn last; nullopt when no shown window holds it, or it (or a view
  // above it) is hidden (`evenIfHidden` overlooks its own flag).
  std::optional<Rect> shownTreeArea(bool evenIfHidden = false) const;
  // Asks for the part of the screen `before` named (the tree's shown area
  // before a change) and the part the tree shows on now.
  void setNeedsDisplayOfTree(const std::optional<Rect>& before);

  // Touches.
  virtual View* hitTest(Point point);
  virtual bool pointInside(Point point) const;
  Point convertPointToView(Point point, const View* to) const;
  Point convertPointFromView(Point point, const View* from) const;
  Rect convertRectToView(const Rect& rect, const View* to) const;
  // Bounds coordinates of this view to its window's (or the root's) coordinates.
  AffineTransform transformToRoot() const;
  // Bounds coordinates of a view in this state to its superview's.
  static AffineTransform transformFor(const LayerState& state);
  Responder* nextResponder() const override;

  void addGestureRecognizer(const std::shared_ptr<GestureRecognizer>& recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // The desktop's wheel over this view: true when the view took the turn.
  // Unanswered, it goes to the view's superviews, and then becomes a short
  // drag on the picture.
  virtual bool wheelTurned(const WheelTurn& /*turn*/) { return false; }

  // Resigns the first responder when it is this view or inside it.
  bool endEditing(bool force);

  // The controller whose root view this is (set by the controller).
  ViewController* viewController() const { return controller_; }
  void setViewController(ViewController* controller) { controller_ = controller; }

 protected:
  // Drawn over the subviews, inside this view's clip (scroll indicators).
  virtual void drawOverSubviews(GraphicsContext& /*context*/, const Rect& /*rect*/) {}
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}
  virtual void willRemoveSubview(View*) {}
  virtual void didAddSubview(View*) {}

 private:
  friend class GestureRecognizer;
  void willChangeAnimatable();
  void changeModel(const LayerState& next);
  void resizeSubviews(Size oldSize);
  void detach(View* child);
  void notifyMovedToWindow();
  void catchUpPresentation() const;
  // Content and subviews, clipped when asked.
  void renderContents(GraphicsContext& context) const;
  // Its tree, and so every tree above it, may now draw elsewhere than its
  // last screen render noted: no partial redraw may skip them until drawn.
  void markTreeChanged();
  void redrawWholeTree();
  // The tree's extent in bounds coordinates, as shown now.
  Rect treeBounds() const;
  std::size_t firstUncovered(const GraphicsContext& context) const;
  void drawShadow(GraphicsContext& context, const Rect& bounds) const;
  AffineTransform transformToSuperview() const;

  LayerState model_;
  std::optional<LayerState> presentation_;
  bool presentationLags_ = false;
  bool hidden_ = false;
  bool clipsToBounds_ = false;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  Color shadowColor_ = Color::black();
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 0;
  bool opaque_ = true;
  bool userInteractionEnabled_ = true;
  bool multipleTouchEnabled_ = false;
  std::int64_t tag_ = 0;
  unsigned autoresizingMask_ = AutoresizingNone;
  bool autoresizesSubviews_ = true;
  bool needsLayout_ = true;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  ViewController* controller_ = nullptr;
  // Screen renders record where the view's own drawing and its whole tree's
  // landed (screen points), to redraw and to skip them later.
  bool drawnOnScreen_ = false;
  bool treeChanged_ = true;
  // Its place on the screen changed since it was last drawn there.
  bool moved_ = true;
  Rect ownArea_;
  Rect treeArea_;
};

// Asks the host for a repaint: installed by the host, nothing by default.
void setRedrawRequestHandler(std::function<void()> handler);
// Asks the host for a layout pass: installed by the host, nothing by default.
// Called once for every change until the pass; the host then soon calls
// runRequestedLayout(). A change that only asks for layout asks for no
// redraw, so no frame would lay it out.
void setLayoutRequestHandler(std::function<void()> handler);
// Lays out the shown windows; what layout moves asks for its own redraw.
void runRequestedLayout();
// Whether two parts of the screen that meet are better redrawn as their
// bounds: not when the bounds are much larger (a tall strip and a wide row).
bool joinsCheaply(const Rect& a, const Rect& b);
// The whole screen is to be redrawn.
void requestRedraw();
// Part of the screen (screen points) is to be redrawn because `view`'s
// content changed; after the redraw the view's new drawing is checked to lie
// within what was redrawn.
void requestRedraw(const Rect& screenArea, std::weak_ptr<View> view);
// The screen's picture of `screenArea` is to move by `offset` (screen
// points) before the parts asked for are redrawn; what it uncovers is asked
// for, and so are the parts asked for so far, moved along.
void requestScroll(const Rect& screenArea, Point offset);

// What was asked for since the last take: everything, or these parts,
// after these moves of the picture (in order).
struct PictureMove {
  Rect area;
  Point offset;
};
struct RedrawRequest {
  bool everything = true;
  std::vector<Rect> areas;
  std::vector<std::weak_ptr<View>> views;
  std::vector<PictureMove> moves;
};
RedrawRequest takeRedrawRequest();
// The bounds of what is asked for so far; nullopt when that is everything
// (or nothing is asked for).
std::optional<Rect> pendingRedrawBounds();

}  // namespace uikit
