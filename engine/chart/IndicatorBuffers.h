#pragma once

// Memory that one chart's indicator calculations hand on to the next. A
// result's entries and values live in one large block, and a calculation
// needs a few arrays as long as the input; freed, such blocks go back to the
// system, and the next calculation (after every push) pays the page faults
// again. Here a result's block comes back when the last entry of that result
// is dropped, the list a result is collected in is handed back by whoever
// took the result, and the formulas' arrays come from a scratch block kept
// from one calculation to the next.
//
// A calculation uses the buffers installed on its thread by a Scope; with
// none installed it allocates as usual. A thread uses one chart's buffers at
// a time; blocks may come back from any thread.

#include "engine/chart/JQIndicatorItem.h"

#include <cstddef>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <vector>

class IndicatorBuffers : public std::enable_shared_from_this<IndicatorBuffers> {
 public:
  static std::shared_ptr<IndicatorBuffers> create();
  ~IndicatorBuffers();
  IndicatorBuffers(const IndicatorBuffers&) = delete;
  IndicatorBuffers& operator=(const IndicatorBuffers&) = delete;

  // Installs the buffers for this thread's calculations while it lives.
  class Scope {
   public:
    explicit Scope(std::shared_ptr<IndicatorBuffers> buffers);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    std::shared_ptr<IndicatorBuffers> buffers_;
    IndicatorBuffers* previous_;
  };
  // The buffers installed on this thread, or nullptr.
  static IndicatorBuffers* current();

  // Raw memory for a result's block: at least `bytes`, a kept block when
  // one is large enough. Given back when the block is dropped.
  struct Memory {
    std::unique_ptr<std::byte[]> bytes;
    size_t size = 0;
  };
  Memory takeMemory(size_t bytes);
  void giveBack(Memory memory);
  std::weak_ptr<IndicatorBuffers> weak() { return weak_from_this(); }

  // The list a result is collected in: empty, with the room of an earlier
  // list handed back.
  JQIndicatorItems takeList();
  void giveBack(JQIndicatorItems&& list);

  // The formulas' arrays during the current calculation.
  std::pmr::memory_resource* scratch();

 private:
  IndicatorBuffers() = default;
  void beginCalculation();
  void endCalculation();

  // Counts what the scratch block could not hold, so the next one is larger.
  class Overflow : public std::pmr::memory_resource {
   public:
    size_t bytes = 0;

   private:
    void* do_allocate(size_t bytes, size_t alignment) override;
    void do_deallocate(void* p, size_t bytes, size_t alignment) override;
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
  };

  std::mutex mutex_;
  std::vector<Memory> spare_;
  std::vector<JQIndicatorItems> spareLists_;

  // Used by the calculating thread only.
  Memory scratchMemory_;
  Overflow overflow_;
  std::optional<std::pmr::monotonic_buffer_resource> scratch_;
  int depth_ = 0;
};
