// The memory and copy layer of the GPU modules: block lists and trackers.
#include "gpu/gpu_api.h"

#include <cstring>

namespace alloct {

std::vector<MemoryPtr> list_device_ptr;
std::vector<MemoryPtr> list_host_ptr;
std::vector<MemoryPtr> list_host_pinned_ptr;
std::vector<std::pair<void*, uint64_t>> list_page_locked;

AllocationTracker __deviceAllocationTracker(list_device_ptr, "GPU (device)");
AllocationTracker __hostPinnedAllocationTracker(list_host_pinned_ptr, "CPU (pinned)");
AllocationTracker __hostAllocationTracker(list_host_ptr, "CPU (paged)");

AllocationTracker::AllocationTracker(std::vector<MemoryPtr>& list, const char* display_name)
    : list_(&list), display_name_(display_name) {}

AllocationTracker::~AllocationTracker() {
  if (leak_output_) printLeaks(stdout);
}

void AllocationTracker::printLeaks(std::FILE* stream) const {
  for (const MemoryPtr& record : *list_) {
    if (record.size == 0) continue;
    const char* file = record.file != nullptr ? record.file : "";
    const char* base = file;
    for (const char* c = file; *c != '\0'; ++c) {
      if (*c == '/' || *c == '\\') base = c + 1;
    }
    std::fprintf(stream, " %s memory not freed: <%s>, line %i\n", display_name_, base, record.line);
  }
}

std::vector<MemoryPtr>* getAllcationList(int type) {
  switch (type) {
    case kDevice:
      return &list_device_ptr;
    case kPaged:
      return &list_host_ptr;
    case kPinned:
      return &list_host_pinned_ptr;
    default:
      return nullptr;
  }
}

uint64_t getAllocatedSize(int type) {
  const std::vector<MemoryPtr>* list = getAllcationList(type);
  uint64_t sum = 0;
  if (list != nullptr) {
    for (const MemoryPtr& record : *list) sum += record.size;
  }
  return sum;
}

uint64_t getPageLockedSize() {
  uint64_t sum = 0;
  for (const auto& entry : list_page_locked) sum += entry.second;
  return sum;
}

bool pageLockedFindPtr(const void* pointer) {
  for (const auto& entry : list_page_locked) {
    if (entry.first == pointer) return true;
  }
  return false;
}

void pageLockedPush(void* pointer, uint64_t bytes) {
  list_page_locked.emplace_back(pointer, bytes);
}

void setMemoryLeakageOutput(bool on) {
  __deviceAllocationTracker.setLeakageOutput(on);
  __hostPinnedAllocationTracker.setLeakageOutput(on);
  __hostAllocationTracker.setLeakageOutput(on);
}

}  // namespace alloct
