#pragma once

// The texts of the positions, position panel and account screens, as pure
// functions of the figures (five-zero money, share counts), so the rules are
// tested without pixels.

#include <cstdint>
#include <string>

namespace positiontexts {

// A position row's profit: the money text strictly between -999.00 and
// 9,999.00, the compact form otherwise (the bounds themselves included).
std::string rowProfitText(int64_t profit);
// The position panel's money figures: one decimal strictly inside
// ±9,999,999.00, the compact form otherwise.
std::string stringJudgeValue(int64_t amount);
// A rate (fraction) as a signed percentage: 0.1234 -> "+12.34%".
std::string signedPercentText(double rate);
// Today's profit against the day's opening value, "%.2f%%", "0.00%" on a zero base.
std::string todayProfitRatioText(int64_t profit, int64_t openCash, int64_t openMarketVal);
// The account summary's state text of a market, in brackets.
std::string miniAccountStateText(int accountState, bool us);
// "5 笔".
std::string tradeCountText(uint32_t trades);
// What the account-state page shows: the figures (false) or the not-open page.
bool accountNotOpen(int accountState);
// The digits (and plus sign) of a telephone number as a "tel:" address.
std::string telephoneURL(const std::string& number);

}  // namespace positiontexts
