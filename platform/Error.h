#pragma once

#include <memory>
#include <string>
#include <utility>

namespace platform {

// An error as the engine reports it: a domain naming who raised it, a code
// that is only meaningful within that domain, and two human-readable texts.
struct Error {
  std::string domain;
  int code = 0;
  std::string localizedDescription;
  std::string localizedFailureReason;

  bool is(const std::string& d, int c) const { return code == c && domain == d; }
};

// Errors travel as shared immutable objects; nullptr means "no error".
using ErrorPtr = std::shared_ptr<const Error>;

inline ErrorPtr makeError(std::string domain, int code, std::string description,
                          std::string failureReason = {}) {
  return std::make_shared<const Error>(
      Error{std::move(domain), code, std::move(description), std::move(failureReason)});
}

}  // namespace platform
