// Mass and energy moved outside the flux scheme: blocked cells emptied into
// their open neighbours' buffers, the limited release of every cell's
// buffers, and the pressure diffusion between open neighbours.
#include <algorithm>
#include <cmath>

#include "cfd/cfd_records.h"
#include "cfd/step/cfd_step.h"
#include "cfd/step/cfd_sweep.h"

using namespace cfd;
using namespace cfd::step;

namespace {

// Open neighbours (code not 2) of blocked cell c; a domain face counts the
// cell itself, which is blocked.
inline int open_neighbours(const int32_t* block, int64_t c, const std::array<int64_t, 6>& off) {
  int k = 0;
  for (int f = 0; f < 6; ++f) k += off[f] != 0 && block[c + off[f]] != 2;
  return k;
}

// Each open cell gathers the shares of its blocked neighbours that hold
// energy, in ascending cell number (the order of a pass over the blocked
// cells); then those blocked cells become near vacuum.
void empty_blocked_cells(const Grid& g, float* pres, float* densg, const int32_t* block,
                         float* enrg, float* ebuf, float* dbuf, float vacuum) {
  const float unit[3] = {1.0f, 1.0f, 1.0f};
  const Grid lattice = cells_of(g.nx, g.ny, g.nz, unit);
  sweep(lattice, [&](const Row& w) {
    for (int64_t i = 1; i <= g.nx; ++i) {
      const int64_t c = w.first + i - 1;
      if (block[c] == 2) continue;
      const std::array<int64_t, 6> off = offsets(g, w, i);
      // Ascending numbers: z-, y-, x-, x+, y+, z+.
      constexpr int kAscending[6] = {4, 2, 0, 1, 3, 5};
      float e = ebuf[c], d = dbuf[c];
      bool changed = false;
      for (int f : kAscending) {
        if (off[f] == 0) continue;
        const int64_t n = c + off[f];
        if (block[n] != 2 || !(enrg[n] > 0.0f)) continue;
        // The neighbour's own row position gives its clamped offsets.
        const int64_t ni = i + (f == 0 ? -1 : f == 1 ? 1 : 0);
        const Row nw = row_of(g, (n - (ni - 1)) / g.nx);
        const int k = open_neighbours(block, n, offsets(g, nw, ni));
        if (k == 0) continue;
        e += (enrg[n] + ebuf[n]) / float(k);
        d += (densg[n] + dbuf[n]) / float(k);
        changed = true;
      }
      if (changed) ebuf[c] = e, dbuf[c] = d;
    }
  });
  sweep(lattice, [&](const Row& w) {
    for (int64_t c = w.first, e = w.first + g.nx; c < e; ++c) {
      if (block[c] != 2 || !(enrg[c] > 0.0f)) continue;
      ebuf[c] = enrg[c] = dbuf[c] = pres[c] = 0.0f;
      densg[c] = vacuum;
    }
  });
}

// At most 5 % of the current value enters (or leaves) per step.
inline float release(float& value, float& buffer) {
  const float g = buffer, cap = 0.05f * value;
  if (g > 0.0f) {
    const float move = std::isnan(cap) ? g : std::min(g, cap);
    value += move, buffer -= move;
  } else if (g < 0.0f) {
    const float move = std::min(-g, cap);
    value -= move, buffer += move;
  }
  return g;
}

// Gas a buffer brings into a cell comes at rest: the cell's momentum stays
// (the velocity scaled by rho / (rho + d)) and the kinetic energy of the
// merge becomes internal energy. Gas that leaves takes its velocity.
inline void enter_at_rest(float* u, float& enrg, float rho_before, float rho_after) {
  const double s = double(rho_before) / double(rho_after);
  enrg += static_cast<float>(0.5 * double(rho_before) * double(squared(u)) * (1.0 - s));
  for (int d = 0; d < 3; ++d) u[d] = static_cast<float>(u[d] * s);
}

// Gas that enters or leaves a cell outside the transport carries no
// explosive: the detonation energy per volume that the cell holds (eoff
// times rho times eta) stays.
inline void keep_explosive(float& eoff, float rho_before, float rho_after) {
  if (eoff != 0.0f && rho_after > 0.0f) eoff = eoff * rho_before / rho_after;
}

}  // namespace

void cfd_block_flux_(const int32_t* idata, const float* rdata, float* pres, float* densg,
                     float* velo, const int32_t* block, float* enrg, float* ebuf, float* dbuf,
                     float* eoff,
                     int32_t nx, int32_t ny, int32_t nz) {
  const float unit[3] = {1.0f, 1.0f, 1.0f};
  const Grid g = cells_of(nx, ny, nz, unit);
  const bool blocking = word(idata, idata::kGeometryUpdateOn) == 1 &&
                        word(idata, idata::kGeometryUpdateInterval) != 0;
  const float vacuum = word(rdata, rdata::kAmbientDensity) / 1.3f * 1e-6f;
  if (blocking) empty_blocked_cells(g, pres, densg, block, enrg, ebuf, dbuf, vacuum);
  // The buffers of every source reach the gas at every step.
  sweep(g, [&](const Row& w) {
    for (int64_t c = w.first, e = w.first + g.nx; c < e; ++c) {
      if (ebuf[c] != 0.0f) release(enrg[c], ebuf[c]);
      if (dbuf[c] == 0.0f) continue;
      const float rho = densg[c];
      const float before = release(densg[c], dbuf[c]);
      keep_explosive(eoff[c], rho, densg[c]);
      if (densg[c] > rho && rho > 0.0f) enter_at_rest(velo + 4 * c, enrg[c], rho, densg[c]);
      const float after = dbuf[c];
      if (std::isnan(after) || (before > 0.0f && after < 0.0f) || (before < 0.0f && after > 0.0f))
        dbuf[c] = 0.0f;
    }
  });
}

void cfd_diffusion_(const int32_t* idata, const float* rdata, const float* pres, float* enrg,
                    float* densg, float* velo, float* mass, float* mom, float* ekin,
                    const int32_t* block, float* eoff, int32_t nx, int32_t ny, int32_t nz,
                    const float* cell_size, float step) {
  const Grid g = cells_of(nx, ny, nz, cell_size);
  const float h = std::min({cell_size[0], cell_size[1], cell_size[2]});
  const float volume = cell_size[0] * cell_size[1] * cell_size[2];
  float coefficient = std::min(0.2f * word(rdata, rdata::kAmbientSoundSpeed) * step / h, 0.01f);
  if (word(idata, idata::kImpulseOutputOn) == 1) coefficient *= 10.0f;
  // The gas a cell gives takes its velocity and kinetic energy along; each
  // pair's transfer is one product seen with opposite signs from its two
  // cells, so momentum is kept to rounding.
  sweep(g, [&](const Row& w) {
    for (int64_t i = 1; i <= g.nx; ++i) {
      const int64_t c = w.first + i - 1;
      float de[6] = {}, drho[6] = {};
      const float* uc = velo + 4 * c;
      const float rc = densg[c];
      double p[3] = {double(rc) * uc[0], double(rc) * uc[1], double(rc) * uc[2]};
      double k = 0.5 * double(rc) * double(squared(uc));
      if (block[c] != 2) {
        const std::array<int64_t, 6> off = offsets(g, w, i);
        const float pc = pres[c];
        for (int f = 0; f < 6; ++f) {
          const int64_t n = c + off[f];
          if (block[n] == 2) continue;
          const float pn = pres[n], rn = densg[n];
          const float weight = coefficient * std::fabs(pc - pn) / (std::fabs(pc) + std::fabs(pn));
          const float* u = uc;
          float moved = 0.0f;
          if (pc > pn && rc > rn) {
            drho[f] = -weight * rc, de[f] = -weight * enrg[c];
            moved = -(weight * rc);
          } else if (pc < pn && rc < rn) {
            drho[f] = weight * rn, de[f] = weight * enrg[n];
            moved = weight * rn, u = velo + 4 * n;
          }
          if (moved == 0.0f) continue;
          for (int d = 0; d < 3; ++d) p[d] += double(moved * u[d]);
          k += 0.5 * double(moved * squared(u));
        }
      }
      // Per direction first, so that mirrored cells see the same sums.
      mass[2 * c] = (de[0] + de[1]) + (de[2] + de[3]) + (de[4] + de[5]);
      mass[2 * c + 1] = (drho[0] + drho[1]) + (drho[2] + drho[3]) + (drho[4] + drho[5]);
      for (int d = 0; d < 3; ++d) mom[3 * c + d] = static_cast<float>(p[d] * volume);
      ekin[c] = static_cast<float>(k * volume);
    }
  });
  // Velocity from the smoothed momentum; the kinetic energy the merge of
  // gas at different velocities loses becomes internal energy.
  sweep(g, [&](const Row& w) {
    for (int64_t c = w.first, e = w.first + g.nx; c < e; ++c) {
      const float rho = densg[c];
      densg[c] += mass[2 * c + 1];
      keep_explosive(eoff[c], rho, densg[c]);
      const float m = densg[c] * volume;
      float* u = velo + 4 * c;
      for (int d = 0; d < 3; ++d) u[d] = m > 0.0f ? mom[3 * c + d] / m : 0.0f;
      const float kinetic = 0.5f * m * squared(u);
      enrg[c] = std::max(enrg[c] + mass[2 * c] + (ekin[c] - kinetic) / volume, 0.0f);
    }
  });
}
