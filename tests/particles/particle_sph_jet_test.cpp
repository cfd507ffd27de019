// Jets of SPH sub-domains on synthetic particles whose surface data the test
// fills: the axial jet (station velocity, strain rates, offset, fragments,
// tip, effective length, station limits, radial correction and its impulse,
// the surface countdown, the row and profile texts) and the planar sheet
// (damping of the normal drift, its limits and the accumulated correction).
#include "particles/output/particle_sph_jet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace pdomain;

constexpr double kPi = 3.14159265358979323846;

// Rings of particles around the x axis, one set per layer: the centre, six
// at radius a and, with two rings, twelve at 2a. The outer ring is the free
// surface (radial normal, weight 1) unless `surface_at` picks others.
struct Jet {
  std::vector<float> coord, velo, surface;
  std::vector<int32_t> leak, ijet = std::vector<int32_t>(1000, 0);
  std::vector<float> rjet = std::vector<float>(1000, 0.0f);
  double d = 1e-3, rp = 4e-4, m = 1e-6;

  void add(double s, double y, double z, double v, bool on_surface) {
    for (double c : {s, y, z, rp}) coord.push_back(static_cast<float>(c));
    for (double c : {v, 0.0, 0.0, m}) velo.push_back(static_cast<float>(c));
    const double r = std::hypot(y, z);
    for (double c :
         {0.0, on_surface ? y / r : 0.0, on_surface ? z / r : 0.0, on_surface ? 1.0 : 0.0})
      surface.push_back(static_cast<float>(c));
    leak.push_back(0);
  }
  // Layers j = 0 .. layers - 1 at s = start + j d.
  void cylinder(double start, int32_t layers, int32_t rings, double v) {
    for (int32_t j = 0; j < layers; ++j) {
      const double s = start + j * d;
      add(s, 0.0, 0.0, v, false);
      for (int32_t ring = 1; ring <= rings; ++ring)
        for (int32_t q = 0; q < 6 * ring; ++q) {
          const double phi = 2.0 * kPi * q / (6 * ring);
          add(s, ring * d * std::cos(phi), ring * d * std::sin(phi), v, ring == rings);
        }
    }
  }
  void setup(double radius, double volume) {
    const int32_t n = static_cast<int32_t>(leak.size());
    ijet[jet::kEntry - 1] = 1;
    ijet[jet::kFirst - 1] = 1;
    ijet[jet::kLast - 1] = n;
    ijet[jet::kInterval - 1] = 1;
    ijet[jet::kCountdown - 1] = 1;
    const float x[6] = {0, 0, 0, 1, 0, 0};
    for (int c = 0; c < 6; ++c) rjet[c] = x[c];
    rjet[jet::kRadius - 1] = static_cast<float>(radius);
    rjet[jet::kGain - 1] = 0.1f;
    rjet[jet::kVmin - 1] = 50.0f;
    rjet[jet::kVolume - 1] = static_cast<float>(volume);
    rjet[jet::kOneMetrePerMs - 1] = 1000.0f;
    rjet[jet::kPressure - 1] = 1e10f;
    rjet[jet::kRate - 1] = 1e4f;
  }
  JetStations run(JetClock clock) {
    JetStations st;
    JetParticles p{coord.data(), velo.data(), leak.data(), surface.data()};
    particle_sph_jet_track_(ijet.data(), rjet.data(), p, clock, st);
    return st;
  }
};

JetClock output_cycle(double dt = 1e-8) {
  JetClock c;
  c.time = 1e-5;
  c.dt = dt;
  c.ascii_due = true;
  c.frame_due = true;
  return c;
}

TEST(AxialJet, UniformCylinderHasItsSpeedAtEveryStationAndNoStrainRates) {
  Jet j;
  j.cylinder(0.01, 44, 2, 100.0);
  j.setup(3.0 * j.d, j.d * j.d * j.d);
  const JetStations st = j.run(output_cycle());
  ASSERT_EQ(st.n, 50);  // 43 spacings: the lower limit
  EXPECT_NEAR(st.s0, 0.01, 1e-9);
  for (int32_t k = 1; k <= st.n + 1; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(st.va[k - 1], 100.0, 1e-9);
    EXPECT_NEAR(st.erad[k - 1], 0.0, 1e-9);
    EXPECT_NEAR(st.eax[k - 1], 0.0, 1e-6);
    EXPECT_NEAR(std::hypot(st.py[k - 1], st.pz[k - 1]), 0.0, 1e-9);
    EXPECT_NEAR(st.radius[k - 1], 2.0 * j.d, 1e-9);
  }
  EXPECT_EQ(j.ijet[jet::kFragments - 1], 1);
  EXPECT_NEAR(st.lv, st.lj, 1e-12);  // the occupied length
  EXPECT_NEAR(st.lj, 43 * j.d, 1e-9);
  // On the mean radius up to the rounding of the positions: the ring's
  // corrections cancel at every station.
  EXPECT_NEAR(j.rjet[jet::kImpulse - 1], 0.0, 1e-15);
  // The velocities stay.
  for (size_t i = 0; i < j.leak.size(); ++i) ASSERT_EQ(j.velo[4 * i], 100.0f);
}

// A jet stretching along its axis and closing radially: va = v0 + g (s - s0)
// and (vy, vz) = -e (y, z), with layers on the stations. Every station has
// the axial speed of its layer, the axial strain rate g (also at the ends,
// where the +-4 stations shrink to one side), the radial strain rate e of the
// particles off the axis (the centre adds 0 to the mean) and the mass,
// momentum and energy of its layer.
TEST(AxialJet, StretchingAndClosingJetHasItsStrainRatesAndStationSums) {
  Jet j;
  const double v0 = 100.0, g = 2.0e4, e = 3.0e3, start = 0.01;
  const int32_t layers = 101;
  j.cylinder(start, layers, 2, 0.0);
  const size_t count = j.leak.size();
  for (size_t i = 0; i < count; ++i) {
    const double s = j.coord[4 * i], y = j.coord[4 * i + 1], z = j.coord[4 * i + 2];
    j.velo[4 * i] = static_cast<float>(v0 + g * (s - start));
    j.velo[4 * i + 1] = static_cast<float>(-e * y);
    j.velo[4 * i + 2] = static_cast<float>(-e * z);
  }
  // A spacing a little below the layer distance: 100 stations, one a layer.
  const double h = 0.999 * j.d;
  j.setup(3.0 * j.d, h * h * h);
  j.rjet[jet::kVmin - 1] = static_cast<float>(v0 + g * 0.05);  // ahead of the middle
  const JetStations st = j.run(output_cycle());
  ASSERT_EQ(st.n, 100);
  const int32_t per_layer = 19;
  double mass = 0.0, momentum = 0.0, energy = 0.0;
  for (int32_t k = 1; k <= st.n + 1; ++k) {
    SCOPED_TRACE(k);
    const double va = v0 + g * (k - 1) * j.d;
    EXPECT_NEAR(st.va[k - 1], va, 1e-4 * va);
    EXPECT_NEAR(st.eax[k - 1], g, 1e-4 * g);
    EXPECT_NEAR(st.erad[k - 1], e * (per_layer - 1) / per_layer, 1e-4 * e);
    EXPECT_NEAR(st.m[k - 1], per_layer * j.m, 1e-3 * per_layer * j.m);
    mass += st.m[k - 1];
    momentum += st.pm[k - 1];
    energy += st.en[k - 1];
  }
  double p_exact = 0.0, e_exact = 0.0;
  for (int32_t l = 0; l < layers; ++l) {
    const double va = v0 + g * l * j.d;
    p_exact += per_layer * j.m * va;
    e_exact += per_layer * j.m * va * va / 2.0;
  }
  EXPECT_NEAR(mass, count * j.m, 1e-6 * count * j.m);
  EXPECT_NEAR(momentum, p_exact, 1e-5 * p_exact);
  EXPECT_NEAR(energy, e_exact, 1e-5 * e_exact);
  // The effective length: from the station where va passes v_min to the tip.
  EXPECT_NEAR(st.lv, 0.05, 1e-3 * 0.05);
}

// A card radius of 0 puts no particle in the tracked cylinder; the centre
// line's particles (r = 0) must not turn the radial strain rate into 0 / 0.
TEST(AxialJet, ZeroRadiusGivesFiniteStations) {
  Jet j;
  j.cylinder(0.01, 30, 1, 100.0);
  j.setup(0.0, j.d * j.d * j.d);
  const JetStations st = j.run(output_cycle());
  for (int32_t k = 1; k <= st.n + 1; ++k) {
    SCOPED_TRACE(k);
    EXPECT_TRUE(std::isfinite(st.erad[k - 1]));
    EXPECT_TRUE(std::isfinite(st.radius[k - 1]));
    EXPECT_TRUE(std::isfinite(st.eax[k - 1]));
  }
  EXPECT_EQ(j.ijet[jet::kFragments - 1], 0);
  EXPECT_EQ(j.rjet[jet::kImpulse - 1], 0.0f);
}

TEST(AxialJet, TwoCylindersApartAreTwoFragmentsAndTheTipFollowsTheMassRule) {
  struct Case {
    const char* name;
    double mf_min;
    double tip;  // layer position of the tip
  };
  // A heavy slug behind a light one: without a mass limit the leading
  // particle near the axis is the tip; with one that only the heavy slug
  // passes, the front of the heavy slug.
  const double d = 1e-3;
  const Case cases[] = {{"NoMassLimit", 0.0, 0.01 + 44 * d}, {"MassLimit", 2e-4, 0.01 + 19 * d}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Jet j;
    j.cylinder(0.01, 20, 2, 100.0);          // 19 x 20 particles
    j.cylinder(0.01 + 40 * d, 5, 1, 100.0);  // 7 x 5 particles
    j.setup(3.0 * d, d * d * d);
    j.rjet[jet::kMfMin - 1] = static_cast<float>(c.mf_min);
    const JetStations st = j.run(output_cycle());
    EXPECT_EQ(j.ijet[jet::kFragments - 1], 2);
    EXPECT_NEAR(st.tip, c.tip, 1e-7);
    EXPECT_NEAR(j.rjet[jet::kTipVelocity - 1], 100.0, 1e-4);
    EXPECT_NEAR(j.rjet[jet::kLength - 1], c.tip, 1e-6);  // s_ref 0 on the card, not at start
  }
}

TEST(AxialJet, StationCountLimitsAndParticlesBehindTheStart) {
  struct Case {
    const char* name;
    double start, volume;
    int32_t stations;
    double s0;
  };
  const double d = 1e-3;
  const Case cases[] = {
      {"FinerThanTheLimit", 0.01, 1e-18, 2000, 0.01},  // spacing 1e-6 over 0.029
      {"CoarserThanTheLimit", 0.01, 1e-6, 50, 0.01},   // spacing 0.01
      {"NoVolume", 0.01, 0.0, 50, 0.01},
      {"BehindTheStart", -0.005, d * d * d, 50, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Jet j;
    j.cylinder(c.start, 30, 1, 100.0);
    j.setup(3.0 * d, c.volume);
    const JetStations st = j.run(output_cycle());
    EXPECT_EQ(st.n, c.stations);
    EXPECT_NEAR(st.s0, c.s0, 1e-9);
    // Particles behind x_1 are in no station: the mass of the stations is
    // that of the particles ahead of it.
    double mass = 0.0, ahead = 0.0;
    for (int32_t k = 1; k <= st.n + 1; ++k) mass += st.mass[k - 1];
    for (size_t i = 0; i < j.leak.size(); ++i)
      if (j.coord[4 * i] >= 0.0f) ahead += j.m;
    EXPECT_NEAR(mass, ahead, 1e-12);
  }
}

// A slice of a jet (one layer, all at the first station): one surface
// particle bulges out by a fifth of the spacing; only the two particles on
// the y axis are surface particles.
Jet bulging(double v) {
  Jet j;
  const double d = j.d;
  for (int32_t l = 0; l < 1; ++l) {
    const double s = 0.01 + l * d;
    j.add(s, 0.0, 0.0, v, false);
    for (int32_t q = 0; q < 6; ++q) {
      const double phi = 2.0 * kPi * q / 6;
      const bool on_y = q == 0 || q == 3;
      const double r = q == 0 ? 1.2 * d : d;
      j.add(s, r * std::cos(phi), r * std::sin(phi), v, on_y);
    }
  }
  j.setup(3.0 * d, d * d * d);
  return j;
}

TEST(AxialJet, BulgingSurfaceParticleMovesTowardsTheMeanRadiusAndBooksItsImpulse) {
  Jet j = bulging(100.0);
  const std::vector<float> before = j.velo;
  const double dt = 1e-8;
  j.run(output_cycle(dt));
  // The bulge now moves towards the axis, the particle opposite it away from
  // it, both pushed along +y; no other particle moves.
  const size_t bulge = 1, opposite = 4;
  auto radial = [&](size_t i) {
    const double y = j.coord[4 * i + 1], z = j.coord[4 * i + 2];
    return (j.velo[4 * i + 1] * y + j.velo[4 * i + 2] * z) / std::hypot(y, z);
  };
  EXPECT_LT(radial(bulge), 0.0);
  EXPECT_GT(radial(opposite), 0.0);
  double booked = 0.0;
  int32_t corrected = 0;
  for (size_t i = 0; i < j.leak.size(); ++i) {
    double dv2 = 0.0;
    for (int c = 0; c < 3; ++c) dv2 += std::pow(double{j.velo[4 * i + c]} - before[4 * i + c], 2);
    if (dv2 == 0.0) continue;
    ++corrected;
    EXPECT_NEAR(j.velo[4 * i], 100.0, 1e-4);  // the axial speed stays
    // Each correction books its momentum change and a hundredth of the
    // pressure scale over the particle's cross-section; both push along +y,
    // so the station sums add up.
    booked += j.m * std::sqrt(dv2) + 0.01 * 1e10 * j.rp * j.rp * dt;
  }
  EXPECT_EQ(corrected, 2);
  EXPECT_NEAR(j.rjet[jet::kImpulse - 1], booked, 1e-5 * booked);
}

// The bulge already closing at 100 m/s: its radial strain rate q = 100 /
// 1.2 mm = 8.3e4 1/s passes 1.2 times the station mean (a seventh of it) plus
// 1e4 1/s, so the correction that would pull it in further is refused; at
// rest it is pulled in.
TEST(AxialJet, CorrectionRefusedWhenTheParticleAlreadyClosesFasterThanItsStation) {
  for (double closing : {0.0, 100.0}) {
    SCOPED_TRACE(closing);
    Jet j = bulging(100.0);
    const size_t bulge = 1;
    j.velo[4 * bulge + 1] = static_cast<float>(-closing);  // on the +y axis
    const std::vector<float> before = j.velo;
    j.run(output_cycle());
    const bool moved = j.velo[4 * bulge + 1] != before[4 * bulge + 1];
    EXPECT_EQ(moved, closing == 0.0);
  }
}

TEST(AxialJet, NoCorrectionBelowOneMetrePerSecond) {
  Jet j = bulging(0.5);
  const std::vector<float> before = j.velo;
  j.run(output_cycle());
  EXPECT_EQ(j.velo, before);
  EXPECT_EQ(j.rjet[jet::kImpulse - 1], 0.0f);
}

TEST(AxialJet, StartTimeFixesTheReferenceTipOnce) {
  Jet j;
  j.cylinder(0.01, 30, 1, 100.0);
  j.setup(3.0 * j.d, j.d * j.d * j.d);
  JetClock start;
  start.time = 0.0;
  start.dt = 1e-8;
  start.start = true;
  j.run(start);
  const double front = 0.01 + 29 * j.d;
  EXPECT_NEAR(j.rjet[jet::kTipRef - 1], front, 1e-7);
  EXPECT_NEAR(j.rjet[jet::kLength - 1], 0.0, 1e-7);
  // Moved on by 2 mm: the reference stays, the length grows.
  for (size_t i = 0; i < j.leak.size(); ++i) j.coord[4 * i] += 0.002f;
  JetClock later = output_cycle();
  j.run(later);
  EXPECT_NEAR(j.rjet[jet::kTipRef - 1], front, 1e-7);
  EXPECT_NEAR(j.rjet[jet::kLength - 1], 0.002, 1e-6);
}

TEST(AxialJet, SurfaceRefreshEveryUpdateInterval) {
  for (int32_t interval : {1, 3}) {
    std::vector<int32_t> ijet(1000, 0);
    ijet[jet::kInterval - 1] = interval;
    ijet[jet::kCountdown - 1] = 1;
    std::vector<int32_t> refreshed;
    for (int32_t cycle = 1; cycle <= 7; ++cycle)
      jet_surface_countdown(ijet.data(), [&] { refreshed.push_back(cycle); });
    const std::vector<int32_t> expected =
        interval == 1 ? std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7} : std::vector<int32_t>{1, 4, 7};
    EXPECT_EQ(refreshed, expected) << interval;
  }
}

TEST(AxialJet, RowAndProfileTexts) {
  std::vector<int32_t> ijet(1000, 0);
  std::vector<float> rjet(1000, 0.0f);
  ijet[jet::kFragments - 1] = 3;
  rjet[jet::kImpulse - 1] = 1.5f;
  rjet[jet::kLength - 1] = -0.25f;
  rjet[jet::kTipVelocity - 1] = 2000.0f;
  EXPECT_EQ(jet_row_text(ijet.data(), rjet.data(), 1e-5, 0.125),
            "    0.100E-04    0.150E+01   -0.250E+00    0.200E+04    0.125E+00         3");
  EXPECT_EQ(jet_profile_name("out/particle_sph_jet_", 7), "out/particle_sph_jet_7.out");
  EXPECT_EQ(jet_profile_name("particle_sph_jet_", 1234), "particle_sph_jet_1234.out");
  JetStations st;
  st.clear(2);
  st.s0 = 1.0;
  st.lj = 2.0;
  const double va[] = {10, 20, 30}, m[] = {1, 2, 4}, occ[] = {2, 1, 0};
  for (int k = 0; k < 3; ++k) {
    st.va[k] = va[k];
    st.radius[k] = 0.5;
    st.py[k] = 0.3;
    st.pz[k] = 0.4;
    st.m[k] = m[k];
    st.pm[k] = m[k] * va[k];
    st.en[k] = 0.5 * m[k] * va[k] * va[k];
    st.occupied[k] = occ[k];
  }
  const std::string expected =
      "# time =     0.100E-04\n"
      "#.Axial position\n#!Velocity\n#!Radius\n#!Radial strain rate\n#!Axial strain rate\n"
      "#!Eccentricity\n#!Accumulated mass\n#!Accumulated momentum\n#!Accumulated energy\n"
      "#!Accumulated jet length\n"
      "    0.5000E+00    0.1000E+02    0.5000E+00    0.0000E+00    0.0000E+00    0.5000E+00"
      "    0.7000E+01    0.1700E+03    0.2250E+04    0.2000E+01\n"
      "    0.1500E+01    0.2000E+02    0.5000E+00    0.0000E+00    0.0000E+00    0.5000E+00"
      "    0.6000E+01    0.1600E+03    0.2200E+04    0.1000E+01\n"
      "    0.2500E+01    0.3000E+02    0.5000E+00    0.0000E+00    0.0000E+00    0.5000E+00"
      "    0.4000E+01    0.1200E+03    0.1800E+04    0.0000E+00\n";
  EXPECT_EQ(jet_profile_text(st, 1e-5, 0.5), expected);
}

// ---- Planar sheet -----------------------------------------------------------------------

// The sheet from x_1 = 0 along a (the x axis) and b (at `angle` from it in
// the x-y plane), 20 mm each: particles of a 0.5 mm lattice in the x-y plane
// whose distances along a and b lie inside the edges, all at the normal
// offset `offset` with the normal velocity vn and 5 m/s along a.
struct Sheet {
  std::vector<float> coord, velo, grid;
  std::vector<int32_t> leak, ijet = std::vector<int32_t>(1000, 0);
  std::vector<float> rjet = std::vector<float>(1000, 0.0f);
  double n[3] = {0, 0, 1};
  int32_t nx = 0, ny = 0;
  double m = 1e-6;

  Sheet(double angle_deg, double offset, double vn, double tau) {
    const double d = 1e-3, L = 0.02, step = 0.5e-3;
    const double ang = angle_deg * kPi / 180.0;
    const double a[3] = {1, 0, 0}, b[3] = {std::cos(ang), std::sin(ang), 0};
    for (int32_t j = -60; j < 100; ++j)
      for (int32_t i = -60; i < 100; ++i) {
        const double x = (i + 0.5) * step, y = (j + 0.5) * step;
        const double sa = x * a[0] + y * a[1], sb = x * b[0] + y * b[1];
        if (!(sa > 0.25 * d && sa < L - 0.25 * d && sb > 0.25 * d && sb < L - 0.25 * d)) continue;
        for (double c : {x, y, offset, 4e-4}) coord.push_back(static_cast<float>(c));
        for (double c : {5.0 * a[0], 5.0 * a[1], vn, m}) velo.push_back(static_cast<float>(c));
        leak.push_back(0);
      }
    ijet[jet::kEntry - 1] = 1;
    ijet[jet::kFirst - 1] = 1;
    ijet[jet::kLast - 1] = static_cast<int32_t>(leak.size());
    for (int c = 0; c < 3; ++c) {
      rjet[jet::kX2 - 1 + c] = static_cast<float>(L * a[c]);
      rjet[jet::kX3 - 1 + c] = static_cast<float>(L * b[c]);
    }
    rjet[jet::kHalfThickness - 1] = 5e-4f;
    rjet[jet::kDampingTime - 1] = static_cast<float>(tau);
    nx = jet_sheet_nodes(L, d * d * d);
    ny = nx;
    grid.assign(4 * static_cast<size_t>(nx * ny), 0.0f);
  }
  void run(double dt) {
    particle_sph_jet_lsc_1_(ijet.data(), rjet.data(), coord.data(), velo.data(), leak.data(),
                            grid.data(), nx, ny, dt);
  }
  double normal_velocity(size_t i) const {
    return velo[4 * i] * n[0] + velo[4 * i + 1] * n[1] + velo[4 * i + 2] * n[2];
  }
};

TEST(PlanarJet, NormalDriftIsDampedWhereOffsetAndVelocityShareASign) {
  struct Case {
    const char* name;
    double angle, offset, vn, dt;
    double factor;  // expected vn after / before
  };
  const double tau = 1e-6;
  const Case cases[] = {
      {"OutwardDrift", 90.0, 1e-4, 10.0, 1e-7, 0.9},
      {"InwardDriftBelow", 90.0, -1e-4, -10.0, 1e-7, 0.9},
      {"ReturningToTheMidPlane", 90.0, -1e-4, 10.0, 1e-7, 1.0},
      {"StepLongerThanTheDampingTime", 90.0, 1e-4, 10.0, 5e-6, 0.0},
      {"EdgesAtSixtyDegrees", 60.0, 1e-4, 10.0, 1e-7, 0.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet s(c.angle, c.offset, c.vn, tau);
    ASSERT_EQ(s.nx, 20);
    s.run(c.dt);
    double expected_total = 0.0;
    for (size_t i = 0; i < s.leak.size(); ++i) {
      ASSERT_NEAR(s.normal_velocity(i), c.factor * c.vn, 1e-5 * std::fabs(c.vn)) << i;
      ASSERT_NEAR(s.velo[4 * i], 5.0, 1e-5) << i;  // in-plane velocity untouched
      expected_total += s.m * std::fabs(c.vn) * (1.0 - c.factor);
    }
    EXPECT_NEAR(s.rjet[jet::kCorrection - 1], expected_total, 1e-5 * expected_total + 1e-30);
  }
}

TEST(PlanarJet, ParticlesOnTheEdgeOrOutsideTheThicknessAreLeftAlone) {
  Sheet s(90.0, 1e-4, 10.0, 1e-6);
  // First particle onto the edge sa = 0, second beyond the half thickness.
  s.coord[0] = 0.0f;
  s.coord[4 + 2] = 6e-4f;
  s.run(1e-7);
  EXPECT_EQ(s.normal_velocity(0), 10.0f);
  EXPECT_EQ(s.normal_velocity(1), 10.0f);
  EXPECT_NEAR(s.normal_velocity(2), 9.0, 1e-5);
}

TEST(PlanarJet, GridNodesPerEdge) {
  EXPECT_EQ(jet_sheet_nodes(0.02, 1e-9), 20);
  EXPECT_EQ(jet_sheet_nodes(0.02, 0.0), 2);  // no volume
  EXPECT_EQ(jet_sheet_nodes(0.02, 1.0), 2);  // coarser than the edge
  EXPECT_EQ(jet_sheet_nodes(0.0, 0.0), 2);
}

// ---- Set-up lookups ---------------------------------------------------------------------

TEST(JetSetup, SubDomainOfTheWholeListAndTheVolumeOfItsOwnSphRecord) {
  // 120 list entries of 2 particles: air entries (code 1000) with every ID,
  // SPH entries (code 4000 + material) from entry 101 on.
  std::vector<int32_t> ipart(10 * 120, 0);
  for (int32_t e = 1; e <= 120; ++e) {
    ipart[10 * (e - 1)] = e <= 100 ? 7 : e;
    ipart[10 * (e - 1) + 1] = e <= 100 ? 1000 : 4001 + (e - 101) % 2;
    ipart[10 * (e - 1) + 2] = 2;
  }
  const JetSubdomain air = jet_find_subdomain(ipart.data(), 120, 7);
  EXPECT_EQ(air.entry, 0);  // an ID of air entries only
  const JetSubdomain s = jet_find_subdomain(ipart.data(), 120, 102);
  EXPECT_EQ(s.entry, 102);
  EXPECT_EQ(s.first, 203);
  EXPECT_EQ(s.last, 204);
  // 200 air particles before the SPH ones: the SPH records count their first
  // particle among the SPH particles (entry 102 starts at SPH particle 3).
  std::vector<int32_t> idata(100, 0);
  idata[0] = 200;
  idata[3] = 40;
  idata[39] = 2;
  std::vector<int32_t> isph(200, 0);
  isph[0] = 1, isph[2] = 1;      // record 1: material 1, from SPH particle 1
  isph[100] = 2, isph[102] = 3;  // record 2: material 2, from SPH particle 3
  std::vector<double> mat(400, 0.0);
  mat[0] = 1000.0;
  mat[200] = 8000.0;
  std::vector<float> velo(4 * 240, 0.0f);
  velo[4 * (203 - 1) + 3] = 0.004f;
  EXPECT_NEAR(jet_particle_volume(idata.data(), isph.data(), velo.data(), mat.data(), s.first),
              0.004 / 8000.0, 1e-12);
  // No record starts at that particle: volume 0.
  EXPECT_EQ(jet_particle_volume(idata.data(), isph.data(), velo.data(), mat.data(), 204), 0.0);
}

}  // namespace
