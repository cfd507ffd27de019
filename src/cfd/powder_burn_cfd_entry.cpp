// Powder burn coupled to the gas solver: the set-up of the grains (shared
// with the particle variant of the powder burn), the per-cycle entry and the
// face hooks through which the face-pressure stage takes the released gas and
// reports the gas state at each face.
#include <cmath>

#include "cfd/coupling/powder_burn_cfd.h"
#include "cfd_entry.h"
#include "database.h"
#include "element_state.h"
#include "globals.h"
#include "gpu_entry.h"
#include "materials/powder/powder_burn.h"
#include "mesh_access.h"
#include "model/build/build_setup_services.h"

namespace {

constexpr int kCvSlot = 7, kGammaSlot = 8, kE0Slot = 9, kCovolumeSlot = 10;

double mat_value(int32_t m, int k) {
  return db_at(slot::ip_mat_parm, 200LL * (m - 1) + k);
}

// The element of an exterior face (the one that has not failed), as
// (index, class); false when the face has none.
bool face_element(int32_t face, int32_t& e, int32_t& c) {
  const int32_t first = db_at(slot::ip_face_2, face), end = db_at(slot::ip_face_2, face + 1);
  if (first >= end) return false;
  e = db_at(slot::ip_face_3, 2LL * first - 1), c = db_at(slot::ip_face_3, 2LL * first);
  for (int32_t j = first; j < end; ++j) {
    const int32_t ej = db_at(slot::ip_face_3, 2LL * j - 1), cj = db_at(slot::ip_face_3, 2LL * j);
    if (element_fail_(ej, cj) == 0) {
      e = ej, c = cj;
      break;
    }
  }
  return true;
}

}  // namespace

void init_slowburn_cfd_(int32_t& grains, int32_t& nodes, int32_t& elements, int32_t pass) {
  if (pass == 1) {
    slowburn_open_history_();
    slowburn_define_grains_(grains, nodes, elements, 1, GrainSetup::kGas);
  } else if (pass == 2) {
    slowburn_define_grains_(grains, nodes, elements, 2, GrainSetup::kGas);
    slowburn_ignite_cfd_();
  }
}

void slowburn_ignite_cfd_() {
  slowburn_ignite_(GrainSetup::kGas);
}

void slowburn_cfd_(int32_t mode) {
  if (ig(kPowderBurnPresent) != 1) return;
  if (mode == 1) {
    slowburn_update_geometry_cfd_();
    if (ig(kGpuElementProcessing) > 0 && ig(kNodeCount) > 0) gpu_set_init_coord_();
  } else if (mode == 2) {
    slowburn_rigid_update_cfd_();
  }
}

void slowburn_mass_and_energy_increment_cfd_(int32_t face, float& mass, float& energy, float& gm1,
                                             float& covolume, double /*gas_step*/) {
  mass = energy = gm1 = covolume = 0.0f;
  const float volume = db_at(slot::ip_sburn_rface, face);
  int32_t e = 0, c = 0;
  if (volume == 0.0f || !face_element(face, e, c)) return;
  const int32_t m = element_mat_id_(e, c);
  mass = static_cast<float>(mat_value(m, 1)) * volume;
  energy = static_cast<float>(double(mass) * mat_value(m, kE0Slot));
  gm1 = static_cast<float>(mat_value(m, kGammaSlot) - 1.0);
  covolume = static_cast<float>(mat_value(m, kCovolumeSlot));
}

void slowburn_set_face_temp_and_vtang_cfd_(int32_t face, float face_pressure,
                                           double tangential_speed, float energy_sum,
                                           float density_sum) {
  int32_t e = 0, c = 0;
  if (!face_element(face, e, c) || element_mat_type_(e, c) != kPowderBurnType) return;
  const int32_t m = element_mat_id_(e, c);
  const double cv = mat_value(m, kCvSlot);
  const double t_gas = density_sum > 0.0f && cv != 0.0
                           ? double(energy_sum) / (double(density_sum) * cv)
                           : 0.0;
  double* fdata = &db_at(slot::ip_sburn_fdata, 5LL * (face - 1) + 1);
  const double tau = fdata[0];
  const double g = tau > 0.0 ? 1.0 - std::exp(-rg(kTimeStep) / tau) : 1.0;
  double& t_face = db_at(slot::ip_sburn_tface, face);
  t_face += (t_gas - t_face) * g;
  fdata[1] = face_pressure;
  fdata[2] = tangential_speed;
}

void slowburn_reduce_rface_(int32_t face, double fraction) {
  float& pending = db_at(slot::ip_sburn_rface, face);
  pending = static_cast<float>(pending * std::max(1.0 - fraction, 0.0));
}
