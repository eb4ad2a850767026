#pragma once

// The Hong Kong and US market states of JQAppData, with their display texts.
//
// Threads: the codes are atomics, set and read from any queue; the texts
// follow them on the main queue and are read there only.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// A market's trading state as the quote server reports it (one byte on the
// wire). A code outside the list stays as it came and has no text.
enum JQMarketState : uint8_t {
  JQMarketStateNotOpen = 0,
  JQMarketStateAuction = 1,
  JQMarketStateWaitingOpen = 2,
  JQMarketStateMorning = 3,  // the US market: trading
  JQMarketStateLunchBreak = 4,
  JQMarketStateAfternoon = 5,  // the US market: trading
  JQMarketStateClosed = 6,
  JQMarketStateHoliday = 7,
};

class JQMarketStates {
 public:
  // The display text of a market state (nullopt for 8 and above).
  static std::optional<std::string> marketStateText(JQMarketState state, bool us);

  JQMarketStates() = default;
  JQMarketStates(const JQMarketStates&) = delete;
  JQMarketStates& operator=(const JQMarketStates&) = delete;

  JQMarketState state(bool us) const { return (us ? usMarketState_ : marketState_).load(); }
  // A state outside the list is kept (and logged).
  void setState(bool us, JQMarketState state);

  // Main queue.
  const std::optional<std::string>& text(bool us) const { return us ? usMarketStateString_ : marketStateString_; }
  // Main queue. Whether the text of `state` would change the one held; a
  // missing text counts as a change, whatever it is compared with.
  bool textChanges(bool us, JQMarketState state) const;
  // Main queue. Holds the text of `state` and returns it.
  const std::optional<std::string>& applyText(bool us, JQMarketState state);

 private:
  std::atomic<JQMarketState> marketState_{JQMarketStateNotOpen};
  std::atomic<JQMarketState> usMarketState_{JQMarketStateNotOpen};
  std::optional<std::string> marketStateString_;
  std::optional<std::string> usMarketStateString_;
};
