#pragma once

namespace platform {

// Common base of the shared objects a Value can carry (model objects, accounts,
// orders). Receivers get them back typed through dynamic_pointer_cast, so a
// subclass instance is found under any of its bases.
class Object {
 public:
  Object() = default;
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;
  virtual ~Object();
};

}  // namespace platform
