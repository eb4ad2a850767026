// The pane headers: the frames of titles and name-and-value pairs, the
// setters that keep or drop fields, the values under the cross-hair, and the
// status fields that follow the application data.

#include "ui/chart/JWQChartHeaderView.h"

#include <gtest/gtest.h>

#include "engine/core/JQAppData.h"
#include "engine/core/JQUserData.h"
#include "tests/ui/chart/ChartUiTestSupport.h"
#include "tests/ui/support/EngineUiTest.h"
#include "ui/chart/JWTheme.h"

using uikit::Color;
using uikit::Rect;

namespace {

// Checks the header strip of a chart pane by comparing label frames with sums worked out from
// measured text widths. The layout call turns titles and names into labels, and later setters
// change those labels in place or drop them. The status part observes the shared application data
// and its user, so the tests switch it on, change that data and read the texts. The width helper
// must measure with the same font and size as the header's labels, or the expected frames would be
// off.
double widthOf(const std::string& text) { return uikit::Font::fontWithName("Helvetica", 9).sizeOfText(text).width; }

class HeaderTest : public uitest::EngineUiTest {
 protected:
  void TearDown() override {
    // The application data is shared between tests, so a user left here would show its notice in a
    // later test that starts by expecting none.
    JQAppData::shareInstance()->setUser(nullptr);
    EngineUiTest::TearDown();
  }
  std::shared_ptr<JWQChartIndicatorHeaderView> header(double width = 320) {
    return JWQChartIndicatorHeaderView::withParentViewBounds({0, 0, width, 200});
  }
};

TEST_F(HeaderTest, TheStripSitsOnTopOfThePane) {
  // The parent's origin (5, 7) is dropped, as the strip is placed in the parent's own coordinates.
  EXPECT_EQ(JWQChartHeaderView::suggestedHeaderFrameInBounds({5, 7, 300, 120}), (Rect{0, 0, 300, 14}));
  auto h = header(300);
  EXPECT_EQ(h->frame(), (Rect{0, 0, 300, 14}));
  EXPECT_EQ(h->titleWidth(), 80);
  EXPECT_EQ(h->buttonWidth(), 80);
}

TEST_F(HeaderTest, TitlesThenPairsAtTheirPlaces) {
  auto h = header();
  h->setTitle1("分时走势");
  h->setTitle2("均线");
  h->setAryButtonTitle({"MA5:", "MA10:"});
  h->setAryButtonTitleColor({Color::rgb(255, 0, 0), Color::rgb(0, 255, 0)});
  h->updateHeaderLayout();
  const double t1 = widthOf("分时走势");
  ASSERT_LT(t1, 80);
  // A 14-point header puts 10-point fields at y = 2.
  EXPECT_EQ(h->lblTitle1()->frame(), (Rect{6, 2, t1, 10}));
  // The second title is at least the title width, after the first's room.
  EXPECT_EQ(h->lblTitle2()->frame(), (Rect{92, 2, 80, 10}));
  ASSERT_EQ(h->aryButton().size(), 2u);
  ASSERT_EQ(h->aryButtonDetailLabel().size(), 2u);
  const double n0 = widthOf("MA5:"), n1 = widthOf("MA10:");
  // Pairs start after the second title, at 92 + 80 + 6 = 178. Each takes one button width of 80,
  // shared between name and value, so the next one starts at 258.
  EXPECT_EQ(h->aryButton()[0]->frame(), (Rect{178, 2, n0, 10}));
  EXPECT_EQ(h->aryButtonDetailLabel()[0]->frame(), (Rect{178 + n0, 2, 80 - n0, 10}));
  EXPECT_EQ(h->aryButton()[1]->frame(), (Rect{258, 2, n1, 10}));
  EXPECT_EQ(h->aryButton()[1]->textColor(), Color::rgb(0, 255, 0));
  EXPECT_EQ(h->aryButtonDetailLabel()[1]->textColor(), Color::rgb(0, 255, 0));
  EXPECT_EQ(h->lblTitle1()->textColor(), Color::whiteColor());  // no colour given
}

TEST_F(HeaderTest, WherePairsStart) {
  struct Case {
    const char* name;
    std::optional<std::string> title1;
    double firstX;
  };
  const double shortTitle = widthOf("VOL");
  const std::string longTitle = "成交量指标的长标题文字";
  const double longWidth = widthOf(longTitle);
  ASSERT_GT(6 + longWidth, 80);
  // Pairs start at the button width of 80 unless the title reaches past it; then they start at the
  // title's end plus a gap of 6. With no title they start at the margin of 6.
  const Case cases[] = {
      {"no title", std::nullopt, 6},
      {"short title", "VOL", 80},
      {"title past the button width", longTitle, 6 + longWidth + 6},
  };
  // The start at 80 holds just while the title ends before it, so the test first makes sure that
  // the font keeps it that short.
  ASSERT_LT(6 + shortTitle, 80);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = header();
    h->setTitle1(c.title1);
    h->setAryButtonTitle({"DIF:"});
    h->updateHeaderLayout();
    ASSERT_EQ(h->aryButton().size(), 1u);
    EXPECT_EQ(h->aryButton()[0]->frame().x(), c.firstX);
    EXPECT_EQ(h->aryButton()[0]->frame().y(), 2);
  }
}

TEST_F(HeaderTest, WideAndUnmeasurableNamesGetFixedFields) {
  auto h = header();
  const std::string wide = "MACD(12,26,9)长名字:";
  const double w = widthOf(wide);
  ASSERT_GT(w, 80);
  h->setAryButtonTitle({wide, ""});
  h->updateHeaderLayout();
  ASSERT_EQ(h->aryButton().size(), 2u);
  EXPECT_EQ(h->aryButton()[0]->frame(), (Rect{6, 2, w, 10}));
  EXPECT_EQ(h->aryButtonDetailLabel()[0]->frame(), (Rect{6 + w, 2, 70, 10}));  // 70 wide after a wide name
  // An empty name cannot be measured: 30 × 18.
  EXPECT_EQ(h->aryButton()[1]->frame(), (Rect{6 + w + 70, 2, 30, 18}));
  // The name's 30 leaves 80 - 30 = 50 for the value, which also takes over the height of 18.
  EXPECT_EQ(h->aryButtonDetailLabel()[1]->frame(), (Rect{6 + w + 70 + 30, 2, 50, 18}));
  // A missing colour falls back to the normal text colour.
  EXPECT_EQ(h->aryButton()[1]->textColor(), JWTheme::currentTheme().chartValueNormalColor0());
}

TEST_F(HeaderTest, SettersKeepOrDropTheirFields) {
  auto h = header();
  h->setTitle1("A");
  h->setAryButtonTitle({"K:", "D:", "J:"});
  h->updateHeaderLayout();
  h->setTitle1("B");
  EXPECT_EQ(h->lblTitle1()->text(), "B");
  h->setTitle1Color(Color::rgb(1, 2, 3));
  EXPECT_EQ(h->lblTitle1()->textColor(), Color::rgb(1, 2, 3));
  // Clearing a title removes its label, so code that reads the label afterwards must be ready for
  // null.
  h->setTitle1(std::nullopt);
  EXPECT_EQ(h->lblTitle1(), nullptr);
  h->setTitle1Color(std::nullopt);
  EXPECT_EQ(h->title1Color(), Color::whiteColor());

  h->setAryButtonTitle({"K1:", "D1:", "J1:"});
  EXPECT_EQ(h->aryButton()[2]->text(), "J1:");
  h->setAryButtonTitle({"X:"});  // another count: the fields keep their names
  EXPECT_EQ(h->aryButton()[0]->text(), "K1:");
  EXPECT_EQ(h->aryButtonTitle(), std::vector<std::string>{"X:"});

  // The three entries match the three fields still shown, not the stored list, which holds one
  // name by now. A 0 stops touches on the name and hides its value.
  h->setAryButtonStatus({1, 0, 1});
  EXPECT_TRUE(h->aryButton()[0]->isUserInteractionEnabled());
  EXPECT_FALSE(h->aryButton()[1]->isUserInteractionEnabled());
  EXPECT_TRUE(h->aryButtonDetailLabel()[1]->isHidden());
  EXPECT_FALSE(h->aryButtonDetailLabel()[2]->isHidden());

  h->setAryButtonTitle({});  // the names go, the values and the stored list stay
  EXPECT_TRUE(h->aryButton().empty());
  EXPECT_EQ(h->aryButtonDetailLabel().size(), 3u);
  EXPECT_EQ(h->aryButtonTitle(), std::vector<std::string>{"X:"});
  // Looks through the subviews as well, since emptying the list alone would leave the old labels
  // on screen. The cast relies on each remaining subview being a label.
  for (const auto& sub : h->subviews()) EXPECT_NE(dynamic_cast<uikit::Label*>(sub.get())->text(), "K1:");
}

TEST_F(HeaderTest, ValuesUnderTheCrossHair) {
  auto h = header();
  h->setAryButtonTitle({"MA5:", "MA10:", "MA20:"});
  h->updateHeaderLayout();
  h->updateButtonDetailLabelWithValue(std::vector<std::string>{"1.1", "2.2", "3.3"});
  EXPECT_EQ(h->aryButtonDetailLabel()[1]->text(), "2.2");
  h->updateButtonDetailLabelWithValue(std::vector<std::string>{"9", "9"});  // another count: unchanged
  EXPECT_EQ(h->aryButtonDetailLabel()[0]->text(), "1.1");
  // No value at all clears the fields, unlike a list of the wrong length, which is ignored.
  h->updateButtonDetailLabelWithValue(std::nullopt);
  for (const auto& f : h->aryButtonDetailLabel()) EXPECT_EQ(f->text(), "");
}

TEST_F(HeaderTest, StatusFieldsFollowTheApplicationData) {
  auto* data = JQAppData::shareInstance();
  data->setServerTime(charttestui::hk(2021, 3, 2, 10, 15) + 30.0);
  data->setMarketState(JQMarketStateMorning);
  pump();
  auto h = header(320);
  // Counted relative to this moment, because others may be observing the same shared object.
  const size_t before = data->observationCount("serverTime");
  h->setHasQuoteStatusLabel(true);
  EXPECT_EQ(data->observationCount("serverTime"), before + 1);
  ASSERT_NE(h->lblServerTime(), nullptr);
  // The three fields are laid out from the right edge, 4 points in, and touch one another: 230 +
  // 86 = 316, 192 + 38 = 230, 122 + 70 = 192.
  EXPECT_EQ(h->lblServerTime()->frame(), (Rect{230, 2, 86, 10}));
  EXPECT_EQ(h->lblMarketStatus()->frame(), (Rect{192, 2, 38, 10}));
  EXPECT_EQ(h->lblQuoteStatus()->frame(), (Rect{122, 2, 70, 10}));
  EXPECT_EQ(h->lblServerTime()->textAlignment(), uikit::TextAlignment::Right);
  // Filled at once, and again on each tick of the server clock.
  EXPECT_EQ(h->lblServerTime()->text(), "2021/03/02 10:15:30");
  EXPECT_EQ(h->lblMarketStatus()->text(), "早盘");
  // The clock's new text is there as soon as the setter returns; the market state below gets a
  // pump before its text is checked.
  data->setServerTime(charttestui::hk(2021, 3, 2, 10, 15) + 31.0);
  EXPECT_EQ(h->lblServerTime()->text(), "2021/03/02 10:15:31");
  data->setMarketState(JQMarketStateLunchBreak);
  pump();
  EXPECT_EQ(h->lblMarketStatus()->text(), "午间休市");

  // Asked again: the observations are not doubled.
  h->setHasQuoteStatusLabel(true);
  EXPECT_EQ(data->observationCount("serverTime"), before + 1);
  EXPECT_EQ(h->subviews().size(), 3u);
  // Switched off: no observation, the fields keep their last texts.
  h->setHasQuoteStatusLabel(false);
  EXPECT_EQ(data->observationCount("serverTime"), before);
  data->setServerTime(charttestui::hk(2021, 3, 2, 11, 0) + 0.0);
  EXPECT_EQ(h->lblServerTime()->text(), "2021/03/02 10:15:31");
  // Destroying a header that was already switched off must not remove an observation a second
  // time, so the count stays where it began.
  h.reset();
  EXPECT_EQ(data->observationCount("serverTime"), before);
}

TEST_F(HeaderTest, TheQuoteNoticeFollowsTheUser) {
  auto* data = JQAppData::shareInstance();
  auto h = header(320);
  h->setHasQuoteStatusLabel(true);
  EXPECT_EQ(h->lblQuoteStatus()->text(), "");
  auto delayed = std::make_shared<JQUserData>();
  delayed->setQuoteServerState(JQQuoteServerStateDelayed);
  pump();
  // The user arrives with its state already set, so the header has to work out the notice when the
  // user changes, not wait for a change inside the user.
  data->setUser(delayed);
  EXPECT_EQ(h->lblQuoteStatus()->text(), "行情延时15分钟");
  data->setUser(std::make_shared<JQUserData>());
  EXPECT_EQ(h->lblQuoteStatus()->text(), "");
}

TEST_F(HeaderTest, TheQuoteNoticeFollowsAChangeOfTheUsersQuoteState) {
  auto* data = JQAppData::shareInstance();
  auto user = std::make_shared<JQUserData>();
  user->setQuoteServerState(JQQuoteServerStateDelayed);
  // Starts as delayed, so that the later move to real time is a true change of the observed value.
  user->setQuoteState(JQUserData::kQuoteStateDelayed);
  pump();
  data->setUser(user);
  auto h = header(320);
  h->setHasQuoteStatusLabel(true);
  EXPECT_EQ(h->lblQuoteStatus()->text(), "行情延时15分钟");
  // Moved to real-time quotes: the server state first, then the quote state the header observes.
  user->setQuoteServerState(JQQuoteServerStateRealTime);
  pump();
  user->setQuoteState(JQUserData::kQuoteStateRealTime);
  pump();
  EXPECT_EQ(h->lblQuoteStatus()->text(), "");
  user->setQuoteServerState(JQQuoteServerStateDelayed);
  pump();
  // A different delayed state from the one at the start; setting it makes the header look at the
  // server state again, and the notice comes back.
  user->setQuoteState(JQUserData::kQuoteStateDelayedWithClicks);
  pump();
  EXPECT_EQ(h->lblQuoteStatus()->text(), "行情延时15分钟");
  // Switched off, the header no longer follows the user.
  h->setHasQuoteStatusLabel(false);
  // Both states move to real time, which emptied the notice earlier; the old text staying shows
  // that the header has stopped observing the user.
  user->setQuoteServerState(JQQuoteServerStateRealTime);
  pump();
  user->setQuoteState(JQUserData::kQuoteStateRealTime);
  pump();
  EXPECT_EQ(h->lblQuoteStatus()->text(), "行情延时15分钟");
}

}  // namespace
