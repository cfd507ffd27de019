// Build phase after the powder burn: the discrete particle domain with its SPH
// particles, the prescribed particle states and motion, the SPH jets and the
// merges of particle-domain SPH particles with faces and with each other.
//
// The particle readers decide what the domain holds; the driver creates the
// ip_pdomain_ arrays between their passes from the counts they return.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>
#include <span>
#include <vector>

#include "build_internal.h"
#include "curves.h"
#include "database.h"
#include "gpu/kernel_particles_sph.h"
#include "globals.h"
#include "keyword_ids.h"
#include "loads.h"
#include "materials_entry.h"
#include "messages.h"
#include "model_masses.h"
#include "particles/output/particle_restart.h"
#include "particles/particle_records.h"
#include "particles_entry.h"

namespace {

constexpr int64_t kJetLength = 1000;

// Counts returned by the first pass of the domain reader.
struct DomainCounts {
  int32_t contact_nodes = 0, contact_faces = 0, sph_subdomains = 0, sph_history = 0, soil = 0,
          sph = 0;
};

void create_all(std::initializer_list<slot::I> arrays, int64_t n) {
  for (slot::I k : arrays) create_array(k, n);
}
void create_all(std::initializer_list<slot::S> arrays, int64_t n) {
  for (slot::S k : arrays) create_array(k, n);
}

// Parts turned into particles (a positive particle count, part word 121).
int64_t converted_parts() {
  int64_t n = 0;
  for (int64_t k = 1; k <= ig(kPartCount); ++k)
    n += db_at(slot::ip_part_rdata, 1000 * (k - 1) + 121) > 0.0;
  return n;
}

// Step 3: the arrays that exist before the two passes. The sub-domain
// records and the ID list hold every command (at least 200 and 1,000).
void domain_arrays() {
  const int64_t d = ig(kParticleDomainCount), p = ig(kPartCount);
  const int64_t cleanups = command_count(kKeywordParticleDomainCleanup);
  const int64_t subdomains = command_count(kKeywordParticle);
  create_array(slot::ip_pdomain_idata, 100 * d);
  create_array(slot::ip_pdomain_rdata, 100 * d);
  create_all({slot::ip_pdomain_ptr_node, slot::ip_pdomain_ptr_face}, d + 1);
  create_array(slot::ip_pdomain_ascii, 20 * p);
  create_array(slot::ip_pdomain_plist, p);
  create_array(slot::ip_pdomain_subid, std::max<int64_t>(1000, subdomains + converted_parts()));
  create_array(slot::ip_pdomain_isub, 100 * std::max<int64_t>(200, subdomains));
  create_array(slot::ip_pdomain_rsub, 100 * std::max<int64_t>(200, subdomains));
  create_array(slot::ip_pdomain_iclean, 10 * cleanups);
  create_array(slot::ip_pdomain_sclean, 10 * cleanups);
}

// The SPH columns, with the SPH fragment lists when fragment lists are asked for.
void sph_arrays(int64_t np, int64_t ns) {
  if (ns <= 0) return;
  create_array(slot::ip_pdomain_hist, 17 * ns);
  create_all({slot::ip_pdomain_pres0, slot::ip_pdomain_dens, slot::ip_pdomain_dens0}, np);
  create_array(slot::ip_pdomain_vgrad, 9 * ns);
  create_array(slot::ip_pdomain_stress, 6 * ns);
  create_array(slot::ip_pdomain_cmat_sph, 3 * ns);
  create_array(slot::ip_pdomain_depsv, ns);
  if (ig(kFragmentListOutput) > 0) {
    create_array(slot::ip_sph_frag_num, ns + 1);
    create_array(slot::ip_sph_frag_list, ns);
    create_array(slot::ip_sph_frag_mass, ns);
    create_all({slot::ip_sph_frag_cog, slot::ip_sph_frag_velo, slot::ip_sph_frag_spin}, 3 * ns);
    create_array(slot::ip_sph_frag_shape, 9 * ns);
  }
  create_array(slot::ip_cfd_sph_block, np);
  create_all({slot::ip_cfd_sph_vec, slot::ip_cfd_sph_smooth}, 4 * np);
}

// Step 4.6: the per-particle, per-face and per-thread arrays, in their order.
void particle_arrays(const DomainCounts& c, int32_t domain_read) {
  alloc_memory_particles_(c.contact_nodes, c.contact_faces, c.sph, c.soil);
  const int64_t np = ig(kParticleCount), n = ig(kNodeCount);
  const int64_t d = ig(kParticleDomainCount), f = ig(kFaceCount);
  const int64_t nn = c.contact_nodes, nf = c.contact_faces;
  const int64_t w = ig(kParticleContactListLength);
  const int64_t ns = c.soil;
  const bool gpu = ig(kGpuParticleDomain) > 0;
  // Contact-displacement lists on the CPU: for a domain read from restart
  // state files only with soil particles.
  constexpr int32_t kListOption = 0;
  const bool contact_lists =
      !gpu && ((domain_read == 1 && c.soil > 0) || (domain_read == 0 && kListOption == 0));
  const DbGrowthBatch batch;
  create_array(slot::ip_scratch_1, 6 * np);
  create_array(slot::ip_pdomain_node, nn);
  create_array(slot::ip_pdomain_face, nf);
  create_array(slot::ip_pdomain_face_g2c, d * f);
  create_all({slot::ip_pdomain_leak, slot::ip_pdomain_type}, np);
  create_array(slot::ip_pdomain_ptr_pbuk, np + 1);
  create_array(slot::ip_pdomain_pbuk, np);
  create_array(slot::ip_pdomain_ptr_fbuk, nf + 1);
  create_array(slot::ip_pdomain_fbuk, 40 * nf);
  create_all({slot::ip_pdomain_collide, slot::ip_pdomain_clamp, slot::ip_pdomain_id}, np);
  if (gpu) create_array(slot::ip_pdomain_igpu, 100 * d);
  // The gas cell grid of the structure contact (the pressure grid's cells,
  // grown to them once the particles are placed) and a list of the gas
  // particles.
  create_array(slot::ip_pdomain_ptr_cell, np + 1);
  create_array(slot::ip_pdomain_cell, np);
  create_array(slot::ip_pdomain_active, np);
  // Contact lists for the soil range only, by soil number.
  if (!gpu) create_array(slot::ip_pdomain_clist, w * ns);
  create_array(slot::ip_pdomain_facebuk, 6 * nf);
  create_array(slot::ip_pdomain_nearface, np + 1);  // grows with the near-face lists
  create_array(slot::ip_pdomain_cflg2, np);
  create_array(slot::ip_pdomain_element, 2 * np);
  create_array(slot::ip_pdomain_fdet, np);
  create_array(slot::ip_pdomain_xdet, 3 * np);
  create_array(slot::ip_pdomain_coord, 4 * np);
  create_array(slot::ip_pdomain_ini_coord, 3 * np);
  create_array(slot::ip_pdomain_old_coord, 4 * np);
  create_array(slot::ip_pdomain_velo, 4 * np);
  create_array(slot::ip_pdomain_vout, 4 * np);
  create_array(slot::ip_pdomain_bout, np);
  create_array(slot::ip_pdomain_force, 4 * np);
  // The friction and damping parts of the soil pair forces (only soil pairs write them).
  if (c.soil > 0) create_all({slot::ip_pdomain_fforce, slot::ip_pdomain_dforce}, 4 * np);
  create_all({slot::ip_pdomain_rad, slot::ip_pdomain_tinit, slot::ip_pdomain_tdeath}, np);
  create_array(slot::ip_pdomain_cinit, 5 * np);
  create_all({slot::ip_pdomain_mass, slot::ip_pdomain_bukpres}, np);
  create_array(slot::ip_pdomain_bukvelo, 4 * np);
  create_array(slot::ip_pdomain_bukmass, 2 * np);
  create_all({slot::ip_pdomain_bukcvol, slot::ip_pdomain_bukrmax, slot::ip_pdomain_bukvmax,
              slot::ip_pdomain_xi, slot::ip_pdomain_eint, slot::ip_pdomain_tsearch},
             np);
  create_array(slot::ip_pdomain_impulse, 3 * n);
  create_array(slot::ip_pdomain_eta, np);
  create_array(slot::ip_pdomain_parloc, 4 * np);
  create_all({slot::ip_pdomain_reactant, slot::ip_pdomain_oxygen, slot::ip_pdomain_relrate,
              slot::ip_pdomain_threshold, slot::ip_pdomain_crad},
             np);
  if (gpu) create_array(slot::ip_pdomain_rgpu, 100 * d);
  // The friction springs and contact damping forces of the soil and SPH
  // contacts with the structure (only those ranges use them).
  const bool grains = c.soil > 0 || c.sph > 0;
  if (grains) create_array(slot::ip_pdomain_fdisp, 3 * np);
  create_array(slot::ip_pdomain_fvol, nf);
  create_array(slot::ip_pdomain_edet, 5 * np);
  create_all({slot::ip_pdomain_tdet, slot::ip_pdomain_vdet, slot::ip_pdomain_temp,
              slot::ip_pdomain_surfpres},
             np);
  if (contact_lists) create_all({slot::ip_pdomain_cdisp, slot::ip_pdomain_mdisp}, 3 * w * ns);
  create_array(slot::ip_pdomain_pres, np);
  sph_arrays(np, c.sph);
  if (c.soil > 0) create_array(slot::ip_pdomain_cmat_soil, 4LL * c.soil);
  if (grains) create_array(slot::ip_pdomain_cont_fdp, 3 * np);
  create_array(slot::ip_pdomain_cont_fdn, 3 * n);
  create_array(slot::ip_pdomain_face_imp, 6 * f);
  create_array(slot::ip_pdomain_vthermal, np);
}

// The pressure-grid cell arrays and the gas cell pointers were created for
// one cell per particle; the grid counts (integers 10-12 of the domain
// record) are set with the particles, and a flat box can give more cells
// than particles: grow the cell arrays to the grid.
void pressure_grid_arrays() {
  const int32_t* idata = db_view(slot::ip_pdomain_idata).data();
  if (idata == nullptr || db_view(slot::ip_pdomain_idata).size() < 12) return;
  int64_t cells = 1;
  for (int a = 0; a < 3; ++a) cells *= std::max(1, idata[9 + a]);  // as the gas cell grid
  for (const slot::S k : {slot::ip_pdomain_bukpres, slot::ip_pdomain_bukcvol,
                          slot::ip_pdomain_bukrmax, slot::ip_pdomain_bukvmax})
    ensure_array(k, cells);
  ensure_array(slot::ip_pdomain_bukvelo, 4 * cells);
  ensure_array(slot::ip_pdomain_bukmass, 2 * cells);
  ensure_array(slot::ip_pdomain_ptr_cell, cells + 1);
}

// Steps 3-7: the domain, its particles, velocities and clean-up.
void particle_domain(BuildState& state) {
  progress_step(state, kProgressParticleDomain);
  domain_arrays();
  const int64_t subdomains = command_count(kKeywordParticle);
  ParticleWorkLists lists;
  DomainCounts c;
  for (int32_t pass = 1; pass <= 2; ++pass) {
    if (command_count(kKeywordParticleDomain) > 1)
      error0_(kKeywordParticleDomain, 2, 0, 0, kMsgOnlyOneGlobalDomain, 1);
    lists.prepare(static_cast<int32_t>(subdomains));
    init_particle_domain_1_(lists, c.contact_nodes, c.contact_faces, c.sph_subdomains,
                            c.sph_history, c.soil, c.sph, pass);
    if (c.contact_faces == 0) ig(kParticleStructureContact) = 0;
    if (pass == 1) {
      progress_step(state, kProgressParticleDomainFill);
      create_array(slot::ip_pdomain_isph, 100LL * c.sph_subdomains);
      create_array(slot::ip_pdomain_rsph, 100LL * c.sph_subdomains);
    } else {
      create_array(slot::ip_pdomain_astress, 6LL * c.sph);  // by SPH number
    }
    // The list and its titles: an entry for every command and converted part
    // beyond the 500 reserved.
    const int64_t entries = 500 + subdomains + converted_parts();
    create_array(slot::ip_pdomain_ipart, 10 * entries);
    create_array(slot::ip_pdomain_title, 100 * entries);
    if (pass == 1) {
      // SPH particles ask for the SPH fragment list instead of the element one.
      int32_t& fragments = ig(kFragmentListOutput);
      if (c.sph > 0 && fragments > 0) fragments = (fragments & ~2) | 4;
      particle_arrays(c, pdomain::particle_state_files_counted() ? 1 : 0);
    }
  }
  progress_step(state, kProgressParticleDomainSetLocations);
  init_particle_domain_2_(lists);
  pressure_grid_arrays();
  if (command_count(kKeywordParticleRedistribute) > 0) init_sph_redistribute_();
  lists = ParticleWorkLists();
  progress_step(state, kProgressParticleDomainSetVelocities);
  if (ig(kPowderBurnPresent) == 1) {
    int32_t a = 0, b = 0, d = 0;
    init_slowburn_(a, b, d, 3);
  }
  if (command_count(kKeywordInitialVelocity) > 0) init_velocity_(2);
  progress_step(state, kProgressParticleDomainCleanup);
  if (command_count(kKeywordInitialStatePblast) == 0) {
    init_particle_domain_3_();
    init_particle_domain_4_();
    init_particle_sph_contact_offset_();
    if (command_count(kKeywordParticleDomainCleanup) > 0) init_particle_domain_cleanup_(1);
  }
}

// Step 10: the jet arrays always; one jet of either kind. A jet command that
// would be left out (a second jet of any kind) stops the run instead.
void sph_jets() {
  create_array(slot::ip_pdomain_ijet, kJetLength);
  create_array(slot::ip_pdomain_rjet, kJetLength);
  ig(kSphJetKind) = 0;
  const int32_t axial = command_count(kKeywordParticleSphJet);
  const int32_t planar = command_count(kKeywordParticleSphJetLsc);
  if (axial > 1) error0_(kKeywordParticleSphJet, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  if (planar > 1) error0_(kKeywordParticleSphJetLsc, 2, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  if (axial == 1 && planar == 1)
    error0_(kKeywordParticleSphJetLsc, 1, 0, 0, kMsgMultipleCommandsNotAllowed, 1);
  if (axial == 1) {
    ig(kSphJetKind) = 1;
    init_particle_sph_jet_();
  } else if (planar == 1) {
    ig(kSphJetKind) = 2;
    int32_t grid = 0;
    init_particle_sph_jet_lsc_(grid);
    create_array(slot::ip_pdomain_gjet, 4LL * grid);
  }
}

// Step 11: merges of SPH particles with faces and with other SPH particles.
// Without particles the set-ups still run, so that a MERGE naming a
// sub-domain stops the run instead of tying nothing.
void sph_merges() {
  if (ig(kMergeCount) <= 0) return;
  for (int32_t pass = 1; pass <= 2; ++pass) {
    int32_t merges = 0;
    init_merge_sph_fe_(merges, pass);
    if (merges == 0) break;
    create_array(slot::ip_pdomain_imerge, 10LL * merges);
    create_array(slot::ip_pdomain_rmerge, 10LL * merges);
  }
  int32_t pairs = 0;
  for (int32_t pass = 1; pass <= 2; ++pass) {
    int32_t list_length = 0;
    init_merge_sph_sph_(pairs, list_length, pass);
    if (pairs == 0) break;
    create_array(slot::ip_merge_sph, 10LL * pairs);
    create_array(slot::ip_merge_sph_list, list_length);
    create_array(slot::ip_merge_sph_val, 4LL * list_length);
  }
}

// Material parameters (1-based) that the device particle models read as
// curve records, by material type: metal 7, ZA 31 and 32, granular cap 7, 8,
// 31 and 32, MMC-OST 30.
std::span<const int32_t> device_curve_parameters(int32_t type) {
  static constexpr int32_t kMetal[] = {7}, kZa[] = {31, 32}, kGranularCap[] = {7, 8, 31, 32},
                           kMmcOst[] = {30};
  switch (type) {
    case 3: return kMetal;
    case 41: return kZa;
    case 27: return kGranularCap;
    case 55: return kMmcOst;
    default: return {};
  }
}

// User ID of the first curve parameter of material row `row` that names a
// record the device cannot interpolate (a function, or a record whose value
// comes from the expression cache); 0 when all are tabulated. The module
// interpolates the uploaded pairs only.
int32_t device_function_curve(int32_t type, const double* row) {
  const int64_t records = db_capacity(kPoolI, slot::ip_lc_idat) > 0
                              ? static_cast<int64_t>(db_view(slot::ip_lc_idat).size()) / kCurveRecordWords
                              : 0;
  for (int32_t k : device_curve_parameters(type)) {
    const int64_t r = std::llround(row[k - 1]);
    if (r < 1 || r > records) continue;
    const auto word = [r](int w) {
      return db_at(slot::ip_lc_idat, kCurveRecordWords * (r - 1) + w);
    };
    if (word(kCurveKind) != kCurveTabulated || word(kCurveCacheSlot) != 0) {
      const int32_t id = word(kCurveUserId);
      return id != 0 ? id : static_cast<int32_t>(r);
    }
  }
  return 0;
}

// The GPU particle module holds at most 30 sub parts and 30 SPH sub parts,
// and updates the stresses of SPH sub-domains only through its own material
// models, which interpolate tabulated curves only: such a domain with "GPU"
// switch 3 stops here, naming the domain command, instead of in the module at
// the first step or with a range left without stress update or a curve read
// from pairs it does not have.
void check_gpu_particle_domain() {
  constexpr int32_t kGpuSubPartLimit = 30;
  if (ig(kGpuParticleDomain) <= 0) return;
  const int32_t parts = ig(kParticleSubdomainCount);
  int32_t sph_parts = 0;
  for (int32_t e = 1; e <= parts; ++e)
    sph_parts += pdomain::kind_of(db_at(slot::ip_pdomain_ipart,
                                        10LL * (e - 1) + pdomain::ipart::kCode)) ==
                 pdomain::kKindSph;
  const char* note = nullptr;
  int32_t value = 0;
  if (sph_parts > kGpuSubPartLimit) {
    note = " Number of SPH sub parts exceeds the GPU limit.";
    value = sph_parts;
  } else if (parts > kGpuSubPartLimit) {
    note = " Number of sub parts exceeds the GPU limit.";
    value = parts;
  } else {
    const int64_t records = db_view(slot::ip_pdomain_isph).size() / 100;
    for (int64_t r = 0; r < records && note == nullptr; ++r) {
      const int32_t type = db_at(slot::ip_pdomain_isph, 100 * r + pdomain::isph::kMaterialType);
      if (!particles::sph_device_law_exists(type)) {
        note = " SPH sub-domain material type without a GPU particle model.";
        value = type;
        continue;
      }
      const int32_t material = db_at(slot::ip_pdomain_isph, 100 * r + pdomain::isph::kMaterial);
      if (material < 1) continue;
      const double* row = &db_at(slot::ip_mat_parm, int64_t{200} * (material - 1) + 1);
      if (const int32_t curve = device_function_curve(type, row); curve != 0) {
        note = " SPH sub-domain material curve defined by a function.";
        value = curve;
      }
    }
  }
  if (note == nullptr) return;
  error_note_(note);
  if (value != 0)
    error1_(kKeywordParticleDomain, 1, 0, 0, kMsgCommandNotAvailable, 1, value, 0, 0);
  else
    error0_(kKeywordParticleDomain, 1, 0, 0, kMsgCommandNotAvailable, 1);
}

}  // namespace

void build_particles(BuildState& state) {
  if (ig(kParticleDomainCount) < 1) {
    ig(kParticleCount) = 0;
  } else {
    particle_domain(state);
    check_gpu_particle_domain();
  }
  const int64_t prescribed = command_count(kKeywordParticlePrescribeState);
  if (prescribed > 0) {
    create_array(slot::ip_pdomain_ipresc, 100 * prescribed);
    create_array(slot::ip_pdomain_rpresc, 100 * prescribed);
    init_particle_domain_prescribe_();
  }
  const int64_t np = ig(kParticleCount);
  if (ig(kBcMotionCount) > 0 && np > 0) {
    create_array(slot::ip_pdomain_ibc, 3 * np);
    create_array(slot::ip_pdomain_rbc, 5 * np);
    init_bc_motion_particle_();
  }
  sph_jets();
  sph_merges();
}
