// Sub-domains of particle state restored from a state file: nothing is
// generated; each entry of the restored sub-domain list takes the title and
// deactivation time of a sub-domain command with its ID and no particles of
// its own, and is echoed from the particles it holds.
#include "particles/setup/particle_restored.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "curves.h"
#include "database.h"
#include "globals.h"
#include "logs.h"
#include "mesh_access.h"
#include "particles/particle_records.h"
#include "particles/output/particle_restart.h"
#include "particles/setup/particle_setup.h"
#include "text.h"

namespace pdomain {
namespace {


}  // namespace

bool particle_state_restored() {
  return particle_state_files_counted();
}

void echo_restored_subdomains(const ParticleWorkLists& lists, int32_t subdomains, int32_t entries,
                              const std::array<int64_t, 4>& kind_counts) {
  const int64_t n_sph = kind_counts[3];
  const int64_t sph_base = kind_counts[0] + kind_counts[1] + kind_counts[2];
  int64_t first = 1;
  for (int32_t e = 1; e <= entries; ++e) {
    const int32_t id = ipart_word(e, ipart::kId);
    const int32_t code = ipart_word(e, ipart::kCode);
    const int32_t slots = ipart_word(e, ipart::kSlots);
    const int32_t kind = kind_of(code), sub = sub_type_of(code);
    const int64_t last = first + slots - 1;
    // The oxygen of restored air, which the state file does not hold: the
    // particles' mass times the sub-domain's oxygen fraction (that of a USER
    // command of the ID, else the tabulated air's).
    double oxygen_fraction = kOxygenFraction;
    // The sub-domain command with this ID that asks for no particles.
    if (ipart_word(e, ipart::kRestoredTitle) != 0) {
      for (int32_t k = 1; k <= subdomains; ++k) {
        if (lists.id_geometry[static_cast<size_t>(2 * (k - 1))] != id ||
            lists.counts[static_cast<size_t>(k - 1)] != 0)
          continue;
        const double* r = &lists.reals[static_cast<size_t>(command::kSubReals) * (k - 1)];
        set_entry_title(e, sub_title(lists.order[static_cast<size_t>(k - 1)]), id);
        if (kind == kKindAir && sub == kAirUser) oxygen_fraction = r[11];
        double deactivation = r[5] == 0.0 ? 1e20 : r[5];
        if (r[5] < 0.0) deactivation = -curve_u2i_(static_cast<int32_t>(std::lround(-r[5])), 0);
        for (int64_t b = first; b <= last; ++b) {
          db_at(slot::ip_pdomain_tdeath, b) = static_cast<float>(deactivation);
          const int64_t j = b - sph_base;
          if (kind == kKindSph && j >= 1 && j <= n_sph)
            db_at(slot::ip_pdomain_hist, (kHistSlide - 1) * n_sph + j) = static_cast<float>(r[4]);
        }
        break;
      }
    }
    int32_t count = 0;
    double mass = 0.0, particle_mass = 0.0, smoothing = 0.0, deactivation = 0.0, slide = 0.0;
    for (int64_t b = first; b <= last; ++b) {
      if (db_at(slot::ip_pdomain_type, b) != id) continue;
      ++count;
      particle_mass = db_at(slot::ip_pdomain_mass, b);
      mass += particle_mass;
      if (kind == kKindAir)
        db_at(slot::ip_pdomain_oxygen, b) = static_cast<float>(particle_mass * oxygen_fraction);
      deactivation = db_at(slot::ip_pdomain_tdeath, b);
      const int64_t j = b - sph_base;
      if (kind == kKindSph && j >= 1 && j <= n_sph) {
        smoothing = db_at(slot::ip_pdomain_cmat_sph, n_sph + j);
        slide = db_at(slot::ip_pdomain_hist, (kHistSlide - 1) * n_sph + j);
      }
    }
    static constexpr std::array<const char*, 4> kinds = {"Air", "High explosive", "Soil", "SPH"};
    label_c("Sub-domain type", kinds[static_cast<size_t>(std::clamp(kind, 1, 4) - 1)]);
    label_c("TITLE", trim_right_blanks(entry_title(e)));
    label_i("Sub-domain ID", id);
    auto material = [&]() -> std::string_view {
      if (kind == kKindAir) return kAirNames[static_cast<size_t>(sub - 1)];
      if (kind == kKindHe) return kHeNames[static_cast<size_t>(sub - 1)];
      return kSoilNames[static_cast<size_t>(sub - 1)];
    };
    if (kind == kKindAir) {
      label_c("Material type", material());
      label_r("Particle mass", particle_mass);
      label_i("Number of particles", count);
      label_r("Mass", mass);
      label_r("Deactivation time", deactivation);
    } else if (kind == kKindHe || kind == kKindSoil) {
      label_c("Material type", material());
      label_r("Mass", mass);
      label_i("Number of particles", count);
      label_r("Particle mass", particle_mass);
      label_r("Deactivation time", deactivation);
    } else {
      label_i("Material ID", mat_i2u_(sub));
      label_r("Mass", mass);
      label_i("Number of particles", count);
      label_r("Particle mass", particle_mass);
      label_r("Smoothing length", smoothing);
      label_r("Deactivation time", deactivation);
      label_r("slide", slide);
    }
    write_blank_();
    first = last + 1;
  }
}

}  // namespace pdomain
