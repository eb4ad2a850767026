#pragma once

// A push merge into a list of orders or executions kept in date order
// (newest first, or oldest first), done in place at the cost of what the push
// changes: the result is the list that a copy, the push's replacements,
// removals and additions, and a stable sort by date would give. Between
// pushes it keeps where each ID sits, and the list's owner and generation as
// the last merge left them, so it can tell when a setter has replaced the
// list since.
//
// Which record replaces, removes or adds what stays with the trade manager;
// a merge here only needs the list in its date order with distinct IDs,
// which adopt() checks. Main queue only, like the lists.

#include "engine/core/JQSubAccount.h"
#include "engine/trade/IDIndex.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

enum class DateOrder { NewestFirst, OldestFirst };

template <class Model, DateOrder kOrder>
class DateSortedList {
 public:
  using Item = std::shared_ptr<Model>;
  // The account's list type (a deque: the merge inserts near the newest end).
  using List = std::deque<Item>;
  using KeyOf = const std::string& (*)(const Model&);

 private:
  struct Pending {
    Model* old;
    Item item;
  };
  struct Moved {
    size_t at;
    Item item;
  };
  struct Placed {
    size_t at;
    int rank;  // before the sort: the added in front (0), the moved (1), the added after (2)
    size_t order;
    Item item;
  };

 public:
  explicit DateSortedList(KeyOf key) : index_(key) {}

  // True when `list` is the one the index describes (same owner, no setter
  // since), or when it can describe it now: in its date order with
  // distinct IDs. False: merge the plain way.
  bool adopt(const std::shared_ptr<JQSubAccount>& owner, uint64_t generation, const List& list) {
    if (valid_ && !owner_.owner_before(owner) && !owner.owner_before(owner_) && generation == generation_ &&
        index_.size() == list.size())
      return true;
    valid_ = false;
    index_.clear();
    index_.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      if (!list[i]) return false;
      if (i > 0 && compare(*list[i], *list[i - 1]) < 0) return false;
      if (!index_.assign(list[i].get())) return false;
    }
    owner_ = owner;
    generation_ = generation;
    valid_ = true;
    return true;
  }

  // One push into `list` (the adopted one). Replacements and removals name
  // IDs the list held before the push; finish() puts the new items in. The
  // working lists are the state's, kept for the next push.
  class Merge {
   public:
    Merge(DateSortedList& state, List& list) : state_(state), list_(list), pending_(state.pending_) {
      pending_.clear();
      state.added_.clear();
    }

    // The items that were not in the list, laid out as the plain merge lays
    // them out before its sort; given to finish().
    List& added() { return state_.added_; }

    bool holds(const std::string& key) const { return state_.index_.find(key) != nullptr; }

    // `key` is one the list holds.
    void replace(const std::string& key, Item item) {
      Model* old = state_.index_.find(key);
      for (auto& p : pending_) {
        if (p.old == old) {
          p.item = std::move(item);
          return;
        }
      }
      pending_.push_back({old, std::move(item)});
    }

    // `key` is one the list holds.
    void remove(const std::string& key) {
      Model* old = state_.index_.find(key);
      std::erase_if(pending_, [&](const Pending& p) { return p.old == old; });
      // Out of the index while the item is still alive to be read.
      state_.index_.erase(key);
      list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(positionOf(old)));
    }

    // The added items stand in front of the list before the plain merge's
    // sort (`inFront`), or after it.
    void finish(bool inFront) {
      const List& added = state_.added_;
      // While old items still hold their places the list is in date order.
      auto& moved = state_.moved_;
      moved.clear();
      for (auto& p : pending_) {
        const size_t at = positionOf(p.old);
        // The old item still holds its place (and its ID) until it is replaced.
        state_.index_.assign(p.item.get());
        if (compare(*p.old, *p.item) == 0) {
          list_[at] = std::move(p.item);
        } else {
          moved.push_back({at, std::move(p.item)});
        }
      }
      pending_.clear();
      std::sort(moved.begin(), moved.end(), [](const Moved& a, const Moved& b) { return a.at < b.at; });
      for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(it->at));

      // Each outsider's place among the items left: after the ones that sort
      // before it, and among those of its date by the order the stable sort
      // keeps.
      auto& placed = state_.placed_;
      placed.clear();
      for (size_t k = 0; k < moved.size(); ++k) {
        const Item& item = moved[k].item;
        const size_t lo = beforeCount(*item);
        const size_t hi = notAfterCount(*item);
        placed.push_back({std::clamp(moved[k].at - k, lo, hi), 1, moved[k].at, item});
      }
      for (size_t k = 0; k < added.size(); ++k) {
        const Item& item = added[k];
        state_.index_.assign(item.get());
        placed.push_back({inFront ? beforeCount(*item) : notAfterCount(*item), inFront ? 0 : 2, k, item});
      }
      std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.at != b.at) return a.at < b.at;
        if (const int c = compare(*a.item, *b.item)) return c < 0;
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.order < b.order;
      });
      // From the back, so the places still to fill do not shift.
      for (auto it = placed.rbegin(); it != placed.rend(); ++it)
        list_.insert(list_.begin() + static_cast<std::ptrdiff_t>(it->at), std::move(it->item));
      placed.clear();
      state_.added_.clear();
    }

   private:
    // Where an item of the sorted list sits: among the items of its date,
    // found by halving, then by identity.
    size_t positionOf(const Model* element) const {
      auto it = list_.begin() + static_cast<std::ptrdiff_t>(beforeCount(*element));
      while (it != list_.end() && it->get() != element) ++it;
      if (it == list_.end())  // never for a list adopt() accepted
        it = std::find_if(list_.begin(), list_.end(), [&](const auto& x) { return x.get() == element; });
      return static_cast<size_t>(it - list_.begin());
    }
    // How many items sort strictly before `item`, and how many not after it.
    size_t beforeCount(const Model& item) const {
      return boundary([&](const Item& x) { return compare(*x, item) < 0; });
    }
    size_t notAfterCount(const Model& item) const {
      return boundary([&](const Item& x) { return compare(item, *x) >= 0; });
    }
    // The first place where `before` stops holding. Pushes are about the
    // newest items: the search gallops from the newest end, so it reads a
    // few recent items rather than halving across the whole day's list.
    template <class Before>
    size_t boundary(Before before) const {
      const size_t n = list_.size();
      size_t first = 0, last = n;
      if constexpr (kOrder == DateOrder::NewestFirst) {
        size_t lo = 0, step = 1;
        while (lo + step <= n && before(list_[lo + step - 1])) {
          lo += step;
          step *= 2;
        }
        first = lo;
        last = std::min(n, lo + step - 1);
      } else {
        // `before` is false from `hi` on.
        size_t hi = n, step = 1;
        while (step <= hi && !before(list_[hi - step])) {
          hi -= step;
          step *= 2;
        }
        first = step <= hi ? hi - step + 1 : 0;
        last = hi;
      }
      return static_cast<size_t>(std::partition_point(list_.begin() + static_cast<std::ptrdiff_t>(first),
                                                      list_.begin() + static_cast<std::ptrdiff_t>(last), before) -
                                 list_.begin());
    }

    DateSortedList& state_;
    List& list_;
    std::vector<Pending>& pending_;
  };

 private:
  // Negative when `a` sorts before `b`, 0 for the same date.
  static int compare(const Model& a, const Model& b) {
    return kOrder == DateOrder::NewestFirst ? a.compareDateDesc(b) : a.compareDateAsc(b);
  }

  std::weak_ptr<JQSubAccount> owner_;
  uint64_t generation_ = 0;
  bool valid_ = false;
  IDIndex<Model> index_;
  std::vector<Pending> pending_;
  std::vector<Moved> moved_;
  std::vector<Placed> placed_;
  List added_;
};
