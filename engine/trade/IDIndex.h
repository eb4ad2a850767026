#pragma once

// Items by their ID, for the push merges: open addressing over one array of
// (hash, item) slots. A day's lists hold thousands of orders and executions,
// and the merge looks up every pushed ID; a node-based map walks a bucket
// array and one or two nodes spread over the heap for each lookup, each a
// likely cache miss once the index outgrows the cache, where a slot here
// sits next to those it collides with.
//
// The key is the item's own (read through `key`), so an item must stay alive
// and keep its ID while the index holds it. Main queue only, like the lists.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

template <class Model>
class IDIndex {
 public:
  using KeyOf = const std::string& (*)(const Model&);
  using HashOf = uint64_t (*)(std::string_view);

  // `hash` is for tests that need collisions; the default spreads IDs.
  explicit IDIndex(KeyOf key, HashOf hash = &defaultHash) : key_(key), hash_(hash) {}

  size_t size() const { return size_; }

  void clear() {
    slots_.clear();
    size_ = 0;
  }

  // Room for `count` items without growing.
  void reserve(size_t count) {
    size_t capacity = kMinCapacity;
    while (capacity / 2 < count) capacity *= 2;
    if (capacity > slots_.size()) rehash(capacity);
  }

  Model* find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const uint64_t h = hash_(key);
    for (size_t i = h & mask();; i = (i + 1) & mask()) {
      const Slot& s = slots_[i];
      if (!s.item) return nullptr;
      if (s.hash == h && key_(*s.item) == key) return s.item;
    }
  }

  // Files `item` under its ID, in place of any item of that ID; false when
  // one was there.
  bool assign(Model* item) {
    if ((size_ + 1) * 2 > slots_.size()) rehash(slots_.empty() ? kMinCapacity : slots_.size() * 2);
    const std::string& key = key_(*item);
    const uint64_t h = hash_(key);
    for (size_t i = h & mask();; i = (i + 1) & mask()) {
      Slot& s = slots_[i];
      if (!s.item) {
        s = {h, item};
        ++size_;
        return true;
      }
      if (s.hash == h && key_(*s.item) == key) {
        s.item = item;
        return false;
      }
    }
  }

  // Drops the ID (its item is read to find it, so it must still be alive).
  void erase(std::string_view key) {
    if (slots_.empty()) return;
    const uint64_t h = hash_(key);
    size_t hole = h & mask();
    for (;; hole = (hole + 1) & mask()) {
      const Slot& s = slots_[hole];
      if (!s.item) return;
      if (s.hash == h && key_(*s.item) == key) break;
    }
    // Close the gap: a later slot of the run moves back into the hole unless
    // its home lies cyclically after the hole and up to where it sits, so
    // every item stays reachable from its home without empty slots between.
    for (size_t next = (hole + 1) & mask(); slots_[next].item; next = (next + 1) & mask()) {
      const size_t home = slots_[next].hash & mask();
      const bool staysPut = hole < next ? (home > hole && home <= next) : (home > hole || home <= next);
      if (staysPut) continue;
      slots_[hole] = slots_[next];
      hole = next;
    }
    slots_[hole] = Slot{};
    --size_;
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    Model* item = nullptr;
  };
  static constexpr size_t kMinCapacity = 16;

  static uint64_t defaultHash(std::string_view key) { return std::hash<std::string_view>{}(key); }

  size_t mask() const { return slots_.size() - 1; }

  void rehash(size_t capacity) {
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    for (const Slot& s : old) {
      if (!s.item) continue;
      size_t i = s.hash & mask();
      while (slots_[i].item) i = (i + 1) & mask();
      slots_[i] = s;
    }
  }

  KeyOf key_;
  HashOf hash_;
  std::vector<Slot> slots_;  // a power of two in size, at most half full
  size_t size_ = 0;
};
