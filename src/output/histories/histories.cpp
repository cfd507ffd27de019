// Element and node histories: one row per selected integration point or node
// at every ASCII output time, and the motion records of the recorded nodes.
#include <algorithm>
#include <array>
#include <string>

#include "class_arrays.h"
#include "database.h"
#include "element_classes.h"
#include "element_state.h"
#include "fortio.h"
#include "globals.h"
#include "gpu_memory.h"
#include "mesh_access.h"
#include "output_entry.h"
#include "row_fields.h"
#include "units.h"

namespace {

constexpr int kUnitNodeOut = 104;
constexpr int kUnitElementOut = 105;
constexpr int kOutputNodeReals = 10;
constexpr int kMaxPoints = 64;

// Row fields: "e13.6" for the time, "i10" for identifiers, "e13.5" for values.
void put_time(std::string& row, double t) {
  append_e_field(row, t, 13, 6);
}
void put_id(std::string& row, int64_t id) {
  row += fort_i(id, 10);
}
void put_value(std::string& row, double x) {
  append_e_field(row, x, 13, 5);
}

// Positions of record r, recorded node j (both from 1), component k (1..3).
int64_t motion_index(int64_t r, int64_t j, int k, int64_t nodes) {
  return (r - 1) * 3 * nodes + 3 * (j - 1) + k;
}

// Makes room for record r: the store grows by its size, or to r, when full.
void ensure_motion_capacity(int64_t r, int64_t nodes) {
  const int64_t held = std::min(db_view(slot::ip_node_rtime).size(),
                                db_view(slot::ip_node_rcurve).size() / (3 * nodes));
  if (r <= held) return;
  const int64_t target = std::max(r, 2 * held);
  db_expand(slot::ip_node_rtime, target - db_view(slot::ip_node_rtime).size());
  const int64_t reals = 3 * nodes * target - db_view(slot::ip_node_rcurve).size();
  if (reals > 0) db_expand(slot::ip_node_rcurve, reals);
}

void take_motion_record() {
  const int64_t nodes = ig(kMotionNodeCount);
  if (nodes == 0) return;
  const int64_t r = ++ig(kRecordCounter);
  ensure_motion_capacity(r, nodes);
  db_at(slot::ip_node_rtime, r) = rg(kCurrentTime);
  for (int64_t j = 1; j <= nodes; ++j) {
    const int32_t n = db_at(slot::ip_node_icurve, 2 * j - 1);
    const int32_t kind = db_at(slot::ip_node_icurve, 2 * j);
    for (int k = 1; k <= 3; ++k) {
      const int64_t c = 3LL * n - 3 + k;
      double value = 0.0;
      if (kind == 1)
        value = db_at(slot::ip_node_coord, c) - db_at(slot::ip_node_ini_coord, c);
      else if (kind == 2)
        value = db_at(slot::ip_node_velo, c);
      else if (kind == 3)
        value = db_at(slot::ip_node_acc, c);
      else
        continue;
      db_at(slot::ip_node_rcurve, motion_index(r, j, k, nodes)) = value;
    }
  }
}

}  // namespace

void write_output_element_() {
  const int32_t pairs = ig(kOutputElementCount);
  if (pairs == 0 || !unit_is_open(kUnitElementOut)) return;
  const double t = rg(kCurrentTime);
  std::array<double, 6 * kMaxPoints> gpu_stress{}, gpu_strain{};
  std::string row;
  row.reserve(13 + 20 + 15 * 13);
  for (int32_t k = 1; k <= pairs; ++k) {
    const int32_t e = db_at(slot::ip_output_element, 2LL * k - 1);
    const int32_t c = db_at(slot::ip_output_element, 2LL * k);
    const int32_t uid = element_i2u_(e, c);
    const int32_t points = kClassPoints[c];
    const bool gpu = ig(kStressOnGpu) == 1;
    if (gpu) {
      gpu_get_memory_element_double_(c, kGpuArrayStress, e, gpu_stress.data());
      gpu_get_memory_element_double_(c, kGpuArrayStrain, e, gpu_strain.data());
      // The damage of the row is read from the element's history as it stands
      // on the device now, as the stresses are.
      gpu_get_element_history_(c, e);
    }
    for (int32_t p = 1; p <= points; ++p) {
      std::array<double, 6> s{}, eps{};
      double plastic = 0.0;
      if (gpu) {
        std::copy_n(gpu_stress.begin() + 6 * (p - 1), 6, s.begin());
        std::copy_n(gpu_strain.begin() + 6 * (p - 1), 6, eps.begin());
        // The plastic strain from the history just read back (the double the
        // CPU row prints; the device's plastic-strain array holds floats,
        // whose rounding can move the printed last digit).
        plastic = plastic_strain_level_cpu_(e, c, p);
      } else {
        get_stress_tensor_(e, c, p, s);
        get_strain_tensor_(e, c, p, eps);
        // The type's plastic-strain slot (0 where the material keeps none).
        plastic = plastic_strain_level_(e, c, p);
      }
      row.clear();
      put_time(row, t);
      put_id(row, uid);
      put_id(row, p);
      for (double x : s) put_value(row, x);
      for (double x : eps) put_value(row, x);
      put_value(row, ip_volume_(e, c, p));
      put_value(row, plastic);
      put_value(row, std::min(damage_level_(e, c, p), 1.0));
      unit_write_line(kUnitElementOut, row);
    }
  }
}

void write_output_node_() {
  const int32_t count = ig(kOutputNodeCount);
  if (count > 0 && unit_is_open(kUnitNodeOut)) {
    const double t = rg(kCurrentTime);
    const bool impulses = ig(kNodeImpulseOutput) != 0;
    std::string row;
    row.reserve(13 + 10 + 16 * 13);
    for (int32_t k = 1; k <= count; ++k) {
      const int32_t n = db_at(slot::ip_output_inode, k);
      const double* x = node_coord_ptr(n);
      const double* x0 = node_ini_coord_ptr(n);
      const double* v = node_velo_ptr(n);
      const double* a = &db_at(slot::ip_node_acc, 3LL * n - 2);
      const double* f = &db_at(slot::ip_output_rnode, kOutputNodeReals * (k - 1LL) + 1);
      row.clear();
      put_time(row, t);
      put_id(row, node_i2u_(n));
      for (int i = 0; i < 3; ++i) put_value(row, x[i]);
      for (int i = 0; i < 3; ++i) put_value(row, x[i] - x0[i]);
      for (int i = 0; i < 3; ++i) put_value(row, v[i]);
      for (int i = 0; i < 3; ++i) put_value(row, a[i]);
      for (int i = 0; i < 3; ++i) put_value(row, f[i]);
      put_value(row, impulses ? static_cast<double>(db_at(slot::ip_node_impulse, n)) : 0.0);
      unit_write_line(kUnitNodeOut, row);
    }
  }
  take_motion_record();
}
