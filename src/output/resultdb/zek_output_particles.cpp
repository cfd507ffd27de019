// The particle step of a result frame: for every particle part of the
// particle domain (an entry of the sub-domain list, its particles the next
// slots in storage order) the live flags, coordinates, displacement
// extremes, velocities and scalars, and for SPH-type parts the history
// scalars and the free-surface particles.
#include <vector>

#include "database.h"
#include "globals.h"
#include "output/resultdb/zek_output.h"
#include "particles/particle_records.h"

namespace {

template <class Slot>
auto address(Slot k) -> decltype(db_view(k).data()) {
  const DbView view = db_view(k);
  return view.empty() ? nullptr : view.data();
}

constexpr int32_t kSphTypes = 4000;

// n particles from `first` of an array of `stride` floats per particle, as
// four floats per particle (the fourth 0 when the array holds three).
std::vector<float> four_per_particle(const float* values, int32_t stride, int64_t first,
                                     int32_t n) {
  std::vector<float> out(4 * static_cast<size_t>(n), 0.0f);
  if (values == nullptr) return out;
  const int32_t copied = stride < 4 ? stride : 4;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = 0; k < copied; ++k)
      out[4 * static_cast<size_t>(j) + k] = values[stride * (first + j) + k];
  return out;
}

}  // namespace

void KestromOutput::particleRecords(int f, MinMaxLists& lists) {
  const int32_t parts = counts_.particleParts;
  const int32_t* ipart = address(slot::ip_pdomain_ipart);
  if (parts <= 0 || ipart == nullptr) return;
  ensure_slots(lists, parts);
  const int32_t* leak = address(slot::ip_pdomain_leak);
  const float* coord = address(slot::ip_pdomain_coord);
  const float* initial = address(slot::ip_pdomain_ini_coord);
  const float* velocity = address(slot::ip_pdomain_vout);
  const float* hist = address(slot::ip_pdomain_hist);
  const float* surface = address(slot::ip_cfd_sph_vec);
  const int64_t total = ig(kParticleCount);
  struct Scalar {
    slot::S array;
    const char* name;
  };
  static constexpr Scalar kScalars[] = {{slot::ip_pdomain_pres, "Pressure"},
                                        {slot::ip_pdomain_surfpres, "Surface pressure"},
                                        {slot::ip_pdomain_temp, "Temperature"},
                                        {slot::ip_pdomain_bout, "Burn fraction"}};
  int64_t o = 0, sph_first = -1, rows = 0;
  for (int32_t i = 0; i < parts; ++i) {
    const int32_t id = ipart[pdomain::kListWords * i + pdomain::ipart::kId - 1];
    const int32_t type = ipart[pdomain::kListWords * i + pdomain::ipart::kCode - 1];
    int32_t n = ipart[pdomain::kListWords * i + pdomain::ipart::kSlots - 1];
    if (o + n > total) n = static_cast<int32_t>(total > o ? total - o : 0);
    std::vector<MinMax>& list = lists[static_cast<size_t>(i)];
    const int32_t* live = leak == nullptr ? nullptr : leak + o;
    // The coordinates hold eight words per particle, the start coordinates
    // three: both go to the writer as four.
    const std::vector<float> xyz = four_per_particle(coord, pdomain::kCoordWords, o, n);
    const std::vector<float> start = four_per_particle(initial, pdomain::kIniCoordWords, o, n);
    writer_.setParticleAlive(f, live, id, type, n);
    writer_.setParticleVector(f, list, live, id, type, kVectorCoordinate, xyz.data(), n);
    writer_.setParticleDisplacementMinMax(list, live, id, start.data(), xyz.data(), n);
    writer_.setParticleVector(f, list, live, id, type, kVectorVelocity,
                              velocity == nullptr ? nullptr : velocity + 4 * o, n);
    for (const Scalar& s : kScalars) {
      const float* values = address(s.array);
      writer_.setParticleScalar(f, list, live, id, type, values == nullptr ? nullptr : values + o,
                                s.name, n);
    }
    if (type > kSphTypes) {
      if (sph_first < 0) {
        sph_first = o;
        rows = total - sph_first;
      }
      const float* h = hist == nullptr ? nullptr : hist + (o - sph_first);
      const struct {
        int64_t column;
        const char* name;
      } history[] = {{0, "Effective plastic strain"},
                     {1, "Effective stress"},
                     {2, "Damage"},
                     {9, "Volumetric strain"},
                     {12, "Smooth pressure"}};
      for (const auto& c : history)
        writer_.setParticleScalar(f, list, live, id, type,
                                  h == nullptr ? nullptr : h + c.column * rows, c.name, n);
      writer_.setParticleSurface(f, id, type, surface == nullptr ? nullptr : surface + 4 * o, n);
    }
    o += n;
  }
}
