// One gas step on the CPU over the named cell arrays, the stages in their
// order: face ratios, velocity, blocked cells and buffers, compression,
// transport, diffusion, state and source regions, wind tunnel.
#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_step.h"
#include "database.h"

using namespace cfd;

namespace {

template <class K>
auto* first(K k) {
  return &db_at(k, 1);
}

}  // namespace

void cfd_cpu_step_(float step) {
  const Grid g = domain_grid();
  int32_t* idata = first(slot::ip_cfd_idata);
  float* rdata = first(slot::ip_cfd_rdata);
  const float* size = g.size.data();
  const float* lower = g.lower.data();
  float *densg = first(slot::ip_cfd_densg), *pres = first(slot::ip_cfd_pres),
        *enrg = first(slot::ip_cfd_enrg), *ohm = first(slot::ip_cfd_ohm),
        *velo = first(slot::ip_cfd_velo), *sf = first(slot::ip_cfd_sf),
        *mass = first(slot::ip_cfd_mass), *mom = first(slot::ip_cfd_mom),
        *etot = first(slot::ip_cfd_etot), *otot = first(slot::ip_cfd_otot),
        *ekin = first(slot::ip_cfd_ekin), *eta = first(slot::ip_cfd_eta),
        *tdet = first(slot::ip_cfd_tdet), *rate = first(slot::ip_cfd_rate),
        *eoff = first(slot::ip_cfd_eoff), *ebuf = first(slot::ip_cfd_ebuf),
        *dbuf = first(slot::ip_cfd_dbuf), *cv = first(slot::ip_cfd_cv);
  const int32_t* block = first(slot::ip_cfd_block);
  const int32_t nx = g.nx, ny = g.ny, nz = g.nz;
  cfd_flux_sf_(densg, sf, block, nx, ny, nz);
  cfd_velocity_update_(idata, rdata, pres, velo, densg, block, enrg, ohm, nx, ny, nz, size, step);
  cfd_block_flux_(idata, rdata, pres, densg, block, enrg, ebuf, dbuf, eoff, nx, ny, nz);
  cfd_density_and_energy_update_(rdata, velo, densg, eta, mass, enrg, pres, etot, rate, tdet, eoff,
                                 nx, ny, nz, size, step);
  cfd_advection_(idata, rdata, pres, velo, enrg, densg, mom, mass, ekin, eta, etot, sf, tdet, rate,
                 ohm, otot, eoff, first(slot::ip_cfd_diff), nx, ny, nz, size, step);
  cfd_diffusion_(idata, rdata, pres, enrg, densg, mass, block, eoff, nx, ny, nz, size, step);
  if (idata[idata::kStateSourceCount - 1] != 0)
    cfd_bc_(idata, rdata, first(slot::ip_cfd_ibc), first(slot::ip_cfd_rbc), velo, pres, enrg,
            ebuf, densg, ohm, cv, nx, ny, nz, size, lower);
  if (const int32_t curve = idata[idata::kWindTunnelCurve - 1]; curve != 0)
    cfd_wind_tunnel_(rdata, idata, densg, enrg, ohm, velo, ebuf, pres, block, curve,
                     idata[idata::kWindTunnelCurve2 - 1], nx, ny, nz);
}
