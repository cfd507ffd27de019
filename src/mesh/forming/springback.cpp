// Springback phase after the termination time: sampling of the largest node
// displacement since the start of the phase, the convergence test on its
// recent spread, the frequency scan of the internal energy and the damping
// of the nodal velocities.
#include "mesh/forming/springback.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "keyword_ids.h"
#include "mesh_entry.h"
#include "messages.h"

namespace {

// Below this many node entries a thread team costs more than the loop.
constexpr int64_t kParallelEntries = 3 * 4096;

// Start step: the velocities 0, the displacements of the start saved.
void start_phase(std::span<double> coord, std::span<const double> disp, std::span<double> velo) {
  const int64_t n = static_cast<int64_t>(velo.size());
#pragma omp parallel for schedule(static) if (n > kParallelEntries)
  for (int64_t k = 0; k < n; ++k) {
    velo[k] = 0.0;
    coord[k] = disp[k];
  }
}

// The largest distance of a node from its displacement at the start.
double largest_displacement(std::span<const double> coord, std::span<const double> disp) {
  const int64_t nodes = static_cast<int64_t>(disp.size()) / 3;
  double largest = 0.0;
#pragma omp parallel for schedule(static) reduction(max : largest) if (3 * nodes > kParallelEntries)
  for (int64_t i = 0; i < nodes; ++i) {
    const double dx = disp[3 * i] - coord[3 * i];
    const double dy = disp[3 * i + 1] - coord[3 * i + 1];
    const double dz = disp[3 * i + 2] - coord[3 * i + 2];
    largest = std::max(largest, std::sqrt(dx * dx + dy * dy + dz * dz));
  }
  return largest;
}

// Steps 4-5: the displacement sample and, from the 11th on, the test of the
// last six against the largest so far. A model that has not moved at all
// (largest 0) has nothing left to settle.
void displacement_sample(SpringbackRun& run, double tolerance, std::span<const double> coord,
                         std::span<const double> disp) {
  const double h = largest_displacement(coord, disp);
  const int32_t i = ++run.displacement_samples;
  run.largest = std::max(run.largest, h);
  run.recent[static_cast<size_t>((i - 1) % sback::kRecent)] = h;
  if (i <= sback::kFirstTestAfter) return;
  double hi = 0.0, lo = 1e20;
  for (double value : run.recent) {
    hi = std::max(hi, value);
    lo = std::min(lo, value);
  }
  if (run.largest == 0.0 || tolerance > (hi - lo) / run.largest) ig(kSpringbackActive) = 0;
}

// Step 8: the velocities scaled by v in the coming update (at an unchanged
// step) through the accelerations.
void damp(std::span<const double> velo, std::span<double> acc, double v, double previous_step) {
  const int64_t n = static_cast<int64_t>(velo.size());
  const double scale = (v - 1.0) / previous_step;
#pragma omp parallel for schedule(static) if (n > kParallelEntries)
  for (int64_t k = 0; k < n; ++k) acc[k] += velo[k] * scale;
}

}  // namespace

SpringbackRun& springback_run_() {
  static SpringbackRun run;
  return run;
}

void fourier_(std::span<const double> s, double& mean, std::span<double> amp, int32_t n,
              int32_t kmax, double c) {
  const int32_t harmonics = std::min(kmax, n);
  mean = 0.0;
  if (n < 1) return;
  // The counts enter the arithmetic as single-precision reals.
  const auto real = [](int32_t count) { return static_cast<double>(static_cast<float>(count)); };
  for (int32_t m = 0; m < n; ++m) mean += s[static_cast<size_t>(m)];
  mean /= real(n);
  for (int32_t k = 1; k <= harmonics; ++k) {
    double& a = amp[static_cast<size_t>(k - 1)];
    a = 0.0;
    if (n < 2) continue;
    const double theta = std::numbers::pi * c * real(k) / (real(n) - 1.0);
    double cs = 0.0, sn = 0.0;
    for (int32_t m = 0; m < n; ++m) {
      const double d = s[static_cast<size_t>(m)] - mean;
      cs += std::cos(real(m) * theta) * d;
      sn += std::sin(real(m) * theta) * d;
    }
    a = std::sqrt(cs * cs + sn * sn) / real(n);
  }
}

double springback_damping_factor_(std::span<const double> amplitudes) {
  int32_t best = 0;
  double largest = 0.0;
  for (size_t k = 0; k < amplitudes.size(); ++k)
    if (amplitudes[k] > largest) {
      largest = amplitudes[k];
      best = static_cast<int32_t>(k) + 1;
    }
  return std::exp(-std::numbers::pi * best / 10000.0);
}

void springback_1_(std::span<double> sback_data, std::span<double> sback_coord,
                   std::span<const double> disp, std::span<double> velo, std::span<double> acc,
                   SpringbackEnergies (*energies)(), void (*damped)(const SpringbackEnergies&)) {
  if (ig(kSpringbackActive) != 1 || rg(kCurrentTime) < rg(kTerminationTime)) return;
  SpringbackRun& run = springback_run_();
  auto word = [&](int k) -> double& { return sback_data[static_cast<size_t>(k - 1)]; };
  if (word(sback::kStartMarker) == 0.0) {
    // The kinetic energy the start takes out goes to the damping column, as
    // at a damping sample: a phase started with the nodes in motion (a
    // continued run) keeps its balance.
    const bool moving = std::any_of(velo.begin(), velo.end(), [](double v) { return v != 0.0; });
    SpringbackEnergies e = moving ? energies() : SpringbackEnergies{};
    start_phase(sback_coord, disp, velo);
    if (moving) {
      e.kinetic = 0.0;
      e.physical = 0.0;
      damped(e);
    }
    run.energy_samples = 0;
    run.displacement_samples = 0;
    run.largest = 0.0;
    word(sback::kStartMarker) = 1.0;
  }
  const double previous_step = rg(kPreviousTimeStep);
  word(sback::kTimeSinceSample) += previous_step;
  if (word(sback::kTimeSinceSample) < word(sback::kSampleInterval)) return;

  displacement_sample(run, word(sback::kTolerance), sback_coord, disp);
  SpringbackEnergies e = energies();
  const int32_t j = ++run.energy_samples;
  run.energy[static_cast<size_t>(j - 1)] = e.internal;
  if (j % sback::kWindow == 0) {
    double mean = 0.0;
    fourier_(run.energy, mean, run.amplitude, j, sback::kHarmonics, sback::kWindowFactor);
    word(sback::kDampingFactor) = springback_damping_factor_(run.amplitude);
    run.energy_samples = 0;
  }
  if (word(sback::kPreviousKinetic) > e.kinetic) {
    const double v = word(sback::kDampingFactor);
    damp(velo, acc, v, previous_step);
    e.kinetic *= v * v;
    e.physical *= v * v;
    damped(e);
  }
  word(sback::kPreviousKinetic) = e.kinetic;
  word(sback::kTimeSinceSample) = 0.0;
}

void springback_setup_(std::span<const double> card) {
  constexpr int32_t kCardLine = 1;
  springback_run_() = SpringbackRun{};
  if (!(card[sback::kTolerance - 1] > 0.0))
    error0_(kKeywordSpringback, 1, kCardLine, sback::kTolerance, kMsgValueNotPositive, 1);
  if (card[sback::kSampleInterval - 1] < 0.0)
    error0_(kKeywordSpringback, 1, kCardLine, sback::kSampleInterval, kMsgValueNotPositive, 1);
  // The factor is the share of the velocity kept at a damping sample.
  const double factor = card[sback::kDampingFactor - 1];
  if (!(factor >= 0.0 && factor <= 1.0))
    error0_(kKeywordSpringback, 1, kCardLine, sback::kDampingFactor, kMsgInvalidValue, 1);
}

namespace {

// The totals of the energy balance at this time: evaluated afresh, without
// rows, so that every sample sees the state of its own cycle.
SpringbackEnergies current_energies() {
  compute_energies_(0);
  return {rg(kTotalInternalEnergy), rg(kTotalKineticEnergy), rg(kTotalPhysicalKinetic)};
}

// The kinetic energy the damping takes out goes to the damping column, so
// the balance holds through the phase.
void damped_energies(const SpringbackEnergies& e) {
  rg(kDampingEnergy) += rg(kTotalKineticEnergy) - e.kinetic;
  rg(kTotalKineticEnergy) = e.kinetic;
  rg(kTotalPhysicalKinetic) = e.physical;
}

std::span<double> node_words(slot::R k) {
  return db_view(k).span().first(3 * static_cast<size_t>(ig(kNodeCount)));
}

}  // namespace

void springback_() {
  if (ig(kSpringbackActive) != 1 || rg(kCurrentTime) < rg(kTerminationTime)) return;
  springback_1_(db_view(slot::ip_sback_data).span().first(sback::kDataWords),
                node_words(slot::ip_sback_coord), node_words(slot::ip_node_disp),
                node_words(slot::ip_node_velo), node_words(slot::ip_node_acc), current_energies,
                damped_energies);
}
