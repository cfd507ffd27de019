// Create entries of the GPU polygon, contact and discrete-particle modules:
// each packs its record from the solver core's arrays and counts and hands
// it to the driver; without a driver nothing is created.
#include "gpu/kestrom_solver.h"
#include "gpu/module_params.h"
#include "gpu_entry.h"

// The counts arrive as pointers, like the arrays, and go on to the packer in the order of the
// parameter list. Many neighbours share the type int32_t*, so two swapped arguments would still
// compile; keep this list, the call below and the packer in step.
void gpu_polygon_create_(const int32_t* contact_algorithm, const int32_t* nodes,
                         const int32_t* faces, const int32_t* polygons, const int32_t* setup_count,
                         const int32_t* slots_per_polygon, int32_t* conn, int32_t* edge,
                         int32_t* gpu_part, int32_t* face, int32_t* face1, int32_t* part_matid,
                         int32_t* mat_type, const int32_t* ptr_pene, float* parloc) {
  // Tested before packing, so without a driver none of the pointers is handed on.
  if (kestrom_solver == nullptr) return;
  kestrom_solver->createPolygon(packPolygonInitParam(
      contact_algorithm, nodes, faces, polygons, setup_count, slots_per_polygon, conn, edge,
      gpu_part, face, face1, part_matid, mat_type, ptr_pene, parloc));
}

// Takes nearly the same list as the polygon entry, but without `part_matid` and `mat_type`, with a
// writable `ptr_pene` and with `xi` added at the end. The two calls are therefore not
// interchangeable, and each has its own packer.
void gpu_contact_create_(const int32_t* contact_algorithm, const int32_t* nodes,
                         const int32_t* faces, const int32_t* polygons, const int32_t* setup_count,
                         const int32_t* slots_per_polygon, int32_t* conn, int32_t* edge,
                         int32_t* gpu_part, int32_t* face, int32_t* face1, int32_t* ptr_pene,
                         float* parloc, double* xi) {
  if (kestrom_solver == nullptr) return;
  // The packed record is a temporary that lives until createContact returns; this entry keeps no
  // copy of it.
  kestrom_solver->createContact(packContactInitParam(contact_algorithm, nodes, faces, polygons,
                                                     setup_count, slots_per_polygon, conn, edge,
                                                     gpu_part, face, face1, ptr_pene, parloc, xi));
}

// Here `xi` is a float array, while the contact entry takes a double one. Apart from
// `domain_real`, `mat_parm` and `lc_val`, which are double, the real arrays are float, so a caller
// must match the precision of each array separately.
void gpu_particles_create_(const int32_t* domain_setting, const int32_t* particles,
                           const int32_t* domain_level, const int32_t* curves,
                           const int32_t* polygons, const int32_t* faces, const int32_t* nodes,
                           const int32_t* parts, const double* domain_real, float* small_reals,
                           float* box_reals, int32_t* small_ints, const int32_t* domain_count_sum,
                           int32_t* ipart, int32_t* isph, double* mat_parm, int32_t* leak,
                           float* coord, float* xi, float* pair_reals, float* cmat_soil,
                           float* cmat_sph, float* reactant, float* oxygen, float* relrate,
                           float* threshold, float* pres, float* stress, float* hist,
                           int32_t* lc_idat, double* lc_val) {
  if (kestrom_solver == nullptr) return;
  // The order must follow packParticlesInitParam exactly: the long runs of float* arguments, such
  // as `cmat_soil` to `hist`, give the compiler nothing to catch a swap with.
  kestrom_solver->createParticles(packParticlesInitParam(
      domain_setting, particles, domain_level, curves, polygons, faces, nodes, parts, domain_real,
      small_reals, box_reals, small_ints, domain_count_sum, ipart, isph, mat_parm, leak, coord, xi,
      pair_reals, cmat_soil, cmat_sph, reactant, oxygen, relrate, threshold, pres, stress, hist,
      lc_idat, lc_val));
}
