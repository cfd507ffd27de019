// Soil grain contacts: the pair law against hand-worked forces (spring,
// damper, friction spring with its Coulomb and shear caps, mu = 0), the
// contact lists over cycles (touching, new and kept contacts, a list of L
// entries meeting L + 1 contacts, removed and inactive grains, the smaller
// pair values), and the parallel stage against the plain loop over owners
// and partners, bit for bit at 1 and 4 threads.
#include "particles/domain/particle_soil_force.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/particle_domain.h"
#include "particles/domain/particle_soil_law.h"

namespace {

struct LawCase {
  std::string name;
  double d, vrel[3], k, mu, c, cap, spring[3];
  double total[3], friction[3], damping[3], spring_after[3], elastic;
};

// Grains of radius 0.01 along x: n = (1, 0, 0), dt_old = 1e-4, k = 1e6.
TEST(SoilLaw, PairForcesMatchHandWorkedValues) {
  const double r = 0.01, n[3] = {1.0, 0.0, 0.0}, dt = 1e-4;
  const LawCase cases[] = {
      // overlap 1e-3 closing at 2: k overlap + c 2 along n, no slip.
      {"closing",
       0.019,
       {-2, 0, 0},
       1e6,
       0.5,
       10,
       1,
       {0, 0, 0},
       {1020, 0, 0},
       {0, 0, 0},
       {20, 0, 0},
       {0, 0, 0},
       0.5},
      // opening at 2: the damper pulls back.
      {"opening",
       0.019,
       {2, 0, 0},
       1e6,
       0.5,
       10,
       1,
       {0, 0, 0},
       {980, 0, 0},
       {0, 0, 0},
       {-20, 0, 0},
       {0, 0, 0},
       0.5},
      // slip 1 over dt: spring 1e-4, below mu overlap = 5e-4 and the cap 1e-2.
      {"slip below the caps",
       0.019,
       {0, 1, 0},
       1e6,
       0.5,
       10,
       1,
       {0, 0, 0},
       {1000, -100, 0},
       {0, -100, 0},
       {0, 0, 0},
       {0, 1e-4, 0},
       0.5},
      // only the tangential part of vrel stretches the spring.
      {"normal part left out",
       0.019,
       {-2, 1, 0},
       1e6,
       0.5,
       10,
       1,
       {0, 0, 0},
       {1020, -100, 0},
       {0, -100, 0},
       {20, 0, 0},
       {0, 1e-4, 0},
       0.5},
      // an earlier stretch adds.
      {"stretch kept",
       0.019,
       {0, 1, 0},
       1e6,
       0.5,
       0,
       1,
       {0, 2e-4, 0},
       {1000, -300, 0},
       {0, -300, 0},
       {0, 0, 0},
       {0, 3e-4, 0},
       0.5},
      // slip 100: the spring stops at mu overlap, force mu |F_n| = 500.
      {"Coulomb cap",
       0.019,
       {0, 100, 0},
       1e6,
       0.5,
       0,
       1,
       {0, 0, 0},
       {1000, -500, 0},
       {0, -500, 0},
       {0, 0, 0},
       {0, 5e-4, 0},
       0.5},
      // shear cap 0.01: spring at most 0.01 mu (ri + rj) = 1e-4.
      {"shear cap",
       0.019,
       {0, 0, -100},
       1e6,
       0.5,
       0,
       0.01,
       {0, 0, 0},
       {1000, 0, 100},
       {0, 0, 100},
       {0, 0, 0},
       {0, 0, -1e-4},
       0.5},
      // mu = 0: no friction, the stored spring stays.
      {"mu = 0",
       0.019,
       {0, 100, 0},
       1e6,
       0.0,
       0,
       1,
       {0, 3e-4, 0},
       {1000, 0, 0},
       {0, 0, 0},
       {0, 0, 0},
       {0, 3e-4, 0},
       0.5},
      // no overlap: the Coulomb bound is 0, the spring is cut to zero.
      {"touching",
       0.02,
       {-2, 1, 0},
       1e6,
       0.5,
       10,
       1,
       {0, 3e-4, 0},
       {20, 0, 0},
       {0, 0, 0},
       {20, 0, 0},
       {0, 0, 0},
       0.0},
  };
  for (const LawCase& c : cases) {
    SCOPED_TRACE(c.name);
    double spring[3] = {c.spring[0], c.spring[1], c.spring[2]};
    const soil_law::PairForce f =
        soil_law::pair_force(r, r, n, c.vrel, c.d, c.k, c.mu, c.c, c.cap, dt, spring);
    for (int a = 0; a < 3; ++a) {
      EXPECT_NEAR(f.total[a], c.total[a], 1e-9 * 1000) << a;
      EXPECT_NEAR(f.friction[a], c.friction[a], 1e-9 * 1000) << a;
      EXPECT_NEAR(f.damping[a], c.damping[a], 1e-9 * 1000) << a;
      EXPECT_NEAR(spring[a], c.spring_after[a], 1e-15) << a;
    }
    EXPECT_NEAR(f.elastic, c.elastic, 1e-12);
  }
}

// Hand-made soil grains and their one-cell (or gridded) bucket lists.
struct Grains {
  int32_t L;
  std::vector<float> coord, velo, rad, cmat, cdisp, mdisp, force, fforce, dforce;
  std::vector<int32_t> leak, active, clist, ptr, list;
  double lower[3] = {0, 0, 0}, cell[3] = {1, 1, 1};
  int32_t count[3] = {1, 1, 1};

  Grains(int n, int32_t length) : L(length) {
    coord.assign(8 * n, 0.0f);
    velo.assign(8 * n, 0.0f);
    rad.assign(n, 0.01f);
    cmat.assign(4 * n, 0.0f);
    for (int s = 0; s < n; ++s) {
      cmat[s] = 1e6f;
      cmat[n + s] = 0.5f;
      cmat[2 * n + s] = 10.0f;
      cmat[3 * n + s] = 1.0f;
    }
    cdisp.assign(3 * L * n, 0.0f);
    mdisp.assign(3 * L * n, 0.0f);
    force.assign(4 * n, 0.0f);
    fforce = dforce = force;
    leak.assign(n, 0);
    active.assign(n, 1);
    clist.assign(L * n, 0);
  }
  int n() const { return static_cast<int>(rad.size()); }
  void place(int p, double x, double y, double z) {
    coord[8 * (p - 1)] = static_cast<float>(x);
    coord[8 * (p - 1) + 1] = static_cast<float>(y);
    coord[8 * (p - 1) + 2] = static_cast<float>(z);
  }
  // The cells over [lo, hi] with counts c: particles in each cell in
  // descending number, as the bucket sort lists them.
  void sort(const double* lo, const double* hi, const int32_t* c) {
    const int64_t cells = int64_t{c[0]} * c[1] * c[2];
    for (int a = 0; a < 3; ++a) {
      lower[a] = lo[a];
      count[a] = c[a];
      cell[a] = (hi[a] - lo[a]) / c[a];
    }
    std::vector<int64_t> of(n());
    ptr.assign(cells + 1, 0);
    for (int p = 1; p <= n(); ++p) {
      int64_t idx[3];
      for (int a = 0; a < 3; ++a)
        idx[a] = std::clamp<int64_t>(
            static_cast<int64_t>((coord[8 * (p - 1) + a] - lower[a]) / cell[a]) + 1, 1, c[a]);
      of[p - 1] = idx[0] + c[0] * (idx[1] - 1) + int64_t{c[0]} * c[1] * (idx[2] - 1);
      ++ptr[of[p - 1]];
    }
    for (int64_t k = 1; k <= cells; ++k) ptr[k] += ptr[k - 1];
    list.assign(n(), 0);
    std::vector<int32_t> fill(ptr.begin(), ptr.end() - 1);
    for (int p = n(); p >= 1; --p) list[fill[of[p - 1] - 1]++] = p;
    for (int32_t& q : ptr) q += 1;
  }
  void one_cell() {
    const double lo[3] = {-10, -10, -10}, hi[3] = {10, 10, 10};
    const int32_t c[3] = {1, 1, 1};
    sort(lo, hi, c);
  }
  soil_contact::Arrays arrays() {
    return {1,
            n(),
            coord.data(),
            8,
            velo.data(),
            8,
            rad.data(),
            leak.data(),
            active.data(),
            cmat.data(),
            clist.data(),
            cdisp.data(),
            mdisp.data(),
            L,
            force.data(),
            fforce.data(),
            dforce.data()};
  }
  soil_contact::Grid grid() const {
    return {ptr.data(),
            list.data(),
            {lower[0], lower[1], lower[2]},
            {cell[0], cell[1], cell[2]},
            {count[0], count[1], count[2]}};
  }
  double step(double h = 0.1, double dt = 1e-4) {
    return soil_contact::pair_forces(arrays(), grid(), h, dt);
  }
  std::vector<int32_t> partners(int p) const {
    return {clist.begin() + L * (p - 1), clist.begin() + L * p};
  }
};

// Two grains 0.02 apart (radii 0.01) touch: no force, no contact.
TEST(SoilContacts, TouchingGrainsExertNothing) {
  Grains g(2, 4);
  g.place(1, 0, 0, 0);
  g.place(2, 0.02, 0, 0);
  g.velo[8] = -1.0f;
  g.one_cell();
  EXPECT_EQ(g.step(), 0.0);
  for (float f : g.force) EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(g.partners(1), std::vector<int32_t>(4, 0));
}

// Overlap 1e-3 with grain 2 closing at 2 and sliding at 1 in y: equal and
// opposite forces; the contact and its spring are kept by grain 1; the next
// cycle carries the spring on, and a cycle apart starts it from zero again.
TEST(SoilContacts, ContactKeepsItsSpringWhileItLasts) {
  Grains g(2, 4);
  g.place(1, 0, 0, 0);
  g.place(2, 0.019, 0, 0);
  g.velo[8] = -2.0f;
  g.velo[9] = 1.0f;
  g.one_cell();
  EXPECT_NEAR(g.step(), 0.5, 1e-6);
  EXPECT_NEAR(g.force[4], 1020.0, 0.05);
  EXPECT_NEAR(g.force[5], -100.0, 0.05);
  EXPECT_NEAR(g.fforce[5], -100.0, 0.05);
  EXPECT_NEAR(g.dforce[4], 20.0, 0.05);
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(g.force[a], -g.force[4 + a]);
    EXPECT_EQ(g.fforce[a], -g.fforce[4 + a]);
    EXPECT_EQ(g.dforce[a], -g.dforce[4 + a]);
  }
  EXPECT_EQ(g.partners(1), (std::vector<int32_t>{2, 0, 0, 0}));
  EXPECT_EQ(g.partners(2), std::vector<int32_t>(4, 0));
  EXPECT_NEAR(g.cdisp[1], 1e-4, 1e-10);
  // Next cycle: the spring grows to 2e-4.
  g.step();
  EXPECT_NEAR(g.cdisp[1], 2e-4, 1e-10);
  // Apart for one cycle: the list empties; back in contact it starts at 1e-4.
  g.place(2, 0.03, 0, 0);
  g.step();
  EXPECT_EQ(g.partners(1), std::vector<int32_t>(4, 0));
  EXPECT_EQ(g.cdisp[1], 0.0f);
  g.place(2, 0.019, 0, 0);
  g.step();
  EXPECT_NEAR(g.cdisp[1], 1e-4, 1e-10);
}

// A grain that leaves after the pair forces takes its pairs' spring energy
// with it (the energy step() returned for them), counted once and only for
// the cycle of those pair forces; grains that stay keep theirs.
TEST(SoilContacts, DepartedGrainTakesItsSpringEnergy) {
  Grains g(3, 4);
  g.place(1, 0, 0, 0);
  g.place(2, 0.019, 0, 0);
  g.place(3, 0.5, 0, 0);
  g.one_cell();
  const double energy = g.step();
  EXPECT_GT(energy, 0.0);
  EXPECT_EQ(soil_contact::departed_elastic(g.leak.data()), 0.0);  // nobody left
  g.step();
  g.leak[2] = 1;  // the lone grain leaves: no pair of its own
  EXPECT_EQ(soil_contact::departed_elastic(g.leak.data()), 0.0);
  g.step();
  g.leak[1] = 1;
  EXPECT_EQ(soil_contact::departed_elastic(g.leak.data()), energy);
  EXPECT_EQ(soil_contact::departed_elastic(g.leak.data()), 0.0);  // once
}

// A list of L = 3 entries and four overlapping partners found in the cell
// order 5, 4, 3, 2: the first two stay, the last entry ends with the last
// one found. The second vectors travel with their contacts.
TEST(SoilContacts, FullListOverwritesItsLastEntry) {
  Grains g(5, 3);
  g.place(1, 0, 0, 0);
  g.place(2, 0.019, 0, 0);
  g.place(3, -0.019, 0, 0);
  g.place(4, 0, 0.019, 0);
  g.place(5, 0, -0.019, 0);
  g.clist = {5, 4, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int a = 0; a < 3; ++a) {
    g.mdisp[a] = 5.0f;
    g.mdisp[3 + a] = 4.0f;
    g.mdisp[6 + a] = 2.0f;
  }
  g.one_cell();
  g.step();
  EXPECT_EQ(g.partners(1), (std::vector<int32_t>{5, 4, 2}));
  EXPECT_EQ(g.mdisp[0], 5.0f);
  EXPECT_EQ(g.mdisp[3], 4.0f);
  EXPECT_EQ(g.mdisp[6], 2.0f);
  // Each of the four pushes grain 1 by k overlap = 1000: they cancel.
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(g.force[a], 0.0, 1e-3);
  EXPECT_NEAR(g.force[4], 1000.0, 0.01);
  EXPECT_NEAR(g.force[17], -1000.0, 0.01);
}

// A removed partner and an inactive owner take no part; an inactive owner's
// list is left as it was. The pair takes the smaller stiffness of the two.
TEST(SoilContacts, RemovedInactiveAndSmallerValues) {
  Grains g(3, 2);
  g.place(1, 0, 0, 0);
  g.place(2, 0.019, 0, 0);
  g.place(3, -0.019, 0, 0);
  g.leak[2] = 1;
  g.cmat[1] = 5e5f;  // stiffness of grain 2
  g.one_cell();
  EXPECT_NEAR(g.step(), 0.25, 1e-6);
  EXPECT_NEAR(g.force[4], 500.0, 1e-3);
  EXPECT_EQ(g.force[8], 0.0f);
  EXPECT_EQ(g.partners(1), (std::vector<int32_t>{2, 0}));
  g.active[0] = 0;
  std::fill(g.force.begin(), g.force.end(), 0.0f);
  g.step();
  EXPECT_EQ(g.partners(1), (std::vector<int32_t>{2, 0}));
  for (float f : g.force) EXPECT_EQ(f, 0.0f);
}

// The plain loop: owners ascending, partners in cell order, each pair added
// to both grains at once.
double sequential(Grains& g, double h, double dt) {
  const int n = g.n(), L = g.L;
  double energy = 0.0;
  for (int i = 1; i <= n; ++i) {
    if (g.active[i - 1] == 0 || g.leak[i - 1] == 1) continue;
    const std::vector<int32_t> saved(g.clist.begin() + L * (i - 1), g.clist.begin() + L * i);
    const std::vector<float> springs(g.cdisp.begin() + 3 * L * (i - 1),
                                     g.cdisp.begin() + 3 * L * i);
    const std::vector<float> seconds(g.mdisp.begin() + 3 * L * (i - 1),
                                     g.mdisp.begin() + 3 * L * i);
    std::fill(g.clist.begin() + L * (i - 1), g.clist.begin() + L * i, 0);
    std::fill(g.cdisp.begin() + 3 * L * (i - 1), g.cdisp.begin() + 3 * L * i, 0.0f);
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      const double x = g.coord[8 * (i - 1) + a];
      lo[a] = std::max(1, static_cast<int>((x - g.lower[a] - h) / g.cell[a]) + 1);
      hi[a] = std::min(g.count[a], static_cast<int>((x - g.lower[a] + h) / g.cell[a]) + 1);
    }
    int m = 0;
    for (int ix = lo[0]; ix <= hi[0]; ++ix)
      for (int iy = lo[1]; iy <= hi[1]; ++iy)
        for (int iz = lo[2]; iz <= hi[2]; ++iz) {
          const int c = ix + g.count[0] * (iy - 1) + g.count[0] * g.count[1] * (iz - 1);
          for (int q = g.ptr[c - 1]; q < g.ptr[c]; ++q) {
            const int j = g.list[q - 1];
            if (j <= i || g.leak[j - 1] == 1) continue;
            double dx[3], dv[3];
            for (int a = 0; a < 3; ++a) {
              dx[a] = double{g.coord[8 * (j - 1) + a]} - g.coord[8 * (i - 1) + a];
              dv[a] = double{g.velo[8 * (j - 1) + a]} - g.velo[8 * (i - 1) + a];
            }
            const double d = std::sqrt(dx[0] * dx[0] + dx[1] * dx[1] + dx[2] * dx[2]);
            const double ri = g.rad[i - 1], rj = g.rad[j - 1];
            if (!(d > 0 && d < ri + rj)) continue;
            const double nn[3] = {dx[0] / d, dx[1] / d, dx[2] / d};
            const int k =
                static_cast<int>(std::find(saved.begin(), saved.end(), j) - saved.begin());
            double spring[3] = {0, 0, 0};
            float second[3] = {0, 0, 0};
            if (k < L)
              for (int a = 0; a < 3; ++a) {
                spring[a] = springs[3 * k + a];
                second[a] = seconds[3 * k + a];
              }
            double v[4];
            for (int w = 0; w < 4; ++w)
              v[w] = std::min(g.cmat[w * n + i - 1], g.cmat[w * n + j - 1]);
            const soil_law::PairForce f =
                soil_law::pair_force(ri, rj, nn, dv, d, v[0], v[1], v[2], v[3], dt, spring);
            for (int a = 0; a < 3; ++a) {
              g.force[4 * (i - 1) + a] = static_cast<float>(g.force[4 * (i - 1) + a] - f.total[a]);
              g.force[4 * (j - 1) + a] = static_cast<float>(g.force[4 * (j - 1) + a] + f.total[a]);
              g.fforce[4 * (i - 1) + a] =
                  static_cast<float>(g.fforce[4 * (i - 1) + a] - f.friction[a]);
              g.fforce[4 * (j - 1) + a] =
                  static_cast<float>(g.fforce[4 * (j - 1) + a] + f.friction[a]);
              g.dforce[4 * (i - 1) + a] =
                  static_cast<float>(g.dforce[4 * (i - 1) + a] - f.damping[a]);
              g.dforce[4 * (j - 1) + a] =
                  static_cast<float>(g.dforce[4 * (j - 1) + a] + f.damping[a]);
            }
            energy += f.elastic;
            m = std::min(L, m + 1);
            g.clist[L * (i - 1) + m - 1] = j;
            for (int a = 0; a < 3; ++a) {
              g.cdisp[3 * L * (i - 1) + 3 * (m - 1) + a] = static_cast<float>(spring[a]);
              g.mdisp[3 * L * (i - 1) + 3 * (m - 1) + a] = second[a];
            }
          }
        }
  }
  return energy;
}

// 6,000 grains packed closely in a gridded box with random velocities and
// some removed or inactive, over three cycles: the stage at 1 and 4
// threads equals the plain loop bit for bit (forces, lists, springs, energy).
TEST(SoilContacts, ParallelStageEqualsThePlainLoop) {
  const int n = 6000;
  Grains base(n, 6);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  for (int p = 1; p <= n; ++p) {
    base.place(p, 0.4 * u(rng), 0.4 * u(rng), 0.2 * u(rng));
    base.rad[p - 1] = static_cast<float>(0.008 + 0.004 * u(rng));
    for (int a = 0; a < 3; ++a) base.velo[8 * (p - 1) + a] = static_cast<float>(u(rng) - 0.5);
    base.leak[p - 1] = u(rng) < 0.03;
    base.active[p - 1] = u(rng) > 0.03;
    base.cmat[p - 1] = static_cast<float>(1e6 * (1 + u(rng)));
    base.cmat[2 * n + p - 1] = static_cast<float>(20 * u(rng));
    base.cmat[3 * n + p - 1] = static_cast<float>(0.05 + u(rng));
    base.force[4 * (p - 1)] = static_cast<float>(u(rng));
  }
  const double lo[3] = {0, 0, 0}, hi[3] = {0.4, 0.4, 0.2};
  const int32_t c[3] = {16, 16, 8};
  base.sort(lo, hi, c);
  const double h = 2.0 * 0.012, dt = 2e-4;
  Grains reference = base;
  double e_ref[3];
  for (double& e : e_ref) e = sequential(reference, h, dt);
  int64_t contacts = 0;
  for (int32_t q : reference.clist) contacts += q != 0;
  EXPECT_GT(contacts, 2 * n);
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    Grains g = base;
    omp_set_num_threads(threads);
    for (double e : e_ref) EXPECT_EQ(g.step(h, dt), e);
    EXPECT_EQ(std::memcmp(g.force.data(), reference.force.data(), 4 * g.force.size()), 0);
    EXPECT_EQ(std::memcmp(g.fforce.data(), reference.fforce.data(), 4 * g.force.size()), 0);
    EXPECT_EQ(std::memcmp(g.dforce.data(), reference.dforce.data(), 4 * g.force.size()), 0);
    EXPECT_EQ(g.clist, reference.clist);
    EXPECT_EQ(std::memcmp(g.cdisp.data(), reference.cdisp.data(), 4 * g.cdisp.size()), 0);
    EXPECT_EQ(std::memcmp(g.mdisp.data(), reference.mdisp.data(), 4 * g.mdisp.size()), 0);
  }
  omp_set_num_threads(2);
}

}  // namespace

// The stage of the particle step: one air particle before two soil grains
// overlapping by 1e-3; the grains are sorted on their own grid and push
// each other with k overlap; the air particle is left alone.
TEST(SoilContacts, ParticleStepStageSortsAndPushesTheSoilRange) {
  const int n = 3;
  std::vector<float> coord(8 * n, 0.0f), velo(8 * n, 0.0f), rad(n, 0.01f), cmat(8, 0.0f);
  std::vector<float> force(4 * n, 0.0f), fforce(4 * n, 0.0f), dforce(4 * n, 0.0f);
  // Contact lists (L = 2) for the two grains only, by soil number.
  std::vector<float> cdisp(3 * 2 * 2, 0.0f), mdisp(3 * 2 * 2, 0.0f);
  std::vector<int32_t> leak(n, 0), active(n, 1), clist(2 * 2, 0), ptr(n + 1, 0), pbuk(n, 0);
  coord[4] = 0.005f;  // grain 2 at x = 0.005, grain 3 at 0.024
  coord[8] = 0.024f;
  coord[0] = 0.01f;  // the air particle overlaps grain 2
  for (int s = 0; s < 2; ++s) {
    cmat[s] = 1e6f;
    cmat[2 + s] = 0.5f;
    cmat[6 + s] = 1.0f;
  }
  pdomain::ParticleArrays a;
  a.coord = coord.data();
  a.velo = velo.data();
  a.rad = rad.data();
  a.leak = leak.data();
  a.active = active.data();
  a.cmat_soil = cmat.data();
  a.clist = clist.data();
  a.cdisp = cdisp.data();
  a.mdisp = mdisp.data();
  a.force = force.data();
  a.fforce = fforce.data();
  a.dforce = dforce.data();
  a.ptr_pbuk = ptr.data();
  a.pbuk = pbuk.data();
  a.kinds.n_air = 1;
  a.kinds.n_soil = 2;
  rg(kPreviousTimeStep) = 1e-6;
  double energy = 1.0;
  int32_t saved_partners[2];
  double saved_vectors[12];
  pdomain::particle_domain_soil_pairs_(a, 0.01, 0.0, 2, saved_partners, saved_vectors, energy);
  EXPECT_NEAR(energy, 1.5, 1e-6);
  EXPECT_NEAR(force[4], -1000.0, 0.05);
  EXPECT_NEAR(force[8], 1000.0, 0.05);
  EXPECT_EQ(force[0], 0.0f);
  // Grain 2 (the first soil grain) lists grain 3; grain 3 lists nothing.
  EXPECT_EQ(clist, (std::vector<int32_t>{3, 0, 0, 0}));
}

namespace {

struct Impact {
  double restitution, contact_time;
};

// Two grains of radius 0.01 and mass 1e-3 (m_eff 5e-4) meeting head-on at
// 1 m/s each, advanced as the particle step does (forces, then v += F dt/m,
// then x += v dt), until they part.
Impact head_on(double k, double c, double dt) {
  Grains g(2, 4);
  g.place(1, -0.0105, 0, 0);
  g.place(2, 0.0105, 0, 0);
  g.velo[0] = 1.0f;
  g.velo[8] = -1.0f;
  for (int s = 0; s < 2; ++s) {
    g.cmat[s] = static_cast<float>(k);
    g.cmat[2 + s] = 0.0f;  // no friction
    g.cmat[4 + s] = static_cast<float>(c);
  }
  const double m = 1e-3;
  int64_t touching = 0;
  for (int step = 0; step < 1000000; ++step) {
    g.one_cell();
    std::fill(g.force.begin(), g.force.end(), 0.0f);
    g.step(2.0 * (0.01 + dt * 1.0), dt);
    const bool contact = g.force[0] != 0.0f;
    touching += contact;
    for (int p = 0; p < 2; ++p)
      for (int a = 0; a < 3; ++a) {
        float& v = g.velo[8 * p + a];
        v = static_cast<float>(v + g.force[4 * p + a] * dt / m);
        g.coord[8 * p + a] = static_cast<float>(g.coord[8 * p + a] + double{v} * dt);
      }
    if (touching > 0 && !contact) break;
  }
  return {(double{g.velo[8]} - g.velo[0]) / 2.0, touching * dt};
}

}  // namespace

// c = 0: the grains part at the speed they met (e = 1) after half a period
// of the spring on the reduced mass, pi sqrt(m_eff / k) (2 %); with damping
// ratio zeta = c / (2 sqrt(k m_eff)) they part at e = exp(-pi zeta /
// sqrt(1 - zeta^2)) (3 %).
TEST(SoilContacts, HeadOnGrainsReboundAsASpringDashpot) {
  const double k = 1e4, m_eff = 5e-4;
  const double period = std::numbers::pi * std::sqrt(m_eff / k);
  const Impact elastic = head_on(k, 0.0, period / 2000);
  EXPECT_NEAR(elastic.restitution, 1.0, 0.02);
  EXPECT_NEAR(elastic.contact_time, period, 0.02 * period);
  for (double zeta : {0.05, 0.2, 0.5}) {
    SCOPED_TRACE(zeta);
    const double c = 2.0 * zeta * std::sqrt(k * m_eff);
    const Impact damped = head_on(k, c, period / 2000);
    const double e = std::exp(-std::numbers::pi * zeta / std::sqrt(1.0 - zeta * zeta));
    EXPECT_NEAR(damped.restitution, e, 0.03 * e);
  }
}

namespace {

// Two USER soil sub-domains of one grain each in boxes 0.06 apart (SI),
// stiffness 1e8, no friction, damping value z (the set-up stores
// k = stiffness x cell edge and c = 2 z sqrt(k m) per grain).
std::string two_grains(double z) {
  std::ostringstream s;
  s << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*PARTICLE_DOMAIN\n0, 0, 2\n"
    << "-0.1, -0.05, -0.05, 0.1, 0.05, 0.05\n0, 0, 0, 0, 0, 0\n0.0, 0, 0\n"
    << "*GEOMETRY_BOX\n\"a\"\n1, 0\n-0.04, -0.01, -0.01, -0.02, 0.01, 0.01\n"
    << "*GEOMETRY_BOX\n\"b\"\n2, 0\n0.02, -0.01, -0.01, 0.04, 0.01, 0.01\n";
  for (int g = 1; g <= 2; ++g)
    s << "*PARTICLE_SOIL\n\"grain " << g << "\"\n"
      << g << ", 0\nUSER                         " << g << "\n1600.0, 1.0e8, 0.0, " << z
      << ", 0.6\n0.0\n";
  s << "*END\n";
  return s.str();
}

class StoredGrains : public BuildTest {
 protected:
  void build(double z) {
    read_deck_text(two_grains(z));
    BuildState state;
    run_build_to_particles(state);
    build_particles(state);
  }
  // The two grains driven at each other at 10 m/s by the particle step's
  // soil stage on the model's arrays, with the step's velocity and position
  // updates, until they part; the stored pair values give the answer.
  void impact(double z) {
    build(z);
    ASSERT_EQ(ig(kParticleCount), 2);
    ASSERT_EQ(db_at(slot::ip_pdomain_idata, 3), 2);
    const double m1 = db_at(slot::ip_pdomain_mass, 1), m2 = db_at(slot::ip_pdomain_mass, 2);
    const double k =
        std::min(db_at(slot::ip_pdomain_cmat_soil, 1), db_at(slot::ip_pdomain_cmat_soil, 2));
    const double c =
        std::min(db_at(slot::ip_pdomain_cmat_soil, 5), db_at(slot::ip_pdomain_cmat_soil, 6));
    ASSERT_GT(k, 0.0);
    const double m_eff = m1 * m2 / (m1 + m2), period = std::numbers::pi * std::sqrt(m_eff / k);
    const double zeta = c / (2.0 * std::sqrt(k * m_eff));
    if (z == 0.0) ASSERT_EQ(c, 0.0);
    if (z > 0.0) ASSERT_GT(zeta, 0.1);
    const double dt = period / 400;
    rg(kPreviousTimeStep) = rg(kTimeStep) = dt;
    pdomain::ParticleArrays a = pdomain::bind_particle_arrays();
    a.velo[0] = 10.0f;
    a.velo[4] = -10.0f;
    const double m[2] = {m1, m2};
    int64_t touching = 0;
    double elastic = 0.0;
    int32_t partners[8];
    double vectors[48];
    for (int step = 0; step < 100000; ++step) {
      for (float& f : std::span<float>(a.force, 8)) f = 0.0f;
      double e = 0.0;
      pdomain::particle_domain_soil_pairs_(a, a.rad[0] > a.rad[1] ? a.rad[0] : a.rad[1], 10.0,
                                           ig(kParticleContactListLength), partners, vectors, e);
      elastic = std::max(elastic, e);
      const bool contact = a.force[0] != 0.0f;
      touching += contact;
      for (int p = 0; p < 2; ++p)
        for (int d = 0; d < 3; ++d) {
          float& v = a.velo[4 * p + d];
          v = static_cast<float>(v + a.force[4 * p + d] * dt / m[p]);
          a.coord[4 * p + d] = static_cast<float>(a.coord[4 * p + d] + double{v} * dt);
        }
      if (touching > 0 && !contact) break;
    }
    const double e = (double{a.velo[4]} - a.velo[0]) / 20.0;
    const double expected = std::exp(-std::numbers::pi * zeta / std::sqrt(1.0 - zeta * zeta));
    const double tolerance = zeta == 0.0 ? 0.02 : 0.03;
    EXPECT_NEAR(e, expected, tolerance * expected) << "zeta " << zeta;
    if (zeta == 0.0) {
      EXPECT_NEAR(touching * dt, period, 0.02 * period);
      // All the kinetic energy of the approach sits in the spring at the turn.
      EXPECT_NEAR(elastic, 0.5 * m_eff * 400.0, 0.02 * 0.5 * m_eff * 400.0);
    }
  }
};

}  // namespace

// The grains the set-up made, with their stored stiffness and damping: c =
// 0 rebounds at e = 1 after pi sqrt(m_eff / k) (2 %); c > 0 at e =
// exp(-pi zeta / sqrt(1 - zeta^2)), zeta = c / (2 sqrt(k m_eff)) (3 %).
TEST_F(StoredGrains, HeadOnElastic) {
  impact(0.0);
}
TEST_F(StoredGrains, HeadOnDamped) {
  impact(0.1);
}

// mu = 0: a kept contact carries its spring to the new list unchanged, and
// there is no friction force.
TEST(SoilContacts, WithoutFrictionTheSpringIsCarried) {
  Grains g(2, 2);
  g.place(1, 0, 0, 0);
  g.place(2, 0.019, 0, 0);
  g.velo[9] = 5.0f;
  g.cmat[2] = g.cmat[3] = 0.0f;
  g.clist = {2, 0, 0, 0};
  g.cdisp[1] = 3e-4f;
  g.mdisp[2] = 7.0f;
  g.one_cell();
  g.step();
  EXPECT_EQ(g.partners(1), (std::vector<int32_t>{2, 0}));
  EXPECT_EQ(g.cdisp[0], 0.0f);
  EXPECT_EQ(g.cdisp[1], 3e-4f);
  EXPECT_EQ(g.mdisp[2], 7.0f);
  for (float f : g.fforce) EXPECT_EQ(f, 0.0f);
}
