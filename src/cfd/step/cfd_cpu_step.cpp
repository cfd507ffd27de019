// One gas step on the CPU over the named cell arrays, the stages in their
// order: face ratios, velocity, blocked cells and buffers, compression,
// transport, diffusion, state and source regions, wind tunnel.
#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_step.h"
#include "database.h"

namespace cfd::step {

namespace {

// Slots are indexed from 1, so the address of element 1 is the base pointer that the stages index
// from 0.
template <class K>
auto* first(K k) {
  return &db_at(k, 1);
}

}  // namespace

GasArrays GasArrays::named() {
  GasArrays s;
  s.grid = domain_grid();
  s.idata = first(slot::ip_cfd_idata);
  s.rdata = first(slot::ip_cfd_rdata);
  s.densg = first(slot::ip_cfd_densg), s.pres = first(slot::ip_cfd_pres);
  s.enrg = first(slot::ip_cfd_enrg), s.ohm = first(slot::ip_cfd_ohm);
  s.velo = first(slot::ip_cfd_velo), s.sf = first(slot::ip_cfd_sf);
  s.mass = first(slot::ip_cfd_mass), s.mom = first(slot::ip_cfd_mom);
  s.etot = first(slot::ip_cfd_etot), s.otot = first(slot::ip_cfd_otot);
  s.ekin = first(slot::ip_cfd_ekin), s.eta = first(slot::ip_cfd_eta);
  s.tdet = first(slot::ip_cfd_tdet), s.rate = first(slot::ip_cfd_rate);
  s.eoff = first(slot::ip_cfd_eoff), s.ebuf = first(slot::ip_cfd_ebuf);
  s.dbuf = first(slot::ip_cfd_dbuf), s.cv = first(slot::ip_cfd_cv);
  // The detonation energy totals use the diff slot. The transport writes each cell from eoff and
  // mass before the recovery reads it, so earlier contents do not matter to that stage.
  s.echem = first(slot::ip_cfd_diff);
  s.block = first(slot::ip_cfd_block);
  // Record numbers count from 1, hence the -1. The regions stage repeats this test before it
  // passes ibc and rbc, so the two conditions must stay alike.
  if (s.idata[idata::kStateSourceCount - 1] != 0)
    s.ibc = first(slot::ip_cfd_ibc), s.rbc = first(slot::ip_cfd_rbc);
  return s;
}

void run_stage(Stage stage, const GasArrays& s, float step) {
  const int32_t nx = s.grid.nx, ny = s.grid.ny, nz = s.grid.nz;
  const float* size = s.grid.size.data();
  switch (stage) {
    case Stage::kFaceRatios:
      cfd_flux_sf_(s.densg, s.sf, s.block, nx, ny, nz);
      break;
    case Stage::kVelocity:
      cfd_velocity_update_(s.idata, s.rdata, s.pres, s.velo, s.densg, s.block, s.enrg, s.ohm, nx,
                           ny, nz, size, step);
      break;
    // Runs before compression, which takes the cell masses from densg, so gas released from the
    // buffers is transported in the same step.
    case Stage::kBuffers:
      cfd_block_flux_(s.idata, s.rdata, s.pres, s.densg, s.velo, s.block, s.enrg, s.ebuf, s.dbuf, s.eoff,
                      nx, ny, nz);
      break;
    // Leaves mass, etot and rate for advection. It also overwrites the gas time step, which
    // advection can then only lower: a largest divergence of 100 sets 0.1 / 100 = 0.001.
    case Stage::kCompression:
      cfd_density_and_energy_update_(s.velo, s.densg, s.eta, s.mass, s.enrg, s.pres, s.etot, s.rate,
                                     s.tdet, s.eoff, nx, ny, nz, size, step);
      break;
    case Stage::kAdvection:
      cfd_advection_(s.idata, s.rdata, s.pres, s.velo, s.enrg, s.densg, s.mom, s.mass, s.ekin,
                     s.eta, s.etot, s.sf, s.tdet, s.rate, s.ohm, s.otot, s.eoff, s.echem, nx, ny,
                     nz, size, step);
      break;
    // Works on the pressure advection has just recovered, and reuses mass as scratch for the
    // energy and density changes. From here on mass no longer holds cell masses, until compression
    // refills it.
    case Stage::kDiffusion:
      cfd_diffusion_(s.idata, s.rdata, s.pres, s.enrg, s.densg, s.velo, s.mass, s.mom, s.ekin,
                     s.block, s.eoff, nx, ny, nz, size, step);
      break;
    case Stage::kRegions:
      if (s.idata[idata::kStateSourceCount - 1] != 0)
        cfd_bc_(s.idata, s.ibc, s.rbc, s.velo, s.pres, s.enrg, s.ebuf, s.densg, s.ohm, s.cv, nx, ny,
                nz, size, s.grid.lower.data());
      break;
    case Stage::kWindTunnel:
      // Curve number 0 means no wind tunnel; the second curve number is passed on untested.
      if (const int32_t curve = s.idata[idata::kWindTunnelCurve - 1]; curve != 0)
        cfd_wind_tunnel_(s.rdata, s.densg, s.enrg, s.ohm, s.velo, s.ebuf, s.pres, s.block, curve,
                         s.idata[idata::kWindTunnelCurve2 - 1], nx, ny, nz);
      break;
  }
}

}  // namespace cfd::step

// The stage values themselves, from 0 up, set the order of execution, so renumbering the enum
// reorders the step. All stages get the same step length; a new limit stored on the way does not
// change the step in progress.
void cfd_cpu_step_(float step) {
  using namespace cfd::step;
  const GasArrays arrays = GasArrays::named();
  for (int k = 0; k < kStageCount; ++k) run_stage(static_cast<Stage>(k), arrays, step);
}
