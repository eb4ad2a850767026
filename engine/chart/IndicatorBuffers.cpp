/*
 * Recycles the memory of indicator calculations. A Scope makes its buffers current for the thread
 * and brackets the calculation, during which scratch() serves temporary arrays from a kept block
 * that grows afterwards if it was too small. Result blocks and lists are taken and given back
 * separately, under mutex_, whereas the scratch state has no lock and belongs to the calculating
 * thread.
 */
#include "engine/chart/IndicatorBuffers.h"

#include <algorithm>
#include <new>

namespace {

// Blocks kept for later calculations: two per shown indicator covers the
// result in use and the one being computed.
constexpr size_t kSpareBlocks = 4;
constexpr size_t kSpareLists = 2;

thread_local IndicatorBuffers* currentBuffers = nullptr;

}  // namespace

std::shared_ptr<IndicatorBuffers> IndicatorBuffers::create() {
  return std::shared_ptr<IndicatorBuffers>(new IndicatorBuffers());
}

IndicatorBuffers::~IndicatorBuffers() = default;

IndicatorBuffers::Scope::Scope(std::shared_ptr<IndicatorBuffers> buffers)
    : buffers_(std::move(buffers)), previous_(currentBuffers) {
  if (buffers_) buffers_->beginCalculation();
  currentBuffers = buffers_.get();
}

IndicatorBuffers::Scope::~Scope() {
  // Scopes on a thread must end in reverse order of creation, since each one puts back the pointer
  // it found.
  currentBuffers = previous_;
  if (buffers_) buffers_->endCalculation();
}

IndicatorBuffers* IndicatorBuffers::current() { return currentBuffers; }

IndicatorBuffers::Memory IndicatorBuffers::takeMemory(size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    // The smallest kept block that is large enough.
    auto best = spare_.end();
    for (auto it = spare_.begin(); it != spare_.end(); ++it)
      if (it->size >= bytes && (best == spare_.end() || it->size < best->size)) best = it;
    if (best != spare_.end()) {
      Memory memory = std::move(*best);
      spare_.erase(best);
      return memory;
    }
  }
  // Some room to grow, so a chart that gains a bar reuses the block.
  const size_t size = bytes + bytes / 8 + 4096;
  // A request for 80000 bytes allocates 80000 + 10000 + 4096 = 94096.
  return Memory{std::make_unique_for_overwrite<std::byte[]>(size), size};
}

void IndicatorBuffers::giveBack(Memory memory) {
  if (!memory.bytes) return;
  std::lock_guard lock(mutex_);
  spare_.push_back(std::move(memory));
  if (spare_.size() > kSpareBlocks) {
    // The smallest block goes, as the larger ones can serve more requests.
    spare_.erase(std::min_element(spare_.begin(), spare_.end(),
                                  [](const Memory& a, const Memory& b) { return a.size < b.size; }));
  }
}

JQIndicatorItems IndicatorBuffers::takeList() {
  std::lock_guard lock(mutex_);
  if (spareLists_.empty()) return {};
  JQIndicatorItems list = std::move(spareLists_.back());
  spareLists_.pop_back();
  return list;
}

void IndicatorBuffers::giveBack(JQIndicatorItems&& list) {
  // Must happen before the lock: clearing can drop the last entry of a result, whose block then
  // comes back through the other giveBack, which locks the same non-recursive mutex.
  list.clear();
  if (list.capacity() == 0) return;
  std::lock_guard lock(mutex_);
  if (spareLists_.size() < kSpareLists) spareLists_.push_back(std::move(list));
}

std::pmr::memory_resource* IndicatorBuffers::scratch() {
  return scratch_ ? static_cast<std::pmr::memory_resource*>(&*scratch_) : std::pmr::new_delete_resource();
}

void IndicatorBuffers::beginCalculation() {
  // A nested Scope over the same buffers shares the running scratch arena; only the outermost one
  // sets it up and tears it down.
  if (depth_++ > 0) return;
  overflow_.bytes = 0;
  if (scratchMemory_.bytes) scratch_.emplace(scratchMemory_.bytes.get(), scratchMemory_.size, &overflow_);
  else scratch_.emplace(&overflow_);
}

void IndicatorBuffers::endCalculation() {
  if (--depth_ > 0) return;
  // The arena goes first because it points into scratchMemory_, which may be replaced below.
  scratch_.reset();
  if (overflow_.bytes > 0) {
    // What did not fit, and more: the arrays of the next calculation fit.
    const size_t size = scratchMemory_.size + overflow_.bytes * 2;
    // With a 10000 byte block and 3000 bytes of overflow the new block has 16000.
    scratchMemory_ = Memory{std::make_unique_for_overwrite<std::byte[]>(size), size};
  }
}

void* IndicatorBuffers::Overflow::do_allocate(size_t bytes, size_t alignment) {
  this->bytes += bytes;
  return ::operator new(bytes, std::align_val_t(alignment));
}

void IndicatorBuffers::Overflow::do_deallocate(void* p, size_t, size_t alignment) {
  ::operator delete(p, std::align_val_t(alignment));
}
