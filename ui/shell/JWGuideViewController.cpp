/*
 * Builds a row of full-width pages in a paging scroll view over a fixed background, with a dot
 * indicator on top. Control runs both ways: scrolling works out the page from the offset and sets
 * the indicator, while a tap on the indicator sends ValueChanged and scrolls the view. Setting the
 * indicator's page from code sends no event, so the two do not chase each other. Page pictures are
 * fetched as pages come into sight, and the start button only informs the delegate.
 */
#include "ui/shell/JWGuideViewController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/shell/JWShellArtwork.h"
#include "ui/shell/JWShellMetrics.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Font.h"
#include "ui/uikit/Localization.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/Touch.h"
#include "ui/uikit/Palette.h"

using namespace uikit;
namespace m = shellmetrics;

// ---- page indicator

JWGuidePageControl::JWGuidePageControl(const Rect& frame) : Control(frame) {
  setBackgroundColor(Color::clear());
  setOpaque(false);
}

void JWGuidePageControl::setNumberOfPages(int pages) {
  // A negative count becomes 0. The current page is then pulled back into the new range, so going
  // from 4 pages to 2 while on page 3 leaves page 1, and no pages leaves 0.
  pages_ = std::max(0, pages);
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

void JWGuidePageControl::setCurrentPage(int page) {
  page = std::clamp(page, 0, std::max(0, pages_ - 1));
  // Scrolling calls this for every offset change, so an unchanged page must not cause a redraw.
  if (page == current_) return;
  current_ = page;
  setNeedsDisplay();
}

Rect JWGuidePageControl::dotRect(int page) const {
  constexpr double kDot = 7, kGap = 9;
  // Dots and the gaps between them are centred as one block. Four pages take 4 * 7 + 3 * 9 = 55,
  // so in bounds 320 wide the first dot starts at 132.5 and the second at 148.5.
  const double width = pages_ * kDot + std::max(0, pages_ - 1) * kGap;
  const double x = (bounds().width() - width) / 2 + page * (kDot + kGap);
  return {x, (bounds().height() - kDot) / 2, kDot, kDot};
}

void JWGuidePageControl::touchesEnded(const TouchList& touches) {
  // Read before the base class handles the end of the touch, because that call may change the
  // highlight.
  const bool wasTracking = isHighlighted();
  Control::touchesEnded(touches);
  if (touches.empty() || pages_ == 0 || !wasTracking) return;
  const Point p = touches.front()->locationInView(this);
  if (!pointInside(p)) return;
  const Rect dot = dotRect(current_);
  // The side is judged from the middle of the current dot, not from the dot nearest the finger, so
  // a tap far to the right still moves just one page. At either end the tap is dropped without an
  // event.
  const int next = p.x < dot.midX() ? current_ - 1 : current_ + 1;
  if (next < 0 || next >= pages_) return;
  setCurrentPage(next);
  sendActionsForControlEvents(ControlEventValueChanged);
}

void JWGuidePageControl::drawRect(GraphicsContext& c, const Rect&) {
  for (int i = 0; i < pages_; ++i) {
    c.setFillColor(i == current_ ? Color::whiteColor() : palette::kWhite35);
    c.fillPath(Path::ellipse(dotRect(i)));
  }
}

// ---- the guide

JWGuideViewController::JWGuideViewController() = default;

JWGuideViewController::~JWGuideViewController() {
  // The scroll view holds a plain pointer to this controller and is shared, so it could outlive
  // the controller and call back into it.
  if (scrollView_) scrollView_->setDelegate(nullptr);
}

// Counts whole half pages and rounds an odd count up. With a width of 320, offset 159 gives 0
// halves and page 0, 160 gives 1 half and page 1, 479 gives 2 halves and still page 1, and 480
// gives page 2. A negative offset gives page 0, and the comparison with the width also turns away
// NaN.
int JWGuideViewController::pageForOffset(double offsetX, double pageWidth, int pages) {
  if (pages <= 0 || !(pageWidth > 0)) return 0;
  const double half = pageWidth / 2;
  const double steps = std::trunc(offsetX / half);
  if (steps <= 0) return 0;
  // Capped before the conversion, since a double too large for a long has no defined result.
  const long n = steps > 1e6 ? 1000000L : long(steps);
  const long page = n / 2 + n % 2;
  return int(std::min<long>(page, pages - 1));
}

const char* JWGuideViewController::pictureSuffix() { return Screen::isTall() ? "_long" : ""; }

void JWGuideViewController::loadView() {
  // What the screen's nib held: the background picture, the scroll view with
  // scrolling off until the guide has appeared, and the indicator.
  jwartwork::registerShellArtwork();
  const double height = Screen::isTall() ? 568 : 480;
  auto root = std::make_shared<View>(Rect{0, 0, m::kGuidePageWidth, height});
  root->setBackgroundColor(m::kScreenBackground);
  bgImageView_ = std::make_shared<ImageView>(root->bounds());
  root->addSubview(bgImageView_);
  scrollView_ = std::make_shared<ScrollView>(root->bounds());
  scrollView_->setPagingEnabled(true);
  scrollView_->setScrollEnabled(false);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setBackgroundColor(Color::clear());
  scrollView_->setOpaque(false);
  root->addSubview(scrollView_);
  pageControl_ = std::make_shared<JWGuidePageControl>(
      Rect{0, height - m::kGuidePageControlBottom, m::kGuidePageWidth, m::kGuidePageControlHeight});
  pageControl_->setNumberOfPages(m::kGuidePages);
  root->addSubview(pageControl_);
  setView(root);
}

void JWGuideViewController::viewDidLoad() {
  JWBaseViewController::viewDidLoad();
  // A content height of 0 leaves nothing to scroll vertically.
  scrollView_->setContentSize({m::kGuidePageWidth * m::kGuidePages, 0});
  scrollView_->setDelegate(this);

  const std::string suffix = pictureSuffix();
  const double height = Screen::isTall() ? 568 : 480;
  bgImageView_->setImage(Image::named("guide_bg" + suffix + ".png"));
  // Each page's picture is painted when the page first comes into sight:
  // painting all of them held up the first picture of a first start.
  pages_.clear();
  for (int i = 0; i < m::kGuidePages; ++i) {
    auto page = std::make_shared<ImageView>(Rect{m::kGuidePageWidth * i, 0, m::kGuidePageWidth, height});
    scrollView_->addSubview(page);
    pages_.push_back(page);
  }
  // Needs the page views and the content offset; at offset 0 it paints the first page alone.
  showPagesInSight();

  doneButton_ = std::make_shared<Button>();
  doneButton_->setTitle(localized("开始使用岚衡鸥鸥"), ControlStateNormal);
  doneButton_->titleLabel()->setFont(Font::fontWithName("STHeitiTC-Medium", 17));
  doneButton_->setTitleColor(m::kGuideButtonTitle, ControlStateNormal);
  doneButton_->setBackgroundImage(Image::named("guide_login.png").stretchableImage(10, 10), ControlStateNormal);
  doneButton_->setFrame({m::kGuideButtonX, Screen::isTall() ? m::kGuideButtonYTall : m::kGuideButtonYShort,
                         m::kGuideButtonSize.width, m::kGuideButtonSize.height});
  // The button and the indicator keep their handlers, so a strong pointer there would form a cycle
  // and the guide would never be freed.
  std::weak_ptr<ViewController> weak = weak_from_this();
  doneButton_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<JWGuideViewController>(weak.lock())) self->handleDoneButton();
      },
      ControlEventTouchUpInside);
  scrollView_->addSubview(doneButton_);

  pageControl_->addTarget(
      [weak](Control& sender) {
        if (auto self = std::static_pointer_cast<JWGuideViewController>(weak.lock())) self->handlePageControl(sender);
      },
      ControlEventValueChanged);
}

void JWGuideViewController::viewDidAppear(bool animated) {
  JWBaseViewController::viewDidAppear(animated);
  // Scrolling starts once the guide has settled in.
  std::weak_ptr<ViewController> weak = weak_from_this();
  // An animation with nothing to animate serves as a timer. Its completion holds the guide weakly,
  // as the guide may be removed before the delay is over.
  Animator::animate(m::kGuideScrollUnlockDelay, [] {}, [weak](bool) {
    if (auto self = std::static_pointer_cast<JWGuideViewController>(weak.lock())) {
      self->scrollView_->setScrollEnabled(true);
    }
  });
}

void JWGuideViewController::handleDoneButton() {
  if (auto delegate = delegate_.lock()) delegate->guideControllerDidFinishGuiding(*this);
}

void JWGuideViewController::handlePageControl(Control& sender) {
  auto* control = dynamic_cast<JWGuidePageControl*>(&sender);
  if (!control) return;
  scrollView_->setContentOffset({control->currentPage() * scrollView_->bounds().width(), 0}, true);
}

void JWGuideViewController::scrollViewDidScroll(ScrollView& scrollView) {
  pageControl_->setCurrentPage(pageForOffset(scrollView.contentOffset().x, scrollView.bounds().width(), m::kGuidePages));
  showPagesInSight();
}

void JWGuideViewController::showPagesInSight() {
  const double left = scrollView_->contentOffset().x;
  const double right = left + m::kGuidePageWidth;
  for (int i = 0; i < int(pages_.size()); ++i) {
    ImageView& page = *pages_[i];
    // A page that has its picture is skipped for good. Pages that merely touch an edge do not
    // count as visible: at offset 0 a page starting at the right edge waits, and at offset 1 it is
    // painted.
    if (!page.image().isNull() || page.frame().maxX() <= left || page.frame().minX() >= right) continue;
    page.setImage(Image::named("guide_" + std::to_string(i) + pictureSuffix() + ".png"));
  }
}
