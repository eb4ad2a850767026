#pragma once

// What the twelve indicator formulas share: the checks every formula makes
// first, the split of the input into the real sequence and the placeholders,
// the bar rule, and the merge that puts marker entries back at the
// placeholders' places.

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <optional>
#include <typeinfo>
#include <vector>

#include "engine/chart/IndicatorBuffers.h"
#include "engine/chart/JQIndicatorItem.h"
#include "engine/chart/JQIndicatorSetting.h"
#include "engine/chart/JQKLineItem.h"

namespace indicator_formula {

inline constexpr double kMarker = kJQIndicatorNoValueDouble;

// A bar is an item of exactly the K-line class; subclasses (pushed bars) are not.
inline const JQKLineItem* barOf(const JQSnapshotItem* item) {
  return typeid(*item) == typeid(JQKLineItem) ? static_cast<const JQKLineItem*>(item) : nullptr;
}

// Thousandths to currency units, rounded to single precision.
inline float units(uint32_t thousandths) { return static_cast<float>(thousandths / 1000.0); }
inline double unitsDouble(uint32_t thousandths) { return thousandths / 1000.0; }

// The highest price an item shows, in currency units.
inline double topPrice(const JQSnapshotItem* item) {
  const auto* bar = barOf(item);
  return unitsDouble(bar ? std::max(bar->highestPrice(), item->price()) : item->price());
}

// The setting is of the formula's type and the input is non-empty and holds
// no null item.
bool acceptsInput(const JQChartItems& items, const JQIndicatorSetting* setting, int type);

// The first `count` parameters exist and each is at least `minimum`.
bool periodsAtLeast(const JQIndicatorSetting& setting, size_t count, int minimum);

// A formula's arrays as long as its input: from the chart's scratch block
// while a chart calculates (IndicatorBuffers), else from the heap.
template <class T>
using Scratch = std::pmr::vector<T>;
inline std::pmr::memory_resource* scratchMemory() {
  IndicatorBuffers* buffers = IndicatorBuffers::current();
  return buffers ? buffers->scratch() : std::pmr::new_delete_resource();
}

struct Split {
  Scratch<const JQSnapshotItem*> real = Scratch<const JQSnapshotItem*>(scratchMemory());  // real data, in order
  Scratch<size_t> placeholders = Scratch<size_t>(scratchMemory());  // input indexes of the others, ascending
};
Split splitItems(const JQChartItems& items);

// The below-threshold test of a denominator built from single-precision
// running sums: half the smallest price step, widened where prices are so
// high that the sums' rounding exceeds it.
inline double denominatorThreshold(double highestPrice, int period) {
  return std::max(0.0005, highestPrice * period * static_cast<double>(FLT_EPSILON));
}

// Collects a formula's entries in output order and puts the placeholders'
// marker-only entries in at their places. All entries of one result live in
// one block, with their values; the result hands out pointers that share the
// block, so a bar costs no allocation of its own. While a chart calculates,
// the block's memory comes from its IndicatorBuffers and goes back there when
// the result is dropped.
template <class Item>
class ResultBuilder {
 public:
  // `expected` entries, computed and placeholders, each with about
  // `valuesPerEntry` values: the size of the block.
  ResultBuilder(const Scratch<size_t>& placeholders, size_t placeholderMarkers, size_t expected,
                size_t valuesPerEntry)
      : block_(makeBlock(expected, valuesPerEntry)), placeholders_(placeholders), markers_(placeholderMarkers) {
    block_->items.reserve(expected);
  }

  void add(std::initializer_list<double> values) { add(values.begin(), values.size()); }
  void add(const std::vector<double>& values) { add(values.data(), values.size()); }
  void add(const double* values, size_t count) {
    while (next_ < placeholders_.size() && placeholders_[next_] == block_->items.size()) addPlaceholder();
    block_->items.emplace_back(&block_->arena).aryValue().assign(values, values + count);
  }
  size_t size() const { return block_->items.size(); }

  JQIndicatorItems finish() {
    while (next_ < placeholders_.size()) addPlaceholder();
    IndicatorBuffers* buffers = IndicatorBuffers::current();
    JQIndicatorItems result = buffers ? buffers->takeList() : JQIndicatorItems();
    result.reserve(block_->items.size());
    for (auto& item : block_->items) result.emplace_back(block_, &item);
    return result;
  }

 private:
  // The block's memory, handed back to the buffers it came from (if they
  // are still there) once everything in it is gone.
  struct Lease {
    IndicatorBuffers::Memory memory;
    std::weak_ptr<IndicatorBuffers> owner;
    Lease(IndicatorBuffers::Memory m, std::weak_ptr<IndicatorBuffers> o) : memory(std::move(m)), owner(std::move(o)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
      if (auto buffers = owner.lock()) buffers->giveBack(std::move(memory));
    }
  };
  struct Block {
    Block(IndicatorBuffers::Memory memory, std::weak_ptr<IndicatorBuffers> owner)
        : lease(std::move(memory), std::move(owner)), arena(lease.memory.bytes.get(), lease.memory.size), items(&arena) {}
    Lease lease;                                 // destroyed last
    std::pmr::monotonic_buffer_resource arena;   // the entries and their values
    std::pmr::vector<Item> items;
  };

  static std::shared_ptr<Block> makeBlock(size_t expected, size_t valuesPerEntry) {
    const size_t bytes = (expected + 1) * (sizeof(Item) + std::max<size_t>(valuesPerEntry, 1) * sizeof(double)) + 64;
    if (IndicatorBuffers* buffers = IndicatorBuffers::current())
      return std::make_shared<Block>(buffers->takeMemory(bytes), buffers->weak());
    return std::make_shared<Block>(IndicatorBuffers::Memory{std::make_unique_for_overwrite<std::byte[]>(bytes), bytes},
                                   std::weak_ptr<IndicatorBuffers>());
  }

  void addPlaceholder() {
    block_->items.emplace_back(&block_->arena).aryValue().assign(markers_, kMarker);
    ++next_;
  }

  std::shared_ptr<Block> block_;
  const Scratch<size_t>& placeholders_;
  size_t markers_;
  size_t next_ = 0;
};

}  // namespace indicator_formula
