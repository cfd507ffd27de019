// Slices of a loop run every cycle, handed to the threads of a team so that
// each thread takes again the slices it ran the cycle before.
#pragma once

#include <omp.h>

#include <atomic>
#include <cstdint>
#include <vector>

// A slice's element arrays (its results, its material state) stay in the
// cache of the core that wrote them the cycle before; handed out in the order
// threads ask, as by schedule(dynamic), a slice lands on another core nearly
// every cycle and its writes first take every line from the core that held
// it. Here a thread runs its own slices (those it ran last cycle) in slice
// order, then takes what others have not yet started, from the back of their
// lists, one slice at a time: the balance of a dynamic schedule, and a thread
// that takes a slice over keeps it the next cycle. Which thread runs a slice
// must not change its results.
class SliceAffinity {
 public:
  // Before the parallel region: `slices` slices for a team of `threads`.
  void prepare(int32_t slices, int32_t threads) {
    if (threads < 1) threads = 1;
    if (static_cast<int32_t>(owner_.size()) != slices || threads != threads_) {
      // The first cycle, or another team: the slices in equal runs.
      owner_.resize(static_cast<size_t>(slices));
      for (int32_t p = 0; p < slices; ++p)
        owner_[static_cast<size_t>(p)] =
            static_cast<int32_t>(static_cast<int64_t>(p) * threads / slices);
      threads_ = threads;
    }
    start_.assign(static_cast<size_t>(threads) + 1, 0);
    for (const int32_t t : owner_) ++start_[static_cast<size_t>(t) + 1];
    for (int32_t t = 0; t < threads; ++t)
      start_[static_cast<size_t>(t) + 1] += start_[static_cast<size_t>(t)];
    order_.resize(owner_.size());
    at_.assign(start_.begin(), start_.end() - 1);
    for (int32_t p = 0; p < slices; ++p)
      order_[static_cast<size_t>(at_[static_cast<size_t>(owner_[static_cast<size_t>(p)])]++)] = p;
    claimed_.assign(owner_.size(), 0);
  }

  // Inside the region, on every thread of the team: body(p) for each slice p
  // this thread claims. Every slice runs once, whatever the team's size.
  template <class Body>
  void run(Body&& body) {
    const int32_t me = omp_get_thread_num();
    if (me < threads_) {
      for (int32_t k = start_[static_cast<size_t>(me)]; k < start_[static_cast<size_t>(me) + 1];
           ++k)
        take(order_[static_cast<size_t>(k)], me, body);
    }
    for (int32_t d = 1; d <= threads_; ++d) {
      const int32_t v = (me + d) % threads_;
      if (v == me) continue;
      for (int32_t k = start_[static_cast<size_t>(v) + 1] - 1; k >= start_[static_cast<size_t>(v)];
           --k)
        take(order_[static_cast<size_t>(k)], me, body);
    }
  }

 private:
  template <class Body>
  void take(int32_t p, int32_t me, Body& body) {
    std::atomic_ref<uint8_t> flag(claimed_[static_cast<size_t>(p)]);
    if (flag.load(std::memory_order_relaxed) != 0 ||
        flag.exchange(1, std::memory_order_relaxed) != 0)
      return;
    owner_[static_cast<size_t>(p)] = me < threads_ ? me : p % threads_;
    body(p);
  }

  std::vector<int32_t> owner_;    // per slice, the thread that ran it last
  std::vector<int32_t> order_;    // the slices by owner, in slice order per owner
  std::vector<int32_t> start_;    // each owner's first place in order_
  std::vector<uint8_t> claimed_;  // per slice, taken this cycle
  std::vector<int32_t> at_;       // prepare's next place in order_ per owner
  int32_t threads_ = 0;
};
