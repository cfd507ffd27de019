// Soil grains on a block of hexahedra through the whole contact stages, the
// soil contact (contact type 0) and the sphere contact (type 1): a layer of
// grains moving down onto the block's top face. What the grains lose in
// momentum the faces and the part sums gain (the impulse booked is minus
// the contact force on the grains times the mid-step time step), every
// grain that presses on the face is pushed up, and the stage gives the same
// bits at one and at four threads, above the size where it runs in parallel.
// A layer arriving after a gap is caught by both contacts as it reaches the
// face, and SPH particles follow the surface indicator of their own row. The
// SPH step leaves the friction springs of soil and SPH particles alone.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "database.h"
#include "elements_entry.h"
#include "globals.h"
#include "model/build/build_test_support.h"
#include "particles/particle_domain.h"
#include "particles/particle_records.h"
#include "particles/sph/particle_sph.h"
#include "particles_entry.h"

namespace {

using pdomain::kCoordWords;
using pdomain::kVeloWords;

// A 3 x 3 x 3 block of unit hexahedra (0..3) in the domain box -1..4; a
// layer of soil just above its top face z = 3.
std::string layer_on_block(int32_t grains, int32_t contact_type) {
  std::string text = hexl_block_deck(3);
  const std::string part = "*PART\n\"block\"\n1, 0\n";
  text.replace(text.find(part), part.size(),
               "*MAT_ELASTIC\n\"steel\"\n1, 7850.0, 2.1e11, 0.3\n*PART\n\"block\"\n1, 1\n");
  const std::string mesh = text.substr(text.find("*MAT"), text.rfind("*END") - text.find("*MAT"));
  std::ostringstream d;
  d << "*KEYWORD\n*UNIT_SYSTEM\nSI\n*TIME\n1.0e-3\n*PARTICLE_DOMAIN\n6, 1, " << grains
    << ", 0.4, 1.0e9\n-1.0, -1.0, -1.0, 4.0, 4.0, 4.0\n1, 1, 1, 1, 1, 1\n0.0, " << contact_type
    << ", 0\n*GEOMETRY_BOX\n\"layer\"\n2, 0\n0.0, 0.0, 2.99, 3.0, 3.0, 3.03\n"
    << "*PARTICLE_SOIL\n\"soil\"\n1, 0\nUSER                         2\n"
    << "1600.0, 1.0e8, 0.4, 0.3, 0.6\n0.0\n"
    << mesh << "*END\n";
  return d.str();
}

struct Snapshot {
  std::vector<float> force, velo, eta, tsearch, fdisp, crad;
  std::vector<double> face_imp, ascii;
  double account = 0.0, friction = 0.0, limit = 0.0;
  bool operator==(const Snapshot&) const = default;
};

template <class T>
std::vector<T> copy_of(DbView<T> v) {
  return std::vector<T>(v.data(), v.data() + v.size());
}

class ContactStages : public BuildTest {
 protected:
  // Builds the deck, gives every grain the velocity (30, 0, -200) and runs
  // the contact stage of three cycles at `threads` threads, the grains
  // moving on by their velocity in between.
  Snapshot run(int32_t grains, int32_t contact_type, int threads) {
    read_deck_text(layer_on_block(grains, contact_type));
    BuildState s;
    run_build_to_particles(s);
    build_particles(s);
    compute_face_area_(0);
    update_node_normal_();
    const int64_t n = ig(kParticleCount);
    for (int64_t i = 1; i <= n; ++i) {
      db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + 1) = 30.0f;
      db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + 3) = -200.0f;
    }
    rg(kStartTime) = 0.0;
    rg(kCurrentTime) = 0.0;
    rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-5;
    ig(pdomain::kParticleContactType) = contact_type;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    Snapshot out;
    for (int cycle = 0; cycle < 3; ++cycle) {
      if (cycle == 2) {
        before_force_ = copy_of(db_view(slot::ip_pdomain_force));
        before_ascii_ = copy_of(db_view(slot::ip_pdomain_ascii));
      }
      if (contact_type == 1)
        pdomain::particle_sph_contact_();
      else
        pdomain::particle_domain_ss_();
      // Particle motion of the step, without the particle step's other forces.
      for (int64_t i = 1; i <= n; ++i)
        for (int a = 1; a <= 3; ++a)
          db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a) +=
              static_cast<float>(db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + a) * 1e-5);
      if (cycle == 2) {
        // The force of the last cycle against the impulse it booked.
        last_force_ = copy_of(db_view(slot::ip_pdomain_force));
        last_face_imp_ = copy_of(db_view(slot::ip_pdomain_face_imp));
        last_ascii_ = copy_of(db_view(slot::ip_pdomain_ascii));
        leak_ = copy_of(db_view(slot::ip_pdomain_leak));
      }
      rg(kCurrentTime) += 1e-5;
    }
    omp_set_num_threads(saved);
    out.force = copy_of(db_view(slot::ip_pdomain_force));
    out.velo = copy_of(db_view(slot::ip_pdomain_velo));
    out.eta = copy_of(db_view(slot::ip_pdomain_eta));
    out.tsearch = copy_of(db_view(slot::ip_pdomain_tsearch));
    out.fdisp = copy_of(db_view(slot::ip_pdomain_fdisp));
    out.crad = copy_of(db_view(slot::ip_pdomain_crad));
    out.face_imp = copy_of(db_view(slot::ip_pdomain_face_imp));
    out.ascii = copy_of(db_view(slot::ip_pdomain_ascii));
    out.account = rg(pdomain::kParticleEnergyAccount);
    out.friction = rg(kSoilFrictionEnergy);
    out.limit = rg(kParticleContactTimeStep);
    return out;
  }

  // Checks the last cycle: the impulse on the faces and on the part is
  // minus the grains' contact force of the cycle times the mid-step time
  // step; the grains in contact are pushed up.
  void check_balance(int64_t particles) {
    double force[3] = {0, 0, 0};
    int64_t pushed = 0;
    for (int64_t i = 0; i < particles; ++i) {
      if (leak_[static_cast<size_t>(i)] == 1) continue;
      double f[3];
      for (int a = 0; a < 3; ++a) {
        const size_t w = static_cast<size_t>(4 * i + a);
        f[a] = double{last_force_[w]} - before_force_[w];
        force[a] += f[a];
      }
      if (f[2] > 0.0) ++pushed;
      EXPECT_GE(f[2], 0.0) << "grain " << i + 1;
    }
    EXPECT_GT(pushed, 100);
    double faces[3] = {0, 0, 0};
    for (size_t f = 0; f + 5 < last_face_imp_.size(); f += 6)
      for (int a = 0; a < 3; ++a) faces[a] += last_face_imp_[f + 2 * a];
    const double h = 1e-5;  // mid-step time step
    for (int a = 0; a < 3; ++a) {
      const double scale = std::fabs(force[2]) * h;
      EXPECT_NEAR(faces[a], -force[a] * h, 1e-5 * scale) << "axis " << a;
      // Soil impulse words 7..9 of the block's part row.
      const size_t w = static_cast<size_t>(6 + a);
      EXPECT_NEAR(last_ascii_[w] - before_ascii_[w], -force[a] * h, 1e-5 * scale) << "axis " << a;
    }
  }

  std::vector<float> before_force_, last_force_;
  std::vector<double> before_ascii_, last_face_imp_, last_ascii_;
  std::vector<int32_t> leak_;
};
// 20000 grains: above the size from which the stage runs in parallel.
TEST_F(ContactStages, SoilContactBalancesAndIsAlikeAtOneAndFourThreads) {
  const Snapshot one = run(20000, 0, 1);
  check_balance(ig(kParticleCount));
  EXPECT_LT(one.limit, 1e20);    // a per-area penalty limits the step
  EXPECT_GT(one.friction, 0.0);  // shallow grains slip along x
  TearDown();
  SetUp();
  const Snapshot four = run(20000, 0, 4);
  EXPECT_TRUE(one == four);
}

TEST_F(ContactStages, SphereContactBalancesAndIsAlikeAtOneAndFourThreads) {
  const Snapshot one = run(20000, 1, 1);
  check_balance(ig(kParticleCount));
  EXPECT_LT(one.limit, 1e20);
  TearDown();
  SetUp();
  const Snapshot four = run(20000, 1, 4);
  EXPECT_TRUE(one == four);
}


// A layer of grains that starts 0.05 above the block's top face after the
// start time and falls at 200 m/s, 0.002 per step, the contact force not
// moving them: while they are far from the face their safe travel distance
// spares them the search, and yet every grain that has come within one
// step's travel into the face (its centre below the face for the soil
// contact, its contact sphere over it for the sphere contact) is caught in
// that cycle, and in every cycle the faces take what the grains gain. The
// stage gives the same bits at one and at four threads.
class ArrivingLayer : public BuildTest {
 protected:
  struct Outcome {
    std::vector<float> force, tsearch;
    std::vector<double> ascii;
    int64_t caught = 0, missed = 0;
    bool operator==(const Outcome&) const = default;
  };
  Outcome run(int32_t contact_type, int threads) {
    std::string text = layer_on_block(20000, contact_type);
    const std::string box = "0.0, 0.0, 2.99, 3.0, 3.0, 3.03\n";
    text.replace(text.find(box), box.size(), "0.0, 0.0, 3.05, 3.0, 3.0, 3.09\n");
    read_deck_text(text);
    BuildState s;
    run_build_to_particles(s);
    build_particles(s);
    compute_face_area_(0);
    update_node_normal_();
    const int64_t n = ig(kParticleCount);
    for (int64_t i = 1; i <= n; ++i) db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + 3) = -200.0f;
    rg(kStartTime) = 0.0;
    rg(kCurrentTime) = 0.0;
    rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-5;
    ig(pdomain::kParticleContactType) = contact_type;
    const int saved = omp_get_max_threads();
    omp_set_num_threads(threads);
    Outcome out;
    for (int cycle = 0; cycle < 40; ++cycle) {
      const std::vector<float> before = copy_of(db_view(slot::ip_pdomain_force));
      if (contact_type == 1)
        pdomain::particle_sph_contact_();
      else
        pdomain::particle_domain_ss_();
      // What the grains gain the faces lose: the impulse booked is minus
      // the contact force times the mid-step time step.
      double grains = 0.0, faces = 0.0;
      for (int64_t i = 1; i <= n; ++i)
        if (db_at(slot::ip_pdomain_leak, i) != 1)
          grains += double{db_at(slot::ip_pdomain_force, 4 * (i - 1) + 3)} -
                    before[static_cast<size_t>(4 * (i - 1) + 2)];
      const auto face_imp = db_view(slot::ip_pdomain_face_imp);
      for (int64_t f = 0; f + 5 < face_imp.size(); f += 6) faces += face_imp.data()[f + 4];
      EXPECT_NEAR(faces, -grains * 1e-5, 1e-5 * std::fabs(grains) * 1e-5 + 1e-12) << cycle;
      for (int64_t i = 1; i <= n; ++i) {
        if (db_at(slot::ip_pdomain_leak, i) == 1) continue;
        const double x = db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + 1);
        const double y = db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + 2);
        const double z = db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + 3);
        if (x < 0.05 || x > 2.95 || y < 0.05 || y > 2.95) continue;
        const double reach = contact_type == 1 ? std::fabs(double{db_at(slot::ip_pdomain_crad, i)})
                                               : 0.0;
        const double depth = reach - (z - 3.0);
        if (!(depth > 0.0 && depth <= 0.0019)) continue;
        const size_t w = static_cast<size_t>(4 * (i - 1) + 2);
        if (db_at(slot::ip_pdomain_force, 4 * (i - 1) + 3) > before[w])
          ++out.caught;
        else
          ++out.missed;
      }
      for (int64_t i = 1; i <= n; ++i)
        for (int a = 1; a <= 3; ++a)
          db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a) +=
              static_cast<float>(db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + a) * 1e-5);
      rg(kCurrentTime) += 1e-5;
    }
    omp_set_num_threads(saved);
    out.force = copy_of(db_view(slot::ip_pdomain_force));
    out.tsearch = copy_of(db_view(slot::ip_pdomain_tsearch));
    out.ascii = copy_of(db_view(slot::ip_pdomain_ascii));
    return out;
  }
};

TEST_F(ArrivingLayer, EveryArrivingParticleIsCaughtAtOneAndFourThreads) {
  for (const int32_t type : {0, 1}) {
    SCOPED_TRACE(type);
    const Outcome one = run(type, 1);
    EXPECT_GT(one.caught, 1000);
    EXPECT_EQ(one.missed, 0);
    TearDown();
    SetUp();
    const Outcome four = run(type, 4);
    EXPECT_TRUE(one == four);
    TearDown();
    SetUp();
  }
}

// Soil grains (x < 1.5) and water particles (x > 1.5) in one layer sinking
// into the block's top face. The surface data of the particles are held
// per domain particle, as the surface calculation and the SPH pressure load
// keep them; an SPH particle takes part in the soil contact when the
// indicator of its own row is non-zero.
std::string soil_and_water_on_block(int32_t particles) {
  std::string text = layer_on_block(particles, 0);
  const std::string soil_box = "0.0, 0.0, 2.99, 3.0, 3.0, 3.03\n";
  text.replace(text.find(soil_box), soil_box.size(),
               "0.0, 0.0, 2.99, 1.5, 3.0, 3.03\n*GEOMETRY_BOX\n\"wet\"\n3, 0\n"
               "1.5, 0.0, 2.99, 3.0, 3.0, 3.03\n*MAT_FLUID\n\"water\"\n2, 1000.0, 2.2e9, 0.0, "
               "-1.0e5, 0, 0\n0.0\n*PARTICLE_SPH\n\"water\"\n4, 0\n"
               "2                            3\n0.0\n0.0\n");
  return text;
}

class SurfaceRows : public BuildTest {
 protected:
  // One soil contact pass at the start time with the surface indicator set
  // on the SPH particles' own rows (kOwn), on every other row (kOthers) or
  // by the surface calculation (kCalculated).
  enum Rows { kOwn, kOthers, kCalculated };
  void run(Rows rows) {
    read_deck_text(soil_and_water_on_block(8000));
    BuildState s;
    run_build_to_particles(s);
    build_particles(s);
    compute_face_area_(0);
    update_node_normal_();
    const pdomain::KindRanges k = pdomain::kind_ranges(db_view(slot::ip_pdomain_idata).data());
    ASSERT_GT(k.n_soil, 100);
    ASSERT_GT(k.n_sph, 100);
    auto surface = db_view(slot::ip_cfd_sph_vec);
    ASSERT_GE(surface.size(), 4LL * k.total());
    for (int32_t i = 1; i <= k.total(); ++i) {
      float* row = surface.data() + 4 * static_cast<int64_t>(i - 1);
      row[0] = row[1] = 0.0f;
      row[2] = 1.0f;
      row[3] = (k.is_sph(i) == (rows == kOwn)) ? 1.0f : 0.0f;
    }
    // The start-up removal leaves the particles above the face: each kind
    // is lowered until its lowest particle is 0.001 below it.
    double lowest[2] = {1e30, 1e30};
    for (int32_t i = k.first_soil(); i <= k.total(); ++i)
      if (db_at(slot::ip_pdomain_leak, i) == 0)
        lowest[k.is_sph(i)] = std::min(
            lowest[k.is_sph(i)], double{db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + 3)});
    ASSERT_LT(lowest[1], 3.1);
    for (int32_t i = k.first_soil(); i <= k.total(); ++i) {
      db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + 3) = -200.0f;
      db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + 3) -=
          static_cast<float>(lowest[k.is_sph(i)] - 2.999);
    }
    if (rows == kCalculated) pdomain::particle_sph_surface_();
    rg(kStartTime) = rg(kCurrentTime) = 0.0;
    rg(kTimeStep) = rg(kPreviousTimeStep) = 1e-5;
    ig(pdomain::kParticleContactType) = 0;
    pdomain::particle_domain_ss_();
    pushed_soil_ = pushed_sph_ = 0;
    for (int32_t i = k.first_soil(); i <= k.total(); ++i)
      if (db_at(slot::ip_pdomain_force, 4 * (i - 1) + 3) > 0.0f)
        ++(k.is_sph(i) ? pushed_sph_ : pushed_soil_);
    sph_impulse_z_ = db_at(slot::ip_pdomain_ascii, 12);
  }
  int64_t pushed_soil_ = 0, pushed_sph_ = 0;
  double sph_impulse_z_ = 0.0;
};

TEST_F(SurfaceRows, SphParticlesFollowTheIndicatorOfTheirOwnRow) {
  const struct {
    Rows rows;
    bool water_presses;
  } cases[] = {{kOwn, true}, {kOthers, false}, {kCalculated, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    run(c.rows);
    EXPECT_GT(pushed_soil_, 50);
    if (c.water_presses) {
      EXPECT_GT(pushed_sph_, 50);
      EXPECT_LT(sph_impulse_z_, 0.0);  // the water presses on the block
    } else {
      EXPECT_EQ(pushed_sph_, 0);
      EXPECT_EQ(sph_impulse_z_, 0.0);
    }
    TearDown();
    SetUp();
  }
}

// Soil grains and water particles sliding along the block's top face with
// friction (mu = 0.4): the friction spring of every particle is the soil
// contact's own, kept per domain particle from one contact pass to the
// next. The SPH step between two passes, shifting on, leaves every spring as
// the contact left it: those of the soil grains numbered before the water
// and those of the water particles alike.
class SpringsAcrossTheSphStep : public BuildTest {
 protected:
  struct Counts {
    int64_t soil_springs = 0;   // soil grains within the first n_sph rows with a spring
    int64_t water_springs = 0;  // water particles with a spring
  };
  Counts run(bool with_soil) {
    std::string text = soil_and_water_on_block(8000);
    if (!with_soil) {
      const std::string soil =
          "*PARTICLE_SOIL\n\"soil\"\n1, 0\nUSER                         2\n"
          "1600.0, 1.0e8, 0.4, 0.3, 0.6\n0.0\n";
      text.erase(text.find(soil), soil.size());
    }
    read_deck_text(text);
    BuildState s;
    run_build_to_particles(s);
    build_particles(s);
    compute_face_area_(0);
    update_node_normal_();
    const pdomain::KindRanges k = pdomain::kind_ranges(db_view(slot::ip_pdomain_idata).data());
    EXPECT_EQ(k.n_soil > 0, with_soil);
    EXPECT_GT(k.n_sph, 100);
    // Shifting on for the water.
    db_at(slot::ip_pdomain_isph, 5) = 1;
    // Each kind lowered until its lowest particle is 0.001 below the face,
    // all sliding along x while they sink.
    double lowest[2] = {1e30, 1e30};
    for (int32_t i = k.first_soil(); i <= k.total(); ++i)
      if (db_at(slot::ip_pdomain_leak, i) == 0)
        lowest[k.is_sph(i)] = std::min(
            lowest[k.is_sph(i)], double{db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + 3)});
    for (int32_t i = k.first_soil(); i <= k.total(); ++i) {
      db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + 1) = 30.0f;
      db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + 3) = -200.0f;
      db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + 3) -=
          static_cast<float>(lowest[k.is_sph(i)] - 2.999);
    }
    const double dt = 1e-5;
    rg(kStartTime) = rg(kCurrentTime) = 0.0;
    rg(kTimeStep) = rg(kPreviousTimeStep) = dt;
    ig(pdomain::kParticleContactType) = 0;
    Counts out;
    for (int cycle = 0; cycle < 3; ++cycle) {
      SCOPED_TRACE(cycle);
      pdomain::particle_sph_surface_();
      pdomain::particle_domain_ss_();
      const std::vector<float> springs = copy_of(db_view(slot::ip_pdomain_fdisp));
      double dev = 0, vol = 0, visc = 0, work = 0;
      pdomain::particle_sph_(dev, vol, visc, work, 1);
      const std::vector<float> after = copy_of(db_view(slot::ip_pdomain_fdisp));
      EXPECT_EQ(after.size(), springs.size());
      if (after.size() != springs.size()) return out;
      int64_t changed = 0;
      for (int32_t i = 1; i <= k.total(); ++i) {
        bool spring = false;
        for (int c = 0; c < 3; ++c) {
          const size_t w = 3 * static_cast<size_t>(i - 1) + c;
          changed += after[w] != springs[w];
          spring = spring || springs[w] != 0.0f;
        }
        if (!spring) continue;
        if (k.is_sph(i))
          ++out.water_springs;
        else if (i <= k.n_sph)
          ++out.soil_springs;
      }
      EXPECT_EQ(changed, 0);
      // The motion of the step.
      for (int32_t i = k.first_soil(); i <= k.total(); ++i)
        for (int a = 1; a <= 3; ++a)
          db_at(slot::ip_pdomain_coord, kCoordWords * (i - 1) + a) +=
              static_cast<float>(db_at(slot::ip_pdomain_velo, kVeloWords * (i - 1) + a) * dt);
      rg(kCurrentTime) += dt;
    }
    return out;
  }
};

TEST_F(SpringsAcrossTheSphStep, TheSphStepLeavesTheFrictionSpringsAlone) {
  for (const bool with_soil : {true, false}) {
    SCOPED_TRACE(with_soil ? "soil, then water" : "water alone");
    const Counts c = run(with_soil);
    EXPECT_GT(c.water_springs, 50);
    if (with_soil) EXPECT_GT(c.soil_springs, 50);
    TearDown();
    SetUp();
  }
}

}  // namespace
