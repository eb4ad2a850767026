#include "ui/trade/PositionTexts.h"

#include <cstdio>

#include "engine/core/JQAdditions.h"
#include "engine/core/JQSubAccount.h"
#include "ui/uikit/Localization.h"

namespace positiontexts {

std::string rowProfitText(int64_t profit) {
  if (profit > -99'900'000 && profit < 999'900'000) return jwFiveZeroMoneyString(profit);
  return jwFiveZeroKMBString(profit);
}

std::string stringJudgeValue(int64_t amount) {
  constexpr int64_t kLimit = 999'999'899'999;
  if (amount >= -kLimit && amount <= kLimit) return jwFiveZeroOneFractionString(amount);
  return jwFiveZeroKMBString(amount);
}

std::string signedPercentText(double rate) {
  char text[64];
  std::snprintf(text, sizeof text, "%+.2f%%", rate * 100);
  return text;
}

std::string todayProfitRatioText(int64_t profit, int64_t openCash, int64_t openMarketVal) {
  // Wrapping sum: figures from the server are not trusted to stay in range.
  const auto base = static_cast<int64_t>(static_cast<uint64_t>(openCash) + static_cast<uint64_t>(openMarketVal));
  if (base == 0) return "0.00%";
  const float ratio = static_cast<float>(profit) * 100.0f / static_cast<float>(base);
  char text[64];
  std::snprintf(text, sizeof text, "%.2f%%", static_cast<double>(ratio));
  return text;
}

std::string miniAccountStateText(int accountState, bool us) {
  const char* text = "正常";
  switch (accountState) {
    case JQAccountStateNoAccount: text = "未开户"; break;
    case JQAccountStateRequested: text = "开户受理中"; break;
    case JQAccountStateOpening: text = "即将开通"; break;
    case JQAccountStateNormal: text = "正常"; break;
    case JQAccountStateNoTrading: text = "禁止交易"; break;
    case JQAccountStateNoLogin: text = us ? "正常" : "禁止登录"; break;
    default: break;
  }
  return "(" + uikit::localized(text) + ")";
}

std::string tradeCountText(uint32_t trades) { return std::to_string(trades) + " " + uikit::localized("笔"); }

bool accountNotOpen(int accountState) {
  return accountState == JQAccountStateNoAccount || accountState == JQAccountStateRequested ||
         accountState == JQAccountStateOpening;
}

std::string telephoneURL(const std::string& number) {
  std::string digits;
  for (char c : number)
    if ((c >= '0' && c <= '9') || c == '+') digits += c;
  // "tel:" and the number (RFC 3966): after "tel://" the number would stand
  // where an address's host does, and the desktop reads 4008206600 there as
  // the network address 238.232.97.8 and a leading "+" as no address at all.
  return "tel:" + digits;
}

}  // namespace positiontexts
