// Tracking of one SPH sub-domain as a jet: the axial jet (stations along an
// axis, fragments, tip, radial correction of surface particles) and the
// planar sheet (damping of the normal drift on a grid of nodes). The jet
// record is ip_pdomain_ijet (integers) and ip_pdomain_rjet (32-bit reals),
// both 1-based word numbers below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdomain {

// Record words of the axial jet.
namespace jet {
inline constexpr int32_t kEntry = 1, kFirst = 2, kLast = 3, kFragments = 4, kNx = 4, kNy = 5,
                         kInterval = 6, kCountdown = 7;
inline constexpr int32_t kX1 = 1, kX2 = 4, kRadius = 7, kVmin = 9, kVolume = 10, kImpulse = 11,
                         kLength = 12, kTipRef = 13, kMfMin = 15, kEccentricity = 16,
                         kOneMetrePerMs = 17, kTipVelocity = 21, kGain = 22, kPressure = 23,
                         kRate = 24;
// Planar sheet.
inline constexpr int32_t kX3 = 7, kHalfThickness = 10, kSheetGain = 11, kDampingTime = 12,
                         kSheetVolume = 13, kCorrection = 14;
inline constexpr int32_t kMinStations = 50, kMaxStations = 2000;
}  // namespace jet

// The clock of one cycle as the tracking sees it.
struct JetClock {
  double time = 0.0, dt = 0.0;
  bool start = false;      // the current time is the start time of the run
  bool ascii_due = false;  // a history row falls in this cycle
  bool frame_due = false;  // a result frame falls in this cycle
};

// Station data of one axial cycle, station k at index k - 1 (k = 1 .. n + 1).
// Sized once for the largest station count and reused every cycle.
struct JetStations {
  int32_t n = 0;
  double s0 = 0.0, lj = 0.0, tip = 0.0, vtip = 0.0, smax_all = 0.0, lv = 0.0;
  bool statistics = false;
  std::vector<double> count, mass, smaxb, vmaxb, occupied, fmass, rmin, sr, sw, radius, weight, va,
      vy, vz, pa, py, pz, erad, eax, m, pm, en, fy, fz;
  std::vector<int32_t> fragment, valid;
  JetStations();
  void clear(int32_t stations);
};

// The particle arrays one cycle reads and writes (global indices, 1-based;
// four values per particle; surface may be null: no surface data).
struct JetParticles {
  const float* coord = nullptr;
  float* velo = nullptr;
  const int32_t* leak = nullptr;
  const float* surface = nullptr;
};

// Steps of one axial cycle without files: the stations, fragments, tip,
// surface radius, means and strain rates, the radial correction, the
// cycle's results in the record and, when a row is due, the effective jet
// length.
void particle_sph_jet_track_(int32_t* ijet, float* rjet, const JetParticles& p,
                             const JetClock& clock, JetStations& st);
// Counts the surface refresh down (ijet word 7) and calls refresh when it
// falls below 1, starting it again at the update interval.
template <class Refresh>
void jet_surface_countdown(int32_t* ijet, Refresh&& refresh) {
  int32_t& left = ijet[jet::kCountdown - 1];
  left -= 1;
  if (left < 1) {
    refresh();
    left = ijet[jet::kInterval - 1];
  }
}
// The profile file of one frame, whole: unit-system records, the time, the
// ten label lines and one row per station.
std::string jet_profile_text(const JetStations& st, double time, double s_ref);
// Name of the profile file of frame n: the prefix, n without blanks, ".out".
std::string jet_profile_name(const std::string& prefix, int32_t frame);
// One history row of the axial jet "(5e13.3,i10)".
std::string jet_row_text(const int32_t* ijet, const float* rjet, double time, double lv);

// One planar cycle: the grid of nx x ny nodes (4 values each), the damping of
// the normal velocity and the accumulated correction in rjet word 14.
void particle_sph_jet_lsc_1_(const int32_t* ijet, float* rjet, const float* coord, float* velo,
                             const int32_t* leak, float* grid, int32_t nx, int32_t ny, double dt);
// Grid nodes along a sheet edge of the given length for particles of volume
// V: the edge over the spacing V^(1/3), at least 2 (also for V = 0).
int32_t jet_sheet_nodes(double length, double volume);
// The planar cycle on the model's arrays with its history row.
void particle_sph_jet_lsc_step_();

// Set-up helpers shared by both variants: the list entry, first and last
// particle of the SPH sub-domain with the ID among the first 100 entries (0
// when none), and the volume of its particles from its own SPH record.
struct JetSubdomain {
  int32_t entry = 0, first = 0, last = 0;
};
JetSubdomain jet_find_subdomain(const int32_t* ipart, int32_t entries, int32_t id);
double jet_particle_volume(const int32_t* idata, const int32_t* isph, const float* velo,
                           const double* mat_parm, int32_t first);

}  // namespace pdomain
