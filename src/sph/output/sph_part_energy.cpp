// SPH part energies at ASCII output times: the mass, internal and kinetic
// energy, momentum and first moment of mass of the active particles of each
// SPH part into its part record (so that "part.out" shows the part's
// momentum and centre of gravity), its largest pressure and plastic strain with their positions, and
// one row per SPH part in "sph_part_energy.out". Sums run in parallel over
// fixed chunks of particles, folded in chunk order.
#include <algorithm>
#include <string>
#include <vector>

#include "database.h"
#include "file_names.h"
#include "fortio.h"
#include "globals.h"
#include "sph/output/sph_output.h"
#include "sph/output/sph_output_internal.h"
#include "sph/sph_records.h"

namespace {

using sph_output::kChunk;
using sph_output::kParallelMin;

constexpr int kMass = 10, kInternal = 12, kKinetic = 13, kMomentum = 15, kInternalCopy = 24;
// The first moment of the mass and the momentum the part row reports (its
// centre of gravity and momentum columns); SPH particles carry no added mass.
constexpr int kMassMoment = 20, kRowMomentum = 25;
constexpr int kLargestPressure = 101, kLargestStrain = 111;
constexpr int kPartWords = 1000;

// The record of part p, addressed by its one-based words.
struct Record {
  double* first;
  double& operator[](int w) const { return first[w - 1]; }
  double* operator+(int w) const { return first + w - 1; }
};
Record record_of(double* rdata, int32_t p) {
  return {rdata + static_cast<int64_t>(kPartWords) * (p - 1)};
}

// Sums of one part over a chunk of particles.
struct PartSums {
  double mass = 0, internal = 0, kinetic = 0, momentum[3] = {}, moment[3] = {}, artificial = 0;
  bool counted = false;
  float pressure = 0, strain = 0;
  float pressure_at[3] = {}, strain_at[3] = {};
};

bool counted(const int32_t* ghost, const int32_t* fail, int64_t i) {
  return ghost[i] < 1 && fail[i] == 0;
}

// The largest value so far and its position; a value replaces it only when
// larger, so the first of equal values stays.
void raise(float& largest, float* at, float value, const float* x) {
  if (!(largest < value)) return;
  largest = value;
  std::copy_n(x, 3, at);
}

}  // namespace

void sph_collect_energy_() {
  sph_collect_energy_2_(db_view(slot::ip_part_rdata).data(), db_view(slot::ip_sph_part).data(),
                        db_view(slot::ip_part_i2u).data(), db_view(slot::ip_sph_coord).data(),
                        db_view(slot::ip_sph_velo).data(), db_view(slot::ip_sph_eint).data(),
                        db_view(slot::ip_sph_pres).data(), db_view(slot::ip_sph_history).data(),
                        db_view(slot::ip_sph_ghost).data(), db_view(slot::ip_sph_fail).data());
}

void sph_collect_energy_2_(double* part_rdata, const int32_t* part, const int32_t* part_user_ids,
                           const float* coord, const float* velo, const float* eint,
                           const float* pres, const float* history, const int32_t* ghost,
                           const int32_t* fail) {
  const int64_t n = ig(kSphPresent);
  const int32_t parts = ig(kPartCount);
  // Step 1: the SPH parts, each numbered densely in order of part index, and
  // their words cleared.
  int32_t p_max = 0;
  std::vector<int32_t> dense(static_cast<size_t>(parts) + 1, -1);
  for (int64_t i = 0; i < n; ++i)
    if (part[i] >= 1 && part[i] <= parts) dense[part[i]] = 0, p_max = std::max(p_max, part[i]);
  std::vector<int32_t> owners;
  for (int32_t p = 1; p <= p_max; ++p) {
    if (dense[p] < 0) continue;
    dense[p] = static_cast<int32_t>(owners.size());
    owners.push_back(p);
    const Record w = record_of(part_rdata, p);
    w[kInternal] = w[kInternalCopy] = 0.0;
    std::fill_n(w + kLargestPressure, 4, 0.0);
    std::fill_n(w + kLargestStrain, 4, 0.0);
  }
  const size_t owner_count = owners.size();
  if (owner_count == 0) return;
  // Step 3 over fixed chunks of particles.
  const int32_t s = sph_ig(kSphStateSlot);
  const int32_t slots = sph_ig(kSphHistoryCount);
  const float* strain = slots >= 2 ? history + n : nullptr;
  // Without a "State" slot, slot 1 holds the effective stress, not the
  // artificial energy.
  const float* artificial = s > 0 && s + 1 <= slots ? history + s * n : nullptr;
  const int64_t chunks = (n + kChunk - 1) / kChunk;
  std::vector<PartSums> sums(static_cast<size_t>(chunks) * owner_count);
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
  for (int64_t c = 0; c < chunks; ++c) {
    PartSums* row = sums.data() + c * owner_count;
    for (int64_t i = c * kChunk; i < std::min(n, (c + 1) * kChunk); ++i) {
      if (!counted(ghost, fail, i) || part[i] < 1 || part[i] > parts) continue;
      PartSums& a = row[dense[part[i]]];
      const float m = velo[4 * i + 3];
      const float* v = velo + 4 * i;
      a.counted = true;
      a.mass += m;
      a.internal += static_cast<double>(eint[i] * m);
      a.kinetic += static_cast<double>(0.5f * m * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
      for (int k = 0; k < 3; ++k) a.momentum[k] += static_cast<double>(m) * v[k];
      for (int k = 0; k < 3; ++k) a.moment[k] += static_cast<double>(m) * coord[4 * i + k];
      if (artificial != nullptr) a.artificial += artificial[i];
      if (strain != nullptr) raise(a.strain, a.strain_at, strain[i], coord + 4 * i);
      raise(a.pressure, a.pressure_at, pres[i], coord + 4 * i);
    }
  }
  std::vector<PartSums> total(owner_count);
  for (int64_t c = 0; c < chunks; ++c)
    for (size_t k = 0; k < owner_count; ++k) {
      const PartSums& a = sums[c * owner_count + k];
      PartSums& t = total[k];
      if (!a.counted) continue;
      t.counted = true;
      t.mass += a.mass, t.internal += a.internal, t.kinetic += a.kinetic;
      for (int j = 0; j < 3; ++j) t.momentum[j] += a.momentum[j], t.moment[j] += a.moment[j];
      t.artificial += a.artificial;
      raise(t.pressure, t.pressure_at, a.pressure, a.pressure_at);
      raise(t.strain, t.strain_at, a.strain, a.strain_at);
    }
  std::string rows;
  for (size_t k = 0; k < owner_count; ++k) {
    const PartSums& t = total[k];
    if (!t.counted) continue;
    const Record w = record_of(part_rdata, owners[k]);
    w[kMass] += t.mass;
    w[kInternal] += t.internal;
    w[kKinetic] += t.kinetic;
    for (int j = 0; j < 3; ++j) {
      w[kMomentum + j] += t.momentum[j];
      w[kRowMomentum + j] += t.momentum[j];
      w[kMassMoment + j] += t.moment[j];
    }
    w[kInternalCopy] = w[kInternal];
    w[kLargestPressure] = t.pressure;
    w[kLargestStrain] = t.strain;
    for (int j = 0; j < 3; ++j) {
      w[kLargestPressure + 1 + j] = t.pressure_at[j];
      w[kLargestStrain + 1 + j] = t.strain_at[j];
    }
    rows += fortran_format("(e13.5,i10,3e13.5)", {rg(kCurrentTime), part_user_ids[owners[k] - 1],
                                                  w[kInternal], t.artificial, w[kKinetic]}) +
            "\n";
  }
  const std::string header = list_directed({"#. Time"}) + "\n" + list_directed({"#$ Part id"}) +
                             "\n" + list_directed({"#! SPH - Total Internal Energy"}) + "\n" +
                             list_directed({"#! SPH - Artificial Viscosity Energy"}) + "\n" +
                             list_directed({"#! SPH - Kinetic Energy"}) + "\n";
  sph_write_history_(output_folder_prefix() + "sph_part_energy.out", header, rows,
                     rg(kCurrentTime) == 0.0);
}

void sph_collect_energy_1_(double* part_rdata, const int32_t* part, const float* velo,
                           const float* eint, const int32_t* ghost, const int32_t* fail) {
  const int64_t n = ig(kSphPresent);
  const int32_t parts = ig(kPartCount);
  for (int64_t i = 0; i < n; ++i)
    if (part[i] >= 1 && part[i] <= parts) record_of(part_rdata, part[i])[kInternal] = 0.0;
  for (int64_t i = 0; i < n; ++i) {
    if (!counted(ghost, fail, i) || part[i] < 1 || part[i] > parts) continue;
    const Record w = record_of(part_rdata, part[i]);
    const float m = velo[4 * i + 3];
    const float* v = velo + 4 * i;
    w[kMass] += m;
    w[kInternal] += static_cast<double>(eint[i] * m);
    w[kKinetic] += static_cast<double>(0.5f * m * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    for (int k = 0; k < 3; ++k) w[kMomentum + k] += static_cast<double>(m) * v[k];
    w[kInternalCopy] = w[kInternal];
  }
}
