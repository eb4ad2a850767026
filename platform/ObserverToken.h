#pragma once

#include <functional>

namespace platform {

// Ownership of one registration (a notification observer or a key-value
// observation). Dropping the token removes the registration, so nothing keeps
// calling into an object that has gone. Move-only; the token itself belongs to
// one thread at a time, while the removal it performs is thread-safe.
class ObserverToken {
 public:
  ObserverToken() = default;
  explicit ObserverToken(std::function<void()> remove) : remove_(std::move(remove)) {}
  ObserverToken(ObserverToken&& other) noexcept;
  ObserverToken& operator=(ObserverToken&& other) noexcept;
  ObserverToken(const ObserverToken&) = delete;
  ObserverToken& operator=(const ObserverToken&) = delete;
  ~ObserverToken();

  // Removes the registration now; later calls do nothing.
  void reset();
  // True while the token still holds a registration.
  explicit operator bool() const { return static_cast<bool>(remove_); }

 private:
  std::function<void()> remove_;
};

}  // namespace platform
