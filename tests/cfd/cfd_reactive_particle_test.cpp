// Reactive particles in the gas, on the host cell arrays of small closed
// boxes: the particles a table seeds, the drag against the closed forms
// (momentum exchange, the half-relative-speed cap, relaxation in a held
// flow with the quadratic law's time constant), ignition on its curve, the
// burn at a constant rate to burn-out with the gas gaining the particle's
// mass and reaction energy, the release near the domain edge and in a
// blocked block, the refused IDs, the sensor that rides a particle and the
// output file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "cfd/cfd_records.h"
#include "cfd/step/cfd_driver.h"
#include "cfd_entry.h"
#include "cfd_gpu_support.h"
#include "output_entry.h"

using namespace cfd_test;

namespace {

constexpr double kSphere = 4.0 * std::numbers::pi / 3.0;

struct Grains {
  int table = 5;
  double rho = 1000.0, r0 = 0.05, drag = 1.0, gamma = 1.4, energy = 1e6;
  int rate = 7, ignition = 0;
  std::string str(int id = 3) const {
    std::ostringstream s;
    s.precision(9);
    s << "*CFD_REACTIVE_PARTICLE\n\"grains\"\n"
      << id << "\n"
      << table << ", " << rho << ", " << r0 << ", " << drag << ", 0, " << gamma << ", " << energy
      << ", 0\n"
      << rate << ", " << ignition << "\n";
    return s.str();
  }
};

// A table of rows, each row's values as written.
std::string table(int id, int columns, const std::vector<std::string>& rows) {
  std::string s = "*TABLE\n" + std::to_string(id) + ", " + std::to_string(columns) + "\n";
  for (const std::string& r : rows) s += r + "\n";
  return s;
}

// A constant curve of value v.
std::string constant_curve(int id, double v) {
  std::ostringstream s;
  s.precision(9);
  s << "*CURVE\n" << id << "\n0.0, " << v << "\n1.0, " << v << "\n";
  return s.str();
}

float& particle(int32_t p, int k) {
  return db_at(slot::ip_cfd_rp_state, 20LL * (p - 1) + k);
}

class ReactiveParticles : public CfdStep {
 protected:
  // A closed box of 4^3 cells of 0.25 m with the commands.
  void build_box(const std::string& commands) {
    build_gas(deck(closed_box(4) + commands, "*UNIT_SYSTEM\nSI\n"));
  }
  void set_gas_velocity(double u, double v, double w) {
    for (int64_t c = 0; c < grid.n; ++c) {
      at(slot::ip_cfd_velo, c, 4, 0) = static_cast<float>(u);
      at(slot::ip_cfd_velo, c, 4, 1) = static_cast<float>(v);
      at(slot::ip_cfd_velo, c, 4, 2) = static_cast<float>(w);
    }
  }
  double gas_energy() const { return total(slot::ip_cfd_enrg) * volume(); }
};

}  // namespace

// Positions from columns 1-3; velocities from columns 4-6 whenever the
// table has them (six columns too); radius r0, active, burning without an
// ignition curve.
TEST_F(ReactiveParticles, TableSeedsTheParticles) {
  build_box(
      table(5, 3, {"0.1, 0.2, 0.3"}) + table(6, 6, {"0, 0, 0, 1, 2, 3"}) +
      table(8, 7, {"0, 0, 0, 4, 5, 6, 9"}) + constant_curve(7, 1.0) + Grains{}.str(1) +
      [] {
        Grains p;
        p.table = 6;
        return p.str(2);
      }() +
      [] {
        Grains p;
        p.table = 8;
        p.ignition = 7;
        return p.str(4);
      }());
  ASSERT_EQ(db_view(slot::ip_cfd_rp_id).size(), 3);
  EXPECT_FLOAT_EQ(particle(1, 1), 0.1f);
  EXPECT_FLOAT_EQ(particle(1, 3), 0.3f);
  EXPECT_EQ(particle(1, 4), 0.0f);
  const float six[3] = {particle(2, 4), particle(2, 5), particle(2, 6)};
  EXPECT_EQ(six[0], 1.0f);
  EXPECT_EQ(six[2], 3.0f);
  EXPECT_EQ(particle(3, 4), 4.0f);
  EXPECT_EQ(particle(3, 6), 6.0f);
  EXPECT_FLOAT_EQ(particle(1, 7), 0.05f);
  EXPECT_EQ(particle(1, 8), 0.0f);
  EXPECT_EQ(particle(1, 9), 1.0f);                     // no ignition curve: burning
  EXPECT_EQ(particle(3, 9), 0.0f);                     // waits for its curve
  EXPECT_EQ(db_at(slot::ip_cfd_rp_idata, 20 + 2), 2);  // first and last of command 2
  EXPECT_EQ(db_at(slot::ip_cfd_rp_idata, 20 + 3), 2);
  EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_rp_rdata, 5), 0.4f);  // gamma - 1
}

// Every unknown ID stops the build naming the command's line and field; an
// ignition curve of 0 means none.
TEST_F(ReactiveParticles, UnknownIdsStopNamingTheCommand) {
  struct Refused {
    const char* name;
    Grains p;
    const char* pattern;
  };
  Grains table_missing, rate_missing, ignition_missing;
  table_missing.table = 99;
  rate_missing.rate = 98;
  ignition_missing.ignition = 97;
  const Refused cases[] = {
      {"table", table_missing, "line 21,1(.|\n)*Invalid table ID \\(99\\)"},
      {"burn rate", rate_missing, "line 22,1(.|\n)*Invalid curve/function ID \\(98\\)"},
      {"ignition", ignition_missing, "line 22,2(.|\n)*Invalid curve/function ID \\(97\\)"},
  };
  for (const Refused& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_STOP_SAYING(build_box(table(5, 3, {"0, 0, 0"}) + constant_curve(7, 1.0) + k.p.str()),
                       k.pattern);
  }
}

// One drag step of a particle moving through gas at rest: the particle's
// momentum change is the gas's, opposite, and never more than half the
// relative velocity (reached when the cap holds); at rest in gas at rest
// nothing moves.
TEST_F(ReactiveParticles, DragExchangesMomentumAndIsCapped) {
  Grains p;
  p.energy = 0.0;  // drift only
  p.rho = 10.0, p.r0 = 0.001;
  build_box(table(5, 6, {"0.1, 0.1, 0.1, 1, -0.5, 0.25", "-0.1, -0.1, -0.1, 0, 0, 0"}) +
            constant_curve(7, 1.0) + p.str());
  const double m = kSphere * std::pow(double(particle(1, 7)), 3) * p.rho;
  const int64_t cell = grid.at(3, 3, 3), rest_cell = grid.at(2, 2, 2);
  const float v0[3] = {particle(1, 4), particle(1, 5), particle(1, 6)};
  for (const double dt : {1e-4, 10.0}) {  // free drag, then the cap
    SCOPED_TRACE(dt);
    for (int a = 0; a < 3; ++a) particle(1, 4 + a) = v0[a];
    set_gas_velocity(0, 0, 0);
    const double rho_g = at(slot::ip_cfd_densg, cell);
    cfd_reactive_particle_(static_cast<float>(dt));
    double dv2 = 0.0, w2 = 0.0;
    for (int a = 0; a < 3; ++a) {
      const double dv = double(particle(1, 4 + a)) - v0[a];
      const double dvg = at(slot::ip_cfd_velo, cell, 4, a);
      EXPECT_NEAR(m * dv, -rho_g * volume() * dvg, 1e-6 * m * std::fabs(v0[0]));
      dv2 += dv * dv, w2 += double(v0[a]) * v0[a];
    }
    EXPECT_LE(std::sqrt(dv2), 0.5 * std::sqrt(w2) * (1 + 1e-6));
    if (dt > 1.0) EXPECT_NEAR(std::sqrt(dv2), 0.5 * std::sqrt(w2), 1e-6);
    // The second particle rests in gas at rest: nothing changes.
    EXPECT_EQ(particle(2, 4), 0.0f);
    EXPECT_FLOAT_EQ(particle(2, 1), -0.1f);
    EXPECT_EQ(at(slot::ip_cfd_velo, rest_cell, 4, 0), 0.0f);
  }
}

// A cell without gas neither drags the particle nor turns its gas update
// and temperature into 0/0; a burn of nothing there leaves no NaN behind.
TEST_F(ReactiveParticles, CellWithoutGasHasNoDrag) {
  Grains p;
  p.ignition = 8;  // lights when T > 1: a temperature of 0 keeps it waiting
  build_box(table(5, 6, {"0.1, 0.1, 0.1, 1, 0, 0"}) + constant_curve(7, 0.0) +
            "*FUNCTION\n8\nT - 1\n" + p.str());
  const int64_t cell = grid.at(3, 3, 3);
  at(slot::ip_cfd_densg, cell) = 0.0f;
  cfd_reactive_particle_(1e-4f);
  EXPECT_EQ(particle(1, 4), 1.0f);
  EXPECT_EQ(particle(1, 9), 0.0f);
  for (int a = 0; a < 3; ++a) EXPECT_EQ(at(slot::ip_cfd_velo, cell, 4, a), 0.0f);
  // Lit by hand, burning at a rate of 0: nothing released, nothing NaN.
  particle(1, 9) = 1.0f;
  cfd_reactive_particle_(1e-4f);
  EXPECT_EQ(at(slot::ip_cfd_densg, cell), 0.0f);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_ohm, cell), 0.4f);
  EXPECT_EQ(at(slot::ip_cfd_velo, cell, 4, 0), 0.0f);
}

// In a held uniform flow a particle released at rest closes the relative
// speed by the quadratic drag law, w(t) = w0 / (1 + k w0 t) with
// k = (pi/2) rho_g r^2 Cd / m: half of w0 at t = 1 / (k w0).
TEST_F(ReactiveParticles, ParticleRelaxesToTheGasSpeed) {
  Grains p;
  p.energy = 0.0, p.rho = 10.0, p.r0 = 0.001;
  build_box(table(5, 3, {"0.1, 0.1, 0.1"}) + constant_curve(7, 1.0) + p.str());
  const double w0 = 1.0, rho_g = at(slot::ip_cfd_densg, grid.at(3, 3, 3));
  const double r = particle(1, 7), m = kSphere * r * r * r * p.rho;
  const double k = 0.5 * std::numbers::pi * rho_g * r * r * p.drag / m;
  const double tau = 1.0 / (k * w0);
  const int steps = 400;
  for (int n = 1; n <= steps; ++n) {
    set_gas_velocity(w0, 0, 0);
    cfd_reactive_particle_(static_cast<float>(tau / steps * 2));
    if (n == steps / 2) EXPECT_NEAR(w0 - particle(1, 4), 0.5 * w0, 0.005 * w0);
  }
  EXPECT_NEAR(w0 - particle(1, 4), w0 / 3.0, 0.005 * w0);
  EXPECT_EQ(particle(1, 5), 0.0f);
}

// A constant burn rate takes the radius down by rate * dt per step to
// burn-out at r0 / rate; the gas gains the particle's mass and er times it,
// and gamma - 1 moves toward the reaction gas's. The totals are those at the
// start of the last step.
TEST_F(ReactiveParticles, ConstantRateBurnsOutAndTheGasGainsMassAndEnergy) {
  Grains p;
  p.gamma = 1.2;
  const double dt = 1e-4, rate = p.r0 / (10 * dt);
  build_box(table(5, 3, {"0.1, 0.1, 0.1"}) + constant_curve(7, rate) + p.str());
  const double mass0 = gas_mass(), energy0 = gas_energy();
  const double m0 = kSphere * std::pow(double(particle(1, 7)), 3) * p.rho;
  int burnt_out = 0;
  for (int n = 1; n <= 12 && burnt_out == 0; ++n) {
    const double r = particle(1, 7);
    cfd_reactive_particle_(static_cast<float>(dt));
    EXPECT_FLOAT_EQ(db_at(slot::ip_cfd_rp_rdata, 11), kSphere * r * r * r * p.rho);
    if (particle(1, 8) == 1.0f)
      burnt_out = n;
    else
      EXPECT_NEAR(particle(1, 7), r - rate * dt, 1e-6 * p.r0);
  }
  EXPECT_GE(burnt_out, 10);
  EXPECT_LE(burnt_out, 11);
  EXPECT_EQ(particle(1, 7), 0.0f);
  EXPECT_NEAR((gas_mass() - mass0) / m0, 1.0, 1e-5);
  EXPECT_NEAR((gas_energy() - energy0) / (p.energy * m0), 1.0, 1e-5);
  // Mixed toward 0.2 in the block, untouched outside it.
  EXPECT_LT(at(slot::ip_cfd_ohm, grid.at(3, 3, 3)), 0.4f);
  EXPECT_GT(at(slot::ip_cfd_ohm, grid.at(3, 3, 3)), 0.2f);
  EXPECT_FLOAT_EQ(at(slot::ip_cfd_ohm, grid.at(1, 1, 1)), 0.4f);
  // Burnt out: never processed again, no longer counted.
  cfd_reactive_particle_(static_cast<float>(dt));
  EXPECT_EQ(db_at(slot::ip_cfd_rp_rdata, 11), 0.0f);
}

// The release goes to the open cells of the 3 x 3 x 3 block inside the
// grid: 8 at a corner cell, in equal shares; a block with no open cell keeps
// the particle unburnt; with er <= 0 the particles only drift.
TEST_F(ReactiveParticles, ReleaseSharesAndTheCasesThatDoNotBurn) {
  Grains p, inert;
  inert.energy = 0.0;
  build_box(table(5, 3, {"-0.45, -0.45, -0.45"}) + constant_curve(7, 100.0) + p.str(1) +
            inert.str(2));
  const std::vector<float> rho0(&at(slot::ip_cfd_densg, 0), &at(slot::ip_cfd_densg, 0) + grid.n);
  const double r0 = particle(1, 7), dt = 1e-4;
  cfd_reactive_particle_(static_cast<float>(dt));
  const double burnt = kSphere * (std::pow(r0, 3) - std::pow(r0 - 100.0 * dt, 3)) * p.rho;
  for (int64_t k = 1; k <= 4; ++k)
    for (int64_t j = 1; j <= 4; ++j)
      for (int64_t i = 1; i <= 4; ++i) {
        const int64_t c = grid.at(i, j, k);
        const bool near = i <= 2 && j <= 2 && k <= 2;
        const double share = near ? burnt / volume() / 8.0 : 0.0;
        EXPECT_NEAR(at(slot::ip_cfd_densg, c) - rho0[c], share, 1e-6 * burnt / volume());
      }
  // The inert command's particle (the same row) kept its radius.
  EXPECT_EQ(particle(2, 7), static_cast<float>(r0));
  // Every cell blocked: nothing burns, nothing is released.
  for (int64_t c = 0; c < grid.n; ++c) code(c) = 1;
  const float r1 = particle(1, 7), rho1 = at(slot::ip_cfd_densg, 0);
  cfd_reactive_particle_(static_cast<float>(dt));
  EXPECT_EQ(particle(1, 7), r1);
  EXPECT_EQ(at(slot::ip_cfd_densg, 0), rho1);
}

// The ignition curve lights the particle once its value passes 0 (here at
// t = 0.5); it burns from that step on.
TEST_F(ReactiveParticles, IgnitionAtTheCurveTime) {
  Grains p;
  p.ignition = 8;
  build_box(table(5, 3, {"0.1, 0.1, 0.1"}) + constant_curve(7, 1.0) +
            "*CURVE\n8\n0.0, -1.0\n1.0, 1.0\n" + p.str());
  const float r0 = particle(1, 7);
  for (const double t : {0.0, 0.25, 0.49}) {
    rg(kCurrentTime) = t;
    cfd_reactive_particle_(1e-4f);
    EXPECT_EQ(particle(1, 9), 0.0f);
    EXPECT_EQ(particle(1, 7), r0);
  }
  rg(kCurrentTime) = 0.51;
  cfd_reactive_particle_(1e-4f);
  EXPECT_EQ(particle(1, 9), 1.0f);
  EXPECT_FLOAT_EQ(particle(1, 7), static_cast<float>(double(r0) - 1e-4));
}

// A CFD sensor of type 7 attaches at time 0 to the particle nearest to its
// point and reports the cell that particle is in as it moves.
TEST_F(ReactiveParticles, SensorRidesItsParticle) {
  with_outputs = true;
  Grains p;
  p.energy = 0.0;
  build_box(table(5, 6, {"-0.3, -0.3, -0.3, 0, 0, 0", "0.1, 0.1, 0.1, 1000, 0, 0"}) +
            constant_curve(7, 1.0) +
            "*OUTPUT_SENSOR\n\"ride\"\n4, -6, 0.2, 0.2, 0.2, 0, 0, 0, 0\n" + p.str());
  ASSERT_EQ(ig(kCfdSensorCount), 1);
  ASSERT_EQ(db_at(slot::ip_sensor_idata, 20), 7);
  rg(kCurrentTime) = 0.0;
  cfd_sensor_(1e-9f);
  EXPECT_EQ(db_at(slot::ip_sensor_idata, 19), 2);
  // The particle crosses into cell (4, 3, 3) at its speed.
  rg(kCurrentTime) = 1e-4;
  cfd_reactive_particle_(2e-4f);
  ASSERT_GT(particle(2, 1), 0.25f);
  const float p0 = rdata(cfd::rdata::kAmbientPressure);
  at(slot::ip_cfd_pres, grid.at(4, 3, 3)) = 3e5f;
  cfd_sensor_(1e-9f);
  EXPECT_EQ(db_at(slot::ip_sensor_rdata, 1), double(particle(2, 1)));
  EXPECT_DOUBLE_EQ(db_at(slot::ip_sensor_rdata, 41), -(3e5 - double(p0)));
}

// "cfd_reactive_particle.out": the unit line, the title table of the
// commands, the column records and box, then one row per command at an
// ASCII time from the totals of the last gas step.
TEST_F(ReactiveParticles, OutputFileHeaderAndRows) {
  ig(kLogFilesFlag) = 1;
  build_box(table(5, 3, {"0.1, 0.1, 0.1"}) + constant_curve(7, 1.0) + Grains{}.str(3));
  write_ascii_file_headers_(0);
  cfd_reactive_particle_(1e-4f);
  rg(kCurrentTime) = 2.5e-3;
  cfd_reactive_particle_ascii_();
  unit_close(161);
  ig(kLogFilesFlag) = 0;
  const std::string text = text_of("cfd_reactive_particle.out");
  const std::string rule =
      "#----------------------------------------------------------------------------------|"
      "--------|\n";
  const std::string head = rule +
                           "#                                      title                           "
                           "            |   id   |\n" +
                           rule + "#%grains (3)" + std::string(70, ' ') + "         3\n#\n";
  EXPECT_NE(text.find(head), std::string::npos) << text;
  for (const char* line :
       {"#. Time", "#$ id", "#! Mass", "#! Remaining chemical energy", "#! X-center of gravity",
        "#    time    |   ID    |    mass    |    eint    |    COGx    |    COGy    |    COGz    "
        "|"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
  // The row: (e13.6, i10, 5e13.5).
  const std::string row = text.substr(text.rfind('\n', text.size() - 2) + 1);
  ASSERT_EQ(row.size(), 13u + 10u + 5u * 13u + 1u) << row;
  EXPECT_DOUBLE_EQ(std::stod(row.substr(0, 13)), 2.5e-3);
  EXPECT_EQ(std::stoi(row.substr(13, 10)), 3);
  const double m = kSphere * std::pow(double(0.05f), 3) * 1000.0;
  EXPECT_NEAR(std::stod(row.substr(23, 13)), m, 1e-4 * m);
  EXPECT_NEAR(std::stod(row.substr(36, 13)), 1e6 * m, 1e-4 * 1e6 * m);
  EXPECT_NEAR(std::stod(row.substr(49, 13)), 0.1, 1e-5);
}

// Without log files the file is never opened and no row goes anywhere.
TEST_F(ReactiveParticles, NoRowsWithoutLogs) {
  ig(kLogFilesFlag) = 0;
  build_box(table(5, 3, {"0.1, 0.1, 0.1"}) + constant_curve(7, 1.0) + Grains{}.str(3));
  cfd_reactive_particle_ascii_();
  EXPECT_FALSE(std::filesystem::exists(folder_ / "cfd_reactive_particle.out"));
}

namespace {

// The gas driver over the GPU gas module of the host device.
class ReactiveParticlesGpu : public CfdGpu {
 protected:
  void TearDown() override {
    kestrom_solver.reset();
    ig(kGpuCfd) = 0;
    CfdGpu::TearDown();
  }
};

}  // namespace

// Reaction gas of gamma 1.2 mixed into the host copy reaches the device
// before the next gas step: the cell's gamma - 1 comes back mixed, and the
// device's pressure of the cell follows it.
TEST_F(ReactiveParticlesGpu, ReactionGasReachesTheDevice) {
  Grains p;
  p.gamma = 1.2;
  // Burnt out in the first gas step (r0 / rate below the step): the later
  // steps see only what the device holds.
  build_module(
      deck(closed_box(4) + table(5, 3, {"0.1, 0.1, 0.1"}) + constant_curve(7, 6000.0) + p.str(),
           "*UNIT_SYSTEM\nSI\n"));
  kestrom_solver = std::move(solver);
  ig(kGpuCfd) = 1;
  rg(kTimeStep) = 1e-5;
  rg(kTimeStepScaleFactor) = 0.9;
  const int64_t cell = grid.at(3, 3, 3);
  for (int k = 0; k < 200 && idata(cfd::idata::kGasStepCount) < 4; ++k) {
    cfd_gas_(1);
    rg(kCurrentTime) += rg(kTimeStep);
  }
  ASSERT_EQ(idata(cfd::idata::kGasStepCount), 4);
  ASSERT_EQ(db_at(slot::ip_cfd_rp_state, 8), 1.0f);
  // Without the mixed gamma - 1 on the device its step would have brought
  // 0.4 back.
  const float omega = at(slot::ip_cfd_ohm, cell);
  EXPECT_LT(omega, 0.399f);
  EXPECT_GT(omega, 0.2f);
  cfd::driver::gas_state_to_host();
  EXPECT_NEAR(at(slot::ip_cfd_pres, cell) / (omega * at(slot::ip_cfd_enrg, cell)), 1.0, 0.02);
}
