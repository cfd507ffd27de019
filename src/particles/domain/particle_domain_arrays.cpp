// Binding of the particle arrays of one particle cycle and the small global
// queries the stages share.
#include <chrono>

#include "database.h"
#include "globals.h"
#include "particles/particle_domain.h"
#include "units_system.h"

namespace pdomain {
// A null idata returns the default-constructed ranges; otherwise the four counts are read without
// a length test, which is why the clean-up code checks that the array holds at least 4 words
// before it calls this. The dint constants are 1-based word numbers, hence the - 1.
KindRanges kind_ranges(const int32_t* idata) {
  KindRanges k;
  if (idata == nullptr) return k;
  k.n_air = idata[dint::kAirCount - 1];
  k.n_he = idata[dint::kHeCount - 1];
  k.n_soil = idata[dint::kSoilCount - 1];
  k.n_sph = idata[dint::kSphCount - 1];
  return k;
}

// The result is a set of raw pointers into the model database as it stands at the call. Growing a
// database array afterwards may move its pool and leave them dangling, so grow first and bind
// after, or bind again.
ParticleArrays bind_particle_arrays() {
  ParticleArrays a;
  a.idata = first_of(db_view(slot::ip_pdomain_idata));
  a.rdata = first_of(db_view(slot::ip_pdomain_rdata));
  a.subid = first_of(db_view(slot::ip_pdomain_subid));
  a.coord = first_of(db_view(slot::ip_pdomain_coord));
  a.velo = first_of(db_view(slot::ip_pdomain_velo));
  a.mass = first_of(db_view(slot::ip_pdomain_mass));
  a.crad = first_of(db_view(slot::ip_pdomain_crad));
  a.vthermal = first_of(db_view(slot::ip_pdomain_vthermal));
  a.hist = first_of(db_view(slot::ip_pdomain_hist));
  a.stress = first_of(db_view(slot::ip_pdomain_stress));
  a.cfd_sph_vec = first_of(db_view(slot::ip_cfd_sph_vec));
  a.type = first_of(db_view(slot::ip_pdomain_type));
  a.dens = first_of(db_view(slot::ip_pdomain_dens));
  a.pres = first_of(db_view(slot::ip_pdomain_pres));
  a.dens0 = first_of(db_view(slot::ip_pdomain_dens0));
  a.pres0 = first_of(db_view(slot::ip_pdomain_pres0));
  a.bukpres = first_of(db_view(slot::ip_pdomain_bukpres));
  a.bukvelo = first_of(db_view(slot::ip_pdomain_bukvelo));
  a.bukmass = first_of(db_view(slot::ip_pdomain_bukmass));
  a.bukcvol = first_of(db_view(slot::ip_pdomain_bukcvol));
  a.bukrmax = first_of(db_view(slot::ip_pdomain_bukrmax));
  a.bukvmax = first_of(db_view(slot::ip_pdomain_bukvmax));
  a.rad = first_of(db_view(slot::ip_pdomain_rad));
  a.eint = first_of(db_view(slot::ip_pdomain_eint));
  a.xi = first_of(db_view(slot::ip_pdomain_xi));
  a.ascii = first_of(db_view(slot::ip_pdomain_ascii));
  a.ptr_pbuk = first_of(db_view(slot::ip_pdomain_ptr_pbuk));
  a.collide = first_of(db_view(slot::ip_pdomain_collide));
  a.pbuk = first_of(db_view(slot::ip_pdomain_pbuk));
  a.leak = first_of(db_view(slot::ip_pdomain_leak));
  a.clist = first_of(db_view(slot::ip_pdomain_clist));
  a.cdisp = first_of(db_view(slot::ip_pdomain_cdisp));
  a.force = first_of(db_view(slot::ip_pdomain_force));
  a.fforce = first_of(db_view(slot::ip_pdomain_fforce));
  a.dforce = first_of(db_view(slot::ip_pdomain_dforce));
  a.mdisp = first_of(db_view(slot::ip_pdomain_mdisp));
  a.active = first_of(db_view(slot::ip_pdomain_active));
  a.edet = first_of(db_view(slot::ip_pdomain_edet));
  a.tdet = first_of(db_view(slot::ip_pdomain_tdet));
  a.cinit = first_of(db_view(slot::ip_pdomain_cinit));
  a.cmat_soil = first_of(db_view(slot::ip_pdomain_cmat_soil));
  a.element = first_of(db_view(slot::ip_pdomain_element));
  a.fdet = first_of(db_view(slot::ip_pdomain_fdet));
  a.tdeath = first_of(db_view(slot::ip_pdomain_tdeath));
  a.ini_coord = first_of(db_view(slot::ip_pdomain_ini_coord));
  a.clamp = first_of(db_view(slot::ip_pdomain_clamp));
  a.vdet = first_of(db_view(slot::ip_pdomain_vdet));
  a.xdet = first_of(db_view(slot::ip_pdomain_xdet));
  a.reactant = first_of(db_view(slot::ip_pdomain_reactant));
  a.oxygen = first_of(db_view(slot::ip_pdomain_oxygen));
  a.isph = first_of(db_view(slot::ip_pdomain_isph));
  a.rsph = first_of(db_view(slot::ip_pdomain_rsph));
  a.csup_active = first_of(db_view(slot::ip_csup_active));
  a.csup_gpu_nactive = first_of(db_view(slot::ip_csup_gpu_nactive));
  a.csup_norm = first_of(db_view(slot::ip_csup_norm));
  a.node_coord = first_of(db_view(slot::ip_node_coord));
  a.node_force = first_of(db_view(slot::ip_node_force));
  // Kept by the model build only where a particle domain exists.
  db_require_(kPoolR, slot::ip_node_gforce, 3LL * ig(kNodeCount));
  // Read only after the request above, which asks for three reals per node (1000 nodes give 3000);
  // the 3LL factor makes that product 64-bit.
  a.node_gforce = first_of(db_view(slot::ip_node_gforce));
  a.node_pforce = first_of(db_view(slot::ip_node_pforce));
  a.node_mass = first_of(db_view(slot::ip_node_mass));
  a.sburn_dimp = first_of(db_view(slot::ip_sburn_dimp));
  a.n_nodes = ig(kNodeCount);
  // Needs a.idata bound above; if that is null, the ranges keep their defaults.
  a.kinds = kind_ranges(a.idata);
  return a;
}

// Returns a reference to the one static pointer, so a caller switches stage timing on by assigning
// a record and off by assigning null. It starts as null.
StepStageSeconds*& step_stage_seconds() {
  static StepStageSeconds* record = nullptr;
  return record;
}

// The pointer to member selects which stage total this clock adds to. With no record set, the
// clock is never read.
StageClock::StageClock(double StepStageSeconds::*member) {
  StepStageSeconds* r = step_stage_seconds();
  if (r == nullptr) return;
  // The target is fixed here, so changing the record pointer later does not redirect a running
  // clock, and the record must outlive it.
  to_ = &(r->*member);
  start_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

StageClock::~StageClock() {
  if (to_ == nullptr) return;
  const int64_t end = std::chrono::steady_clock::now().time_since_epoch().count();
  using Tick = std::chrono::steady_clock::duration;
  *to_ += std::chrono::duration<double>(Tick(end - start_)).count();
}

// Scale factors lie one after another from kModelScaleFactorFirst, with quantities numbered from
// 1, so quantity 3 is two words past the first.
double speed_unit_factor() {
  return rg(kModelScaleFactorFirst + kQuantityVelocity - 1);
}

// The log flag matters only in a check run, where a value of 1 keeps the files on; a nonzero
// benchmark flag turns them off in either case.
bool output_files_on() {
  const bool check_without_log = ig(kCheckRunFlag) == 1 && ig(kLogFilesFlag) != 1;
  return !check_without_log && ig(kBenchmarkRun) == 0;
}

}  // namespace pdomain
