/*
 * Checks the texts of the positions screens as plain functions, without an engine or a window:
 * amounts, percentages, account states, trade counts and telephone addresses. Amounts go in as
 * integers in units of 1/100000. The cases sit on both sides of each bound, since that is where
 * the form of a text changes. The last test hands the telephone addresses to QUrl and compares
 * what it reads back.
 */
#include "ui/trade/PositionTexts.h"

#include <gtest/gtest.h>

#include <QString>
#include <QUrl>

#include <cstdint>
#include <string>

namespace {

constexpr int64_t kTextsOne = 100000;

TEST(PositionTextsTest, RowProfitSwitchesToTheCompactFormAtItsUnevenBounds) {
  struct Case {
    int64_t profit;
    const char* text;
  };
  // The upper bound is 9,999.00 and the lower one -999.00, so they are not mirror images. An
  // amount inside shows at least two decimals and more only if it has them: 999'899'000 gives
  // 9,998.99, but 999'899'999 gives all five.
  const Case cases[] = {
      {999'899'999, "9,998.99999"},  // just inside: the money text
      {999'900'000 - 1000, "9,998.99"},
      {999'900'000, "10K"},           // 9,999.00 itself: compact
      {-99'899'000, "-998.99"},
      {-99'900'000, "-999"},          // -999.00 itself: compact
      {0, "0.00"},
      {1'500 * kTextsOne, "1,500.00"},
      {12'345 * kTextsOne, "12.3K"},
  };
  for (const auto& c : cases) EXPECT_EQ(positiontexts::rowProfitText(c.profit), c.text) << c.profit;
}

// Here the bounds are the same on both sides, at 9,999,999.00. 1,234.56 rounds to 1,234.6, and
// 9,999,998.99999 rounds up to the bound's own figure yet keeps the long form, so the choice is
// made before rounding.
TEST(PositionTextsTest, PanelMoneyTakesOneDecimalInsideSevenDigits) {
  EXPECT_EQ(positiontexts::stringJudgeValue(123'456'000), "1,234.6");
  EXPECT_EQ(positiontexts::stringJudgeValue(999'999'899'999), "9,999,999.0");
  EXPECT_EQ(positiontexts::stringJudgeValue(-999'999'899'999), "-9,999,999.0");
  EXPECT_EQ(positiontexts::stringJudgeValue(999'999'900'000), "10M");
  EXPECT_EQ(positiontexts::stringJudgeValue(-999'999'900'000), "-10M");
}

TEST(PositionTextsTest, Percentages) {
  EXPECT_EQ(positiontexts::signedPercentText(0.1234), "+12.34%");
  EXPECT_EQ(positiontexts::signedPercentText(-0.05), "-5.00%");
  // Zero takes the plus sign. The ratio texts below carry no plus for a gain.
  EXPECT_EQ(positiontexts::signedPercentText(0), "+0.00%");
  // 1,500.00 on an opening value of 100,000.00, split over cash and stock.
  EXPECT_EQ(positiontexts::todayProfitRatioText(1'500 * kTextsOne, 60'000 * kTextsOne, 40'000 * kTextsOne), "1.50%");
  // The base is cash plus stock: 1,500 / (60,000 + 40,000) = 0.015, shown as 1.50%.
  EXPECT_EQ(positiontexts::todayProfitRatioText(-1'500 * kTextsOne, 60'000 * kTextsOne, 40'000 * kTextsOne), "-1.50%");
  // With a base of zero the text is 0.00%, so nothing is divided by it.
  EXPECT_EQ(positiontexts::todayProfitRatioText(1'500 * kTextsOne, 0, 0), "0.00%");
  // Opposite amounts that cancel leave no base either.
  EXPECT_EQ(positiontexts::todayProfitRatioText(7, 5 * kTextsOne, -5 * kTextsOne), "0.00%");
}

// States outside the list, such as 6 and -7, read as normal for both markets.
TEST(PositionTextsTest, SummaryStateTextsDifferForStateFiveOnly) {
  const struct {
    int state;
    const char* hk;
    const char* us;
  } cases[] = {{0, "(未开户)", "(未开户)"},   {1, "(开户受理中)", "(开户受理中)"}, {2, "(即将开通)", "(即将开通)"},
               {3, "(正常)", "(正常)"},       {4, "(禁止交易)", "(禁止交易)"},     {5, "(禁止登录)", "(正常)"},
               {6, "(正常)", "(正常)"},       {-7, "(正常)", "(正常)"}};
  for (const auto& c : cases) {
    EXPECT_EQ(positiontexts::miniAccountStateText(c.state, false), c.hk) << c.state;
    EXPECT_EQ(positiontexts::miniAccountStateText(c.state, true), c.us) << c.state;
  }
}

TEST(PositionTextsTest, NotOpenStatesCountersAndTelephoneAddresses) {
  for (int state : {0, 1, 2}) EXPECT_TRUE(positiontexts::accountNotOpen(state)) << state;
  // -1 is among these, so a plain "less than 3" would be wrong: only 0, 1 and 2 count as not open.
  for (int state : {3, 4, 5, 6, -1, 1000}) EXPECT_FALSE(positiontexts::accountNotOpen(state)) << state;
  EXPECT_EQ(positiontexts::tradeCountText(5), "5 笔");
  EXPECT_EQ(positiontexts::tradeCountText(0), "0 笔");
  // A leading plus stays; dashes, spaces, punctuation and letters go.
  EXPECT_EQ(positiontexts::telephoneURL("+852-3896-5500"), "tel:+85238965500");
  EXPECT_EQ(positiontexts::telephoneURL("400 820;6600&x"), "tel:4008206600");
}

// The address a telephone number is handed on as reads back, through the
// desktop's own URL parser, as that number: scheme "tel", the number whole.
TEST(PositionTextsTest, TelephoneAddressesReadBackAsTheirNumbers) {
  struct Case {
    const char* number;
    const char* dialled;
  };
  for (const Case& c : {Case{"+852-3896-5500", "+85238965500"}, Case{"400-820-6600", "4008206600"},
                        Case{"400 820;6600&x", "4008206600"}, Case{"(852) 2345 6789", "85223456789"}}) {
    SCOPED_TRACE(c.number);
    const std::string address = positiontexts::telephoneURL(c.number);
    // Strict mode makes QUrl reject a malformed address instead of repairing it, which would hide
    // a mistake.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    ASSERT_TRUE(url.isValid()) << address;
    EXPECT_EQ(url.scheme().toStdString(), "tel");
    EXPECT_TRUE(url.host().isEmpty()) << "no part of the number taken for a host: " << url.host().toStdString();
    EXPECT_EQ(url.path().toStdString(), c.dialled);
    EXPECT_EQ(url.toString().toStdString(), "tel:" + std::string(c.dialled)) << "what the desktop is handed";
  }
}

}  // namespace
