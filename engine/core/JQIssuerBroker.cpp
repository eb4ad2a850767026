/*
 * Renders a queue slot as text, a nonzero level winning over the broker.
 */
#include "engine/core/JQIssuerBroker.h"

#include <fmt/format.h>

std::string JQIssuerBroker::description() const {
  if (rankPos_ != 0) return fmt::format("{:+d}", static_cast<int>(rankPos_));
  if (broker_ == 0) return "";
  return fmt::format("{:04d}", broker_);
}
