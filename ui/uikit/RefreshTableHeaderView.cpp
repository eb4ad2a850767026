/*
 * Draws a pull-to-refresh header and drives it through three states: Normal, Pulling and Loading.
 * Scroll events decide the state: dragging switches between Normal and Pulling, and releasing far
 * enough starts Loading, enlarges the list's top inset and tells the delegate. The finish call
 * puts the saved inset back and returns to Normal. State changes go through setState, which
 * updates the status text and asks for a redraw, and drawRect picks the arrow or spinner from the
 * same state.
 */
#include "ui/uikit/RefreshTableHeaderView.h"

#include <QDateTime>

#include <chrono>
#include <cmath>
#include <numbers>

#include "platform/MainQueue.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Palette.h"
#include "ui/uikit/Path.h"

namespace uikit {

namespace {

const Color kBackground = palette::kScreenBackground;
const Color kStatusColour = palette::kValueSilver;
const Color kDetailColour = palette::kSecondaryGrey;
const Color kMarkColour = palette::kSecondaryGrey;

// The arrow (or, while loading, the spinner) left of the texts.
constexpr double kMarkX = 40;
constexpr double kMarkFromBottom = 32;

}  // namespace

RefreshTableHeaderView::RefreshTableHeaderView(const Rect& frame) : View(frame) {
  setAutoresizingMask(AutoresizingFlexibleWidth);
  setBackgroundColor(kBackground);
  status_ = std::make_shared<Label>();
  status_->setFont(Font::boldSystemFont(13));
  status_->setTextColor(kStatusColour);
  status_->setTextAlignment(TextAlignment::Center);
  status_->setBackgroundColor(Color::clear());
  addSubview(status_);
  lastUpdated_ = std::make_shared<Label>();
  lastUpdated_->setFont(Font::systemFont(12));
  lastUpdated_->setTextColor(kDetailColour);
  lastUpdated_->setTextAlignment(TextAlignment::Center);
  lastUpdated_->setBackgroundColor(Color::clear());
  addSubview(lastUpdated_);
  // Comes after both labels exist, because setState writes to status_.
  setState(State::Normal);
}

void RefreshTableHeaderView::layoutSubviews() {
  const Rect b = bounds();
  status_->setFrame({0, b.height() - 48, b.width(), 20});
  lastUpdated_->setFrame({0, b.height() - 28, b.width(), 18});
}

std::string RefreshTableHeaderView::lastUpdatedText(platform::Clock::WallTime time) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  const QString when = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return localized("最后更新") + ": " + when.toStdString();
}

// With no delegate, or no date from it, the line is emptied.
void RefreshTableHeaderView::refreshLastUpdatedDate() {
  const auto when = delegate_ ? delegate_->refreshTableHeaderDataSourceLastUpdated(*this) : std::nullopt;
  lastUpdated_->setText(when ? lastUpdatedText(*when) : std::string());
}

void RefreshTableHeaderView::setState(State state) {
  // Kept before the overwrite, because the date is read again only on leaving Loading, not when a
  // pull is let back.
  const State was = state_;
  state_ = state;
  switch (state) {
    case State::Normal:
      status_->setText(localized("下拉可以刷新"));
      if (was == State::Loading) refreshLastUpdatedDate();
      break;
    case State::Pulling: status_->setText(localized("松开即可刷新")); break;
    case State::Loading: status_->setText(localized("加载中...")); break;
  }
  setNeedsDisplay();
}

void RefreshTableHeaderView::refreshScrollViewDidScroll(ScrollView& scrollView) {
  if (state_ == State::Loading || !scrollView.isDragging()) return;
  const bool loading = delegate_ && delegate_->refreshTableHeaderDataSourceIsLoading(*this);
  if (loading) return;
  const double y = scrollView.contentOffset().y;
  // Pulling down past the top makes y negative; exactly -kPullThreshold already counts as pulled.
  if (state_ == State::Pulling && y > -kPullThreshold) {
    setState(State::Normal);
  } else if (state_ == State::Normal && y <= -kPullThreshold) {
    setState(State::Pulling);
  }
}

void RefreshTableHeaderView::refreshScrollViewDidEndDragging(ScrollView& scrollView) {
  const bool loading = delegate_ && delegate_->refreshTableHeaderDataSourceIsLoading(*this);
  if (loading || scrollView.contentOffset().y > -kPullThreshold) {
    if (state_ == State::Pulling) setState(State::Normal);
    return;
  }
  // A release while already Loading must not save the enlarged inset. With a top of 10, the first
  // release saves 10 and sets 10 + kLoadingHeight; a second keeps the 10.
  if (state_ != State::Loading) insetBeforeLoading_ = scrollView.contentInset().top;
  setState(State::Loading);
  EdgeInsets inset = scrollView.contentInset();
  inset.top = insetBeforeLoading_ + kLoadingHeight;
  scrollView.setContentInset(inset);
  holdLoadingRowInView(scrollView);
  // Told last, so a delegate that finishes within this call finds Loading set and the old inset
  // saved.
  if (delegate_) delegate_->refreshTableHeaderDidTriggerRefresh(*this);
}

void RefreshTableHeaderView::holdLoadingRowInView(ScrollView& scrollView) {
  // The list springs back to the edges it had when the drag ended, before
  // the loading row was added to them; once that has begun, send it to the
  // row instead.
  std::weak_ptr<View> weakList = scrollView.weak_from_this();
  std::weak_ptr<View> weakSelf = weak_from_this();
  // The task runs later, so it holds weak pointers and checks again that loading goes on and no
  // new drag has begun.
  platform::mainQueue()->async([weakList, weakSelf] {
    auto list = std::static_pointer_cast<ScrollView>(weakList.lock());
    auto self = std::static_pointer_cast<RefreshTableHeaderView>(weakSelf.lock());
    if (!list || !self || self->state_ != State::Loading || list->isDragging()) return;
    const double top = -list->contentInset().top;
    // With an inset of 60, an offset of -90 scrolls to -60, while -20 is left alone.
    if (list->contentOffset().y < top) list->setContentOffset({list->contentOffset().x, top}, true);
  });
}

void RefreshTableHeaderView::refreshScrollViewDataSourceDidFinishedLoading(ScrollView& scrollView) {
  // Outside Loading the saved inset may be stale, so nothing is restored.
  if (state_ != State::Loading) return;
  EdgeInsets inset = scrollView.contentInset();
  inset.top = insetBeforeLoading_;
  scrollView.setContentInset(inset);
  // The smaller inset can leave the list resting too high; during a drag the offset is left to the
  // finger.
  if (scrollView.contentOffset().y < -inset.top && !scrollView.isDragging()) {
    scrollView.setContentOffset({scrollView.contentOffset().x, -inset.top}, true);
  }
  setState(State::Normal);
}

void RefreshTableHeaderView::drawRect(GraphicsContext& context, const Rect&) {
  const Rect b = bounds();
  const Point c{kMarkX, b.height() - kMarkFromBottom};
  context.setStrokeColor(kMarkColour);
  context.setFillColor(kMarkColour);
  context.setLineCap(LineCap::Round);
  if (state_ == State::Loading) {
    // A spinner: twelve spokes fading round the circle.
    for (int i = 0; i < 12; ++i) {
      const double a = i * std::numbers::pi / 6;
      // Opacity rises from 0.25 at the first spoke to 1 at the twelfth, in steps of 30 degrees.
      context.setStrokeColor(kMarkColour.withAlpha(0.25 + 0.75 * i / 11.0));
      context.setLineWidth(2);
      context.strokeLine({c.x + 5 * std::cos(a), c.y + 5 * std::sin(a)}, {c.x + 10 * std::cos(a), c.y + 10 * std::sin(a)});
    }
    return;
  }
  // An arrow pointing down while a release would not refresh, up when it would.
  const double dir = state_ == State::Pulling ? -1 : 1;
  context.setLineWidth(2.5);
  // The shaft ends 4 points inside the head, whose base is at 6 and tip at 15, so its round cap
  // stays hidden; dir mirrors it all about c.y.
  context.strokeLine({c.x, c.y - 14 * dir}, {c.x, c.y + 10 * dir});
  Path head;
  head.addPolygon({{c.x - 7, c.y + 6 * dir}, {c.x + 7, c.y + 6 * dir}, {c.x, c.y + 15 * dir}});
  context.fillPath(head);
}

}  // namespace uikit
