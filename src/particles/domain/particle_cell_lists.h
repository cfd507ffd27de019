// The particle lists of a uniform grid: cell c (0-based) lists its
// particles at list[ptr[c] - 1 .. ptr[c + 1] - 2] in descending order, the
// layout both the bucket grid and the gas cell grid read.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pdomain {

// Fills ptr (cells + 1 values) and list for the particles first..last;
// cell_of(i) gives the 0-based cell of particle i or -1 for none. On the
// thread team (team true) each particle's cell is found once, the counts
// and the slots taken by atomic increments and each cell's list sorted, so
// the lists are those of the ordered fill.
template <class CellOf>
void fill_cell_lists(int32_t first, int32_t last, int64_t cells, bool team, CellOf cell_of,
                     int32_t* ptr, int32_t* list) {
  if (!team) {
    std::fill(ptr, ptr + cells + 1, 0);
    for (int32_t i = first; i <= last; ++i) {
      const int64_t c = cell_of(i);
      if (c >= 0) ++ptr[c];
    }
    for (int64_t k = 0; k < cells; ++k) ptr[k + 1] += ptr[k];
    for (int32_t i = first; i <= last; ++i) {
      const int64_t c = cell_of(i);
      if (c < 0) continue;
      list[ptr[c] - 1] = i;
      --ptr[c];
    }
    for (int64_t k = 0; k <= cells; ++k) ++ptr[k];
    return;
  }
  static std::vector<int32_t> cell_of_particle, next;
  const int64_t n = int64_t{last} - first + 1;
  if (cell_of_particle.size() < static_cast<size_t>(n)) cell_of_particle.resize(static_cast<size_t>(n));
  if (next.size() < static_cast<size_t>(cells)) next.resize(static_cast<size_t>(cells));
  int32_t* cell = cell_of_particle.data();
#pragma omp parallel
  {
#pragma omp for schedule(static)
    for (int64_t k = 0; k <= cells; ++k) ptr[k] = 0;
#pragma omp for schedule(static)
    for (int32_t i = first; i <= last; ++i) {
      const int32_t c = static_cast<int32_t>(cell_of(i));
      cell[i - first] = c;
      if (c < 0) continue;
#pragma omp atomic
      ++ptr[c + 1];
    }
    // ptr[c] becomes the 0-based start of cell c, next[c] its fill position.
#pragma omp single
    for (int64_t k = 0; k < cells; ++k) {
      next[static_cast<size_t>(k)] = ptr[k];
      ptr[k + 1] += ptr[k];
    }
#pragma omp for schedule(static)
    for (int32_t i = first; i <= last; ++i) {
      const int32_t c = cell[i - first];
      if (c < 0) continue;
      int32_t slot;
#pragma omp atomic capture
      slot = next[static_cast<size_t>(c)]++;
      list[slot] = i;
    }
    // next[c] is now the 0-based end of cell c.
#pragma omp for schedule(static)
    for (int64_t k = 0; k <= cells; ++k) {
      if (k < cells) {
        int32_t* from = list + ptr[k];
        int32_t* to = list + next[static_cast<size_t>(k)];
        if (to - from > 1) std::sort(from, to, [](int32_t x, int32_t y) { return x > y; });
      }
      ++ptr[k];
    }
  }
}

}  // namespace pdomain
