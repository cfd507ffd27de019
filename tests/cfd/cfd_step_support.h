// The gas step tests: grids filled by the set-up of small decks, the stages
// driven in their order by cfd_cpu_step_, and the cell values and totals.
#pragma once

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd_riemann.h"
#include "cfd/setup/cfd_setup.h"
#include "cfd/step/cfd_step.h"
#include "cfd_test_support.h"
#include "database.h"
#include "globals.h"

namespace cfd_test {

class CfdStep : public CfdSetup {
 protected:
  cfd::Grid grid;
  double t = 0.0;
  int64_t steps = 0;

  void build_gas(const std::string& deck_text) {
    build(deck_text);
    grid = cfd::domain_grid();
    t = 0.0;
    steps = 0;
    rg(kCurrentTime) = 0.0;
  }
  // Value m (0-based) of zero-based cell c of an array with `per` values a cell.
  static float& at(slot::S k, int64_t c, int per = 1, int m = 0) {
    return db_at(k, per * c + m + 1);
  }
  static int32_t& code(int64_t c) { return db_at(slot::ip_cfd_block, c + 1); }
  // One gas step of size a ending at t + a (the time the stages read).
  void step(double a) {
    t += a;
    rg(kCurrentTime) = t;
    cfd_cpu_step_(static_cast<float>(a));
    ++steps;
  }
  // Steps of 0.9 times the stable gas step (the last one shortened) up to
  // t_end, calling after(step) after each; at most `limit` steps.
  template <class After>
  void run_to(double t_end, int64_t limit, After after) {
    while (t < t_end && steps < limit) {
      step(std::min(0.9 * rg(kCfdTimeStep), t_end - t));
      after();
    }
  }
  void run_to(double t_end, int64_t limit = 1000000) {
    run_to(t_end, limit, [] {});
  }
  // The stages one at a time over the named arrays.
  static void run(cfd::step::Stage stage, float a = 0.0f) {
    cfd::step::run_stage(stage, cfd::step::GasArrays::named(), a);
  }
  static void ratios() { run(cfd::step::Stage::kFaceRatios); }
  static void velocity(float a) { run(cfd::step::Stage::kVelocity, a); }
  static void buffers() { run(cfd::step::Stage::kBuffers); }
  static void compression(float a) { run(cfd::step::Stage::kCompression, a); }
  static void advection(float a) { run(cfd::step::Stage::kAdvection, a); }
  static void diffusion(float a) { run(cfd::step::Stage::kDiffusion, a); }
  static void regions() { run(cfd::step::Stage::kRegions); }
  static void tunnel() { run(cfd::step::Stage::kWindTunnel); }
  // Sums over the cells in double.
  double total(slot::S k, int per = 1, int m = 0) const {
    double s = 0.0;
    for (int64_t c = 0; c < grid.n; ++c) s += at(k, c, per, m);
    return s;
  }
  double volume() const { return grid.volume(); }
  double gas_mass() const { return total(slot::ip_cfd_densg) * volume(); }
  // The largest component of the gas momentum over the sum of the cells'
  // momentum magnitudes (0 for gas at rest).
  double momentum_imbalance() const {
    double magnitude = 0.0, total[3] = {0.0, 0.0, 0.0};
    for (int64_t c = 0; c < grid.n; ++c) {
      const double m = at(slot::ip_cfd_densg, c) * volume();
      double u2 = 0.0;
      for (int d = 0; d < 3; ++d) {
        const double u = at(slot::ip_cfd_velo, c, 4, d);
        total[d] += m * u, u2 += u * u;
      }
      magnitude += m * std::sqrt(u2);
    }
    if (magnitude == 0.0) return 0.0;
    return std::max({std::fabs(total[0]), std::fabs(total[1]), std::fabs(total[2])}) / magnitude;
  }
  double centre(int a, int64_t index) const { return grid.centre(a, index); }
  // The shock tube's profiles (cfd_riemann.h) at the cell centres.
  ShockTube shock_tube_profiles() const {
    ShockTube s;
    for (int i = 0; i < ShockTube::kCells; ++i) {
      s.x.push_back(centre(0, i + 1));
      s.rho.push_back(at(slot::ip_cfd_densg, i));
      s.p.push_back(at(slot::ip_cfd_pres, i));
      s.u.push_back(at(slot::ip_cfd_velo, i, 4, 0));
    }
    return s;
  }
  // Every cell array of the gas state, byte for byte.
  std::vector<float> state() const {
    std::vector<float> all;
    for (slot::S k : {slot::ip_cfd_densg, slot::ip_cfd_enrg, slot::ip_cfd_pres, slot::ip_cfd_ohm,
                      slot::ip_cfd_eta, slot::ip_cfd_tdet, slot::ip_cfd_eoff, slot::ip_cfd_ebuf})
      for (int64_t c = 0; c < grid.n; ++c) all.push_back(at(k, c));
    for (int64_t c = 0; c < 4 * grid.n; ++c) all.push_back(at(slot::ip_cfd_velo, c));
    for (int k = 0; k < 4; ++k) all.push_back(static_cast<float>(rg(kCfdEnergyFirst + k)));
    all.push_back(static_cast<float>(rg(kCfdTimeStep)));
    return all;
  }
};

// A CFD_GAS USER sub-domain in geometry `geometry`.
inline std::string user_gas(int id, int geometry, double rho, double gamma, double e) {
  std::ostringstream s;
  s.precision(9);
  s << "*CFD_GAS\n"
    << id << ", 1\nUSER, " << geometry << ", 0\n"
    << rho << ", " << gamma << ", " << e << ", 717, 0\n0\n";
  return s.str();
}

// A closed unit box of cells^3 cells centred on the origin (other boundary
// codes on request).
inline std::string closed_box(int cells, const std::string& codes = "1, 1, 1, 1, 1, 1") {
  std::ostringstream s;
  s << "0, 0, " << 1.0 / cells << ", 1";
  return domain("-0.5, -0.5, -0.5, 0.5, 0.5, 0.5", 1.0 / cells, s.str(), codes);
}
// Air with a centred ball of air at five times the ambient pressure.
inline std::string ball_in_box(int cells, const std::string& codes = "1, 1, 1, 1, 1, 1") {
  return deck(closed_box(cells, codes) + sphere(1, 0.2) + user_gas(1, 1, 1.2, 1.4, 5 * 2.5e5),
              "*UNIT_SYSTEM\nSI\n");
}
// A TNT ball of radius 0.12 m in the centre of a closed 1 m box of air,
// lit at its centre at time 0.
inline std::string charge_in_box(int cells) {
  return deck(closed_box(cells) + sphere(1, 0.12) + he(1, "TNT", 1) +
                  detonation(1, "0, 0, 0, 0, 0, 0, 0, 0"),
              "*UNIT_SYSTEM\nSI\n");
}

// The shock tube of cfd_riemann.h: two USER gases in a closed tube.
inline std::string shock_tube_deck() {
  using T = ShockTube;
  return deck(domain("0, 0, 0, 1, 0.005, 0.005", T::kCell, "0, 0, 0.005, 0", "1, 1, 1, 1, 1, 1") +
                  box(1, "-1, -1, -1, 0.5, 1, 1") + box(2, "0.5, -1, -1, 2, 1, 1") +
                  user_gas(1, 1, T::kRhoL, T::kGamma, T::kPL / (T::kGamma - 1)) +
                  user_gas(2, 2, T::kRhoR, T::kGamma, T::kPR / (T::kGamma - 1)),
              "*UNIT_SYSTEM\nSI\n");
}

}  // namespace cfd_test
