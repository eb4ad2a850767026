#pragma once

// The interface of objects stored in keyed archives, apart from the archive
// itself (platform/KeyedArchive.h), so model headers need not carry the JSON
// library that archives are built on.

#include <string>

namespace platform {

class KeyedArchiver;
class KeyedUnarchiver;

// An object that can be stored in a keyed archive. Its class registers a
// factory under archiveClassName() with KeyedUnarchiver::registerClass.
class KeyedCoding {
 public:
  virtual ~KeyedCoding() = default;
  virtual std::string archiveClassName() const = 0;
  virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

}  // namespace platform
