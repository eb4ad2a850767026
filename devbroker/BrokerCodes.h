#pragma once

// The error codes the broker answers refused trade actions with. The client
// turns a code into text through the error-text table the trade login hands
// it (TradeSessionService), reading only the low 8 bits: keep them below 256.

#include <cstdint>

namespace devbroker::BrokerCode {

inline constexpr uint16_t kSystemError = 1;
inline constexpr uint16_t kInsufficientFunds = 5;
inline constexpr uint16_t kWrongTradePassword = 7;
inline constexpr uint16_t kOddLot = 21;           // not a whole number of board lots
inline constexpr uint16_t kOffTick = 22;          // a price between two steps of the spread table
inline constexpr uint16_t kAuctionLocked = 23;    // an auction order after 9:15, before the open
inline constexpr uint16_t kNotEnoughShares = 24;  // a sell beyond the shares that may be sold
inline constexpr uint16_t kNoAccount = 25;        // the user has no account in that market
inline constexpr uint16_t kBadPrice = 26;         // a priced order without a price
inline constexpr uint16_t kExpired = 27;          // carried by an order its day ended unfilled
// A modification of an order that is no longer working names its state.
inline constexpr uint16_t kOrderCancelled = 28;
inline constexpr uint16_t kOrderFilled = 29;
inline constexpr uint16_t kOrderDeleted = 30;
inline constexpr uint16_t kNoSuchOrder = 44;

}  // namespace devbroker::BrokerCode
