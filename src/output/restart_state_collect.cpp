// The gatherer of the binary state file: the integration-point state of one
// element as entries of 4 integers and 83 reals.
#include <algorithm>
#include <mutex>
#include <set>

#include "class_arrays.h"
#include "database.h"
#include "logs.h"
#include "material_layout.h"
#include "mesh_access.h"
#include "output/restart_ascii.h"

namespace {

// Value j (1-based) of point q (0-based over the class) of a per-point field
// of width w; 0 when the array does not hold it.
template <class T>
double point_value(const DbView<T>& a, int64_t q, int32_t w, int32_t j) {
  const int64_t at = static_cast<int64_t>(w) * q + j - 1;
  return at < a.size() ? static_cast<double>(a[at]) : 0.0;
}

// One attention line per material type whose points keep more history
// variables than a state entry holds.
void note_cut_history(int32_t type) {
  static std::set<int32_t> noted;
  if (!noted.insert(type).second) return;
  write_iattention_("Restart state files keep the first 60 history variables of material type",
                    type, 0, 6);
}

}  // namespace

void collect_restart_bin_(int32_t e, int32_t uid, int32_t cls, int32_t nip, int32_t pid,
                          int64_t& count, std::span<int32_t> ibuf, std::span<double> rbuf) {
  const ClassArrays& c = class_arrays(cls);
  const int32_t type = pid >= 1 ? part_mtype_(pid) : 0;
  const int32_t nsv = type >= 1 ? material_type_entry(number_of_state_variables_, type) : 0;
  if (nsv > kStateHistoryValues) note_cut_history(type);
  const int32_t kept = std::min(nsv, kStateHistoryValues);
  const DbView<double> inivol = db_view(c.inivol), fmat = db_view(c.fmat),
                       stress = db_view(c.stress), strain = db_view(c.strain),
                       history = db_view(c.history);
  const DbView<float> eint = db_view(c.eint);
  const int32_t lochis = db_view(c.lochis).size() >= e ? db_at(c.lochis, e) : 0;
  constexpr int32_t kRowOrder[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
  for (int32_t k = 1; k <= nip; ++k) {
    const int64_t q = static_cast<int64_t>(nip) * (e - 1) + k - 1;
    int32_t* ints = &ibuf[static_cast<size_t>(kStatePointIntegers * (count + k - 1))];
    double* r = &rbuf[static_cast<size_t>(kStatePointReals * (count + k - 1))];
    ints[0] = uid;
    ints[1] = cls;
    ints[2] = k;
    ints[3] = type;
    r[0] = point_value(inivol, q, 1, 1);
    for (int j = 0; j < 9; ++j) r[1 + j] = point_value(fmat, q, 9, kRowOrder[j]);
    for (int j = 1; j <= 6; ++j) r[9 + j] = point_value(stress, q, 6, j);
    for (int j = 1; j <= 6; ++j) r[15 + j] = point_value(strain, q, 6, j);
    std::fill(r + 22, r + 22 + kStateHistoryValues, 0.0);
    if (lochis >= 1)
      for (int32_t h = 1; h <= kept; ++h) {
        const int64_t at = lochis - 1 + static_cast<int64_t>(k - 1) * nsv + h - 1;
        if (at < history.size()) r[21 + h] = history[at];
      }
    r[82] = point_value(eint, q, 1, 1);
  }
  count += nip;
}
