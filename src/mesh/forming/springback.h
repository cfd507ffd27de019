// Springback: the damped settling phase after the termination time. Once the
// time reaches the termination time with the springback flag set, every
// cycle adds its step to the time since the last sample; at each sample the
// largest node displacement since the phase started is recorded, the
// dominant frequency of the internal energy is estimated every 50 samples,
// the velocities are damped whenever the kinetic energy has fallen since the
// previous sample, and the flag is cleared once the largest displacement has
// settled.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// Words of ip_sback_data (1-based).
namespace sback {
inline constexpr int kTolerance = 1;
inline constexpr int kSampleInterval = 2;
inline constexpr int kDampingFactor = 3;
inline constexpr int kTimeSinceSample = 4;
inline constexpr int kPreviousKinetic = 5;
inline constexpr int kStartMarker = 6;
inline constexpr int kDataWords = 20;
inline constexpr int kCardReals = 8;
// Energy samples per frequency estimate, and the highest harmonic scanned.
inline constexpr int32_t kWindow = 50;
inline constexpr int32_t kHarmonics = 50;
inline constexpr double kWindowFactor = 0.1;
// The convergence test starts after this many displacement samples and looks
// at the last kRecent of them.
inline constexpr int32_t kFirstTestAfter = 10;
inline constexpr int32_t kRecent = 6;
}  // namespace sback

// Run state of the phase; not model data and not in the restart dump, so a
// continued run starts the phase afresh. The displacement history keeps what
// the convergence test reads: its running maximum and the last six samples.
struct SpringbackRun {
  std::array<double, sback::kWindow> energy{};        // samples of the current window
  std::array<double, sback::kHarmonics> amplitude{};  // of the last frequency scan
  std::array<double, sback::kRecent> recent{};        // H(i-5) ... H(i), by i mod 6
  double largest = 0.0;                               // max(0, H(1), ..., H(i))
  int32_t energy_samples = 0;
  int32_t displacement_samples = 0;
};
SpringbackRun& springback_run_();

// Mean of the n samples s and the amplitudes of harmonics 1 ... min(kmax, n)
// of the discrete scan with angles theta_k = pi c k / (n - 1) into amp (its
// first entries). Fewer than two samples hold no harmonic: amplitudes 0.
void fourier_(std::span<const double> s, double& mean, std::span<double> amp, int32_t n,
              int32_t kmax, double c);

// The damping factor of a frequency scan: k* = the harmonic of the largest
// amplitude (the first on ties, 0 when all are 0), v = exp(-pi k* / 10000),
// which is exp(-0.1 pi g u) with g = 0.1 * 0.5 k* / (50 u) for any sample
// interval u (also 0).
double springback_damping_factor_(std::span<const double> amplitudes);

// The energy totals a sample reads from the energy balance.
struct SpringbackEnergies {
  double internal = 0.0;  // internal energy of the elements
  double kinetic = 0.0;   // kinetic energy of the deformable bodies with added mass
  double physical = 0.0;  // physical kinetic energy of the deformable bodies
};

// One cycle of the phase on the given arrays (ip_sback_data with 20 words,
// ip_sback_coord, ip_node_disp, ip_node_velo and ip_node_acc with three words
// per node). `energies` is asked for current totals at a sample only; the
// damping scales its two kinetic totals by v^2 and they are handed back
// through `damped`. Reads the time, the termination time, the previous step
// and the springback flag from the global records; clears the flag when the
// phase has converged.
void springback_1_(std::span<double> sback_data, std::span<double> sback_coord,
                   std::span<const double> disp, std::span<double> velo, std::span<double> acc,
                   SpringbackEnergies (*energies)(), void (*damped)(const SpringbackEnergies&));

// Set-up of the phase from the command's card (ip_sback_data's first words),
// at the build and at a restart: the run state starts afresh, and the card is
// checked in the context of the command (a tolerance of 0 or below can never
// be met, a negative sample interval means nothing: both stop with message
// 256).
void springback_setup_(std::span<const double> card);
