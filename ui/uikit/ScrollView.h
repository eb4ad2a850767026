#pragma once

// A view whose bounds origin is a scroll offset over a larger content: drags
// move the content (rubber-banding past the edges when it bounces), a flick
// decelerates and bounces back at the edges, paging stops on whole pages.
// Motion runs on the platform clock in closed form, so the same flick lands
// on the same offsets whatever the frame rate. Thin indicator bars show where
// the visible part lies while the content moves. Main thread only.

#include <memory>
#include <optional>

#include "platform/Clock.h"
#include "platform/Timer.h"
#include "ui/uikit/PanGestureRecognizer.h"
#include "ui/uikit/View.h"

namespace uikit {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  // The finger has left: `velocity` is how fast the offset was changing at
  // release (points a second; y above 0 when the content was pushed up) and
  // `*targetContentOffset` where the content would come to rest. The delegate
  // may change the target; the content then moves there.
  virtual void scrollViewWillEndDragging(ScrollView&, Point /*velocity*/, Point* /*targetContentOffset*/) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool /*willDecelerate*/) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
 public:
  static constexpr double kDecelerationRateNormal = 0.998;  // velocity kept per millisecond
  static constexpr double kDecelerationRateFast = 0.99;
  static constexpr double kScrollAnimationDuration = 0.3;

  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset);
  void setContentOffset(Point offset, bool animated);
  EdgeInsets contentInset() const { return inset_; }
  void setContentInset(const EdgeInsets& inset) { inset_ = inset; }

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool paging) { paging_ = paging; }
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool yes) { alwaysBounceVertical_ = yes; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool yes) { alwaysBounceHorizontal_ = yes; }
  double decelerationRate() const { return rate_; }
  void setDecelerationRate(double rate);
  bool scrollsToTop() const { return scrollsToTop_; }
  void setScrollsToTop(bool yes) { scrollsToTop_ = yes; }

  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows);
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows);
  // Where the indicator bars are drawn, in bounds coordinates, while they
  // show: during a drag or a flick and briefly after; none along an axis
  // whose content fits.
  std::optional<Rect> verticalScrollIndicatorFrame() const;
  std::optional<Rect> horizontalScrollIndicatorFrame() const;

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }

  // Not owned; the owner clears it before it goes.
  ScrollViewDelegate* delegate() const { return delegate_; }
  void setDelegate(ScrollViewDelegate* delegate) { delegate_ = delegate; }
  PanGestureRecognizer* panGestureRecognizer() const { return pan_.get(); }

  // The offsets the content may rest at.
  Point minimumOffset() const;
  Point maximumOffset() const;

  // Where a flick released at `offset` with `velocity` (points a second)
  // comes to rest, before any bounce.
  Point restingOffset(Point offset, Point velocity) const;

 protected:
  // Called after every change of the offset; subclasses lay out what shows.
  virtual void didScroll();
  void drawOverSubviews(GraphicsContext& context, const Rect& rect) override;

 private:
  enum class Motion { None, Decelerating, Animating };
  void handlePan(PanGestureRecognizer& pan);
  void beginDeceleration(Point velocity);
  void beginAnimation(Point target);
  void tick();
  void stopMotion();
  void applyOffset(Point offset);
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;
  // Whether a drag starting now is this view's; inside another scroll view
  // it is not along an axis this one cannot scroll, nor past the edge it
  // rests at when the outer one can go on that way.
  bool panShouldBegin() const;
  void showIndicators();
  void hideIndicatorsSoon();

  Size contentSize_;
  EdgeInsets inset_;
  bool scrollEnabled_ = true;
  bool paging_ = false;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool scrollsToTop_ = true;
  double rate_ = kDecelerationRateNormal;
  bool dragging_ = false;
  bool decelerating_ = false;
  ScrollViewDelegate* delegate_ = nullptr;
  std::shared_ptr<PanGestureRecognizer> pan_;
  Point dragStartOffset_;

  Motion motion_ = Motion::None;
  platform::Clock::MonoTime motionStart_{};
  Point motionFrom_;
  Point motionTo_;
  Point velocity_;
  platform::Timer ticker_;
  bool showsVertical_ = true;
  bool showsHorizontal_ = true;
  bool indicatorsShown_ = false;
  platform::Timer indicatorHider_;
};

}  // namespace uikit
