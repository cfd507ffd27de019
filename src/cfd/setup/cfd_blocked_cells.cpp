// Cells blocked by the structure at set-up: the coupled elements (shells
// included) sampled into the cell codes, the particle-domain blocking, the
// thick-structure treatment with the gas of partly blocked cells taken from
// their open neighbours, and the emptying of blocked cells.
#include <algorithm>
#include <array>

#include "cfd/cfd_blocking.h"
#include "cfd/cfd_coupling.h"
#include "cfd/cfd_records.h"
#include "cfd/setup/cfd_setup.h"
#include "database.h"
#include "globals.h"

namespace cfd {
namespace {

template <class T>
T* cells_of(slot::S k) {
  return &db_at(k, 1);
}

template <class T>
const T* optional_data(const DbView<T>& v) {
  return v.size() > 0 ? v.data() : nullptr;
}

void particle_blocking(const Grid& g, int32_t* codes) {
  if (ig(kParticleDomainCount) == 0) return;
  init_cfd_sph_geometry_block_(&db_at(slot::ip_cfd_idata, 1), &db_at(slot::ip_cfd_rdata, 1), codes,
                               optional_data(db_view(slot::ip_pdomain_idata)),
                               optional_data(db_view(slot::ip_pdomain_coord)),
                               optional_data(db_view(slot::ip_pdomain_leak)), g.nx, g.ny, g.nz,
                               g.lower.data(), g.size.data());
}

// Mode thick: a partly blocked cell takes the gas of its open neighbours; a
// share of an explosive's gas at a tenth of its density and energy.
void average_partly_blocked(const Grid& g, const int32_t* codes) {
  float* dens = cells_of<float>(slot::ip_cfd_densg);
  float* eta = cells_of<float>(slot::ip_cfd_eta);
  float* enrg = cells_of<float>(slot::ip_cfd_enrg);
  // Only partly blocked cells are written and only open cells read.
  for_each_cell(g, [&](int64_t i, int64_t j, int64_t k, int64_t c) {
    if (codes[c] != kCodePartly) return;
    int32_t open = 0;
    double s_rho_eta = 0.0, s_rho = 0.0, s_e = 0.0;
    for (int64_t nb : face_neighbours(g, i, j, k)) {
      if (codes[nb] != kCodeOpen) continue;
      ++open;
      s_rho_eta += double(dens[nb]) * double(eta[nb]);
      s_rho += dens[nb];
      s_e += enrg[nb];
    }
    if (open == 0) return;
    if (s_rho_eta > 0.0) {
      eta[c] = static_cast<float>(s_rho_eta / s_rho);
      enrg[c] = static_cast<float>(0.1 * s_e / open);
      dens[c] = static_cast<float>(0.1 * s_rho / open);
    } else {
      eta[c] = 0.0f;
      enrg[c] = static_cast<float>(s_e / open);
      dens[c] = static_cast<float>(s_rho / open);
    }
  });
}

// The undetonated energy that the cells of a code hold (e_off rho eta V), in
// cell order.
double held_explosive(const Grid& g, const int32_t* codes, int32_t code) {
  const float* dens = cells_of<float>(slot::ip_cfd_densg);
  const float* eta = cells_of<float>(slot::ip_cfd_eta);
  const float* eoff = cells_of<float>(slot::ip_cfd_eoff);
  double held = 0.0;
  for (int64_t c = 0; c < g.n; ++c)
    if (codes[c] == code && eta[c] != 0.0f)
      held += double(eoff[c]) * double(dens[c]) * double(eta[c]);
  return held * g.volume();
}

}  // namespace

void init_cfd_blocked_cells_(const Grid& g) {
  int32_t* codes = &db_at(slot::ip_cfd_block, 1);
  std::fill_n(codes, g.n, kCodeOpen);
  const int32_t mode = structure_mode(db_at(slot::ip_cfd_idata, idata::kThickStructureMode));
  const int32_t elements = db_at(slot::ip_cfd_idata, idata::kCoupledElementCount);
  if (elements > 0) {
    const DbView<double> centres = db_view(slot::ip_face_center);
    mark_structure_cells(
        g, mode, std::span<const int32_t>(&db_at(slot::ip_cfd_solid, 1), 2 * size_t(elements)),
        optional_data(centres), codes, kSetupSampling);
  }
  if (mode == kMixed) octants_to_codes(g, codes);
  particle_blocking(g, codes);
  if (mode == kThick) {
    close_enclosed_cells(g, codes);
    // The explosive the averaging takes from (or gives to) partly blocked
    // cells leaves (or joins) the undetonated total.
    const double before = held_explosive(g, codes, kCodePartly);
    average_partly_blocked(g, codes);
    rg(kCfdEnergyFirst + 2) += held_explosive(g, codes, kCodePartly) - before;
  } else {
    wall_layer(g, codes);
  }
}

// Blocked cells hold the structure: no gas, no explosive.
void init_cfd_empty_blocked_cells_(const Grid& g) {
  const int32_t* codes = &db_at(slot::ip_cfd_block, 1);
  float* dens = cells_of<float>(slot::ip_cfd_densg);
  float* eta = cells_of<float>(slot::ip_cfd_eta);
  float* enrg = cells_of<float>(slot::ip_cfd_enrg);
  float* ohm = cells_of<float>(slot::ip_cfd_ohm);
  float* pres = cells_of<float>(slot::ip_cfd_pres);
  const float vacuum =
      static_cast<float>(double(db_at(slot::ip_cfd_rdata, rdata::kAmbientDensity)) / 1.3 * 1e-6);
  const int64_t n = g.n;
  // The explosive of an emptied cell leaves the undetonated total: no cell
  // holds it any more (a part's charge brings it back when its elements turn
  // into gas).
  rg(kCfdEnergyFirst + 2) -= held_explosive(g, codes, kCodeBlocked);
#pragma omp parallel for schedule(static)
  for (int64_t c = 0; c < n; ++c) {
    if (codes[c] != kCodeBlocked) continue;
    enrg[c] = 0.0f;
    ohm[c] = 0.0f;
    eta[c] = 0.0f;
    dens[c] = vacuum;
    // No energy and no gas: no pressure either.
    pres[c] = 0.0f;
  }
}

}  // namespace cfd
