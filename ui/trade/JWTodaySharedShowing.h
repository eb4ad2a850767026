#pragma once

// The share card of today's results, which the capital-account screen opens
// for its account (it takes the account as a JQSubAccountBased). The sharing
// screens (ui/shell) register it under kIdentifier; without them the share
// button opens nothing.

class JWTodaySharedShowing {
 public:
  static constexpr const char* kIdentifier = "JWTodaySharedController";

 protected:
  ~JWTodaySharedShowing() = default;
};
