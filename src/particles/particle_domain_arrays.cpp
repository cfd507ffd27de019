// Binding of the particle arrays of one particle cycle and the small global
// queries the stages share.
#include "database.h"
#include "globals.h"
#include "particles/particle_domain.h"
#include "units_system.h"

namespace pdomain {
namespace {
// Collects raw pointers to the database arrays that the particle stages work on, together with the
// node count and the particle count of each kind, and answers two small questions from the global
// flags and factors. An array slot whose view is empty comes out as a null pointer, so a stage can
// test the pointer instead of asking the database again. The counts are read through the integer
// record just bound, which makes that binding the first step. The speed factor and the output
// switch depend on globals alone and need no binding.
template <class T>
T* bound(DbView<T> view) {
  return view.size() > 0 ? view.data() : nullptr;
}
}  // namespace

// Reads the counts from the first four words of the record, so with several 100-word domain
// records only the first one is consulted.
KindRanges kind_ranges(const int32_t* idata) {
  KindRanges k;
  // An empty integer slot arrives here as null; the default-constructed ranges are then returned
  // and nothing is dereferenced.
  if (idata == nullptr) return k;
  // Word numbers are 1-based, hence the - 1: kAirCount is 1 and reads idata[0], kSphCount is 4 and
  // reads idata[3].
  k.n_air = idata[dint::kAirCount - 1];
  k.n_he = idata[dint::kHeCount - 1];
  k.n_soil = idata[dint::kSoilCount - 1];
  k.n_sph = idata[dint::kSphCount - 1];
  return k;
}

// The pointers are a snapshot taken at the call: nothing here refreshes them if a slot's storage
// is moved later, so bind again after such a change.
ParticleArrays bind_particle_arrays() {
  ParticleArrays a;
  a.idata = bound(db_view(slot::ip_pdomain_idata));
  a.rdata = bound(db_view(slot::ip_pdomain_rdata));
  a.subid = bound(db_view(slot::ip_pdomain_subid));
  a.coord = bound(db_view(slot::ip_pdomain_coord));
  a.velo = bound(db_view(slot::ip_pdomain_velo));
  a.mass = bound(db_view(slot::ip_pdomain_mass));
  a.crad = bound(db_view(slot::ip_pdomain_crad));
  a.vthermal = bound(db_view(slot::ip_pdomain_vthermal));
  a.hist = bound(db_view(slot::ip_pdomain_hist));
  a.stress = bound(db_view(slot::ip_pdomain_stress));
  a.cfd_sph_vec = bound(db_view(slot::ip_cfd_sph_vec));
  a.type = bound(db_view(slot::ip_pdomain_type));
  a.dens = bound(db_view(slot::ip_pdomain_dens));
  a.pres = bound(db_view(slot::ip_pdomain_pres));
  a.dens0 = bound(db_view(slot::ip_pdomain_dens0));
  a.pres0 = bound(db_view(slot::ip_pdomain_pres0));
  a.bukpres = bound(db_view(slot::ip_pdomain_bukpres));
  a.bukvelo = bound(db_view(slot::ip_pdomain_bukvelo));
  a.bukmass = bound(db_view(slot::ip_pdomain_bukmass));
  a.bukcvol = bound(db_view(slot::ip_pdomain_bukcvol));
  a.bukrmax = bound(db_view(slot::ip_pdomain_bukrmax));
  a.bukvmax = bound(db_view(slot::ip_pdomain_bukvmax));
  a.rad = bound(db_view(slot::ip_pdomain_rad));
  a.eint = bound(db_view(slot::ip_pdomain_eint));
  a.xi = bound(db_view(slot::ip_pdomain_xi));
  a.ascii = bound(db_view(slot::ip_pdomain_ascii));
  a.ptr_pbuk = bound(db_view(slot::ip_pdomain_ptr_pbuk));
  a.collide = bound(db_view(slot::ip_pdomain_collide));
  a.pbuk = bound(db_view(slot::ip_pdomain_pbuk));
  a.leak = bound(db_view(slot::ip_pdomain_leak));
  a.clist = bound(db_view(slot::ip_pdomain_clist));
  a.cdisp = bound(db_view(slot::ip_pdomain_cdisp));
  a.force = bound(db_view(slot::ip_pdomain_force));
  a.fforce = bound(db_view(slot::ip_pdomain_fforce));
  a.dforce = bound(db_view(slot::ip_pdomain_dforce));
  a.mdisp = bound(db_view(slot::ip_pdomain_mdisp));
  a.active = bound(db_view(slot::ip_pdomain_active));
  a.edet = bound(db_view(slot::ip_pdomain_edet));
  a.tdet = bound(db_view(slot::ip_pdomain_tdet));
  a.cinit = bound(db_view(slot::ip_pdomain_cinit));
  a.cmat_soil = bound(db_view(slot::ip_pdomain_cmat_soil));
  a.element = bound(db_view(slot::ip_pdomain_element));
  a.fdet = bound(db_view(slot::ip_pdomain_fdet));
  a.tdeath = bound(db_view(slot::ip_pdomain_tdeath));
  a.ini_coord = bound(db_view(slot::ip_pdomain_ini_coord));
  a.clamp = bound(db_view(slot::ip_pdomain_clamp));
  a.vdet = bound(db_view(slot::ip_pdomain_vdet));
  a.xdet = bound(db_view(slot::ip_pdomain_xdet));
  a.reactant = bound(db_view(slot::ip_pdomain_reactant));
  a.oxygen = bound(db_view(slot::ip_pdomain_oxygen));
  a.isph = bound(db_view(slot::ip_pdomain_isph));
  a.rsph = bound(db_view(slot::ip_pdomain_rsph));
  a.csup_active = bound(db_view(slot::ip_csup_active));
  a.csup_gpu_nactive = bound(db_view(slot::ip_csup_gpu_nactive));
  a.csup_norm = bound(db_view(slot::ip_csup_norm));
  a.node_coord = bound(db_view(slot::ip_node_coord));
  a.node_force = bound(db_view(slot::ip_node_force));
  a.node_gforce = bound(db_view(slot::ip_node_gforce));
  a.node_pforce = bound(db_view(slot::ip_node_pforce));
  a.node_mass = bound(db_view(slot::ip_node_mass));
  a.sburn_dimp = bound(db_view(slot::ip_sburn_dimp));
  a.n_nodes = ig(kNodeCount);
  // Must follow the binding of a.idata, which it reads.
  a.kinds = kind_ranges(a.idata);
  return a;
}

double speed_unit_factor() {
  // Quantities are numbered from 1, so quantity 1 sits at kModelScaleFactorFirst itself.
  return rg(kModelScaleFactorFirst + kQuantityVelocity - 1);
}

// A nonzero benchmark flag turns output off whatever the other two flags say.
bool output_files_on() {
  // With check flag 1, log flag 0 gives true and suppresses output, while log flag 1 gives false
  // and leaves the decision to the benchmark flag.
  const bool check_without_log = ig(kCheckRunFlag) == 1 && ig(kLogFilesFlag) != 1;
  return !check_without_log && ig(kBenchmarkRun) == 0;
}

}  // namespace pdomain
