// Page-locking of the solver core's host arrays by the GPU modules: one owner
// per registration, the module that registered a range.
#include "gpu/host_page_locks.h"

#include <algorithm>

#include "gpu/gpu_api.h"

// Page-locks host arrays for a GPU module and undoes only the locks that took effect here. seen_
// holds the pointers already handled, and owned_ is the subset this object locked itself; hold()
// fills both, while keepOnly() and releaseAll() unlock from owned_ alone.
void HostPageLocks::hold(void* pointer, uint64_t count, int size, const char* tag, int line) {
  if (pointer == nullptr || count == 0) return;
  if (std::find(seen_.begin(), seen_.end(), pointer) != seen_.end()) return;
  const bool lockedBefore = alloct::pageLockedFindPtr(pointer);
  if (!lockedBefore) __pageLockMemory(pointer, count, size, tag, line);
  seen_.push_back(pointer);
  // Asking again after the lock keeps a failed one out of owned_, while seen_ still stops later
  // calls from retrying it.
  if (!lockedBefore && alloct::pageLockedFindPtr(pointer)) owned_.push_back(pointer);
}

void HostPageLocks::keepOnly(std::initializer_list<const void*> current, const char* tag,
                             int line) {
  const auto inUse = [&current](const void* p) {
    return std::find(current.begin(), current.end(), p) != current.end();
  };
  for (auto it = owned_.begin(); it != owned_.end();) {
    if (inUse(*it)) {
      ++it;
      continue;
    }
    __pageUnlockMemory(*it, tag, line);
    it = owned_.erase(it);
  }
  // Forgetting a pointer lets a later hold() lock a new array at the same address.
  std::erase_if(seen_, [&inUse](const void* p) { return !inUse(p); });
}

void HostPageLocks::releaseAll(const char* tag, int line) {
  for (void* pointer : owned_) __pageUnlockMemory(pointer, tag, line);
  owned_.clear();
  seen_.clear();
}
