// Gatherer of the element state file: the entries of one element's
// integration points in the layout of a kind-1003 block.
#include <algorithm>
#include <array>
#include <string>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "logs.h"
#include "material_layout.h"
#include "output/restart/restart_state_read.h"

namespace {

// F row by row from the point's block, which holds F column by column.
constexpr std::array<int, 9> kRowOrder = {0, 3, 6, 1, 4, 7, 2, 5, 8};

// One attention line per material type whose history does not fit an entry.
void note_cut_history(int32_t type, int32_t variables) {
  static std::array<bool, kMaterialTypeSlots + 1> noted{};
  if (variables <= kStateWrittenHistory || type < 1 || type > kMaterialTypeSlots || noted[type])
    return;
  noted[type] = true;
  write_iattention_("Restart state file keeps history variables 1 to 60 only, for material type",
                    type, 76, 4);
}

}  // namespace

void collect_restart_bin_(int32_t e, int32_t uid, int32_t cls, int32_t nip, int32_t pid,
                          int64_t& count, std::span<int32_t> ibuf, std::span<double> rbuf,
                          std::span<const int32_t> part_matid, std::span<const int32_t> mat_type,
                          std::span<const double> inivol, std::span<const double> fmat,
                          std::span<const double> stress, std::span<const double> strain,
                          std::span<const int32_t> lochis, std::span<const double> history,
                          std::span<const float> eint) {
  const int32_t material = part_matid[static_cast<size_t>(pid - 1)];
  const int32_t type = material >= 1 ? mat_type[static_cast<size_t>(material - 1)] : 0;
  const int32_t variables = material_type_entry(number_of_state_variables_, type);
  const int32_t kept = std::min(variables, kStateWrittenHistory);
  note_cut_history(type, variables);
  const int64_t first_history = lochis[static_cast<size_t>(e - 1)];  // 1-based
  for (int32_t k = 1; k <= nip; ++k) {
    const int64_t entry = count + k - 1;                     // 0-based
    const int64_t point = int64_t{nip} * (e - 1) + (k - 1);  // 0-based
    int32_t* in = ibuf.data() + kStateEntryIntegers * entry;
    in[0] = uid;
    in[1] = cls;
    in[2] = k;
    in[3] = type;
    double* out = rbuf.data() + int64_t{kStateEntryReals} * entry;
    std::fill(out, out + kStateEntryReals, 0.0);
    out[0] = inivol[static_cast<size_t>(point)];
    for (int j = 0; j < 9; ++j) out[1 + j] = fmat[static_cast<size_t>(9 * point + kRowOrder[j])];
    for (int j = 0; j < 6; ++j) {
      out[10 + j] = stress[static_cast<size_t>(6 * point + j)];
      out[16 + j] = strain[static_cast<size_t>(6 * point + j)];
    }
    // The point's variables start at lochis + (k - 1) * variables; only the
    // type's own count is read, the slots past it stay 0.
    const int64_t start = first_history - 1 + int64_t{k - 1} * variables;
    for (int32_t h = 0; h < kept; ++h)
      out[kStateEntryFixedReals + h] = history[static_cast<size_t>(start + h)];
    out[kStateEntryReals - 1] = static_cast<double>(eint[static_cast<size_t>(point)]);
  }
  count += nip;
}

void collect_restart_bin_(int32_t e, int32_t uid, int32_t cls, int32_t nip, int32_t pid,
                          int64_t& count, std::span<int32_t> ibuf, std::span<double> rbuf) {
  if (!is_solid_class(cls) || pid < 1) return;
  const ClassArrays& a = class_arrays(cls);
  db_require_(kPoolR, a.fmat, 9LL * nip * solid_element_count(cls));
  collect_restart_bin_(e, uid, cls, nip, pid, count, ibuf, rbuf,
                       db_view(slot::ip_part_matid).span(), db_view(slot::ip_mat_type).span(),
                       db_view(a.inivol).span(), db_view(a.fmat).span(), db_view(a.stress).span(),
                       db_view(a.strain).span(), db_view(a.lochis).span(),
                       db_view(a.history).span(), db_view(a.eint).span());
}
