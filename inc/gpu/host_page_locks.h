// Page-locking of the solver core's host arrays by the GPU modules.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Host arrays of the solver core that a module page-locks: each address is
// locked once per module, ranges the module locked itself are given back
// when the arrays move (a new address for the same field) and at release;
// a range someone else had locked stays theirs.
class HostPageLocks {
 public:
  void hold(void* pointer, uint64_t count, int size, const char* tag, int line);
  // Gives back the module's own ranges that are none of `current`.
  void keepOnly(std::initializer_list<const void*> current, const char* tag, int line);
  void releaseAll(const char* tag, int line);

 private:
  std::vector<void*> seen_;   // every address held
  std::vector<void*> owned_;  // those this module registered
};
