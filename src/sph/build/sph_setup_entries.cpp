// Entries of the SPH set-up driver without a caller.
#include "sph/build/sph_setup_entries.h"

#include "database.h"
#include "globals.h"

namespace {
constexpr int kModel2d = 884;
}  // namespace

SphFluidCreateEntry sph_fluid_create_entry_ = &gpu_sph_fluid_create_;

void which_formulation_(std::span<const int32_t> sph_integers) {
  ig(kModel2d) = sph_integers.size() >= 3 && sph_integers[2] == 24 ? 1 : 0;
}

void init_sph_contact_grid_distance_(void* a1, void* a2, void* a3, void* a4, void* a5, void* a6) {
  init_sph_contact_grid_distance_1_(a1, a2, a3, a4, a5, a6, db_view(slot::ip_face_norm).data(),
                                    db_view(slot::ip_face_center).data(),
                                    db_view(slot::ip_face_size).data(),
                                    db_view(slot::ip_face_ext).data());
}

// placeholder: the grid distances of the SPH contact are not computed until the SPH-to-structure contact exists.
void init_sph_contact_grid_distance_1_(void*, void*, void*, void*, void*, void*, double*, double*,
                                       double*, int32_t*) {}
