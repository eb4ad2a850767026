/*
 * Lets a horizontal pan move the screen between the stocks of a list. During the pan,
 * prepareWithCurrentOffSet sets up the veil and moveWithOffSetX shifts it together with this
 * controller's view. On release the view either slides back, ending in endMoving, or slides out,
 * ending in completeSwitch, which tells the delegate and starts the timer whose resetSelfWithStock
 * brings the view back under the new stock. The flags hadVeil_, switching_ and covering_ record
 * the phase, and handlePanGes relies on them to decide what a new pan may do. The veil and its
 * start x belong to the whole process, not to one controller.
 */
#include "ui/quote/JWQuoteNavController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/JQStock.h"
#include "platform/MainQueue.h"
#include "ui/kit/JWSystemVersion.h"
#include "ui/quote/QuoteStyle.h"
#include "ui/quote/QuoteScreenArtwork.h"
#include "ui/uikit/Animator.h"
#include "ui/uikit/Image.h"
#include "ui/uikit/PanGestureRecognizer.h"
#include "ui/uikit/Screen.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

#include "ui/kit/JWControlsArtwork.h"
#include "ui/kit/JWKitArtwork.h"
#include "ui/uikit/Palette.h"

using namespace uikit;

namespace {

// The veil is made once and kept for the life of the process; the start x
// of the running pan is shared with it.
std::shared_ptr<JWQuoteVeilController>& veilSlot() {
  static std::shared_ptr<JWQuoteVeilController> veil;
  return veil;
}
// Added to the pan offset to place the veil: with a start of 320 and an offset of -50, the view
// sits at -50 and the veil at 270.
double veilStartX = 320;

// std::stod reads only the leading number, so "7.1.2" counts as 7.1; text that is no number throws
// and counts as older than 7.
bool systemIsAtLeast7() {
  try {
    return std::stod(jwSystemVersion()) >= 7.0;
  } catch (...) {
    return false;
  }
}

}  // namespace

// ---- veil

void JWQuoteVeilController::viewDidLoad() {
  quoteartwork::registerQuoteScreenArtwork();
  View& root = *view();
  root.setBackgroundColor(quotestyle::kScreenBackground);
  const bool seven = systemIsAtLeast7();
  std::string picture = Screen::isTall() ? "quote_veil_568" : "quote_veil_480";
  if (seven) picture += "_ios7";
  backgroundImageView_ = std::make_shared<ImageView>(root.bounds());
  backgroundImageView_->setImage(Image::named(picture + ".png"));
  backgroundImageView_->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  root.addSubview(backgroundImageView_);
  // From version 7 the labels sit 20 points lower, the same shift the bar copy gets in
  // prepareWithCurrentOffSet.
  const double x = seven ? 97 : 88;
  nameLabel_ = std::make_shared<Label>(Rect{x, seven ? 22.0 : 2.0, 134, 20});
  nameLabel_->setFont(Font::boldSystemFont(17));
  nameLabel_->setLineBreakMode(LineBreakMode::CharWrap);
  nameLabel_->setTextColor(Color::whiteColor());
  nameLabel_->setTextAlignment(TextAlignment::Center);
  nameLabel_->setBackgroundColor(Color::clear());
  nameLabel_->setAdjustsFontSizeToFitWidth(true);
  nameLabel_->setMinimumScaleFactor(0.7);
  codeLabel_ = std::make_shared<Label>(Rect{x, seven ? 43.0 : 23.0, 134, 18});
  codeLabel_->setFont(Font::fontWithName("STHeitiTC-Medium", 13));
  codeLabel_->setTextColor(quotestyle::kCodeText);
  codeLabel_->setTextAlignment(TextAlignment::Center);
  codeLabel_->setBackgroundColor(Color::clear());
  root.addSubview(nameLabel_);
  root.addSubview(codeLabel_);
  // A stock or alpha set before the view was loaded is applied here, since the labels did not
  // exist then.
  nameLabel_->setText(stock_ ? stock_->name() : std::string());
  codeLabel_->setText(stock_ ? stock_->symbol() : std::string());
  setAlpha(alpha_);
}

// Runs on each pan move, so an unchanged stock returns early. Otherwise view() forces the load
// first, because the labels are null until viewDidLoad has run.
void JWQuoteVeilController::setStock(std::shared_ptr<JQStock> stock) {
  if (stock == stock_) return;
  stock_ = std::move(stock);
  view();
  nameLabel_->setText(stock_ ? stock_->name() : std::string());
  codeLabel_->setText(stock_ ? stock_->symbol() : std::string());
}

void JWQuoteVeilController::setAlpha(double alpha) {
  alpha_ = alpha;
  if (nameLabel_) nameLabel_->setAlpha(alpha);
  if (codeLabel_) codeLabel_->setAlpha(alpha);
}

// ---- navigation controller

JWQuoteNavController::JWQuoteNavController(std::shared_ptr<ViewController> root)
    : JWBaseNavController(std::move(root)) {}

std::shared_ptr<JWQuoteNavController> JWQuoteNavController::initWithCoder(std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<JWQuoteNavController>(std::move(root));
  nav->view()->setBackgroundColor(quotestyle::kScreenBackground);
  return nav;
}

// The veil outlives this controller, so the recognizer must be taken off its view here or it would
// stay attached for good.
JWQuoteNavController::~JWQuoteNavController() {
  if (veilPan_ && veilPan_->view()) veilPan_->view()->removeGestureRecognizer(veilPan_.get());
}

// A screen already registered under the identifier takes precedence; if it turns out to be of
// another type, the cast gives null and a plain veil is used instead.
std::shared_ptr<JWQuoteVeilController> JWQuoteNavController::sharedVeil() {
  auto& veil = veilSlot();
  if (!veil) {
    if (!ScreenRegistry::contains(JWQuoteVeilController::kIdentifier))
      ScreenRegistry::registerScreen(JWQuoteVeilController::kIdentifier,
                                     [] { return std::make_shared<JWQuoteVeilController>(); });
    veil = std::dynamic_pointer_cast<JWQuoteVeilController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier(JWQuoteVeilController::kIdentifier));
    if (!veil) veil = std::make_shared<JWQuoteVeilController>();
    veil->view();
  }
  return veil;
}

// A null list becomes an empty one, which leaves the current stock without neighbours.
void JWQuoteNavController::setupWithStocks(const Stocks* stocks, std::shared_ptr<JQStock> currentStock) {
  allStocks_ = stocks ? *stocks : Stocks{};
  setCurrentStock(std::move(currentStock));
}

// Compares pointers, so a different object for the same stock is not found. A null current stock
// gives -1 even if the list holds a null.
int JWQuoteNavController::indexOfCurrent() const {
  const auto it = std::find(allStocks_.begin(), allStocks_.end(), currentStock_);
  return it == allStocks_.end() || !currentStock_ ? -1 : int(it - allStocks_.begin());
}

// The flags follow from the position: in a list of three, index 0 has no previous and index 2 no
// next. A stock outside the list has neither, which rules out switching.
void JWQuoteNavController::setCurrentStock(std::shared_ptr<JQStock> stock) {
  currentStock_ = std::move(stock);
  const int i = indexOfCurrent();
  if (i < 0) {
    hadNoPrevious_ = hadNoNext_ = true;
    return;
  }
  hadNoPrevious_ = i == 0;
  hadNoNext_ = i == int(allStocks_.size()) - 1;
}

// An offset of 0 counts as leftward. Past the end the index is clamped, so the last stock is its
// own next, while before the first the result is null; callers check hadNoNext_ to tell the end of
// the list.
std::shared_ptr<JQStock> JWQuoteNavController::neighbourForOffset(double x) const {
  const int i = indexOfCurrent();
  if (i < 0 || allStocks_.empty()) return nullptr;
  int j = x > 0 ? i - 1 : i + 1;
  j = std::min(j, int(allStocks_.size()) - 1);
  return j < 0 ? nullptr : allStocks_[std::size_t(j)];
}

void JWQuoteNavController::handlePanGes(PanGestureRecognizer& recognizer) {
  const auto state = recognizer.state();
  // A pan while the veil covers the screen ends the cover at once: the
  // stock is already the screen's, and the swipe goes on from it.
  if (state == GestureRecognizer::State::Began && covering_) {
    // Without the cancel, the pending reset would fire during the new pan and put the view back at
    // 0.
    resetTimer_.cancel();
    resetSelfWithStock(currentStock_);
  }
  // One begun while the screen slides out is let go whole.
  if (state == GestureRecognizer::State::Began) ignoringPan_ = switching_;
  // The flag was taken from switching_ after the reset above had cleared it, so a pan that ends a
  // cover passes. Once set, it holds until this pan ends, even if the switch finishes sooner.
  if (ignoringPan_) {
    if (state == GestureRecognizer::State::Ended || state == GestureRecognizer::State::Cancelled) ignoringPan_ = false;
    return;
  }
  if (!enabledSwitchStock_) {
    JWBaseNavController::handlePanGes(recognizer);
    return;
  }
  // Measured in the window because the view itself moves with the pan; coordinates in the view
  // would shift along with it.
  const Point location = recognizer.locationInView(Window::keyWindow());
  if (state == GestureRecognizer::State::Began) {
    // On the first stock the direction is not known yet, so the base class also gets the start and
    // can carry on if the pan goes right.
    if (hadNoPrevious_) JWBaseNavController::handlePanGes(recognizer);
    setStartPoint(location);
    if (hadVeil_)
      moveWithOffSetX(0);
    else
      prepareWithCurrentOffSet(0);
    return;
  }
  const double dx = location.x - startPoint().x;
  if (hadNoPrevious_ && dx > 0) {
    // The back swipe; a veil shown by an earlier leftward move goes.
    if (hadVeil_) {
      moveWithOffSetX(0);
      endMoving();
    }
    JWBaseNavController::handlePanGes(recognizer);
    return;
  }
  if (isMoving()) {
    // A back swipe begun on the first stock turned leftwards: it settles.
    setIsMoving(false);
    if (backGroundView()) backGroundView()->removeFromSuperview();
  }
  switch (state) {
    case GestureRecognizer::State::Ended:
      // On the last stock any leftward release returns. Elsewhere a release at -60 slides back,
      // while one at exactly -100 or beyond switches.
      if (hadNoNext_ && dx < 0) {
        bouncesIfHadNoNext();
      } else if (std::abs(dx) < kSwitchDistance) {
        slideBack();
      } else {
        switching_ = true;
        // The cases handled above leave only directions with a neighbour. It is picked now, so the
        // completion uses the stock chosen at release.
        auto neighbour = neighbourForOffset(dx);
        std::weak_ptr<ViewController> weak = weak_from_this();
        Animator::animate(
            kSlideDuration, [this, dx] { moveWithOffSetX(dx > 0 ? kWidth : -kWidth); },
            [weak, neighbour](bool) {
              if (auto self = std::static_pointer_cast<JWQuoteNavController>(weak.lock()))
                self->completeSwitch(neighbour);
            });
      }
      break;
    // A cancelled pan never switches, however far it went.
    case GestureRecognizer::State::Cancelled:
      if (hadNoNext_ && dx < 0)
        bouncesIfHadNoNext();
      else
        slideBack();
      break;
    default:
      // Runs for moves after the start: the first one with a nonzero offset sets up the veil,
      // later ones only shift it.
      if (!hadVeil_)
        prepareWithCurrentOffSet(dx);
      else
        moveWithOffSetX(dx);
      break;
  }
}

void JWQuoteNavController::slideBack() {
  std::weak_ptr<ViewController> weak = weak_from_this();
  Animator::animate(kSlideDuration, [this] { moveWithOffSetX(0); }, [weak](bool) {
    if (auto self = std::static_pointer_cast<JWQuoteNavController>(weak.lock())) self->endMoving();
  });
}

void JWQuoteNavController::bouncesIfHadNoNext() { slideBack(); }

void JWQuoteNavController::prepareWithCurrentOffSet(double dx) {
  jwartwork::registerKitArtwork();
  jwartwork::registerControlsArtwork();
  // Without a direction there is no side to put the veil on, so setup waits for a nonzero offset.
  if (dx == 0) return;
  hadVeil_ = true;
  if (auto left = leftNavBtn_.lock()) left->setHidden(true);
  if (auto right = rightNavBtn_.lock()) right->setHidden(true);
  // The veil starts one width away on the side being uncovered. For dx = 40 it starts at -320 and
  // is moved to -280, its right edge meeting the view's left edge at 40.
  veilStartX = dx > 0 ? -kWidth : kWidth;
  auto veil = sharedVeil();
  View& veilView = *veil->view();
  View& navView = *view();
  veilView.setFrame({veilStartX, 0, navView.bounds().width(), navView.bounds().height()});
  veil->setStock(neighbourForOffset(dx));
  View* super = navView.superview();
  if (super) {
    // Works on a copy, since removing a view changes the superview's own list.
    const auto subviews = super->subviews();
    for (const auto& v : subviews)
      if (v.get() != &veilView && v.get() != &navView) v->removeFromSuperview();
  }
  // The copy goes into the superview, not the sliding view, so the bar buttons seem to stand still
  // while the hidden real ones move away.
  if (!barCopy_) {
    const bool seven = systemIsAtLeast7();
    barCopy_ = std::make_shared<View>(Rect{0, seven ? 20.0 : 0.0, kWidth, 44});
    barCopy_->setBackgroundColor(Color::clear());
    barCopy_->setUserInteractionEnabled(false);
    auto back = std::make_shared<ImageView>(Rect{seven ? 16.0 : 5.0, 8, 50, 28});
    back->setImage(Image::named("topbtn_back.png"));
    const double x = seven ? 256 : 267;
    auto trade = std::make_shared<ImageView>(Rect{x, 9, 48, 25});
    trade->setImage(Image::named("topbtn_finish.png").stretchableImage(10, 10));
    auto title = std::make_shared<Label>(Rect{x, seven ? 8.0 : 9.0, 48, 25});
    title->setBackgroundColor(Color::clear());
    title->setText("交易");
    title->setTextColor(palette::kEmphasisGrey);
    title->setFont(Font::boldSystemFont(15));
    title->setTextAlignment(TextAlignment::Center);
    barCopy_->addSubview(back);
    barCopy_->addSubview(trade);
    barCopy_->addSubview(title);
    if (super) super->addSubview(barCopy_);
  }
  // The shared veil may still sit in another controller's superview, so it is moved here, below
  // the sliding view.
  if (super && veilView.superview() != super) {
    veilView.removeFromSuperview();
    super->insertSubviewBelow(veil->view(), &navView);
    super->setBackgroundColor(quotestyle::kScreenBackground);
  }
  // With no next stock the view still follows the finger, but uncovers the plain background
  // instead of a veil naming the same stock.
  veilView.setHidden(hadNoNext_ && dx < 0);
  moveWithOffSetX(dx);
}

// Offsets stop at one width, so -400 becomes -320. The label alpha grows with the square of the
// offset: 0.25 at 160 and 1 at 320.
void JWQuoteNavController::moveWithOffSetX(double x) {
  x = std::clamp(x, -kWidth, kWidth);
  auto veil = sharedVeil();
  Rect veilFrame = veil->view()->frame();
  veilFrame.origin.x = x + veilStartX;
  veil->view()->setFrame(veilFrame);
  Rect frame = view()->frame();
  frame.origin.x = x;
  view()->setFrame(frame);
  veil->setAlpha(x * x / (kWidth * kWidth));
  veil->setStock(neighbourForOffset(x));
}

// Sets only the stock; hadNoPrevious_ and hadNoNext_ are recomputed when resetSelfWithStock calls
// setCurrentStock. The delegate is told while the veil covers the screen, before the timer that
// uncovers it starts.
void JWQuoteNavController::completeSwitch(std::shared_ptr<JQStock> stock) {
  currentStock_ = stock;
  covering_ = true;
  if (!veilPan_) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    veilPan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& r) {
      auto self = std::static_pointer_cast<JWQuoteNavController>(weak.lock());
      if (!self) return;
      // Only a pan that began while this controller's veil covered the screen.
      if (r.state() == GestureRecognizer::State::Began) self->veilPanTracking_ = self->covering_;
      if (!self->veilPanTracking_) return;
      if (r.state() == GestureRecognizer::State::Ended || r.state() == GestureRecognizer::State::Cancelled)
        self->veilPanTracking_ = false;
      self->handlePanGes(static_cast<PanGestureRecognizer&>(r));
    });
  }
  View& veilView = *sharedVeil()->view();
  // Each controller adds its own recognizer to the shared veil, so several may be attached at
  // once; the covering_ check above makes the others ignore the pan.
  if (veilPan_->view() != &veilView) {
    if (veilPan_->view()) veilPan_->view()->removeGestureRecognizer(veilPan_.get());
    veilView.addGestureRecognizer(veilPan_);
  }
  if (auto delegate = delegate_.lock()) delegate->quoteNavController(*this, stock);
  std::weak_ptr<ViewController> weak = weak_from_this();
  resetTimer_ = platform::Timer::oneShot(platform::mainQueue(), platform::Seconds(kVeilCoverSeconds), [weak, stock] {
    if (auto self = std::static_pointer_cast<JWQuoteNavController>(weak.lock())) self->resetSelfWithStock(stock);
  });
}

// Puts the view back at 0 before endMoving hides the veil, and clears both phase flags so that new
// pans are accepted.
void JWQuoteNavController::resetSelfWithStock(std::shared_ptr<JQStock> stock) {
  Rect frame = view()->frame();
  frame.origin.x = 0;
  view()->setFrame(frame);
  setCurrentStock(std::move(stock));
  endMoving();
  switching_ = false;
  covering_ = false;
}

// Ends both a slide back and a finished switch. The veil stays in the superview, only hidden and
// emptied; clearing hadVeil_ makes the next move set everything up again, with a new bar copy.
void JWQuoteNavController::endMoving() {
  hadVeil_ = false;
  if (auto left = leftNavBtn_.lock()) left->setHidden(false);
  if (auto right = rightNavBtn_.lock()) right->setHidden(false);
  auto veil = sharedVeil();
  veil->setStock(nullptr);
  veil->view()->setHidden(true);
  if (barCopy_) barCopy_->removeFromSuperview();
  barCopy_.reset();
}
