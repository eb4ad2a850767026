// The warrant finder's data band driven as a user drives it: presses, moves
// and releases of the mouse and turns of the wheel sent to the host widget,
// with the manual clock running between them. What is checked is where the
// view tree put each band (header and rows) and which screen is on top.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/JQStock.h"
#include "engine/core/JQWarrantSimple.h"
#include "engine/quote/JQQuoteHandler.h"
#include "platform/NotificationCenter.h"
#include "tests/ui/quote/QuoteViewTestSupport.h"
#include "ui/kit/JWBaseNavController.h"
#include "ui/kit/JWTipsView.h"
#include "ui/quote/JWQuoteController.h"
#include "ui/quote/JWWarrantKingController.h"
#include "ui/quote/JWWarrantsTableView.h"
#include "ui/quote/QuoteScreens.h"
#include "ui/uikit/HostWidget.h"
#include "ui/uikit/ScreenRegistry.h"
#include "ui/uikit/Window.h"

using namespace uikit;

namespace {

constexpr double kBandLeft = 115;  // where a row's band starts on screen at offset 0
constexpr double kBandEnd = 325;   // the farthest the band goes: 530 wide in 205

class WarrantBandTest : public uitest::EngineUiTest {
 protected:
  void SetUp() override {
    EngineUiTest::SetUp();
    registerQuoteScreens();
    host_ = std::make_unique<HostWidget>(uikit::Screen::bounds().size, 1.0);
    finder_ = std::dynamic_pointer_cast<JWWarrantKingController>(
        ScreenRegistry::instantiateViewControllerWithIdentifier(JWWarrantKingController::kIdentifier));
    ASSERT_TRUE(finder_);
    finder_->tableView()->setWarrantRequester(
        [this](const std::shared_ptr<JQStock>&, int, int, bool, std::shared_ptr<platform::Object> context) {
          lastRequest_ = std::move(context);
        });
    nav_ = JWBaseNavController::initWithCoder(finder_);
    window_ = std::make_shared<Window>(uikit::Screen::bounds());
    window_->setRootViewController(nav_);
    window_->makeKeyAndVisible();
    Window::setApplicationWindow(window_.get());
    pump();
    finder_->hideKeyboard();
    underlying_ = quoteviewtest::makeStock(1700, "00700");
    finder_->setUnderylingStock(underlying_);
    ASSERT_TRUE(lastRequest_);
    for (int i = 0; i < 20; ++i) {
      auto warrant = quoteviewtest::makeStock(1800 + uint64_t(i), std::to_string(12000 + i), 5);
      warrant->setUnderlineID(underlying_->ID());
      auto simple = std::make_shared<JQWarrantSimple>();
      simple->setCurrentPrice(uint32_t(150 + i));
      simple->setPriceStrike(400'000);
      simple->setPriceRecovery(380'000);
      warrant->setSimple(simple);
      warrants_.push_back(warrant);
    }
    answer(warrants_);
  }

  // The quote server's answer to the list's latest request.
  void answer(const std::vector<std::shared_ptr<JQStock>>& warrants) {
    platform::List stocks;
    for (const auto& w : warrants) stocks.emplace_back(w);
    platform::Dictionary info;
    info.set("Stocks", platform::Value(std::move(stocks)));
    info.set("Underlying", platform::Value(underlying_));
    platform::NotificationCenter::defaultCenter().post(kJQNotifyShortHandlerFinish, lastRequest_.get(),
                                                       std::move(info));
    picture();
  }

  void TearDown() override {
    Window::setApplicationWindow(nullptr);
    if (window_) window_->setRootViewController(nullptr);
    window_.reset();
    nav_.reset();
    finder_.reset();
    host_.reset();
    EngineUiTest::TearDown();
  }

  JWWarrantsTableView& list() const { return *finder_->tableView(); }
  JWWarrantScrollCell* row(int r) const {
    return dynamic_cast<JWWarrantScrollCell*>(list().cellForRowAtIndexPath(IndexPath{0, r}));
  }
  std::vector<JWWarrantScrollCell*> visibleRows() const {
    std::vector<JWWarrantScrollCell*> rows;
    for (const auto& path : list().indexPathsForVisibleRows()) rows.push_back(row(path.row));
    return rows;
  }
  // A point on a row's (or the header's) band, `x` points into the visible band.
  static Point onBand(const JWWarrantScrollCell& cell, double x = 150) {
    return cell.convertPointToView({kBandLeft + x, cell.bounds().midY()}, nullptr);
  }
  // How far the band's content has moved left on screen.
  static double shownOffset(const JWWarrantScrollCell& cell) {
    return kBandLeft - cell.contentBand()->convertPointToView({0, 0}, &cell).x;
  }
  // Every band on screen (the header's and each row's) shows `offset`.
  void expectBandsAt(double offset, const std::string& what) {
    ASSERT_NE(list().headerCell(), nullptr) << what;
    EXPECT_NEAR(shownOffset(*list().headerCell()), offset, 1e-6) << what << ": the header";
    const auto rows = visibleRows();
    ASSERT_GE(rows.size(), 5u) << what;
    for (auto* r : rows) {
      ASSERT_NE(r, nullptr) << what;
      EXPECT_NEAR(shownOffset(*r), offset, 1e-6) << what << ": row of " << r->warrant()->code();
      EXPECT_EQ(r->scrollView()->contentOffset().y, 0) << what;
    }
  }
  // The most any band on screen (header and rows) lies away from `offset`.
  double farthestBandFrom(double offset) const {
    double most = std::abs(shownOffset(*list().headerCell()) - offset);
    for (auto* r : visibleRows()) most = std::max(most, std::abs(shownOffset(*r) - offset));
    return most;
  }
  // A point of the list, `y` points below its visible top.
  Point inList(double x, double y) const {
    return list().convertPointToView({x, list().contentOffset().y + y}, nullptr);
  }
  bool warrantOpened() const { return nav_->viewControllers().size() > 1; }

  // The screen as the user sees it now: laid out and drawn.
  void picture() {
    pump();
    host_->grab();
  }
  void mouse(QEvent::Type type, Point at) {
    const QPointF p(at.x, at.y);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, p, host_->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(host_.get(), &event);
  }
  // Pressed at `from`, moved by `by` in `steps` even moves over `seconds`,
  // held still `hold` seconds, released.
  void drag(Point from, Point by, int steps, double seconds, double hold = 0) {
    picture();
    mouse(QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i) {
      advance(seconds / steps, seconds / steps);
      mouse(QEvent::MouseMove, {from.x + by.x * i / steps, from.y + by.y * i / steps});
    }
    if (hold > 0) advance(hold);
    mouse(QEvent::MouseButtonRelease, {from.x + by.x, from.y + by.y});
  }
  void wheel(Point at, QPoint angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    picture();
    const QPointF p(at.x, at.y);
    QWheelEvent event(p, host_->mapToGlobal(p), QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(host_.get(), &event);
  }
  // Lets every flick and bounce run out.
  void settle() { advance(4); }

  std::unique_ptr<HostWidget> host_;
  std::shared_ptr<JWWarrantKingController> finder_;
  std::shared_ptr<JWBaseNavController> nav_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<platform::Object> lastRequest_;
  std::shared_ptr<JQStock> underlying_;
  std::vector<std::shared_ptr<JQStock>> warrants_;
};

}  // namespace

// Each gesture starts from a band at 0 (or at its end, to come back); the
// bands of the header and of every row on screen end where the gesture put
// the one it was made on, and no sideways gesture opens a warrant.
TEST_F(WarrantBandTest, SidewaysGesturesMoveEveryBandTogether) {
  enum class On { Row, Header };
  enum class Kind { Drag, Wheel };
  struct Gesture {
    const char* what;
    On on;
    Kind kind;
    double startAt;  // band offset before the gesture
    Point by;        // the drag, or (for a wheel) the angle turned
    int steps;
    double seconds, hold;
    Qt::KeyboardModifiers modifiers;
    double lowest, highest;  // where every band ends
  };
  const Gesture gestures[] = {
      // Held still before the release: no speed is left, the band stays where the finger left it.
      {"a held drag", On::Row, Kind::Drag, 0, {-120, 0}, 8, 0.4, 0.3, Qt::NoModifier, 120, 120},
      {"a held drag back", On::Row, Kind::Drag, 200, {90, 3}, 6, 0.3, 0.3, Qt::NoModifier, 110, 110},
      // Released while moving at 100 points a second: it glides on a little.
      {"a slow drag", On::Row, Kind::Drag, 0, {-100, 0}, 10, 1.0, 0, Qt::NoModifier, 110, 200},
      {"a fast flick", On::Row, Kind::Drag, 0, {-150, 0}, 3, 0.05, 0, Qt::NoModifier, kBandEnd, kBandEnd},
      {"a fast flick back", On::Row, Kind::Drag, kBandEnd, {150, 0}, 3, 0.05, 0, Qt::NoModifier, 0, 0},
      {"a held drag on the header", On::Header, Kind::Drag, 0, {-80, 0}, 8, 0.4, 0.3, Qt::NoModifier, 80, 80},
      {"a flick on the header", On::Header, Kind::Drag, 0, {-150, 0}, 3, 0.05, 0, Qt::NoModifier, kBandEnd, kBandEnd},
      // The wheel's turn is a short drag: a notch shows 30 points more.
      {"the wheel tilted", On::Row, Kind::Wheel, 0, {-120, 0}, 0, 0, 0, Qt::NoModifier, 30, 30},
      {"the wheel tilted back", On::Row, Kind::Wheel, 100, {120, 0}, 0, 0, 0, Qt::NoModifier, 70, 70},
      {"the wheel with Shift", On::Row, Kind::Wheel, 0, {0, -120}, 0, 0, 0, Qt::ShiftModifier, 30, 30},
      {"the wheel tilted over the header", On::Header, Kind::Wheel, 0, {-120, 0}, 0, 0, 0, Qt::NoModifier, 30, 30},
  };
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.what);
    list().scrollCell(*row(0), g.startAt);
    expectBandsAt(g.startAt, std::string(g.what) + ", before");
    JWWarrantScrollCell* target = g.on == On::Header ? list().headerCell() : row(2);
    ASSERT_NE(target, nullptr);
    const Point at = onBand(*target);
    if (g.kind == Kind::Drag) {
      drag(at, g.by, g.steps, g.seconds, g.hold);
    } else {
      wheel(at, QPoint(int(g.by.x), int(g.by.y)), g.modifiers);
    }
    settle();
    const double now = shownOffset(*row(0));
    EXPECT_GE(now, g.lowest);
    EXPECT_LE(now, g.highest);
    expectBandsAt(now, g.what);
    EXPECT_EQ(list().contentOffset().y, 0) << "the table stays put";
    EXPECT_FALSE(warrantOpened());
  }
}

// A flick runs on after the finger leaves, every band with it, and bounces
// at the band's end: the bands follow the bounce beyond 325 while each row
// holds 325 as its offset, and all come to rest at 325.
TEST_F(WarrantBandTest, AFlickDeceleratesAndBouncesAtTheEndWithEveryBand) {
  JWWarrantScrollCell* target = row(3);
  ASSERT_NE(target, nullptr);
  drag(onBand(*target), {-120, 0}, 3, 0.05);
  const double released = shownOffset(*target);
  ASSERT_GT(released, 100);
  ASSERT_LT(released, kBandEnd);
  double farthest = released;
  for (int frame = 0; frame < 240; ++frame) {
    advance(1.0 / 60);
    const double at = shownOffset(*target);
    farthest = std::max(farthest, at);
    ASSERT_LT(farthestBandFrom(at), 1e-6) << "frame " << frame;
    for (auto* r : visibleRows()) ASSERT_LE(r->contentOffSetX(), kBandEnd) << frame;
    ASSERT_LE(list().headerCell()->contentOffSetX(), kBandEnd);
  }
  EXPECT_GT(farthest, kBandEnd) << "the flick carried the bands past the end and back";
  expectBandsAt(kBandEnd, "at rest");
  EXPECT_EQ(target->contentOffSetX(), kBandEnd);
  EXPECT_FALSE(target->scrollView()->isDecelerating());
}

// A tap on a row's band (or a slide shorter than a drag) opens that row's
// warrant; a drag up or down scrolls the list and moves no band.
TEST_F(WarrantBandTest, ATapOpensTheWarrantAndAVerticalDragScrollsTheList) {
  struct Case {
    const char* what;
    Point by;
    bool opens;
  };
  for (const Case& c : {Case{"a tap", {0, 0}, true}, Case{"a slide of four points", {-4, 0}, true},
                        Case{"a drag up", {-6, -120}, false}, Case{"a sideways drag", {-60, 0}, false}}) {
    SCOPED_TRACE(c.what);
    list().setContentOffset({0, 0});
    list().scrollCell(*row(0), 0);
    picture();
    JWWarrantScrollCell* target = row(4);
    ASSERT_NE(target, nullptr);
    const auto warrant = target->warrant();
    drag(onBand(*target), c.by, 4, 0.2, 0.3);
    settle();
    EXPECT_EQ(warrantOpened(), c.opens);
    if (c.opens) {
      auto quote = std::dynamic_pointer_cast<JWQuoteController>(nav_->viewControllers().back());
      ASSERT_TRUE(quote);
      EXPECT_EQ(quote->stock(), warrant);
      expectBandsAt(0, c.what);
      // Back, with the quote screen's first-run coach mark tapped away.
      JWTipsView::removeAllTips();
      nav_->popViewControllerAnimated(false);
      settle();
      ASSERT_FALSE(warrantOpened());
    } else if (c.by.y != 0) {
      EXPECT_NEAR(list().contentOffset().y, 120, 1e-6);
      expectBandsAt(0, c.what);
    } else {
      expectBandsAt(60, c.what);
    }
  }
}

// Rows that come on screen later (scrolled to, or a new answer) show the
// band where the others are.
TEST_F(WarrantBandTest, RowsShownLaterTakeTheBandsPlace) {
  JWWarrantScrollCell* target = row(1);
  ASSERT_NE(target, nullptr);
  drag(onBand(*target), {-130, 0}, 8, 0.4, 0.3);
  settle();
  expectBandsAt(130, "dragged");
  const auto firstShown = list().indexPathsForVisibleRows();
  ASSERT_FALSE(firstShown.empty());
  // Down the list with the wheel, to rows no cell showed yet.
  for (int turn = 0; turn < 16; ++turn) wheel(inList(kBandLeft + 150, 200), {0, -120});
  settle();
  ASSERT_GT(list().indexPathsForVisibleRows().front().row, firstShown.back().row) << "scrolled past the first rows";
  expectBandsAt(130, "rows further down");
  // Back up, then a new answer in another order fills the rows again.
  list().setContentOffset({0, 0});
  picture();
  expectBandsAt(130, "back at the top");
  answer({warrants_.rbegin(), warrants_.rend()});
  ASSERT_EQ(row(0)->warrant(), warrants_.back());
  expectBandsAt(130, "a new answer");
}

// A fine wheel (or a touchpad) turns in steps far shorter than a drag: the
// steps add up to a drag of the band, and none of them lands as a tap.
TEST_F(WarrantBandTest, AFineWheelScrollsTheBandInsteadOfTapping) {
  JWWarrantScrollCell* target = row(2);
  ASSERT_NE(target, nullptr);
  for (int step = 0; step < 16; ++step) wheel(onBand(*target), {-15, 0});  // eighths of a notch
  settle();
  EXPECT_FALSE(warrantOpened());
  const double now = shownOffset(*target);
  EXPECT_GE(now, 50) << "two notches' worth, less what has not yet made a drag";
  EXPECT_LE(now, 64);
  expectBandsAt(now, "after the fine turns");
  for (int step = 0; step < 16; ++step) wheel(onBand(*target), {15, 0});
  settle();
  EXPECT_FALSE(warrantOpened());
  EXPECT_NEAR(shownOffset(*target), 0, 1e-6) << "turned back as far";
}
