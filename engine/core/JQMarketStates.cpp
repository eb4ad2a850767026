/*
 * Turns state codes into display texts for two markets and holds both. setState stores only the
 * code; the held text stays old until applyText replaces it.
 */
#include "engine/core/JQMarketStates.h"

#include "platform/Log.h"

std::optional<std::string> JQMarketStates::marketStateText(JQMarketState state, bool us) {
  static const char* const kHongKong[] = {"未开盘", "竞价中", "等待开盘", "早盘", "午间休市", "午盘", "已收盘", "休市"};
  static const char* const kUS[] = {"未开盘", "竞价中", "等待开盘", "交易中", "午间休市", "交易中", "已收盘", "休市"};
  // Both tables have eight entries, so this bound keeps the index inside them.
  if (state >= 8) return std::nullopt;
  return std::string(us ? kUS[state] : kHongKong[state]);
}

void JQMarketStates::setState(bool us, JQMarketState state) {
  if (state > JQMarketStateHoliday) {
    if (us) {
      LOG_WARN("US market state {} is not a known state; no text", uint32_t{state});
    } else {
      LOG_WARN("market state {} is not a known state; no text", uint32_t{state});
    }
  }
  (us ? usMarketState_ : marketState_).store(state);
}

bool JQMarketStates::textChanges(bool us, JQMarketState state) const {
  const auto next = marketStateText(state, us);
  const auto& current = text(us);
  // US codes 3 and 5 share one text, so moving between them is no change.
  return !(next && current && *next == *current);
}

const std::optional<std::string>& JQMarketStates::applyText(bool us, JQMarketState state) {
  auto& current = us ? usMarketStateString_ : marketStateString_;
  current = marketStateText(state, us);
  return current;
}
