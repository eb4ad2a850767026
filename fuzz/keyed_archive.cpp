// Feeds arbitrary bytes to the keyed-archive reader (and so to the bounded
// CBOR decoder under it), then walks whatever decodes as values and objects.

#include <cstddef>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/KeyedArchive.h"
#include "platform/Log.h"

namespace {

// A sample object for the archive to rebuild. Its children are of the same type, so the input can
// describe nested objects as well as flat ones.
struct Item : platform::KeyedCoding {
  std::string name;
  std::int64_t number = 0;
  std::vector<std::shared_ptr<Item>> children;
  // Has to equal the name given to registerClass in setUp, or an archived Item would not find its
  // factory again.
  std::string archiveClassName() const override { return "Item"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override {
    // These keys must match the ones the factory in setUp reads, or the fields would be lost when
    // decoding.
    coder.encodeString(name, "name");
    coder.encodeInt64(number, "number");
    coder.encodeObjects(children, "children");
  }
};

void setUp() {
  // The static initializer runs once per process, so the class is registered before the first
  // input and not again for later ones.
  static const bool done = [] {
    platform::log::setDefaultLevel(platform::log::kLevelError);
    platform::KeyedUnarchiver::registerClass("Item", [](platform::KeyedUnarchiver& coder) {
      auto item = std::make_shared<Item>();
      // Damaged input may lack fields: a missing name becomes an empty string, and children that
      // do not decode leave the list empty.
      item->name = coder.decodeStringForKey("name").value_or("");
      item->number = coder.decodeInt64ForKey("number");
      if (auto children = coder.decodeObjectsForKey<Item>("children")) item->children = std::move(*children);
      return item;
    });
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  setUp();
  const std::span<const std::uint8_t> bytes(data, size);
  auto coder = platform::KeyedArchive::unarchiver(bytes);
  // Input that yields no unarchiver ends the run here, since there is nothing to walk.
  if (!coder) return 0;
  (void)coder->decodeValueForKey(platform::KeyedArchive::kRootKey);
  (void)coder->decodeBoolForKey(platform::KeyedArchive::kRootKey);
  (void)coder->decodeInt32ForKey(platform::KeyedArchive::kRootKey);
  (void)coder->decodeDoubleForKey(platform::KeyedArchive::kRootKey);
  (void)coder->decodeBytesForKey(platform::KeyedArchive::kRootKey);
  if (auto item = coder->decodeObjectForKey<Item>(platform::KeyedArchive::kRootKey)) {
    // What decoded must archive again.
    (void)platform::KeyedArchive::archivedDataWithRootObject(*item);
  }
  (void)coder->decodeObjectsForKey<Item>(platform::KeyedArchive::kRootKey);
  return 0;
}
