// A benchmark's fill of a model-database array: the values from position 1,
// the array grown first where it is shorter.
#pragma once

#include <cstdint>
#include <vector>

#include "database.h"

template <class Slot, class T>
inline void put(Slot s, const std::vector<T>& values) {
  const int64_t have = db_capacity(DbView<T>::kPool, s);
  const int64_t need = static_cast<int64_t>(values.size()) + 1;
  if (have < need) db_expand(s, need - have);
  T* p = db_view(s).data();
  for (size_t k = 0; k < values.size(); ++k) p[k] = values[k];
}
