// The stages of the gas step on the CPU, in the order a gas step runs them.
// Every stage is one or a few parallel sweeps over the grid that write only
// the cell they visit; the results do not depend on the thread count.
//
// Records are passed as their first word (`ip_cfd_idata`, `ip_cfd_rdata`,
// `ip_cfd_ibc`, `ip_cfd_rbc`, numbered from 1 in cfd_records.h); cell arrays
// as their first value; cell sizes and the domain's lower corner as three
// singles; `step` is the gas step size. The gas totals and the gas time
// step are the globals of rglobal_ (kCfdEnergyFirst.., kCfdTimeStep).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "cfd/cfd_grid.h"

// Face density ratios (six per cell, x-, x+, y-, y+, z-, z+): the limited
// face density over the cell density, blended toward 1 by the direction of
// the density gradient; 0 on the faces of blocked cells.
void cfd_flux_sf_(const float* densg, float* sf, const int32_t* block, int32_t nx, int32_t ny,
                  int32_t nz);

// Velocity from the central pressure gradient over the step: blocked cells
// stop, blocked neighbours act as walls, open domain faces see the
// characteristic pressure. The work that the density floor of a light cell
// beside dense gas keeps from its velocity goes into its internal energy.
void cfd_velocity_update_(const int32_t* idata, const float* rdata, const float* pres, float* velo,
                          const float* densg, const int32_t* block, float* enrg, const float* ohm,
                          int32_t nx, int32_t ny, int32_t nz, const float* cell_size, float step);

// Emptying of blocked cells into their open neighbours' buffers (only when
// the structure blocks cells: geometry update on with a nonzero interval),
// then the release of every cell's buffers at most 5 % per step. The gas a
// buffer brings holds no explosive (eoff keeps the cell's detonation energy)
// and comes at rest (the cell's momentum stays).
void cfd_block_flux_(const int32_t* idata, const float* rdata, float* pres, float* densg,
                     float* velo, const int32_t* block, float* enrg, float* ebuf, float* dbuf,
                     float* eoff, int32_t nx, int32_t ny, int32_t nz);

// Divergence, lighting, cell masses, compression and the first half of the
// pressure work; the divergence limit of the gas time step. A lit cell
// releases the detonation energy it holds (eoff times its explosive mass).
void cfd_density_and_energy_update_(const float* velo, float* densg, const float* eta, float* mass,
                                    float* enrg, const float* pres, float* etot, float* rate,
                                    float* tdet, float* eoff, int32_t nx, int32_t ny, int32_t nz,
                                    const float* cell_size, float step);

// Donor-cell transport of the cell totals, recovery, equation of state (ideal
// gas and JWL), second half of the pressure work, the gas totals and the gas
// time step; writes max_sound_speed, max_gas_speed and total_momentum. The
// detonation energy still held (eoff per explosive mass) moves with the
// explosive, `echem` (one value per cell) being its work space; explosive
// carried into a lit cell burns there at once.
void cfd_advection_(const int32_t* idata, float* rdata, float* pres, float* velo, float* enrg,
                    float* densg, float* mom, float* mass, float* ekin, float* eta, float* etot,
                    const float* sf, const float* tdet, const float* rate, float* ohm, float* otot,
                    float* eoff, float* echem, int32_t nx, int32_t ny, int32_t nz,
                    const float* cell_size, float step);

// Exchange of mass and energy between open neighbours down the pressure
// difference; the gas exchanged takes its giver's velocity, so momentum is
// kept, and the kinetic energy the merge loses becomes internal energy.
// `mass` (energy and density change per cell), `mom` and `ekin` (the cell's
// new momentum and its kinetic energy before the merge) are work space. The
// gas exchanged holds no explosive: eoff keeps the cell's detonation energy.
void cfd_diffusion_(const int32_t* idata, const float* rdata, const float* pres, float* enrg,
                    float* densg, float* velo, float* mass, float* mom, float* ekin,
                    const int32_t* block, float* eoff, int32_t nx, int32_t ny, int32_t nz,
                    const float* cell_size, float step);

// State and source regions of CFD_STATE and CFD_SOURCE at the current time.
void cfd_bc_(const int32_t* idata, const int32_t* ibc, float* rbc, const float* velo, float* pres,
             float* enrg, float* ebuf, float* densg, float* ohm, float* cv, int32_t nx, int32_t ny,
             int32_t nz, const float* cell_size, const float* domain_min);

// The wind tunnel's inflow along +x at the current time.
void cfd_wind_tunnel_(float* rdata, float* densg, float* enrg, float* ohm, float* velo, float* ebuf,
                      float* pres, const int32_t* block, int32_t curve, int32_t curve_2, int32_t nx,
                      int32_t ny, int32_t nz);

// One gas step of size `step` on the CPU over the named arrays: the stages
// above in their order, the buffered release at every step and the wind
// tunnel right after the regions.
void cfd_cpu_step_(float step);

namespace cfd::step {

// The named arrays of the gas step and the grid of the domain.
struct GasArrays {
  Grid grid;
  int32_t* idata = nullptr;
  float* rdata = nullptr;
  float *densg = nullptr, *pres = nullptr, *enrg = nullptr, *ohm = nullptr, *velo = nullptr,
        *sf = nullptr, *mass = nullptr, *mom = nullptr, *etot = nullptr, *otot = nullptr,
        *ekin = nullptr, *eta = nullptr, *tdet = nullptr, *rate = nullptr, *eoff = nullptr,
        *ebuf = nullptr, *dbuf = nullptr, *cv = nullptr, *echem = nullptr;
  int32_t* block = nullptr;
  int32_t* ibc = nullptr;  // with state or source regions only
  float* rbc = nullptr;
  static GasArrays named();
};

// The stages of a CPU gas step in their order; the regions and the wind
// tunnel do nothing without their commands.
enum class Stage {
  kFaceRatios,
  kVelocity,
  kBuffers,
  kCompression,
  kAdvection,
  kDiffusion,
  kRegions,
  kWindTunnel
};
inline constexpr int kStageCount = 8;
void run_stage(Stage stage, const GasArrays& arrays, float step);

// Pressure of the JWL products law on top of the ideal gas (omega E), and
// the squared sound speed, for explosive fraction eta at relative volume v.
struct PressureAndSound {
  float p, c2;
};
PressureAndSound jwl_state(float omega, float e, float rho, float eta, float v, float a, float b,
                           float r1, float r2);

// Ends the run over a cell the gas step cannot go on with: the last output,
// then a message naming CFD_DOMAIN, its note the cell, `what` and the named
// values, and exit code 1.
struct NamedValue {
  std::string_view name;
  double value;
};
[[noreturn]] void stop_at_cell(int64_t i, int64_t j, int64_t k, std::string_view what,
                               std::initializer_list<NamedValue> values);

}  // namespace cfd::step
