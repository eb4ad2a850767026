#include "platform/ObserverToken.h"

#include <utility>

namespace platform {

ObserverToken::ObserverToken(ObserverToken&& other) noexcept : remove_(std::exchange(other.remove_, nullptr)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    remove_ = std::exchange(other.remove_, nullptr);
  }
  return *this;
}

ObserverToken::~ObserverToken() { reset(); }

void ObserverToken::reset() {
  // Cleared before running, so a removal that reenters this token is a no-op.
  if (auto remove = std::exchange(remove_, nullptr)) remove();
}

}  // namespace platform
